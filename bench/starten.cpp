/*
 * Starts RWT_PROGRAMM as a child process with both output streams sent to /dev/null and waits for
 * it to end.
 */
#include "starten.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace bench {

int rwt_still(const std::vector<std::string>& argumente) {
    std::vector<std::string> args{RWT_PROGRAMM};
    args.insert(args.end(), argumente.begin(), argumente.end());
    // These pointers refer into the strings of args, so args must not change until posix_spawn has
    // returned. The list ends with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addopen(&aktionen, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&aktionen, 2, "/dev/null", O_WRONLY, 0);
    pid_t kind = 0;
    const int rc = posix_spawn(&kind, argv[0], &aktionen, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&aktionen);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(kind, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace bench
