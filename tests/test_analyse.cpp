/*
 * Checks how a measured video file becomes what users see: a status, timecodes, a result line,
 * hints, preview pictures and reports. Many cases build a measurement and its spots by hand, join
 * them in a DateiErgebnis and read the answers from the snapshot that stand() returns; others
 * write real clips and measure them. Pictures come from lade_vorschau, which needs an evaluation
 * to be set first and adds to what the result already holds. The language is shared state that a
 * test may switch halfway, so tests that compare German texts use a fixture that sets it. The last
 * two tests read and replace one result from several threads at once.
 */
#include "hilfen/clip.h"
#include "rwt/analyse/analyse.h"
#include "rwt/analyse/anzeige.h"
#include "rwt/bericht/bericht.h"
#include "rwt/png/png.h"
#include "rwt/sprache/sprache.h"

extern "C" {
#include <libavutil/log.h>
}

#include "hilfen/sprache_zurueck.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

using namespace rwt;
using namespace rwt::analyse;
using erkennung::Auswertung;
using erkennung::Muster;
using erkennung::Stelle;

namespace {

// GoogleTest builds a new fixture object for each test, so every test on it starts in German even
// if the one before ended in English.
struct AnalyseDeutsch : testhilfe::SpracheZurueck {
    AnalyseDeutsch() { sprache::setze("de"); }
};

// A measurement of n frames in steady motion, numbered without gaps.
video::Messung messung(std::int64_t n, Bruch fps = Bruch(25), const std::string& start_tc = "") {
    // n must be at least 1, because element 0 is written without a check. A change of 20.0 at each
    // later position stands for motion with no repeat in it, so a test needs to lower just the
    // positions it wants to look frozen.
    video::Messung m;
    m.info.pfad = "/ablage/clip.mp4";
    m.info.fps = fps;
    m.info.start_tc = start_tc;
    m.aenderung.assign(static_cast<std::size_t>(n), 20.0);
    // The first frame has no predecessor to compare with, so its change is infinite, above any
    // finite threshold. It has to be set before the next line copies the vector, or the two would
    // differ at position 0.
    m.aenderung[0] = std::numeric_limits<double>::infinity();
    m.mittel = m.aenderung;
    m.identisch.assign(static_cast<std::size_t>(n), false);
    m.schwarz = m.identisch;
    m.keyframe = m.identisch;
    // Position, frame number and time stamp are all equal here. Tests that need a gap overwrite
    // frame_nr afterwards and must keep its length at n.
    for (std::int64_t i = 0; i < n; ++i) {
        m.frame_nr.push_back(i);
        m.pts.push_back(i);
    }
    return m;
}

// Both ends belong to the group: start is the picture first shown, start + 1 to ende are its
// repeats, so (30, 32) counts as two repeated frames. A muster of 0 means that the spot belongs to
// no pattern.
Stelle gruppe(std::int64_t start, std::int64_t ende, erkennung::Art art, std::int64_t muster = 0) {
    return {start, ende, 0.5, false, false, art, muster};
}

// Takes the measurement by value: a caller that passes a variable keeps its own copy to go on
// using, one that moves it in avoids the copy. Afterwards the data is const, so several holders
// can share it.
std::shared_ptr<const video::Messung> geteilt(video::Messung m) {
    return std::make_shared<const video::Messung>(std::move(m));
}

// The snapshot of a measured file that has not been evaluated.
Stand gemessen(const std::string& pfad, video::Messung m) {
    // The empty string is the error text. With no error and no evaluation, the snapshot answers
    // from the measurement alone, which is enough for timecodes and for the hints about damage and
    // gaps.
    return Stand(pfad, "", geteilt(std::move(m)));
}

// A result with the measurement and a hand-made evaluation of as many positions.
std::unique_ptr<DateiErgebnis> ergebnis(video::Messung m, Auswertung a) {
    // Sized to the measurement so that the flags have one entry per position. This overwrites
    // whatever the caller put there, so a test that needs real flags has to set its evaluation
    // itself.
    a.wiederholt.assign(m.anzahl(), false);
    // Copied out first because m is moved from in the next statement, among the arguments of the
    // same call. Passing m.info.pfad there directly would hand over a string that the move may
    // already have emptied.
    const std::string pfad = m.info.pfad;
    auto e = std::make_unique<DateiErgebnis>(pfad, geteilt(std::move(m)));
    e->setze_auswertung(std::make_shared<const Auswertung>(std::move(a)));
    return e;
}

} // namespace

// The expected values are, in order, the whole-number rate the timecode counts in, whether it
// drops numbers, the start as a count of frames, and whether that start came from the file.
TEST(Analyse, TimecodeBasisAusDemStartTimecode) {
    struct Fall {
        Bruch fps;
        std::string start_tc;
        TimecodeBasis erwartet;
    };
    // At 29.97 fps drop frame skips two numbers each minute except every tenth. So 00:01:00;02 is
    // 60 * 30 + 2 - 2 = 1800, while the same digits with a colon give 1802. At 59.94 fps four
    // numbers go per minute: ten minutes are 36000 - 9 * 4 = 35964.
    const Bruch ntsc(30000, 1001);
    const std::vector<Fall> faelle = {
        {ntsc, "00:01:00;02", {30, true, 1800, true}},
        {ntsc, "00:01:00:02", {30, false, 1802, true}},
        {Bruch(60000, 1001), "00:10:00;00", {60, true, 35964, true}},
        {Bruch(25), "00:01:00:00", {25, false, 1500, true}},
        // A drop-frame text at a rate that does not drop is counted plainly.
        {Bruch(25), "00:01:00;00", {25, false, 1500, true}},
        {Bruch(25), "10:00:00;00", {25, false, 900000, true}},
        {Bruch(24000, 1001), "01:00:00.00", {24, false, 86400, true}},
        // No timecode, or a text that is none: counted from 00:00:00:00.
        {Bruch(25), "10:00:00", {25, false, 0, false}},
        {Bruch(25), "", {25, false, 0, false}},
        {ntsc, "01:00:00;xx", {30, false, 0, false}},
    };
    for (const Fall& f : faelle) {
        video::VideoInfo info;
        info.fps = f.fps;
        info.start_tc = f.start_tc;
        EXPECT_EQ(timecode_basis(info), f.erwartet) << f.start_tc;
    }
}

