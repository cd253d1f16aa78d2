/*
 * Keeps a variable's value from before its first change in a map, which the destructor walks to
 * write it back or unset it.
 */
#pragma once
// Sets or clears environment variables for one test and restores them afterwards.
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace testhilfe {

class Umgebung {
public:
    Umgebung& setze(const std::string& name, const std::optional<std::string>& wert) {
        // With A=1, setting 2 and then 3 still remembers 1; a repeated call must not overwrite the
        // remembered value with its own.
        if (!alt_.count(name)) {
            const char* bisher = std::getenv(name.c_str());
            alt_[name] = bisher ? std::optional<std::string>(bisher) : std::nullopt;
        }
        if (wert)
            ::setenv(name.c_str(), wert->c_str(), 1);
        else
            ::unsetenv(name.c_str());
        return *this;
    }
    ~Umgebung() {
        for (const auto& [name, wert] : alt_) {
            if (wert)
                ::setenv(name.c_str(), wert->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> alt_;
};

} // namespace testhilfe
