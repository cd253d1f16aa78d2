// Jumps and flash frames: the hitches that are no repeat. A jump is a frame whose picture moved
// by about twice (or three times) the steady step of the frames around it; a flash frame is one
// or two frames between two cuts that belong to neither shot.
#include "rwt/erkennung/erkennung.h"
#include "rwt/erkennung/intern.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rwt::erkennung {

namespace {

// What a level demands of a jump.
struct Sprungregel {
    std::string_view stufe;
    double tempo_min;       // pixels a frame the steady motion needs: slower steps cannot be told
                            // from whole-pixel motion of the source
    double streuung;        // how far each neighbour's step may lie from their median, as a share
    double guete_min;       // how sure every estimate of the window must be
    double faktor_toleranz; // how far the jump may lie from 2 (or 3) times the steady step
    // Where the estimate of the neighbours is unsteady (bidirectionally coded frames can blend
    // two pictures, a zoom is no shift), the whole-picture change decides:
    double mittel_min;      // the change the steady motion needs, in 8-bit levels
    double mittel_streuung; // how far each neighbour's change may lie from their median
    double mittel_faktor;   // how far the jump's change must rise over that median
};
constexpr std::array<Sprungregel, 3> SPRUNGREGELN{{
    {"gering", 3.0, 0.2, 0.5, 0.2, 3.0, 0.2, 1.8},
    {"normal", 2.0, 0.3, 0.35, 0.3, 2.0, 0.3, 1.7},
    {"hoch", 1.5, 0.4, 0.25, 0.35, 1.5, 0.4, 1.6},
}};
// The whole-picture change of a jump grows more slowly than the distance: two missing frames
// raise it by about 2.6 to 2.9 times, one by about 2.
constexpr double MITTEL_ZWEI = 2.4;
constexpr double MITTEL_HOECHSTENS = 3.4;
// The estimate of the jump frame itself must be this sure to say how far it moved.
constexpr double GUETE_SICHER = 0.5;
// How much farther than each frame right beside it a jump judged by its change must have moved.
constexpr double NAEHER = 1.2;

const Sprungregel& sprungregel(std::string_view stufe) {
    for (const Sprungregel& r : SPRUNGREGELN)
        if (r.stufe == stufe) return r;
    return SPRUNGREGELN[1];
}

// Frames on each side whose steps must agree.
constexpr std::int64_t UMFELD = 3;
// What a rule implies for a jump against each frame beside it, which lies within the spread of
// the steady step (or change) that the jump exceeds by its factor; a little less, for rounding.
double voraus(double faktor, double streuung) {
    return 0.99 * faktor / (1 + streuung);
}

double median_von(std::array<double, 2 * UMFELD> w) {
    std::sort(w.begin(), w.end());
    return 0.5 * (w[UMFELD - 1] + w[UMFELD]);
}

} // namespace

