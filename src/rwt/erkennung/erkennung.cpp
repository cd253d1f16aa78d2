#include "rwt/erkennung/erkennung.h"
#include "rwt/basis/zahlen.h"

#include <charconv>
#include <cmath>

namespace rwt::erkennung {

Empfindlichkeit empfindlichkeit(std::string_view schluessel) {
    for (const Empfindlichkeit& e : EMPFINDLICHKEITEN)
        if (e.schluessel == schluessel) return e;
    return EMPFINDLICHKEITEN[1];
}

std::int64_t Auswertung::wiederholte_frames() const {
    std::int64_t summe = 0;
    for (const FreezeGruppe& g : gruppen)
        summe += g.wiederholungen();
    return summe;
}

std::string zahl(double wert) {
    std::string text = fest(wert, 2);
    if (std::isfinite(wert)) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
        if (text == "-0") text = "0"; // a tiny negative value rounds to zero, shown unsigned
    }
    return sprache::dezimal(text);
}

std::string zusammenfassung(const Auswertung& a) {
    if (a.gruppen.empty()) return sprache::t("Keine Freeze Frames");
    return sprache::tn(static_cast<std::int64_t>(a.gruppen.size()), "{n} Stelle", "{n} Stellen") +
           ", " +
           sprache::tn(a.wiederholte_frames(), "{n} wiederholter Frame", "{n} wiederholte Frames");
}

} // namespace rwt::erkennung
