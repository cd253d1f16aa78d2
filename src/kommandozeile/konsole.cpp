#include "kommandozeile/konsole.h"

#include <utf8proc.h>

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

// The text with every byte that does not belong to a valid UTF-8 sequence replaced by U+FFFD.
std::string gueltig(std::string_view text) {
    std::string ergebnis;
    ergebnis.reserve(text.size());
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto rest = static_cast<utf8proc_ssize_t>(text.size());
    while (rest > 0) {
        utf8proc_int32_t zeichen = 0;
        utf8proc_ssize_t n = *p < 0x80 ? 1 : utf8proc_iterate(p, rest, &zeichen);
        if (n <= 0) {
            ergebnis += "\xEF\xBF\xBD";
            n = 1;
        } else {
            ergebnis.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
        }
        p += n;
        rest -= n;
    }
    return ergebnis;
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
    std::string bytes = gueltig(text);
    bytes += '\n';
    std::fwrite(bytes.data(), 1, bytes.size(), ziel);
    std::fflush(ziel);
}

} // namespace rwt::kommandozeile
