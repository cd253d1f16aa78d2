// The window re-evaluates every analysed file on its user-interface thread when a setting
// changes, so werte_aus must stay far below what a person notices: the goal is 40 ms for one
// hour at 60 fps, and the cost per frame must not grow with the length of the file.
#include "hilfen/ruhepegel_referenz.h"
#include "rwt/erkennung/erkennung.h"

#include <benchmark/benchmark.h>

#include <chrono>

#include <cmath>
#include <ctime>
#include <optional>
#include <random>

namespace {

using rwt::erkennung::Einstellungen;

// Processor time of this process in seconds; the machines are shared, so wall time says little.
double prozessorzeit() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

struct Reihe {
    std::vector<double> s, mittel, grossteil;
    std::vector<double> x, y, guete; // the translation per frame and how sure it is
    // The tiles against the frames beside, brightness and the reduced pictures' differences.
    std::vector<double> faktor, quer, einig, kacheln, hell, a1, a2, a3;
    std::vector<std::int64_t> nr;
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
    r.grossteil.resize(n);
    r.identisch.assign(n, false);
    r.schwarz.assign(n, false);
    r.keyframe.assign(n, false);
    r.x.resize(n);
    r.y.resize(n);
    r.guete.resize(n);
    for (auto* v : {&r.faktor, &r.quer, &r.einig, &r.kacheln, &r.hell, &r.a1, &r.a2, &r.a3})
        v->resize(n);
    r.nr.resize(n);
    const auto rate = static_cast<double>(fps);
    std::size_t k = 0;
    while (k < n) {
        const auto laenge = static_cast<std::size_t>(zufall(2, 8) * rate);
        const double bewegung = zufall(10, 30);
        // The camera pans steadily in one direction per shot; now and then a frame is missing.
        const double vx = zufall(-8, 8), vy = zufall(-3, 3);
        const bool ruhig = zufall(0, 1) < 0.15;
        const auto ruhe_von =
            static_cast<std::size_t>(zufall(0.2, 0.5) * static_cast<double>(laenge));
        const auto ruhe_bis = ruhe_von + static_cast<std::size_t>(zufall(1, 3) * rate);
        for (std::size_t i = 0; i < laenge && k < n; ++i, ++k) {
            double s = bewegung * zufall(0.8, 1.2);
            bool wiederholung = false;
            if (i == 0)
                s = zufall(80, 150);
            else if (ruhig && i >= ruhe_von && i < ruhe_bis)
                s = zufall(0.2, 0.8);
            else if (zufall(0, 1) < 0.003)
                s = zufall(0.0, 3.0), wiederholung = true;
            r.s[k] = s;
            // A lossy repeat: the encoder predicted it and coded almost nothing.
            r.mittel[k] = i == 0         ? zufall(30, 60)
                          : wiederholung ? zufall(0.0, 0.2)
                                         : s * zufall(0.2, 0.3);
            r.keyframe[k] = k % static_cast<std::size_t>(fps) == 0;
            const double sprung = zufall(0, 1) < 0.001 ? 2.0 : 1.0;
            r.x[k] = wiederholung ? zufall(-0.01, 0.01) : sprung * vx * zufall(0.9, 1.1);
            r.y[k] = wiederholung ? zufall(-0.01, 0.01) : sprung * vy * zufall(0.9, 1.1);
            r.guete[k] = i == 0 ? zufall(0.0, 0.1) : zufall(0.6, 1.0);
            // Most of the picture changes less than its largest block; now and then a lower
            // third moves over footage that repeats.
            r.grossteil[k] = wiederholung ? zufall(0.0, 0.3) : s * zufall(0.4, 0.7);
            if (i > 0 && zufall(0, 1) < 0.002) r.grossteil[k] = zufall(0.0, 0.3);
            r.faktor[k] = wiederholung ? zufall(0.0, 0.05) : sprung * zufall(0.85, 1.15);
            r.quer[k] = zufall(0.0, 0.1);
            r.einig[k] = zufall(0.6, 1.0);
            r.kacheln[k] = std::round(zufall(0, 32));
            r.hell[k] = 120 + zufall(-1, 1);
            r.a1[k] = r.mittel[k] * 0.8;
            r.a2[k] = r.a1[k] * 1.6;
            r.a3[k] = r.a1[k] * 2.1;
            r.nr[k] = static_cast<std::int64_t>(k);
        }
    }
    const auto muster_von = static_cast<std::size_t>(600 * rate);
    for (std::size_t i = muster_von;
         i < std::min(n, muster_von + static_cast<std::size_t>(120 * rate)); i += 25)
        r.s[i] = 0.0, r.mittel[i] = 0.0, r.grossteil[i] = 0.0, r.identisch[i] = true;
    if (n > 0) r.s[0] = r.mittel[0] = r.grossteil[0] = INFINITY;
    return r;
}

// The third argument: 1 evaluates the change of most of the picture as well (partial freezes),
// as every measured file does; 0 the largest block change alone. The fourth: 1 gives the
// translation, the tiles, the look back and the frame numbers as well (jumps, flashes of light),
// as every measured file does.
void BM_werte_aus(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Reihe r = footage(n, state.range(1));
    rwt::erkennung::Reihen reihen;
    reihen.aenderung = r.s;
    reihen.identisch = &r.identisch;
    reihen.schwarz = &r.schwarz;
    reihen.keyframe = &r.keyframe;
    reihen.mittel = r.mittel;
    if (state.range(2)) reihen.grossteil = r.grossteil;
    if (state.range(3)) {
        reihen.versatz_x = r.x;
        reihen.versatz_y = r.y;
        reihen.versatz_guete = r.guete;
        reihen.kachel_faktor = r.faktor;
        reihen.kachel_quer = r.quer;
        reihen.kachel_einig = r.einig;
        reihen.kachel_zahl = r.kacheln;
        reihen.helligkeit = r.hell;
        reihen.abstand_1 = r.a1;
        reihen.abstand_2 = r.a2;
        reihen.abstand_3 = r.a3;
        reihen.frame_nr = r.nr;
    }
    std::size_t stellen = 0;
    const double start = prozessorzeit();
    const auto wand_start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto a = rwt::erkennung::werte_aus(reihen, r.fps, Einstellungen{});
        stellen = a.gruppen.size();
        benchmark::DoNotOptimize(a);
    }
    const double je_auswertung =
        (prozessorzeit() - start) / static_cast<double>(state.iterations());
    const double wand_je_auswertung =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wand_start).count() /
        static_cast<double>(state.iterations());
    state.counters["stellen"] = static_cast<double>(stellen);
    state.counters["ns_je_frame"] = je_auswertung * 1e9 / static_cast<double>(n);
    // Time per evaluation over the goal for this length (40 ms per 216,000 frames); below 1 is met.
    // Processor time of all threads, and the wall time the caller waits (the window while the
    // user changes the sensitivity), which a long file's second evaluation on its own thread
    // shortens.
    const double ziel = 0.040 * static_cast<double>(n) / 216000.0;
    state.counters["anteil_am_ziel"] = je_auswertung / ziel;
    state.counters["wand_anteil_am_ziel"] = wand_je_auswertung / ziel;
}
BENCHMARK(BM_werte_aus)
    ->Args({216000, 60, 0, 0}) // one hour at 60 fps
    ->Args({216000, 60, 1, 0})
    ->Args({216000, 60, 1, 1})
    ->Args({360000, 50, 0, 0}) // two hours at 50 fps
    ->Args({360000, 50, 1, 0})
    ->Args({360000, 50, 1, 1})
    ->Args({2160000, 60, 1, 1}) // ten hours at 60 fps
    ->Unit(benchmark::kMillisecond);

// The motion level alone, against the plain per-position window sort it must agree with.
void BM_ruhepegel(benchmark::State& state) {
    const Reihe r = footage(216000, 60);
    std::vector<bool> schnitt = rwt::erkennung::schnitte(r.s, std::span<const double>(r.mittel));
    schnitt[0] = true;
    double start = prozessorzeit();
    benchmark::DoNotOptimize(testhilfe::ruhepegel_referenz(r.s, schnitt, 60, 1.0));
    const double referenz = prozessorzeit() - start;
    start = prozessorzeit();
    for (auto _ : state)
        benchmark::DoNotOptimize(rwt::erkennung::ruhepegel(r.s, schnitt, 60, 1.0));
    const double schnell = (prozessorzeit() - start) / static_cast<double>(state.iterations());
    state.counters["mal_schneller_als_sortieren"] = referenz / schnell;
}
BENCHMARK(BM_ruhepegel)->Unit(benchmark::kMillisecond);

} // namespace
