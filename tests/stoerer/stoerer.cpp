// Loaded into rwt with LD_PRELOAD by the tests, to make the system fail where a disk or a file
// system would: opening a path that ends with RWT_STOERUNG_PFAD fails with the error number in
// RWT_STOERUNG_OEFFNEN, and reading such a file from byte RWT_STOERUNG_LESEN_AB on fails with
// EIO (a read that spans that byte stops short of it, as a disk returns what it could read);
// each read and write of such a file waits RWT_STOERUNG_PAUSE milliseconds first, as a slow disk.
// It also takes away what a process may run short of: with RWT_STOERUNG_OFFEN_HOECHSTENS at most
// that many such files are open at once (further opens fail with EMFILE, as at the limit of
// handles); with RWT_STOERUNG_SPEICHER_NACH the FFmpeg libraries get that many allocations and
// no more (with RWT_STOERUNG_SPEICHER_AB, of those that size or larger; with
// RWT_STOERUNG_SPEICHER_EINMAL only the next one fails and the later ones succeed again); with
// RWT_STOERUNG_THREADS set the decoding libraries can start no thread (EAGAIN).
// Each failure so made is written as a line to the file RWT_STOERUNG_PROTOKOLL, when given.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// Notes a failure that was made, for the test to see that it happened.
void protokolliere(const char* was, const char* wo) {
    const char* datei = umgebung("RWT_STOERUNG_PROTOKOLL");
    if (!datei) return;
    static auto oeffne = echt<int (*)(const char*, int, ...)>("open");
    static auto schreibe = echt<ssize_t (*)(int, const void*, size_t)>("write");
    const int fd = oeffne(datei, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char zeile[512];
    const int n = std::snprintf(zeile, sizeof zeile, "%s %s\n", was, wo ? wo : "");
    if (n > 0)
        (void)!schreibe(fd, zeile,
                        static_cast<size_t>(std::min(n, static_cast<int>(sizeof zeile) - 1)));
    close(fd);
}

// The disturbed files open now, by descriptor, against RWT_STOERUNG_OFFEN_HOECHSTENS.
constexpr int DESKRIPTOREN = 1 << 16;
std::atomic<bool> offen[DESKRIPTOREN];
std::atomic<int> offene{0};

// Takes one of the allowed handles for `pfad`; false (errno EMFILE) when none is left. Only
// disturbed files count, so the limit does not depend on what else the process holds open.
bool nimm_platz(const char* pfad) {
    const char* hoechstens = umgebung("RWT_STOERUNG_OFFEN_HOECHSTENS");
    if (!hoechstens || !passt(pfad)) return true;
    int jetzt = offene.load();
    do {
        if (jetzt >= std::atoi(hoechstens)) {
            protokolliere("EMFILE", pfad);
            errno = EMFILE;
            return false;
        }
    } while (!offene.compare_exchange_weak(jetzt, jetzt + 1));
    return true;
}

// The open has been made or has failed: the handle it took is noted or given back.
int platz_belegt(const char* pfad, int fd) {
    if (!umgebung("RWT_STOERUNG_OFFEN_HOECHSTENS") || !passt(pfad)) return fd;
    if (fd >= 0 && fd < DESKRIPTOREN)
        offen[fd] = true;
    else
        --offene;
    return fd;
}

template <typename Weiter, typename... Rest>
int oeffne(const char* pfad, Weiter weiter, Rest... rest) {
    if (const int fehler = oeffnen_scheitert(pfad)) {
        errno = fehler;
        return -1;
    }
    if (!nimm_platz(pfad)) return -1;
    return platz_belegt(pfad, weiter(rest...));
}

// Allocations the FFmpeg libraries may still make; negative: no limit.
std::atomic<long> speicher_uebrig{-2};

// With RWT_STOERUNG_SPEICHER_AB only allocations of at least that many bytes count and fail, as
// when the address space runs out: the large buffers of decoded pictures go first, while the
// small ones of reading the file still succeed.
bool speicher_da(std::size_t groesse) {
    const char* ab = umgebung("RWT_STOERUNG_SPEICHER_AB");
    if (ab && groesse < static_cast<std::size_t>(std::atoll(ab))) return true;
    long uebrig = speicher_uebrig.load();
    if (uebrig == -2) {
        const char* nach = umgebung("RWT_STOERUNG_SPEICHER_NACH");
        long anfang = nach ? std::atol(nach) : -1;
        speicher_uebrig.compare_exchange_strong(uebrig, anfang);
        uebrig = speicher_uebrig.load();
    }
    while (uebrig > 0 && !speicher_uebrig.compare_exchange_weak(uebrig, uebrig - 1)) {
    }
    if (uebrig != 0) return true;
    // Only the one allocation fails, as when another file held the memory for a moment.
    if (umgebung("RWT_STOERUNG_SPEICHER_EINMAL") &&
        !speicher_uebrig.compare_exchange_strong(uebrig, -1))
        return true;
    protokolliere("ENOMEM", nullptr);
    return false;
}

// Whether the code at `adresse` belongs to a decoding library (FFmpeg's or dav1d).
bool aus_dekoder(const void* adresse) {
    Dl_info info{};
    if (!dladdr(adresse, &info) || !info.dli_fname) return false;
    return std::strstr(info.dli_fname, "/libav") || std::strstr(info.dli_fname, "libdav1d");
}

} // namespace

