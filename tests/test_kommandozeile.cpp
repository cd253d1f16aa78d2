#include "hilfen/clip.h"
#include "hilfen/programm.h"
#include "hilfen/szenen.h"
#include "hilfen/umgebung.h"
#include "kommandozeile/kommandozeile.h"
#include "kommandozeile/konsole.h"
#include "kommandozeile/parser.h"
#include "rwt/basis/text.h"
#include "rwt/lizenzen/lizenzen.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/sprache.h"

#include "hilfen/sprache_zurueck.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace rwt::kommandozeile;
using testhilfe::Lauf;
using testhilfe::rwt_starten;
namespace fs = std::filesystem;

namespace {

using Liste = std::vector<std::string>;

struct MitSprache : testhilfe::SpracheZurueck {};

// The parsed options in one line, so that a table row can state them compactly.
std::string beschreibe(const Optionen& o) {
    std::string text = "pfade=[";
    for (std::size_t i = 0; i < o.pfade.size(); ++i)
        text += (i ? "|" : "") + o.pfade[i];
    text += "] e=" + o.empfindlichkeit;
    for (auto [an, name] : {std::pair{o.standbilder, " s"},
                            {o.beheben, " b"},
                            {o.ruhig, " q"},
                            {o.gui, " gui"},
                            {o.lizenzen, " lizenzen"}})
        if (an) text += name;
    for (const auto& [format, pfad] : o.berichte)
        text += " " + format + "=" + pfad;
    if (o.sprache) text += " sprache=" + *o.sprache;
    for (const std::string& marker : o.marker)
        text += " marker=" + marker;
    if (o.jobs) text += " j=" + std::to_string(*o.jobs);
    return text;
}

// A folder for one test with a short clean video in it.
struct Ablage {
    std::string ordner;
    std::string video;
    explicit Ablage(const std::string& name) {
        ordner = testhilfe::testordner() + "/kz-" + name;
        fs::create_directories(ordner);
        video = ordner + "/clip.mp4";
        testhilfe::ClipOptionen o;
        o.encoder = "mpeg4";
        testhilfe::schreibe_clip(video, o, 8, testhilfe::male_bewegung);
    }
};

const std::string AUFRUF = "usage: rwt ";

} // namespace

TEST_F(MitSprache, ParserTabelle) {
    rwt::sprache::setze("de");
    // Expected: the options as beschreibe() gives them, or "!" and the error line's message.
    const std::vector<std::pair<Liste, std::string>> faelle = {
        {{}, "pfade=[] e=normal"},
        {{"a.mp4", "b dir", "-s"}, "pfade=[a.mp4|b dir] e=normal s"},
        {{"-s", "a", "b"}, "pfade=[a|b] e=normal s"},
        {{"a", "-s", "b"}, "!unrecognized arguments: b"},
        {{"a", "--html", "r", "b", "c"}, "!unrecognized arguments: b c"},
        {{"-e", "hoch", "a"}, "pfade=[a] e=hoch"},
        {{"-ehoch"}, "pfade=[] e=hoch"},
        {{"--marker", "a.edl", "x", "--marker=b.XML"},
         "pfade=[x] e=normal marker=a.edl marker=b.XML"},
        {{"-e=gering"}, "pfade=[] e=gering"},
        {{"--empfindlichkeit=gering"}, "pfade=[] e=gering"},
        {{"--empf", "hoch"}, "pfade=[] e=hoch"},
        {{"--e=hoch", "-e", "normal"}, "pfade=[] e=normal"},
        {{"--st", "--r", "--be", "--g", "--l"}, "pfade=[] e=normal s b q gui lizenzen"},
        {{"-sqb"}, "pfade=[] e=normal s b q"},
        {{"-sehoch", "x"}, "pfade=[x] e=hoch s"},
        {{"-se", "gering"}, "pfade=[] e=gering s"},
        {{"--html", "r", "--csv=c.CSV", "--js", "j", "x"},
         "pfade=[x] e=normal csv=c.CSV html=r json=j"},
        {{"--html=--gui"}, "pfade=[] e=normal html=--gui"},
        {{"--spr", "en"}, "pfade=[] e=normal sprache=en"},
        {{"--sprache", "de", "--sprache=en"}, "pfade=[] e=normal sprache=en"},
        {{"--", "-s", "--html"}, "pfade=[-s|--html] e=normal"},
        {{"a", "--", "b", "--"}, "pfade=[a|b|--] e=normal"},
        {{"-", "-5", "-.5", "-mein clip.mp4"}, "pfade=[-|-5|-.5|-mein clip.mp4] e=normal"},
        {{"--s"}, "!ambiguous option: --s could match --standbilder, --sprache"},
        {{"--h"}, "!ambiguous option: --h could match --help, --html"},
        {{"--j", "2"}, "!ambiguous option: --j could match --json, --jobs"},
        {{"-j", "3", "a"}, "pfade=[a] e=normal j=3"},
        {{"-qj2"}, "pfade=[] e=normal q j=2"},
        {{"--jobs=007", "--jo", "+1024"}, "pfade=[] e=normal j=1024"},
        {{"-j", "0"}, "!argument -j/--jobs: invalid value: '0' (a whole number from 1 to 1024)"},
        {{"-j", "-2"}, "!argument -j/--jobs: invalid value: '-2' (a whole number from 1 to 1024)"},
        {{"-j", "1025"},
         "!argument -j/--jobs: invalid value: '1025' (a whole number from 1 to 1024)"},
        {{"-j", "99999999999"},
         "!argument -j/--jobs: invalid value: '99999999999' (a whole number from 1 to 1024)"},
        {{"-jzwei"}, "!argument -j/--jobs: invalid value: 'zwei' (a whole number from 1 to 1024)"},
        {{"-j", "2.5"},
         "!argument -j/--jobs: invalid value: '2.5' (a whole number from 1 to 1024)"},
        {{"-j"}, "!argument -j/--jobs: expected one argument"},
        {{"-e", "xx"},
         "!argument -e/--empfindlichkeit: invalid choice: 'xx' (choose from 'gering', 'normal', "
         "'hoch')"},
        {{"-e", "HOCH"},
         "!argument -e/--empfindlichkeit: invalid choice: 'HOCH' (choose from 'gering', 'normal', "
         "'hoch')"},
        {{"--sprache", "xx"}, "!argument --sprache: invalid choice: 'xx' (choose from 'de', 'en')"},
        {{"-e"}, "!argument -e/--empfindlichkeit: expected one argument"},
        {{"-e", "-s"}, "!argument -e/--empfindlichkeit: expected one argument"},
        {{"--html", "--", "x"}, "!argument --html: expected one argument"},
        {{"a", "--json"}, "!argument --json: expected one argument"},
        {{"-sx"}, "!argument -s/--standbilder: ignored explicit argument 'x'"},
        {{"--gui=1"}, "!argument --gui: ignored explicit argument '1'"},
        // An unknown option does not end the group of paths that has not begun yet.
        {{"--bogus", "a", "-x"}, "!unrecognized arguments: --bogus -x"},
        {{"-s", "--bogus=1"}, "!unrecognized arguments: --bogus=1"},
        {{"\xff", "-e", "\xfe"},
         "!argument -e/--empfindlichkeit: invalid choice: '\xfe' (choose from 'gering', "
         "'normal', 'hoch')"},
    };
    const Parser parser = _parser();
    const std::string aufruf = parser.aufruf();
    for (const auto& [argumente, erwartet] : faelle) {
        std::string gefunden;
        auto ergebnis = parser.parse(argumente);
        if (const auto* o = std::get_if<Optionen>(&ergebnis)) {
            gefunden = beschreibe(*o);
        } else {
            const Ende& ende = std::get<Ende>(ergebnis);
            EXPECT_TRUE(ende.fehlerstrom);
            EXPECT_EQ(ende.code, 2);
            const std::string vorn = aufruf + "\nrwt: error: ";
            EXPECT_TRUE(ende.text.starts_with(vorn)) << ende.text;
            gefunden = "!" + ende.text.substr(std::min(vorn.size(), ende.text.size()));
        }
        EXPECT_EQ(gefunden, erwartet) << ::testing::PrintToString(argumente);
    }
}

