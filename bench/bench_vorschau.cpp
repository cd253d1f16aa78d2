// Preview fetching on a 1080p H.264 file of three minutes, against decoding the file once.
#include "rwt/video/bildquelle.h"
#include "rwt/video/video.h"
#include "rwt/video/vorschau.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>

using namespace rwt;
using namespace rwt::video;

namespace {

namespace fs = std::filesystem;

// Made once and kept in the temp folder for later runs (about a minute with the ffmpeg CLI).
const std::string& testdatei() {
    static const std::string pfad = [] {
        fs::path ordner = fs::temp_directory_path() / "rwt-bench";
        fs::create_directories(ordner);
        fs::path datei = ordner / "vorschau_1080p25_h264_180s_gop50.mp4";
        if (!fs::exists(datei)) {
            fs::path teil = ordner / "vorschau_entsteht.mp4";
            std::string befehl =
                "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi "
                "-i testsrc2=size=1920x1080:rate=25:duration=180 -c:v libx264 -preset ultrafast "
                "-g 50 -pix_fmt yuv420p '" +
                teil.string() + "'";
            if (std::system(befehl.c_str()) != 0)
                throw std::runtime_error("Testdatei nicht erzeugt: " + befehl);
            fs::rename(teil, datei);
        }
        return datei.string();
    }();
    return pfad;
}

// Wall time and the CPU time of all threads of the process (the decoder's own threads too); the
// CPU time is the steadier figure on a machine shared with other work.
struct Zeiten {
    double wand = 0;
    double cpu = 0;
};

class Uhr {
public:
    Zeiten stand() const {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wand_).count(),
                cpu_sekunden() - cpu_};
    }

private:
    static double cpu_sekunden() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    std::chrono::steady_clock::time_point wand_ = std::chrono::steady_clock::now();
    double cpu_ = cpu_sekunden();
};

struct Durchlauf {
    Messung messung;
    Zeiten zeiten;
};

// Decodes every frame once with the decoder settings of the measurement and records the
// timestamps and key frames that the previews need; its time is the yardstick.
Durchlauf dekodiere_ganz(const std::string& pfad) {
    Uhr uhr;
    Bildquelle quelle(pfad);
    Durchlauf d;
    d.messung.info = _info(pfad, quelle.container(), quelle.stream());
    while (quelle.naechstes()) {
        const AVFrame* bild = quelle.bild();
        d.messung.aenderung.push_back(0.0);
        d.messung.keyframe.push_back(bild->key_frame != 0);
        d.messung.pts.push_back(bild->pts == AV_NOPTS_VALUE ? -1 : bild->pts);
    }
    d.zeiten = uhr.stand();
    return d;
}

const Durchlauf& ganzer_durchlauf() {
    static const Durchlauf d = dekodiere_ganz(testdatei());
    return d;
}

// The faster of the passes so far, so that a pass slowed down by other work does not flatter
// the previews.
Zeiten& bestzeit() {
    static Zeiten z = ganzer_durchlauf().zeiten;
    return z;
}

std::vector<std::int64_t> verteilt(std::size_t frames, std::int64_t anzahl) {
    std::vector<std::int64_t> positionen;
    for (std::int64_t i = 0; i < anzahl; ++i)
        positionen.push_back(
            static_cast<std::int64_t>((static_cast<double>(i) + 0.5) * static_cast<double>(frames) /
                                      static_cast<double>(anzahl)));
    return positionen;
}

void berichte(benchmark::State& state, Zeiten z, std::int64_t bilder) {
    state.counters["ms_je_Vorschau"] = z.wand * 1000.0 / static_cast<double>(bilder);
    state.counters["zu_ganz_wand"] = z.wand / bestzeit().wand;
    state.counters["zu_ganz_cpu"] = z.cpu / bestzeit().cpu;
}

void BM_ganz_dekodieren(benchmark::State& state) {
    const std::size_t frames = ganzer_durchlauf().messung.anzahl(); // makes the file first
    for (auto _ : state) {
        Durchlauf d = dekodiere_ganz(testdatei());
        bestzeit().wand = std::min(bestzeit().wand, d.zeiten.wand);
        bestzeit().cpu = std::min(bestzeit().cpu, d.zeiten.cpu);
    }
    state.counters["Frames"] = static_cast<double>(frames);
    state.counters["Sekunden_wand"] = bestzeit().wand;
    state.counters["Sekunden_cpu"] = bestzeit().cpu;
}

// Previews spread evenly over the file, all fetched in one call.
void vorschau_in_einem_aufruf(benchmark::State& state, const Messung& m) {
    const auto positionen = verteilt(m.anzahl(), state.range(0));
    Zeiten z;
    for (auto _ : state) {
        Uhr uhr;
        Vorschaubilder bilder = hole_vorschaubilder(m, positionen);
        z = uhr.stand();
        if (bilder.size() != positionen.size()) state.SkipWithError("Vorschaubilder fehlen");
    }
    berichte(state, z, state.range(0));
}

// Seeking mode.
void BM_vorschau_verteilt(benchmark::State& state) {
    vorschau_in_einem_aufruf(state, ganzer_durchlauf().messung);
}

// The same previews, one call each: every one opens the file and seeks on its own.
void BM_vorschau_einzeln(benchmark::State& state) {
    const Messung& m = ganzer_durchlauf().messung;
    const auto positionen = verteilt(m.anzahl(), state.range(0));
    Zeiten z;
    for (auto _ : state) {
        Uhr uhr;
        for (std::int64_t p : positionen)
            if (hole_vorschaubilder(m, {p}).size() != 1) state.SkipWithError("Vorschaubild fehlt");
        z = uhr.stand();
    }
    berichte(state, z, state.range(0));
}

// Without timestamps: one pass from the start up to the last wanted frame.
void BM_vorschau_ohne_zeitstempel(benchmark::State& state) {
    Messung m = ganzer_durchlauf().messung;
    m.pts[0] = -1;
    vorschau_in_einem_aufruf(state, m);
}

} // namespace

BENCHMARK(BM_ganz_dekodieren)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_vorschau_verteilt)->Arg(300)->Arg(30)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_vorschau_einzeln)->Arg(300)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_vorschau_ohne_zeitstempel)->Arg(300)->Unit(benchmark::kSecond)->Iterations(1);
