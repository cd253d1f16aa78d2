// Jumps and flash frames: the hitches that are no repeat. A jump is a frame whose picture moved
// by about twice (or three times) what the frames around it moved; a flash frame is one or two
// frames between two cuts that belong to neither shot.
#include "rwt/erkennung/erkennung.h"
#include "rwt/erkennung/intern.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rwt::erkennung {

namespace {

// The whole-picture change of a jump grows more slowly than the distance: two missing frames
// raise it by about 2.6 to 2.9 times, one by about 2.
constexpr double MITTEL_ZWEI = 2.4;
constexpr double MITTEL_HOECHSTENS = 3.4;
// The estimate of the jump frame itself must be this sure to say how far it moved.
constexpr double GUETE_SICHER = 0.5;
// How much farther than each frame right beside it a jump judged by its change must have moved.
constexpr double NAEHER = 1.2;
// The tiles' factor of each frame right beside a jump lies in this range.
constexpr double NEBEN_MIN = 0.35;
constexpr double NEBEN_MAX = 0.9;
// The way over the three frames around a jump: at least this many times the usual three steps
// (four steps with one frame missing), judged where the steady step is at least WEG_TEMPO pixels
// and the steps two and three frames away lie within WEG_STREUUNG of it.
constexpr double WEG_MINDESTENS = 1.15;
constexpr double WEG_TEMPO = 1.0;
constexpr double WEG_STREUUNG = 0.5;
// A frame whose whole-picture change is at most this share of the usual barely changed.
constexpr double STILLSTAND = 0.35;
// Each frame right beside a jump changes the whole picture at least this share of the usual.
constexpr double NEBEN_BEWEGT = 0.5;
// A factor from here on stands for two missing frames.
constexpr double ZWEI_FEHLEN = 2.55;
// Tiles that clearly say the frame moved no farther than its neighbours: this many, at most
// this factor (a third of the picture: a slow pan moves its tiles by the least that counts as
// motion, and only some of them measure it). A surely measured, moving global translation that
// says so.
constexpr double GEGEN_KACHELN = 12;
constexpr double GEGEN_FAKTOR = 1.4;
// Against a visible jump, where the whole-picture change already says much: fewer tiles suffice.
constexpr double GEGEN_SICHTBAR_KACHELN = 6;
constexpr double GEGEN_SICHTBAR_FAKTOR = 1.5;
constexpr double GEGEN_GUETE = 0.8;
constexpr double GEGEN_TEMPO = 1.5; // pixels a frame
constexpr double GEGEN_GLOBAL = 1.3;
// A visible jump stands alone: the whole-picture change of the frames right beside it rises
// at most this far.
constexpr double SICHTBAR_NEBEN = 1.45;
// The tiles that agree with a visible jump: at least this share of them near their factor, and
// at most this far across the motion (subjects move their own ways; the change already says
// much).
constexpr double SICHTBAR_EINIG = 0.25;
constexpr double SICHTBAR_QUER = 1.5;
// The frames around a jump in a regular series (a rate lowered by dropping frames) need only
// show a little of it; the series itself is the evidence.
constexpr double TAKT_MITTEL = 1.2;
constexpr double TAKT_FAKTOR = 1.4;
// A series needs this many jumps at one spacing, or fewer where that many were found alone.
constexpr std::size_t TAKT_LANG = 8;
constexpr std::size_t TAKT_KURZ = 5;
constexpr std::size_t TAKT_GEFUNDEN = 2;
// The spacings a series may have, in frames (a rate lowered by a third to a thirteenth), and how
// many beats lie at least between two slips of its beat by a frame.
constexpr std::int64_t TAKT_ENGSTENS = 3;
constexpr std::int64_t TAKT_WEITESTENS = 13;
constexpr std::int64_t TAKT_VERSATZ = 3;
// The share of the frames between the beats that may show a sign of a jump too, and how far the
// beats' signs must rise above those frames' typically.
constexpr double TAKT_RUHIG = 0.35;
constexpr double TAKT_KONTRAST = 1.3;
// Frames missing in the timestamps count as a jump where the stream is otherwise steady: gaps
// at no more than this many places (or this share of the frames) ...
constexpr std::int64_t LUECKEN_HOECHSTENS = 3;
constexpr double LUECKEN_ANTEIL = 0.01;
// ... and where the picture jumps there: its whole-picture change rises this far, or its
// largest block change this far, or the motion shows the jump.
constexpr double LUECKE_MITTEL = 1.25;
constexpr double LUECKE_BLOCK = 1.5;
constexpr double LUECKE_FAKTOR = 1.5;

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

// Lengths by square root: std::hypot guards against overflow that pixel counts never reach, at
// many times the cost.
double laenge(double x, double y) {
    return std::sqrt(x * x + y * y);
}

// The series a jump is judged on, each either of the file's length or empty.
struct Sprunglage {
    const Sprungregel& r;
    std::span<const double> s, mittel;
    std::span<const double> x, y, guete;                  // the global translation
    std::span<const double> faktor, quer, einig, kacheln; // the tiles
    const std::vector<bool>& keyframe;
    std::int64_t n = 0;
    // How far each frame's whole-picture change rises above the frames around, kept once asked:
    // the tests ask it of the same few frames again and again (negative: not yet asked).
    mutable std::vector<double> ragt{};