// A position's timecode is the start plus its frame number, not plus the position itself. The two
// agree until numbers are missing.
TEST(Analyse, TimecodeUndZeitFolgenDenZeitstempeln) {
    // The start is one frame before the full hour. The hour is a tenth minute, so no number is
    // dropped there and position 1 is 01:00:00;00; thirty frames on, position 31 is one second
    // later.
    const Stand ntsc = gemessen("a.mov", messung(40, Bruch(30000, 1001), "00:59:59;29"));
    EXPECT_EQ(ntsc.tc(0), "00:59:59;29");
    EXPECT_EQ(ntsc.tc(1), "01:00:00;00");
    EXPECT_EQ(ntsc.tc(31), "01:00:01;00");

    const Stand pal = gemessen("b.mxf", messung(4, Bruch(25), "10:00:00;00"));
    EXPECT_EQ(pal.tc(0), "10:00:00:00");
    // Three fields are no timecode, so the start is ignored as a whole and counting begins at zero
    // instead of at ten hours.
    const Stand ohne = gemessen("c.mp4", messung(4, Bruch(25), "10:00:00"));
    EXPECT_EQ(ohne.tc(0), "00:00:00:00");

    // Two frame numbers missing between positions 1 and 2: their timecodes lie three apart.
    video::Messung mit_luecke = messung(4);
    // Four positions but six frame numbers: 2 and 3 are missing.
    mit_luecke.frame_nr = {0, 1, 4, 5};
    const Stand luecke = gemessen("d.mp4", mit_luecke);
    EXPECT_EQ(luecke.frame_nr(2), 4);
    EXPECT_EQ(luecke.tc(1), "00:00:00:01");
    EXPECT_EQ(luecke.tc(2), "00:00:00:04");
    // Time follows the frame number as well: position 2 carries number 4, and 4 / 25 is 0.16 s.
    EXPECT_DOUBLE_EQ(luecke.sekunden(2), 0.16);
    // The length of a group counts its pictures, the first one included: positions 1 to 3 are
    // three pictures, 3 / 25 = 0.12 s. The two missing numbers inside it add nothing; counted by
    // numbers 1 to 5 it would be 0.20 s.
    EXPECT_DOUBLE_EQ(luecke.dauer_gruppe(gruppe(1, 3, erkennung::Art::freeze)), 0.12);
    EXPECT_EQ(luecke.tc_basis(), (TimecodeBasis{25, false, 0, false}));
}

// The start and the frame number can each be near the end of the 64-bit range, so a plain sum of
// the two could overflow. Both have to be brought into one day for the sum to stay small and the
// result to be a valid time of day.
TEST(Analyse, TimecodeBleibtInEinemTagWieGrossTagUndFrameNummerAuchSind) {
    constexpr std::int64_t GROESSTE = std::numeric_limits<std::int64_t>::max();
    struct Fall {
        Bruch fps;
        std::string start_tc;
        std::int64_t frame_nr;
        std::int64_t start;   // of the timecode base: within one day
        std::string erwartet; // timecode of the position
    };
    const Bruch ntsc(30000, 1001);
    // Reading the first row on: 55807 frames at 25 fps are 2232 seconds and 7 frames, hence
    // 00:37:12:07. With a start of 23:00:00:00 the same remainder gives 2070000 + 55807 = 2125807,
    // which is 23:37:12:07. The last row writes the smallest 64-bit value as -GROESSTE - 1, since
    // its positive counterpart does not fit. A negative number counts back from midnight: 2589408
    // - 2413664 = 175744 frames, or 01:37:44;00.
    const Fall faelle[] = {
        // 2^63 - 1 frames in the frames field: 9223372036854775807 mod 2160000 = 55807.
        {Bruch(25), "00:00:00:9223372036854775807", 0, 55807, "00:37:12:07"},
        {Bruch(25), "00:00:00:9223372036854775807", 1, 55807, "00:37:12:08"},
        {Bruch(25), "48:00:00:01", 0, 1, "00:00:00:01"},
        {Bruch(25), "23:59:59:24", 1, 2159999, "00:00:00:00"},
        // In drop frame a day has 2589408 frames.
        {ntsc, "00:00:00;9223372036854775807", 0, 2413663, "22:22:15;29"},
        {ntsc, "00:00:00;9223372036854775807", 1, 2413663, "22:22:16;00"},
        // Frame numbers at the ends of the 64-bit range.
        {Bruch(25), "23:00:00:00", GROESSTE, 2070000, "23:37:12:07"},
        {ntsc, "00:00:00;00", GROESSTE, 0, "22:22:15;29"},
        {ntsc, "00:00:00;00", -GROESSTE - 1, 0, "01:37:44;00"},
    };
    for (const Fall& f : faelle) {
        video::Messung m = messung(2, f.fps, f.start_tc);
        // Only position 0 is looked at; the second number keeps the vector as long as the
        // measurement.
        m.frame_nr = {f.frame_nr, 0};
        const Stand s = gemessen("a.mov", m);
        EXPECT_EQ(s.tc_basis().start, f.start) << f.start_tc;
        EXPECT_TRUE(s.tc_basis().aus_datei) << f.start_tc;
        EXPECT_EQ(s.tc(0), f.erwartet) << f.start_tc << " + " << f.frame_nr;
    }
    // A field beyond 64 bits is no timecode: counted from 00:00:00:00.
    EXPECT_EQ(gemessen("b.mov", messung(2, Bruch(25), "00:00:00:9223372036854775808")).tc(1),
              "00:00:00:01");
}

// The order of precedence is error, then not yet evaluated, then freeze, then ok.
TEST(Analyse, StatusNachVorrang) {
    DateiErgebnis offen("x.mp4");
    EXPECT_EQ(offen.stand()->status(), Status::offen);
    EXPECT_EQ(offen.name(), "x.mp4");

    // Stills sit in a list of their own and do not make a file count as frozen, however long they
    // are.
    Auswertung nur_standbild;
    nur_standbild.standbilder = {gruppe(10, 40, erkennung::Art::standbild)};
    EXPECT_EQ(ergebnis(messung(50), nur_standbild)->stand()->status(), Status::ok);

    Auswertung mit_stelle;
    mit_stelle.gruppen = {gruppe(10, 11, erkennung::Art::doppelt)};
    auto e = ergebnis(messung(50), mit_stelle);
    EXPECT_EQ(e->stand()->status(), Status::freeze);
    // An error wins even over a measurement with freeze spots.
    DateiErgebnis kaputt("k.mp4", geteilt(messung(50)), "kaputt");
    // An evaluation can be set on a result that carries an error; the status then still has to
    // come from the error text.
    kaputt.setze_auswertung(std::make_shared<const Auswertung>(mit_stelle));
    EXPECT_EQ(kaputt.stand()->status(), Status::fehler);

    // The machine keys of the reports.
    EXPECT_EQ(schluessel(Status::fehler), "fehler");
    EXPECT_EQ(schluessel(Status::offen), "offen");
    EXPECT_EQ(schluessel(Status::freeze), "freeze");
    EXPECT_EQ(schluessel(Status::ok), "ok");
}

