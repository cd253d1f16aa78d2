#include "kommandozeile/konsole.h"

#include "rwt/basis/standardstroeme.h"
#include "rwt/basis/utf8.h"
#include "rwt/sprache/sprache.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace rwt::kommandozeile {

namespace {

std::FILE* datei(Strom strom) {
    return strom == Strom::ausgabe ? stdout : stderr;
}

// Per stream: the character set of a terminal that does not take UTF-8; empty otherwise.
std::array<std::string, 2> zeichensatz_je_strom;

std::string& zeichensatz(Strom strom) {
    return zeichensatz_je_strom[strom == Strom::ausgabe ? 0 : 1];
}

// Standard output has failed: nothing more is written there. `ausgabe_fehler` is the system's
// error number when the failure was more than a reader that went away.
bool ausgabe_zu = false;
int ausgabe_fehler = 0;

// One writer at a time on the error stream: the run's own lines and the last line of a run that
// a signal ends on another thread. A progress line is shown when it has not been erased since.
std::mutex fehlerstrom;
std::atomic<bool> fortschritt_sichtbar{false};
constexpr std::string_view LOESCHEN =
    "\r                                                                                \r";

#ifdef _WIN32
bool terminal(std::FILE* strom) {
    return _isatty(_fileno(strom)) != 0;
}

void konsole_auf_utf8() {
    // The Windows console shows UTF-8 only when asked to; pipes and files take the bytes as they
    // are.
    if (terminal(stdout) || terminal(stderr)) SetConsoleOutputCP(CP_UTF8);
}
#else
bool terminal(std::FILE* strom) {
    return isatty(fileno(strom)) != 0;
}

// The character set of the user's locale, read without changing the program's own locale;
// empty for UTF-8 and for the plain C locale, whose terminals show UTF-8 nearly always.
std::string zeichensatz_der_umgebung() {
    locale_t ort = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (ort == static_cast<locale_t>(0)) return {};
    std::string name = nl_langinfo_l(CODESET, ort);
    freelocale(ort);
    std::string klein;
    for (char c : name)
        if (c != '-' && c != '_') klein += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (klein == "utf8" || klein == "ansix3.41968" || klein == "ascii") return {};
    return name;
}

// Terminals in a UTF-8 or C locale take the bytes as they are; any other character set gets
// its own bytes when the text is written.
void konsole_auf_utf8() {
    const std::string satz = zeichensatz_der_umgebung();
    if (satz.empty()) return;
    for (Strom strom : {Strom::ausgabe, Strom::fehler})
        if (terminal(datei(strom))) zeichensatz(strom) = satz;
}

#endif

// The first failure of standard output ends its use; only one that is not a closed pipe is said.
void ausgabe_gescheitert_bei(int fehler) {
    ausgabe_zu = true;
    if (fehler == EPIPE) return;
    ausgabe_fehler = fehler != 0 ? fehler : EIO;
    zeile(Strom::fehler, sprache::t("Standardausgabe lässt sich nicht schreiben: {fehler}",
                                    {{"fehler", std::generic_category().message(ausgabe_fehler)}}));
}

// Writes with the stream's lock held (for the error stream).
void schreibe_gesperrt(Strom strom, std::string_view text) {
    if (strom == Strom::ausgabe && ausgabe_zu) return;
    std::FILE* ziel = datei(strom);
    const std::string& satz = zeichensatz(strom);
    const std::string bytes = satz.empty() ? gueltiges_utf8(text) : _in_zeichensatz(text, satz);
    errno = 0;
    const bool geschrieben =
        std::fwrite(bytes.data(), 1, bytes.size(), ziel) == bytes.size() && std::fflush(ziel) == 0;
    if (geschrieben) return;
    const int fehler = errno;
    // The error stream has nowhere to say its own failure.
    std::clearerr(ziel);
    if (strom == Strom::ausgabe) ausgabe_gescheitert_bei(fehler);
}

void schreibe_bytes(Strom strom, std::string_view text) {
    if (strom == Strom::ausgabe && ausgabe_zu) return;
    std::unique_lock<std::mutex> halt(fehlerstrom, std::defer_lock);
    if (strom == Strom::fehler) halt.lock();
    schreibe_gesperrt(strom, text);
}

} // namespace

