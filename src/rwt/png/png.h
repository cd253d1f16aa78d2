#pragma once
// A small PNG writer for truecolour pictures, a reader for exactly what it writes unfiltered,
// and a 2×2 reduction for the halved pictures of the reports.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rwt::png {

using Bytes = std::vector<std::uint8_t>;

// 8-bit samples of hoehe × breite × kanaele: rows top to bottom, pixels left to right, channels
// interleaved. kanaele 3 is RGB, 4 is RGBA, 1 is a plain hoehe × breite plane.
struct Bild {
    std::size_t hoehe = 0;
    std::size_t breite = 0;
    std::size_t kanaele = 3;
    Bytes daten;

    friend bool operator==(const Bild&, const Bild&) = default;
};

// PNG bytes of an RGB or RGBA picture: one IDAT chunk at zlib level `stufe` (0 to 9, or -1 for
// zlib's default); with `filtern` every row uses the Sub filter, else no filter.
// Throws std::invalid_argument, naming the function and the sizes, on any other number of
// channels, when daten does not hold exactly hoehe × breite × kanaele samples, on 0 rows or 0
// columns, on a side beyond PNG's 2^31 - 1, and on a level outside zlib's range.
Bytes kodiere(const Bild& bild, int stufe = 6, bool filtern = false);

// The most pixels dekodiere takes: far above any preview (8K has 33 million), and it bounds the
// memory a forged header or a deflate bomb can claim.
inline constexpr std::uint64_t GROESSTE_BILDPUNKTZAHL = std::uint64_t{1} << 26;

// The picture of an unfiltered, non-interlaced 8-bit RGB or RGBA PNG of at least one and at most
// GROESSTE_BILDPUNKTZAHL pixels; nothing for any other bytes.
std::optional<Bild> dekodiere(std::span<const std::uint8_t> daten);

// Half width and half height (an odd last row or column is dropped); each sample is the mean of
// its 2×2 block, halves rounded up. Throws std::invalid_argument when daten does not hold
// exactly hoehe × breite × kanaele samples.
Bild verkleinere(const Bild& bild);

} // namespace rwt::png
