// What a user waits for: `rwt -q` on a minute of 1080p H.264 against a plain decode of the same
// file with the same decoder settings, and the evaluation's share beside the decoding.
#include "hilfen/clip.h"
#include "nur_dekodieren.h"
#include "rwt/erkennung/erkennung.h"
#include "rwt/video/intern.h"
#include "starten.h"

extern "C" {
#include <libavutil/log.h>
}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace rwt::video;
namespace ff = rwt::ff;
namespace fs = std::filesystem;
using Uhr = std::chrono::steady_clock;

constexpr int BREITE = 1920, HOEHE = 1080, FRAMES = 25 * 60;

// A steady pan over a fixed texture with a repeated frame every 97 frames: camera-like for the
// measurement, yet cheap to paint (one row copy per line).
class Schwenk {
public:
    Schwenk() : textur_(static_cast<std::size_t>(T_BREITE) * T_HOEHE) {
        std::uint32_t z = 0x2545f491u;
        for (auto& p : textur_) {
            z ^= z << 13;
            z ^= z >> 17;
            z ^= z << 5;
            p = static_cast<std::uint8_t>(z & 0xff);
        }
        // Box blurs across and down give smooth detail, like filmed surfaces.
        auto bei = [this](int x, int y) -> std::uint8_t& {
            return textur_[static_cast<std::size_t>(y) * T_BREITE + static_cast<std::size_t>(x)];
        };
        for (int pass = 0; pass < 3; ++pass) {
            for (int y = 0; y < T_HOEHE; ++y)
                for (int x = 1; x + 1 < T_BREITE; ++x)
                    bei(x, y) = static_cast<std::uint8_t>(
                        (bei(x, y) * 2 + bei(x - 1, y) + bei(x + 1, y)) / 4);
            for (int y = 1; y + 1 < T_HOEHE; ++y)
                for (int x = 0; x < T_BREITE; ++x)
                    bei(x, y) = static_cast<std::uint8_t>(
                        (bei(x, y) * 2 + bei(x, y - 1) + bei(x, y + 1)) / 4);
        }
        for (auto& p : textur_)
            p = static_cast<std::uint8_t>(16 + p * 219 / 255);
    }

    void male(int index, AVFrame* bild) const {
        const int bild_nr = index - index / 97; // frames 97, 194, ... repeat their predecessor
        const int dx = (bild_nr * 3) % (T_BREITE - BREITE), dy = (bild_nr / 2) % (T_HOEHE - HOEHE);
        for (int y = 0; y < HOEHE; ++y)
            std::copy_n(&textur_[static_cast<std::size_t>(y + dy) * T_BREITE + dx], BREITE,
                        bild->data[0] + static_cast<std::ptrdiff_t>(y) * bild->linesize[0]);
        for (int e = 1; e <= 2; ++e)
            for (int y = 0; y < HOEHE / 2; ++y)
                std::fill_n(bild->data[e] + static_cast<std::ptrdiff_t>(y) * bild->linesize[e],
                            BREITE / 2, static_cast<std::uint8_t>(128));
    }

private:
    static constexpr int T_BREITE = 2 * BREITE, T_HOEHE = HOEHE + 400;
    std::vector<std::uint8_t> textur_;
};

// The clip is made once and kept in the temporary folder between runs.
const std::string& klipp() {
    static const std::string pfad = [] {
        av_log_set_level(AV_LOG_ERROR);
        const fs::path ordner = fs::temp_directory_path() / "rwt-bench-klipps";
        fs::create_directories(ordner);
        const std::string p = (ordner / "schwenk_1080p25_60s.mp4").string();
        const std::string teil = (ordner / "schwenk_1080p25_60s.teil.mp4").string();
        if (!fs::exists(p)) {
            testhilfe::ClipOptionen o;
            o.encoder = "libx264";
            o.breite = BREITE;
            o.hoehe = HOEHE;
            o.gop = 50;
            o.b_frames = 2;
            o.encoder_optionen = {
                {"preset", "ultrafast"}, {"crf", "20"}, {"x264-params", "threads=2"}};
            std::fprintf(stderr, "Erzeuge %s ...\n", p.c_str());
            const Schwenk schwenk;
            testhilfe::schreibe_clip(teil, o, FRAMES,
                                     [&](int i, AVFrame* bild) { schwenk.male(i, bild); });
            fs::rename(teil, p);
        }
        return p;
    }();
    return pfad;
}

template <typename F> double sekunden(F&& f) {
    const Uhr::time_point start = Uhr::now();
    f();
    return std::chrono::duration<double>(Uhr::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double minimum(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

// Alternates both so that they see the same machine load; b/a is rwt -q over the decode.
void BM_RwtGegenDekodieren(benchmark::State& state) {
    const std::string& pfad = klipp();
    bench::nur_dekodieren(pfad); // the file in the page cache
    std::vector<double> a, b;
    for (auto _ : state) {
        std::int64_t frames = 0;
        a.push_back(sekunden([&] { frames = bench::nur_dekodieren(pfad); }));
        int code = -1;
        b.push_back(sekunden([&] { code = bench::rwt_still({"-q", pfad}); }));
        if (frames != FRAMES || code != 1) state.SkipWithError("unexpected frames or exit code");
    }
    state.counters["dekodieren_s"] = median(a);
    state.counters["rwt_q_s"] = median(b);
    state.counters["b/a_min"] = minimum(b) / minimum(a);
    state.counters["b/a_median"] = median(b) / median(a);
}
BENCHMARK(BM_RwtGegenDekodieren)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

// The evaluation of the measured minute against its decoding: what the analysis adds after
// measuring.
void BM_AuswertungNebenDemDekodieren(benchmark::State& state) {
    const std::string& pfad = klipp();
    const double dekodieren = sekunden([&] { bench::nur_dekodieren(pfad); });
    const Messung m = messe(pfad);
    std::vector<double> zeiten;
    for (auto _ : state) {
        zeiten.push_back(
            sekunden([&] { benchmark::DoNotOptimize(rwt::erkennung::werte_aus(m, {})); }));
    }
    state.counters["auswertung_ms"] = median(zeiten) * 1e3;
    state.counters["auswertung/dekodieren"] = median(zeiten) / dekodieren;
}
BENCHMARK(BM_AuswertungNebenDemDekodieren)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

const std::string& bench::schwenk_klipp() {
    return klipp();
}
