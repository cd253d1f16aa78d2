#pragma once
// The yardstick of the speed benchmarks: decoding a file once through the measurement's own frame
// source, and nothing else.
#include <cstdint>
#include <string>

namespace bench {

// Decodes every frame of the first video stream; returns the number of frames.
std::int64_t nur_dekodieren(const std::string& pfad);

} // namespace bench
