/*
 * Checks the display texts built from analysis results: summaries of one file and of a whole run,
 * kind names, numbers, timecodes, durations and the numbered list of spots. The language is set
 * globally through sprache::setze and not passed to the functions, so each test sets it before the
 * first text it compares and often reads the same data again in the other language. The end of a
 * spot is inclusive. Measurements from the helpers run at 25 fps unless a rate is given, and the
 * expected timecodes and durations rest on that.
 */
#include "hilfen/ergebnisse.h"
#include "rwt/analyse/anzeige.h"
#include "rwt/sprache/sprache.h"

#include "hilfen/sprache_zurueck.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace rwt;
using namespace rwt::analyse;
using erkennung::Art;
using erkennung::Auswertung;
using erkennung::Stelle;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();

// Adds nothing to its base; it only gives the tests here a suite name of their own.
struct AnzeigeSprache : testhilfe::SpracheZurueck {};

// The first frame of a spot is the original and those after it are its repeats, so ende lies
// wiederholungen after start: spot(20, 2) covers frames 20 to 22 and counts two repeats. Exactly
// one repeat makes it doppelt, any other number freeze.
Stelle spot(std::int64_t start, std::int64_t wiederholungen = 1) {
    Stelle g;
    g.start = start;
    g.ende = start + wiederholungen;
    g.art = wiederholungen == 1 ? Art::doppelt : Art::freeze;
    return g;
}

} // namespace

TEST_F(AnzeigeSprache, ZusammenfassungZaehltNurFreezeStellen) {
    sprache::setze("de");
    Auswertung a;
    // The stills hold 30 and 40 repeats, yet the summary must read as if nothing was found,
    // because only gruppen is counted.
    a.standbilder = {spot(100, 30), spot(300, 40)};
    EXPECT_EQ(zusammenfassung(a), "Keine Freeze Frames");
    a.gruppen = {spot(10)};
    EXPECT_EQ(a.wiederholte_frames(), 1);
    EXPECT_EQ(zusammenfassung(a), "1 Stelle, 1 wiederholter Frame");
    // The repeats add up over the spots: 1 + 2 + 1 = 4.
    a.gruppen = {spot(10), spot(20, 2), spot(30)};
    EXPECT_EQ(a.wiederholte_frames(), 4);
    EXPECT_EQ(zusammenfassung(a), "3 Stellen, 4 wiederholte Frames");
    sprache::setze("en");
    EXPECT_EQ(zusammenfassung(a), "3 spots, 4 repeated frames");
    a.gruppen = {spot(10)};
    EXPECT_EQ(zusammenfassung(a), "1 spot, 1 repeated frame");
    EXPECT_EQ(zusammenfassung(Auswertung{}), "No freeze frames");

    // Jumps count their missing frames; a flash frame, like a jump, repeats nothing, so a file
    // of those alone names no repeated frames.
    a.gruppen = {spot(10), testhilfe::sprung(40, 2), testhilfe::blitz(60, 61),
                 testhilfe::sprung(80, 1)};
    // The one repeat comes from spot(10) and the missing frames add up to 2 + 1 = 3, while the
    // flash frame raises only the number of spots. Spots and frames choose singular or plural
    // separately, hence "4 spots" beside "1 repeated frame".
    EXPECT_EQ(zusammenfassung(a), "4 spots, 1 repeated frame, 3 dropped frames");
    sprache::setze("de");
    EXPECT_EQ(zusammenfassung(a), "4 Stellen, 1 wiederholter Frame, 3 fehlende Frames");
    a.gruppen = {testhilfe::sprung(40, 1)};
    EXPECT_EQ(zusammenfassung(a), "1 Stelle, 1 fehlender Frame");
    // With neither repeats nor missing frames the summary ends after the number of spots, without
    // a "0 frames" part.
    a.gruppen = {testhilfe::blitz(60, 60)};
    EXPECT_EQ(zusammenfassung(a), "1 Stelle");
}

TEST_F(AnzeigeSprache, ArtenWerdenUebersetzt) {
    // The English names are also the kind keys of English CSV and JSON reports.
    struct Fall {
        erkennung::Art art;
        const char *deutsch, *englisch;
    };
    // The language changes between two reads of the same kind, so a name kept from the first read
    // would fail the second.
    for (const Fall& f :
         {Fall{Art::doppelt, "Doppelter Frame", "Duplicate frame"},
          Fall{Art::freeze, "Freeze", "Freeze"}, Fall{Art::standbild, "Standbild", "Still"},
          Fall{Art::schwarz, "Schwarzbild", "Black"},
          Fall{Art::teilweise, "Teilweiser Freeze", "Partial freeze"},
          Fall{erkennung::Art::sprung, "Fehlender Frame", "Dropped frame"},
          Fall{erkennung::Art::blitz, "Flash-Frame", "Flash frame"}}) {
        sprache::setze("de");
        EXPECT_EQ(art_name(f.art), f.deutsch);
        sprache::setze("en");
        EXPECT_EQ(art_name(f.art), f.englisch);
    }
}

