// Cut detection and the local motion level.
#include "rwt/erkennung/erkennung.h"
#include "rwt/erkennung/intern.h"

#include <algorithm>
#include <cmath>

namespace rwt::erkennung {

namespace {

double endlich_oder_nan(double x) {
    return std::isfinite(x) ? x : NaN;
}

// Median of up to three values without NaN; of none it is NaN.
double median(const double* w, int anzahl) {
    switch (anzahl) {
    case 1:
        return w[0];
    case 2:
        return (w[0] + w[1]) / 2;
    case 3:
        return std::max(std::min(w[0], w[1]), std::min(std::max(w[0], w[1]), w[2]));
    default:
        return NaN;
    }
}

// Where the quantile of n ascending values lies: between x[lo] and x[hi], frac of the way.
struct Stuetze {
    std::size_t lo = 0, hi = 0;
    double frac = 0.0;
};

// n >= 2 and q in [0, 1]. The virtual index is formed exactly as written, (n·q + (1 − q)) − 1,
// so that every caller gets the same bits.
Stuetze stuetze(std::size_t n, double q) {
    const double h = static_cast<double>(n) * q + (1.0 - q) - 1.0;
    const double unten = std::floor(h);
    const auto letzter = static_cast<std::int64_t>(n) - 1;
    const auto lo = std::clamp(static_cast<std::int64_t>(unten), std::int64_t{0}, letzter);
    return {static_cast<std::size_t>(lo), static_cast<std::size_t>(std::min(lo + 1, letzter)),
            h - unten};
}

// Interpolating from the nearer end keeps the result symmetric under rounding.
double interpoliert(double a, double b, double frac) {
    return frac < 0.5 ? a + (b - a) * frac : b - (b - a) * (1.0 - frac);
}

// First index whose value is not below v (unter = true) or is above v (unter = false). The
// steps do not branch on the data, which keeps the search free of mispredictions.
template <bool unter> std::size_t suche(const double* x, std::size_t anzahl, double v) {
    std::size_t basis = 0;
    while (anzahl > 1) {
        const std::size_t haelfte = anzahl / 2;
        const double w = x[basis + haelfte - 1];
        basis += haelfte * static_cast<std::size_t>(unter ? w < v : w <= v);
        anzahl -= haelfte;
    }
    if (anzahl == 1) basis += static_cast<std::size_t>(unter ? x[basis] < v : x[basis] <= v);
    return basis;
}

// The usable values of a window whose ends only move forward, kept sorted. Each position enters
// and leaves once; when the window slides, the leaving value is replaced by the entering one with
// a single shift of the values between them.
class GleitendesFenster {
public:
    GleitendesFenster(std::span<const double> s, const std::vector<char>& nutzbar, double q,
                      std::size_t groesse)
        : s_(s), nutzbar_(nutzbar), werte_(groesse) {
        stuetzen_.resize(groesse + 1);
        for (std::size_t n = 2; n <= groesse; ++n)
            stuetzen_[n] = stuetze(n, q);
    }

    // Quantile of the usable values at lo…hi (NaN with fewer than three); lo and hi never
    // decrease from one call to the next, and the window never holds more than groesse.
    double quantil(std::int64_t lo, std::int64_t hi) {
        if (lo > eingefuegt_) { // the window jumps past everything it held
            anzahl_ = 0;
            entfernt_ = eingefuegt_ = lo;
        }
        for (; entfernt_ < lo && eingefuegt_ <= hi; ++entfernt_, ++eingefuegt_) {
            const bool raus = nutzbar(entfernt_), rein = nutzbar(eingefuegt_);
            if (raus && rein)
                ersetze(wert(entfernt_), wert(eingefuegt_));
            else if (raus)
                entferne(wert(entfernt_));
            else if (rein)
                fuege_ein(wert(eingefuegt_));
        }
        for (; entfernt_ < lo; ++entfernt_)
            if (nutzbar(entfernt_)) entferne(wert(entfernt_));
        for (; eingefuegt_ <= hi; ++eingefuegt_)
            if (nutzbar(eingefuegt_)) fuege_ein(wert(eingefuegt_));
        if (anzahl_ < 3) return NaN;
        const Stuetze& st = stuetzen_[anzahl_];
        return interpoliert(werte_[st.lo], werte_[st.hi], st.frac);
    }

private:
    double wert(std::int64_t k) const { return s_[static_cast<std::size_t>(k)]; }
    bool nutzbar(std::int64_t k) const { return nutzbar_[static_cast<std::size_t>(k)]; }

