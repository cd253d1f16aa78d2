// Loaded into rwt with LD_PRELOAD by the tests, to make the system fail where a disk or a file
// system would: opening a path that ends with RWT_STOERUNG_PFAD fails with the error number in
// RWT_STOERUNG_OEFFNEN, and reading such a file from byte RWT_STOERUNG_LESEN_AB on fails with
// EIO (a read that spans that byte stops short of it, as a disk returns what it could read);
// each read and write of such a file waits RWT_STOERUNG_PAUSE milliseconds first, as a slow disk.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

const char* umgebung(const char* name) {
    const char* wert = std::getenv(name);
    return wert && *wert ? wert : nullptr;
}

bool passt(const char* pfad) {
    const char* ende = umgebung("RWT_STOERUNG_PFAD");
    if (!ende || !pfad) return false;
    const std::size_t l = std::strlen(pfad), e = std::strlen(ende);
    return l >= e && std::strcmp(pfad + l - e, ende) == 0;
}

// The error number an open of `pfad` fails with, or 0.
int oeffnen_scheitert(const char* pfad) {
    const char* nummer = umgebung("RWT_STOERUNG_OEFFNEN");
    return nummer && passt(pfad) ? std::atoi(nummer) : 0;
}

bool fd_passt(int fd) {
    char weg[64], ziel[8192];
    std::snprintf(weg, sizeof weg, "/proc/self/fd/%d", fd);
    const ssize_t l = readlink(weg, ziel, sizeof ziel - 1);
    if (l <= 0) return false;
    ziel[l] = '\0';
    return passt(ziel);
}

template <typename F> F echt(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The pause of a slow disk before each read or write of a disturbed file.
void warte(int fd) {
    const char* pause = umgebung("RWT_STOERUNG_PAUSE");
    if (!pause || std::atol(pause) <= 0 || !fd_passt(fd)) return;
    const long ms = std::atol(pause);
    timespec dauer{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&dauer, &dauer) != 0 && errno == EINTR) {
    }
}

mode_t modus(int flags, va_list& rest) {
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(rest, int)) : 0;
}

} // namespace

extern "C" {

int open(const char* pfad, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t m = modus(flags, rest);
    va_end(rest);
    if (const int fehler = oeffnen_scheitert(pfad)) {
        errno = fehler;
        return -1;
    }
    static auto weiter = echt<int (*)(const char*, int, ...)>("open");
    return weiter(pfad, flags, m);
}

int open64(const char* pfad, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t m = modus(flags, rest);
    va_end(rest);
    if (const int fehler = oeffnen_scheitert(pfad)) {
        errno = fehler;
        return -1;
    }
    static auto weiter = echt<int (*)(const char*, int, ...)>("open64");
    return weiter(pfad, flags, m);
}

int openat(int ordner, const char* pfad, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t m = modus(flags, rest);
    va_end(rest);
    if (const int fehler = oeffnen_scheitert(pfad)) {
        errno = fehler;
        return -1;
    }
    static auto weiter = echt<int (*)(int, const char*, int, ...)>("openat");
    return weiter(ordner, pfad, flags, m);
}

ssize_t read(int fd, void* puffer, size_t anzahl) {
    static auto weiter = echt<ssize_t (*)(int, void*, size_t)>("read");
    warte(fd);
    const char* ab = umgebung("RWT_STOERUNG_LESEN_AB");
    if (ab && fd_passt(fd)) {
        const off_t grenze = std::atoll(ab);
        const off_t stelle = lseek(fd, 0, SEEK_CUR);
        if (stelle >= grenze) {
            errno = EIO;
            return -1;
        }
        if (stelle >= 0 && static_cast<off_t>(anzahl) > grenze - stelle)
            anzahl = static_cast<size_t>(grenze - stelle);
    }
    return weiter(fd, puffer, anzahl);
}

ssize_t write(int fd, const void* daten, size_t anzahl) {
    static auto weiter = echt<ssize_t (*)(int, const void*, size_t)>("write");
    warte(fd);
    return weiter(fd, daten, anzahl);
}
}