TEST_F(MitSprache, HilfeUndVersionEndenMitNull) {
    for (const auto& [sprache, pfad, datei, beschreibung, schluss] :
         std::vector<std::tuple<std::string, std::string, std::string, std::string, std::string>>{
             {"de", "PFAD", "DATEI",
              "Ruckelwacht – findet doppelte und eingefrorene Frames in Videodateien.",
              "Ohne Pfade startet die Oberfläche."},
             {"en", "PATH", "FILE",
              "Ruckelwacht – finds duplicate and frozen frames in video files.",
              "Without paths, the window opens."}}) {
        rwt::sprache::setze(sprache);
        const Parser parser = _parser();
        // Help wins over later unknown arguments, as it runs when it is reached.
        auto ergebnis = parser.parse({"x", "--he", "--bogus"});
        ASSERT_TRUE(std::holds_alternative<Ende>(ergebnis));
        const Ende hilfe = std::get<Ende>(ergebnis);
        EXPECT_FALSE(hilfe.fehlerstrom);
        EXPECT_EQ(hilfe.code, 0);
        const std::string& text = hilfe.text;
        EXPECT_TRUE(
            text.starts_with(AUFRUF + "[-h] [-e {gering,normal,hoch}] [-s] [--html " + datei))
            << text;
        EXPECT_NE(text.find("[" + pfad + " ...]"), std::string::npos);
        EXPECT_NE(text.find("\n" + beschreibung + "\n"), std::string::npos) << text;
        // The paths under their heading first, then the options in table order.
        std::size_t stelle = text.find("\n  " + pfad + " ");
        ASSERT_NE(stelle, std::string::npos) << text;
        for (const std::string& option :
             Liste{"-h, --help", "-e {gering,normal,hoch}, --empfindlichkeit {gering,normal,hoch}",
                   "-s, --standbilder", "--html " + datei, "--csv " + datei, "--json " + datei,
                   "--marker " + datei, "-b, --beheben", "-q, --ruhig", "-j N, --jobs N", "--gui",
                   "--lizenzen", "--sprache {de,en}", "--version"}) {
            std::size_t naechste = text.find("\n  " + option, stelle);
            EXPECT_NE(naechste, std::string::npos) << option;
            stelle = naechste;
        }
        EXPECT_NE(text.find("\n" + schluss), std::string::npos);
        const std::string ende = std::string(rwt::NAME) + " 1.4.1 · " +
                                 std::string(rwt::COPYRIGHT) + " · " +
                                 std::string(rwt::PRODUKTSEITE);
        std::string flach = text;
        std::replace(flach.begin(), flach.end(), '\n', ' ');
        EXPECT_TRUE(flach.ends_with(ende)) << text;
        std::istringstream zeilen(text);
        for (std::string zeile; std::getline(zeilen, zeile);)
            EXPECT_LE(std::count_if(zeile.begin(), zeile.end(),
                                    [](char c) { return (c & 0xC0) != 0x80; }),
                      80)
                << zeile;

        auto version = std::get<Ende>(parser.parse({"--vers", "-e", "xx"}));
        EXPECT_EQ(version.text, "Ruckelwacht 1.4.1\n" + std::string(rwt::COPYRIGHT));
        EXPECT_FALSE(version.fehlerstrom);
        EXPECT_EQ(version.code, 0);
    }
}

TEST(Kommandozeile, SprachwunschVorDemParsen) {
    using Wunsch = std::optional<std::string>;
    const std::vector<std::pair<Liste, Wunsch>> faelle = {
        {{"--sprache", "de"}, "de"},
        {{"--sprache=en"}, "en"},
        {{"--sprache", "de", "--sprache=en"}, "en"},
        {{"--sprache=en", "--sprache", "de"}, "en"},
        {{"--sprache", "en", "--sprache", "de"}, "en"},
        {{"a", "--sprache", "--sprache=de"}, "de"},
        {{"--sprache=xx", "--sprache", "de"}, std::nullopt},
        {{"--sprache=de=x"}, std::nullopt},
        {{"--sprache"}, std::nullopt},
        {{"--spr", "en"}, std::nullopt},
        {{"--sprache", "EN"}, std::nullopt},
        {{"-e", "--sprache", "en"}, "en"},
        {{}, std::nullopt},
    };
    for (const auto& [argumente, erwartet] : faelle)
        EXPECT_EQ(_sprachwunsch(argumente), erwartet) << ::testing::PrintToString(argumente);
}

