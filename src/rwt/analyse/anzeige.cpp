#include "rwt/analyse/anzeige.h"

#include "rwt/basis/zahlen.h"
#include "rwt/sprache/sprache.h"

#include <cmath>
#include <string_view>

namespace rwt::analyse {

using sprache::n_;
using sprache::t;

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

std::string zusammenfassung(const erkennung::Auswertung& a) {
    if (a.gruppen.empty()) return t("Keine Freeze Frames");
    return sprache::tn(static_cast<std::int64_t>(a.gruppen.size()), "{n} Stelle", "{n} Stellen") +
           ", " +
           sprache::tn(a.wiederholte_frames(), "{n} wiederholter Frame", "{n} wiederholte Frames");
}

namespace {

// The German text of a kind of spot: the key of its translation, in this one place.
std::string_view art_deutsch(erkennung::Art art) {
    switch (art) {
    case erkennung::Art::doppelt:
        return n_("Doppelter Frame");
    case erkennung::Art::freeze:
        return n_("Freeze");
    case erkennung::Art::standbild:
        return n_("Standbild");
    case erkennung::Art::teilweise:
        return n_("Teilweiser Freeze");
    case erkennung::Art::schwarz:
        break;
    }
    return n_("Schwarzbild");
}

} // namespace

std::string art_name(erkennung::Art art) {
    return t(art_deutsch(art));
}

std::string art_text(const erkennung::FreezeGruppe& gruppe) {
    std::string art = art_name(gruppe.art);
    if (gruppe.muster == 0) return art;
    return t("{art} · Muster {nummer}", {{"art", art}, {"nummer", gruppe.muster}});
}

} // namespace rwt::analyse
