// The program `rwt` on Linux: a small starter that holds SIGINT and SIGTERM back and then loads
// the program itself (main.cpp, built as a library beside it) with the video and window libraries
// it needs. Loading those takes a noticeable moment before any code of the program runs; a Ctrl+C
// in that moment would end the process by the signal itself. Held back, the signal waits until
// the program's own handling is in place (basis/abbruch), which takes it then, so the run ends
// as a later Ctrl+C ends it. This file uses the C library alone, so that it loads at once.
#include <dlfcn.h>
#include <signal.h>

#include <cstdio>

#ifndef RWT_PROGRAMMBIBLIOTHEK
#error "RWT_PROGRAMMBIBLIOTHEK names the library that holds the program"
#endif

int main(int argc, char** argv) {
    sigset_t halten;
    sigemptyset(&halten);
    sigaddset(&halten, SIGINT);
    sigaddset(&halten, SIGTERM);
    sigprocmask(SIG_BLOCK, &halten, nullptr);
    // Found beside the starter (its run path); global like the libraries of a plain program.
    void* programm = dlopen(RWT_PROGRAMMBIBLIOTHEK, RTLD_NOW | RTLD_GLOBAL);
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
