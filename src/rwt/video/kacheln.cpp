// Local motion: how far each tile of the reduced picture moved against the frame before, found by
// block matching around the global translation, and how much farther the frame before moved than
// its own neighbours, tile by tile. Subjects move against the background, handheld cameras turn,
// parallax differs across the picture; a missing frame still makes every moving part step about
// twice as far at once.
#include "rwt/video/intern.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace rwt::video {

namespace {

constexpr int NX = Kachelmesser::BREITE;
constexpr int NY = Kachelmesser::HOEHE;
constexpr int T = Kachelmesser::KACHEL;
constexpr int TX = NX / T;
constexpr int TY = NY / T;
// The coarse level: every 2 × 2 samples averaged, tiles of T/2.
constexpr int GX = NX / 2;
constexpr int GY = NY / 2;
constexpr int GT = T / 2;
// Search radius on the coarse level, around the global translation: ±8 samples of the reduced
// picture beyond it, where a subject moves its own way.
constexpr int SUCHE = 4;
constexpr int KANDIDATEN = (2 * SUCHE + 1) * (2 * SUCHE + 1);
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// A tile needs this much structure to be followed: the matching cost of a typical wrong position
// lies this far above the best one (squared 8-bit levels per sample, on the coarse level).
constexpr double STRUKTUR = 0.5;
// A tile counts as moving where its steps beside the frame average this many samples of the
// reduced picture (a tenth of a bin is coding noise).
constexpr double BEWEGT = 0.3;
// Tiles agree with the common factor within this share of it.
constexpr double EINIG = 0.3;

// Mean squared difference of a tile of `a` (at x0, y0, size t, a multiple of 4, rows `breite`
// apart) against `b`
// shifted by (dx, dy), both with their tile means removed: a change of light is no motion.
// NaN where the shifted tile leaves the picture.
double kosten(const float* a, const float* b, int breite, int hoehe, int x0, int y0, int t, int dx,
              int dy) {
    const int bx = x0 - dx, by = y0 - dy;
    if (bx < 0 || by < 0 || bx + t > breite || by + t > hoehe) return NaN;
    // Partial sums in four lanes (the compiler's vector type, portable across processors),
    // combined in a fixed order: the result is the same on every machine.
    using Vier = float __attribute__((vector_size(16)));
    Vier q{}, s{};
    for (int y = 0; y < t; ++y) {
        const float* za = a + static_cast<std::ptrdiff_t>(y0 + y) * breite + x0;
        const float* zb = b + static_cast<std::ptrdiff_t>(by + y) * breite + bx;
        for (int x = 0; x < t; x += 4) {
            Vier va, vb;
            std::memcpy(&va, za + x, sizeof va);
            std::memcpy(&vb, zb + x, sizeof vb);
            const Vier d = va - vb;
            q += d * d;
            s += d;
        }
    }
    const double quadrate = (static_cast<double>(q[0]) + q[1]) + (static_cast<double>(q[2]) + q[3]);
    const double summe = (static_cast<double>(s[0]) + s[1]) + (static_cast<double>(s[2]) + s[3]);
    const double n = static_cast<double>(t) * t;
    return (quadrate - summe * summe / n) / n;
}

// The centre of a parabola through three costs, within half a sample.
double mitte(double links, double zentrum, double rechts) {
    const double nenner = links - 2 * zentrum + rechts;
    if (!(nenner > 0)) return 0.0;
    return std::clamp(0.5 * (links - rechts) / nenner, -0.5, 0.5);
}

} // namespace

Kachelmesser::Kachelmesser() : grob_(GX * GY), grob_vorher_(GX * GY) {}

void Kachelmesser::vergroebere(const float* fein, float* grob) {
    for (int y = 0; y < GY; ++y)
        for (int x = 0; x < GX; ++x) {
            const float* z = fein + static_cast<std::ptrdiff_t>(2 * y) * NX + 2 * x;
            grob[y * GX + x] = 0.25f * (z[0] + z[1] + z[NX] + z[NX + 1]);
        }
}