TEST_F(AnzeigeSprache, ZahlMitHoechstensZweiDezimalen) {
    struct Fall {
        double wert;
        const char* englisch;
    };
    // The results are those of rounding to two decimals and then dropping trailing zeros and a
    // bare point: 12.999 gives 13.00 and so 13, while the zeros of 100 and 1e20 stay because they
    // stand before the point. A value that rounds to zero also loses its minus sign, and large
    // values are written out without an exponent.
    const Fall faelle[] = {
        {24.0, "24"},
        {2.5, "2.5"},
        {23.976, "23.98"},
        {0.004, "0"},
        {100.0, "100"},
        {0.1 + 0.2, "0.3"},
        {59.94005994, "59.94"},
        {12.999, "13"},
        {-0.004, "0"},
        {1.005, "1"}, // 1.005 is stored just below 1.005
        {2.675, "2.67"},
        {0.125, "0.12"}, // correctly rounded from the double, halves to even
        {1e20, "100000000000000000000"},
        {INF, "inf"},
        {NAN_, "nan"},
    };
    for (const Fall& f : faelle) {
        sprache::setze("en");
        EXPECT_EQ(zahl(f.wert), f.englisch) << f.wert;
        sprache::setze("de");
        // German differs only in the decimal comma, so its expected text is derived from the
        // English one; inf and nan hold no point and stay the same.
        std::string deutsch = f.englisch;
        for (char& c : deutsch)
            if (c == '.') c = ',';
        EXPECT_EQ(zahl(f.wert), deutsch) << f.wert;
    }
}

TEST_F(AnzeigeSprache, LaufZusammenfassungZaehltFreezeUndUnlesbare) {
    const StandPtr ok = testhilfe::gemessen("/a.mov", 50, {})->stand();
    const StandPtr freeze = testhilfe::gemessen("/b.mov", 50, {testhilfe::stelle(10, 11)})->stand();
    const StandPtr kaputt = testhilfe::unlesbar("/c.mov", "leer")->stand();
    // Not analysed yet: counted as checked, neither freeze nor unreadable.
    const StandPtr offen = std::make_shared<DateiErgebnis>("/d.mov")->stand();
    struct Fall {
        const char* sprache;
        std::vector<StandPtr> staende;
        const char* erwartet;
    };
    // The unreadable part appears only when its count is not zero, and no files at all take the
    // plural. In the mixed row all four files count as checked, the unreadable one included.
    const Fall faelle[] = {
        {"de", {}, "0 Dateien geprüft · 0 mit Stellen"},
        {"de", {ok}, "1 Datei geprüft · 0 mit Stellen"},
        {"de", {freeze, kaputt, offen, ok}, "4 Dateien geprüft · 1 mit Stellen · 1 nicht lesbar"},
        {"en", {freeze}, "1 file checked · 1 with hitches"},
        {"en", {kaputt, kaputt, freeze}, "3 files checked · 1 with hitches · 2 unreadable"},
    };
    for (const Fall& f : faelle) {
        sprache::setze(f.sprache);
        EXPECT_EQ(lauf_zusammenfassung(f.staende), f.erwartet) << f.erwartet;
    }
}

TEST_F(AnzeigeSprache, TimecodeQuelleUndDauer) {
    // 1800 frames at 25 fps are 72 seconds, which gives 00:01:12:00 below.
    auto ohne_tc = testhilfe::gemessen("/a.mov", 1800, {});
    // 29.97 fps counting drop frame in the file; the duration is always non-drop at 30.
    auto mit_tc =
        testhilfe::umgebaut(testhilfe::gemessen("/b.mov", 300, {}, {}, Bruch(30000, 1001)),
                            [](video::Messung& m) { m.info.start_tc = "00:59:59;28"; });
    const StandPtr kaputt = testhilfe::unlesbar("/c.mov", "leer")->stand();
    sprache::setze("de");
    EXPECT_EQ(timecode_quelle(*ohne_tc->stand()),
              "kein Timecode in der Datei – gezählt ab 00:00:00:00");
    EXPECT_EQ(timecode_quelle(*mit_tc->stand()), "Timecode aus der Datei (Start 00:59:59;28)");
    EXPECT_EQ(timecode_quelle(*kaputt), "");
    EXPECT_EQ(dauer_text(*ohne_tc->stand()), "00:01:12:00");
    // 300 frames counted 30 to the second make exactly 10 seconds, although at 30000/1001 fps they
    // run for 10.01 seconds.
    EXPECT_EQ(dauer_text(*mit_tc->stand()), "00:00:10:00");
    EXPECT_EQ(dauer_text(*kaputt), "");
    // A spot below a minute in seconds, one of a minute or more in minutes and seconds.
    const Stand& e = *ohne_tc->stand();
    // Both ends count, so frames 10 to 11 last 2 / 25 = 0.08 s. The 38 frames of the next spot
    // last 1.52 s, shown with one decimal, and 1800 frames last 72 s, shown as 1:12 min.
    EXPECT_EQ(dauer_text(e, testhilfe::stelle(10, 11)), "0,08 s");
    EXPECT_EQ(dauer_text(e, testhilfe::stelle(0, 37)), "1,5 s");
    EXPECT_EQ(dauer_text(e, testhilfe::stelle(0, 1799)), "1:12 min");
    sprache::setze("en");
    EXPECT_EQ(timecode_quelle(*ohne_tc->stand()),
              "no timecode in the file – counted from 00:00:00:00");
    EXPECT_EQ(timecode_quelle(*mit_tc->stand()), "Timecode from the file (start 00:59:59;28)");
    EXPECT_EQ(dauer_text(e, testhilfe::stelle(10, 11)), "0.08 s");
}