void richte_konsole_ein() {
    ausgabe_zu = false;
    ausgabe_fehler = 0;
#ifndef _WIN32
    // A reader that stops early (rwt … | head) must not end the run before its reports are
    // written: the failing write says it instead.
    ::signal(SIGPIPE, SIG_IGN);
    besetze_standardstroeme();
#endif
    // The last line of a run that a signal ends may already be written on another thread.
    const std::lock_guard<std::mutex> halt(fehlerstrom);
    konsole_auf_utf8();
}

void fortschrittszeile(std::string_view text) {
    const std::lock_guard<std::mutex> halt(fehlerstrom);
    schreibe_gesperrt(Strom::fehler, text);
    fortschritt_sichtbar = true;
}

void fortschrittszeile_weg() {
    const std::lock_guard<std::mutex> halt(fehlerstrom);
    if (fortschritt_sichtbar.exchange(false)) schreibe_gesperrt(Strom::fehler, LOESCHEN);
}

void letzte_zeile(std::string_view text) {
    // A writer stuck on a stalled terminal must not keep the run from ending: at most a second
    // of waiting for it.
    bool gesperrt = fehlerstrom.try_lock();
    for (int versuch = 0; !gesperrt && versuch < 100; ++versuch) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        gesperrt = fehlerstrom.try_lock();
    }
    if (fortschritt_sichtbar.exchange(false)) schreibe_gesperrt(Strom::fehler, LOESCHEN);
    schreibe_gesperrt(Strom::fehler, std::string(text) + '\n');
    // The process ends next: the lock stays taken, so that no analysis thread draws its progress
    // line again below the last line.
}

bool ausgabe_gescheitert() {
    return ausgabe_fehler != 0;
}

bool ist_terminal(Strom strom) {
    return terminal(datei(strom));
}

void zeile(Strom strom, std::string_view text) {
    schreibe_bytes(strom, std::string(text) + '\n');
}

void schreibe(Strom strom, std::string_view text) {
    schreibe_bytes(strom, text);
}

std::string _in_zeichensatz(std::string_view text, const std::string& satz) {
    const std::string utf8 = gueltiges_utf8(text);
#ifdef _WIN32
    (void)satz;
    return utf8;
#else
    iconv_t wandler = iconv_open(satz.c_str(), "UTF-8");
    if (wandler == reinterpret_cast<iconv_t>(-1)) return utf8; // unknown here: leave it
    std::string aus;
    char puffer[4096];
    char* ein = const_cast<char*>(utf8.data());
    std::size_t ein_rest = utf8.size();
    while (ein_rest > 0) {
        char* ziel = puffer;
        std::size_t ziel_rest = sizeof puffer;
        const std::size_t n = iconv(wandler, &ein, &ein_rest, &ziel, &ziel_rest);
        aus.append(puffer, static_cast<std::size_t>(ziel - puffer));
        if (n != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // A character the set cannot show: one "?" in its place (the text is valid UTF-8).
        aus += '?';
        std::size_t laenge = 1;
        while (laenge < ein_rest && (static_cast<unsigned char>(ein[laenge]) & 0xC0) == 0x80)
            ++laenge;
        ein += laenge;
        ein_rest -= laenge;
    }
    // Ends any shift state of the set.
    char* ziel = puffer;
    std::size_t ziel_rest = sizeof puffer;
    iconv(wandler, nullptr, nullptr, &ziel, &ziel_rest);
    aus.append(puffer, static_cast<std::size_t>(ziel - puffer));
    iconv_close(wandler);
    return aus;
#endif
}

} // namespace rwt::kommandozeile