Kachelmesser::Schritt Kachelmesser::kachel(const float* jetzt, const float* vorher, int tx, int ty,
                                           int mx, int my) const {
    const float* grob = grob_.data();
    const float* grob_alt = grob_vorher_.data();
    double beste = std::numeric_limits<double>::infinity();
    int bx = 0, by = 0;
    double werte[KANDIDATEN + 1];
    int anzahl = 0;
    auto pruefe = [&](int dx, int dy) {
        const double k = kosten(grob, grob_alt, GX, GY, tx * GT, ty * GT, GT, dx, dy);
        if (std::isnan(k)) return;
        werte[anzahl++] = k;
        if (k < beste) {
            beste = k;
            bx = dx;
            by = dy;
        }
    };
    for (int dy = my - SUCHE; dy <= my + SUCHE; ++dy)
        for (int dx = mx - SUCHE; dx <= mx + SUCHE; ++dx)
            pruefe(dx, dy);
    // Standing still is always a candidate: a subject before a panning background, or the other
    // way round.
    if (std::abs(mx) > SUCHE || std::abs(my) > SUCHE) pruefe(0, 0);
    Schritt s;
    if (anzahl < 5) return s;
    std::nth_element(werte, werte + anzahl / 2, werte + anzahl);
    s.struktur = werte[anzahl / 2] - beste;
    // The full level: the best of the nine positions around twice the coarse one, then between
    // samples by a parabola through it and its neighbours in each direction.
    const int x0 = tx * T, y0 = ty * T;
    auto fein = [&](int dx, int dy) { return kosten(jetzt, vorher, NX, NY, x0, y0, T, dx, dy); };
    double k0 = std::numeric_limits<double>::infinity();
    int cx = 2 * bx, cy = 2 * by;
    for (int dy = 2 * by - 1; dy <= 2 * by + 1; ++dy)
        for (int dx = 2 * bx - 1; dx <= 2 * bx + 1; ++dx)
            if (const double k = fein(dx, dy); k < k0) {
                k0 = k;
                cx = dx;
                cy = dy;
            }
    if (!std::isfinite(k0)) return s;
    const double l = fein(cx - 1, cy), r = fein(cx + 1, cy);
    const double o = fein(cx, cy - 1), u = fein(cx, cy + 1);
    s.x = cx + (l >= k0 && r >= k0 ? mitte(l, k0, r) : 0.0);
    s.y = cy + (o >= k0 && u >= k0 ? mitte(o, k0, u) : 0.0);
    return s;
}

std::optional<Kachelmesser::Vergleich> Kachelmesser::miss(const float* jetzt, const float* vorher,
                                                          double gx, double gy) {
    float* grob = grob_.data();
    vergroebere(jetzt, grob);
    std::array<Schritt, ANZAHL> schritte{};
    if (vorher) {
        // The search centre on the coarse level; an unknown global translation searches around
        // standing still.
        const int mx = std::isfinite(gx) ? static_cast<int>(std::lround(gx / 2)) : 0;
        const int my = std::isfinite(gy) ? static_cast<int>(std::lround(gy / 2)) : 0;
        for (int ty = 0; ty < TY; ++ty)
            for (int tx = 0; tx < TX; ++tx)
                schritte[static_cast<std::size_t>(ty * TX + tx)] =
                    kachel(jetzt, vorher, tx, ty, std::clamp(mx, -GX, GX), std::clamp(my, -GY, GY));
    }
    std::swap(grob_, grob_vorher_);
    // The frame before is compared with its neighbours now that its successor is known; that
    // needs steps of three frames in a row.
    std::optional<Vergleich> ergebnis;
    if (vorher && gueltig_ >= 2) ergebnis = vergleiche(verlauf_[0], verlauf_[1], schritte);
    verlauf_[0] = verlauf_[1];
    verlauf_[1] = schritte;
    gueltig_ = vorher ? std::min(gueltig_ + 1, 2) : 0;
    return ergebnis;
}

