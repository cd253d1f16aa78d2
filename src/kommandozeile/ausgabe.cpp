#include "kommandozeile/ausgabe.h"

#include "rwt/sprache.h"

#include <cstdint>

namespace rwt::kommandozeile {

using sprache::t;

namespace {

// Length in characters (code points) of a UTF-8 text.
std::size_t zeichen(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string links(std::string text, std::size_t breite) {
    std::size_t laenge = zeichen(text);
    if (laenge < breite) text.append(breite - laenge, ' ');
    return text;
}

std::string rechts(const std::string& text, std::size_t breite) {
    std::size_t laenge = zeichen(text);
    return laenge < breite ? std::string(breite - laenge, ' ') + text : text;
}

std::string statuswort(const std::string& status) {
    if (status == "ok") return "OK     ";
    if (status == "freeze") return "FREEZE ";
    if (status == "fehler") return t("FEHLER ");
    return links(status, 7);
}

} // namespace

void _ausgabe(std::ostream& aus, const analyse::DateiErgebnis& e, bool ruhig, bool standbilder,
              bool beheben) {
    (void)beheben;
    aus << statuswort(e.status()) << e.name() << "  –  " << e.ergebnistext() << '\n';
    if (ruhig || !e.messung) return;
    for (const std::string& hinweis : e.hinweise(standbilder))
        aus << "        " << t("Hinweis: {hinweis}", {{"hinweis", hinweis}}) << '\n';
    std::int64_t nummer = 0;
    for (const erkennung::FreezeGruppe& g : e.stellen(standbilder)) {
        ++nummer;
        aus << "        " << rechts(std::to_string(nummer), 3) << "  "
            << links(analyse::art_text(g), 26) << ' ' << e.tc(g.start) << " – " << e.tc(g.ende)
            << "  " << rechts(std::to_string(g.frames()), 4) << " Frames  "
            << t("Abweichung {wert}", {{"wert", erkennung::zahl(g.abweichung)}});
        if (g.bit_identisch) aus << " (" << t("bit-identisch") << ')';
        aus << '\n';
    }
    aus.flush();
}

} // namespace rwt::kommandozeile