// The driver hands the window its paths and the language chosen by the pre-scan; a run with
// paths never reaches the window, a run without paths never looks at the reports.
TEST_F(MitSprache, FensterBekommtPfadeUndGewaehlteSprache) {
    std::vector<std::pair<Liste, std::optional<std::string>>> aufrufe;
    const FensterOeffner merken = [&](const Liste& pfade,
                                      const std::optional<std::string>& sprache) {
        aufrufe.emplace_back(pfade, sprache);
        return 7;
    };
    const std::string nix = testhilfe::testordner() + "/kz-fenster-nix";
    EXPECT_EQ(rwt::kommandozeile::main({"--sprache", "en", "a.mp4", "b", "--gui"}, merken), 7);
    EXPECT_EQ(rwt::kommandozeile::main({"-q", "--sprache=de", "--html", nix + "/r"}, merken), 7);
    EXPECT_EQ(rwt::kommandozeile::main({"--html", nix + "/r", "a.mp4"}, merken), 2);
    ASSERT_EQ(aufrufe.size(), 2u);
    EXPECT_EQ(aufrufe[0].first, (Liste{"a.mp4", "b"}));
    EXPECT_EQ(aufrufe[0].second, "en");
    EXPECT_EQ(aufrufe[1].first, Liste{});
    EXPECT_EQ(aufrufe[1].second, "de");
}

TEST(Kommandozeile, BerichtspfadBekommtSeineEndung) {
    const std::vector<std::tuple<std::string, std::string, std::string>> faelle = {
        {"Bericht", ".html", "Bericht.html"},
        {"Bericht.HTML", ".html", "Bericht.HTML"},
        {"a.htm", ".html", "a.htm.html"},
        {"out", ".csv", "out.csv"},
        {"r.Csv", ".csv", "r.Csv"},
        {"x.json.bak", ".json", "x.json.bak.json"},
        {"\u00c4.JSON", ".json", "\u00c4.JSON"},
        {"", ".json", ".json"},
        {"ordner/", ".csv", "ordner/.csv"},
    };
    for (const auto& [pfad, endung, erwartet] : faelle)
        EXPECT_EQ(_mit_endung(pfad, endung), erwartet) << pfad;
}

