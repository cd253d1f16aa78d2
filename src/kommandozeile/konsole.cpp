#include "kommandozeile/konsole.h"

#include "rwt/basis/utf8.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace rwt::kommandozeile {

namespace {

std::FILE* datei(Strom strom) {
    return strom == Strom::ausgabe ? stdout : stderr;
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

// Terminals, pipes and files take the UTF-8 bytes as they are.
void konsole_auf_utf8() {}
#endif

} // namespace

void richte_konsole_ein() {
    konsole_auf_utf8();
}

bool ist_terminal(Strom strom) {
    return terminal(datei(strom));
}

void zeile(Strom strom, std::string_view text) {
    std::FILE* ziel = datei(strom);
    std::string bytes = gueltiges_utf8(text);
    bytes += '\n';
    std::fwrite(bytes.data(), 1, bytes.size(), ziel);
    std::fflush(ziel);
}

} // namespace rwt::kommandozeile
