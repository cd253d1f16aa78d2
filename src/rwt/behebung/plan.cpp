// The remedy plan: which spots share a probable cause, in the order of each cause's first spot.
#include "rwt/behebung/behebung.h"

#include "rwt/behebung/intern.h"

#include <algorithm>
#include <map>

namespace rwt::behebung {

using erkennung::Auswertung;
using erkennung::Muster;
using erkennung::Stelle;
using intern::ist_schnitt;

// Tells which end of a shot a spot touches, allowing one frame of slack. With a new shot at 100, a
// spot starting at 100 or 101 gives anfang, one ending at 99 or 98 gives ende. The start is tested
// first and wins when a spot touches both.
Seite _am_schnitt(const Auswertung& auswertung, const Stelle& gruppe) {
    if (!auswertung.schnitte) return Seite::keine;
    const auto n = static_cast<std::int64_t>(auswertung.schnitte->size());
    if (ist_schnitt(auswertung, gruppe.start - 1) || ist_schnitt(auswertung, gruppe.start))
        return Seite::anfang;
    // A spot that reaches the last frame (ende = n - 1) counts as the end of a shot, though no cut
    // is marked there. The start of the file gets no such treatment; it needs a mark in the mask.
    if (gruppe.ende + 1 >= n || ist_schnitt(auswertung, gruppe.ende + 1) ||
        ist_schnitt(auswertung, gruppe.ende + 2))
        return Seite::ende;
    return Seite::keine;
}

std::vector<Behebung> plan(const Auswertung& auswertung, const std::vector<Stelle>& gruppen,
                           double fps, const TcFunktion& tc) {
    // Points into auswertung.muster, which outlives this call. If two patterns shared a number,
    // emplace would keep the first.
    std::map<std::int64_t, const Muster*> muster_nach_nummer;
    for (const Muster& mu : auswertung.muster)
        muster_nach_nummer.emplace(mu.nummer, &mu);

    // Grouping key: damage in the file, a pattern, a kind that has a cause of its own (stills,
    // partial freezes, jumps, flash frames), or the cut side of a single repeat.
    enum class Gruppierung { schaden, muster, art, einzeln };
    // The fields a grouping does not use must keep their defaults, otherwise spots of one cause
    // would compare as different and split into several records.
    struct Schluessel {
        Gruppierung gruppierung;
        std::int64_t muster = 0;
        erkennung::Art art = erkennung::Art::freeze; // the kind, where it decides the cause
        Seite seite = Seite::keine;                  // the cut side of a single repeat
        auto operator<=>(const Schluessel&) const = default;
    };
    struct Ursache {
        Schluessel schluessel;
        std::vector<const Stelle*> gruppen;
        std::vector<std::int64_t> nummern;
    };
    // The vector keeps the causes in order of their first spot; the map only finds the position of
    // a key in it.
    std::vector<Ursache> ursachen;
    std::map<Schluessel, std::size_t> index;

    for (std::size_t i = 0; i < gruppen.size(); ++i) {
        const Stelle& g = gruppen[i];
        Schluessel schluessel;
        // The order decides: damage outranks a pattern, and a pattern outranks the kind. A spot
        // whose pattern number is 0 or not in the list is judged by its kind.
        if (g.beschaedigt)
            schluessel = {Gruppierung::schaden};
        else if (g.muster != 0 && muster_nach_nummer.count(g.muster))
            schluessel = {Gruppierung::muster, g.muster};
        else if (erkennung::eintrag(g.art).eigene_ursache)
            schluessel = {Gruppierung::art, 0, g.art};
        else
            schluessel = {Gruppierung::einzeln, 0, erkennung::Art::freeze,
                          _am_schnitt(auswertung, g)};
        // The size before the push is the position the new cause will take; for a known key
        // emplace changes nothing. Keys A, B, A give cause A with spots 1 and 3, then B with spot
        // 2.
        auto [it, neu] = index.emplace(schluessel, ursachen.size());
        if (neu) ursachen.push_back({std::move(schluessel), {}, {}});
        Ursache& ursache = ursachen[it->second];
        ursache.gruppen.push_back(&g);
        // Spot numbers count from 1, so je_stelle and stellenanzeige subtract 1 before indexing.
        ursache.nummern.push_back(static_cast<std::int64_t>(i) + 1);
    }

    const auto gesamt = static_cast<std::int64_t>(auswertung.wiederholt.size());
    std::vector<Behebung> ergebnis;
    ergebnis.reserve(ursachen.size());
    for (Ursache& ursache : ursachen) {
        std::vector<std::string> tcs;
        tcs.reserve(ursache.gruppen.size());
        for (const Stelle* g : ursache.gruppen)
            tcs.push_back(tc(g->start));
        const Schluessel& s = ursache.schluessel;
        Behebung b;
        if (s.gruppierung == Gruppierung::schaden) {
            b = _fuer_schaden(tcs);
        } else if (s.gruppierung == Gruppierung::muster) {
            // Jumps at an even spacing are a rate lowered by dropping, not one raised by repeats.
            const Muster& mu = *muster_nach_nummer.at(s.muster);
            b = analyse::muster_aus_spruengen(auswertung, mu) ? _fuer_sprungmuster(mu, fps, tc)
                                                              : _fuer_muster(mu, fps, tc, gesamt);
        } else {
            b = s.gruppierung == Gruppierung::einzeln ? _fuer_stelle(std::nullopt, s.seite, tcs)
                                                      : _fuer_stelle(s.art, Seite::keine, tcs);
        }
        // Moved only now because the builders above read tcs; they leave both lists empty.
        b.stellen = std::move(ursache.nummern);
        b.start_tc = std::move(tcs);
        ergebnis.push_back(std::move(b));
    }
    return ergebnis;
}

// Keyed by the start position of the spot, not its number. The pointers lead into behebungen,
// which must stay alive and unchanged while the map is used.
std::map<std::int64_t, const Behebung*> je_stelle(const std::vector<Behebung>& behebungen,
                                                  const std::vector<Stelle>& gruppen) {
    std::map<std::int64_t, const Behebung*> zuordnung;
    for (const Behebung& b : behebungen)
        for (std::int64_t nr : b.stellen)
            if (nr >= 1 && static_cast<std::size_t>(nr) <= gruppen.size())
                zuordnung[gruppen[static_cast<std::size_t>(nr) - 1].start] = &b;
    return zuordnung;
}

std::vector<Behebung> fuer_datei(const analyse::Stand& ergebnis,
                                 const std::vector<Stelle>& gruppen) {
    const auto& auswertung = ergebnis.auswertung();
    if (!auswertung || !ergebnis.messung()) return {};
    return plan(*auswertung, gruppen, ergebnis.messung()->info.fps.als_double(),
                [&ergebnis](std::int64_t position) { return ergebnis.tc(position); });
}

// The spot numbers index anzeige.stellen here, so analyse::anzeigestellen has to keep the order of
// gruppen.
Stellenanzeige stellenanzeige(const analyse::Stand& ergebnis, bool standbilder) {
    if (!ergebnis.auswertung() || !ergebnis.messung()) return {};
    const std::vector<Stelle> gruppen = ergebnis.stellen(standbilder);
    Stellenanzeige anzeige{analyse::anzeigestellen(ergebnis, gruppen),
                           fuer_datei(ergebnis, gruppen)};
    for (std::size_t i = 0; i < anzeige.plan.size(); ++i)
        for (std::int64_t nr : anzeige.plan[i].stellen)
            if (nr >= 1 && static_cast<std::size_t>(nr) <= anzeige.stellen.size()) {
                analyse::Anzeigestelle& stelle = anzeige.stellen[static_cast<std::size_t>(nr) - 1];
                stelle.ursache = anzeige.plan[i].titel;
                // Stored as an index rather than a pointer, so it still holds after the display is
                // copied or moved.
                stelle.behebung = i;
            }
    return anzeige;
}

const Behebung* Stellenanzeige::behebung(const analyse::Anzeigestelle& stelle) const {
    return stelle.behebung && *stelle.behebung < plan.size() ? &plan[*stelle.behebung] : nullptr;
}

// Finds only an exact start; a position inside a spot gives nullptr.
const analyse::Anzeigestelle* Stellenanzeige::bei(std::int64_t start) const {
    // The list is sorted by start.
    auto it = std::lower_bound(
        stellen.begin(), stellen.end(), start,
        [](const analyse::Anzeigestelle& s, std::int64_t wert) { return s.gruppe.start < wert; });
    return it != stellen.end() && it->gruppe.start == start ? &*it : nullptr;
}

} // namespace rwt::behebung
