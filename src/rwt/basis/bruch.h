#pragma once
// Exact rational numbers for frame rates and time bases.
#include <cstdint>
#include <numeric>

namespace rwt {

struct Bruch {
    std::int64_t zaehler = 0;
    std::int64_t nenner = 1;

    constexpr Bruch() = default;
    constexpr Bruch(std::int64_t z, std::int64_t n = 1) : zaehler(z), nenner(n) { kuerze(); }

    constexpr double als_double() const {
        return static_cast<double>(zaehler) / static_cast<double>(nenner);
    }
    constexpr bool null() const { return zaehler == 0; }

    friend constexpr bool operator==(const Bruch& a, const Bruch& b) {
        return a.zaehler == b.zaehler && a.nenner == b.nenner;
    }

private:
    constexpr void kuerze() {
        if (nenner < 0) {
            zaehler = -zaehler;
            nenner = -nenner;
        }
        if (nenner == 0) return; // left as is; callers treat a zero denominator as unset
        std::int64_t g = std::gcd(zaehler, nenner);
        if (g > 1) {
            zaehler /= g;
            nenner /= g;
        }
    }
};

} // namespace rwt
