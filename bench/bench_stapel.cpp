// A batch on the command line: 4 copies of a 2160p and of a 1080p H.264 clip, `rwt -q -j 1`
// against rwt's default number of files at once, run alternately so that both see the same load
// on the machine. The same again pinned to one processor (as `taskset -c 0` does), where the
// default must be no slower than one file at a time; there `-j 2` shows what a second file would
// cost. Wall ratios below 1 are gains; `gleiche_arbeit` is what they would be if the processors
// that one file at a time leaves idle were all that several files at once could win.
#include "klipps.h"
#include "rwt/lauf/reihe.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Uhr = std::chrono::steady_clock;

constexpr bench::Klipp K1080 = {"1080p25_20s", 1920, 1080, 500};
constexpr bench::Klipp K2160 = {"2160p25_5s", 3840, 2160, 125};
constexpr int KOPIEN = 4;

// Four copies of the clip (four files, not four names of one: the collector drops repeats),
// read once so that every run finds them in the page cache.
std::vector<std::string> kopien(const bench::Klipp& k) {
    const std::string& quelle = bench::klipp(k);
    const fs::path ordner = fs::path(quelle).parent_path() / (std::string("stapel_") + k.name);
    fs::create_directories(ordner);
    std::vector<std::string> pfade;
    for (int i = 1; i <= KOPIEN; ++i) {
        const fs::path ziel = ordner / ("kopie" + std::to_string(i) + ".mp4");
        if (!fs::exists(ziel) || fs::file_size(ziel) != fs::file_size(quelle))
            fs::copy_file(quelle, ziel, fs::copy_options::overwrite_existing);
        pfade.push_back(ziel.string());
        if (std::FILE* f = std::fopen(pfade.back().c_str(), "rb")) {
            char puffer[1 << 16];
            while (std::fread(puffer, 1, sizeof puffer, f) == sizeof puffer) {
            }
            std::fclose(f);
        }
    }
    return pfade;
}

struct Lauf {
    double sekunden = 0;
    double rechenzeit = 0; // user + system time of rwt and its threads
    int code = -1;
};

// rwt -q [jobs] files, its output thrown away; pinned to processor 0 when `ein_kern` is set.
Lauf rwt(const std::vector<std::string>& jobs, const std::vector<std::string>& dateien,
         bool ein_kern) {
    std::vector<std::string> argumente = {RWT_PROGRAMM, "-q"};
    argumente.insert(argumente.end(), jobs.begin(), jobs.end());
    argumente.insert(argumente.end(), dateien.begin(), dateien.end());
    std::vector<char*> argv;
    for (std::string& a : argumente)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const Uhr::time_point start = Uhr::now();
    const pid_t kind = fork();
    if (kind == 0) {
        if (ein_kern) {
            cpu_set_t satz;
            CPU_ZERO(&satz);
            CPU_SET(0, &satz);
            if (sched_setaffinity(0, sizeof satz, &satz) != 0) _exit(120);
        }
        const int leer = open("/dev/null", O_WRONLY);
        dup2(leer, 1);
        dup2(leer, 2);
        execv(argv[0], argv.data());
        _exit(121);
    }
    Lauf lauf;
    int status = 0;
    rusage verbrauch{};
    if (kind > 0 && wait4(kind, &status, 0, &verbrauch) == kind && WIFEXITED(status))
        lauf.code = WEXITSTATUS(status);
    auto s = [](const timeval& z) { return static_cast<double>(z.tv_sec) + z.tv_usec / 1e6; };
    lauf.rechenzeit = s(verbrauch.ru_utime) + s(verbrauch.ru_stime);
    lauf.sekunden = std::chrono::duration<double>(Uhr::now() - start).count();
    return lauf;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double minimum(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

// Args: the clip's height (1080 or 2160), and 1 to pin every run to one processor.
void BM_Stapel(benchmark::State& state) {
    const bench::Klipp& k = state.range(0) == 2160 ? K2160 : K1080;
    const bool ein_kern = state.range(1) != 0;
    const std::vector<std::string> dateien = kopien(k);
    std::vector<double> einzeln, standard, zwei, belegt;
    for (auto _ : state) {
        const Lauf a = rwt({"-j", "1"}, dateien, ein_kern);
        const Lauf b = rwt({}, dateien, ein_kern);
        einzeln.push_back(a.sekunden);
        standard.push_back(b.sekunden);
        belegt.push_back(a.rechenzeit / a.sekunden);
        if (ein_kern) {
            const Lauf c = rwt({"-j", "2"}, dateien, ein_kern);
            zwei.push_back(c.sekunden);
            if (c.code != a.code) state.SkipWithError("-j 2 gave another exit code");
        }
        if (a.code < 0 || a.code > 1 || b.code != a.code)
            state.SkipWithError("rwt failed or the exit codes differ");
    }
    const int kerne = ein_kern ? 1 : rwt::lauf::nutzbare_kerne();
    state.counters["kerne"] = kerne;
    // How many processors one file at a time already keeps busy, and so the ratio that several
    // files at once reach when they do the same work, spread over all processors. They can beat
    // it only by doing less: less waiting between a decoder's own threads.
    state.counters["j1_belegt"] = median(belegt);
    state.counters["gleiche_arbeit"] = std::min(1.0, median(belegt) / kerne);
    state.counters["standard_j"] =
        ein_kern ? rwt::lauf::_standard_jobs(1) : rwt::lauf::standard_jobs();
    state.counters["j1_s"] = median(einzeln);
    state.counters["standard_s"] = median(standard);
    state.counters["standard/j1_median"] = median(standard) / median(einzeln);
    state.counters["standard/j1_min"] = minimum(standard) / minimum(einzeln);
    if (ein_kern) state.counters["j2/j1_median"] = median(zwei) / median(einzeln);
}
BENCHMARK(BM_Stapel)
    ->Args({2160, 0})
    ->Args({1080, 0})
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_Stapel)
    ->Args({2160, 1})
    ->Args({1080, 1})
    ->Iterations(2)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
