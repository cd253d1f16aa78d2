#pragma once
// The yardstick of the speed benchmarks: decoding a file once through the measurement's own frame
// source, and nothing else.
#include <cstdint>
#include <string>

namespace bench {

// Decodes every frame of the first video stream; returns the number of frames.
std::int64_t nur_dekodieren(const std::string& pfad);

// A minute of 1080p H.264 at 25 fps, a camera-like pan with a repeat every 97 frames; made once
// and kept in the temporary folder between runs.
const std::string& schwenk_klipp();

} // namespace bench
