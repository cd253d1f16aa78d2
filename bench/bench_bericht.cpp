// The HTML report of a large run: 20 one-hour files with 300 freeze frames and previews each; and
// the change chart, whose size must not grow with the length of a file.
#include "hilfen/ergebnisse.h"
#include "rwt/bericht/bericht.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace rwt;

namespace {

constexpr int DATEIEN = 20;
constexpr int STELLEN = 300;
constexpr std::int64_t FRAMES = 90000; // one hour at 25 fps

// A stored preview as lade_vorschau keeps it: 320 × 180, unfiltered, smooth shapes with a little
// grain, so that it compresses like a frame of filmed footage.
png::Bytes vorschau(unsigned saat) {
    std::mt19937 zufall(saat);
    png::Bild bild{180, 320, 3, png::Bytes(180 * 320 * 3)};
    const double phase = saat * 0.37;
    for (std::size_t y = 0; y < bild.hoehe; ++y)
        for (std::size_t x = 0; x < bild.breite; ++x)
            for (std::size_t k = 0; k < 3; ++k) {
                const double welle = std::sin(x * 0.05 + phase + k) * std::cos(y * 0.07 - phase) +
                                     std::sin((x + y) * 0.013 * (k + 1));
                const double wert = 120 + 50 * welle + static_cast<double>(zufall() % 7) - 3;
                bild.daten[(y * bild.breite + x) * 3 + k] =
                    static_cast<std::uint8_t>(std::clamp(wert, 0.0, 255.0));
            }
    return png::kodiere(bild);
}

struct Lauf {
    bericht::Ergebnisse ergebnisse;
    std::size_t vorschau_bytes = 0;
};

const Lauf& grosser_lauf() {
    static const Lauf lauf = [] {
        Lauf l;
        std::vector<png::Bytes> bilder;
        for (int i = 0; i < STELLEN; ++i)
            bilder.push_back(vorschau(static_cast<unsigned>(i)));
        for (int d = 0; d < DATEIEN; ++d) {
            std::vector<erkennung::Stelle> gruppen;
            for (int i = 0; i < STELLEN; ++i) {
                const std::int64_t start = 100 + i * (FRAMES - 200) / STELLEN;
                gruppen.push_back(testhilfe::stelle(start, start + 1 + i % 2));
            }
            auto e = testhilfe::gemessen("/projekt/export/teil " + std::to_string(d) + ".mov",
                                         FRAMES, gruppen);
            std::map<std::int64_t, std::vector<std::uint8_t>> karte;
            for (int i = 0; i < STELLEN; ++i) {
                karte[gruppen[static_cast<std::size_t>(i)].start] =
                    bilder[static_cast<std::size_t>(i)];
                l.vorschau_bytes += bilder[static_cast<std::size_t>(i)].size();
            }
            e->fuege_vorschau_hinzu(std::move(karte));
            l.ergebnisse.push_back(std::move(e));
        }
        return l;
    }();
    return lauf;
}

void BM_HtmlBericht20Dateien300Vorschauen(benchmark::State& state) {
    const Lauf& lauf = grosser_lauf();
    std::size_t seite = 0;
    for (auto _ : state) {
        std::string html = bericht::als_html(lauf.ergebnisse, {});
        seite = html.size();
        benchmark::DoNotOptimize(html);
    }
    const double bilder = DATEIEN * STELLEN;
    state.counters["seite_MB"] = static_cast<double>(seite) / 1e6;
    state.counters["seite_je_gespeichertes_bild"] =
        static_cast<double>(seite) / static_cast<double>(lauf.vorschau_bytes);
    state.counters["zeit_je_bild"] = benchmark::Counter(
        bilder, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HtmlBericht20Dateien300Vorschauen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One file of the given length with a freeze every 300 frames: the chart has at most 906
// columns, so its size stays the same from a minute to a day of footage.
void BM_Diagramm(benchmark::State& state) {
    const std::int64_t frames = state.range(0);
    std::vector<erkennung::Stelle> gruppen;
    for (std::int64_t p = 150; p + 2 < frames; p += 300)
        gruppen.push_back(testhilfe::stelle(p, p + 1));
    const auto e = testhilfe::gemessen("/lang.mov", frames, std::move(gruppen));
    const auto kurz = testhilfe::gemessen("/kurz.mov", 1000, {testhilfe::stelle(150, 151)});
    const double bezug = static_cast<double>(bericht::diagramm_svg(*kurz->stand()).size());
    std::size_t groesse = 0;
    for (auto _ : state) {
        std::string svg = bericht::diagramm_svg(*e->stand());
        groesse = svg.size();
        benchmark::DoNotOptimize(svg);
    }
    // The bands grow with the number of spots; the curves do not grow with the length.
    std::string ohne_baender =
        bericht::diagramm_svg(*testhilfe::gemessen("/l.mov", frames, {})->stand());
    state.counters["svg_kB"] = static_cast<double>(groesse) / 1e3;
    state.counters["kurven_zu_1000_frames"] =
        static_cast<double>(ohne_baender.size()) /
        static_cast<double>(
            bericht::diagramm_svg(*testhilfe::gemessen("/k.mov", 1000, {})->stand()).size());
    state.counters["svg_zu_1000_frames"] = static_cast<double>(groesse) / bezug;
    state.counters["zeit_je_frame"] = benchmark::Counter(
        static_cast<double>(frames),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Diagramm)->Arg(1000)->Arg(90000)->Arg(2160000)->Unit(benchmark::kMillisecond);

} // namespace
