#pragma once
// Decimal forms of doubles, correctly rounded from the exact binary value (ties to even) and
// independent of the C locale, which a window toolkit may have switched.
#include <string>

namespace rwt {

// The value with `stellen` decimals in fixed notation; "nan" for any NaN, "inf"/"-inf" as is.
std::string fest(double wert, int stellen);

// The nearest value with `stellen` decimals, as `fest` writes it; non-finite values unchanged.
double gerundet(double wert, int stellen);

// The nearest whole number, halves to even (2.5 → 2, 3.5 → 4, -0.5 → -0), whatever rounding mode
// a library has set; non-finite values unchanged.
double ganz_gerundet(double wert);

} // namespace rwt
