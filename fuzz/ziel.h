#pragma once
// One fuzz target: the input function (libFuzzer's entry point) and the seed inputs it starts
// from. start.cpp drives it, with libFuzzer or with a seeded mutation loop of its own.
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse);

namespace rwt_fuzz {

using Bytes = std::vector<std::uint8_t>;

// Valid inputs of the target's kind, made at run time (no files in the repository).
std::vector<Bytes> saatgut();

} // namespace rwt_fuzz
