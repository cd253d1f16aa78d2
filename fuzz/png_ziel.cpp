// Fuzz target: PNG bytes into the reader. Whatever it accepts must be a consistent picture that
// the writer encodes and the reader gives back unchanged.
#include "fuzz/ziel.h"
#include "rwt/png/png.h"

#include <cstdlib>
#include <optional>

namespace png = rwt::png;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    const std::optional<png::Bild> bild = png::dekodiere({daten, groesse});
    if (!bild) return 0;
    if (bild->hoehe == 0 || bild->breite == 0 ||
        bild->daten.size() != bild->hoehe * bild->breite * bild->kanaele ||
        bild->hoehe * bild->breite > png::GROESSTE_BILDPUNKTZAHL)
        std::abort();
    if (png::dekodiere(png::kodiere(*bild)) != bild) std::abort();
    (void)png::verkleinere(*bild);
    return 0;
}

namespace rwt_fuzz {

std::vector<Bytes> saatgut() {
    png::Bild zufall{5, 7, 3, Bytes(5 * 7 * 3)};
    for (std::size_t i = 0; i < zufall.daten.size(); ++i)
        zufall.daten[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const png::Bild rgba{2, 3, 4, Bytes(2 * 3 * 4, 200)};
    return {png::kodiere({1, 1, 3, {1, 2, 3}}), png::kodiere(zufall), png::kodiere(rgba, 9),
            png::kodiere(zufall, 6, true)};
}

} // namespace rwt_fuzz
