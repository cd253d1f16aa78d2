// What an HTML report costs on top of the analysis: `rwt --html` against `rwt -q` on clips with
// no spot, a few, a conversion pattern over the whole file, 400 repeats (more than a report
// shows pictures of), 2160p, intra-only ProRes and HEVC. The clips are made once with the ffmpeg
// program (noisy test pictures, so that decoding and PNG encoding both have real work) and kept
// in the temporary folder.
#include "starten.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Klipp {
    const char* name;
    const char* quelle; // lavfi source
    const char* filter; // complex filter graph on [0], or empty
    const char* kodierung;
};

// Frame F repeats F-1.
#define RWT_WDH(F, VOR)                                                                            \
    "split[a" #F "][b" #F "];[a" #F "][b" #F "]freezeframes=first=" #F ":last=" #F ":replace"      \
    "=" #VOR

const Klipp KLIPPS[] = {
    {"keine.mp4", "testsrc2=size=1920x1080:rate=25:duration=6,noise=alls=12:allf=t", "",
     "-c:v libx264 -preset veryfast -crf 20"},
    {"wenige.mp4", "testsrc2=size=1920x1080:rate=25:duration=12,noise=alls=12:allf=t",
     "[0]" RWT_WDH(100, 99) "," RWT_WDH(200, 199) "," RWT_WDH(201, 199),
     "-c:v libx264 -preset veryfast -crf 20"},
    {"muster.mp4", "testsrc2=size=1920x1080:rate=24:duration=16,noise=alls=12:allf=t", "[0]fps=30",
     "-c:v libx264 -preset veryfast -crf 20"},
    {"dicht.mp4", "testsrc2=size=1920x1080:rate=25:duration=16,noise=alls=12:allf=t", "[0]fps=50",
     "-c:v libx264 -preset veryfast -crf 20"},
    {"uhd.mp4", "testsrc2=size=3840x2160:rate=25:duration=6,noise=alls=12:allf=t",
     "[0]" RWT_WDH(60, 59), "-c:v libx264 -preset veryfast -crf 20"},
    {"prores.mov", "testsrc2=size=1920x1080:rate=25:duration=8,noise=alls=12:allf=t",
     "[0]" RWT_WDH(60, 59) "," RWT_WDH(130, 129), "-c:v prores_ks -profile:v 2"},
    {"hevc.mp4", "testsrc2=size=1920x1080:rate=25:duration=12,noise=alls=12:allf=t",
     "[0]" RWT_WDH(100, 99) "," RWT_WDH(200, 199),
     "-c:v libx265 -preset fast -crf 24 -x265-params log-level=error"},
};

const std::string& pfad(const Klipp& k) {
    static std::vector<std::string> pfade(std::size(KLIPPS));
    std::string& p = pfade[static_cast<std::size_t>(&k - KLIPPS)];
    if (p.empty()) {
        const fs::path ordner = fs::temp_directory_path() / "rwt-bench-html";
        fs::create_directories(ordner);
        p = (ordner / k.name).string();
        if (!fs::exists(p)) {
            const std::string teil = (ordner / (std::string("teil_") + k.name)).string();
            // Appended piece by piece: g++ 12 warns falsely on "…" + a temporary string.
            std::string befehl = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i '";
            befehl.append(k.quelle).append("'");
            if (*k.filter) befehl.append(" -filter_complex '").append(k.filter).append("'");
            befehl.append(" ").append(k.kodierung).append(" '").append(teil).append("'");
            std::fprintf(stderr, "Erzeuge %s ...\n", p.c_str());
            if (std::system(befehl.c_str()) != 0)
                throw std::runtime_error("Klipp nicht erzeugt: " + befehl);
            fs::rename(teil, p);
        }
    }
    return p;
}

double sekunden(const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    if (bench::rwt_still(args) < 0) throw std::runtime_error("rwt did not run");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Alternates both runs so that they see the same load; the ratio of the faster of each.
void BM_HtmlGegenRuhig(benchmark::State& state) {
    const Klipp& k = KLIPPS[state.range(0)];
    const std::string& video = pfad(k);
    const std::string bericht = (fs::temp_directory_path() / "rwt-bench-html" / "r.html").string();
    (void)sekunden({"-q", video}); // the file in the page cache
    double ruhig = 1e9, html = 1e9;
    for (auto _ : state) {
        ruhig = std::min(ruhig, sekunden({"-q", video}));
        html = std::min(html, sekunden({"-q", "--html", bericht, video}));
    }
    state.SetLabel(k.name);
    state.counters["q_s"] = ruhig;
    state.counters["html_s"] = html;
    state.counters["html/q"] = html / ruhig;
}
BENCHMARK(BM_HtmlGegenRuhig)
    ->DenseRange(0, static_cast<int>(std::size(KLIPPS)) - 1)
    ->Iterations(2)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