TEST_F(AnzeigeSprache, AnzeigestellenInListenfolge) {
    sprache::setze("de");
    // The still at 70 is handed over apart from the other spots but lies between them, so the
    // order below comes out only if stellen(true) merges both lists by start frame.
    auto datei = testhilfe::umgebaut(
        testhilfe::gemessen("/a.mov", 100,
                            {testhilfe::stelle(20, 21, Art::doppelt, 0.5),
                             testhilfe::stelle(50, 52, Art::freeze, 0.0, true, 2),
                             testhilfe::sprung(92, 2), testhilfe::blitz(95, 96)},
                            {testhilfe::stelle(70, 89, Art::standbild, INF)}),
        [](video::Messung& m) { m.info.start_tc = "01:00:00:00"; });
    const StandPtr e = datei->stand();
    const std::vector<Anzeigestelle> stellen = anzeigestellen(*e, e->stellen(true));
    // Must stop the test on a mismatch, because the loop below indexes erwartet, which has five
    // rows, by the position in stellen.
    ASSERT_EQ(stellen.size(), 5u);
    struct Erwartet {
        std::int64_t nummer, start;
        const char *art, *start_tc, *ende_tc;
        std::int64_t frames;
        const char *dauer, *abweichung;
    };
    // The end timecode names the last frame itself: frame 89 is 3 s and 14 frames after the start,
    // so 01:00:03:14. The frame count is ende - start + 1, as in 89 - 70 + 1 = 20, except for the
    // jump, where it is the 2 missing frames.
    const Erwartet erwartet[] = {
        {1, 20, "Doppelter Frame", "01:00:00:20", "01:00:00:21", 2, "0,08 s", "0,5"},
        {2, 50, "Freeze · Muster 2", "01:00:02:00", "01:00:02:02", 3, "0,12 s", "0"},
        {3, 70, "Standbild", "01:00:02:20", "01:00:03:14", 20, "0,80 s", "inf"},
        // A jump lies on one frame and stands for the frames missing before it.
        {4, 92, "Fehlender Frame", "01:00:03:17", "01:00:03:17", 2, "0,08 s", "40"},
        {5, 95, "Flash-Frame", "01:00:03:20", "01:00:03:21", 2, "0,08 s", "60"},
    };
    for (std::size_t i = 0; i < stellen.size(); ++i) {
        const Anzeigestelle& s = stellen[i];
        const Erwartet& x = erwartet[i];
        EXPECT_EQ(s.nummer, x.nummer);
        EXPECT_EQ(s.gruppe.start, x.start);
        EXPECT_EQ(s.art, x.art);
        EXPECT_EQ(s.start_tc, x.start_tc);
        EXPECT_EQ(s.ende_tc, x.ende_tc);
        EXPECT_EQ(s.frames, x.frames);
        EXPECT_EQ(s.dauer, x.dauer);
        EXPECT_EQ(s.abweichung, x.abweichung);
        // The cause is the remedy unit's to add.
        EXPECT_EQ(s.ursache, "");
        EXPECT_EQ(s.behebung, std::nullopt);
    }
    // The list given decides: without the still the record of the freeze spot comes second.
    const std::vector<Anzeigestelle> ohne_still = anzeigestellen(*e, e->stellen(false));
    ASSERT_EQ(ohne_still.size(), 4u);
    // The still stood third, so the entry before it keeps its place and number in both lists.
    EXPECT_EQ(ohne_still[1], stellen[1]);
    EXPECT_TRUE(anzeigestellen(*testhilfe::unlesbar("/c.mov", "x")->stand(), {}).empty());
}