// Freeze spots and stills are kept in two lists. With true they are merged by start, so the still
// at 300 lands between 40 and 900; by default the stills are left out. A result without an
// evaluation gives an empty list.
TEST(Analyse, StellenNachStartSortiert) {
    Auswertung a;
    a.gruppen = {gruppe(40, 41, erkennung::Art::doppelt), gruppe(900, 902, erkennung::Art::freeze)};
    a.standbilder = {gruppe(300, 380, erkennung::Art::schwarz)};
    auto e = ergebnis(messung(1000), a);
    auto starts = [](const std::vector<Stelle>& liste) {
        std::vector<std::int64_t> s;
        for (const Stelle& g : liste)
            s.push_back(g.start);
        return s;
    };
    EXPECT_EQ(starts(e->stand()->stellen(true)), (std::vector<std::int64_t>{40, 300, 900}));
    EXPECT_EQ(starts(e->stand()->stellen()), (std::vector<std::int64_t>{40, 900}));
    EXPECT_TRUE(DateiErgebnis("y.mp4").stand()->stellen(true).empty());
}

// The texts are put together at the moment they are asked for, so the same result answers in
// German first and in English after the switch.
TEST_F(AnalyseDeutsch, ErgebnistextUndArt) {
    DateiErgebnis offen("x.mp4");
    EXPECT_EQ(offen.stand()->ergebnistext(), "Noch nicht analysiert");
    const DateiErgebnis leer("x.mp4", nullptr, "Datei ist leer (0 Byte)");
    EXPECT_EQ(leer.stand()->ergebnistext(), "Fehler: Datei ist leer (0 Byte)");

    Auswertung a;
    // The summary adds up ende - start over the groups: 1 for the first and 2 for the second make
    // the three repeated frames.
    a.gruppen = {gruppe(10, 11, erkennung::Art::doppelt), gruppe(30, 32, erkennung::Art::freeze)};
    video::Messung kurz = messung(100);
    // 100 frames were read where 1000 were expected, and the expectation is marked as exact. That
    // adds the note about the early end to the summary.
    kurz.frames_erwartet = 1000;
    kurz.erwartet_genau = true;
    auto e = ergebnis(kurz, a);
    EXPECT_EQ(e->stand()->ergebnistext(),
              "2 Stellen, 3 wiederholte Frames · Datei endet vorzeitig");
    EXPECT_EQ(ergebnis(messung(100), {})->stand()->ergebnistext(), "Keine Freeze Frames");

    EXPECT_EQ(art_text(gruppe(1, 2, erkennung::Art::doppelt)), "Doppelter Frame");
    EXPECT_EQ(art_text(gruppe(1, 2, erkennung::Art::doppelt, 12)), "Doppelter Frame · Muster 12");
    // No object is rebuilt after this line; the language alone changes what follows.
    sprache::setze("en");
    EXPECT_EQ(e->stand()->ergebnistext(), "2 spots, 3 repeated frames · File ends early");
    EXPECT_EQ(art_text(gruppe(1, 2, erkennung::Art::doppelt, 1)), "Duplicate frame · Pattern 1");
    EXPECT_EQ(art_text(gruppe(1, 9, erkennung::Art::schwarz)), "Black");
    // Only the prefix follows the language. The reason is a finished text stored in the result, so
    // it stays in the language it was written in.
    EXPECT_EQ(leer.stand()->ergebnistext(), "Error: Datei ist leer (0 Byte)");
}

// The hints have a fixed order: early end, patterns, effective rate, stills, damage, time stamp
// jumps. Lists are compared whole, so a hint that is added, lost or moved shows up here.
TEST_F(AnalyseDeutsch, HinweiseInIhrerReihenfolge) {
    // 24 fps material in a 25 fps file: 39 spots every 25 frames from position 29 to 979.
    video::Messung m = messung(1000);
    m.frames_erwartet = 1200;
    m.erwartet_genau = true;
    // The readable length is taken from the last frame number, not from the count of positions:
    // number 1001 makes 1002 frames, although 1000 were measured.
    m.frame_nr.back() = 1001; // two numbers missing at the end
    m.luecken = 2;
    m.dekodierfehler = 1;
    Auswertung a;
    for (std::int64_t s = 29; s <= 979; s += 25)
        a.gruppen.push_back(gruppe(s, s + 1, erkennung::Art::doppelt, 1));
    a.standbilder = {gruppe(5, 20, erkennung::Art::standbild)};
    // The values are the pattern's number, its first and last position, the spacing, the count of
    // spots and the source rate. Positions 29 and 980 at 25 fps give 00:00:01:04 and 00:00:39:05
    // in the text. The pattern spans 952 of 1000 positions, enough for the hint about the
    // effective rate to appear beside it.
    a.muster = {{1, 29, 980, 25.0, 39, 24.0}};
    a.effektive_fps = 24.04;
    auto e = ergebnis(m, a);
    const std::vector<std::string> erwartet = {
        "Datei endet vorzeitig: nur 1002 von ca. 1200 Frames lesbar (Export oder Kopie "
        "abgebrochen?). Der Rest der Datei ist nicht geprüft.",
        "Regelmäßiges Muster 00:00:01:04–00:00:39:05: alle ~25 Frames ein Freeze Frame (39 "
        "Stellen). Typisch für eine Bildraten- oder Tempowandlung (ca. 24 → 25 fps).",
        "Nur ca. 24,04 verschiedene Bilder pro Sekunde bei 25 fps – das Material wurde "
        "vermutlich hochgerechnet.",
        "1 Standbild (Fotos, Grafiken, Schwarzblenden) ausgeblendet – meist gewollt, zählt nicht "
        "als Freeze.",
        "1 beschädigtes Datenpaket – die Datei ist nicht fehlerfrei lesbar.",
        // The two numbers missing at the very end are the break the first hint names.
    };
    EXPECT_EQ(e->stand()->hinweise(), erwartet);
    // With the stills shown in the list, their hint goes.
    std::vector<std::string> ohne_standbild = erwartet;
    // Index 3 is the hint about the still. The other hints must keep their wording and order.
    ohne_standbild.erase(ohne_standbild.begin() + 3);
    EXPECT_EQ(e->stand()->hinweise(true), ohne_standbild);

    sprache::setze("en");
    EXPECT_EQ(e->stand()->hinweise().at(2),
              "Only approx. 24.04 different images per second at 25 fps – "
              "the footage was probably converted up from a lower frame "
              "rate.");
}

