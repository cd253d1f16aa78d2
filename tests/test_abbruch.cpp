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
