#pragma once
// Runs the built rwt program as a child process, with no input, a chosen language and an empty
// data folder, and collects its exit code and both output streams.
#include "hilfen/clip.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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

inline Programmlauf starte_rwt(const std::vector<std::string>& argumente,
                               const std::string& sprache = "de") {
    static int nummer = 0;
    const std::string basis = testordner() + "/programm" + std::to_string(++nummer);
    const std::string daten = testordner() + "/programm-daten";
    std::filesystem::create_directories(daten);

    std::vector<std::string> umgebung;
    for (char** e = environ; *e; ++e) {
        std::string_view eintrag(*e);
        if (!eintrag.starts_with("RWT_SPRACHE=") && !eintrag.starts_with("RWT_DATENORDNER="))
            umgebung.emplace_back(eintrag);
    }
    umgebung.push_back("RWT_SPRACHE=" + sprache);
    umgebung.push_back("RWT_DATENORDNER=" + daten);
    std::vector<char*> envp;
    for (std::string& e : umgebung)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> args{RWT_PROGRAMM};
    args.insert(args.end(), argumente.begin(), argumente.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&aktionen, 1, (basis + ".aus").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&aktionen, 2, (basis + ".fehler").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t kind = 0;
    int rc = posix_spawn(&kind, argv[0], &aktionen, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&aktionen);
    if (rc != 0) throw std::runtime_error("posix_spawn");
    int status = 0;
    waitpid(kind, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, lies_datei(basis + ".aus"),
            lies_datei(basis + ".fehler")};
}

} // namespace testhilfe
