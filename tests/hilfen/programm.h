#pragma once
// Runs child processes for the tests: the built rwt program (no input, a chosen language and an
// empty data folder) or any other program.
#include "hilfen/clip.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace testhilfe {

struct Programmlauf {
    int code = -1; // -1: ended by a signal
    std::string aus;
    std::string fehler;
};

inline std::string lies_datei(const std::string& pfad) {
    std::ifstream ein(pfad, std::ios::binary);
    std::ostringstream inhalt;
    inhalt << ein.rdbuf();
    return inhalt.str();
}

// Runs `argumente` (the program path first) with the given environment and no input; its two
// output streams go to the named files. Returns the exit code, or -1 when a signal ended it.
inline int starte_prozess(std::vector<std::string> argumente, std::vector<std::string> umgebung,
                          const std::string& aus, const std::string& fehler) {
    std::vector<char*> envp;
    for (std::string& e : umgebung)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& a : argumente)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&aktionen, 1, aus.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&aktionen, 2, fehler.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t kind = 0;
    int rc = posix_spawn(&kind, argv[0], &aktionen, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&aktionen);
    if (rc != 0) throw std::runtime_error("posix_spawn " + argumente.front());
    int status = 0;
    waitpid(kind, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The current environment without the given variables.
inline std::vector<std::string> umgebung_ohne(std::initializer_list<std::string_view> namen) {
    std::vector<std::string> umgebung;
    for (char** e = environ; *e; ++e) {
        std::string_view eintrag(*e);
        bool weg = false;
        for (std::string_view name : namen)
            weg =
                weg || (eintrag.starts_with(name) && eintrag.substr(name.size()).starts_with('='));
        if (!weg) umgebung.emplace_back(eintrag);
    }
    return umgebung;
}

inline Programmlauf starte_rwt(const std::vector<std::string>& argumente,
                               const std::string& sprache = "de") {
    static int nummer = 0;
    const std::string basis = testordner() + "/programm" + std::to_string(++nummer);
    const std::string daten = testordner() + "/programm-daten";
    std::filesystem::create_directories(daten);

    std::vector<std::string> umgebung = umgebung_ohne({"RWT_SPRACHE", "RWT_DATENORDNER"});
    umgebung.push_back("RWT_SPRACHE=" + sprache);
    umgebung.push_back("RWT_DATENORDNER=" + daten);
    std::vector<std::string> args{RWT_PROGRAMM};
    args.insert(args.end(), argumente.begin(), argumente.end());
    int code =
        starte_prozess(std::move(args), std::move(umgebung), basis + ".aus", basis + ".fehler");
    return {code, lies_datei(basis + ".aus"), lies_datei(basis + ".fehler")};
}

} // namespace testhilfe
