#include "rwt/basis/zahlen.h"

#include <charconv>
#include <cmath>

namespace rwt {

std::string fest(double wert, int stellen) {
    if (std::isnan(wert)) return "nan"; // whatever its sign bit
    char puffer[512];                   // room for the largest finite double in fixed notation
    auto [ende, fehler] =
        std::to_chars(puffer, puffer + sizeof puffer, wert, std::chars_format::fixed, stellen);
    if (fehler != std::errc()) return "nan";
    return std::string(puffer, ende);
}

double gerundet(double wert, int stellen) {
    if (!std::isfinite(wert)) return wert;
    std::string text = fest(wert, stellen);
    double ergebnis = wert;
    std::from_chars(text.data(), text.data() + text.size(), ergebnis);
    return ergebnis;
}

double ganz_gerundet(double wert) {
    if (!std::isfinite(wert)) return wert;
    double r = std::round(wert); // halves away from zero ...
    if (std::fabs(wert - std::trunc(wert)) == 0.5) r = 2.0 * std::round(wert / 2.0); // ... to even
    return r;
}

} // namespace rwt