Kachelmesser::Vergleich Kachelmesser::vergleiche(const std::array<Schritt, ANZAHL>& davor,
                                                 const std::array<Schritt, ANZAHL>& selbst,
                                                 const std::array<Schritt, ANZAHL>& danach) {
    // Per moving tile: how far the middle frame moved along the mean step of the frames beside
    // it, as a multiple of that step, and how far across it.
    std::array<double, ANZAHL> faktor{}, quer{};
    int n = 0;
    for (std::size_t i = 0; i < ANZAHL; ++i) {
        const Schritt& a = davor[i];
        const Schritt& m = selbst[i];
        const Schritt& b = danach[i];
        if (!(a.struktur > STRUKTUR && m.struktur > STRUKTUR && b.struktur > STRUKTUR)) continue;
        const double ux = 0.5 * (a.x + b.x), uy = 0.5 * (a.y + b.y);
        const double u2 = ux * ux + uy * uy;
        if (!(u2 >= BEWEGT * BEWEGT) || !std::isfinite(m.x) || !std::isfinite(m.y)) continue;
        faktor[static_cast<std::size_t>(n)] = (m.x * ux + m.y * uy) / u2;
        quer[static_cast<std::size_t>(n)] = std::abs(m.x * uy - m.y * ux) / u2;
        ++n;
    }
    Vergleich v;
    v.kacheln = n;
    if (n == 0) return v;
    auto median = [n](std::array<double, ANZAHL>& w) {
        const auto ende = w.begin() + n;
        std::sort(w.begin(), ende);
        return n % 2 ? w[static_cast<std::size_t>(n / 2)]
                     : 0.5 * (w[static_cast<std::size_t>(n / 2 - 1)] +
                              w[static_cast<std::size_t>(n / 2)]);
    };
    v.quer = median(quer);
    v.faktor = median(faktor);
    const double band = EINIG * std::max(v.faktor, 1.0);
    v.einig = static_cast<double>(
                  std::count_if(faktor.begin(), faktor.begin() + n,
                                [&](double f) { return std::abs(f - v.faktor) <= band; })) /
              n;
    return v;
}

Rueckschau::Rueckschau() {
    for (auto& bild : bilder_)
        bild.resize(static_cast<std::size_t>(NX) * NY);
}

Rueckschau::Ergebnis Rueckschau::miss(const float* jetzt, bool gleiche_form) {
    constexpr std::size_t N = static_cast<std::size_t>(NX) * NY;
    if (!gleiche_form) bekannt_ = 0;
    // Sums a row at a time in four lanes, the rows' sums in double: fast and the same everywhere.
    using Vier = float __attribute__((vector_size(16)));
    auto zeilensumme = [](Vier v) {
        return (static_cast<double>(v[0]) + v[1]) + (static_cast<double>(v[2]) + v[3]);
    };
    double summe = 0;
    for (int y = 0; y < NY; ++y) {
        Vier z{};
        for (int x = 0; x < NX; x += 4) {
            Vier v;
            std::memcpy(&v, jetzt + static_cast<std::ptrdiff_t>(y) * NX + x, sizeof v);
            z += v;
        }
        summe += zeilensumme(z);
    }
    Ergebnis e;
    e.helligkeit = summe / N;
    // The oldest picture makes room for this one, its mean removed: a change of light over the
    // whole picture is no difference of what it shows.
    std::rotate(bilder_.rbegin(), bilder_.rbegin() + 1, bilder_.rend());
    std::vector<float>& neu = bilder_[0];
    const auto mittel = static_cast<float>(e.helligkeit);
    for (std::size_t i = 0; i < N; ++i)
        neu[i] = jetzt[i] - mittel;
    for (int abstand = 1; abstand <= 3 && abstand <= bekannt_; ++abstand) {
        const float* alt = bilder_[static_cast<std::size_t>(abstand)].data();
        double gesamt = 0;
        for (int y = 0; y < NY; ++y) {
            Vier z{};
            for (int x = 0; x < NX; x += 4) {
                Vier va, vb;
                std::memcpy(&va, neu.data() + static_cast<std::ptrdiff_t>(y) * NX + x, sizeof va);
                std::memcpy(&vb, alt + static_cast<std::ptrdiff_t>(y) * NX + x, sizeof vb);
                const Vier d = va - vb;
                z += d < 0 ? -d : d;
            }
            gesamt += zeilensumme(z);
        }
        e.abstand[static_cast<std::size_t>(abstand - 1)] = gesamt / N;
    }
    bekannt_ = std::min(bekannt_ + 1, 3);
    return e;
}

} // namespace rwt::video
