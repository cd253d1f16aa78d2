// Several files at once (-j): the same listing, reports and exit code as one at a time, listings in
// the order of the files, at most N at work, one progress line over all, and a signal that ends
// every running analysis at once.
#include "hilfen/clip.h"
#include "hilfen/programm.h"
#include "hilfen/szenen.h"
#include "kommandozeile/stapel.h"
#include "rwt/basis/text.h"
#include "rwt/lauf/reihe.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numeric>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace rwt::kommandozeile;
using namespace rwt::lauf;
using testhilfe::Lauf;

namespace {

const std::string LOESCHEN = "\r" + std::string(80, ' ') + "\r";

// A lossless pan of `frames` frames in which the frames in `wiederholt` repeat the one before.
void schreibe_fahrt(const std::string& pfad, int frames, const std::set<int>& wiederholt) {
    testhilfe::ClipOptionen o;
    o.encoder = "ffv1";
    o.breite = 160;
    o.hoehe = 120;
    std::vector<int> bild(static_cast<std::size_t>(frames));
    for (int i = 0, nr = 0; i < frames; ++i)
        bild[static_cast<std::size_t>(i)] = wiederholt.count(i) ? nr : ++nr;
    testhilfe::schreibe_clip(pfad, o, frames, [&](int i, AVFrame* b) {
        testhilfe::male_kamerafahrt(bild[static_cast<std::size_t>(i)], b);
    });
}

// Five files in the order given on the command line, and a missing one: the first is the longest,
// so that later files finish before it when several run at once.
const std::vector<std::string>& stapel() {
    static const std::vector<std::string> dateien = [] {
        av_log_set_level(AV_LOG_ERROR);
        const std::string ordner = testhilfe::testordner() + "/stapel";
        fs::create_directories(ordner);
        std::set<int> halt;
        for (int i = 60; i < 75; ++i)
            halt.insert(i);
        schreibe_fahrt(ordner + "/1-lang.mkv", 300, {50, 120, 121, 200});
        schreibe_fahrt(ordner + "/2-kurz.mkv", 20, {});
        std::ofstream(ordner + "/3-kaputt.mp4") << "Dies ist kein Video.\n";
        schreibe_fahrt(ordner + "/4-halt.avi", 120, halt);
        schreibe_fahrt(ordner + "/5-mittel.mkv", 100, {30});
        return std::vector<std::string>{ordner + "/1-lang.mkv",   ordner + "/2-kurz.mkv",
                                        ordner + "/3-kaputt.mp4", ordner + "/4-halt.avi",
                                        ordner + "/5-mittel.mkv", ordner + "/6-fehlt.mkv"};
    }();
    return dateien;
}

std::string ersetze(std::string text, const std::string& was, const std::string& durch) {
    for (std::size_t stelle = 0; (stelle = text.find(was, stelle)) != std::string::npos;
         stelle += durch.size())
        text.replace(stelle, was.size(), durch);
    return text;
}

// A report without the moment it was written and the time each file took, which differ between
// any two runs.
std::string ohne_zeitpunkt(const std::string& bericht) {
    static const std::regex zeitpunkt("\"erstellt\": \"[^\"]*\"|\"analysedauer_s\": [0-9.]+|"
                                      "<title>[^<]*</title>|<div class=\"leise\">[^<]*</div>");
    return std::regex_replace(bericht, zeitpunkt, "ZEITPUNKT");
}

// Where two long texts first differ, with a little of each around it; empty when they are equal.
std::string unterschied(const std::string& a, const std::string& b) {
    if (a == b) return {};
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const std::size_t stelle = static_cast<std::size_t>(ia - a.begin());
    const std::size_t von = stelle > 80 ? stelle - 80 : 0;
    return "at byte " + std::to_string(stelle) + ":\n" + a.substr(von, 200) + "\n---\n" +
           b.substr(von, 200);
}

} // namespace

TEST(Stapel, StandardAusDerZahlDerKerne) {
    const std::pair<int, int> faelle[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {8, 4}, {64, 4}};
    for (const auto& [kerne, jobs] : faelle)
        EXPECT_EQ(_standard_jobs(kerne), jobs) << kerne;
    EXPECT_GE(nutzbare_kerne(), 1);
    EXPECT_LE(standard_jobs(), nutzbare_kerne());
}

