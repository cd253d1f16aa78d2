// Entry point: the packaged desktop application opens its window, everything else runs the
// command-line driver.
#include "kommandozeile/kommandozeile.h"

#include <string>
#include <vector>

#ifdef _WIN32
#include <shellapi.h>
#include <windows.h>
#endif

// Set to 1 when building the application bundle that a user opens from the desktop.
#ifndef RWT_PAKET
#define RWT_PAKET 0
#endif

namespace {

// The process arguments after the program name, as UTF-8 texts.
std::vector<std::string> prozessargumente([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
    std::vector<std::string> argumente;
#ifdef _WIN32
    // argv holds the ANSI code page there, which cannot hold every file name.
    int anzahl = 0;
    LPWSTR* breit = CommandLineToArgvW(GetCommandLineW(), &anzahl);
    for (int i = 1; breit && i < anzahl; ++i) {
        int laenge = WideCharToMultiByte(CP_UTF8, 0, breit[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(laenge > 0 ? static_cast<std::size_t>(laenge) : 1, '\0');
        WideCharToMultiByte(CP_UTF8, 0, breit[i], -1, text.data(), laenge, nullptr, nullptr);
        text.resize(text.size() - 1);
        argumente.push_back(std::move(text));
    }
    if (breit) LocalFree(breit);
#else
    for (int i = 1; i < argc; ++i)
        argumente.emplace_back(argv[i]);
#endif
    return argumente;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> argumente;
    for (std::string& argument : prozessargumente(argc, argv)) {
        // macOS adds a process serial number when it launches an application bundle.
        if (argument.starts_with("-psn_")) continue;
        argumente.push_back(std::move(argument));
    }
    if constexpr (RWT_PAKET) {
        // Options are ignored there; the window chooses its language itself.
        std::vector<std::string> pfade;
        for (std::string& argument : argumente)
            if (!argument.starts_with('-')) pfade.push_back(std::move(argument));
        return rwt::kommandozeile::oeffne_fenster(pfade);
    }
    rwt::kommandozeile::setze_prozessargumente(argumente);
    return rwt::kommandozeile::main(argumente);
}
