// Drives a fuzz target. Under libFuzzer (RWT_LIBFUZZER) it only puts the seed inputs into an
// empty corpus folder; otherwise it is the program itself: a seeded, repeatable mutation loop
// over the seed inputs, for builds without libFuzzer.
#include "fuzz/ziel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#ifdef RWT_LIBFUZZER

// libFuzzer calls this before it reads its corpus folders: the first one, when empty, gets the
// seeds, so a run needs no files prepared beforehand.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    namespace fs = std::filesystem;
    for (int i = 1; i < *argc; ++i) {
        const std::string arg = (*argv)[i];
        if (arg.empty() || arg[0] == '-') continue;
        std::error_code f;
        if (!fs::is_directory(arg, f) || !fs::is_empty(arg, f)) return 0;
        int nummer = 0;
        for (const rwt_fuzz::Bytes& saat : rwt_fuzz::saatgut())
            std::ofstream(fs::path(arg) / ("saat" + std::to_string(nummer++)), std::ios::binary)
                .write(reinterpret_cast<const char*>(saat.data()),
                       static_cast<std::streamsize>(saat.size()));
        return 0;
    }
    return 0;
}

#else

namespace {

using rwt_fuzz::Bytes;

// One to four edits of the kinds that find faults in parsers: changed bits and bytes, boundary
// values, inserted, removed, repeated and cut-off runs, and a splice with another seed.
Bytes veraendert(const std::vector<Bytes>& saat, std::mt19937_64& zufall) {
    auto bis = [&zufall](std::size_t n) {
        return n == 0 ? 0 : static_cast<std::size_t>(zufall() % n);
    };
    Bytes d = saat[bis(saat.size())];
    const int anzahl = 1 + static_cast<int>(bis(4));
    for (int a = 0; a < anzahl; ++a) {
        if (d.empty()) d.push_back(0);
        const std::size_t pos = bis(d.size());
        const std::size_t laenge = 1 + bis(std::min<std::size_t>(64, d.size() - pos));
        switch (bis(8)) {
        case 0:
            d[pos] ^= static_cast<std::uint8_t>(1u << bis(8));
            break;
        case 1:
            d[pos] = static_cast<std::uint8_t>(zufall());
            break;
        case 2: { // a boundary value over up to four bytes
            const std::uint8_t werte[] = {0x00, 0xff, 0x7f, 0x80};
            const std::uint8_t wert = werte[bis(4)];
            for (std::size_t i = pos; i < std::min(d.size(), pos + 1 + bis(4)); ++i)
                d[i] = wert;
            break;
        }
        case 3:
            d.insert(d.begin() + static_cast<std::ptrdiff_t>(pos), laenge,
                     static_cast<std::uint8_t>(zufall()));
            break;
        case 4:
            d.erase(d.begin() + static_cast<std::ptrdiff_t>(pos),
                    d.begin() + static_cast<std::ptrdiff_t>(pos + laenge));
            break;
        case 5: { // a run repeated in place
            const Bytes stueck(d.begin() + static_cast<std::ptrdiff_t>(pos),
                               d.begin() + static_cast<std::ptrdiff_t>(pos + laenge));
            d.insert(d.begin() + static_cast<std::ptrdiff_t>(pos), stueck.begin(), stueck.end());
            break;
        }
        case 6:
            d.resize(pos);
            break;
        default: { // the head of this input, the tail of another
            const Bytes& andere = saat[bis(saat.size())];
            const std::size_t ab = bis(andere.size());
            d.resize(pos);
            d.insert(d.end(), andere.begin() + static_cast<std::ptrdiff_t>(ab), andere.end());
        }
        }
    }
    return d;
}

} // namespace

// rwt_fuzz_<ziel> [runden [saat]]: the seeds unchanged, then `runden` mutated inputs made from
// the random seed `saat`; the same arguments give the same inputs. A fault aborts the program
// (or the sanitizers report it); the last line names the input that ran.
int main(int argc, char** argv) {
    const unsigned long runden = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
    const unsigned long saat_nr = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1;
    const std::vector<Bytes> saat = rwt_fuzz::saatgut();
    for (const Bytes& s : saat)
        LLVMFuzzerTestOneInput(s.data(), s.size());
    std::mt19937_64 zufall(saat_nr);
    for (unsigned long r = 0; r < runden; ++r) {
        const Bytes eingabe = veraendert(saat, zufall);
        LLVMFuzzerTestOneInput(eingabe.data(), eingabe.size());
    }
    std::printf("%zu seeds and %lu mutated inputs (seed %lu) ran without a fault\n", saat.size(),
                runden, saat_nr);
    return 0;
}

#endif