TEST(Stapel, GesamtzeileBleibtAufEinerZeile) {
    const std::string lang(70, 'x');
    struct Fall {
        std::size_t fertig, dateien;
        std::vector<std::string> namen;
        long prozent;
        std::string erwartet;
    };
    const Fall faelle[] = {
        {0, 3, {"a.mp4"}, 0, "  0/3  a.mp4 …   0%   "},
        {1, 12, {"a.mp4", "b.mov"}, 42, "  1/12  a.mp4, b.mov …  42%   "},
        {3, 3, {}, 100, "  3/3 … 100%   "},
        // A long name takes what the short one leaves, and is cut with an ellipsis.
        {0, 2, {"kurz.mp4", lang}, 7, "  0/2  kurz.mp4, " + std::string(44, 'x') + "… …   7%   "},
        {0,
         4,
         {lang, lang},
         7,
         "  0/4  " + std::string(25, 'x') + "…, " + std::string(26, 'x') + "… …   7%   "},
        // Names that would get fewer than 8 characters each are counted instead.
        {10,
         99,
         {lang, lang, lang, lang, lang, lang, lang, lang},
         55,
         "  10/99  " + std::string(7, 'x') + "…, " + std::string(7, 'x') + "…, " +
             std::string(7, 'x') + "…, " + std::string(8, 'x') + "…, " + std::string(8, 'x') +
             "… +3 …  55%   "},
    };
    for (const Fall& f : faelle) {
        const std::string zeile = _gesamtzeile(f.fertig, f.dateien, f.namen, f.prozent);
        EXPECT_EQ(zeile, f.erwartet);
        EXPECT_LE(rwt::anzeigebreite(zeile), 72u) << zeile;
    }
    // Wide characters take two columns each: such names get half as many characters.
    const std::string cjk =
        "\u96ea\u666f\u8a66\u5199\u96ea\u666f\u8a66\u5199\u96ea\u666f\u8a66\u5199";
    const std::string emoji = "\U0001F3AC\U0001F3AC\U0001F3AC\U0001F3AC\U0001F3AC\U0001F3AC"
                              "\U0001F3AC\U0001F3AC\U0001F3AC\U0001F3AC.mp4";
    for (const std::vector<std::string>& namen :
         {std::vector<std::string>{cjk + ".mov", emoji, cjk + cjk, emoji},
          std::vector<std::string>{cjk + cjk + cjk}}) {
        const std::string zeile = _gesamtzeile(0, 4, namen, 5);
        EXPECT_LE(rwt::anzeigebreite(zeile), 72u) << zeile;
        // The room is still used: a cut name leaves at most the half of a wide character.
        EXPECT_GE(rwt::anzeigebreite(zeile), 72u - namen.size()) << zeile;
    }
    // A wide name that fits keeps every character.
    EXPECT_EQ(_gesamtzeile(0, 4, {"a.mp4", emoji}, 5), "  0/4  a.mp4, " + emoji + " …   5%   ");
    // Names are counted in characters, and not cut inside one.
    const std::string umlaute = "Überblendung-äöü-" + std::string(60, 'o') + ".mov";
    const std::string zeile = _gesamtzeile(0, 2, {umlaute, "b.mp4"}, 0);
    EXPECT_TRUE(zeile.starts_with("  0/2  Überblendung-äöü-o")) << zeile;
    EXPECT_NE(zeile.find("…, b.mp4 …"), std::string::npos) << zeile;
}

TEST(NebenlaeufigStapel, ReiheFolgtDenDateienUndHoechstensNArbeiten) {
    for (const int jobs : {1, 2, 3, 8}) {
        constexpr std::size_t ANZAHL = 12;
        std::atomic<int> gleichzeitig{0}, hoechstens{0};
        std::vector<int> erledigt(ANZAHL, 0); // written by the work, read by fertig
        std::vector<std::size_t> reihe;
        const std::thread::id aufrufer = std::this_thread::get_id();
        bool anderer_faden = false;
        der_reihe_nach(
            ANZAHL, jobs,
            {.arbeit =
                 [&](std::size_t i) {
                     const int jetzt = ++gleichzeitig;
                     int bisher = hoechstens.load();
                     while (jetzt > bisher && !hoechstens.compare_exchange_weak(bisher, jetzt)) {
                     }
                     // Earlier files take longer, so later ones finish first.
                     std::this_thread::sleep_for(std::chrono::milliseconds(2 * (ANZAHL - i)));
                     erledigt[i] = 1;
                     --gleichzeitig;
                 },
             .fertig =
                 [&](std::size_t i) {
                     EXPECT_EQ(erledigt[i], 1);
                     anderer_faden = anderer_faden || std::this_thread::get_id() != aufrufer;
                     reihe.push_back(i);
                 }});
        std::vector<std::size_t> erwartet(ANZAHL);
        for (std::size_t i = 0; i < ANZAHL; ++i)
            erwartet[i] = i;
        EXPECT_EQ(reihe, erwartet) << jobs;
        EXPECT_FALSE(anderer_faden) << jobs;
        EXPECT_LE(hoechstens.load(), jobs);
        if (jobs > 1) {
            EXPECT_GE(hoechstens.load(), 2) << jobs;
        }
    }
}