std::vector<FreezeGruppe> _spruenge(const Bewegungsreihen& b, std::span<const double> s,
                                    std::span<const double> mittel,
                                    const std::vector<bool>& schnitt,
                                    const std::vector<bool>& wiederholt,
                                    const std::vector<bool>& keyframe, std::string_view stufe) {
    const Sprungregel& r = sprungregel(stufe);
    std::vector<FreezeGruppe> spruenge;
    const auto n = static_cast<std::int64_t>(s.size());
    if (b.x.size() != s.size() || b.y.size() != s.size() || b.guete.size() != s.size())
        return spruenge;
    const bool mit_mittel = mittel.size() == s.size();
    auto frei = [&](std::int64_t k) {
        const auto i = z(k);
        return std::isfinite(s[i]) && !gesetzt(schnitt, i) && !gesetzt(wiederholt, i);
    };
    auto sicher = [&](std::int64_t k) {
        const auto i = z(k);
        return std::isfinite(b.x[i]) && std::isfinite(b.y[i]) && b.guete[i] >= r.guete_min;
    };
    // Lengths squared and by square root: std::hypot guards against overflow that pixel counts
    // never reach, at many times the cost.
    auto laenge = [](double x, double y) { return std::sqrt(x * x + y * y); };
    auto betrag_an = [&](std::int64_t k) { return laenge(b.x[z(k)], b.y[z(k)]); };
    const double voraus_v = voraus(2 - r.faktor_toleranz, r.streuung);
    const double voraus_m = voraus(r.mittel_faktor, r.mittel_streuung);
    for (std::int64_t k = UMFELD + 1; k + UMFELD < n; ++k) {
        // A jump rises well above both frames beside it, in the translation or in the change
        // of the whole picture; most frames end here.
        const double v = betrag_an(k);
        const bool ragt = v >= voraus_v * std::fmax(betrag_an(k - 1), betrag_an(k + 1)) ||
                          (mit_mittel && mittel[z(k)] >= voraus_m * std::fmax(mittel[z(k - 1)],
                                                                              mittel[z(k + 1)]));
        if (!ragt) continue;
        bool ruhig = frei(k);
        for (std::int64_t j = k - UMFELD; j <= k + UMFELD && ruhig; ++j)
            ruhig = frei(j);
        if (!ruhig) continue;
        std::array<double, 2 * UMFELD> wx{}, wy{}, wm{}, betrag{};
        bool alle_sicher = sicher(k);
        std::size_t i = 0;
        for (std::int64_t j = k - UMFELD; j <= k + UMFELD; ++j)
            if (j != k) {
                alle_sicher = alle_sicher && sicher(j);
                wx[i] = b.x[z(j)];
                wy[i] = b.y[z(j)];
                betrag[i] = b.guete[z(j)] >= GUETE_SICHER ? laenge(wx[i], wy[i]) : NaN;
                wm[i++] = mit_mittel ? mittel[z(j)] : NaN;
            }
        const double vx = b.x[z(k)], vy = b.y[z(k)];
        double fehlend = 0;
        // The steady step: the median of the neighbours' steps, component by component. Every
        // neighbour lies within its share of it; handheld footage and a camera that speeds up
        // or slows down fail here. The jump lies along it, about twice or three times as far.
        const double mx = median_von(wx), my = median_von(wy);
        const double tempo = laenge(mx, my);
        bool stetig = alle_sicher && tempo >= r.tempo_min;
        for (std::size_t j = 0; j < wx.size() && stetig; ++j)
            stetig = laenge(wx[j] - mx, wy[j] - my) <= r.streuung * tempo;
        if (stetig) {
            const double faktor = (vx * mx + vy * my) / (tempo * tempo);
            const double quer = std::abs(vx * my - vy * mx) / tempo;
            const double f = std::round(faktor) - 1;
            if (f >= 1 && f <= 2 && std::abs(faktor - (f + 1)) <= r.faktor_toleranz &&
                quer <= r.streuung * tempo)
                fehlend = f;
        } else if (mit_mittel && !gesetzt(keyframe, z(k))) {
            // The whole-picture change: steady beside the frame, about twice as large at it
            // (a change of light that stays is no jump: the frame after it is not back to the
            // steady level of the frames before, or the picture did not move farther).
            const double m = median_von(wm);
            bool gleichmaessig = m >= r.mittel_min;
            for (std::size_t j = 0; j < wm.size() && gleichmaessig; ++j)
                gleichmaessig = std::abs(wm[j] - m) <= r.mittel_streuung * m;
            const double q = mittel[z(k)] / m;
            // Where the picture's own estimate is sure, it must have moved farther than the
            // neighbours that it measured surely; where those stood, it must stand too (a zoom,
            // a subject moving before a still background).
            std::sort(betrag.begin(), betrag.end(),
                      [](double x, double y) { return std::isnan(y) ? !std::isnan(x) : x < y; });
            const auto gezaehlt = static_cast<std::size_t>(std::count_if(
                betrag.begin(), betrag.end(), [](double x) { return !std::isnan(x); }));
            bool weiter = b.guete[z(k)] >= GUETE_SICHER && gezaehlt >= UMFELD;
            if (weiter) {
                const double ueblich = betrag[gezaehlt / 2];
                weiter = ueblich >= 0.5 ? v >= r.mittel_faktor * ueblich : v < 1.0;
                // Farther than each frame right beside it too: where the motion of a subject
                // changes (it starts or stops), the median mixes the two and means nothing.
                if (ueblich >= 0.5)
                    for (const std::int64_t j : {k - 1, k + 1})
                        if (b.guete[z(j)] >= GUETE_SICHER)
                            weiter = weiter && v >= NAEHER * betrag_an(j);
            }
            if (gleichmaessig && weiter && q >= r.mittel_faktor && q <= MITTEL_HOECHSTENS)
                fehlend = q < MITTEL_ZWEI ? 1 : 2;
        }
        if (fehlend < 1) continue;
        FreezeGruppe g;
        g.start = g.ende = k;
        g.art = ART_SPRUNG;
        g.fehlend = static_cast<std::int64_t>(fehlend);
        g.abweichung = s[z(k)];
        spruenge.push_back(g);
    }
    return spruenge;
}

