// Translation is called for every shown text; it must stay a table look-up.
#include "rwt/sprache/sprache.h"

#include <benchmark/benchmark.h>

static void BM_t_mit_werten(benchmark::State& state) {
    rwt::sprache::setze("en");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            rwt::sprache::t("Nicht gefunden: {pfad}", {{"pfad", "/a/b/clip.mp4"}}));
    rwt::sprache::setze("de");
}
BENCHMARK(BM_t_mit_werten);

BENCHMARK_MAIN();
