#pragma once
// The standard frame rates, held once: the measurement snaps a stream's rate to them and the
// remedies name the rate a converted clip came from.
#include <array>

namespace rwt {

// In ascending order; the NTSC rates are the doubles nearest to n × 1000/1001.
// clang-format off
inline constexpr std::array<double, 19> STANDARDRATEN{
    8, 10, 12, 12.5, 15, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 48000.0 / 1001, 48, 50,
    60000.0 / 1001, 60, 100, 120000.0 / 1001, 120, 240};
// clang-format on

} // namespace rwt
