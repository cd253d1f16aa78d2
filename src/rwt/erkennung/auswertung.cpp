// The evaluation: repeats, freeze spots, stills and regular patterns.
#include "rwt/erkennung/erkennung.h"
#include "rwt/erkennung/intern.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>

namespace rwt::erkennung {

namespace {

using Paar = std::pair<std::int64_t, std::int64_t>;

// The spot builder: von is the held frame of a freeze spot or the first frame of a still.
Stelle gruppe(std::int64_t von, std::int64_t bis, Art art, std::span<const double> s,
              const std::vector<bool>& identisch, const std::vector<bool>& schwarz) {
    std::int64_t schwarze = 0;
    for (std::int64_t k = von; k <= bis; ++k)
        schwarze += gesetzt(schwarz, z(k));
    Stelle g;
    g.start = von;
    g.ende = bis;
    g.schwarz = 2 * schwarze >= bis - von + 1;
    g.art = art == Art::standbild && g.schwarz ? Art::schwarz : art;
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

std::vector<Muster> _muster(std::vector<Stelle>& gruppen, double fps) {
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
                wiederholungen += gruppen[k].wiederholungen() - gruppen[k].fehlend;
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

// A repeat moves by its coding noise alone: thousandths of a pixel, where the frames beside it
// move by a few hundredths (a static camera's moving subject, film grain) or by pixels (a pan). A
// frame stands still when it moves by at most STEHT_ABSOLUT and by at most STEHT_ANTEIL of its
// larger neighbour, or by at most STEHT_ANTEIL_STRENG of it and at most STEHT_HOECHSTENS. A frame
// that moves by more than BEWEGT_ANTEIL of its neighbour moved. In between the estimate cannot
// tell: a bidirectionally coded repeat can come out as a blend that moves by a few tenths, a
// subject that turns round slows down to a few hundredths, and the estimate of a step of a pixel
// or two over a fine texture falls short to a few tenths.
constexpr double STEHT_ABSOLUT = 0.01; // pixels
constexpr double STEHT_ANTEIL = 0.15;
constexpr double STEHT_ANTEIL_STRENG = 0.03;
constexpr double STEHT_HOECHSTENS = 0.1; // pixels
constexpr double BEWEGT_ANTEIL = 0.35;

std::vector<Lage> _lage(std::span<const double> v) {
    std::vector<Lage> lage(v.size(), Lage::unbekannt);
    for (std::size_t k = 0; k < v.size(); ++k) {
        // Against the larger neighbour: the second frame of a freeze has the first beside it,
        // which stood still too.
        const double neben = groesserer_nachbar(v, k);
        if (!std::isfinite(v[k]) || !std::isfinite(neben)) continue;
        // A frame that moved by no more than coding noise never moved, however little its
        // neighbour moved (two repeats in a row at the start of a file have only each other).
        if (v[k] > BEWEGT_ANTEIL * neben && v[k] > STEHT_ABSOLUT)
            lage[k] = Lage::bewegt;
        else if ((v[k] <= STEHT_ABSOLUT && v[k] <= STEHT_ANTEIL * neben) ||
                 (v[k] <= STEHT_HOECHSTENS && v[k] <= STEHT_ANTEIL_STRENG * neben))
            lage[k] = Lage::steht;
    }
    return lage;
}

namespace {

// What the displacement says of position k; an absent series says nothing.
Lage gesetzt_lage(const std::vector<Lage>& lage, std::size_t k) {
    return k < lage.size() ? lage[k] : Lage::unbekannt;
}

// The frame rate as a double; a file without a usable rate is taken as 25 fps.
double nutzbare_rate(Bruch fps) {
    const double rate = fps.als_double();
    return rate > 0.0 && std::isfinite(rate) ? rate : 25.0;
}

// Cuts; every missing or infinite change starts a new shot as well, but for the changes into and
// out of a flash of light (licht), which belong to no comparison. Where the global translation
// says whether a picture correlates with the one before, cuts in fast editing are added.
std::vector<bool> schnitt_reihe(std::span<const double> s,
                                std::optional<std::span<const double>> mittel,
                                const std::vector<bool>& licht, std::span<const double> guete) {
    std::vector<bool> schnitt = schnitte(s, mittel);
    if (mittel) {
        const std::vector<bool> dazu = _schnitte_ohne_bezug(s, *mittel, guete);
        for (std::size_t k = 0; k < s.size(); ++k)
            if (dazu[k]) schnitt[k] = true;
    }
    for (std::size_t k = 0; k < s.size(); ++k)
        if (!std::isfinite(s[k]) && !gesetzt(licht, k)) schnitt[k] = true;
    return schnitt;
}

// Motion level: the smaller side where both have one, else the side that has one.
std::vector<double> bewegungspegel(std::span<const double> s, const std::vector<bool>& schnitt,
                                   double rate, const Empfindlichkeit& e,
                                   const std::vector<Lage>& lage) {
    const std::int64_t fenster = std::max<std::int64_t>(5, begrenzt_gerundet(rate, s.size()));
    // A frame that did not move is no sample of the motion: in footage doubled to twice its
    // rate, half the frames are repeats and would pull the level down to their noise.
    std::vector<double> bewegung;
    if (!lage.empty()) {
        bewegung.assign(s.begin(), s.end());
        for (std::size_t k = 0; k < bewegung.size(); ++k)
            if (gesetzt_lage(lage, k) == Lage::steht && std::isfinite(bewegung[k]))
                bewegung[k] = 0.0;
        s = bewegung;
    }
    auto [links, rechts] = ruhepegel(s, schnitt, fenster, e.t_still, 25);
    for (std::size_t k = 0; k < s.size(); ++k)
        links[k] = std::fmin(links[k], rechts[k]);
    return std::move(links);
}

// What each frame is, decided in one pass.
struct Kennzeichen {
    std::vector<bool> wiederholt;   // a repeat of its predecessor inside moving footage
    std::vector<bool> unveraendert; // unchanged
    std::vector<bool> fast;         // nearly still
    std::vector<double> schwelle;   // the repeat threshold in force, 0.0 outside moving passages
};

// Where the encoder may predict a frame from the one before, it codes a repeated picture as
// (almost) nothing: the whole picture barely changes, while a frame in which a shaking camera
// slows down still changes all over. A repeat's mean change stays within this share of the
// larger one of the frames framing its run.
constexpr double ANTEIL_MITTEL = 0.1;

// Which of the two frames framing a run its whole-picture change is judged against.
enum class Rahmen {
    groesserer, // one side may be a slow frame
    kleinerer,  // the run falls far below both sides
};

bool bild_kaum_veraendert(std::span<const double> mittel, std::size_t k, std::size_t von,
                          std::size_t bis, Rahmen seite) {
    const double vor = von > 0 ? mittel[von - 1] : NaN;
    const double nach = bis + 1 < mittel.size() ? mittel[bis + 1] : NaN;
    const double rahmen = seite == Rahmen::kleinerer ? std::fmin(vor, nach) : std::fmax(vor, nach);
    // Without a finite frame around there is nothing to judge against.
    if (!std::isfinite(mittel[k]) || !std::isfinite(rahmen)) return true;
    return mittel[k] <= ANTEIL_MITTEL * rahmen;
}

// A frame that did not move may change the whole picture by this share of its larger neighbour
// and still count as a repeat (grain and background coded again).
constexpr double ANTEIL_MITTEL_STEHT = 0.25;
// The whole picture changed at most `anteil` of the larger change beside it.
bool kaum_veraendert_neben(std::span<const double> mittel, std::size_t k, double anteil) {
    const double neben = groesserer_nachbar(mittel, k);
    return std::isfinite(mittel[k]) && std::isfinite(neben) && mittel[k] <= anteil * neben;
}

// Repeats, the threshold in force, and the still flags. A lossy repeat is not bit-identical but
// still far below the motion around it, so strong motion lifts the absolute ceiling.
Kennzeichen kennzeichne(std::span<const double> s, const std::vector<double>& pegel,
                        const std::vector<bool>& identisch, const std::vector<bool>& keyframe,
                        const Empfindlichkeit& e, std::optional<std::span<const double>> mittel,
                        const std::vector<Lage>& lage) {
    const std::size_t n = s.size();
    Kennzeichen f{std::vector<bool>(n), std::vector<bool>(n), std::vector<bool>(n),
                  std::vector<double>(n, 0.0)};
    for (std::size_t k = 0; k < n; ++k) {
        const double p = pegel[k];
        const bool bewegt = p >= e.bewegung_min;
        // A frame that did not move and whose picture as a whole barely changed is a repeat
        // however much coding noise its worst block carries: only the relative ceiling holds.
        // Where the displacement cannot tell, the whole picture must barely change, as it must
        // for a run.
        const Lage l = gesetzt_lage(lage, k);
        const bool ganz_wiederholt =
            mittel &&
            ((l == Lage::steht && kaum_veraendert_neben(*mittel, k, ANTEIL_MITTEL_STEHT)) ||
             (!lage.empty() && l == Lage::unbekannt &&
              kaum_veraendert_neben(*mittel, k, ANTEIL_MITTEL)));
        const double decke = ganz_wiederholt ? e.faktor * p : std::max(e.t_gleich, p / 10);
        const bool gleich = gesetzt(identisch, k);
        if (std::isfinite(s[k])) {
            f.wiederholt[k] = bewegt && (gleich || (s[k] <= decke && s[k] <= e.faktor * p));
            f.unveraendert[k] = s[k] <= e.t_still || gleich;
            f.fast[k] =
                s[k] <= 2 * e.t_still || gleich || (gesetzt(keyframe, k) && s[k] <= e.t_gleich);
        }
        if (bewegt) f.schwelle[k] = std::min(decke, e.faktor * p);
    }
    return f;
}

// A shaking camera that slows down for a frame changes it as little in its largest block as a
// lossy repeat. Of a run of one or two repeats, only the frames whose picture as a whole barely
// changed stay repeats; frames coded on their own (key frames, every frame of an intra-only
// codec) change all over even as a repeat and keep the judgement by their largest block. Longer
// runs are holds and stay whole.
void nur_ganze_wiederholungen(std::vector<bool>& wiederholt, std::span<const double> mittel,
                              const std::vector<bool>& identisch, const std::vector<bool>& keyframe,
                              const std::vector<Lage>& lage, Rahmen seite) {
    std::vector<std::int64_t> zurueck;
    for (auto [von, bis] : _laeufe(wiederholt)) {
        if (bis - von + 1 > 2) continue;
        for (std::int64_t k = von; k <= bis; ++k) {
            if (gesetzt(identisch, z(k))) continue;
            // Where the displacement tells, it decides: coding noise on a repeat (a grainy film
            // scan, a static background the encoder codes again) changes the whole picture but
            // moves nothing.
            const Lage l = gesetzt_lage(lage, z(k));
            const bool bleibt = l != Lage::unbekannt
                                    ? l == Lage::steht
                                    : gesetzt(keyframe, z(k)) ||
                                          bild_kaum_veraendert(mittel, z(k), z(von), z(bis), seite);
            if (!bleibt) zurueck.push_back(k);
        }
    }
    for (std::int64_t k : zurueck)
        wiederholt[z(k)] = false;
}

// Frames in which a shaking camera nearly stops: no repeat, within twice the repeat threshold in
// their largest block, yet changed all over against their neighbours.
std::vector<bool> langsame_bilder(std::span<const double> s, std::span<const double> mittel,
                                  const Kennzeichen& f, const std::vector<Lage>& lage) {
    std::vector<bool> langsam(s.size());
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (f.wiederholt[k] || f.schwelle[k] <= 0.0 || !(s[k] <= 2 * f.schwelle[k])) continue;
        if (const Lage l = gesetzt_lage(lage, k); l != Lage::unbekannt) {
            langsam[k] = l == Lage::bewegt;
            continue;
        }
        const double nachbar =
            std::fmax(k > 0 ? mittel[k - 1] : NaN, k + 1 < mittel.size() ? mittel[k + 1] : NaN);
        langsam[k] = std::isfinite(mittel[k]) && std::isfinite(nachbar) &&
                     mittel[k] > ANTEIL_MITTEL * nachbar;
    }
    return langsam;
}

// Runs of repeats, each as (held frame, last repeat).
struct Wiederholungen {
    std::vector<Paar> halte;      // three or more repeats in a row: stills
    std::vector<Paar> kandidaten; // one or two repeats framed by enough motion: freeze spots
};

// Whether a run of one or two repeats is framed by enough motion on both sides and stays far
// below it. A frame next to it in which a shaking camera nearly stops (small in its largest
// block like a repeat, but changed all over: `langsam`) frames it as well, and the motion on the
// other side decides.
bool eingerahmt(std::int64_t von, std::int64_t bis, std::span<const double> s,
                const std::vector<bool>& langsam, const std::vector<double>& pegel,
                const Empfindlichkeit& e, const std::vector<Lage>& lage) {
    double tiefster = UNENDLICH, spitze = -UNENDLICH;
    bool steht = true;
    for (std::int64_t k = von; k <= bis; ++k) {
        tiefster = std::min(tiefster, pegel[z(k)]);
        spitze = std::max(spitze, s[z(k)]);
        steht = steht && gesetzt_lage(lage, z(k)) == Lage::steht;
    }
    // Where the run is known not to have moved, it needs visible motion around it, not motion
    // as strong as the shot's usual: a slower frame next to a repeat does not hide it.
    const double noetig =
        steht ? std::min(e.anschluss * tiefster, e.bewegung_min) : e.anschluss * tiefster;
    const double davor = von - 1 >= 1 ? s[z(von - 1)] : UNENDLICH;
    const double danach = z(bis + 1) < s.size() ? s[z(bis + 1)] : UNENDLICH;
    double rand = std::fmin(davor, danach);
    if (rand < noetig && std::isfinite(davor) && std::isfinite(danach) &&
        gesetzt(langsam, z(davor < danach ? von - 1 : bis + 1)))
        rand = std::fmax(davor, danach);
    return rand >= noetig && spitze <= e.faktor * rand;
}

// Short runs become candidate spots when framed by enough motion; longer runs are holds.
Wiederholungen ordne_laeufe(const std::vector<bool>& wiederholt, std::span<const double> s,
                            const std::vector<bool>& langsam, const std::vector<double>& pegel,
                            const Empfindlichkeit& e, const std::vector<Lage>& lage) {
    Wiederholungen w;
    for (auto [von, bis] : _laeufe(wiederholt)) {
        if (bis - von + 1 > 2) {
            w.halte.emplace_back(von - 1, bis);
            continue;
        }
        if (von == 0) continue; // nothing before the first frame that it could repeat
        if (eingerahmt(von, bis, s, langsam, pegel, e, lage))
            w.kandidaten.emplace_back(von - 1, bis);
    }
    return w;
}

// Quiet passages of about half a second, counted with the frame before them.
std::vector<Paar> ruhige_passagen(const Kennzeichen& f, double rate) {
    const std::size_t n = f.fast.size();
    const std::int64_t mindestens = std::max<std::int64_t>(4, begrenzt_gerundet(rate / 2, n));
    std::vector<Paar> stehend;
    for (auto [von, bis] : _laeufe(f.fast)) {
        if (bis - von + 2 < mindestens) continue;
        std::int64_t ruhig = 0;
        for (std::int64_t k = von; k <= bis; ++k)
            ruhig += f.unveraendert[z(k)];
        if (2 * ruhig >= bis - von + 1) stehend.emplace_back(von - 1, bis);
    }
    return stehend;
}

// The positions of every hold and quiet passage; overlapping or touching ones merge.
std::vector<bool> standbild_maske(std::size_t n, const std::vector<Paar>& halte,
                                  const std::vector<Paar>& stehend) {
    std::vector<bool> maske(n);
    for (const auto* liste : {&halte, &stehend})
        for (auto [von, bis] : *liste)
            for (std::int64_t k = std::max<std::int64_t>(von, 0); k <= bis; ++k)
                maske[z(k)] = true;
    return maske;
}

// The candidates outside every still become freeze spots; a repeat among black frames is no
// stutter and is reported nowhere.
std::vector<Stelle> freeze_stellen(const std::vector<Paar>& kandidaten,
                                   const std::vector<bool>& maske, std::span<const double> s,
                                   const std::vector<bool>& identisch,
                                   const std::vector<bool>& schwarz) {
    std::vector<Stelle> gruppen;
    for (auto [von, bis] : kandidaten) {
        bool frei = true;
        for (std::int64_t k = von; k <= bis && frei; ++k)
            frei = !maske[z(k)];
        if (!frei) continue;
        Stelle g =
            gruppe(von, bis, bis - von == 1 ? Art::doppelt : Art::freeze, s, identisch, schwarz);
        if (!g.schwarz) gruppen.push_back(std::move(g));
    }
    return gruppen;
}

std::vector<Stelle> standbilder(const std::vector<bool>& maske, std::span<const double> s,
                                const std::vector<bool>& identisch,
                                const std::vector<bool>& schwarz) {
    std::vector<Stelle> stills;
    for (auto [von, bis] : _laeufe(maske))
        stills.push_back(gruppe(von, bis, Art::standbild, s, identisch, schwarz));
    return stills;
}

// Where a pattern puts its repeats: positions whose distance from `anker` modulo `periode` is
// one of `reste`.
struct Phase {
    std::int64_t anker = 0;
    std::int64_t periode = 0;
    std::vector<bool> reste;

    bool trifft(std::int64_t k) const {
        return reste[z(((k - anker) % periode + periode) % periode)];
    }
};

// The phase of pattern m: the spacings of its spots repeat after one to four spots (one
// for doubled pictures, two for a 2:3 cadence); the repeats' positions within that period are
// the ones that at least half as many spots share as the most common one. None when the
// spacings do not repeat exactly.
std::optional<Phase> phase(const std::vector<Stelle>& gruppen, const Muster& m) {
    // Its spots lie together from its first start on, in ascending order.
    auto it = std::lower_bound(gruppen.begin(), gruppen.end(), m.von,
                               [](const Stelle& g, std::int64_t v) { return g.start < v; });
    std::vector<std::size_t> teil;
    for (; it != gruppen.end() && it->start <= m.bis; ++it)
        if (it->muster == m.nummer) teil.push_back(static_cast<std::size_t>(it - gruppen.begin()));
    if (teil.size() < 4) return std::nullopt;
    auto abstand = [&](std::size_t i) {
        return gruppen[teil[i + 1]].start - gruppen[teil[i]].start;
    };
    const std::size_t abstaende = teil.size() - 1;
    for (std::size_t q = 1; q <= 4 && 2 * q <= abstaende; ++q) {
        bool regelmaessig = true;
        for (std::size_t i = 0; i + q < abstaende && regelmaessig; ++i)
            regelmaessig = abstand(i) == abstand(i + q);
        if (!regelmaessig) continue;
        Phase p;
        p.anker = gruppen[teil[0]].start;
        for (std::size_t i = 0; i < q; ++i)
            p.periode += abstand(i);
        if (p.periode < 2) return std::nullopt;
        std::vector<std::int64_t> zahl(z(p.periode));
        for (std::size_t i : teil)
            for (std::int64_t k = gruppen[i].start + 1; k <= gruppen[i].ende; ++k)
                ++zahl[z((k - p.anker) % p.periode)];
        const std::int64_t meiste = *std::max_element(zahl.begin(), zahl.end());
        p.reste.resize(zahl.size());
        for (std::size_t r = 0; r < zahl.size(); ++r)
            p.reste[r] = 2 * zahl[r] >= meiste;
        return p;
    }
    return std::nullopt;
}

// The regular patterns among freeze spots (ascending start), with their source rates.
std::vector<Muster> muster_der_stellen(std::vector<Stelle>& gruppen, double rate) {
    std::vector<Muster> muster = _muster(gruppen, rate);
    // A regular pattern's period tells the source rate exactly: of every `periode` frames,
    // as many as it has repeat positions are repeats. The mean spacing only approaches it over
    // long stretches.
    for (Muster& m : muster)
        if (const std::optional<Phase> ph = phase(gruppen, m)) {
            const auto wiederholt_je_periode =
                static_cast<double>(std::count(ph->reste.begin(), ph->reste.end(), true));
            const auto periode = static_cast<double>(ph->periode);
            m.quell_fps = rate * (periode - wiederholt_je_periode) / periode;
        }
    return muster;
}

// One conversion runs through a whole passage; where the encoder hid a few of its repeats, the
// scan splits it into pieces, some with impossible source rates (a piece in which every third
// repeat was found). A pattern less than a second after another whose spots, and those between
// them, all lie on the other's phase continues it: the spots join it, and the numbers close up.
void verbinde_muster(std::vector<Stelle>& gruppen, std::vector<Muster>& muster, double rate) {
    if (muster.size() < 2) return;
    auto auf_phase = [](const Phase& p, const Stelle& g) {
        for (std::int64_t k = g.start + 1; k <= g.ende; ++k)
            if (!p.trifft(k)) return false;
        return true;
    };
    std::vector<Muster> verbunden{muster[0]};
    std::optional<Phase> ph = phase(gruppen, muster[0]);
    for (std::size_t j = 1; j < muster.size(); ++j) {
        Muster& m = verbunden.back();
        const Muster& n = muster[j];
        bool passt = ph && static_cast<double>(n.von - m.bis) <= rate;
        // Every spot from the end of the one to the end of the other lies on the first's phase.
        auto von = std::lower_bound(gruppen.begin(), gruppen.end(), m.bis,
                                    [](const Stelle& g, std::int64_t v) { return g.ende < v; });
        auto bis = von;
        for (; passt && bis != gruppen.end() && bis->start <= n.bis; ++bis)
            passt = bis->muster == m.nummer || auf_phase(*ph, *bis);
        if (!passt) {
            verbunden.push_back(n);
            ph = phase(gruppen, n);
            continue;
        }
        for (auto it = von; it != bis; ++it)
            it->muster = m.nummer;
        m.bis = n.bis;
        // The spots of a pattern lie together from its first start on (see phase()); the spot
        // that ended the one and began the other counts once.
        auto erste = std::lower_bound(gruppen.begin(), gruppen.end(), m.von,
                                      [](const Stelle& g, std::int64_t v) { return g.start < v; });
        m.anzahl = std::count_if(erste, bis, [&](const Stelle& g) { return g.muster == m.nummer; });
        m.abstand = static_cast<double>(std::prev(bis)->start - erste->start) /
                    static_cast<double>(m.anzahl - 1);
    }
    // Numbers close up in order.
    std::vector<std::int64_t> neu(muster.size() + 1, 0);
    for (std::size_t i = 0; i < verbunden.size(); ++i) {
        neu[static_cast<std::size_t>(verbunden[i].nummer)] = static_cast<std::int64_t>(i) + 1;
        verbunden[i].nummer = static_cast<std::int64_t>(i) + 1;
    }
    for (Stelle& g : gruppen)
        if (g.muster > 0 && static_cast<std::size_t>(g.muster) < neu.size())
            g.muster = neu[static_cast<std::size_t>(g.muster)];
    muster = std::move(verbunden);
}

// The patterns of a finished list of spots, the pieces of one conversion joined.
std::vector<Muster> verbundene_muster(std::vector<Stelle>& gruppen, double rate) {
    std::vector<Muster> muster = muster_der_stellen(gruppen, rate);
    verbinde_muster(gruppen, muster, rate);
    return muster;
}

// What the runs of repeats make of a file: freeze spots, stills and patterns.
struct Befund {
    std::vector<Stelle> gruppen;
    std::vector<Stelle> standbilder;
    std::vector<Muster> muster;
};

Befund befund(const std::vector<bool>& wiederholt, std::span<const double> s,
              const std::vector<bool>& langsam, const std::vector<double>& pegel,
              const Empfindlichkeit& e, const std::vector<Lage>& lage,
              const std::vector<Paar>& stehend, const std::vector<bool>& identisch,
              const std::vector<bool>& schwarz, double rate) {
    const Wiederholungen w = ordne_laeufe(wiederholt, s, langsam, pegel, e, lage);
    const std::vector<bool> maske = standbild_maske(s.size(), w.halte, stehend);
    Befund b;
    b.gruppen = freeze_stellen(w.kandidaten, maske, s, identisch, schwarz);
    b.standbilder = standbilder(maske, s, identisch, schwarz);
    b.muster = muster_der_stellen(b.gruppen, rate);
    return b;
}

// A conversion pattern under strong compression: some of its repeats measure just above the
// absolute ceiling and split the pattern into pieces. Where a pattern is established, a frame on
// its phase that is a dip and stays within the relative ceiling is one of its repeats. The
// pattern reaches over the stretches next to it in which every frame on the phase is a repeat or
// such a dip, up to the last repeat; frames off the phase are left as they are. Returns whether
// a frame was added.
bool ergaenze_muster(const Befund& b, std::span<const double> s, const std::vector<double>& pegel,
                     const Empfindlichkeit& e, std::vector<bool>& wiederholt,
                     std::vector<double>& schwelle) {
    const auto n = static_cast<std::int64_t>(s.size());
    auto passt = [&](std::int64_t k) {
        const double p = pegel[z(k)];
        return !wiederholt[z(k)] && p >= e.bewegung_min && s[z(k)] <= e.faktor * p &&
               ist_delle(s, z(k));
    };
    std::vector<std::int64_t> neu;
    for (std::size_t m = 0; m < b.muster.size(); ++m) {
        const Muster& mu = b.muster[m];
        const std::optional<Phase> ph = phase(b.gruppen, mu);
        if (!ph) continue;
        // Inside the pattern's span.
        for (std::int64_t k = mu.von + 1; k <= mu.bis; ++k)
            if (ph->trifft(k) && passt(k)) neu.push_back(k);
        // Beyond it through unbroken stretches, until a repeat of the next or previous pattern
        // is reached (that pattern reaches over the rest).
        const std::int64_t naechstes = m + 1 < b.muster.size() ? b.muster[m + 1].von : n;
        const std::int64_t voriges = m > 0 ? b.muster[m - 1].bis : 0;
        for (const std::int64_t schritt : {std::int64_t{1}, std::int64_t{-1}}) {
            std::vector<std::int64_t> offen;
            for (std::int64_t k = schritt > 0 ? mu.bis + 1 : mu.von; k >= 1 && k < n;
                 k += schritt) {
                if (!ph->trifft(k)) continue;
                if (wiederholt[z(k)]) {
                    neu.insert(neu.end(), offen.begin(), offen.end());
                    offen.clear();
                    if (schritt > 0 ? k > naechstes : k < voriges) break;
                } else if (passt(k)) {
                    offen.push_back(k);
                } else {
                    break;
                }
            }
        }
    }
    for (std::int64_t k : neu) {
        wiederholt[z(k)] = true;
        schwelle[z(k)] = e.faktor * pegel[z(k)];
    }
    return !neu.empty();
}

// What one change series is judged with. `mittel` (whole-picture changes) tells a repeat from a
// frame in which the moving part of the picture nearly stops (empty: no such test), judged
// against the frame beside the run that `seite` names; `lage` says whether each frame moved
// (absent: the displacement cannot tell).
struct Beurteilung {
    const std::vector<bool>& schnitt;
    const std::vector<bool>& identisch;
    const std::vector<bool>& schwarz;
    const std::vector<bool>& keyframe;
    double rate;
    const Empfindlichkeit& e;
    std::span<const double> mittel = {};
    Rahmen seite = Rahmen::groesserer;
    const std::vector<Lage>* lage = nullptr;
};

// The spots, stills and patterns that one change series shows.
Befund werte_reihe_aus(std::span<const double> s, const Beurteilung& u, Kennzeichen& f) {
    static const std::vector<Lage> unbekannt;
    const std::vector<Lage>& lage = u.lage ? *u.lage : unbekannt;
    const std::vector<double> pegel = bewegungspegel(s, u.schnitt, u.rate, u.e, lage);
    // Whole-picture changes count only where there is one for every frame.
    std::optional<std::span<const double>> mittel;
    if (!u.mittel.empty() && u.mittel.size() == s.size()) mittel = u.mittel;
    f = kennzeichne(s, pegel, u.identisch, u.keyframe, u.e, mittel, lage);
    std::vector<bool> langsam;
    if (mittel) {
        nur_ganze_wiederholungen(f.wiederholt, *mittel, u.identisch, u.keyframe, lage, u.seite);
        langsam = langsame_bilder(s, *mittel, f, lage);
    }
    const std::vector<Paar> stehend = ruhige_passagen(f, u.rate);
    const auto befunden = [&] {
        return befund(f.wiederholt, s, langsam, pegel, u.e, lage, stehend, u.identisch, u.schwarz,
                      u.rate);
    };
    Befund b = befunden();
    if (!b.muster.empty() && ergaenze_muster(b, s, pegel, u.e, f.wiederholt, f.schwelle))
        b = befunden();
    verbinde_muster(b.gruppen, b.muster, u.rate);
    return b;
}

constexpr double GROSSTEIL_MASSSTAB = 4.0;
// From this many frames (about five minutes at 60 fps, a few milliseconds of evaluation) a
// thread of its own pays for its start.
constexpr std::size_t NEBENHER_AB = 20'000;

// Partial freezes: the footage repeats while graphics over a small part of it (a lower third, a
// ticker, a picture-in-picture box) keep moving, so the largest block change comes from the
// graphics. The change of most of the picture shows such a repeat and is judged the same way.
// It is its own whole-picture measure: a larger box would lift the mean of a repeat above the
// share that tells a repeat from a frame in which the footage nearly stops.
Befund grossteil_befund(std::span<const double> g, const Beurteilung& ganz) {
    // Most of the picture changes far less than its most-changed block: an ordinary pan that
    // changes the largest block by 40 changes three quarters of the blocks by 3 or less. The
    // absolute limits shrink with it, as the cut test's limit does for the whole-picture mean;
    // the relative ones stay. A repeated background still measures close to 0, a slow pan moves
    // most of the picture by about 2, and a presenter before a static set (about 0.7, rarely
    // above 1.3 once encoded) stays below what counts as moving at "normal".
    Empfindlichkeit eg = ganz.e;
    eg.t_gleich /= GROSSTEIL_MASSSTAB;
    eg.bewegung_min /= GROSSTEIL_MASSSTAB;
    eg.t_still /= GROSSTEIL_MASSSTAB;
    // The graphics over the footage move the picture as a whole, so the displacement cannot
    // tell here whether the footage under them stood still. Nothing but graphics moves in such
    // a repeat, so most of the picture falls far below the frames on both sides of it, not
    // only below the larger one: a handheld camera that nearly stops next to a slow frame does
    // not.
    Kennzeichen f;
    return werte_reihe_aus(g,
                           {.schnitt = ganz.schnitt,
                            .identisch = ganz.identisch,
                            .schwarz = ganz.schwarz,
                            .keyframe = ganz.keyframe,
                            .rate = ganz.rate,
                            .e = eg,
                            .mittel = g,
                            .seite = Rahmen::kleinerer},
                           f);
}

// What the change of most of the picture adds: partial freezes, and whole-frame repeats that the
// largest block change did not take (its absolute limits are stricter than the scaled ones).
struct Ergaenzung {
    std::vector<Stelle> ganz;
    std::vector<Stelle> teilweise;
};

// Only what the largest block change leaves unexplained counts: no spot, still or repeat of its
// own there. A spot is partial only where graphics really move over the repeated footage, so its
// largest block changes as much as beside it; where that dips too, the whole picture repeated.
// A repeated picture stands still. A camera that nearly stops while subjects move changes most of
// the picture as little as repeated footage under graphics, but it still moves: the global
// translation, where it is sure, moves by more than coding noise, and most tiles that moved beside
// the frame move on. Either alone can be the graphics (a soft picture under a sliding box), so
// it takes both where both were measured.
constexpr double STEHT_GLOBAL = 0.2;  // pixels
constexpr double STEHT_KACHELN = 0.5; // the tiles' factor
bool stand_still(const Reihen& r, std::size_t k) {
    const bool global = k < r.versatz_guete.size() && k < r.versatz_x.size() &&
                        k < r.versatz_y.size() && r.versatz_guete[k] >= 0.5;
    const bool kacheln =
        k < r.kachel_zahl.size() && k < r.kachel_faktor.size() && r.kachel_zahl[k] >= 3;
    const bool global_bewegt = global && std::hypot(r.versatz_x[k], r.versatz_y[k]) > STEHT_GLOBAL;
    const bool kacheln_bewegt = kacheln && r.kachel_faktor[k] >= STEHT_KACHELN;
    if (global && kacheln) return !(global_bewegt && kacheln_bewegt);
    return !global_bewegt && !kacheln_bewegt;
}

Ergaenzung ergaenzung(const Auswertung& ganz, Befund b, std::span<const double> s,
                      const std::vector<bool>& identisch, const std::vector<bool>& schwarz,
                      const Reihen& reihen) {
    std::vector<bool> belegt = ganz.wiederholt;
    for (const auto* liste : {&ganz.gruppen, &ganz.standbilder})
        for (const Stelle& stelle : *liste)
            for (std::int64_t k = stelle.start; k <= stelle.ende; ++k)
                belegt[z(k)] = true;
    Ergaenzung e;
    for (Stelle& stelle : b.gruppen) {
        bool frei = true, delle = true;
        for (std::int64_t k = stelle.start; k <= stelle.ende && frei; ++k)
            frei = !belegt[z(k)];
        if (!frei) continue;
        for (std::int64_t k = stelle.start + 1; k <= stelle.ende; ++k)
            delle = delle && ist_delle(s, z(k));
        if (delle) {
            e.ganz.push_back(gruppe(stelle.start, stelle.ende,
                                    stelle.wiederholungen() == 1 ? Art::doppelt : Art::freeze, s,
                                    identisch, schwarz));
            continue;
        }
        bool still = true;
        for (std::int64_t k = stelle.start + 1; k <= stelle.ende; ++k)
            still = still && stand_still(reihen, z(k));
        if (!still) continue;
        stelle.art = Art::teilweise;
        stelle.muster = 0;
        e.teilweise.push_back(stelle);
    }
    return e;
}

// Adds spots to a list in ascending start.
void fuege_ein(std::vector<Stelle>& gruppen, std::vector<Stelle> neu) {
    for (Stelle& g : neu)
        gruppen.push_back(std::move(g));
    std::stable_sort(gruppen.begin(), gruppen.end(),
                     [](const Stelle& x, const Stelle& y) { return x.start < y.start; });
}

// Jumps and flash frames join the spots where no repeat is reported, with patterns of their
// own numbered after the others. Repeats inside a flash frame (two equal stray frames) are part
// of that one hitch.
void fuege_spruenge_und_blitze_ein(Auswertung& a, const Reihen& reihen,
                                   const std::vector<bool>& schnitt, const std::vector<bool>& licht,
                                   const std::vector<bool>& schwarz,
                                   const std::optional<Bewegungsreihen>& bewegung,
                                   const Empfindlichkeit& e, double rate) {
    const std::span<const double> s = reihen.aenderung;
    std::vector<Stelle> blitze = _blitze(s, reihen.mittel.size() == s.size() ? reihen.mittel : s,
                                         schnitt, bewegung, schwarz, rate);
    std::erase_if(a.gruppen, [&](const Stelle& g) {
        return std::any_of(blitze.begin(), blitze.end(),
                           [&](const Stelle& b) { return g.start >= b.start && g.ende <= b.ende; });
    });
    std::vector<Stelle> spruenge = _spruenge(reihen, schnitt, a.wiederholt, licht, e.schluessel);
    const auto vorher = static_cast<std::int64_t>(a.muster.size());
    for (Muster& m : _sprungmuster(spruenge, rate)) {
        m.nummer += vorher;
        a.muster.push_back(m);
    }
    for (Stelle& g : spruenge)
        if (g.muster != 0) g.muster += vorher;
    fuege_ein(a.gruppen, std::move(spruenge));
    fuege_ein(a.gruppen, std::move(blitze));
}

// The rate that is left when at least 15 % of all frame steps are repeats inside freeze spots.
std::optional<double> effektive_rate(const Auswertung& a, std::size_t n, double rate) {
    if (n <= 1) return std::nullopt;
    const double anteil = static_cast<double>(a.wiederholte_frames()) / static_cast<double>(n - 1);
    if (anteil >= 0.15) return rate * (1 - anteil);
    return std::nullopt;
}

} // namespace

namespace {

// A series with the changes into and out of flashes of light left out (NaN): a copy where there
// are such changes, else the series itself (most files have none, and a copy of every series
// costs as much as a good part of the evaluation).
struct OhneLicht {
    std::vector<double> kopie;
    std::span<const double> reihe;
};
OhneLicht ohne_licht(std::span<const double> reihe, const std::vector<bool>& licht) {
    OhneLicht o;
    o.reihe = reihe;
    if (std::none_of(licht.begin(), licht.end(), [](bool b) { return b; })) return o;
    o.kopie.assign(reihe.begin(), reihe.end());
    for (std::size_t k = 0; k < o.kopie.size(); ++k)
        if (gesetzt(licht, k)) o.kopie[k] = NaN;
    o.reihe = o.kopie;
    return o;
}

} // namespace

Auswertung werte_aus(const Reihen& reihen, Bruch fps, const Einstellungen& einstellungen) {
    static const std::vector<bool> keine;
    const std::vector<bool>& identisch = reihen.identisch ? *reihen.identisch : keine;
    const std::vector<bool>& schwarz = reihen.schwarz ? *reihen.schwarz : keine;
    const std::vector<bool>& keyframe = reihen.keyframe ? *reihen.keyframe : keine;
    const std::size_t n = reihen.aenderung.size();
    // Flashes of light are neither motion nor cuts nor repeats: their changes leave every
    // comparison, as if they had not been measured.
    const std::vector<bool> licht =
        _lichtblitze(reihen.helligkeit, {reihen.abstand_1, reihen.abstand_2, reihen.abstand_3},
                     reihen.versatz_guete);
    const OhneLicht s_ohne = ohne_licht(reihen.aenderung, licht);
    const OhneLicht mittel_ohne = ohne_licht(reihen.mittel, licht);
    const OhneLicht grossteil_ohne = ohne_licht(reihen.grossteil, licht);
    const std::span<const double> s = s_ohne.reihe;
    // A shorter series still counts where it has values (the cut test reads what there is).
    auto gemessen = [](std::span<const double> x) -> std::optional<std::span<const double>> {
        if (x.empty()) return std::nullopt;
        return x;
    };
    const std::optional<std::span<const double>> mittel = gemessen(mittel_ohne.reihe);
    const std::optional<std::span<const double>> grossteil = gemessen(grossteil_ohne.reihe);
    const std::optional<std::span<const double>> verschiebung = gemessen(reihen.verschiebung);
    std::optional<Bewegungsreihen> bewegung;
    if (reihen.versatz_x.size() == n && reihen.versatz_y.size() == n &&
        reihen.versatz_guete.size() == n)
        bewegung = Bewegungsreihen{reihen.versatz_x, reihen.versatz_y, reihen.versatz_guete};
    const Empfindlichkeit e = empfindlichkeit(einstellungen.empfindlichkeit);
    std::vector<Lage> lage;
    if (verschiebung && verschiebung->size() == s.size()) lage = _lage(*verschiebung);
    const double rate = nutzbare_rate(fps);
    std::vector<bool> schnitt =
        schnitt_reihe(s, mittel, licht, bewegung ? bewegung->guete : std::span<const double>{});
    // The change of most of the picture is judged independently of the largest block change;
    // only the result is compared. On a long file both run at once, so that re-evaluating it
    // (a new sensitivity in the window) costs about what one evaluation costs.
    // A future started with `async` joins its thread on every path and hands on its error; where
    // no thread can be started, or the file is short, it runs when its result is asked for.
    const Beurteilung beurteilung{.schnitt = schnitt,
                                  .identisch = identisch,
                                  .schwarz = schwarz,
                                  .keyframe = keyframe,
                                  .rate = rate,
                                  .e = e,
                                  .mittel = mittel ? *mittel : std::span<const double>{},
                                  .seite = Rahmen::groesserer,
                                  .lage = &lage};
    std::optional<std::future<Befund>> bg;
    if (grossteil && grossteil->size() == s.size())
        bg = std::async(s.size() >= NEBENHER_AB ? std::launch::async | std::launch::deferred
                                                : std::launch::deferred,
                        [&] { return grossteil_befund(*grossteil, beurteilung); });
    Kennzeichen f;
    Befund b = werte_reihe_aus(s, beurteilung, f);

    Auswertung a;
    a.gruppen = std::move(b.gruppen);
    a.standbilder = std::move(b.standbilder);
    a.schwelle = std::move(f.schwelle);
    a.wiederholt = std::move(f.wiederholt);
    a.muster = std::move(b.muster);
    if (bg) {
        Ergaenzung dazu = ergaenzung(a, bg->get(), s, identisch, schwarz, reihen);
        // Whole-frame repeats join the others, and the patterns are formed over all of them.
        if (!dazu.ganz.empty()) {
            fuege_ein(a.gruppen, std::move(dazu.ganz));
            for (Stelle& g : a.gruppen)
                g.muster = 0;
            a.muster = verbundene_muster(a.gruppen, rate);
        }
        // Partial freezes have their own patterns, numbered after the others.
        const auto vorher = static_cast<std::int64_t>(a.muster.size());
        for (Muster& m : verbundene_muster(dazu.teilweise, rate)) {
            m.nummer += vorher;
            a.muster.push_back(m);
        }
        for (Stelle& g : dazu.teilweise)
            if (g.muster != 0) g.muster += vorher;
        fuege_ein(a.gruppen, std::move(dazu.teilweise));
    }
    Reihen ohne = reihen;
    ohne.aenderung = s;
    ohne.mittel = mittel ? *mittel : std::span<const double>{};
    fuege_spruenge_und_blitze_ein(a, ohne, schnitt, licht, schwarz, bewegung, e, rate);
    a.schnitte = std::move(schnitt);
    a.effektive_fps = effektive_rate(a, s.size(), rate);
    return a;
}

Auswertung werte_aus(const video::Messung& messung, const Einstellungen& einstellungen) {
    // What counts here is whether the encoder could predict the frame; an intra picture that is
    // no key frame (an encoder's scene change inside a group) could not either.
    std::vector<bool> eigenstaendig = messung.keyframe;
    eigenstaendig.resize(std::max(eigenstaendig.size(), messung.intra.size()));
    for (std::size_t k = 0; k < messung.intra.size(); ++k)
        if (messung.intra[k]) eigenstaendig[k] = true;
    Reihen r;
    r.aenderung = messung.aenderung;
    r.identisch = &messung.identisch;
    r.schwarz = &messung.schwarz;
    r.keyframe = &eigenstaendig;
    r.mittel = messung.mittel;
    r.grossteil = messung.grossteil;
    r.verschiebung = messung.verschiebung;
    r.versatz_x = messung.versatz_x;
    r.versatz_y = messung.versatz_y;
    r.versatz_guete = messung.versatz_guete;
    r.kachel_faktor = messung.kachel_faktor;
    r.kachel_quer = messung.kachel_quer;
    r.kachel_einig = messung.kachel_einig;
    r.kachel_zahl = messung.kachel_zahl;
    r.helligkeit = messung.helligkeit;
    r.abstand_1 = messung.abstand_1;
    r.abstand_2 = messung.abstand_2;
    r.abstand_3 = messung.abstand_3;
    r.frame_nr = messung.frame_nr;
    Auswertung a = werte_aus(r, messung.info.fps, einstellungen);
    const std::vector<std::int64_t>& kaputt = messung.beschaedigt;
    for (Stelle& g : a.gruppen) {
        const auto it = std::lower_bound(kaputt.begin(), kaputt.end(), g.start - 1);
        g.beschaedigt = it != kaputt.end() && *it <= g.ende;
    }
    return a;
}

} // namespace rwt::erkennung