std::vector<FreezeGruppe> _blitze(std::span<const double> s, std::span<const double> mittel,
                                  const std::vector<bool>& schnitt,
                                  const std::optional<Bewegungsreihen>& bewegung,
                                  const std::vector<bool>& schwarz, double rate) {
    std::vector<FreezeGruppe> blitze;
    const auto n = static_cast<std::int64_t>(s.size());
    if (mittel.size() != s.size()) mittel = s;
    // A shot on either side needs about half a second; deliberately fast editing cuts every
    // three frames or more and has no such shots around its short ones.
    const auto lang = std::max<std::int64_t>(3, static_cast<std::int64_t>(std::lround(rate / 2)));
    auto wert = [&](std::int64_t k) {
        return k >= 1 && k < n && std::isfinite(mittel[z(k)]) ? mittel[z(k)] : NaN;
    };
    // The whole-picture change of the three frames on one side, as their median.
    auto umfeld = [&](std::int64_t von, std::int64_t richtung) {
        std::vector<double> w;
        for (std::int64_t j = 0; j < 3; ++j)
            if (const double x = wert(von + richtung * j); std::isfinite(x)) w.push_back(x);
        if (w.empty()) return NaN;
        std::sort(w.begin(), w.end());
        return w.size() % 2 ? w[w.size() / 2] : 0.5 * (w[w.size() / 2 - 1] + w[w.size() / 2]);
    };
    // A cut into the stray frames and one out of them: both changes stick out of the shots
    // around them, as a cut does (three times their level, and large in blocks). The cut test
    // of the evaluation cannot see two cuts so close together, each raises the other's side.
    auto schnitt_an = [&](std::int64_t k, double seite, double pegel) {
        return wert(k) >= std::max({2.0, 2.5 * seite, 2.0 * pegel}) && s[z(k)] >= 8.0;
    };
    // A flash of light in one shot changes the brightness, not what the picture shows: the
    // picture before and the lit one still correlate as one, or at least enough to show the
    // shot's motion going on. A frame of another shot correlates with nothing.
    const bool mit_bewegung = bewegung && bewegung->x.size() == s.size() &&
                              bewegung->y.size() == s.size() && bewegung->guete.size() == s.size();
    auto fremd = [&](std::int64_t k) {
        if (!mit_bewegung) return true;
        const Bewegungsreihen& b = *bewegung;
        const double guete = b.guete[z(k)];
        if (guete >= 0.5) return false;
        if (!(guete >= 0.2) || k < 2) return true;
        const double vx = b.x[z(k - 1)], vy = b.y[z(k - 1)];
        const double abstand = std::hypot(b.x[z(k)] - vx, b.y[z(k)] - vy);
        return !(abstand <= std::max(1.0, 0.3 * std::hypot(vx, vy)));
    };
    // No other cut in the shot before and after: none that the cut test saw, and no change
    // of half the flash's (the cut test misses cuts close together, as in fast editing, and
    // cuts next to the repeats of a conversion).
    auto ruhig = [&](std::int64_t von, std::int64_t bis, double grenze) {
        if (von < 1 || bis >= n) return false;
        for (std::int64_t k = von; k <= bis; ++k)
            if (gesetzt(schnitt, z(k)) || !std::isfinite(s[z(k)]) || !(wert(k) < grenze))
                return false;
        return true;
    };
    for (std::int64_t k = 1; k + 1 < n; ++k) {
        // The shot before stays below half of the cut into the flash.
        if (!(wert(k) > 2.0 * wert(k - 1))) continue;
        for (std::int64_t m = 1; m <= 2; ++m) {
            const std::int64_t bis = k + m; // first frame of the next shot
            if (bis >= n) break;
            // Each cut stands out of its own shot by two and a half times, and of both by twice.
            const double vor = umfeld(k - 1, -1), nach = umfeld(bis + 1, 1);
            const double pegel = std::fmax(vor, nach);
            if (!std::isfinite(vor) || !std::isfinite(nach) || !schnitt_an(k, vor, pegel) ||
                !schnitt_an(bis, nach, pegel))
                continue;
            if (!fremd(k) || !fremd(bis)) continue;
            const double grenze = 0.5 * std::fmin(wert(k), wert(bis));
            if (!ruhig(k - lang, k - 1, grenze) || !ruhig(bis + 1, bis + lang, grenze)) continue;
            FreezeGruppe g;
            g.start = k;
            g.ende = bis - 1;
            g.art = ART_BLITZ;
            g.abweichung = s[z(k)];
            std::int64_t schwarze = 0;
            for (std::int64_t j = g.start; j <= g.ende; ++j)
                schwarze += gesetzt(schwarz, z(j));
            g.schwarz = schwarze == g.frames();
            blitze.push_back(g);
            k = bis; // on after the flash
            break;
        }
    }
    return blitze;
}

} // namespace rwt::erkennung