TEST(RwtProgramm, HilfeVersionUndAufruffehlerAufDenRichtigenStroemen) {
    Lauf hilfe = rwt_starten({"--help"});
    EXPECT_EQ(hilfe.code, 0);
    EXPECT_TRUE(hilfe.aus.starts_with(AUFRUF));
    EXPECT_NE(hilfe.aus.find("PFAD"), std::string::npos);
    EXPECT_TRUE(hilfe.aus.ends_with(std::string(rwt::PRODUKTSEITE) + "\n"));
    EXPECT_EQ(hilfe.fehler, "");

    Lauf version = rwt_starten({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.aus, "Ruckelwacht 1.4.1\n" + std::string(rwt::COPYRIGHT) + "\n");

    Ablage ablage("aufruf");
    Lauf fehler = rwt_starten({ablage.video, "-s", ablage.video});
    EXPECT_EQ(fehler.code, 2);
    EXPECT_EQ(fehler.aus, "");
    EXPECT_TRUE(fehler.fehler.starts_with(AUFRUF));
    EXPECT_TRUE(
        fehler.fehler.ends_with("\nrwt: error: unrecognized arguments: " + ablage.video + "\n"));

    // The process serial number that macOS adds is not an argument.
    Lauf psn = rwt_starten({"-psn_0_12345", ablage.video});
    EXPECT_EQ(psn.code, 0);
    EXPECT_EQ(psn.fehler, "");
    EXPECT_EQ(psn.aus, "OK      clip.mp4  –  Keine Freeze Frames\n");
}

TEST(RwtProgramm, NurDieVorabsucheWaehltDieSprache) {
    const std::string fehlt = testhilfe::testordner() + "/fehlt.mp4";
    const std::string deutsch = "Nicht gefunden: " + fehlt + "\nKeine Videodateien gefunden.\n";
    const std::string englisch = "Not found: " + fehlt + "\nNo video files found.\n";
    const std::vector<std::tuple<Liste, std::string, std::string>> faelle = {
        {{fehlt}, "de", deutsch},
        {{fehlt}, "en", englisch},
        {{"--sprache", "en", fehlt}, "de", englisch},
        {{"--sprache=en", "--sprache", "de", fehlt}, "de", englisch},
        {{"--sprache", "de", "--sprache=en", fehlt}, "de", englisch},
        {{"--spr", "en", fehlt}, "de", deutsch},
        {{"--sprache", "de", fehlt}, "en", deutsch},
    };
    for (const auto& [argumente, sprache, erwartet] : faelle) {
        Lauf lauf = rwt_starten(argumente, sprache);
        EXPECT_EQ(lauf.code, 2);
        EXPECT_EQ(lauf.fehler, erwartet) << ::testing::PrintToString(argumente);
    }
    Lauf falsch = rwt_starten({"--sprache", "xx", fehlt}, "en");
    EXPECT_EQ(falsch.code, 2);
    EXPECT_TRUE(
        falsch.fehler.starts_with(AUFRUF + "[-h] [-e {gering,normal,hoch}] [-s] [--html FILE]"));
    EXPECT_TRUE(falsch.fehler.ends_with("rwt: error: argument --sprache: invalid choice: 'xx' "
                                        "(choose from 'de', 'en')\n"));
}

TEST(RwtProgramm, BerichtsordnerWirdGeprueftBevorDateienGesuchtWerden) {
    Ablage ablage("bericht");
    const std::string fehlt = ablage.ordner + "/fehlt.mp4";
    Lauf html = rwt_starten({"--html", ablage.ordner + "/x/..//nix/Bericht", fehlt});
    EXPECT_EQ(html.code, 2);
    EXPECT_EQ(html.fehler, "Ordner für den Bericht gibt es nicht: " + ablage.ordner + "/nix\n");

    // Relative report paths are taken against the current folder; the first missing folder
    // in the order HTML, CSV, JSON is reported.
    Lauf relativ = rwt_starten({fehlt, "--json", "j/r", "--csv=c/r.csv"}, "en", ablage.ordner);
    EXPECT_EQ(relativ.code, 2);
    EXPECT_EQ(relativ.fehler,
              "The folder for the report does not exist: " + ablage.ordner + "/c\n");

    // A report in the current folder, or one whose name is only the extension, passes.
    Lauf gut = rwt_starten({"--csv", "r", "--json", ablage.ordner + "/.json", ablage.video}, "de",
                           ablage.ordner);
    EXPECT_EQ(gut.code, 0);
    EXPECT_EQ(gut.fehler,
              "Bericht gespeichert: r.csv\nBericht gespeichert: " + ablage.ordner + "/.json\n");
    // Reports alone do not make a command-line run: without paths the window is asked for.
#ifdef RWT_MIT_FENSTER
    testhilfe::Umgebung ohne_bildschirm;
    ohne_bildschirm.setze("QT_QPA_PLATFORM", "keine");
#endif
    Lauf ohne = rwt_starten({"--html", ablage.ordner + "/nix/r"});
#ifdef RWT_MIT_FENSTER
    // A platform that does not exist ends the run like a missing display, not with an abort.
    EXPECT_EQ(ohne.code, 2);
    EXPECT_NE(ohne.fehler.find("\"keine\""), std::string::npos) << ohne.fehler;
    EXPECT_NE(ohne.fehler.find("Kein Bildschirm gefunden: "), std::string::npos) << ohne.fehler;
#else
    EXPECT_EQ(ohne.code, 2);
    EXPECT_EQ(ohne.fehler, "Diese Ausgabe von Ruckelwacht hat noch keine Oberfläche.\n");
#endif
    EXPECT_FALSE(std::filesystem::exists(ablage.ordner + "/nix"));
#ifdef RWT_MIT_FENSTER
    // Without any graphical session the window build says so instead of aborting.
    testhilfe::Umgebung ohne_sitzung;
    ohne_sitzung.setze("QT_QPA_PLATFORM", std::nullopt)
        .setze("DISPLAY", std::nullopt)
        .setze("WAYLAND_DISPLAY", std::nullopt);
    for (const auto& [sprache, text] :
         {std::pair{"de", "Kein Bildschirm gefunden: Das Fenster braucht eine grafische Sitzung "
                          "(DISPLAY oder WAYLAND_DISPLAY). Für die Kommandozeile: rwt --help\n"},
          std::pair{"en", "No display found: the window needs a graphical session (DISPLAY or "
                          "WAYLAND_DISPLAY). For the command line: rwt --help\n"}}) {
        Lauf lauf = rwt_starten({}, sprache);
        EXPECT_EQ(lauf.code, 2);
        EXPECT_EQ(lauf.fehler, text);
    }
    // A display that is named but cannot be reached (a stale DISPLAY after a remote login).
    ohne_sitzung.setze("DISPLAY", ":97");
    Lauf unerreichbar = rwt_starten({}, "en");
    EXPECT_EQ(unerreichbar.code, 2);
    EXPECT_NE(unerreichbar.fehler.find("No display found: the window needs a graphical session"),
              std::string::npos)
        << unerreichbar.fehler;
#endif
}

TEST(RwtProgramm, BerichtspfadDerEinenOrdnerNenntWirdAbgelehnt) {
    Ablage ablage("berichtsordner");
    fs::create_directories(ablage.ordner + "/sub");
    fs::create_directories(ablage.ordner + "/ordner.html");
    struct Fall {
        Liste bericht;
        std::string ordner; // the folder named in the message
    };
    const std::string kein_name = "Der Bericht braucht einen Dateinamen, keinen Ordner: ";
    const Fall faelle[] = {
        {{"--csv", "sub/"}, "/sub"},
        {{"--json", "sub//"}, "/sub"},
        {{"--html", "fehlt/"}, "/fehlt"},
        {{"--html", "ordner.html"}, "/ordner.html"},
        {{"--html", "ordner"}, "/ordner.html"}, // the folder is named once the ending is added
    };
    for (const Fall& f : faelle) {
        Liste argumente = f.bericht;
        argumente.push_back(ablage.video);
        Lauf lauf = rwt_starten(argumente, "de", ablage.ordner);
        EXPECT_EQ(lauf.code, 2) << f.bericht[1];
        EXPECT_EQ(lauf.aus, "") << f.bericht[1];
        EXPECT_EQ(lauf.fehler, kein_name + ablage.ordner + f.ordner + "\n");
    }
    EXPECT_EQ(fs::directory_iterator(ablage.ordner + "/sub"), fs::directory_iterator());
    // A folder's name without a separator is a file beside it, with the ending added.
    Lauf daneben = rwt_starten({"--csv", "sub", "-q", ablage.video}, "de", ablage.ordner);
    EXPECT_EQ(daneben.code, 0);
    EXPECT_EQ(daneben.fehler, "Bericht gespeichert: sub.csv\n");
    EXPECT_TRUE(fs::is_regular_file(ablage.ordner + "/sub.csv"));
}

TEST(RwtProgramm, FehlendePfadeUndKeineVideos) {
    Ablage ablage("fehlend");
    std::ofstream{ablage.ordner + "/notiz.txt"};
    const std::string fehlt = ablage.ordner + "/fehlt \"x\"\nneu.mp4";

    // The clean clip in the folder is analysed; the missing paths still make the exit code 2.
    Lauf teils = rwt_starten({fehlt, ablage.ordner, ablage.ordner + "/nix"});
    EXPECT_EQ(teils.code, 2);
    // The line break in the missing name is shown as an escape: one message, one line.
    const std::string fehlt_gezeigt = ablage.ordner + "/fehlt \"x\"\\nneu.mp4";
    EXPECT_EQ(teils.fehler,
              "Nicht gefunden: " + fehlt_gezeigt + "\nNicht gefunden: " + ablage.ordner + "/nix\n");
    EXPECT_EQ(teils.aus, "OK      clip.mp4  –  Keine Freeze Frames\n");

    std::string ohne_video = ablage.ordner + "/ohne";
    fs::create_directories(ohne_video + "/.versteckt");
    std::ofstream{ohne_video + "/.versteckt/a.mp4"};
    Lauf leer = rwt_starten({ohne_video}, "en");
    EXPECT_EQ(leer.code, 2);
    EXPECT_EQ(leer.fehler, "No video files found.\n");

    Lauf gefunden = rwt_starten({"-q", ablage.ordner, "--", "-e"}, "de", ablage.ordner);
    EXPECT_EQ(gefunden.code, 2);
    EXPECT_EQ(gefunden.fehler, "Nicht gefunden: -e\n");
    EXPECT_EQ(gefunden.aus, "OK      clip.mp4  –  Keine Freeze Frames\n");
    // A file named directly is analysed whatever its ending; this one is no video.
    Lauf notiz = rwt_starten({ablage.ordner + "/notiz.txt"});
    EXPECT_EQ(notiz.code, 2);
    EXPECT_EQ(notiz.fehler, "");
    EXPECT_TRUE(notiz.aus.starts_with("FEHLER  notiz.txt  –  Fehler: ")) << notiz.aus;
}

TEST(RwtProgramm, GleichnamigeDateienMitIhrenOrdnern) {
    // Two cards with the same clip name and a name of its own: the listing and the report's
    // headings tell the two apart by their folders, the third keeps its bare name.
    Ablage ablage("gleichnamig");
    for (const char* karte : {"/karte1/CLIP", "/karte2/CLIP"}) {
        fs::create_directories(ablage.ordner + karte);
        fs::copy_file(ablage.video, ablage.ordner + karte + "/clip.mp4");
    }
    fs::rename(ablage.video, ablage.ordner + "/karte1/CLIP/eigen.mp4");
    const std::string html = ablage.ordner + "/bericht.html";
    Lauf lauf = rwt_starten({"-j", "1", "--html", html, ablage.ordner});
    EXPECT_EQ(lauf.code, 0) << lauf.fehler;
    EXPECT_EQ(lauf.aus, "OK      karte1/CLIP/clip.mp4  –  Keine Freeze Frames\n"
                        "OK      eigen.mp4  –  Keine Freeze Frames\n"
                        "OK      karte2/CLIP/clip.mp4  –  Keine Freeze Frames\n");
    const std::string seite = testhilfe::lies_datei(html);
    for (const char* name : {"karte1/CLIP/clip.mp4", "karte2/CLIP/clip.mp4", "eigen.mp4"})
        EXPECT_NE(seite.find(std::string("<h2>") + name + "</h2>"), std::string::npos) << name;
}

TEST(RwtProgramm, DateinamenSteuernDasTerminalNicht) {
    Ablage ablage("steuerzeichen");
    const Liste namen = {
        "a\nOK      falsch.mp4",         "a\tOK      falsch.mp4", "\x1b]0;titel\x07\x1b[2J.mp4",
        "c\xff\xc2\x85\xe2\x80\xa8.mp4", "d\t\r\x7f.mp4",         "e\u202Egpj.mp4"};
    for (const std::string& name : namen)
        fs::copy_file(ablage.video, ablage.ordner + "/" + name);
    const std::string fehlt = ablage.ordner + "/\x1b[31mfehlt\n.mp4";
    Lauf lauf = testhilfe::rwt_am_terminal({"-q", ablage.ordner, fehlt});
    EXPECT_EQ(lauf.code, 2);
    // One line per file (the six and clip.mp4), each a status line; nothing of the names
    // reaches the terminal as a control character or a change of the writing direction, in the
    // listing, the progress line or the message about the missing path. Each shows as an escape,
    // so that a line feed and a tab look different.
    EXPECT_EQ(std::count(lauf.aus.begin(), lauf.aus.end(), '\n'), 7) << lauf.aus;
    std::istringstream zeilen(lauf.aus);
    for (std::string zeile; std::getline(zeilen, zeile);)
        EXPECT_TRUE(zeile.starts_with("OK      ")) << zeile;
    for (const std::string sichtbar :
         {"a\\nOK      falsch.mp4  –  ", "a\\tOK      falsch.mp4  –  ",
          "\\x1B]0;titel\\x07\\x1B[2J.mp4  –  ", "c\uFFFD\\u0085\\u2028.mp4  –  ",
          "d\\t\\r\\x7F.mp4  –  ", "e\\u202Egpj.mp4  –  "})
        EXPECT_NE(lauf.aus.find("OK      " + sichtbar), std::string::npos) << sichtbar;
    for (const std::string* text : {&lauf.aus, &lauf.fehler}) {
        for (std::string_view steuer :
             {"\x1b", "\x07", "\t", "\x7f", "\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xae"})
            EXPECT_EQ(text->find(steuer), std::string::npos) << *text;
    }
    EXPECT_NE(lauf.fehler.find("Nicht gefunden: " + ablage.ordner + "/\\x1B[31mfehlt\\n.mp4"),
              std::string::npos)
        << lauf.fehler;
}

TEST(Konsole, TextImZeichensatzDesTerminals) {
    struct Fall {
        const char* satz;
        std::string text, erwartet;
    };
    const Fall faelle[] = {
        {"ISO-8859-1", "Gr\u00fc\u00dfe \u2013 5 \u20ac \u2026",
         "Gr\xfc\xdf"
         "e ? 5 ? ?"},
        {"ISO-8859-15", "Gr\u00fc\u00dfe \u2013 5 \u20ac \u2026",
         "Gr\xfc\xdf"
         "e ? 5 \xa4 ?"},
        {"CP1252", "\u00dc \u2013 \u20ac \u2026", "\xdc \x96 \x80 \x85"},
        // What the set cannot show becomes "?", bytes that are not UTF-8 too.
        {"ISO-8859-1", "\u00dcber\U0001F600\xff.mp4",
         "\xdc"
         "ber??.mp4"},
        {"ASCII", "OK      \u00e9.mp4  \u2013  Keine Freeze Frames",
         "OK      ?.mp4  ?  Keine Freeze Frames"},
        // A set the system does not know leaves the text as UTF-8.
        {"KEIN-ZEICHENSATZ", "\u00e4\xff", "\u00e4\uFFFD"},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(_in_zeichensatz(f.text, f.satz), f.erwartet) << f.satz << ": " << f.text;
}

TEST(RwtProgramm, TerminalMitAnderemZeichensatzBekommtDiesen) {
    // A Latin-1 locale made for this test only; without the tool to make one there is nothing
    // to check.
    const std::string orte = testhilfe::testordner() + "/orte";
    fs::create_directories(orte);
    const std::string machen =
        "localedef -i de_DE -f ISO-8859-1 '" + orte + "/de_DE.ISO-8859-1' >/dev/null 2>&1";
    if (std::system(machen.c_str()) != 0 || !fs::exists(orte + "/de_DE.ISO-8859-1/LC_CTYPE"))
        GTEST_SKIP() << "no Latin-1 locale can be made here";
    Ablage ablage("zeichensatz");
    const std::string video = ablage.ordner + "/Gr\u00fc\u00dfe.mp4";
    fs::rename(ablage.video, video);
    // glibc's newlocale keeps the list it builds from LOCPATH for good; only a test sets that
    // variable, so the leak checker of the sanitizer build is told to pass over that one list.
    const std::string unterdrueckt = orte + "/lsan.supp";
    std::ofstream{unterdrueckt} << "leak:__argz_add_sep\n";
    testhilfe::Umgebung umgebung;
    umgebung.setze("LOCPATH", orte)
        .setze("LC_ALL", "de_DE.ISO-8859-1")
        .setze("LSAN_OPTIONS", "suppressions=" + unterdrueckt);
    Lauf lauf = testhilfe::rwt_am_terminal({"-q", video, ablage.ordner + "/fehlt.mp4"});
    EXPECT_EQ(lauf.code, 2);
    // The error stream is the terminal: Latin-1, "?" for what it lacks (the ellipsis). The
    // listing goes to a file and stays UTF-8.
    EXPECT_NE(lauf.fehler.find("Gr\xfc\xdf"
                               "e.mp4 ? 100%"),
              std::string::npos)
        << lauf.fehler;
    EXPECT_NE(lauf.fehler.find("Nicht gefunden: " + ablage.ordner + "/fehlt.mp4"),
              std::string::npos);
    EXPECT_EQ(lauf.fehler.find("\u2026"), std::string::npos);
    EXPECT_EQ(lauf.aus, "OK      Gr\u00fc\u00dfe.mp4  \u2013  Keine Freeze Frames\n");
}

TEST(RwtProgramm, UngueltigesUtf8StuerztNicht) {
    Lauf pfad = rwt_starten({"\xff\xfe.mp4"});
    EXPECT_EQ(pfad.code, 2);
    EXPECT_EQ(pfad.fehler,
              "Nicht gefunden: \xEF\xBF\xBD\xEF\xBF\xBD.mp4\nKeine Videodateien gefunden.\n");
    Lauf wert = rwt_starten({"-e", "\xe2\x80", "x"});
    EXPECT_EQ(wert.code, 2);
    // A cut-off sequence is one invalid subsequence: one replacement character.
    EXPECT_TRUE(wert.fehler.ends_with("invalid choice: '\xEF\xBF\xBD' (choose from "
                                      "'gering', 'normal', 'hoch')\n"))
        << wert.fehler;
    Lauf unbekannt = rwt_starten({"--\xff=\x80"});
    EXPECT_EQ(unbekannt.code, 2);
    EXPECT_TRUE(
        unbekannt.fehler.ends_with("unrecognized arguments: --\xEF\xBF\xBD=\xEF\xBF\xBD\n"));
}

#ifdef RWT_MIT_FENSTER
// A window platform that does not exist stops the window at its very start: the run shows that
// the window was asked for and that the command line analysed nothing.
TEST(RwtProgramm, OhnePfadeOderMitGuiOeffnetDasFenster) {
    Ablage ablage("fenster");
    testhilfe::Umgebung umgebung;
    umgebung.setze("QT_QPA_PLATFORM", "keine");
    for (const Liste& argumente : {Liste{}, Liste{"-q"}, Liste{"--gui", ablage.video}}) {
        Lauf lauf = rwt_starten(argumente, "en");
        EXPECT_EQ(lauf.code, 2);
        EXPECT_NE(lauf.fehler.find("\"keine\""), std::string::npos) << lauf.fehler;
        EXPECT_TRUE(lauf.fehler.ends_with("No display found: the window needs a graphical session "
                                          "(DISPLAY or WAYLAND_DISPLAY). For the command line: rwt "
                                          "--help\n"))
            << lauf.fehler;
        EXPECT_EQ(lauf.aus, "");
    }
}
#else
TEST(RwtProgramm, FensterGibtEsNochNicht) {
    Ablage ablage("fenster");
    for (const Liste& argumente : {Liste{}, Liste{"-q"}, Liste{"--gui", ablage.video}}) {
        Lauf lauf = rwt_starten(argumente, "en");
        EXPECT_EQ(lauf.code, 2);
        EXPECT_EQ(lauf.fehler, "This build of Ruckelwacht has no window yet.\n");
    }
}
#endif

TEST(RwtProgramm, LizenzenKommenVorAllemAnderen) {
    Ablage ablage("lizenzen");
    Lauf lauf = rwt_starten({"--lizenzen", "--gui", ablage.video, "-q"});
    EXPECT_EQ(lauf.code, 0);
    EXPECT_EQ(lauf.fehler, "");
    EXPECT_EQ(lauf.aus, rwt::lizenzen::text() + "\n");
}

// A reader that stops early costs only the listing: the run goes on, writes every report and
// keeps its exit code. Any other failure of standard output is said once, with the system's
// reason, and ends the run with 2; the reports are written all the same.
TEST(RwtProgramm, StandardausgabeDieScheitert) {
    using testhilfe::Ausgabe;
    Ablage ablage("ausgabe");
    const std::string zweites = ablage.ordner + "/zweites.mp4";
    fs::copy_file(ablage.video, zweites, fs::copy_options::overwrite_existing);
    const std::string json = ablage.ordner + "/r.json", csv = ablage.ordner + "/r.csv";
    struct Fall {
        Ausgabe ziel;
        int code;
        std::string meldung;
    };
    for (const auto& [ziel, code, meldung] :
         {Fall{Ausgabe::leser_weg, 0, ""},
          Fall{Ausgabe::voll, 2, "Cannot write to standard output: No space left on device\n"},
          // A caller who closed it chose not to see the listing.
          Fall{Ausgabe::geschlossen, 0, ""}}) {
        fs::remove(json);
        fs::remove(csv);
        Lauf lauf =
            testhilfe::rwt_ausgabe_nach(ziel, {"--json", json, "--csv", csv, ablage.ordner}, "en");
        EXPECT_EQ(lauf.code, code) << meldung;
        EXPECT_EQ(lauf.fehler, meldung + "Report saved: " + csv + "\nReport saved: " + json + "\n");
        const std::string bericht = testhilfe::lies_datei(json);
        EXPECT_NE(bericht.find("clip.mp4"), std::string::npos) << meldung;
        EXPECT_NE(bericht.find("zweites.mp4"), std::string::npos) << meldung;
    }
    // Help and version texts are output too.
    Lauf version = testhilfe::rwt_ausgabe_nach(Ausgabe::voll, {"--version"}, "de");
    EXPECT_EQ(version.code, 2);
    EXPECT_EQ(version.fehler,
              "Standardausgabe lässt sich nicht schreiben: No space left on device\n");
    EXPECT_EQ(testhilfe::rwt_ausgabe_nach(Ausgabe::leser_weg, {"--help"}).code, 0);
}

// A caller that starts rwt with standard streams closed (a service manager, a scheduler) gets the
// run it would get with them open, whichever of the three are closed: no descriptor the run opens
// takes their numbers, so the signal pipe never reads the listing as a signal, and the report is
// written.
TEST(RwtProgramm, GeschlosseneStandardstroemeAendernDenLaufNicht) {
    Ablage ablage("geschlossen");
    const std::string json = ablage.ordner + "/r.json";
    const Liste argumente = {"--json", json, ablage.video};
    const Lauf offen = testhilfe::rwt_ohne_stroeme(0, argumente);
    ASSERT_EQ(offen.code, 0) << offen.fehler;
    ASSERT_EQ(offen.aus, "OK      clip.mp4  –  Keine Freeze Frames\n");
    ASSERT_EQ(offen.fehler, "Bericht gespeichert: " + json + "\n");
    for (unsigned zu = 1; zu < 8; ++zu) {
        fs::remove(json);
        const Lauf lauf = testhilfe::rwt_ohne_stroeme(zu, argumente);
        EXPECT_EQ(lauf.code, offen.code) << "closed " << zu << ": " << lauf.fehler;
        EXPECT_EQ(lauf.aus, zu & 2 ? "" : offen.aus) << zu;
        EXPECT_EQ(lauf.fehler, zu & 4 ? "" : offen.fehler) << zu;
        EXPECT_NE(testhilfe::lies_datei(json).find("\"status\": \"ok\""), std::string::npos) << zu;
    }
}

// What the system reports when a file or folder cannot be read has its own words in the
// language of the run: a read error in the middle of a file names the system's reason and how
// far the file could be read, a missing permission is no damage, and a folder that cannot be
// listed is said once and makes the exit code 2.
TEST(RwtProgramm, SystemfehlerInEigenenWorten) {
    using testhilfe::Stoerung;
    const std::string ordner = testhilfe::testordner() + "/kz-systemfehler";
    fs::create_directories(ordner + "/geheim");
    const std::string video = ordner + "/clip.mkv";
    testhilfe::ClipOptionen o;
    o.encoder = "mpeg4";
    testhilfe::schreibe_clip(video, o, 40, testhilfe::male_bewegung);
    std::ofstream{ordner + "/geheim/g.mp4"};
    const long long mitten_in_frame_30 = testhilfe::paketstellen(video).at(30) + 1;

    struct Fall {
        Stoerung stoerung;
        std::string sprache;
        std::string status;
        std::string fehler;
        int code;
    };
    const Fall faelle[] = {
        {{"clip.mkv", 0, mitten_in_frame_30},
         "de",
         "FEHLER  clip.mkv  –  Fehler: Lesefehler nach 30 Frames: Input/output error – Datei "
         "beschädigt oder nicht mehr erreichbar\n",
         "",
         2},
        {{"clip.mkv", 0, mitten_in_frame_30},
         "en",
         "ERROR   clip.mkv  –  Error: Read error after 30 frames: Input/output error – file "
         "damaged "
         "or no longer reachable\n",
         "",
         2},
        {{"clip.mkv", EACCES},
         "de",
         "FEHLER  clip.mkv  –  Fehler: Keine Leseberechtigung für die Datei – bitte die "
         "Zugriffsrechte prüfen\n",
         "",
         2},
        {{"clip.mkv", EPERM},
         "en",
         "ERROR   clip.mkv  –  Error: No permission to read the file – please check its access "
         "rights\n",
         "",
         2},
        {{"/geheim", EACCES},
         "en",
         "OK      clip.mkv  –  No freeze frames\n",
         "Folder cannot be read, skipped: " + ordner + "/geheim (Permission denied)\n",
         2},
    };
    for (const Fall& f : faelle) {
        // A folder given twice (itself and inside another) is still named once.
        const Liste argumente = f.stoerung.pfad == "/geheim"
                                    ? Liste{"-q", ordner, ordner + "/geheim"}
                                    : Liste{"-q", video};
        Lauf lauf = testhilfe::rwt_gestoert(f.stoerung, argumente, f.sprache);
        EXPECT_EQ(lauf.aus, f.status);
        EXPECT_EQ(lauf.fehler, f.fehler) << f.status;
        EXPECT_EQ(lauf.code, f.code) << f.status;
    }
}

// A folder that cannot be read leaves part of what was asked for unchecked: what could be read is
// analysed and listed as usual, the run ends with 2, and every report names the folder.
TEST(RwtProgramm, UnlesbarerOrdnerStehtInJedemBericht) {
    Ablage ablage("unlesbar");
    const std::string geheim = ablage.ordner + "/geheim";
    fs::create_directories(geheim);
    std::ofstream{geheim + "/g.mp4"};
    const std::string bericht = ablage.ordner + "/bericht";
    for (const char* endung : {".html", ".csv", ".json"})
        fs::remove(bericht + endung);
    // The system refuses the folder whoever runs the test, root too.
    const Lauf lauf = testhilfe::rwt_gestoert(
        {"/geheim", EACCES},
        {"-q", "--html", bericht, "--csv", bericht, "--json", bericht, ablage.ordner}, "en");
    EXPECT_EQ(lauf.code, 2);
    EXPECT_EQ(lauf.aus, "OK      clip.mp4  –  No freeze frames\n");
    EXPECT_TRUE(lauf.fehler.starts_with("Folder cannot be read, skipped: " + geheim +
                                        " (Permission denied)\n"))
        << lauf.fehler;

    const auto json = nlohmann::json::parse(testhilfe::lies_datei(bericht + ".json"));
    EXPECT_EQ(json["uebersprungen"], nlohmann::json::parse(R"([{"pfad":")" + geheim +
                                                           R"(","fehler":"Permission denied"}])"));
    EXPECT_EQ(json["dateien"].size(), 1u);
    EXPECT_NE(testhilfe::lies_datei(bericht + ".csv")
                  .find("\r\ngeheim,\"Error: Folder cannot be read, skipped (Permission denied)\"" +
                        std::string(13, ',') + geheim + "\r\n"),
              std::string::npos);
    EXPECT_NE(testhilfe::lies_datei(bericht + ".html")
                  .find("<tr><td>" + geheim +
                        "</td><td></td><td></td><td><span class=\"marke fehler\">Error: Folder "
                        "cannot be read, skipped (Permission denied)</span></td></tr>"),
              std::string::npos);
}