TEST(NebenlaeufigStapel, FertigeDateiWirdGezeigtWaehrendSpaetereNochLaufen) {
    // File 1 only ends once file 0 has been shown: the batch must not wait for all of them.
    std::mutex sperre;
    std::condition_variable gezeigt_signal;
    bool null_gezeigt = false;
    bool eins_sah_es = false;
    der_reihe_nach(3, 2,
                   {.arbeit =
                        [&](std::size_t i) {
                            if (i != 1) return;
                            std::unique_lock<std::mutex> halt(sperre);
                            eins_sah_es = gezeigt_signal.wait_for(halt, std::chrono::seconds(10),
                                                                  [&] { return null_gezeigt; });
                        },
                    .fertig =
                        [&](std::size_t i) {
                            if (i != 0) return;
                            const std::lock_guard<std::mutex> halt(sperre);
                            null_gezeigt = true;
                            gezeigt_signal.notify_all();
                        }});
    EXPECT_TRUE(eins_sah_es);
}

TEST(NebenlaeufigStapel, FehlerEndetDenStapel) {
    for (const int jobs : {1, 3}) {
        std::atomic<std::size_t> begonnen{0};
        std::vector<std::size_t> gezeigt;
        try {
            der_reihe_nach(50, jobs,
                           {.arbeit =
                                [&](std::size_t i) {
                                    ++begonnen;
                                    if (i == 4) throw std::runtime_error("kaputt");
                                    std::this_thread::sleep_for(
                                        std::chrono::milliseconds(i < 4 ? 1 : 20));
                                },
                            .fertig = [&](std::size_t i) { gezeigt.push_back(i); }});
            ADD_FAILURE() << "no failure came back";
        } catch (const std::runtime_error& f) {
            EXPECT_STREQ(f.what(), "kaputt");
        }
        EXPECT_EQ(gezeigt, (std::vector<std::size_t>{0, 1, 2, 3})) << jobs;
        // What ran when the failure came is finished; the rest is never begun.
        EXPECT_LT(begonnen.load(), 50u) << jobs;
    }
}

// Work that finds no free handle while others hold them waits for one of them to end and runs
// again, ahead of the work not yet begun, so every index gets its turn; where nothing else runs
// (no handle at all), the lack stands as the result and the batch still ends.
TEST(NebenlaeufigStapel, MangelWartetAufEinEndeUndVersuchtEsNochmal) {
    constexpr std::size_t ANZAHL = 12;
    for (const int plaetze : {2, 0}) {
        std::mutex sperre;
        int frei = plaetze;
        std::vector<int> versuche(ANZAHL, 0);
        std::vector<char> mangel(ANZAHL, 0);
        std::vector<std::size_t> reihe;
        der_reihe_nach(ANZAHL, 4,
                       {.arbeit =
                            [&](std::size_t i) {
                                {
                                    const std::lock_guard<std::mutex> halt(sperre);
                                    ++versuche[i];
                                    mangel[i] = frei == 0;
                                    if (mangel[i]) return;
                                    --frei;
                                }
                                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                const std::lock_guard<std::mutex> halt(sperre);
                                ++frei;
                            },
                        .mangel =
                            [&](std::size_t i) {
                                const std::lock_guard<std::mutex> halt(sperre);
                                return mangel[i] != 0;
                            },
                        .fertig = [&](std::size_t i) { reihe.push_back(i); }});
        std::vector<std::size_t> erwartet(ANZAHL);
        std::iota(erwartet.begin(), erwartet.end(), std::size_t{0});
        EXPECT_EQ(reihe, erwartet) << plaetze;
        EXPECT_EQ(std::count(mangel.begin(), mangel.end(), 1), plaetze > 0 ? 0 : 12) << plaetze;
        EXPECT_TRUE(std::all_of(versuche.begin(), versuche.end(), [](int n) { return n >= 1; }));
        // Once the batch has learnt how many the system serves, it no longer runs into the
        // limit: the first files that found none are all that try twice.
        if (plaetze > 0) {
            EXPECT_LE(std::accumulate(versuche.begin(), versuche.end(), 0),
                      static_cast<int>(ANZAHL) + 4)
                << ::testing::PrintToString(versuche);
        }
    }
}

