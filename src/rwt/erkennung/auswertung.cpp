// The evaluation: repeats, freeze spots, stills and regular patterns.
#include "rwt/erkennung/erkennung.h"
#include "rwt/erkennung/intern.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace rwt::erkennung {

namespace {

using Paar = std::pair<std::int64_t, std::int64_t>;

std::size_t z(std::int64_t k) {
    return static_cast<std::size_t>(k);
}

// The spot builder: von is the held frame of a freeze spot or the first frame of a still.
FreezeGruppe gruppe(std::int64_t von, std::int64_t bis, Art art, std::span<const double> s,
                    const std::vector<bool>& identisch, const std::vector<bool>& schwarz) {
    std::int64_t schwarze = 0;
    for (std::int64_t k = von; k <= bis; ++k)
        schwarze += gesetzt(schwarz, z(k));
    FreezeGruppe g;
    g.start = von;
    g.ende = bis;
    g.schwarz = 2 * schwarze >= bis - von + 1;
    g.art = art == ART_STANDBILD && g.schwarz ? ART_SCHWARZ : art;
    g.abweichung = NaN; // stays NaN only when every change inside is missing
    g.bit_identisch = true;
    for (std::int64_t k = von + 1; k <= bis; ++k) {
        g.abweichung = std::fmax(g.abweichung, s[z(k)]);
        g.bit_identisch = g.bit_identisch && gesetzt(identisch, z(k));
    }
    return g;
}

// The number of positions in which a rate-derived length can matter is bounded by the series;
// bounding first keeps absurd rates from overflowing the conversion.
std::int64_t begrenzt_gerundet(double wert, std::size_t n) {
    return gerundet(std::min(wert, static_cast<double>(n) + 2.0));
}

} // namespace

std::vector<std::pair<std::int64_t, std::int64_t>> _laeufe(const std::vector<bool>& maske) {
    std::vector<Paar> laeufe;
    const auto n = static_cast<std::int64_t>(maske.size());
    std::int64_t anfang = 0;
    for (std::int64_t k = 0; k < n; ++k) {
        if (!maske[z(k)]) continue;
        if (k == 0 || !maske[z(k - 1)]) anfang = k;
        if (k + 1 == n || !maske[z(k + 1)]) laeufe.emplace_back(anfang, k);
    }
    return laeufe;
}

std::vector<Muster> _muster(std::vector<FreezeGruppe>& gruppen, double fps) {
    std::vector<Muster> muster;
    const std::size_t anzahl = gruppen.size();
    if (anzahl < 4) return muster;
    auto abstand = [&](std::size_t i) { return gruppen[i + 1].start - gruppen[i].start; };
    // Flag i compares spacing i with spacing i + 1: one frame apart, or a tenth of the larger.
    auto aehnlich = [&](std::size_t i) {
        const std::int64_t a = abstand(i), b = abstand(i + 1);
        return static_cast<double>(std::llabs(a - b)) <=
               std::max(1.0, 0.1 * static_cast<double>(std::max(a, b)));
    };
    std::size_t i = 0;
    while (i + 2 < anzahl) {
        if (!aehnlich(i)) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 3 < anzahl && aehnlich(j + 1))
            ++j;
        if (j > i) { // two similar flags in a row: at least four spots
            Muster m;
            m.nummer = static_cast<std::int64_t>(muster.size()) + 1;
            m.von = gruppen[i].start;
            m.bis = gruppen[j + 2].ende;
            m.anzahl = static_cast<std::int64_t>(j - i + 3);
            m.abstand = static_cast<double>(gruppen[j + 2].start - gruppen[i].start) /
                        static_cast<double>(j - i + 2);
            std::int64_t wiederholungen = 0;
            for (std::size_t k = i; k <= j + 2; ++k) {
                gruppen[k].muster = m.nummer;
                wiederholungen += gruppen[k].wiederholungen();
            }
            // A spot of two repeats stands for two missing pictures (a 2:3 cadence alternates).
            const double w = static_cast<double>(wiederholungen) / static_cast<double>(m.anzahl);
            m.quell_fps = fps * (m.abstand - w) / m.abstand;
            muster.push_back(m);
        }
        i = j + 1;
    }
    return muster;
}