// Singular and plural change more than the noun: in German the verb follows too, as in "zählt" and
// "zählen". The test before this one has one still and one damaged packet; here there are two and
// three, and one missing number.
TEST_F(AnalyseDeutsch, HinweiseEinzahlMehrzahlUndOhneAuswertung) {
    video::Messung m = messung(100);
    m.dekodierfehler = 3;
    // The count alone brings up the hint. The frame numbers built by messung run without a gap
    // here, and no early end is reported to account for the missing one.
    m.luecken = 1;
    Auswertung a;
    a.standbilder = {gruppe(5, 20, erkennung::Art::standbild),
                     gruppe(40, 60, erkennung::Art::schwarz)};
    auto e = ergebnis(m, a);
    EXPECT_EQ(e->stand()->hinweise(),
              (std::vector<std::string>{
                  "2 Standbilder (Fotos, Grafiken, Schwarzblenden) ausgeblendet – meist gewollt, "
                  "zählen nicht als Freeze.",
                  "3 beschädigte Datenpakete – die Datei ist nicht fehlerfrei lesbar.",
                  "Zeitstempel springen: 1 Frame-Nummer fehlt (fehlende Frames oder variable "
                  "Bildrate).",
              }));
    sprache::setze("en");
    EXPECT_EQ(e->stand()->hinweise(),
              (std::vector<std::string>{
                  "2 stills (photos, graphics, fades to black) hidden – usually "
                  "intended, they do not count as freezes.",
                  "3 damaged data packets – the file cannot be read without errors.",
                  "Timestamps jump: 1 frame number is missing (missing frames or "
                  "variable frame rate).",
              }));
    sprache::setze("de");

    // The measurement's hints need no evaluation; without a measurement there is none.
    EXPECT_EQ(gemessen("r.mp4", m).hinweise().size(), 2u);
    EXPECT_TRUE(DateiErgebnis("leer.mp4").stand()->hinweise().empty());
    EXPECT_TRUE(ergebnis(messung(100), {})->stand()->hinweise().empty());
}

// A low effective rate is expected where a pattern covers part of the file, so the rate hint
// appears only if there is no pattern or if one of them spans at least 80 % of the positions.
TEST_F(AnalyseDeutsch, RateHinweisNurWennKeinMusterOderEinesDieDateiDeckt) {
    // Patterns over 90 % and 50 % of 1000 positions, or none at all.
    auto hinweise = [](std::vector<Muster> muster) {
        Auswertung a;
        a.muster = std::move(muster);
        a.effektive_fps = 20.0;
        return ergebnis(messung(1000), a)->stand()->hinweise();
    };
    // Both ends count: 50 to 949 are 900 of 1000 positions, 0 to 499 are 500, and 200 to 999 are
    // 800, which just reaches the limit. The count of hints is one per pattern plus one if the
    // rate hint is given.
    const Muster weit{1, 50, 949, 2.0, 450, 12.5};
    const Muster halb{1, 0, 499, 2.0, 250, 12.5};
    const Muster knapp{2, 200, 999, 5.0, 160, 20.0}; // exactly 80 %
    EXPECT_EQ(hinweise({weit}).size(), 2u);
    EXPECT_EQ(hinweise({halb}).size(), 1u);
    EXPECT_TRUE(hinweise({halb}).at(0).starts_with("Regelmäßiges Muster"));
    // One pattern that is wide enough will do, even next to a short one: two pattern hints and the
    // rate hint make three.
    EXPECT_EQ(hinweise({halb, knapp}).size(), 3u);
    ASSERT_EQ(hinweise({}).size(), 1u);
    EXPECT_TRUE(hinweise({}).at(0).starts_with("Nur ca. 20 verschiedene Bilder"));
}

TEST_F(AnalyseDeutsch, MusterHinweisRundetWieDerDoubleWert) {
    // 2.25 lies exactly between 2.2 and 2.3 (halves to even); 2.35 as a double is a little
    // above its text and rounds up. The source rate is rounded to two decimals.
    auto text = [](double abstand, double quelle) {
        Auswertung a;
        // The pattern hint comes before the others that could apply, so at(0) is the text under
        // test.
        a.muster = {{1, 0, 99, abstand, 40, quelle}};
        return ergebnis(messung(100, Bruch(30000, 1001)), a)->stand()->hinweise().at(0);
    };
    EXPECT_NE(text(2.25, 23.976023976).find("alle ~2,2 Frames"), std::string::npos);
    EXPECT_NE(text(2.25, 23.976023976).find("(ca. 23,98 → 29,97 fps)"), std::string::npos);
    EXPECT_NE(text(2.35, 12.5).find("alle ~2,4 Frames"), std::string::npos);
    // Trailing zeros are dropped after rounding: 24.96 to one decimal is 25.0 and is shown as 25,
    // and the source rate 24.005 is likewise shown as 24.
    EXPECT_NE(text(24.96, 24.005).find("alle ~25 Frames"), std::string::npos);
    EXPECT_NE(text(24.96, 24.005).find("(ca. 24 → 29,97 fps)"), std::string::npos);
    // Without a start timecode even 29.97 fps counts non-drop.
    EXPECT_NE(text(2.0, 12.5).find("00:00:00:00–00:00:03:09"), std::string::npos);
}

TEST_F(AnalyseDeutsch, MusterAusSpruengenNenntFehlendeFrames) {
    // 30 fps made 25 by dropping: a jump every 5 frames. Only a pattern of jumps says so; one of
    // repeats in the same file keeps its words.
    Auswertung a;
    // Starts run from 4 to 99 in steps of 5, which makes the 20 spots the hint names. A jump has
    // the same start and end because no picture is repeated; what is missing is counted in fehlend
    // instead.
    for (std::int64_t p = 4; p < 100; p += 5) {
        Stelle g = gruppe(p, p, erkennung::Art::sprung, 1);
        g.fehlend = 1;
        a.gruppen.push_back(g);
    }
    // Belongs to pattern 2 by its last argument. The two kinds of spot share one list, so the
    // number is what ties a spot to its pattern.
    a.gruppen.push_back(gruppe(150, 151, erkennung::Art::doppelt, 2));
    a.muster = {{1, 4, 99, 5.0, 20, 30.0}, {2, 150, 199, 25.0, 3, 24.0}};
    const std::vector<std::string> hinweise = ergebnis(messung(200), a)->stand()->hinweise();
    ASSERT_EQ(hinweise.size(), 2u);
    EXPECT_EQ(hinweise[0], "Regelmäßiges Muster 00:00:00:04–00:00:03:24: alle ~5 Frames ein "
                           "fehlender Frame (20 Stellen). Typisch für eine Bildratenwandlung "
                           "durch Weglassen von Bildern (ca. 30 → 25 fps).");
    EXPECT_TRUE(hinweise[1].find("alle ~25 Frames ein Freeze Frame") != std::string::npos)
        << hinweise[1];
    EXPECT_TRUE(muster_aus_spruengen(a, a.muster[0]));
    EXPECT_FALSE(muster_aus_spruengen(a, a.muster[1]));
}

