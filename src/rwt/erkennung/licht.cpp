// Flashes of light: one or two frames far brighter or darker than the frames beside them while
// those two match each other and the picture keeps its structure. Strobes, camera flashes and
// lightning light a shot; they are no cut, no motion and no hitch.
#include "rwt/erkennung/erkennung.h"
#include "rwt/erkennung/intern.h"

#include <algorithm>
#include <cmath>

namespace rwt::erkennung {

namespace {

// The frames beside the light differ from each other by at most this share of what either
// differs from a lit frame (motion goes on meanwhile; a cut or a new light stays).
constexpr double RAHMEN = 0.6;
// How much of the spectrum must still move as one between a lit frame and its neighbours: a
// frame of another shot correlates with nothing.
constexpr double STRUKTUR = 0.35;
// How far a lit frame's brightness lies from both frames beside it, in 8-bit levels, on the
// same side of both.
constexpr double HELLER = 3.0;
// The longest flash, in frames.
constexpr std::int64_t LAENGSTENS = 2;

double wert(std::span<const double> r, std::int64_t k) {
    return k >= 0 && z(k) < r.size() ? r[z(k)] : NaN;
}

} // namespace

std::vector<bool> _lichtblitze(std::span<const double> helligkeit,
                               const std::array<std::span<const double>, 3>& abstand,
                               std::span<const double> guete) {
    const std::size_t n = helligkeit.size();
    std::vector<bool> licht(n);
    if (guete.size() != n ||
        std::any_of(abstand.begin(), abstand.end(), [n](auto a) { return a.size() != n; }))
        return licht;
    const auto letzte = static_cast<std::int64_t>(n) - 1;
    for (std::int64_t k = 1; k < letzte; ++k) {
        for (std::int64_t m = 1; m <= LAENGSTENS && k + m <= letzte; ++m) {
            const std::int64_t zurueck = k + m; // the first frame back in the light of the shot
            const double hinein = wert(abstand[0], k), heraus = wert(abstand[0], zurueck);
            const double rahmen = wert(abstand[z(m)], zurueck); // frame k - 1 against zurueck
            if (!(rahmen <= RAHMEN * std::fmin(hinein, heraus))) continue;
            if (!(wert(guete, k) >= STRUKTUR && wert(guete, zurueck) >= STRUKTUR)) continue;
            const double vor = wert(helligkeit, k - 1), nach = wert(helligkeit, zurueck);
            bool hell = true, dunkel = true;
            for (std::int64_t j = k; j < zurueck; ++j) {
                const double h = wert(helligkeit, j);
                hell = hell && h >= vor + HELLER && h >= nach + HELLER;
                dunkel = dunkel && h <= vor - HELLER && h <= nach - HELLER;
            }
            if (!hell && !dunkel) continue;
            // The change into the light and the one out of it.
            for (std::int64_t j = k; j <= zurueck; ++j)
                licht[z(j)] = true;
            break;
        }
    }
    return licht;
}

} // namespace rwt::erkennung
