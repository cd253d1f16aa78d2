#include "kommandozeile/konsole.h"

#include "rwt/basis/utf8.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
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

void schreibe_bytes(Strom strom, std::string_view text) {
    std::FILE* ziel = datei(strom);
    const std::string& satz = zeichensatz(strom);
    const std::string bytes = satz.empty() ? gueltiges_utf8(text) : _in_zeichensatz(text, satz);
    std::fwrite(bytes.data(), 1, bytes.size(), ziel);
    std::fflush(ziel);
}

} // namespace

void richte_konsole_ein() {
    konsole_auf_utf8();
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