// Work that began beside other work and ran short only after that had ended was starved by it
// all the same: it runs again, and only a lack on a run that had the system to itself stands.
TEST(NebenlaeufigStapel, MangelNachDemEndeDerAnderenZaehltNichtAlsAllein) {
    for (const bool immer : {false, true}) {
        std::atomic<bool> anderes_fertig{false};
        std::vector<int> versuche(2, 0);
        std::vector<char> mangel(2, 0);
        der_reihe_nach(2, 2,
                       {.arbeit =
                            [&](std::size_t i) {
                                ++versuche[i];
                                if (i == 1) {
                                    anderes_fertig = true;
                                    return;
                                }
                                while (!anderes_fertig)
                                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                mangel[0] = immer || versuche[0] == 1;
                            },
                        .mangel = [&](std::size_t i) { return mangel[i] != 0; }});
        EXPECT_EQ(versuche[0], 2) << immer;
        EXPECT_EQ(mangel[0], immer ? 1 : 0);
        EXPECT_EQ(versuche[1], 1);
    }
}

TEST(NebenlaeufigStapel, GleicheAusgabeBerichteUndCodeWieEinzeln) {
    const std::vector<std::string>& dateien = stapel();
    const std::string basis = testhilfe::testordner() + "/stapel-berichte";
    struct Ergebnis {
        Lauf lauf;
        std::string json = {}, csv = {}, html = {};
    };
    auto laufe = [&](const std::string& jobs, const std::vector<std::string>& schalter) {
        const std::string ordner = basis + "/j" + jobs;
        fs::create_directories(ordner);
        std::vector<std::string> argumente = {"-j", jobs};
        argumente.insert(argumente.end(), schalter.begin(), schalter.end());
        for (const char* endung : {".json", ".csv", ".html"})
            argumente.insert(argumente.end(),
                             {std::string("--") + (endung + 1), ordner + "/bericht" + endung});
        argumente.insert(argumente.end(), dateien.begin(), dateien.end());
        Ergebnis e{testhilfe::rwt_starten(argumente, "en")};
        e.lauf.fehler = ersetze(e.lauf.fehler, ordner, "ORDNER");
        e.json = ohne_zeitpunkt(testhilfe::lies_datei(ordner + "/bericht.json"));
        e.csv = testhilfe::lies_datei(ordner + "/bericht.csv");
        e.html = ohne_zeitpunkt(testhilfe::lies_datei(ordner + "/bericht.html"));
        return e;
    };
    for (const std::vector<std::string>& schalter :
         {std::vector<std::string>{"-s", "-b"}, std::vector<std::string>{"-q"}}) {
        const Ergebnis einzeln = laufe("1", schalter);
        // All kinds of result are in the batch, listed in the order of the files.
        EXPECT_EQ(einzeln.lauf.code, 2);
        std::vector<std::string> status;
        std::istringstream zeilen(einzeln.lauf.aus);
        for (std::string z; std::getline(zeilen, z);)
            if (!z.starts_with(" ")) status.push_back(z.substr(0, z.find("  –  ")));
        EXPECT_EQ(status, (std::vector<std::string>{"FREEZE  1-lang.mkv", "OK      2-kurz.mkv",
                                                    "ERROR   3-kaputt.mp4", "OK      4-halt.avi",
                                                    "FREEZE  5-mittel.mkv"}))
            << einzeln.lauf.aus;
        EXPECT_NE(einzeln.html.find("<img"), std::string::npos);
        for (const std::string jobs : {"2", "3", "8"}) {
            const Ergebnis mehrere = laufe(jobs, schalter);
            EXPECT_EQ(mehrere.lauf.code, einzeln.lauf.code) << jobs;
            EXPECT_EQ(mehrere.lauf.aus, einzeln.lauf.aus) << jobs;
            EXPECT_EQ(mehrere.lauf.fehler, einzeln.lauf.fehler) << jobs;
            EXPECT_EQ(unterschied(mehrere.json, einzeln.json), "") << jobs;
            EXPECT_EQ(unterschied(mehrere.csv, einzeln.csv), "") << jobs;
            EXPECT_EQ(unterschied(mehrere.html, einzeln.html), "") << jobs;
        }
    }
    // Without -j the default does the same.
    Lauf standard =
        testhilfe::rwt_starten({"-q", dateien[0], dateien[1], dateien[2], dateien[4]}, "en");
    Lauf eins = testhilfe::rwt_starten(
        {"-q", "--jobs=1", dateien[0], dateien[1], dateien[2], dateien[4]}, "en");
    EXPECT_EQ(standard.code, 2);
    EXPECT_EQ(standard.aus, eins.aus);
    EXPECT_EQ(standard.fehler, eins.fehler);
}