Auswertung werte_aus(std::span<const double> s, const std::vector<bool>& identisch,
                     const std::vector<bool>& schwarz, const std::vector<bool>& keyframe, Bruch fps,
                     const Einstellungen& einstellungen,
                     std::optional<std::span<const double>> mittel) {
    const Empfindlichkeit e = empfindlichkeit(einstellungen.empfindlichkeit);
    const std::size_t n = s.size();
    double rate = fps.als_double();
    if (!(rate > 0.0) || !std::isfinite(rate)) rate = 25.0; // no usable rate stored

    // Cuts; every missing or infinite change starts a new shot as well.
    std::vector<bool> schnitt = schnitte(s, mittel);
    for (std::size_t k = 0; k < n; ++k)
        if (!std::isfinite(s[k])) schnitt[k] = true;

    // Motion level: the smaller side where both have one, else the side that has one.
    const std::int64_t fenster = std::max<std::int64_t>(5, begrenzt_gerundet(rate, n));
    auto [links, rechts] = ruhepegel(s, schnitt, fenster, e.t_still, 25);
    std::vector<double>& pegel = links;
    for (std::size_t k = 0; k < n; ++k)
        pegel[k] = std::fmin(links[k], rechts[k]);

    // Repeats, the threshold in force, and the still flags. A lossy repeat is not bit-identical
    // but still far below the motion around it, so strong motion lifts the absolute ceiling.
    std::vector<bool> wiederholt(n), unveraendert(n), fast(n);
    std::vector<double> schwelle(n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        const double p = pegel[k];
        const bool bewegt = p >= e.bewegung_min;
        const double decke = std::max(e.t_gleich, p / 10);
        const bool gleich = gesetzt(identisch, k);
        if (std::isfinite(s[k])) {
            wiederholt[k] = bewegt && (gleich || (s[k] <= decke && s[k] <= e.faktor * p));
            unveraendert[k] = s[k] <= e.t_still || gleich;
            fast[k] =
                s[k] <= 2 * e.t_still || gleich || (gesetzt(keyframe, k) && s[k] <= e.t_gleich);
        }
        if (bewegt) schwelle[k] = std::min(decke, e.faktor * p);
    }

    // Short runs become candidate spots when framed by enough motion; longer runs are holds.
    std::vector<Paar> halte, kandidaten;
    for (auto [von, bis] : _laeufe(wiederholt)) {
        if (bis - von + 1 > 2) {
            halte.emplace_back(von - 1, bis);
            continue;
        }
        if (von == 0) continue; // nothing before the first frame that it could repeat
        double tiefster = UNENDLICH, spitze = -UNENDLICH;
        for (std::int64_t k = von; k <= bis; ++k) {
            tiefster = std::min(tiefster, pegel[z(k)]);
            spitze = std::max(spitze, s[z(k)]);
        }
        const double noetig = e.anschluss * tiefster;
        const double davor = von - 1 >= 1 ? s[z(von - 1)] : UNENDLICH;
        const double danach = z(bis + 1) < n ? s[z(bis + 1)] : UNENDLICH;
        const double rand = std::fmin(davor, danach);
        if (rand >= noetig && spitze <= e.faktor * rand) kandidaten.emplace_back(von - 1, bis);
    }

    // Quiet passages of about half a second, counted with the frame before them.
    const std::int64_t mindestens = std::max<std::int64_t>(4, begrenzt_gerundet(rate / 2, n));
    std::vector<Paar> stehend;
    for (auto [von, bis] : _laeufe(fast)) {
        if (bis - von + 2 < mindestens) continue;
        std::int64_t ruhig = 0;
        for (std::int64_t k = von; k <= bis; ++k)
            ruhig += unveraendert[z(k)];
        if (2 * ruhig >= bis - von + 1) stehend.emplace_back(von - 1, bis);
    }

    std::vector<bool> maske(n);
    for (const auto* liste : {&halte, &stehend})
        for (auto [von, bis] : *liste)
            for (std::int64_t k = std::max<std::int64_t>(von, 0); k <= bis; ++k)
                maske[z(k)] = true;

    Auswertung a;
    for (auto [von, bis] : kandidaten) {
        bool frei = true;
        for (std::int64_t k = von; k <= bis && frei; ++k)
            frei = !maske[z(k)];
        if (!frei) continue;
        FreezeGruppe g =
            gruppe(von, bis, bis - von == 1 ? ART_DOPPELT : ART_FREEZE, s, identisch, schwarz);
        if (!g.schwarz) a.gruppen.push_back(std::move(g)); // a repeat among black is no stutter
    }
    for (auto [von, bis] : _laeufe(maske))
        a.standbilder.push_back(gruppe(von, bis, ART_STANDBILD, s, identisch, schwarz));
    a.schwelle = std::move(schwelle);
    a.wiederholt = std::move(wiederholt);
    a.schnitte = std::move(schnitt);
    a.muster = _muster(a.gruppen, rate);
    if (n > 1) {
        const double anteil =
            static_cast<double>(a.wiederholte_frames()) / static_cast<double>(n - 1);
        if (anteil >= 0.15) a.effektive_fps = rate * (1 - anteil);
    }
    return a;
}

Auswertung werte_aus(const video::Messung& messung, const Einstellungen& einstellungen) {
    std::optional<std::span<const double>> mittel;
    if (!messung.mittel.empty()) mittel = messung.mittel;
    return werte_aus(messung.aenderung, messung.identisch, messung.schwarz, messung.keyframe,
                     messung.info.fps, einstellungen, mittel);
}

} // namespace rwt::erkennung
