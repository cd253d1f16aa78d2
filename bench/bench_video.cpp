// Cost of the measurement against a plain decode of the same H.264 file with the same decoder
// settings, and the measurement's peak memory for a clip and one twice as long.
#include "hilfen/clip.h"
#include "klipps.h"
#include "nur_dekodieren.h"
#include "rwt/video/intern.h"

extern "C" {
#include <libavutil/log.h>
}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using namespace rwt::video;
namespace ff = rwt::ff;
using Uhr = std::chrono::steady_clock;
namespace fs = std::filesystem;
using bench::Klipp;
using bench::klipp;
using bench::male;

constexpr Klipp KLIPPS[] = {
    {"1080p25_20s", 1920, 1080, 500},
    {"2160p25_5s", 3840, 2160, 125},
    {"1080p25_40s", 1920, 1080, 1000},
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// CPU seconds of the whole process, decoder threads included: unlike wall time, they do not
// depend on what else the machine runs.
double cpu_sekunden() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Zeiten {
    std::vector<double> wand, cpu;
};

template <typename F> void zeitnahme(Zeiten& z, F&& f) {
    const Uhr::time_point start = Uhr::now();
    const double cpu = cpu_sekunden();
    f();
    z.cpu.push_back(cpu_sekunden() - cpu);
    z.wand.push_back(std::chrono::duration<double>(Uhr::now() - start).count());
}

double minimum(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

// Alternates both passes so that both see the same machine load; reports b/a as the ratio of
// the fastest runs and of the medians, in wall time and in CPU time.
void BM_MesseGegenDekodieren(benchmark::State& state) {
    const Klipp& k = KLIPPS[state.range(0)];
    const std::string& pfad = klipp(k);
    bench::nur_dekodieren(pfad); // file in the page cache
    Zeiten a, b;
    std::int64_t frames = 0;
    for (auto _ : state) {
        zeitnahme(a, [&] { frames = bench::nur_dekodieren(pfad); });
        Messung m;
        zeitnahme(b, [&] { m = messe(pfad); });
        if (frames != static_cast<std::int64_t>(m.anzahl()))
            state.SkipWithError("measurement and decode disagree on the frame count");
        benchmark::DoNotOptimize(m);
    }
    state.counters["dekodieren_s"] = median(a.wand);
    state.counters["messe_s"] = median(b.wand);
    state.counters["b/a_min"] = minimum(b.wand) / minimum(a.wand);
    state.counters["b/a_median"] = median(b.wand) / median(a.wand);
    state.counters["b/a_cpu_min"] = minimum(b.cpu) / minimum(a.cpu);
    state.counters["b/a_cpu_median"] = median(b.cpu) / median(a.cpu);
    state.counters["dekodieren_cpu_ms_je_bild"] =
        1000 * median(a.cpu) / static_cast<double>(frames);
    state.counters["Mbit/s"] =
        static_cast<double>(fs::file_size(pfad)) * 8 / (k.frames / 25.0) / 1e6;
    state.SetLabel(k.name);
}
BENCHMARK(BM_MesseGegenDekodieren)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Frame `index` of the benchmark picture, as a decoder hands it over.
rwt::ff::FramePtr bild(int index, int hoehe) {
    rwt::ff::FramePtr f(av_frame_alloc());
    f->format = AV_PIX_FMT_YUV420P;
    f->width = hoehe * 16 / 9;
    f->height = hoehe;
    av_frame_get_buffer(f.get(), 0);
    male(index, f.get());
    return f;
}

// The measurement's own work per frame (grid, comparison, displacement, translation, black test)
// on two different frames.
void BM_ArbeitJeBild(benchmark::State& state) {
    const auto a = bild(0, static_cast<int>(state.range(0)));
    const auto b = bild(1, static_cast<int>(state.range(0)));
    const int schritt = _raster_schritt(a->height);
    LumaPuffer puffer[2];
    const Raster ra = _luma(a.get(), schritt, puffer[0]);
    Bewegungsmesser messer;
    for (auto _ : state) {
        const Raster rb = _luma(b.get(), schritt, puffer[1]);
        benchmark::DoNotOptimize(_unterschied(rb, ra));
        benchmark::DoNotOptimize(_verschiebung(rb, ra));
        benchmark::DoNotOptimize(messer.miss(rb));
        benchmark::DoNotOptimize(_hell_gezaehlt(rb, 37.9));
    }
}
BENCHMARK(BM_ArbeitJeBild)->Arg(1080)->Arg(2160)->Unit(benchmark::kMicrosecond);

// The displacement estimate alone, its share of the work above.
// The grids of two different frames of the benchmark picture at a height.
struct ZweiRaster {
    rwt::ff::FramePtr a, b;
    LumaPuffer puffer[2];
    Raster ra, rb;
    explicit ZweiRaster(int hoehe) : a(bild(0, hoehe)), b(bild(1, hoehe)) {
        const int schritt = _raster_schritt(hoehe);
        ra = _luma(a.get(), schritt, puffer[0]);
        rb = _luma(b.get(), schritt, puffer[1]);
    }
};

void BM_VerschiebungJeBild(benchmark::State& state) {
    const ZweiRaster r(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(_verschiebung(r.rb, r.ra));
}
BENCHMARK(BM_VerschiebungJeBild)->Arg(1080)->Arg(2160)->Unit(benchmark::kMicrosecond);

// The translation by phase correlation alone (reduction, two 2-D transforms), its share of the
// work above; frames alternate so that every call compares two different pictures.
void BM_VersatzJeBild(benchmark::State& state) {
    const ZweiRaster r(static_cast<int>(state.range(0)));
    Bewegungsmesser messer;
    bool welches = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(messer.miss(welches ? r.ra : r.rb));
        welches = !welches;
    }
}
BENCHMARK(BM_VersatzJeBild)->Arg(1080)->Arg(2160)->Unit(benchmark::kMicrosecond);

// The local motion of the tiles and the look back at the three frames before, on the reduced
// pictures the translation makes; frames alternate, and the search is centred on the translation
// as the measurement does.
void BM_KachelnJeBild(benchmark::State& state) {
    const ZweiRaster r(static_cast<int>(state.range(0)));
    Bewegungsmesser messer;
    Kachelmesser kacheln;
    Rueckschau rueck;
    bool welches = false;
    // The reduced pictures of both frames, in turn.
    std::vector<float> klein[2];
    for (int i = 0; i < 2; ++i) {
        messer.miss(i ? r.ra : r.rb);
        klein[i].assign(messer.klein(),
                        messer.klein() + Kachelmesser::BREITE * Kachelmesser::HOEHE);
    }
    for (auto _ : state) {
        const float* jetzt = klein[welches].data();
        benchmark::DoNotOptimize(kacheln.miss(jetzt, klein[!welches].data(), 1.0, 0.5));
        benchmark::DoNotOptimize(rueck.miss(jetzt, true));
        welches = !welches;
    }
}
BENCHMARK(BM_KachelnJeBild)->Arg(1080)->Unit(benchmark::kMicrosecond);

#ifdef __linux__
std::int64_t status_kib(const char* feld) {
    std::ifstream status("/proc/self/status");
    std::string zeile;
    while (std::getline(status, zeile))
        if (zeile.rfind(feld, 0) == 0) return std::stoll(zeile.substr(std::string(feld).size()));
    return -1;
}

// Peak resident memory that one measurement adds, measured in a child process of its own.
double spitzen_mib(const std::string& pfad) {
    int rohr[2];
    if (pipe(rohr) != 0) return -1;
    const pid_t kind = fork();
    if (kind == 0) {
        std::ofstream("/proc/self/clear_refs") << "5"; // resets the peak to the current size
        const std::int64_t vorher = status_kib("VmRSS:");
        messe(pfad);
        const std::int64_t zuwachs = status_kib("VmHWM:") - vorher;
        (void)!write(rohr[1], &zuwachs, sizeof zuwachs);
        _exit(0);
    }
    close(rohr[1]);
    std::int64_t zuwachs = -1;
    (void)!read(rohr[0], &zuwachs, sizeof zuwachs);
    close(rohr[0]);
    waitpid(kind, nullptr, 0);
    return static_cast<double>(zuwachs) / 1024.0;
}

void BM_MesseSpitzenspeicher(benchmark::State& state) {
    const std::string& kurz = klipp(KLIPPS[0]);
    const std::string& lang = klipp(KLIPPS[2]);
    double a = 0, b = 0;
    for (auto _ : state) {
        a = spitzen_mib(kurz);
        b = spitzen_mib(lang);
    }
    state.counters["MiB_20s"] = a;
    state.counters["MiB_40s"] = b;
    state.counters["reihen_MiB_je_500_frames"] = 500.0 * 35 / (1 << 20);
}
BENCHMARK(BM_MesseSpitzenspeicher)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
#endif

} // namespace
