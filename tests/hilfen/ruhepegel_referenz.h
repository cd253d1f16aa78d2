/*
 * Yields two values per position, one from the `fenster` positions before it and one from those
 * after it, never counting the position itself. A first pass numbers the shots and marks which
 * values count. The block loop then fills one matrix per side and has the library's own _dellen
 * and _quantil_zeilen do the dip search and the quantile, so the comparison does not cover those
 * two.
 */
#pragma once
// The plain motion level: for blocks of positions, a matrix of window values (NaN where a
// position does not count) reduced row by row with the row quantile. Slow but obviously right;
// the tests and the benchmark compare the fast evaluation against it.
#include "rwt/erkennung/erkennung.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace testhilfe {

inline std::pair<std::vector<double>, std::vector<double>>
ruhepegel_referenz(std::span<const double> s, const std::vector<bool>& schnitt,
                   std::int64_t fenster, double t_still, double quantil = 25) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Bounds the memory: a window of 100 makes 2,000,000 doubles per matrix, about 16 MB, however
    // long the input is.
    constexpr std::int64_t block = 20000;
    const auto n = static_cast<std::int64_t>(s.size());
    std::vector<double> links(s.size(), nan), rechts(s.size(), nan);
    if (n < 2 || fenster <= 0) return {links, rechts};

    const std::vector<bool> delle = rwt::erkennung::_dellen(s);
    std::vector<std::int64_t> einstellung(s.size());
    std::vector<bool> nutzbar(s.size());
    std::int64_t nummer = 0;
    for (std::int64_t k = 0; k < n; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // A `schnitt` shorter than `s` means no cuts in the rest. The cut position itself already
        // belongs to the new shot.
        const bool ist_schnitt = i < schnitt.size() && schnitt[i];
        nummer += ist_schnitt;
        einstellung[i] = nummer;
        nutzbar[i] = std::isfinite(s[i]) && s[i] > t_still && !ist_schnitt && !delle[i];
    }

    const auto spalten = static_cast<std::size_t>(fenster);
    for (std::int64_t anfang = 0; anfang < n; anfang += block) {
        const std::int64_t zeilen = std::min(block, n - anfang);
        for (int seite : {-1, 1}) {
            std::vector<double> matrix(static_cast<std::size_t>(zeilen) * spalten, nan);
            std::vector<int> zaehler(static_cast<std::size_t>(zeilen));
            for (std::int64_t r = 0; r < zeilen; ++r) {
                const std::int64_t i = anfang + r;
                for (std::int64_t c = 0; c < fenster; ++c) {
                    // With fenster 3, position 10 reads 7, 8, 9 on the left and 11, 12, 13 on the
                    // right.
                    const std::int64_t j = seite < 0 ? i - fenster + c : i + 1 + c;
                    if (j < 0 || j >= n) continue;
                    const auto ju = static_cast<std::size_t>(j);
                    if (!nutzbar[ju] || einstellung[ju] != einstellung[static_cast<std::size_t>(i)])
                        continue;
                    matrix[static_cast<std::size_t>(r) * spalten + static_cast<std::size_t>(c)] =
                        s[ju];
                    ++zaehler[static_cast<std::size_t>(r)];
                }
            }
            // Rows with fewer than three usable values keep NaN in the result, whatever the
            // quantile gives.
            const std::vector<double> q = rwt::erkennung::_quantil_zeilen(matrix, spalten, quantil);
            auto& ziel = seite < 0 ? links : rechts;
            for (std::int64_t r = 0; r < zeilen; ++r)
                if (zaehler[static_cast<std::size_t>(r)] >= 3)
                    ziel[static_cast<std::size_t>(anfang + r)] = q[static_cast<std::size_t>(r)];
        }
    }
    return {links, rechts};
}

} // namespace testhilfe
