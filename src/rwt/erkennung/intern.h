#pragma once
// Helpers shared by the files of the unit erkennung.
#ifndef RWT_EINHEIT_ERKENNUNG
#error                                                                                             \
    "rwt/erkennung/intern.h belongs to the unit erkennung alone; other units use rwt/erkennung/erkennung.h"
#endif
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace rwt::erkennung {

inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double UNENDLICH = std::numeric_limits<double>::infinity();

// A position as an index.
inline std::size_t z(std::int64_t k) {
    return static_cast<std::size_t>(k);
}

// A flag series may be shorter than the change series; what it lacks counts as false.
inline bool gesetzt(const std::vector<bool>& v, std::size_t k) {
    return k < v.size() && v[k];
}

// Nearest whole number, halves to even, independent of the floating-point rounding mode.
// Callers bound x so that it fits.
inline std::int64_t gerundet(double x) {
    double unten = std::floor(x);
    double rest = x - unten;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(unten, 2.0) != 0.0)) unten += 1.0;
    return static_cast<std::int64_t>(unten);
}

// The larger of the finite values beside position k; NaN where neither side has one.
double groesserer_nachbar(std::span<const double> r, std::size_t k);

// Whether position k is a dip: its finite change is at most a third of its larger finite
// neighbour's (one position of _dellen).
bool ist_delle(std::span<const double> s, std::size_t k);

} // namespace rwt::erkennung