TEST(NebenlaeufigStapel, EineFortschrittszeileUeberAlleDateien) {
    const std::vector<std::string>& dateien = stapel();
    // A slow disk keeps the files running side by side.
    const testhilfe::Stoerung langsam{".mkv", 0, -1, 10};
    std::vector<std::string> argumente = {"-q", "-j", "3"};
    argumente.insert(argumente.end(), dateien.begin(), dateien.end() - 1);
    Lauf lauf = testhilfe::rwt_mit_signal(argumente, "de", 0, nullptr, &langsam);
    EXPECT_EQ(lauf.code, 2);
    EXPECT_EQ(lauf.aus, testhilfe::rwt_starten({"-q", "-j", "1", dateien[0], dateien[1], dateien[2],
                                                dateien[3], dateien[4]})
                            .aus);
    // Only overall lines and their erasure, and the line is gone at the end.
    const std::string name = "[1-5]-[a-z]+\\.(mkv|avi|mp4)";
    const std::regex muster("((\\r  [0-5]/5(  " + name + "(, " + name +
                            "){0,2})? … [ 0-9]{2}[0-9]%   )|\\r {80}\\r)+");
    EXPECT_TRUE(std::regex_match(lauf.fehler, muster)) << lauf.fehler;
    EXPECT_TRUE(lauf.fehler.ends_with(LOESCHEN)) << lauf.fehler;
    EXPECT_NE(lauf.fehler.find(".mkv, "), std::string::npos) << lauf.fehler;
}

TEST(NebenlaeufigStapel, SignalBeendetAlleLaufendenDateien) {
    const std::string ordner = testhilfe::testordner() + "/stapel-abbruch";
    fs::create_directories(ordner);
    std::vector<std::string> klipps;
    for (int i = 1; i <= 4; ++i) {
        klipps.push_back(ordner + "/x" + std::to_string(i) + ".mkv");
        schreibe_fahrt(klipps.back(), 120, {});
    }
    const std::string bericht = ordner + "/bericht.json";
    const testhilfe::Stoerung langsam{".mkv", 0, -1, 100};
    struct Fall {
        int signal;
        std::string sprache, schluss;
    };
    for (const Fall& f : {Fall{SIGINT, "en", "Run cancelled (SIGINT).\n"},
                          Fall{SIGTERM, "de", "Lauf abgebrochen (SIGTERM).\n"}}) {
        std::ofstream(bericht) << "alt";
        std::vector<std::string> argumente = {"-j", "3", "--json", bericht};
        argumente.insert(argumente.end(), klipps.begin(), klipps.end());
        auto drei_laufen = [](const std::string& fehler) {
            return fehler.find("x1.mkv, x2.mkv, x3.mkv") != std::string::npos;
        };
        Lauf lauf =
            testhilfe::rwt_mit_signal(argumente, f.sprache, f.signal, drei_laufen, &langsam);
        EXPECT_EQ(lauf.code, 2) << f.schluss;
        EXPECT_NE(lauf.fehler.find("x1.mkv, x2.mkv, x3.mkv"), std::string::npos) << lauf.fehler;
        EXPECT_TRUE(lauf.fehler.ends_with(LOESCHEN + f.schluss)) << lauf.fehler;
        EXPECT_EQ(lauf.aus, "");
        EXPECT_GE(lauf.sekunden_nach_signal, 0.0);
        EXPECT_LT(lauf.sekunden_nach_signal, 1.0);
        EXPECT_EQ(testhilfe::vorlaeufige(ordner), std::vector<std::string>{});
        EXPECT_EQ(testhilfe::lies_datei(bericht), "alt");
    }
}