// Without a measurement there is nothing to evaluate, so the call leaves the result as it is and
// raises no error.
TEST(Analyse, NeuAuswertenErsetztDieAuswertungUndBehaeltDieVorschau) {
    DateiErgebnis ohne("o.mp4");
    ohne.neu_auswerten({});
    EXPECT_EQ(ohne.stand()->auswertung(), nullptr);

    // One repeat of change 5.0 in motion 20: a repeat at "hoch" only.
    video::Messung m = messung(60);
    // Position 30 is changed in both measures. At "normal" it must still pass as motion and at
    // "hoch" count as a repeat; the group then starts at 29, the picture that is repeated.
    m.aenderung[30] = 5.0;
    m.mittel[30] = 0.01; // a lossy repeat: the whole picture barely changes
    DateiErgebnis e("m.mp4", geteilt(m));
    e.neu_auswerten({"normal", false});
    // Holding this pointer keeps the first evaluation alive after it has been replaced, so the
    // test can see below that its content was not touched.
    auto normal = e.stand()->auswertung();
    ASSERT_NE(normal, nullptr);
    EXPECT_TRUE(normal->gruppen.empty());
    // The key is the position where the spot found later will start. The re-evaluation that
    // follows must leave pictures already stored in place.
    e.fuege_vorschau_hinzu({{29, {1, 2, 3}}});
    e.neu_auswerten({"hoch", false});
    ASSERT_EQ(e.stand()->auswertung()->gruppen.size(), 1u);
    EXPECT_EQ(e.stand()->auswertung()->gruppen[0].start, 29);
    EXPECT_TRUE(normal->gruppen.empty()); // the old evaluation is replaced, not edited
    ASSERT_NE(e.vorschau(29), nullptr);
    EXPECT_EQ(*e.vorschau(29), (std::vector<std::uint8_t>{1, 2, 3}));
}

// A whole run on a real clip. The progress callback gets the position and the total, and its last
// call must report both as 30, so that a display ends on a full count.
TEST(Analyse, AnalysiereMisstUndWertetAus) {
    av_log_set_level(AV_LOG_QUIET);
    const std::string pfad = testhilfe::testordner() + "/analyse-gut.mkv";
    testhilfe::schreibe_clip(pfad, {}, 30, testhilfe::male_bewegung);
    std::vector<std::pair<std::int64_t, std::int64_t>> meldungen;
    ErgebnisPtr e = analysiere(pfad, {"hoch", true}, [&](std::int64_t p, std::int64_t g) {
        meldungen.emplace_back(p, g);
    });
    ASSERT_TRUE(e->messung);
    ASSERT_NE(e->stand()->auswertung(), nullptr);
    EXPECT_EQ(e->pfad, pfad);
    EXPECT_EQ(e->fehler, "");
    EXPECT_EQ(e->stand()->status(), Status::ok);
    EXPECT_EQ(e->messung->anzahl(), 30u);
    ASSERT_FALSE(meldungen.empty());
    EXPECT_EQ(meldungen.back(), std::make_pair(std::int64_t{30}, std::int64_t{30}));
}

TEST_F(AnalyseDeutsch, AnalysiereMachtAusFehlernErgebnisse) {
    av_log_set_level(AV_LOG_QUIET);
    const std::string leer = testhilfe::testordner() + "/analyse-leer.mp4";
    // Creates an empty file; the temporary stream is closed again at the end of the statement,
    // before the file is analysed.
    std::ofstream{leer};
    ErgebnisPtr e = analysiere(leer, {});
    EXPECT_EQ(e->fehler, "Datei ist leer (0 Byte)");
    EXPECT_FALSE(e->messung);
    EXPECT_EQ(e->stand()->auswertung(), nullptr);
    EXPECT_EQ(e->stand()->status(), Status::fehler);
    EXPECT_EQ(e->pfad, leer);

    // Failures from inside the measurement, raised through its progress callback.
    const std::string gut = testhilfe::testordner() + "/analyse-fehler.mkv";
    testhilfe::schreibe_clip(gut, {}, 10, testhilfe::male_bewegung);
    // The exception is thrown by the progress callback, so it passes through the measurement like
    // a failure that arose there. The clip itself is readable, which leaves the thrown value as
    // the one cause of the error text.
    auto mit_fehler = [&](auto werfen) {
        return analysiere(gut, {}, [werfen](std::int64_t, std::int64_t) { werfen(); });
    };
    // A lack of the system's means is said as such and marked, so that a batch may try again.
    struct Fall {
        std::function<void()> werfen;
        std::string fehler;
        bool mangel;
    };
    // Errors that speak about the file have mangel false. Lack of memory, of file handles or of
    // threads has it true, whether it arrives as an exception type of its own or as a system_error
    // that has to be told apart by its code.
    const Fall faelle[] = {
        {[] { throw video::VideoFehler("Kaputt"); }, "Kaputt", false},
        {[] { throw std::bad_alloc(); },
         "Nicht genug Arbeitsspeicher – die Datei selbst ist vielleicht in Ordnung", true},
        {[] { throw video::Ressourcenmangel(video::Ressourcenmangel::Art::dateien); },
         "Zu viele offene Dateien – die Datei selbst ist vielleicht in Ordnung", true},
        {[] {
             // This is the code with which std::thread reports that no thread could be started,
             // hence the text about threads.
             throw std::system_error(
                 std::make_error_code(std::errc::resource_unavailable_try_again));
         },
         "Keine Threads verfügbar – die Datei selbst ist vielleicht in Ordnung", true},
        {[] { throw std::system_error(EMFILE, std::system_category()); },
         "Zu viele offene Dateien – die Datei selbst ist vielleicht in Ordnung", true},
        {[] { throw std::system_error(std::make_error_code(std::errc::invalid_argument), "x"); },
         "Unerwarteter Fehler (std::system_error: x: Invalid argument)", false},
        {[] { throw std::logic_error("innen"); }, "Unerwarteter Fehler (std::logic_error: innen)",
         false},
        {[] { throw 7; }, "Unerwarteter Fehler (int: )", false},
    };
    for (const Fall& f : faelle) {
        const ErgebnisPtr ergebnis = mit_fehler(f.werfen);
        EXPECT_EQ(ergebnis->fehler, f.fehler);
        EXPECT_EQ(ergebnis->ressourcenmangel, f.mangel) << f.fehler;
        EXPECT_EQ(ergebnis->stand()->status(), Status::fehler);
    }
    sprache::setze("en");
    ErgebnisPtr wenig = mit_fehler([] { throw std::bad_alloc(); });
    EXPECT_EQ(wenig->fehler, "Not enough memory – the file itself may be fine");
    EXPECT_EQ(wenig->stand()->ergebnistext(),
              "Error: Not enough memory – the file itself may be fine");
    // The type named in the text is the one actually thrown, not the base class it may be caught
    // as: out_of_range is also a logic_error.
    EXPECT_EQ(mit_fehler([] { throw std::out_of_range("x"); })->fehler,
              "Unexpected error (std::out_of_range: x)");

    // A cancellation is no result: it ends the caller's run.
    EXPECT_THROW(analysiere(gut, {}, nullptr, [] { return true; }), video::Abgebrochen);
    EXPECT_THROW(mit_fehler([] { throw video::Abgebrochen(); }), video::Abgebrochen);
}