extern "C" {

int open(const char* pfad, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t m = modus(flags, rest);
    va_end(rest);
    static auto weiter = echt<int (*)(const char*, int, ...)>("open");
    return oeffne(pfad, weiter, pfad, flags, m);
}

int open64(const char* pfad, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t m = modus(flags, rest);
    va_end(rest);
    static auto weiter = echt<int (*)(const char*, int, ...)>("open64");
    return oeffne(pfad, weiter, pfad, flags, m);
}

int openat(int ordner, const char* pfad, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t m = modus(flags, rest);
    va_end(rest);
    static auto weiter = echt<int (*)(int, const char*, int, ...)>("openat");
    return oeffne(pfad, weiter, ordner, pfad, flags, m);
}

int close(int fd) {
    static auto weiter = echt<int (*)(int)>("close");
    if (fd >= 0 && fd < DESKRIPTOREN && offen[fd].exchange(false)) --offene;
    return weiter(fd);
}

int pthread_create(pthread_t* faden, const pthread_attr_t* art, void* (*start)(void*),
                   void* argument) {
    if (umgebung("RWT_STOERUNG_THREADS") && aus_dekoder(__builtin_return_address(0))) {
        protokolliere("EAGAIN", "pthread_create");
        return EAGAIN;
    }
    static auto weiter =
        echt<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
    return weiter(faden, art, start, argument);
}

// The allocators of libavutil as the other FFmpeg libraries call them.
struct AVBufferRef;

void* av_malloc(size_t groesse) {
    static auto weiter = echt<void* (*)(size_t)>("av_malloc");
    return speicher_da(groesse) ? weiter(groesse) : nullptr;
}

void* av_mallocz(size_t groesse) {
    static auto weiter = echt<void* (*)(size_t)>("av_mallocz");
    return speicher_da(groesse) ? weiter(groesse) : nullptr;
}

void* av_calloc(size_t anzahl, size_t groesse) {
    static auto weiter = echt<void* (*)(size_t, size_t)>("av_calloc");
    return speicher_da(anzahl * groesse) ? weiter(anzahl, groesse) : nullptr;
}

void* av_realloc(void* alt, size_t groesse) {
    static auto weiter = echt<void* (*)(void*, size_t)>("av_realloc");
    return speicher_da(groesse) ? weiter(alt, groesse) : nullptr;
}

AVBufferRef* av_buffer_alloc(size_t groesse) {
    static auto weiter = echt<AVBufferRef* (*)(size_t)>("av_buffer_alloc");
    return speicher_da(groesse) ? weiter(groesse) : nullptr;
}

AVBufferRef* av_buffer_allocz(size_t groesse) {
    static auto weiter = echt<AVBufferRef* (*)(size_t)>("av_buffer_allocz");
    return speicher_da(groesse) ? weiter(groesse) : nullptr;
}

int av_buffer_realloc(AVBufferRef** puffer, size_t groesse) {
    static auto weiter = echt<int (*)(AVBufferRef**, size_t)>("av_buffer_realloc");
    return speicher_da(groesse) ? weiter(puffer, groesse) : -ENOMEM;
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
