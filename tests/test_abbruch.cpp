// Ctrl+C or a kill while rwt runs: the run ends at once with 2 and says so, erases its progress
// line, and leaves neither a temporary file nor a half-written report behind.
#include "hilfen/clip.h"
#include "hilfen/programm.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testhilfe::Lauf;
using testhilfe::Stoerung;

namespace {

const std::string LOESCHEN = "\r" + std::string(80, ' ') + "\r";

} // namespace

// rwt itself runs a thread that takes the signal while the main thread works on, so the suite
// runs under the thread sanitizer too.
TEST(NebenlaeufigAbbruch, SignalBeendetDenLaufOhneReste) {
    const std::string ordner = testhilfe::testordner() + "/abbruch";
    fs::create_directories(ordner);
    const std::string clip = ordner + "/clip.mkv", bericht = ordner + "/bericht.json";
    testhilfe::ClipOptionen o;
    o.encoder = "mpeg4";
    o.breite = 320;
    o.hoehe = 240;
    testhilfe::schreibe_clip(clip, o, 60, testhilfe::male_bewegung);

    auto zeigt_fortschritt = [](const std::string& fehler) {
        return fehler.find('%') != std::string::npos;
    };
    auto schreibt_bericht = [&](const std::string&) {
        return !testhilfe::vorlaeufige(ordner).empty();
    };
    struct Fall {
        std::string wann;
        int signal;
        std::string sprache;
        Stoerung langsam; // a slow disk holds rwt at the moment the signal is meant for
        std::function<bool(const std::string&)> bereit;
        std::string aus;
        std::string schluss;
    };
    const std::string status = "OK      clip.mkv  –  ";
    const Fall faelle[] = {
        {"while the clip is read",
         SIGINT,
         "en",
         {"clip.mkv", 0, -1, 100},
         zeigt_fortschritt,
         "",
         LOESCHEN + "Run cancelled (SIGINT).\n"},
        {"while the clip is read",
         SIGTERM,
         "de",
         {"clip.mkv", 0, -1, 100},
         zeigt_fortschritt,
         "",
         LOESCHEN + "Lauf abgebrochen (SIGTERM).\n"},
        {"while the report is written",
         SIGTERM,
         "de",
         {".tmp", 0, -1, 2000},
         schreibt_bericht,
         status + "Keine Freeze Frames\n",
         "Lauf abgebrochen (SIGTERM).\n"},
        {"while the report is written",
         SIGINT,
         "en",
         {".tmp", 0, -1, 2000},
         schreibt_bericht,
         status + "No freeze frames\n",
         "Run cancelled (SIGINT).\n"},
    };
    for (const Fall& f : faelle) {
        // An earlier report at the path must survive a cancelled run whole.
        std::ofstream(bericht) << "alt";
        Lauf lauf = testhilfe::rwt_mit_signal({"-q", "--json", bericht, clip}, f.sprache, f.signal,
                                              f.bereit, &f.langsam);
        const std::string fall = f.wann + " " + f.sprache + " " + std::to_string(f.signal);
        EXPECT_EQ(lauf.code, 2) << fall;
        EXPECT_TRUE(lauf.fehler.ends_with(f.schluss)) << fall << ": " << lauf.fehler;
        EXPECT_EQ(lauf.aus, f.aus) << fall;
        EXPECT_EQ(testhilfe::vorlaeufige(ordner), std::vector<std::string>{}) << fall;
        EXPECT_EQ(testhilfe::lies_datei(bericht), "alt") << fall;
    }
}

// A cancel while the reports are written leaves every earlier report as it was: none of the new
// ones takes its place before all of them are complete.
TEST(NebenlaeufigAbbruch, ZwischenZweiBerichtenBleibenAlleAlt) {
    const std::string ordner = testhilfe::testordner() + "/abbruch-berichte";
    fs::remove_all(ordner);
    fs::create_directories(ordner);
    const std::string clip = ordner + "/clip.mkv";
    testhilfe::ClipOptionen o;
    o.encoder = "mpeg4";
    o.breite = 160;
    o.hoehe = 96;
    testhilfe::schreibe_clip(clip, o, 20, testhilfe::male_bewegung);
    const std::vector<std::string> berichte = {ordner + "/r.html", ordner + "/r.csv",
                                               ordner + "/r.json", ordner + "/r.xml"};
    for (const std::string& bericht : berichte)
        std::ofstream(bericht) << "alt";
    // Each write of a temporary file takes a second: the signal comes once the first report is
    // complete and the second is being written (or, as it was, once the first took its place).
    const Stoerung langsam{".tmp", 0, -1, 1000};
    auto zweiter_bericht = [&](const std::string&) {
        return testhilfe::vorlaeufige(ordner).size() >= 2 ||
               testhilfe::lies_datei(berichte[0]) != "alt";
    };
    Lauf lauf = testhilfe::rwt_mit_signal({"-q", "--html", berichte[0], "--csv", berichte[1],
                                           "--json", berichte[2], "--marker", berichte[3], clip},
                                          "en", SIGINT, zweiter_bericht, &langsam);
    EXPECT_EQ(lauf.code, 2);
    EXPECT_TRUE(lauf.fehler.ends_with("Run cancelled (SIGINT).\n")) << lauf.fehler;
    EXPECT_EQ(lauf.fehler.find("saved"), std::string::npos) << lauf.fehler;
    for (const std::string& bericht : berichte)
        EXPECT_EQ(testhilfe::lies_datei(bericht), "alt") << bericht;
    EXPECT_EQ(testhilfe::vorlaeufige(ordner), std::vector<std::string>{});
}

// Ctrl+C or a kill in the moment the program loads, before any of its code runs, ends the run as
// a later one does: exit code 2 and the last line in the run's language, not the end by the
// signal itself.
TEST(NebenlaeufigAbbruch, SignalBeimStartEndetWieSpaeter) {
    const std::string ordner = testhilfe::testordner() + "/abbruch-start";
    fs::create_directories(ordner);
    const std::string clip = ordner + "/clip.mkv", bericht = ordner + "/bericht.json";
    testhilfe::ClipOptionen o;
    o.encoder = "mpeg4";
    o.breite = 160;
    o.hoehe = 96;
    testhilfe::schreibe_clip(clip, o, 20, testhilfe::male_bewegung);
    // A slow disk keeps the run going long after the signal.
    const Stoerung langsam{"clip.mkv", 0, -1, 100};
    struct Fall {
        int signal;
        std::string sprache, schluss;
    };
    const Fall faelle[] = {{SIGINT, "en", "Run cancelled (SIGINT).\n"},
                           {SIGTERM, "de", "Lauf abgebrochen (SIGTERM).\n"}};
    for (const Fall& f : faelle) {
        std::ofstream(bericht) << "alt";
        bool gehalten = false;
        Lauf lauf = testhilfe::rwt_signal_beim_start({"-q", "--json", bericht, clip}, f.sprache,
                                                     f.signal, gehalten, &langsam);
        ASSERT_TRUE(gehalten) << f.schluss;
        EXPECT_EQ(lauf.code, 2) << f.schluss;
        EXPECT_EQ(lauf.fehler, f.schluss);
        EXPECT_EQ(lauf.aus, "");
        EXPECT_EQ(testhilfe::lies_datei(bericht), "alt");
    }
}