// Each frame has its own number painted into it, so a picture can be traced back to the position
// it was taken from.
TEST(Analyse, VorschauHoechstensJeAufrufUndDerRestBeimNaechsten) {
    av_log_set_level(AV_LOG_QUIET);
    const std::string pfad = testhilfe::testordner() + "/analyse-vorschau.mkv";
    testhilfe::schreibe_clip(pfad, {}, 520,
                             [](int i, AVFrame* bild) { testhilfe::male_nummer(bild, i); });
    video::Messung m = video::messe(pfad);
    ASSERT_EQ(m.anzahl(), 520u);
    // 500 spots, one at each of the first 500 positions.
    Auswertung a;
    // Neighbouring groups overlap here, which a real evaluation would hardly give. All that
    // matters is that 500 different positions want a picture, more than one call will fetch.
    for (std::int64_t s = 0; s < 500; ++s)
        a.gruppen.push_back(gruppe(s, s + 1, erkennung::Art::doppelt));
    auto e = ergebnis(std::move(m), a);

    lade_vorschau(*e, 64);
    auto bilder = e->vorschau_alle();
    // The first call serves spots in order up to the limit, positions 0 to 299. The second skips
    // those that have a picture and fetches the remaining 200, up to 499.
    ASSERT_EQ(bilder.size(), VORSCHAU_HOECHSTENS);
    EXPECT_EQ(bilder.begin()->first, 0);
    EXPECT_EQ(bilder.rbegin()->first, 299);
    // The picture under a key is the frame at that position.
    for (std::int64_t p : {0, 137, 299}) {
        auto bild = png::dekodiere(*bilder.at(p));
        ASSERT_TRUE(bild);
        // The decoded picture has three bytes per pixel and no padding, so a row is breite * 3
        // bytes long.
        EXPECT_EQ(testhilfe::lies_nummer(bild->daten.data(), static_cast<int>(bild->breite),
                                         static_cast<int>(bild->hoehe), 3,
                                         static_cast<int>(bild->breite * 3)),
                  p);
    }
    // Keeps the handle, not the bytes. The comparison after the second load therefore shows that
    // the stored picture is still the same object and was not fetched anew.
    const Bild erstes = e->vorschau(0);

    lade_vorschau(*e, 64);
    bilder = e->vorschau_alle();
    ASSERT_EQ(bilder.size(), 500u);
    EXPECT_EQ(bilder.rbegin()->first, 499);
    EXPECT_EQ(e->vorschau(0), erstes); // pictures are added, never replaced
}

// Pictures come from what the measurement kept where it kept them and from the file for the rest,
// the same bytes either way; a re-evaluation that adds spots gets theirs too.
TEST(Analyse, VorschauAusDemVorratUndAusDerDatei) {
    av_log_set_level(AV_LOG_QUIET);
    const std::string pfad = testhilfe::testordner() + "/analyse-vorrat.mp4";
    testhilfe::ClipOptionen o;
    o.encoder = "libx264";
    o.breite = 256;
    o.hoehe = 144;
    o.gop = 24;
    o.b_frames = 3;
    o.encoder_optionen = {{"preset", "veryfast"}};
    // Frame 10 repeats 9, frames 30 and 31 repeat 29.
    testhilfe::schreibe_clip(pfad, o, 60, [](int i, AVFrame* bild) {
        // Each comparison counts as 1 once its frame is reached, so the painted number falls
        // behind by one at every repeat. Frame 10 shows 9, like frame 9; frames 29, 30 and 31 all
        // show 28, and frame 32 goes on with 29.
        testhilfe::male_nummer(bild, i - (i >= 10) - (i >= 30) - (i >= 31));
    });
    video::Bildvorrat vorrat;
    auto m = geteilt(video::messe(pfad, nullptr, nullptr, &vorrat));
    ASSERT_GE(vorrat.anzahl(), 2u);
    // The store holds pictures of one size, so the average is the exact size of one. Both figures
    // must be read before the store is moved into the result below.
    const std::size_t je_bild = vorrat.bytes() / vorrat.anzahl();
    const std::size_t anfangs = vorrat.bytes();
    DateiErgebnis e(pfad, m, "", false, std::move(vorrat));
    auto wie_aus_der_datei = [&](const std::vector<std::int64_t>& positionen) {
        // Fetches the same positions straight from the file as the reference. Both sides rely on
        // default picture sizes, so these must agree for the bytes to match.
        const video::Vorschaubilder soll = video::hole_vorschaubilder(*m, positionen);
        ASSERT_EQ(soll.size(), positionen.size());
        for (const auto& [p, bytes] : soll) {
            ASSERT_NE(e.vorschau(p), nullptr) << p;
            EXPECT_EQ(*e.vorschau(p), bytes) << p;
        }
    };

    Auswertung a;
    a.gruppen = {gruppe(9, 10, erkennung::Art::doppelt)};
    // This test builds its result itself because the store has to go in through the constructor,
    // so the flags that the helper would size are set here.
    a.wiederholt.assign(m->anzahl(), false);
    e.setze_auswertung(std::make_shared<const Auswertung>(a));
    EXPECT_EQ(lade_vorschau(e), std::nullopt);
    wie_aus_der_datei({9});
    EXPECT_EQ(e._vorrat_bytes(), anfangs - je_bild); // taken from the store

    // More spots after a re-evaluation: one the store holds, one it cannot (no drop there).
    a.gruppen = {gruppe(9, 10, erkennung::Art::doppelt), gruppe(20, 21, erkennung::Art::doppelt),
                 gruppe(29, 31, erkennung::Art::freeze)};
    // The evaluation set before holds its own copy of a, so editing a above did not alter it.
    e.setze_auswertung(std::make_shared<const Auswertung>(a));
    EXPECT_EQ(lade_vorschau(e), std::nullopt);
    // Position 9 has its picture from the first load, 29 is taken from the store and 20 is decoded
    // from the file. Two pictures have left the store in all, which is what the size below adds up
    // to.
    wie_aus_der_datei({9, 20, 29});
    EXPECT_EQ(e._vorrat_bytes(), anfangs - 2 * je_bild);
}

