// The window's user-interface thread: re-evaluating 20 analysed one-hour files after a setting
// changes must stay well under a second, and one paint of the change chart of a two-hour file
// at 50 fps costs one pass over the series, whatever the width of the canvas.
#ifdef RWT_MIT_FENSTER
#include "nur_dekodieren.h"
#include "oberflaeche/arbeit.h"
#include "oberflaeche/diagramm.h"
#include "oberflaeche/modelle.h"
#include "oberflaeche/plattform.h"
#include "rwt/analyse/anzeige.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <variant>
#include <vector>

namespace {

using namespace rwt;
using Uhr = std::chrono::steady_clock;

QApplication& anwendung() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "rwt_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Footage-like series: shots of 2 to 8 seconds with motion and noise, cuts, quiet passages and
// a repeat now and then.
std::shared_ptr<video::Messung> messung(std::size_t n, std::int64_t fps, unsigned saat) {
    std::mt19937 gen(saat);
    auto zufall = [&](double a, double b) { return a + (b - a) * (gen() / 4294967295.0); };
    auto m = std::make_shared<video::Messung>();
    m->info.fps = Bruch{fps};
    m->info.frames_geschaetzt = static_cast<std::int64_t>(n);
    m->aenderung.resize(n);
    m->mittel.resize(n);
    m->identisch.assign(n, false);
    m->schwarz.assign(n, false);
    m->keyframe.assign(n, false);
    m->intra.assign(n, false);
    m->frame_nr.resize(n);
    m->pts.resize(n);
    std::size_t k = 0;
    while (k < n) {
        const auto laenge = static_cast<std::size_t>(zufall(2, 8) * static_cast<double>(fps));
        const double bewegung = zufall(10, 30);
        for (std::size_t i = 0; i < laenge && k < n; ++i, ++k) {
            double s = i == 0 ? zufall(80, 150) : bewegung * zufall(0.8, 1.2);
            if (i > 0 && zufall(0, 1) < 0.003) s = zufall(0.0, 0.5);
            m->aenderung[k] = s;
            m->mittel[k] = s * 0.25;
            m->keyframe[k] = m->intra[k] = k % static_cast<std::size_t>(fps) == 0;
            m->frame_nr[k] = m->pts[k] = static_cast<std::int64_t>(k);
        }
    }
    m->aenderung[0] = m->mittel[0] = INFINITY;
    return m;
}

// What a sensitivity change costs the user-interface thread of a window that holds 20 analysed
// one-hour files at 25 fps: each result evaluated anew and its row of the file list set.
void BM_neu_auswerten_20_stunden(benchmark::State& state) {
    anwendung();
    std::vector<analyse::ErgebnisPtr> ergebnisse;
    oberflaeche::Dateimodell modell;
    for (int i = 0; i < 20; ++i) {
        auto e = std::make_shared<analyse::DateiErgebnis>("stunde" + std::to_string(i) + ".mp4",
                                                          messung(90000, 25, 7 + i));
        e->neu_auswerten({});
        ergebnisse.push_back(e);
        modell.fuege_an(i + 1, e->pfad);
    }
    int stufe = 0;
    double sekunden = 0;
    for (auto _ : state) {
        stufe = (stufe + 1) % 3;
        erkennung::Einstellungen e;
        e.empfindlichkeit = std::string(oberflaeche::STUFEN[static_cast<std::size_t>(stufe)]);
        const Uhr::time_point start = Uhr::now();
        for (std::size_t i = 0; i < ergebnisse.size(); ++i) {
            ergebnisse[i]->neu_auswerten(e);
            const analyse::StandPtr s = ergebnisse[i]->stand();
            modell.setze(static_cast<oberflaeche::ZeilenId>(i + 1), analyse::dauer_text(*s), "",
                         s->ergebnistext(), std::string(analyse::schluessel(s->status())));
        }
        sekunden += std::chrono::duration<double>(Uhr::now() - start).count();
    }
    // Below 1: the whole re-evaluation takes less than a second on the user-interface thread.
    state.counters["anteil_an_1_s"] = sekunden / static_cast<double>(state.iterations());
}
BENCHMARK(BM_neu_auswerten_20_stunden)->Unit(benchmark::kMillisecond)->Iterations(6);

// One paint of the chart for two hours at 50 fps, against one plain pass that only reads the
// series; the ratio stays small and the same for a narrow and a wide canvas.
void BM_diagramm_2_stunden(benchmark::State& state) {
    anwendung();
    const auto m = messung(360000, 50, 3);
    auto e = std::make_shared<analyse::DateiErgebnis>("zwei_stunden.mp4", m);
    e->neu_auswerten({});
    oberflaeche::Diagramm d;
    d.stand = e->stand();
    d.stellen = d.stand->stellen();
    if (!d.stellen.empty()) d.gewaehlt = d.stellen.front();
    d.farben = oberflaeche::diagrammfarben(false);
    d.klein = QApplication::font();
    const QSize groesse(static_cast<int>(state.range(0)), 150);
    QImage bild(groesse, QImage::Format_ARGB32_Premultiplied);

    Uhr::time_point start = Uhr::now();
    double summe = 0;
    for (int r = 0; r < 20; ++r)
        for (double v : m->aenderung)
            summe += v < 1e9 ? v : 0.0;
    benchmark::DoNotOptimize(summe);
    const double ein_durchgang = std::chrono::duration<double>(Uhr::now() - start).count() / 20;

    double sekunden = 0;
    for (auto _ : state) {
        bild.fill(Qt::white);
        start = Uhr::now();
        QPainter maler(&bild);
        oberflaeche::male_diagramm(maler, groesse, d);
        maler.end();
        sekunden += std::chrono::duration<double>(Uhr::now() - start).count();
    }
    const double je_bild = sekunden / static_cast<double>(state.iterations());
    state.counters["stellen"] = static_cast<double>(d.stellen.size());
    state.counters["mal_ein_durchgang"] = je_bild / ein_durchgang;
    state.counters["anteil_an_50_ms"] = je_bild / 0.050;
}
BENCHMARK(BM_diagramm_2_stunden)->Arg(600)->Arg(1500)->Arg(3000)->Unit(benchmark::kMillisecond);

// The window's analysis thread on the benchmark minute against a plain decode of it, alternated
// so that both see the same machine load: the ratio is the one the command line has to meet.
void BM_FensterAnalyseGegenDekodieren(benchmark::State& state) {
    const std::string& pfad = bench::schwenk_klipp();
    bench::nur_dekodieren(pfad); // the file in the page cache
    std::vector<double> dekodieren, fenster;
    for (auto _ : state) {
        Uhr::time_point start = Uhr::now();
        benchmark::DoNotOptimize(bench::nur_dekodieren(pfad));
        dekodieren.push_back(std::chrono::duration<double>(Uhr::now() - start).count());
        auto g = std::make_shared<oberflaeche::Geteilt>();
        g->arbeit_beginnt();
        start = Uhr::now();
        std::thread arbeiter([g, &pfad] {
            oberflaeche::arbeite(*g, {}, {{1, pfad}}, *g->beenden);
        });
        arbeiter.join();
        fenster.push_back(std::chrono::duration<double>(Uhr::now() - start).count());
        bool fertig = false;
        while (auto m = g->meldungen.nimm())
            if (auto* f = std::get_if<lauf::ereignis::Fertig>(&*m))
                fertig = f->ergebnis->stand()->auswertung() != nullptr;
        if (!fertig) state.SkipWithError("the analysis did not finish");
    }
    std::sort(dekodieren.begin(), dekodieren.end());
    std::sort(fenster.begin(), fenster.end());
    state.counters["fenster/dekodieren_min"] = fenster.front() / dekodieren.front();
    state.counters["fenster/dekodieren_median"] =
        fenster[fenster.size() / 2] / dekodieren[dekodieren.size() / 2];
}
BENCHMARK(BM_FensterAnalyseGegenDekodieren)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
#endif