// Two runs over the same files with the same options write the same JSON but for the moment of
// the report and the time each analysis took: a comparison leaves out exactly those two fields.
TEST(RwtProgramm, JsonGleichBisAufZeitpunktUndAnalysedauer) {
    const std::string ordner = testhilfe::testordner() + "/kz-wiederholbar";
    fs::create_directories(ordner);
    const std::string clip = ordner + "/wiederholt.mkv";
    testhilfe::ClipOptionen o;
    o.breite = 160;
    o.hoehe = 120;
    // A repeat at frame 30, so that spots, causes and the expression are written too.
    testhilfe::schreibe_clip(clip, o, 60, [](int i, AVFrame* bild) {
        testhilfe::male_kamerafahrt(i > 30 ? i - 1 : i, bild);
    });
    std::ofstream(ordner + "/kaputt.mp4") << "kein Video";
    auto ohne_zeiten = [&](const std::string& name) {
        const Lauf lauf = rwt_starten({"-q", "-s", "--json", ordner + "/" + name, ordner});
        EXPECT_EQ(lauf.code, 2) << lauf.fehler; // the broken file
        auto json = nlohmann::ordered_json::parse(testhilfe::lies_datei(ordner + "/" + name));
        EXPECT_TRUE(json.at("erstellt").is_string());
        json.erase("erstellt");
        for (auto& datei : json.at("dateien")) {
            if (!datei.contains("video")) continue;
            EXPECT_TRUE(datei["video"].at("analysedauer_s").is_number());
            datei["video"].erase("analysedauer_s");
        }
        return json;
    };
    const auto erster = ohne_zeiten("r1.json");
    const auto zweiter = ohne_zeiten("r2.json");
    ASSERT_EQ(erster.at("dateien").size(), 2u);
    EXPECT_EQ(erster["dateien"][1]["freezes"].size(), 1u) << erster.dump(2);
    EXPECT_EQ(erster, zweiter);
}

