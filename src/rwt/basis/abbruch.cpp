#include "rwt/basis/abbruch.h"

#include "rwt/basis/standardstroeme.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace rwt::abbruch {

namespace {

// The temporary files that exist now, and what to do at the end. Never destroyed: the end may
// come while static objects are already being destroyed.
struct Zustand {
    std::mutex sperre;
    std::vector<std::filesystem::path> vorlaeufig;
    std::function<void(std::string_view)> abschied;
    int code = 2;
};

Zustand& zustand() {
    static auto* z = new Zustand();
    return *z;
}

// Runs on a thread of its own or the system's: takes the lock for good, so that no step
// starts or finishes any more, removes what is left and ends the process.
[[noreturn]] void beende(std::string_view signal) {
    Zustand& z = zustand();
    z.sperre.lock();
    for (const std::filesystem::path& pfad : z.vorlaeufig) {
        std::error_code egal;
        std::filesystem::remove(pfad, egal);
    }
    if (z.abschied) z.abschied(signal);
    std::_Exit(z.code);
}

#ifdef _WIN32
// The system calls this on a thread of its own.
BOOL WINAPI konsolenereignis(DWORD art) {
    if (art != CTRL_C_EVENT && art != CTRL_BREAK_EVENT && art != CTRL_CLOSE_EVENT) return FALSE;
    beende(art == CTRL_C_EVENT ? "SIGINT" : "SIGTERM");
}

void richte_ein() {
    SetConsoleCtrlHandler(&konsolenereignis, TRUE);
}
#else
int weckrohr[2] = {-1, -1};

// Only what is safe in a signal handler: one byte into the pipe, errno left as it was. A full
// pipe already holds a signal that the thread will take.
void fang(int nummer) {
    const int alt = errno;
    const unsigned char byte = static_cast<unsigned char>(nummer);
    [[maybe_unused]] const ssize_t n = ::write(weckrohr[1], &byte, 1);
    errno = alt;
}

void wache() {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = ::read(weckrohr[0], &byte, 1);
        if (n == 1) beende(byte == SIGINT ? "SIGINT" : "SIGTERM");
        if (n < 0 && errno == EINTR) continue;
        return; // the pipe cannot be read: signals keep being caught, but nothing ends the run
    }
}

// A pipe end on a standard descriptor would take what is written to that stream for a signal.
// Fills closed standard descriptors first; should that fail, the ends are moved above them.
bool rohr_anlegen() {
    besetze_standardstroeme();
    if (::pipe(weckrohr) != 0) return false;
    bool gut = true;
    for (int& fd : weckrohr) {
        if (fd > STDERR_FILENO) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            continue;
        }
        const int hoeher = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(fd);
        fd = hoeher;
        gut = gut && hoeher >= 0;
    }
    if (gut) return true;
    for (int& fd : weckrohr) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    return false;
}

void fangen() {
    if (!rohr_anlegen()) return;
    ::fcntl(weckrohr[1], F_SETFL, O_NONBLOCK);
    std::thread(wache).detach();
    for (int nummer : {SIGINT, SIGTERM}) {
        struct sigaction bisher {};
        if (::sigaction(nummer, nullptr, &bisher) == 0 && bisher.sa_handler == SIG_IGN) continue;
        struct sigaction neu {};
        neu.sa_handler = &fang;
        sigemptyset(&neu.sa_mask);
        neu.sa_flags = SA_RESTART;
        ::sigaction(nummer, &neu, nullptr);
    }
}

void richte_ein() {
    fangen();
    // The starter of the command line holds both signals back while the program loads; one that
    // came meanwhile is taken now, by the handler above (or, where none could be put in place, as
    // the system takes it).
    sigset_t beide;
    sigemptyset(&beide);
    sigaddset(&beide, SIGINT);
    sigaddset(&beide, SIGTERM);
    ::pthread_sigmask(SIG_UNBLOCK, &beide, nullptr);
}
#endif

} // namespace

void bei_signal_beenden(std::function<void(std::string_view signal)> abschied, int code) {
    Zustand& z = zustand();
    {
        const std::lock_guard<std::mutex> halt(z.sperre);
        z.abschied = std::move(abschied);
        z.code = code;
    }
    static std::once_flag einmal;
    std::call_once(einmal, richte_ein);
}

Schritt::Schritt() {
    zustand().sperre.lock();
}

Schritt::~Schritt() {
    zustand().sperre.unlock();
}

void Schritt::angelegt(const std::filesystem::path& pfad) {
    zustand().vorlaeufig.push_back(pfad);
}

void Schritt::erledigt(const std::filesystem::path& pfad) {
    auto& liste = zustand().vorlaeufig;
    liste.erase(std::remove(liste.begin(), liste.end(), pfad), liste.end());
}

} // namespace rwt::abbruch