TEST(Analyse, VorschauReihenfolgeStandbilderUndFehler) {
    av_log_set_level(AV_LOG_QUIET);
    const std::string pfad = testhilfe::testordner() + "/analyse-vorschau-klein.mkv";
    testhilfe::schreibe_clip(pfad, {}, 40,
                             [](int i, AVFrame* bild) { testhilfe::male_nummer(bild, i); });
    Auswertung a;
    a.gruppen = {gruppe(20, 21, erkennung::Art::doppelt), gruppe(30, 31, erkennung::Art::doppelt)};
    a.standbilder = {gruppe(5, 15, erkennung::Art::standbild)};
    auto e = ergebnis(video::messe(pfad), a);
    // Lists the positions that have a picture. The container is ordered by position, so the result
    // shows which were fetched but not in what order.
    auto schluessel = [&] {
        std::vector<std::int64_t> s;
        for (const auto& [p, bild] : e->vorschau_alle())
            s.push_back(p);
        return s;
    };
    // Freeze spots come first, then the stills; without the flag the stills get none.
    lade_vorschau(*e, 32, 180, nullptr, 2, true);
    EXPECT_EQ(schluessel(), (std::vector<std::int64_t>{20, 30}));
    // Both freeze spots have their pictures and stills are not asked for, so this call has nothing
    // to do. With the flag set, the next one uses its room for the still.
    lade_vorschau(*e, 32, 180, nullptr, 2, false);
    EXPECT_EQ(schluessel(), (std::vector<std::int64_t>{20, 30}));
    lade_vorschau(*e, 32, 180, nullptr, 2, true);
    EXPECT_EQ(schluessel(), (std::vector<std::int64_t>{5, 20, 30}));

    // A file that has gone away: no picture and no exception, but the reason comes back to the
    // caller; a later call asks again.
    const std::string weg = pfad + ".weg";
    auto f = ergebnis(video::messe(pfad), a);
    // The file is moved after it was measured, so the result is complete and only the later
    // loading of pictures fails.
    std::filesystem::rename(pfad, weg);
    std::optional<std::string> grund;
    EXPECT_NO_THROW(grund = lade_vorschau(*f));
    ASSERT_TRUE(grund);
    EXPECT_FALSE(grund->empty());
    EXPECT_TRUE(f->vorschau_alle().empty());
    std::filesystem::rename(weg, pfad);
    // Renaming changes neither the content nor the modification time, so the file that is back
    // counts as the one measured.
    EXPECT_EQ(lade_vorschau(*f, 32), std::nullopt);
    // There are three positions in the evaluation but two pictures: by default stills are not
    // fetched.
    EXPECT_EQ(f->vorschau_alle().size(), 2u);

    // Without an evaluation nothing is fetched.
    DateiErgebnis roh(pfad, geteilt(video::messe(pfad)));
    EXPECT_EQ(lade_vorschau(roh), std::nullopt);
    EXPECT_TRUE(roh.vorschau_alle().empty());
}

// Pictures from a file that is no longer the one measured could show frames that do not belong to
// the spots. Each case changes the file after the measurement in a different way, and all must
// give the same reason and no picture.
TEST_F(AnalyseDeutsch, VeraenderteDateiGibtKeineVorschauUndSagtWarum) {
    av_log_set_level(AV_LOG_QUIET);
    const std::string vorlage = testhilfe::testordner() + "/analyse-fassung.mkv";
    testhilfe::schreibe_clip(vorlage, {}, 40,
                             [](int i, AVFrame* bild) { testhilfe::male_nummer(bild, i); });
    namespace fs = std::filesystem;
    struct Fall {
        const char* name;
        std::function<void(const std::string&)> aendere;
    };
    // The replacement has the same number of frames but other pictures, the second case changes
    // the length, and the third leaves the content alone and moves just the modification time.
    // Even that last one counts as changed.
    const Fall faelle[] = {
        {"ersetzt",
         [&](const std::string& p) {
             fs::remove(p);
             testhilfe::schreibe_clip(
                 p, {}, 40, [](int i, AVFrame* bild) { testhilfe::male_nummer(bild, 100 + i); });
         }},
        {"verlängert",
         [](const std::string& p) {
             std::ofstream(p, std::ios::binary | std::ios::app) << "mehr";
         }},
        {"berührt",
         [](const std::string& p) {
             fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(2));
         }},
        {"gelöscht", [](const std::string& p) { fs::remove(p); }},
    };
    Auswertung a;
    a.gruppen = {gruppe(20, 21, erkennung::Art::doppelt), gruppe(30, 31, erkennung::Art::doppelt)};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const std::string pfad = testhilfe::testordner() + "/analyse-fassung-" + f.name + ".mkv";
        fs::copy_file(vorlage, pfad, fs::copy_options::overwrite_existing);
        // The reports take shared results, so the unique pointer from the helper is turned into a
        // shared one here.
        std::shared_ptr<DateiErgebnis> e = ergebnis(video::messe(pfad), a);
        f.aendere(pfad);

        EXPECT_EQ(lade_vorschau(*e, 32), "Datei seit der Analyse verändert");
        EXPECT_TRUE(e->vorschau_alle().empty());
        EXPECT_TRUE(e->datei_veraendert());
        // The report must give the change of the file as the reason for the missing pictures. The
        // usual note on how many spots get a picture would mislead here and must be absent.
        const std::string html = bericht::als_html({e}, {});
        EXPECT_NE(html.find("2 Stellen ohne Vorschaubild – die Datei wurde seit der Analyse "
                            "verändert."),
                  std::string::npos);
        EXPECT_EQ(html.find("Vorschaubilder gibt es für bis zu"), std::string::npos);
    }

    // The file as measured: pictures, and a mark from an earlier load is cleared.
    const std::string pfad = testhilfe::testordner() + "/analyse-fassung-gleich.mkv";
    fs::copy_file(vorlage, pfad, fs::copy_options::overwrite_existing);
    std::shared_ptr<DateiErgebnis> e = ergebnis(video::messe(pfad), a);
    // Set by hand to stand for an earlier load that found the file changed. A load that finds it
    // as measured has to take the mark back, or reports would go on naming a change.
    e->setze_datei_veraendert(true);
    EXPECT_EQ(lade_vorschau(*e, 32), std::nullopt);
    EXPECT_EQ(e->vorschau_alle().size(), 2u);
    EXPECT_FALSE(e->datei_veraendert());
}

