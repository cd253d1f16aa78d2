#pragma once
// Decimal forms of doubles, correctly rounded from the exact binary value (ties to even) and
// independent of the C locale, which a window toolkit may have switched.
#include <string>

namespace rwt {

// The value with `stellen` decimals in fixed notation; "nan" for any NaN, "inf"/"-inf" as is.
std::string fest(double wert, int stellen);

// The nearest value with `stellen` decimals, as `fest` writes it; non-finite values unchanged.
double gerundet(double wert, int stellen);

} // namespace rwt
