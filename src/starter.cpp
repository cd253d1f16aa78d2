// The program `rwt` on Linux: a small starter that holds SIGINT and SIGTERM back and then loads
// the program itself (main.cpp, built as a library beside it) with the video and window libraries
// it needs. Loading those takes a noticeable moment before any code of the program runs; a Ctrl+C
// in that moment would end the process by the signal itself. Held back, the signal waits until
// the program's own handling is in place (basis/abbruch), which takes it then, so the run ends
// as a later Ctrl+C ends it. This file uses the C library alone, so that it loads at once.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#ifndef RWT_PROGRAMMBIBLIOTHEK
#error "RWT_PROGRAMMBIBLIOTHEK names the library that holds the program"
#endif
#ifndef RWT_PROGRAMMORDNER
#error "RWT_PROGRAMMORDNER names the library's folder relative to the installed starter"
#endif

namespace {

// The library by its full path: beside the starter (the build folder), else in its folder of
// the installation. Not by the run path alone: a sanitizer's runtime that wraps dlopen searches
// with its own run path, not the starter's.
void* lade_programm() {
    char ordner[4096];
    const ssize_t n = readlink("/proc/self/exe", ordner, sizeof ordner - 1);
    if (n > 0) {
        ordner[n] = '\0';
        if (char* ende = std::strrchr(ordner, '/')) *ende = '\0';
        for (const char* unter : {"", "/" RWT_PROGRAMMORDNER}) {
            char pfad[8192];
            std::snprintf(pfad, sizeof pfad, "%s%s/%s", ordner, unter, RWT_PROGRAMMBIBLIOTHEK);
            if (access(pfad, F_OK) == 0) return dlopen(pfad, RTLD_NOW | RTLD_GLOBAL);
        }
    }
    return dlopen(RWT_PROGRAMMBIBLIOTHEK, RTLD_NOW | RTLD_GLOBAL);
}

} // namespace

int main(int argc, char** argv) {
    sigset_t halten;
    sigemptyset(&halten);
    sigaddset(&halten, SIGINT);
    sigaddset(&halten, SIGTERM);
    sigprocmask(SIG_BLOCK, &halten, nullptr);
    // Global like the libraries of a plain program.
    void* programm = lade_programm();
    using Einstieg = int (*)(int, char**);
    const auto einstieg =
        programm ? reinterpret_cast<Einstieg>(dlsym(programm, "rwt_programm")) : nullptr;
    if (!einstieg) {
        // The system loader's own words and code, as for any program whose library is missing.
        std::fprintf(stderr, "rwt: %s\n", dlerror());
        return 127;
    }
    return einstieg(argc, argv);
}
