// The window re-evaluates every analysed file on its user-interface thread when a setting
// changes, so werte_aus must stay far below what a person notices: the goal is 40 ms for one
// hour at 60 fps, and the cost per frame must not grow with the length of the file.
#include "hilfen/ruhepegel_referenz.h"
#include "rwt/erkennung.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>

namespace {

using rwt::erkennung::Einstellungen;

struct Reihe {
    std::vector<double> s, mittel;
    std::vector<bool> identisch, schwarz, keyframe;
    rwt::Bruch fps;
};

// Realistic footage: shots of 2 to 8 seconds with motion around 10 to 30 and noise, hard cuts,
// quiet passages, scattered single and double repeats, and a two-minute stretch converted
// from 24 to 25 fps style (one repeat in every 25 frames).
Reihe footage(std::size_t n, std::int64_t fps) {
    std::mt19937 gen(42);
    auto zufall = [&](double a, double b) { return a + (b - a) * (gen() / 4294967295.0); };
    Reihe r;
    r.fps = rwt::Bruch{fps};
    r.s.resize(n);
    r.mittel.resize(n);
    r.identisch.assign(n, false);
    r.schwarz.assign(n, false);
    r.keyframe.assign(n, false);
    const auto rate = static_cast<double>(fps);
    std::size_t k = 0;
    while (k < n) {
        const auto laenge = static_cast<std::size_t>(zufall(2, 8) * rate);
        const double bewegung = zufall(10, 30);
        const bool ruhig = zufall(0, 1) < 0.15;
        const auto ruhe_von = static_cast<std::size_t>(zufall(0.2, 0.5) * static_cast<double>(laenge));
        const auto ruhe_bis = ruhe_von + static_cast<std::size_t>(zufall(1, 3) * rate);
        for (std::size_t i = 0; i < laenge && k < n; ++i, ++k) {
            double s = bewegung * zufall(0.8, 1.2);
            if (i == 0) s = zufall(80, 150);
            else if (ruhig && i >= ruhe_von && i < ruhe_bis) s = zufall(0.2, 0.8);
            else if (zufall(0, 1) < 0.003) s = zufall(0.0, 3.0);
            r.s[k] = s;
            r.mittel[k] = i == 0 ? zufall(30, 60) : s * zufall(0.2, 0.3);
            r.keyframe[k] = k % static_cast<std::size_t>(fps) == 0;
        }
    }
    const auto muster_von = static_cast<std::size_t>(600 * rate);
    for (std::size_t i = muster_von; i < std::min(n, muster_von + static_cast<std::size_t>(120 * rate));
         i += 25)
        r.s[i] = 0.0, r.mittel[i] = 0.0, r.identisch[i] = true;
    if (n > 0) r.s[0] = r.mittel[0] = INFINITY;
    return r;
}

void BM_werte_aus(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Reihe r = footage(n, state.range(1));
    std::size_t stellen = 0;
    for (auto _ : state) {
        auto a = rwt::erkennung::werte_aus(r.s, r.identisch, r.schwarz, r.keyframe, r.fps,
                                           Einstellungen{}, std::span<const double>(r.mittel));
        stellen = a.gruppen.size();
        benchmark::DoNotOptimize(a);
    }
    const double frames = static_cast<double>(n);
    state.counters["stellen"] = static_cast<double>(stellen);
    state.counters["s_je_frame"] = benchmark::Counter(
        frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Time per evaluation divided by the goal (40 ms per 216,000 frames) for this length.
    state.counters["anteil_am_ziel"] =
        benchmark::Counter(0.040 * frames / 216000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_werte_aus)
    ->Args({216000, 60})   // one hour at 60 fps
    ->Args({360000, 50})   // two hours at 50 fps
    ->Args({2160000, 60})  // ten hours at 60 fps
    ->Unit(benchmark::kMillisecond);

// The motion level alone, against the plain per-position window sort it must agree with.
void BM_ruhepegel(benchmark::State& state) {
    const Reihe r = footage(216000, 60);
    std::vector<bool> schnitt = rwt::erkennung::schnitte(r.s, std::span<const double>(r.mittel));
    schnitt[0] = true;
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(testhilfe::ruhepegel_referenz(r.s, schnitt, 60, 1.0));
    const std::chrono::duration<double> referenz = std::chrono::steady_clock::now() - start;
    for (auto _ : state) benchmark::DoNotOptimize(rwt::erkennung::ruhepegel(r.s, schnitt, 60, 1.0));
    // Reference time over the time of one fast pass.
    state.counters["mal_schneller_als_sortieren"] =
        benchmark::Counter(referenz.count(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ruhepegel)->Unit(benchmark::kMillisecond);

} // namespace