// Concurrency tests run under ThreadSanitizer as well; the language is set before any thread.
struct NebenlaeufigAnalyse : AnalyseDeutsch {};

TEST_F(NebenlaeufigAnalyse, VorschauUndAuswertungLesbar) {
    // One thread adds pictures and replaces the evaluation while another reads both; a reader
    // never sees a picture change or disappear.
    auto e = ergebnis(messung(1000), {});
    std::atomic<bool> fertig{false};
    std::thread leser([&] {
        // Holds the first handle seen for each position. As emplace keeps an existing entry, a
        // later handle is compared with that first one, and a replaced picture would show as a
        // difference.
        std::map<std::int64_t, Bild> gesehen;
        std::size_t zuletzt = 0;
        while (!fertig.load()) {
            auto alle = e->vorschau_alle();
            // The count may grow between two looks but not shrink, since pictures are added and
            // not removed.
            EXPECT_GE(alle.size(), zuletzt);
            zuletzt = alle.size();
            for (std::int64_t p = 0; p < 200; p += 7)
                if (Bild b = e->vorschau(p)) {
                    auto [it, neu] = gesehen.emplace(p, b);
                    EXPECT_EQ(it->second, b);
                }
            // The pointer is kept for the whole block, so the evaluation stays alive even if the
            // other thread replaces it in the meantime.
            if (auto a = e->stand()->auswertung()) {
                EXPECT_LE(a->gruppen.size(), 200u);
            }
            (void)e->stand()->stellen(true);
        }
    });
    for (std::int64_t p = 0; p < 200; ++p) {
        // The second entry offers a different picture for a position that was filled earlier: at p
        // = 150 and 151 it offers 0 for position 75. It must be ignored, which is why position 75
        // still holds 75 at the end.
        e->fuege_vorschau_hinzu({{p, {static_cast<std::uint8_t>(p)}}, {p / 2, {0}}});
        Auswertung a;
        a.gruppen.assign(static_cast<std::size_t>(p), gruppe(1, 2, erkennung::Art::doppelt));
        e->setze_auswertung(std::make_shared<const Auswertung>(std::move(a)));
    }
    // Ends the reader's loop. The join has to follow before the final checks and before the thread
    // object goes out of scope, as destroying a thread that is still joinable ends the program.
    fertig = true;
    leser.join();
    EXPECT_EQ(e->vorschau_alle().size(), 200u);
    EXPECT_EQ(*e->vorschau(75), (std::vector<std::uint8_t>{75}));
}

TEST_F(NebenlaeufigAnalyse, JederBerichtZeigtEineAuswertung) {
    // The window re-evaluates on its own thread while the report thread writes and the preview
    // thread loads pictures. Each report must show one evaluation whole: two spots or five,
    // with the summary and the causes of the same one, never a mix.
    av_log_set_level(AV_LOG_QUIET);
    const std::string pfad = testhilfe::testordner() + "/analyse-nebenlaeufig.mkv";
    testhilfe::schreibe_clip(pfad, {}, 60,
                             [](int i, AVFrame* bild) { testhilfe::male_nummer(bild, i); });
    // The vectors with one entry per position are sized to the 60 frames of the clip, since the
    // reports are built from this evaluation.
    auto auswertung = [](std::initializer_list<std::int64_t> starts) {
        Auswertung a;
        for (std::int64_t s : starts)
            a.gruppen.push_back(gruppe(s, s + 1, erkennung::Art::doppelt));
        a.wiederholt.assign(60, false);
        a.schwelle.assign(60, 4.0);
        return std::make_shared<const Auswertung>(std::move(a));
    };
    const auto zwei = auswertung({10, 20});
    const auto fuenf = auswertung({10, 20, 30, 40, 50});
    auto e = std::make_shared<DateiErgebnis>(pfad, geteilt(video::messe(pfad)));
    // An evaluation has to be in place before the threads start, because the very first report
    // already expects two or five spots.
    e->setze_auswertung(zwei);
    const bericht::Ergebnisse ergebnisse{e};

    std::atomic<bool> fertig{false};
    std::atomic<int> berichte{0};
    std::thread schreiber([&] {
        while (!fertig.load()) {
            // JSON and HTML come from separate calls, and the evaluation may change between them.
            // The counts are therefore compared within each report and not from one to the other.
            const auto json = nlohmann::json::parse(bericht::als_json(ergebnisse, {}));
            const auto& datei = json["dateien"][0];
            const std::size_t stellen = datei["freezes"].size();
            EXPECT_TRUE(stellen == 2 || stellen == 5) << stellen;
            EXPECT_TRUE(datei["ergebnis"].get<std::string>().starts_with(std::to_string(stellen) +
                                                                         " Stellen"))
                << datei["ergebnis"] << " bei " << stellen;
            // Each cause lists the start timecodes of the spots it explains. If the sum differs
            // from the number of spots, the causes were drawn from another evaluation than the
            // list.
            std::size_t erklaert = 0;
            for (const auto& ursache : datei["behebung"])
                erklaert += ursache["stellen_start_tc"].size();
            EXPECT_EQ(erklaert, stellen);

            const std::string html = bericht::als_html(ergebnisse, {});
            // Counts the bands drawn in the HTML, one per freeze spot. This number then fixes
            // which summary text the rest of the same page has to carry.
            std::size_t baender = 0;
            for (std::size_t i = html.find("<rect "); i != std::string::npos;
                 i = html.find("<rect ", i + 1))
                ++baender;
            EXPECT_TRUE(baender == 2 || baender == 5) << baender;
            // The summary row and the file card both show the same evaluation's summary.
            const std::string zusammenfassung = std::to_string(baender) + " Stellen, ";
            std::size_t gleich = 0;
            for (std::size_t i = html.find(zusammenfassung); i != std::string::npos;
                 i = html.find(zusammenfassung, i + 1))
                ++gleich;
            EXPECT_EQ(gleich, 2u);
            ++berichte;
        }
    });
    // Loads again and again while the evaluation changes. Every call must succeed, since the file
    // stays as it was measured; a call that finds all pictures present has nothing left to fetch.
    std::thread vorschau([&] {
        while (!fertig.load())
            EXPECT_EQ(lade_vorschau(*e, 32), std::nullopt);
    });
    // Re-evaluates until twenty reports have been written meanwhile.
    for (int i = 0; berichte.load() < 20; ++i) {
        // Begins with five and then alternates, so a report that reads the evaluation more than
        // once is likely to meet both.
        e->setze_auswertung(i % 2 ? zwei : fuenf);
        std::this_thread::yield();
    }
    fertig = true;
    schreiber.join();
    vorschau.join();
    // Pictures of both evaluations were added, none replaced.
    EXPECT_LE(e->vorschau_alle().size(), 5u);
}
