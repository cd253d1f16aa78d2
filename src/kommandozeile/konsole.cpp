#include "kommandozeile/konsole.h"

#include "rwt/basis/utf8.h"


#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace rwt::kommandozeile {

namespace {

std::FILE* datei(Strom strom) {
    return strom == Strom::ausgabe ? stdout : stderr;
}

} // namespace

void richte_konsole_ein() {
#ifdef _WIN32
    // The Windows console shows UTF-8 only when asked to; pipes and files take the bytes as they
    // are.
    if (_isatty(_fileno(stdout)) || _isatty(_fileno(stderr))) SetConsoleOutputCP(CP_UTF8);
#endif
    // Elsewhere terminals, pipes and files take the UTF-8 bytes as they are.
}

void zeile(Strom strom, std::string_view text) {
    std::FILE* ziel = datei(strom);
    std::string bytes = gueltiges_utf8(text);
    bytes += '\n';
    std::fwrite(bytes.data(), 1, bytes.size(), ziel);
    std::fflush(ziel);
}

} // namespace rwt::kommandozeile