    void ersetze(double alt, double neu) {
        double* x = werte_.data();
        const std::size_t p = suche<true>(x, anzahl_, alt);
        const std::size_t q = suche<false>(x, anzahl_, neu);
        if (q > p) {
            std::copy(x + p + 1, x + q, x + p);
            x[q - 1] = neu;
        } else {
            std::copy_backward(x + q, x + p, x + p + 1);
            x[q] = neu;
        }
    }
    void entferne(double alt) {
        double* x = werte_.data();
        const std::size_t p = suche<true>(x, anzahl_, alt);
        std::copy(x + p + 1, x + anzahl_, x + p);
        --anzahl_;
    }
    void fuege_ein(double neu) {
        double* x = werte_.data();
        const std::size_t q = suche<false>(x, anzahl_, neu);
        std::copy_backward(x + q, x + anzahl_, x + anzahl_ + 1);
        x[q] = neu;
        ++anzahl_;
    }

    std::span<const double> s_;
    const std::vector<char>& nutzbar_;
    std::vector<double> werte_; // the first anzahl_ hold the window, ascending
    std::vector<Stuetze> stuetzen_;
    std::size_t anzahl_ = 0;
    std::int64_t entfernt_ = 0;   // positions before this have left the window
    std::int64_t eingefuegt_ = 0; // positions before this have been offered to it
};

} // namespace

std::pair<std::vector<double>, std::vector<double>> _nachbar_median(std::span<const double> werte) {
    const auto n = static_cast<std::int64_t>(werte.size());
    std::vector<double> vor(werte.size()), nach(werte.size());
    for (std::int64_t k = 0; k < n; ++k) {
        double w[3];
        int m = 0;
        for (std::int64_t j = k - 3; j < k; ++j)
            if (j >= 0 && !std::isnan(werte[static_cast<std::size_t>(j)]))
                w[m++] = werte[static_cast<std::size_t>(j)];
        vor[static_cast<std::size_t>(k)] = median(w, m);
        m = 0;
        for (std::int64_t j = k + 1; j <= k + 3; ++j)
            if (j < n && !std::isnan(werte[static_cast<std::size_t>(j)]))
                w[m++] = werte[static_cast<std::size_t>(j)];
        nach[static_cast<std::size_t>(k)] = median(w, m);
    }
    return {std::move(vor), std::move(nach)};
}

std::vector<bool> _ragt_heraus(std::span<const double> werte, double faktor, double minimum,
                               const std::vector<bool>& still) {
    std::vector<double> maskiert(werte.begin(), werte.end());
    for (std::size_t k = 0; k < maskiert.size(); ++k)
        if (gesetzt(still, k)) maskiert[k] = NaN;
    auto [vor, nach] = _nachbar_median(maskiert);
    std::vector<bool> ergebnis(werte.size());
    for (std::size_t k = 0; k < werte.size(); ++k) {
        const double w = werte[k];
        const bool ohne_vor = std::isnan(vor[k]), ohne_nach = std::isnan(nach[k]);
        ergebnis[k] = std::isfinite(w) && w >= minimum && (ohne_vor || w >= faktor * vor[k]) &&
                      (ohne_nach || w >= faktor * nach[k]) && !(ohne_vor && ohne_nach);
    }
    return ergebnis;
}

double groesserer_nachbar(std::span<const double> r, std::size_t k) {
    double groesser = NaN;
    if (k > 0 && std::isfinite(r[k - 1])) groesser = r[k - 1];
    if (k + 1 < r.size() && std::isfinite(r[k + 1])) groesser = std::fmax(groesser, r[k + 1]);
    return groesser;
}

bool ist_delle(std::span<const double> s, std::size_t k) {
    return std::isfinite(s[k]) && s[k] <= groesserer_nachbar(s, k) / 3.0;
}

std::vector<bool> _dellen(std::span<const double> s) {
    std::vector<bool> delle(s.size());
    for (std::size_t k = 0; k < s.size(); ++k)
        delle[k] = ist_delle(s, k);
    return delle;
}

namespace {

// Still frames and lossy repeats would drag the neighbours' median down and make every new
// picture after them look like a cut; they are left out of the comparison.
std::vector<bool> nicht_vergleichbar(std::span<const double> s) {
    std::vector<bool> still = _dellen(s);
    for (std::size_t k = 0; k < s.size(); ++k)
        if (std::isfinite(s[k]) && s[k] <= 1.0) still[k] = true;
    return still;
}

// The finite values of the series, NaN elsewhere and beyond its end, for n positions.
std::vector<double> endliche_werte(std::span<const double> reihe, std::size_t n) {
    std::vector<double> werte(n);
    for (std::size_t k = 0; k < n; ++k)
        werte[k] = k < reihe.size() ? endlich_oder_nan(reihe[k]) : NaN;
    return werte;
}

} // namespace

std::vector<bool> schnitte(std::span<const double> s, std::optional<std::span<const double>> mittel,
                           double faktor, double minimum) {
    const std::vector<bool> still = nicht_vergleichbar(s);
    if (!mittel) return _ragt_heraus(endliche_werte(s, s.size()), faktor, minimum, still);
    // A whole-picture change that sticks out, and a large block change as well.
    std::vector<bool> schnitt =
        _ragt_heraus(endliche_werte(*mittel, s.size()), faktor, minimum / 4, still);
    for (std::size_t k = 0; k < s.size(); ++k)
        schnitt[k] = schnitt[k] && std::isfinite(s[k]) && s[k] >= minimum;
    return schnitt;
}

namespace {

// A picture that moves as one with the picture before has a correlation peak far above this.
constexpr double OHNE_BEZUG = 0.2;
// The comparable changes are those of this many frames on each side (about a quarter second).
constexpr std::int64_t BEZUG_FENSTER = 6;

} // namespace

std::vector<bool> _schnitte_ohne_bezug(std::span<const double> s, std::span<const double> mittel,
                                       std::span<const double> guete, double faktor,
                                       double minimum) {
    const std::size_t n = s.size();
    std::vector<bool> schnitt(n);
    if (mittel.size() != n || guete.size() != n) return schnitt;
    auto kandidat = [&](std::size_t k) {
        return std::isfinite(s[k]) && s[k] >= minimum && mittel[k] >= minimum / 4 &&
               std::isfinite(mittel[k]) && guete[k] < OHNE_BEZUG;
    };
    std::vector<double> vergleich;
    for (std::size_t k = 0; k < n; ++k) {
        if (!kandidat(k)) continue;
        vergleich.clear();
        const std::size_t von = k >= BEZUG_FENSTER ? k - BEZUG_FENSTER : 0;
        const std::size_t bis = std::min(n - 1, k + BEZUG_FENSTER);
        for (std::size_t j = von; j <= bis; ++j)
            if (j != k && std::isfinite(s[j]) && s[j] > 1.0 && std::isfinite(mittel[j]) &&
                !kandidat(j))
                vergleich.push_back(mittel[j]);
        if (vergleich.size() < 3) continue;
        std::sort(vergleich.begin(), vergleich.end());
        const std::size_t m = vergleich.size();
        const double median =
            m % 2 ? vergleich[m / 2] : 0.5 * (vergleich[m / 2 - 1] + vergleich[m / 2]);
        schnitt[k] = mittel[k] >= faktor * median;
    }
    return schnitt;
}

double _quantil_sortiert(std::span<const double> x, double q) {
    if (x.empty() || std::isnan(q)) return NaN;
    if (x.size() == 1) return x[0];
    const Stuetze st = stuetze(x.size(), std::clamp(q, 0.0, 1.0));
    return interpoliert(x[st.lo], x[st.hi], st.frac);
}

std::vector<double> _quantil_zeilen(std::span<const double> werte, std::size_t spalten,
                                    double quantil) {
    if (spalten == 0) return {};
    std::vector<double> ergebnis(werte.size() / spalten);
    std::vector<double> zeile;
    zeile.reserve(spalten);
    for (std::size_t r = 0; r < ergebnis.size(); ++r) {
        zeile.clear();
        for (double w : werte.subspan(r * spalten, spalten))
            if (!std::isnan(w)) zeile.push_back(w);
        std::sort(zeile.begin(), zeile.end());
        ergebnis[r] = _quantil_sortiert(zeile, quantil / 100);
    }
    return ergebnis;
}

namespace {

// Real motion only: no still frame, no cut, no lossy repeat.
std::vector<char> echte_bewegung(std::span<const double> s, const std::vector<bool>& schnitt,
                                 double t_still) {
    const std::vector<bool> delle = _dellen(s);
    std::vector<char> nutzbar(s.size());
    for (std::size_t k = 0; k < s.size(); ++k)
        nutzbar[k] = std::isfinite(s[k]) && s[k] > t_still && !gesetzt(schnitt, k) && !delle[k];
    return nutzbar;
}

// Left window: the positions before i, back to the cut that starts i's shot.
void linke_pegel(GleitendesFenster& fenster, const std::vector<bool>& schnitt, std::int64_t breite,
                 std::vector<double>& links) {
    const auto n = static_cast<std::int64_t>(links.size());
    std::int64_t anfang = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        if (gesetzt(schnitt, static_cast<std::size_t>(i))) anfang = i;
        links[static_cast<std::size_t>(i)] = fenster.quantil(std::max(i - breite, anfang), i - 1);
    }
}

// Right window: the positions after i, up to the one before the next cut. Where no cut lies up to
// i + breite + 1 it is that position's left window, so only the end of each shot needs a pass of
// its own.
void rechte_pegel(GleitendesFenster& fenster, const std::vector<bool>& schnitt, std::int64_t breite,
                  const std::vector<double>& links, std::vector<double>& rechts) {
    const auto n = static_cast<std::int64_t>(rechts.size());
    std::int64_t naechster = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        if (naechster <= i) {
            naechster = i + 1;
            while (naechster < n && !gesetzt(schnitt, static_cast<std::size_t>(naechster)))
                ++naechster;
        }
        rechts[static_cast<std::size_t>(i)] =
            naechster > i + breite + 1
                ? links[static_cast<std::size_t>(i + breite + 1)]
                : fenster.quantil(i + 1, std::min(i + breite, naechster - 1));
    }
}

} // namespace

std::pair<std::vector<double>, std::vector<double>> ruhepegel(std::span<const double> s,
                                                              const std::vector<bool>& schnitt,
                                                              std::int64_t fenster, double t_still,
                                                              double quantil) {
    const auto n = static_cast<std::int64_t>(s.size());
    std::vector<double> links(s.size(), NaN), rechts(s.size(), NaN);
    if (n < 2 || std::isnan(quantil)) return {std::move(links), std::move(rechts)};

    const std::vector<char> nutzbar = echte_bewegung(s, schnitt, t_still);
    const std::int64_t breite = std::clamp(fenster, std::int64_t{0}, n);
    const double q = std::clamp(quantil / 100, 0.0, 1.0);
    const auto platz = static_cast<std::size_t>(breite);

    GleitendesFenster fenster_links(s, nutzbar, q, platz);
    linke_pegel(fenster_links, schnitt, breite, links);
    GleitendesFenster fenster_rechts(s, nutzbar, q, platz);
    rechte_pegel(fenster_rechts, schnitt, breite, links, rechts);
    return {std::move(links), std::move(rechts)};
}

} // namespace rwt::erkennung