// At a terminal, wide names are cut by the columns they take, in the line of a single file and
// in the line over several: no line that is redrawn in place wraps and leaves a stale copy.
TEST(RwtProgramm, BreiteNamenBleibenAufEinerTerminalzeile) {
    Ablage ablage("breit");
    std::string cjk, emoji;
    for (int i = 0; i < 20; ++i) {
        cjk += "\u96ea\u666f\u8a66\u5199";
        emoji += "\U0001F3AC";
    }
    const Liste dateien = {ablage.ordner + "/" + cjk + ".mp4",
                           ablage.ordner + "/" + emoji + ".mp4"};
    for (const std::string& datei : dateien)
        fs::copy_file(ablage.video, datei, fs::copy_options::overwrite_existing);
    for (const char* jobs : {"1", "2"}) {
        const Lauf lauf =
            testhilfe::rwt_am_terminal({"-q", "-j", jobs, dateien[0], dateien[1]}, "de");
        EXPECT_EQ(lauf.code, 0) << lauf.fehler;
        std::size_t gezeigt = 0;
        std::string zeile;
        std::istringstream stuecke(lauf.fehler);
        while (std::getline(stuecke, zeile, '\r')) {
            if (zeile.find_first_not_of(' ') == std::string::npos) continue; // the erasure
            ++gezeigt;
            EXPECT_LE(rwt::anzeigebreite(zeile), 72u) << "-j " << jobs << ": " << zeile;
        }
        EXPECT_GT(gezeigt, 0u) << "-j " << jobs;
    }
}