    bool hat_global() const {
        return guete.size() == s.size() && x.size() == s.size() && y.size() == s.size();
    }
    bool hat_kacheln() const {
        return faktor.size() == s.size() && kacheln.size() == s.size() &&
               einig.size() == s.size() && quer.size() == s.size();
    }
    bool hat_mittel() const { return mittel.size() == s.size(); }
    double mittel_ragt(std::int64_t k) const;
};

// The value at k over the median of the finite values of the three frames on each side (the
// frame itself left out); NaN where there are none.
double ueberragt(std::span<const double> r, std::int64_t k) {
    std::array<double, 2 * UMFELD> w{};
    std::size_t m = 0;
    for (std::int64_t j = k - UMFELD; j <= k + UMFELD; ++j)
        if (j != k && j >= 0 && z(j) < r.size() && std::isfinite(r[z(j)])) w[m++] = r[z(j)];
    if (m == 0 || !std::isfinite(r[z(k)])) return NaN;
    double med = 0;
    if (m == w.size()) {
        // Six values, as almost everywhere: a sorting network of minima and maxima, without
        // branches to mispredict.
        auto tausche = [&w](std::size_t a, std::size_t b) {
            const double x = w[a], y = w[b]; // finite: plain comparisons
            w[a] = std::min(x, y);
            w[b] = std::max(x, y);
        };
        tausche(0, 5), tausche(1, 3), tausche(2, 4), tausche(1, 2), tausche(3, 4), tausche(0, 3);
        tausche(2, 5), tausche(0, 1), tausche(2, 3), tausche(4, 5), tausche(1, 2), tausche(3, 4);
        med = 0.5 * (w[2] + w[3]);
    } else {
        for (std::size_t i = 1; i < m; ++i)
            for (std::size_t j = i; j > 0 && w[j - 1] > w[j]; --j)
                std::swap(w[j - 1], w[j]);
        med = m % 2 ? w[m / 2] : 0.5 * (w[m / 2 - 1] + w[m / 2]);
    }
    return med > 0 ? r[z(k)] / med : NaN;
}

double Sprunglage::mittel_ragt(std::int64_t k) const {
    double& w = ragt[z(k)];
    if (w < 0) w = ueberragt(mittel, k);
    return w;
}

// Whether frame k's whole-picture change rises at least `faktor` times above the frames around
// (ueberragt). The median can only lie that low where at least half of the frames around lie
// below the change over `faktor`: that count decides for most frames without the median.
bool ragt_mindestens(const Sprunglage& l, std::int64_t k, double faktor) {
    const double t = l.mittel[z(k)] * (1 + 1e-9); // a hair of room for the division's rounding
    if (!std::isfinite(t)) return false;
    int m = 0, darunter = 0;
    for (std::int64_t j = k - UMFELD; j <= k + UMFELD; ++j) {
        if (j == k || j < 0 || j >= l.n || !std::isfinite(l.mittel[z(j)])) continue;
        ++m;
        darunter += faktor * l.mittel[z(j)] <= t;
    }
    return m > 0 && darunter >= (m + 1) / 2 && l.mittel_ragt(k) >= faktor;
}

// How far frame k moved along the mean step of the frames beside it, as a multiple of that step,
// by the global translation, and how long that step is (pixels). NaN where any of the three
// estimates is unsure.
std::pair<double, double> globaler_faktor(const Sprunglage& l, std::int64_t k, double guete_min) {
    if (!l.hat_global() || k < 1 || k + 1 >= l.n) return {NaN, NaN};
    for (const std::int64_t j : {k - 1, k, k + 1})
        if (!(l.guete[z(j)] >= guete_min)) return {NaN, NaN};
    const double ux = 0.5 * (l.x[z(k - 1)] + l.x[z(k + 1)]);
    const double uy = 0.5 * (l.y[z(k - 1)] + l.y[z(k + 1)]);
    const double u2 = ux * ux + uy * uy;
    if (!(u2 > 0)) return {NaN, NaN};
    return {(l.x[z(k)] * ux + l.y[z(k)] * uy) / u2, std::sqrt(u2)};
}

// The frames beside k moved as frames around usually do: where one of them barely changed, it
// is a repeat the evaluation did not take (footage doubled under strong compression), and the
// frame after it only looks far.
bool nachbarn_bewegt(const Sprunglage& l, std::int64_t k) {
    if (!l.hat_mittel()) return true;
    for (const std::int64_t j : {k - 1, k + 1})
        if (l.mittel_ragt(j) < NEBEN_BEWEGT) return false;
    return true;
}

// Frames missing add to the way the picture travels over the three frames around the jump: with
// one missing it moves four steps where three were usual. Where bidirectionally coded frames lag
// behind and catch up (strong compression, fades), one frame moves far and the next one little,
// and the way over the three stays three steps. Judged where the global translation is sure and
// steady two and three frames away, and is the motion of much of the picture: a subject that
// jumps before a still background moves its own way.
bool weg_dagegen(const Sprunglage& l, std::int64_t k) {
    if (!l.hat_global() || k < UMFELD || k + UMFELD >= l.n) return false;
    if (l.hat_kacheln() && !(l.kacheln[z(k)] >= GEGEN_KACHELN)) return false;
    for (std::int64_t j = k - UMFELD; j <= k + UMFELD; ++j)
        if (!(l.guete[z(j)] >= GUETE_SICHER) || !std::isfinite(l.x[z(j)]) ||
            !std::isfinite(l.y[z(j)]))
            return false;
    std::array<double, 4> ax{}, ay{};
    std::size_t i = 0;
    for (const std::int64_t j : {k - 3, k - 2, k + 2, k + 3}) {
        ax[i] = l.x[z(j)];
        ay[i++] = l.y[z(j)];
    }
    auto median4 = [](std::array<double, 4> w) {
        std::sort(w.begin(), w.end());
        return 0.5 * (w[1] + w[2]);
    };
    const double ux = median4(ax), uy = median4(ay);
    const double u2 = ux * ux + uy * uy;
    if (!(u2 >= WEG_TEMPO * WEG_TEMPO)) return false;
    for (std::size_t j = 0; j < 4; ++j)
        if (laenge(ax[j] - ux, ay[j] - uy) > WEG_STREUUNG * std::sqrt(u2)) return false;
    double weg = 0;
    for (const std::int64_t j : {k - 1, k, k + 1})
        weg += l.x[z(j)] * ux + l.y[z(j)] * uy;
    return weg / (3 * u2) < WEG_MINDESTENS;
}

// Right after frames that barely changed (repeats the evaluation did not take), the picture
// catches up with the time that stood still: that is the other side of a freeze, not a jump.
bool nach_stillstand(const Sprunglage& l, std::int64_t k) {
    if (!l.hat_mittel()) return false;
    for (std::int64_t j = k - UMFELD; j < k; ++j)
        if (j >= 1 && l.mittel_ragt(j) < STILLSTAND) return true;
    return false;
}

// The tiles say clearly that frame k moved no farther than its neighbours.
bool kacheln_dagegen(const Sprunglage& l, std::int64_t k, double kacheln = GEGEN_KACHELN,
                     double faktor = GEGEN_FAKTOR) {
    return l.hat_kacheln() && l.kacheln[z(k)] >= kacheln && l.faktor[z(k)] < faktor;
}

// Frames missing by a factor: 1 up to ZWEI_FEHLEN, else 2.
std::int64_t fehlend_nach(double faktor) {
    return faktor >= ZWEI_FEHLEN ? 2 : 1;
}

// The global translation of a steadily moving picture: about two or three times the steady step
// of the three frames on each side, along it, every estimate of the window sure; or, where those
// estimates are unsteady, a whole-picture change about twice the steady change beside it while
// the picture moved farther.
std::int64_t global_gesprungen(const Sprunglage& l, std::int64_t k) {
    const Sprungregel& r = l.r;
    auto sicher = [&](std::int64_t j) {
        const auto i = z(j);
        return std::isfinite(l.x[i]) && std::isfinite(l.y[i]) && l.guete[i] >= r.guete_min;
    };
    auto betrag_an = [&](std::int64_t j) { return laenge(l.x[z(j)], l.y[z(j)]); };
    const double v = betrag_an(k);
    std::array<double, 2 * UMFELD> wx{}, wy{}, wm{}, betrag{};
    bool alle_sicher = sicher(k);
    std::size_t i = 0;
    for (std::int64_t j = k - UMFELD; j <= k + UMFELD; ++j)
        if (j != k) {
            alle_sicher = alle_sicher && sicher(j);
            wx[i] = l.x[z(j)];
            wy[i] = l.y[z(j)];
            betrag[i] = l.guete[z(j)] >= GUETE_SICHER ? laenge(wx[i], wy[i]) : NaN;
            wm[i++] = l.hat_mittel() ? l.mittel[z(j)] : NaN;
        }
    const double vx = l.x[z(k)], vy = l.y[z(k)];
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
            return static_cast<std::int64_t>(f);
        return 0;
    }
    if (!l.hat_mittel() || gesetzt(l.keyframe, z(k))) return 0;
    // The whole-picture change: steady beside the frame, about twice as large at it (a change
    // of light that stays is no jump: the frame after it is not back to the steady level of the
    // frames before, or the picture did not move farther).
    const double m = median_von(wm);
    bool gleichmaessig = m >= r.mittel_min;
    for (std::size_t j = 0; j < wm.size() && gleichmaessig; ++j)
        gleichmaessig = std::abs(wm[j] - m) <= r.mittel_streuung * m;
    const double q = l.mittel[z(k)] / m;
    // Where the picture's own estimate is sure, it must have moved farther than the neighbours
    // that it measured surely; where those stood, it must stand too (a zoom, a subject moving
    // before a still background).
    std::sort(betrag.begin(), betrag.end(),
              [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
    const auto gezaehlt = static_cast<std::size_t>(
        std::count_if(betrag.begin(), betrag.end(), [](double a) { return !std::isnan(a); }));
    bool weiter = l.guete[z(k)] >= GUETE_SICHER && gezaehlt >= UMFELD;
    if (weiter) {
        const double ueblich = betrag[gezaehlt / 2];
        weiter = ueblich >= 0.5 ? v >= r.mittel_faktor * ueblich : v < 1.0;
        // Farther than each frame right beside it too: where the motion of a subject changes
        // (it starts or stops), the median mixes the two and means nothing.
        if (ueblich >= 0.5)
            for (const std::int64_t j : {k - 1, k + 1})
                if (l.guete[z(j)] >= GUETE_SICHER) weiter = weiter && v >= NAEHER * betrag_an(j);
    }
    if (gleichmaessig && weiter && q >= r.mittel_faktor && q <= MITTEL_HOECHSTENS)
        return q < MITTEL_ZWEI ? 1 : 2;
    return 0;
}

// Much of the picture moves as one, and every part of it about two or three times as far at k,
// while two and three frames away it moves as steadily as beside k: a pan over parallax, a zoom.
std::int64_t kacheln_gesprungen(const Sprunglage& l, std::int64_t k) {
    const Sprungregel& r = l.r;
    const auto i = z(k);
    if (!(l.kacheln[i] >= r.kacheln_viele && l.einig[i] >= r.kacheln_einig &&
          l.quer[i] <= r.umfeld_toleranz))
        return 0;
    // Right beside a jump each frame moved less than the mean of it and the jump: about two
    // thirds of it (a half beside two missing frames). Beside a frame in which the camera
    // nearly stopped, the next one only looks far.
    for (const std::int64_t j : {k - 1, k + 1})
        if (j >= 0 && j < l.n && std::isfinite(l.faktor[z(j)]) &&
            !(l.faktor[z(j)] >= NEBEN_MIN && l.faktor[z(j)] <= NEBEN_MAX))
            return 0;
    int umfeld = 0;
    for (const std::int64_t j : {k - 3, k - 2, k + 2, k + 3}) {
        if (j < 0 || j >= l.n || !std::isfinite(l.faktor[z(j)])) continue;
        if (std::abs(l.faktor[z(j)] - 1) > r.umfeld_toleranz) return 0;
        ++umfeld;
    }
    if (umfeld < 3) return 0;
    const double f = l.faktor[i];
    if (std::abs(f - 2) <= r.kachel_toleranz) return 1;
    if (std::abs(f - 3) <= 1.5 * r.kachel_toleranz) return 2;
    return 0;
}

// The picture visibly jumps: its whole-picture change rises far above that of the frames around
// and only at k, and the motion agrees: the tiles that move, or the whole picture, moved far
// farther than beside k, and neither says clearly otherwise.
std::int64_t sichtbar_gesprungen(const Sprunglage& l, std::int64_t k) {
    const Sprungregel& r = l.r;
    if (!l.hat_mittel()) return 0;
    if (!ragt_mindestens(l, k, r.sichtbar_mittel) || !nachbarn_bewegt(l, k)) return 0;
    const double anstieg = l.mittel_ragt(k);
    for (const std::int64_t j : {k - 1, k + 1})
        if (l.mittel_ragt(j) > SICHTBAR_NEBEN) return 0;
    // Three frames away the change must not rise alike: a beat of the encoder's frame types
    // (strong compression codes every third frame differently) is no jump.
    for (const std::int64_t j : {k - 3, k + 3})
        if (j >= 0 && j < l.n && l.mittel_ragt(j) > std::fmax(SICHTBAR_NEBEN, 0.8 * anstieg))
            return 0;
    double faktor = NaN;
    if (l.hat_kacheln() && l.kacheln[z(k)] >= 1 && l.faktor[z(k)] >= r.sichtbar_kachel &&
        l.einig[z(k)] >= SICHTBAR_EINIG && l.quer[z(k)] <= SICHTBAR_QUER)
        faktor = l.faktor[z(k)];
    const auto [g, tempo] = globaler_faktor(l, k, 0.4);
    const bool global_sicher =
        l.hat_global() &&
        std::fmin(l.guete[z(k - 1)], std::fmin(l.guete[z(k)], l.guete[z(k + 1)])) >= 0.9;
    // Farther than each frame right beside it: where a bidirectionally coded frame lags behind,
    // the mean of the two says little.
    const bool weiter_als_beide =
        l.hat_global() &&
        laenge(l.x[z(k)], l.y[z(k)]) >= NAEHER * std::fmax(laenge(l.x[z(k - 1)], l.y[z(k - 1)]),
                                                           laenge(l.x[z(k + 1)], l.y[z(k + 1)]));
    const bool global_dafuer = g >= r.sichtbar_global && g <= 6.0 && weiter_als_beide &&
                               (tempo >= 0.25 || (global_sicher && tempo >= 0.15));
    if (std::isnan(faktor) && global_dafuer) faktor = g;
    if (std::isnan(faktor) || kacheln_dagegen(l, k, GEGEN_SICHTBAR_KACHELN, GEGEN_SICHTBAR_FAKTOR))
        return 0;
    const bool global_dagegen =
        l.hat_global() &&
        std::fmin(l.guete[z(k - 1)], std::fmin(l.guete[z(k)], l.guete[z(k + 1)])) >= GEGEN_GUETE &&
        tempo >= GEGEN_TEMPO && g < GEGEN_GLOBAL;
    if (global_dagegen) return 0;
    return fehlend_nach(faktor);
}

// A little of a jump: enough for a frame on the beat of a series of jumps.
bool etwas_gesprungen(const Sprunglage& l, std::int64_t k) {
    if (kacheln_dagegen(l, k)) return false;
    // The cheap tests first: most frames show nothing at all.
    bool zeichen = (l.hat_kacheln() && l.kacheln[z(k)] >= 1 && l.faktor[z(k)] >= TAKT_FAKTOR) ||
                   (l.hat_mittel() && ragt_mindestens(l, k, TAKT_MITTEL));
    if (!zeichen) {
        const auto [g, tempo] = globaler_faktor(l, k, 0.4);
        zeichen = g >= TAKT_FAKTOR && tempo >= 0.25;
    }
    return zeichen && nachbarn_bewegt(l, k);
}

// How much of a jump frame k shows, 1 where it shows as much as a frame on the beat of a series
// needs: the rise of its whole-picture change or its tiles' factor, whichever says more.
double staerke(const Sprunglage& l, std::int64_t k) {
    double s = 0;
    if (l.hat_mittel()) s = std::fmax(s, l.mittel_ragt(k) / TAKT_MITTEL);
    if (l.hat_kacheln() && l.kacheln[z(k)] >= 1) s = std::fmax(s, l.faktor[z(k)] / TAKT_FAKTOR);
    return s;
}

double median_aus(std::vector<double> w) {
    if (w.empty()) return 0.0;
    const auto mitte = w.begin() + static_cast<std::ptrdiff_t>(w.size() / 2);
    std::nth_element(w.begin(), mitte, w.end());
    return *mitte;
}

// Where the jumps found form a regular series (a rate lowered by dropping frames), the frames on
// its beat that show a little of a jump join it: a run of such frames at one spacing, in which the
// beat may slip by a frame now and then (a ratio of rates that is no whole number) and miss a
// single beat, long enough that chance cannot make it. Returns the positions that join.
template <typename Frei>
std::vector<std::int64_t> im_takt(const Sprunglage& l, const Frei& frei,
                                  const std::vector<std::int64_t>& gefunden) {
    std::vector<bool> zeichen(z(l.n)), sicher(z(l.n)), vergeben(z(l.n));
    // Whether a frame shows a sign at all, asked once per frame (-1: not yet asked).
    std::vector<signed char> etwas(z(l.n), -1);
    auto zeigt_etwas = [&](std::int64_t k) {
        signed char& e = etwas[z(k)];
        if (e < 0) e = etwas_gesprungen(l, k);
        return e == 1;
    };
    std::vector<std::int64_t> orte; // every free frame with some sign of a jump, ascending
    for (const std::int64_t k : gefunden)
        sicher[z(k)] = true;
    for (std::int64_t k = 0; k < l.n; ++k)
        if (frei(k) && (sicher[z(k)] || zeigt_etwas(k))) {
            zeichen[z(k)] = true;
            orte.push_back(k);
        }
    // A frame belongs to one run at most.
    auto hat = [&](std::int64_t k) {
        return k >= 0 && k < l.n && zeichen[z(k)] && !vergeben[z(k)];
    };
    std::vector<std::int64_t> dazu;
    for (std::size_t i = 0; i < orte.size(); ++i) {
        if (vergeben[z(orte[i])]) continue;
        for (std::size_t j = i + 1; j < orte.size() && orte[j] - orte[i] <= TAKT_WEITESTENS; ++j) {
            const std::int64_t takt = orte[j] - orte[i];
            if (takt < TAKT_ENGSTENS) continue;
            std::vector<std::int64_t> schlaege{orte[i], orte[j]};
            std::int64_t ort = orte[j], verpasst = 0, seit_versatz = TAKT_VERSATZ;
            for (;;) {
                std::int64_t naechster = -1;
                if (hat(ort + takt)) {
                    naechster = ort + takt;
                } else if (seit_versatz >= TAKT_VERSATZ) {
                    for (const std::int64_t v : {ort + takt - 1, ort + takt + 1})
                        if (hat(v)) {
                            naechster = v;
                            seit_versatz = -1;
                            break;
                        }
                }
                if (naechster < 0) {
                    // One beat may show nothing; two in a row end the run.
                    if (++verpasst > static_cast<std::int64_t>(schlaege.size() / 5) ||
                        !hat(ort + 2 * takt))
                        break;
                    ort += takt;
                    continue;
                }
                schlaege.push_back(naechster);
                ort = naechster;
                ++seit_versatz;
            }
            const auto sicher_darin = std::count_if(schlaege.begin(), schlaege.end(),
                                                    [&](std::int64_t k) { return sicher[z(k)]; });
            const bool genug = schlaege.size() >= TAKT_LANG ||
                               (schlaege.size() >= TAKT_KURZ &&
                                static_cast<std::size_t>(sicher_darin) >= TAKT_GEFUNDEN);
            if (!genug) continue;
            // Between the beats the frames move on steadily: where signs are everywhere (every
            // other frame of doubled footage, restless or periodic motion), any spacing would
            // find a run. Every frame between counts, also those near a cut or a repeat, and
            // the beats stand out of them clearly.
            std::int64_t zeichen_dazwischen = 0;
            std::vector<double> stark_takt, stark_dazwischen;
            for (std::size_t b = 0; b < schlaege.size(); ++b) {
                stark_takt.push_back(staerke(l, schlaege[b]));
                if (b + 1 == schlaege.size()) break;
                for (std::int64_t k = schlaege[b] + 1; k < schlaege[b + 1]; ++k) {
                    zeichen_dazwischen += zeichen[z(k)] || zeigt_etwas(k);
                    stark_dazwischen.push_back(staerke(l, k));
                }
            }
            const auto dazwischen = static_cast<double>(stark_dazwischen.size());
            if (static_cast<double>(zeichen_dazwischen) > TAKT_RUHIG * dazwischen ||
                !(median_aus(stark_takt) >= TAKT_KONTRAST * median_aus(stark_dazwischen)))
                continue;
            for (const std::int64_t k : schlaege) {
                vergeben[z(k)] = true;
                if (!sicher[z(k)]) dazu.push_back(k);
            }
            break;
        }
    }
    // A run's second beat may already belong to another run.
    std::sort(dazu.begin(), dazu.end());
    dazu.erase(std::unique(dazu.begin(), dazu.end()), dazu.end());
    return dazu;
}

// Jumps found at frames, with the frames missing before each, ascending.
using Funde = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Which frames lie clear of everything that would fake a jump: no cut, repeat, flash of light or
// unmeasured change within UMFELD frames, from a running count of the frames that are not free.
class Umfeld {
public:
    Umfeld(std::span<const double> s, const std::vector<bool>& schnitt,
           const std::vector<bool>& wiederholt, const std::vector<bool>& licht)
        : unfrei_(s.size() + 1, 0), n_(static_cast<std::int64_t>(s.size())) {
        for (std::size_t k = 0; k < s.size(); ++k)
            unfrei_[k + 1] = unfrei_[k] + !(std::isfinite(s[k]) && !gesetzt(schnitt, k) &&
                                            !gesetzt(wiederholt, k) && !gesetzt(licht, k));
    }
    bool ruhig(std::int64_t k) const {
        return k >= UMFELD && k + UMFELD < n_ &&
               unfrei_[z(k + UMFELD + 1)] == unfrei_[z(k - UMFELD)];
    }

private:
    std::vector<std::int32_t> unfrei_;
    std::int64_t n_;
};

// The jumps the picture shows: a frame that rises above both frames beside it in the global
// translation, in the change of the whole picture or in the tiles (most frames end there), and
// that one of the three ways of judging it takes, unless the way over the frames around or a
// standstill before it says otherwise.
Funde im_bild(const Sprunglage& l, const Umfeld& umfeld) {
    const double voraus_v = voraus(2 - l.r.faktor_toleranz, l.r.streuung);
    const double voraus_m = voraus(l.r.mittel_faktor, l.r.mittel_streuung);
    Funde gefunden;
    for (std::int64_t k = UMFELD + 1; k + UMFELD < l.n; ++k) {
        const bool global_ragt =
            l.hat_global() && laenge(l.x[z(k)], l.y[z(k)]) >=
                                  voraus_v * std::fmax(laenge(l.x[z(k - 1)], l.y[z(k - 1)]),
                                                       laenge(l.x[z(k + 1)], l.y[z(k + 1)]));
        // (A visible jump rises above both frames beside it at least.)
        const bool mittel_ragt =
            l.hat_mittel() &&
            l.mittel[z(k)] >=
                std::fmin(voraus_m, 1.0) * std::fmax(l.mittel[z(k - 1)], l.mittel[z(k + 1)]);
        const bool kacheln_ragen = l.hat_kacheln() && l.faktor[z(k)] >= TAKT_FAKTOR;
        if (!(global_ragt || mittel_ragt || kacheln_ragen) || !umfeld.ruhig(k)) continue;
        std::int64_t f = 0;
        if (l.hat_global() && !kacheln_dagegen(l, k)) f = global_gesprungen(l, k);
        if (f == 0 && l.hat_kacheln()) f = kacheln_gesprungen(l, k);
        if (f == 0) f = sichtbar_gesprungen(l, k);
        if (f > 0 && !weg_dagegen(l, k) && !nach_stillstand(l, k)) gefunden.emplace_back(k, f);
    }
    return gefunden;
}

// Frames missing in the timestamps of an otherwise steady stream, where the picture jumps: the
// timestamps tell how many frames are missing. Added to (or corrected in) `gefunden`.
void aus_zeitstempeln(const Sprunglage& l, std::span<const std::int64_t> frame_nr,
                      const Umfeld& umfeld, Funde& gefunden) {
    if (frame_nr.size() != l.s.size()) return;
    const std::int64_t n = l.n;
    std::int64_t luecken = 0;
    for (std::int64_t k = 1; k < n; ++k)
        luecken += frame_nr[z(k)] - frame_nr[z(k - 1)] > 1;
    const bool stetig =
        luecken <=
        std::max<std::int64_t>(LUECKEN_HOECHSTENS, static_cast<std::int64_t>(LUECKEN_ANTEIL * n));
    Funde dazu;
    for (std::int64_t k = UMFELD + 1; stetig && k + UMFELD < n; ++k) {
        const std::int64_t d = frame_nr[z(k)] - frame_nr[z(k - 1)] - 1;
        if (d < 1 || !umfeld.ruhig(k) || kacheln_dagegen(l, k)) continue;
        const auto schon = std::lower_bound(gefunden.begin(), gefunden.end(),
                                            std::pair<std::int64_t, std::int64_t>{k, 0});
        const bool gefunden_hier = schon != gefunden.end() && schon->first == k;
        const bool springt =
            gefunden_hier || (l.hat_mittel() && l.mittel_ragt(k) >= LUECKE_MITTEL) ||
            ueberragt(l.s, k) >= LUECKE_BLOCK ||
            (l.hat_kacheln() && l.kacheln[z(k)] >= 1 && l.faktor[z(k)] >= LUECKE_FAKTOR) ||
            globaler_faktor(l, k, 0.4).first >= LUECKE_FAKTOR;
        if (!springt) continue;
        if (gefunden_hier)
            schon->second = d;
        else
            dazu.emplace_back(k, d);
    }
    gefunden.insert(gefunden.end(), dazu.begin(), dazu.end());
    std::sort(gefunden.begin(), gefunden.end());
}

// Jumps two frames apart or closer are no jumps: the frame between them barely moved, a repeat
// the evaluation did not take (doubled footage under strong compression), and the frames after
// such repeats only look far.
Funde ohne_gedraengte(const Funde& gefunden) {
    std::vector<bool> gedraengt(gefunden.size());
    for (std::size_t i = 0; i + 1 < gefunden.size(); ++i)
        if (gefunden[i + 1].first - gefunden[i].first <= 2) gedraengt[i] = gedraengt[i + 1] = true;
    Funde bleiben;
    for (std::size_t i = 0; i < gefunden.size(); ++i)
        if (!gedraengt[i]) bleiben.push_back(gefunden[i]);
    return bleiben;
}

} // namespace

std::vector<Stelle> _spruenge(const Reihen& reihen, const std::vector<bool>& schnitt,
                              const std::vector<bool>& wiederholt, const std::vector<bool>& licht,
                              std::string_view stufe) {
    static const std::vector<bool> keine;
    const std::span<const double> s = reihen.aenderung;
    const Sprunglage l{empfindlichkeit(stufe).sprung,
                       s,
                       reihen.mittel,
                       reihen.versatz_x,
                       reihen.versatz_y,
                       reihen.versatz_guete,
                       reihen.kachel_faktor,
                       reihen.kachel_quer,
                       reihen.kachel_einig,
                       reihen.kachel_zahl,
                       reihen.keyframe ? *reihen.keyframe : keine,
                       static_cast<std::int64_t>(s.size())};
    if (l.hat_mittel()) l.ragt.assign(s.size(), -1.0);
    const Umfeld umfeld(s, schnitt, wiederholt, licht);
    Funde gefunden = im_bild(l, umfeld);
    aus_zeitstempeln(l, reihen.frame_nr, umfeld, gefunden);
    Funde bleiben = ohne_gedraengte(gefunden);
    std::vector<std::int64_t> orte;
    for (const auto& [k, f] : bleiben)
        orte.push_back(k);
    // On the beat, as where jumps are looked for: not at the very first frames.
    auto takt_frei = [&](std::int64_t k) { return k > UMFELD && umfeld.ruhig(k); };
    for (const std::int64_t k : im_takt(l, takt_frei, orte))
        bleiben.emplace_back(k, 1);
    std::sort(bleiben.begin(), bleiben.end());
    std::vector<Stelle> spruenge;
    for (const auto& [k, f] : bleiben) {
        Stelle g;
        g.start = g.ende = k;
        g.art = Art::sprung;
        g.fehlend = f;
        g.abweichung = s[z(k)];
        spruenge.push_back(g);
    }
    return spruenge;
}

std::vector<Muster> _sprungmuster(std::vector<Stelle>& spruenge, double rate) {
    std::vector<Muster> muster = _muster(spruenge, rate);
    if (muster.empty()) return muster;
    // One conversion runs through a passage; where a beat was missed (a cut, a repeat or a flash
    // of light nearby, or nothing to see), the scan splits it. Pieces of one spacing less than
    // three beats apart are one pattern, the jumps between them included.
    std::vector<Muster> verbunden{muster[0]};
    for (std::size_t i = 1; i < muster.size(); ++i) {
        Muster& m = verbunden.back();
        const Muster& weiter = muster[i];
        const double takt = std::max(m.abstand, weiter.abstand);
        if (std::abs(m.abstand - weiter.abstand) <= 0.5 &&
            static_cast<double>(weiter.von - m.bis) <= 3 * takt + 1) {
            m.bis = weiter.bis;
        } else {
            verbunden.push_back(weiter);
            verbunden.back().nummer = static_cast<std::int64_t>(verbunden.size());
        }
    }
    // Jumps on the beat just before or after a pattern belong to it too: too few to start one of
    // their own, a beat or two from its ends (within a frame of the beat).
    for (std::size_t i = 0; i < verbunden.size(); ++i) {
        Muster& m = verbunden[i];
        const auto takt = static_cast<std::int64_t>(std::lround(m.abstand));
        const std::int64_t frueheste = i > 0 ? verbunden[i - 1].bis + 1 : 0;
        const std::int64_t spaeteste =
            i + 1 < verbunden.size() ? verbunden[i + 1].von - 1 : spruenge.back().ende;
        for (auto it = spruenge.rbegin(); it != spruenge.rend(); ++it) {
            const std::int64_t abstand = m.von - it->start;
            if (it->start >= m.von || it->start < frueheste) continue;
            if (abstand > 3 * takt + 1) break;
            if (std::abs(abstand - takt * std::lround(static_cast<double>(abstand) /
                                                      static_cast<double>(takt))) <= 1)
                m.von = it->start;
        }
        for (const Stelle& g : spruenge) {
            const std::int64_t abstand = g.start - m.bis;
            if (g.start <= m.bis || g.ende > spaeteste) continue;
            if (abstand > 3 * takt + 1) break;
            if (std::abs(abstand - takt * std::lround(static_cast<double>(abstand) /
                                                      static_cast<double>(takt))) <= 1)
                m.bis = g.ende;
        }
    }
    for (Stelle& g : spruenge)
        g.muster = 0;
    for (Muster& m : verbunden) {
        std::vector<std::int64_t> fehlend, abstaende;
        std::int64_t letzter = -1;
        for (Stelle& g : spruenge)
            if (g.start >= m.von && g.ende <= m.bis) {
                g.muster = m.nummer;
                fehlend.push_back(g.fehlend);
                if (letzter >= 0) abstaende.push_back(g.start - letzter);
                letzter = g.start;
            }
        m.anzahl = static_cast<std::int64_t>(fehlend.size());
        // The beat is the usual spacing: a missed beat or a stray jump between beats would pull
        // a mean off the conversion's ratio.
        std::sort(abstaende.begin(), abstaende.end());
        const std::size_t mitte = abstaende.size() / 2;
        m.abstand = abstaende.size() % 2
                        ? static_cast<double>(abstaende[mitte])
                        : 0.5 * static_cast<double>(abstaende[mitte - 1] + abstaende[mitte]);
        // A conversion drops the same number of frames at every beat; a jump measured as more
        // or fewer is that number too (a pan that sped up, coding noise).
        std::nth_element(fehlend.begin(),
                         fehlend.begin() + static_cast<std::ptrdiff_t>(fehlend.size() / 2),
                         fehlend.end());
        const std::int64_t typisch = fehlend[fehlend.size() / 2];
        for (Stelle& g : spruenge)
            if (g.muster == m.nummer) g.fehlend = typisch;
        m.quell_fps = rate * (m.abstand + static_cast<double>(typisch)) / m.abstand;
    }
    return verbunden;
}

namespace {

// What flash frames demand.
struct Blitzregel {
    // A cut into or out of them: its whole-picture change at least `seite` times the level of the
    // shot on its own side, `beide` times the larger level of the two shots and `mittel_min`,
    // with a largest block change of at least `block`. (A cut test asks three times the shot's
    // level; two cuts this close raise each other's sides, so less is asked here.)
    double seite, beide, mittel_min, block;
    // The change into them is more than `anstieg` times the one before; no change of the shots
    // around reaches `ruhe` times the smaller cut.
    double anstieg, ruhe;
    // The global translation's certainty from which a frame correlates with the one before (one
    // shot), and below which it correlates with nothing; in between, it belongs to the shot
    // where its motion goes on: within `weiter_pixel` or `weiter_anteil` of the step before.
    double guete_eins, guete_keine, weiter_pixel, weiter_anteil;
};
constexpr Blitzregel BLITZ{2.5, 2.0, 2.0, 8.0, 2.0, 0.5, 0.5, 0.2, 1.0, 0.3};

} // namespace

std::vector<Stelle> _blitze(std::span<const double> s, std::span<const double> mittel,
                            const std::vector<bool>& schnitt,
                            const std::optional<Bewegungsreihen>& bewegung,
                            const std::vector<bool>& schwarz, double rate) {
    std::vector<Stelle> blitze;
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
    // around them, as a cut does, and are large in blocks. The cut test of the evaluation cannot
    // see two cuts so close together, each raises the other's side.
    auto schnitt_an = [&](std::int64_t k, double seite, double pegel) {
        return wert(k) >= std::max({BLITZ.mittel_min, BLITZ.seite * seite, BLITZ.beide * pegel}) &&
               s[z(k)] >= BLITZ.block;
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
        if (guete >= BLITZ.guete_eins) return false;
        if (!(guete >= BLITZ.guete_keine) || k < 2) return true;
        const double vx = b.x[z(k - 1)], vy = b.y[z(k - 1)];
        const double abstand = std::hypot(b.x[z(k)] - vx, b.y[z(k)] - vy);
        return !(abstand <= std::max(BLITZ.weiter_pixel, BLITZ.weiter_anteil * std::hypot(vx, vy)));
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
        if (!(wert(k) > BLITZ.anstieg * wert(k - 1))) continue;
        for (std::int64_t m = 1; m <= 2; ++m) {
            const std::int64_t bis = k + m; // first frame of the next shot
            if (bis >= n) break;
            // Each cut stands out of its own shot and of both (schnitt_an).
            const double vor = umfeld(k - 1, -1), nach = umfeld(bis + 1, 1);
            const double pegel = std::fmax(vor, nach);
            if (!std::isfinite(vor) || !std::isfinite(nach) || !schnitt_an(k, vor, pegel) ||
                !schnitt_an(bis, nach, pegel))
                continue;
            if (!fremd(k) || !fremd(bis)) continue;
            const double grenze = BLITZ.ruhe * std::fmin(wert(k), wert(bis));
            if (!ruhig(k - lang, k - 1, grenze) || !ruhig(bis + 1, bis + lang, grenze)) continue;
            Stelle g;
            g.start = k;
            g.ende = bis - 1;
            g.art = Art::blitz;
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
