/*
 * Checks how detected repeats, jumps, flash frames and stills become causes with repair steps, and
 * how single repeats become source times in an After Effects expression. Small builders make
 * spots, patterns and evaluations by hand, so no video is decoded. These go straight into the text
 * functions, through plan() and stellenanzeige(), or wrapped in an analyse::Stand into
 * ae_ausdruck(), whose result some tests run in node. The output language is shared state: texts
 * come out in the language set when they are built, so sprache::setze() has to run before the call
 * whose wording is checked.
 */
#include "hilfen/clip.h"
#include "rwt/analyse/analyse.h"
#include "rwt/behebung/behebung.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/englisch.h"
#include "rwt/sprache/sprache.h"
#include "rwt/timecode/timecode.h"

#include "hilfen/sprache_zurueck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <sstream>

using namespace rwt;
using namespace rwt::behebung;
using erkennung::Auswertung;
using erkennung::Muster;
using erkennung::Stelle;

namespace {

// Tests that call sprache::setze() use this fixture; the plain TEST cases compare only results
// that do not depend on the language. It needs a suite name of its own, since googletest rejects
// TEST and TEST_F under one suite name.
struct BehebungSprache : testhilfe::SpracheZurueck {};

// Timecodes of a 25 fps file without start timecode.
std::string tc25(std::int64_t position) {
    // Position 29 gives 00:00:01:04, as 29 = 25 + 4. Tests at 30, 50 or 60 fps pass this function
    // too: there it only supplies the text of a place and takes no part in the rate calculation.
    return timecode::frames_zu_tc(position, 25);
}

// A pattern as the detection reports it: the source rate follows from the distance.
Muster muster(double fps, double abstand, std::int64_t von = 29, std::int64_t bis = 979) {
    // One frame in each `abstand` is a repeat, the rest are real pictures: 25 fps with distance 25
    // gives 25 * 24 / 25 = 24, and 30 fps with distance 6 gives 25. The distance must not be zero.
    // The fixed 39 fits the defaults, as 29 to 979 in steps of 25 makes 39 places; it does not
    // follow other arguments.
    return {1, von, bis, abstand, 39, fps * (abstand - 1.0) / abstand};
}

// Both ends are inclusive, and `start` is the picture itself: only start + 1 to `ende` are
// repeats, so freeze(10, 12) holds two of them. Pattern number 0 means that the spot belongs to no
// pattern.
Stelle freeze(std::int64_t start, std::int64_t ende, std::int64_t nr_muster = 0) {
    return {start, ende, 0.5, false, false, erkennung::Art::doppelt, nr_muster};
}

// A jump has no length, so start and end are the same position. The number of lost frames is not
// part of the initialiser list and is set afterwards.
Stelle sprung(std::int64_t position, std::int64_t fehlend, std::int64_t nr_muster = 0) {
    Stelle g{position, position, 40.0, false, false, erkennung::Art::sprung, nr_muster};
    g.fehlend = fehlend;
    return g;
}

// A flash frame may last several frames, both ends inclusive; it is built without a pattern here,
// so the last field is fixed at 0.
Stelle blitz(std::int64_t start, std::int64_t ende) {
    return {start, ende, 60.0, false, false, erkennung::Art::blitz, 0};
}

// The fourth field is true for both kinds of still, the fifth only for black. Keep the fifth tied
// to `art`, or a spot would contradict itself.
Stelle still(std::int64_t start, std::int64_t ende, erkennung::Art art) {
    return {start, ende, 0.0, true, art == erkennung::Art::schwarz, art, 0};
}

// Masks hold one entry per frame, so every cut index has to be below n: the write into the mask is
// unchecked. The default cut at 0 says that the first frame of the file starts a shot. Patterns
// and stills stay empty and are added by the tests that need them.
Auswertung auswertung(std::size_t n, std::vector<Stelle> gruppen,
                      std::vector<std::size_t> schnitte = {0}) {
    Auswertung a;
    a.gruppen = std::move(gruppen);
    a.wiederholt.assign(n, false);
    a.schwelle.assign(n, 0.0);
    // The cut mask is optional. Giving it a value here means "cuts are known"; tests for the other
    // case call reset() on it afterwards.
    a.schnitte = std::vector<bool>(n, false);
    for (std::size_t s : schnitte)
        (*a.schnitte)[s] = true;
    return a;
}

// substr() clamps the length, so a text shorter than the expected beginning compares unequal
// instead of throwing.
bool beginnt_mit(std::string_view text, std::string_view anfang) {
    return text.substr(0, anfang.size()) == anfang;
}

// The line feeds keep the end of one step and the start of the next from joining into a phrase
// that neither contains, which matters for the substring search in EnglischOhneDeutscheReste.
std::string alle_texte(const Behebung& b) {
    std::string text = b.titel + "\n" + b.ursache + "\n";
    for (const auto& s : b.premiere)
        text += s + "\n";
    for (const auto& s : b.after_effects)
        text += s + "\n";
    return text;
}

} // namespace

// Numbers are sorted first and neighbours joined into ranges, even when only two are left: {7, 1,
// 2, 3, 9, 10} becomes 1–3, 7, 9–10, and {4, 3} becomes 3–4. The word before them is singular for
// exactly one number. An empty list gives an empty text.
TEST_F(BehebungSprache, NummernStellenUndOrte) {
    sprache::setze("de");
    EXPECT_EQ(nummern_text({7, 1, 2, 3, 9, 10}), "1–3, 7, 9–10");
    EXPECT_EQ(nummern_text({4, 3}), "3–4");
    EXPECT_EQ(nummern_text({}), "");
    EXPECT_EQ(stellen_text({1, 2, 3, 7}), "Stellen 1–3, 7");
    EXPECT_EQ(stellen_text({4, 5}), "Stellen 4–5");
    EXPECT_EQ(stellen_text({4}), "Stelle 4");
    sprache::setze("en");
    EXPECT_EQ(stellen_text({4, 5}), "Spots 4–5");
    EXPECT_EQ(stellen_text({4}), "Spot 4");

    // Up to four places are written out. From the fifth on the list stops after four and an
    // ellipsis stands for the rest.
    EXPECT_EQ(_orte({"00:00:01:00"}), "00:00:01:00");
    EXPECT_EQ(_orte({"a", "b", "c", "d"}), "a, b, c, d");
    EXPECT_EQ(_orte({"a", "b", "c", "d", "e"}), "a, b, c, d …");
}

TEST(Behebung, QuellratenAusDenStandardraten) {
    // Derived from the one table of standard rates: 12 to 60 fps, NTSC rounded as editors say it.
    EXPECT_EQ(behebung::STANDARDRATEN,
              (std::vector<double>{12.0, 12.5, 15.0, 23.976, 24.0, 25.0, 29.97, 30.0, 47.952, 48.0,
                                   50.0, 59.94, 60.0}));
    // The text table holds just the four NTSC rates. 12.5 has a fraction as well but is not
    // listed, since the ordinary number format already shows it in full.
    const std::vector<std::pair<double, std::string>> texte{
        {23.976, "23.976"}, {29.97, "29.97"}, {47.952, "47.952"}, {59.94, "59.94"}};
    EXPECT_EQ(_RATEN_TEXT, texte);
}

TEST_F(BehebungSprache, RatenUndQuellzeitenAlsText) {
    sprache::setze("de");
    EXPECT_EQ(_fps_text(29.97), "29,97");
    EXPECT_EQ(_fps_text(23.976), "23,976");
    EXPECT_EQ(_fps_text(25.0), "25");
    EXPECT_EQ(_fps_text(12.5), "12,5");
    // The exact fraction is 23.97602…, not the listed 23.976, so it gets the general format with
    // two decimals. A title that should say 23.976 therefore has to choose the standard rate
    // before it formats the number.
    EXPECT_EQ(_fps_text(24000.0 / 1001.0), "23,98");
    EXPECT_EQ(_fps_text(60000.0 / 1001.0), "59,94");
    // Source times are JavaScript numbers: always a decimal point.
    for (auto [wert, text] : std::vector<std::pair<double, std::string>>{{12.0, "12"},
                                                                         {12.5, "12.5"},
                                                                         {12.333333, "12.3333"},
                                                                         {12.666666, "12.6667"},
                                                                         {0.0, "0"},
                                                                         {100.00004, "100"},
                                                                         {19.99999, "20"}})
        EXPECT_EQ(_quellzeit(wert), text) << wert;
    // In German the hint is the stored constant itself; the English text is found through the
    // translation table.
    EXPECT_EQ(hinweis_timecode(), HINWEIS_TIMECODE);
    sprache::setze("en");
    EXPECT_EQ(_fps_text(29.97), "29.97");
    EXPECT_EQ(_fps_text(12.5), "12.5");
    EXPECT_EQ(hinweis_timecode(), "The timecodes refer to the checked file. If it was not exported "
                                  "from the start of the sequence, add the start point of the "
                                  "export.");
}

// The German constants serve as keys of the English table. Changing the wording of one without
// changing its key would leave it without a translation, and this lookup fails then.
TEST(Behebung, JederGespeicherteTextHatEineUebersetzung) {
    const auto& tabelle = englisch::TEXTE();
    for (std::string_view text :
         {HINWEIS_TIMECODE, _NEU_AUSGEBEN, _OPTISCHER_FLUSS, _PIXEL_BEWEGUNG, _AE_DATEI[0],
          _AE_DATEI[1], _AE_DATEI[2], _AE_DATEI[3], _AE_DATEI[4]})
        EXPECT_TRUE(tabelle.count(text)) << text;
}

// The span counts both ends: 0 to 79 is 80 of 100 frames and just enough, 0 to 78 is 79 and too
// little. The limit itself belongs to "everywhere".
TEST(Behebung, MusterUeberallAbAchtzigProzent) {
    Muster mu{1, 0, 79, 2.0, 40, 25.0};
    EXPECT_TRUE(muster_ueberall(mu, 100));
    mu.bis = 78;
    EXPECT_FALSE(muster_ueberall(mu, 100));
}

// A spot belongs to the start of a shot when its first frame is the first or second one after a
// cut, and to the end when at most one frame is left before the next cut. For the spot 10–11 a cut
// at 12 or 13 counts as the end, a cut at 14 does not. The start is decided first.
TEST(Behebung, SchnittseiteEinerStelle) {
    struct Fall {
        std::int64_t start, ende;
        std::vector<std::size_t> schnitte;
        Seite seite;
    };
    const Seite anfang = Seite::anfang, ende = Seite::ende, keine = Seite::keine;
    for (const Fall& f :
         std::vector<Fall>{{0, 1, {0}, anfang},       // the first frame of the file starts a shot
                           {11, 12, {0, 10}, anfang}, // the held frame is the second of its shot
                           {10, 11, {0, 10}, anfang}, // the held frame starts the shot
                           {10, 11, {0, 10, 12}, anfang}, // cuts on both sides: the start wins
                           {10, 11, {0, 12}, ende},       // the next frame starts a new shot
                           {10, 11, {0, 13}, ende},       // one frame left before the cut
                           {10, 11, {0, 14}, keine},      // two frames left
                           {28, 29, {0}, ende},           // reaches the last frame of the file
                           {10, 11, {0}, keine}}) {
        Auswertung a = auswertung(30, {}, f.schnitte);
        EXPECT_EQ(_am_schnitt(a, freeze(f.start, f.ende)), f.seite) << f.start << "–" << f.ende;
    }
    // With no cut mask the side stays open, although 28–29 reaches the last frame of the file and
    // the same spot with a mask counts as the end of a shot.
    Auswertung ohne = auswertung(30, {});
    ohne.schnitte.reset();
    EXPECT_EQ(_am_schnitt(ohne, freeze(28, 29)), Seite::keine);
}

// Distance 25 at 25 fps gives a source rate of 24, close enough to 23.976 that the title names
// both. The source is 25 - 24 = 1 picture short per second, and playing it at 25 makes it 25 / 24
// = 1.0417 times as fast, hence 4.2 %.
TEST_F(BehebungSprache, BildratenwandlungVon24Auf25) {
    sprache::setze("de");
    Behebung b = _fuer_muster(muster(25.0, 25.0), 25.0, tc25, 1000);
    EXPECT_EQ(b.art, "bildrate");
    EXPECT_EQ(b.titel, "Bildratenwandlung 23,976 oder 24 → 25 fps");
    EXPECT_NE(b.ursache.find("rund ein Bild fehlt"), std::string::npos) << b.ursache;
    EXPECT_NE(b.ursache.find("alle 25 Frames, im Bereich 00:00:01:04–00:00:39:04."),
              std::string::npos)
        << b.ursache;
    // The counts come first and are ASSERTs because the lines below index into both lists; a
    // missing step would otherwise read past the end.
    ASSERT_EQ(b.premiere.size(), 5u);
    ASSERT_EQ(b.after_effects.size(), 7u);
    EXPECT_EQ(b.premiere[0], "Im Schnittprojekt zu 00:00:01:04 springen (betroffen ist der "
                             "Bereich 00:00:01:04–00:00:39:04) und den Clip dort auswählen; "
                             "Rechtsklick → Im Projekt anzeigen (Reveal in Project).");
    // A speed-up of 4.2 % is small: interpreting the footage comes before keeping the length.
    EXPECT_TRUE(beginnt_mit(b.premiere[2], "Am saubersten")) << b.premiere[2];
    EXPECT_NE(b.premiere[2].find("„Diese Framerate annehmen“ (Assume this frame rate): 25. "),
              std::string::npos);
    EXPECT_NE(b.premiere[2].find("Zwischenbilder. Der Clip läuft dabei ca. 4,2 % schneller"),
              std::string::npos);
    EXPECT_TRUE(b.premiere[2].ends_with(" Bei 23,976/24 → 25 fps ist das der im Fernsehen "
                                        "übliche PAL-Speed-up."));
    EXPECT_EQ(b.premiere[3], std::string("Muss die Länge bleiben (Ton, Musik, Sprache): ") +
                                 std::string(_OPTISCHER_FLUSS));
    EXPECT_EQ(b.premiere[4], _NEU_AUSGEBEN);
    EXPECT_EQ(b.after_effects[1], "Länge beibehalten: " + std::string(_PIXEL_BEWEGUNG));
    // The steps for the finished file follow two steps of the cause itself: 2 + 5 = 7.
    EXPECT_EQ(std::vector<std::string>(b.after_effects.begin() + 2, b.after_effects.end()),
              _ae_datei());

    // The pattern is evaluated again because a Behebung holds finished texts; `b` stays German
    // after the language changes.
    sprache::setze("en");
    Behebung e = _fuer_muster(muster(25.0, 25.0), 25.0, tc25, 1000);
    EXPECT_EQ(e.titel, "Frame rate conversion 23.976 or 24 → 25 fps");
    EXPECT_NE(e.premiere[2].find("approx. 4.2 % faster"), std::string::npos);
    EXPECT_TRUE(e.premiere[2].ends_with(" At 23.976/24 → 25 fps this is the PAL speed-up common "
                                        "in television."));
    EXPECT_EQ(e.after_effects[1],
              "Keep the length: Layer → Frame Blending → Pixel Motion, and turn on the "
              "composition’s “Frame Blending” switch in the timeline. The “Timewarp” effect "
              "(Effect → Time) with the Pixel Motion method gives more control.");
}

// Distance 6 at 30 fps gives 30 * 5 / 6 = 25, so five pictures a second are missing and the
// speed-up is 30 / 25 = 1.2, that is 20 %. The same two steps as for 24 to 25 appear here in the
// opposite order.
TEST_F(BehebungSprache, BildratenwandlungVon25Auf30) {
    sprache::setze("de");
    Behebung b = _fuer_muster(muster(30.0, 6.0), 30.0, tc25, 1000);
    EXPECT_EQ(b.art, "bildrate");
    EXPECT_EQ(b.titel, "Bildratenwandlung 25 → 30 fps");
    EXPECT_NE(b.ursache.find("rund 5 Bilder fehlen"), std::string::npos) << b.ursache;
    EXPECT_NE(b.ursache.find("alle 6 Frames"), std::string::npos);
    ASSERT_EQ(b.premiere.size(), 5u);
    // 20 % faster is too much to take as it is: keeping the length comes first.
    EXPECT_TRUE(beginnt_mit(b.premiere[2], "Muss die Länge bleiben")) << b.premiere[2];
    EXPECT_TRUE(beginnt_mit(b.premiere[3], "Am saubersten")) << b.premiere[3];
    EXPECT_TRUE(b.premiere[3].ends_with("ca. 20 % schneller und wird entsprechend kürzer – "
                                        "Schnitt und Ton danach prüfen."))
        << b.premiere[3];
    sprache::setze("en");
    EXPECT_NE(_fuer_muster(muster(30.0, 6.0), 30.0, tc25, 1000)
                  .ursache.find("about 5 frames short per second"),
              std::string::npos);
}

// Conversions between neighbouring rates lose less than one picture a second: the explanation
// says how often one is missing instead of "rund 0 Bilder".
TEST_F(BehebungSprache, SeltenFehlendeBilderMitAbstandInSekunden) {
    // The interval is distance / fps: 1001 / 24 = 41.7 is shown as 42 seconds, and 1001 / 60 =
    // 16.7 as 17. In the last case (25 / 0.9) / 25 = 1.11 keeps a decimal, because rounding to
    // "every 1 second" would hide that less than one picture a second is lost.
    struct Fall {
        double fps, abstand;
        std::string titel, deutsch, englisch;
    };
    for (const Fall& f : std::vector<Fall>{
             {24.0, 1001.0, "Bildratenwandlung 23,976 → 24 fps", "etwa alle 42 Sekunden ein Bild",
              "about one frame short every 42 seconds"},
             {30.0, 1001.0, "Bildratenwandlung 29,97 → 30 fps", "etwa alle 33 Sekunden ein Bild",
              "about one frame short every 33 seconds"},
             {60.0, 1001.0, "Bildratenwandlung 59,94 → 60 fps", "etwa alle 17 Sekunden ein Bild",
              "about one frame short every 17 seconds"},
             {48.0, 1001.0, "Bildratenwandlung 47,952 → 48 fps", "etwa alle 21 Sekunden ein Bild",
              "about one frame short every 21 seconds"},
             // 0.9 pictures a second: under one, shown with a decimal.
             {25.0, 25.0 / 0.9, "Bildratenwandlung 23,976 oder 24 → 25 fps",
              "etwa alle 1,1 Sekunden ein Bild", "about one frame short every 1.1 seconds"},
         }) {
        sprache::setze("de");
        Behebung b = _fuer_muster(muster(f.fps, f.abstand), f.fps, tc25, 1000);
        EXPECT_EQ(b.titel, f.titel);
        EXPECT_NE(b.ursache.find("Weil dem Material " + f.deutsch + " fehlt, wiederholt"),
                  std::string::npos)
            << b.ursache;
        sprache::setze("en");
        Behebung e = _fuer_muster(muster(f.fps, f.abstand), f.fps, tc25, 1000);
        EXPECT_NE(e.ursache.find("Because the footage is " + f.englisch + ", the editing"),
                  std::string::npos)
            << e.ursache;
        // The sentence about frames short per second must give way to the interval entirely; both
        // together would state two different measures of the same loss.
        EXPECT_EQ(e.ursache.find("per second"), std::string::npos) << e.ursache;
    }
}

// Taking the footage at the file's rate is offered only while the speed-up stays below 50 %;
// below 5 % it comes first.
TEST_F(BehebungSprache, InterpretierenNurUnterFuenfzigProzent) {
    sprache::setze("de");
    // `schritte` falls from 5 to 4 when the step that interprets the footage is left out. The rows
    // 35.9 / 24 = 1.4958 and 36 / 24 = 1.5 sit on either side of the limit, which is itself
    // excluded.
    struct Fall {
        double fps, quell_fps, abstand;
        std::size_t schritte;
        int interpretieren; // position among the Premiere steps, -1: left out
    };
    const double ntsc = 60000.0 / 1001.0;
    for (const Fall& f : std::vector<Fall>{
             {25.0, 24.0, 25.0, 5, 2},             // 4.2 %
             {30.0, 25.0, 6.0, 5, 3},              // 20 %
             {35.9, 24.0, 3.0, 5, 3},              // 49.6 %
             {36.0, 24.0, 3.0, 4, -1},             // exactly 50 %
             {ntsc, 24000.0 / 1001.0, 2.5, 4, -1}, // 2:3 cadence, 150 %
             {60.0, 24.0, 2.5, 4, -1},             // 2:3 cadence, 150 %
         }) {
        // The pattern is written out instead of using muster(), so that the source rate can be set
        // apart from the distance: distance 3 at 35.9 fps would give 23.93, not the 24 this row
        // needs for its percentage.
        Behebung b =
            _fuer_muster(Muster{1, 29, 979, f.abstand, 39, f.quell_fps}, f.fps, tc25, 1000);
        ASSERT_EQ(b.art, "bildrate") << f.fps;
        ASSERT_EQ(b.premiere.size(), f.schritte) << f.fps;
        // The step is found by its opening words, not by a fixed index, since its position is the
        // very thing under test; -1 remains when no step matches.
        int gefunden = -1;
        for (std::size_t i = 0; i < b.premiere.size(); ++i)
            if (beginnt_mit(b.premiere[i], "Am saubersten")) gefunden = static_cast<int>(i);
        EXPECT_EQ(gefunden, f.interpretieren) << f.fps << " from " << f.quell_fps;
        // Keeping the length is always offered, the new export always comes last.
        EXPECT_EQ(std::count_if(b.premiere.begin(), b.premiere.end(),
                                [](const std::string& s) {
                                    return beginnt_mit(s, "Muss die Länge bleiben");
                                }),
                  1);
        EXPECT_EQ(b.premiere.back(), _NEU_AUSGEBEN);
    }
}

// A step joined after "or" continues the sentence: in English it starts in lower case, also
// when its first letter takes several bytes; German keeps the capital of its leading noun.
TEST_F(BehebungSprache, AngehaengterSchrittKlein) {
    // The first character is replaced as a whole, so the byte length may shrink: U+0130 takes two
    // bytes and its "i" one, U+1E9E three and "ß" two. Text without a capital at the start, empty
    // text and an invalid first byte come back unchanged. The \xFF literal is split because A, b
    // and c are hexadecimal digits and would be read as part of the escape.
    for (auto [text, klein] : std::vector<std::pair<std::string, std::string>>{
             {"Select the clip", "select the clip"},
             {"Übergang prüfen", "übergang prüfen"},
             {"Éclair", "éclair"},
             {"\u0130stanbul", "istanbul"}, // two bytes become one
             {"\u1E9E", "ß"},               // capital sharp s
             {"already lower", "already lower"},
             {"→ Clip", "→ Clip"},
             {"", ""},
             {"\xFF"
              "Abc",
              "\xFF"
              "Abc"}, // invalid start: unchanged
         })
        EXPECT_EQ(_klein_anfang(text), klein) << text;

    // No kind and no side selects the single repeat, whose second Premiere step joins the shared
    // "Optical Flow" text after "or". That text starts with a capital "Select" when it stands
    // alone or follows a colon.
    sprache::setze("en");
    const Behebung e = _fuer_stelle(std::nullopt, Seite::keine, {"x"});
    EXPECT_EQ(e.premiere[1], "If it comes from the edit (Speed/Duration not 100 %, Time "
                             "Remapping, Frame Hold): correct it, or select the clip in the "
                             "sequence → Clip → Video Options → Time Interpolation → “Optical "
                             "Flow”. Premiere then calculates in-between frames instead of "
                             "repeating frames. With fast motion or occlusions, check for "
                             "smearing; if so, try “Frame Blending”.");
    // After a colon a joined step keeps its capital.
    const Behebung tempo = _fuer_muster(muster(25.0, 25.0 / 4.2), 25.0, tc25, 1000);
    EXPECT_TRUE(beginnt_mit(tempo.premiere[3], "Intended (slow motion, filling a gap): Select "))
        << tempo.premiere[3];
    sprache::setze("de");
    EXPECT_NE(_fuer_stelle(std::nullopt, Seite::keine, {"x"})
                  .premiere[1]
                  .find("korrigieren bzw. Clip in der Sequenz auswählen"),
              std::string::npos);
}

// Distance 2 means that each picture is shown twice: 50 * 1 / 2 = 25 real pictures a second.
// Frames 0 to 999 cover the whole file. There is one After Effects step of its own before the five
// for the finished file, which makes 6.
TEST_F(BehebungSprache, VerdoppelteBilder) {
    sprache::setze("de");
    Behebung b = _fuer_muster(muster(50.0, 2.0, 0, 999), 50.0, tc25, 1000);
    EXPECT_EQ(b.art, "verdopplung");
    EXPECT_EQ(b.titel, "Verdoppelte Bilder (25 → 50 fps)");
    ASSERT_EQ(b.premiere.size(), 4u);
    ASSERT_EQ(b.after_effects.size(), 6u);
    EXPECT_EQ(b.premiere[2],
              "Sind echte 50 Bilder pro Sekunde verlangt: " + std::string(_OPTISCHER_FLUSS));
    EXPECT_EQ(b.after_effects[0], "Echte 50 Bilder pro Sekunde im After-Effects-Projekt: " +
                                      std::string(_PIXEL_BEWEGUNG));

    const double ntsc = 60000.0 / 1001.0;
    // The file length is left out here, and the pattern still counts as a doubling. Half of
    // 59.94006 is 29.97003, which appears under the editors' name 29,97.
    Behebung n = _fuer_muster(muster(ntsc, 2.0, 0, 999), ntsc, tc25);
    EXPECT_EQ(n.titel, "Verdoppelte Bilder (29,97 → 59,94 fps)");
    EXPECT_NE(n.premiere[1].find("Zeitbasis (Timebase) auf 29,97 stellen"), std::string::npos);

    sprache::setze("en");
    Behebung e = _fuer_muster(muster(ntsc, 2.0, 0, 999), ntsc, tc25);
    EXPECT_EQ(e.titel, "Doubled frames (29.97 → 59.94 fps)");
    EXPECT_EQ(e.premiere[2],
              "If 59.94 real frames per second are required: Select the clip in the sequence → "
              "Clip → Video Options → Time Interpolation → “Optical Flow”. Premiere then "
              "calculates in-between frames instead of repeating frames. With fast motion or "
              "occlusions, check for smearing; if so, try “Frame Blending”.");
}

// 25 / 4.2 is a distance of about 5.95 frames, shown as 6, with 25 - 4.2 = 20.8 pictures a second
// left. 20.8 / 25 is 83 %. As 20.8 matches none of the standard rates, the cause is a changed
// speed and not a rate conversion.
TEST_F(BehebungSprache, VerlangsamterClip) {
    sprache::setze("de");
    Muster mu{1, 29, 979, 25.0 / 4.2, 160, 20.8};
    Behebung b = _fuer_muster(mu, 25.0, tc25, 1000);
    EXPECT_EQ(b.art, "tempo");
    EXPECT_EQ(b.titel, "Verlangsamter Clip (ca. 83 % Geschwindigkeit)");
    EXPECT_NE(b.ursache.find("nur rund 20,8 verschiedene Bilder pro Sekunde bei 25 fps"),
              std::string::npos);
    EXPECT_NE(b.ursache.find("etwa 83 % Geschwindigkeit"), std::string::npos);
    EXPECT_TRUE(b.ursache.ends_with("hier etwa alle 6 Frames.")) << b.ursache;
    ASSERT_EQ(b.premiere.size(), 6u);
    ASSERT_EQ(b.after_effects.size(), 7u);
    EXPECT_EQ(b.premiere[3], "Gewollt (Zeitlupe, Lücke gefüllt): " + std::string(_OPTISCHER_FLUSS));
    EXPECT_EQ(b.after_effects[1], "Gewollt: " + std::string(_PIXEL_BEWEGUNG));
    sprache::setze("en");
    Behebung e = _fuer_muster(mu, 25.0, tc25, 1000);
    EXPECT_EQ(e.titel, "Slowed-down clip (approx. 83 % speed)");
    EXPECT_NE(e.ursache.find("only about 20.8 different frames per second"), std::string::npos);
}

// Distance 2.1 at 50 fps gives a source rate of 26.2, near enough to a doubling only if the
// pattern covers 80 % of the file; frames 0 to 789 of 1000 miss that, 0 to 799 reach it. Length 0
// means unknown and counts as covered. Distance 25 / 12 gives exactly 26 over a tenth of the file,
// which is neither a doubling nor a standard rate.
TEST(Behebung, UrsacheEinesMusters) {
    struct Fall {
        double fps, abstand;
        std::int64_t bis, gesamt;
        std::string art;
    };
    for (const Fall& f : std::vector<Fall>{
             {50.0, 2.1, 789, 1000, "tempo"},        // a doubling over 79 % of the file
             {50.0, 2.1, 799, 1000, "verdopplung"},  // over 80 %
             {50.0, 2.1, 99, 0, "verdopplung"},      // file length unknown
             {30.0, 6.0, 999, 1000, "bildrate"},     // 25 fps source
             {30.0, 10.0 / 3.0, 999, 1000, "tempo"}, // 21 fps matches no common rate
             {50.0, 25.0 / 12.0, 99, 1000, "tempo"}, // a local doubling is no conversion from 26
         }) {
        Muster mu = muster(f.fps, f.abstand, 0, f.bis);
        EXPECT_EQ(_fuer_muster(mu, f.fps, tc25, f.gesamt).art, f.art)
            << f.fps << " fps, distance " << f.abstand << ", up to " << f.bis;
    }
}

// An empty `art` stands for an ordinary repeat, and only there does the side pick the cause. The
// rows with a kind of their own pass varied sides, yet the kind alone decides: a still at the end
// of a shot remains "standbild".
TEST_F(BehebungSprache, UrsachenEinzelnerStellen) {
    sprache::setze("de");
    const std::vector<std::string> tcs{"00:00:01:00", "00:00:02:00"};
    struct Fall {
        std::optional<erkennung::Art> art;
        Seite seite;
        std::string ursache, titel;
        std::size_t premiere, after_effects;
    };
    for (const Fall& f : std::vector<Fall>{
             {erkennung::Art::schwarz, Seite::keine, "schwarz", "Schwarzbild (meist gewollt)", 2,
              1},
             {erkennung::Art::standbild, Seite::ende, "standbild", "Standbild (meist gewollt)", 3,
              1},
             {{}, Seite::anfang, "schnitt", "Wiederholung am Anfang einer Einstellung", 4, 6},
             {{}, Seite::ende, "schnitt", "Wiederholung am Ende einer Einstellung", 4, 6},
             {{}, Seite::keine, "einzeln", "Einzelne Wiederholung", 4, 5},
             {erkennung::Art::teilweise, Seite::anfang, "teilweise",
              "Teilweiser Freeze: Das Material unter den Grafiken wiederholt sich", 4, 2},
             {erkennung::Art::sprung, Seite::anfang, "sprung", "Bilder verloren oder weggetrimmt",
              5, 2},
             {erkennung::Art::blitz, Seite::ende, "blitz",
              "Fremdes Bild zwischen zwei Einstellungen", 3, 2}}) {
        Behebung b = _fuer_stelle(f.art, f.seite, tcs);
        EXPECT_EQ(b.art, f.ursache);
        EXPECT_EQ(b.titel, f.titel);
        EXPECT_EQ(b.premiere.size(), f.premiere) << f.titel;
        EXPECT_EQ(b.after_effects.size(), f.after_effects) << f.titel;
        EXPECT_NE(b.premiere[0].find("zu 00:00:01:00, 00:00:02:00 springen"), std::string::npos)
            << b.premiere[0];
        // Spot numbers and start timecodes stay empty at this level. plan() fills them in, because
        // only it knows which spots share the cause.
        EXPECT_TRUE(b.stellen.empty() && b.start_tc.empty());
    }
    EXPECT_EQ(_fuer_stelle(erkennung::Art::schwarz, Seite::keine, {"00:00:03:00"}).after_effects[0],
              "Nur wenn ungewollt: In der Komposition bei 00:00:03:00 nach einer leeren Stelle "
              "(keine Ebene) oder einer schwarzen Ebene suchen.");

    Behebung anfang = _fuer_stelle(std::nullopt, Seite::anfang, tcs);
    EXPECT_TRUE(
        beginnt_mit(anfang.ursache, "Ein Bild am Anfang der Einstellung steht doppelt. Typisch:"));
    EXPECT_TRUE(beginnt_mit(anfang.premiere[2], "Sonst den Clip am Anfang"));
    EXPECT_TRUE(beginnt_mit(anfang.after_effects[0], "Im After-Effects-Projekt: Ebene am Anfang"));
    Behebung ende = _fuer_stelle(std::nullopt, Seite::ende, tcs);
    EXPECT_TRUE(beginnt_mit(ende.after_effects[0], "Im After-Effects-Projekt: Ebene am Ende"));

    Behebung einzeln = _fuer_stelle(std::nullopt, Seite::keine, tcs);
    // A single repeat has nothing but the steps for the finished file in After Effects, whereas a
    // repeat at a cut has a trimming step before them: 5 against 6.
    EXPECT_EQ(einzeln.after_effects, _ae_datei());
    EXPECT_EQ(einzeln.premiere[1], "Steckt sie im Schnitt (Geschwindigkeit/Dauer nicht 100 %, "
                                   "Zeitneuzuordnung, Frame-Haltesegment): korrigieren bzw. " +
                                       std::string(_OPTISCHER_FLUSS));

    sprache::setze("en");
    Behebung e = _fuer_stelle(std::nullopt, Seite::ende, {"00:00:05:00"});
    EXPECT_EQ(e.titel, "Repeat at the end of a shot");
    EXPECT_EQ(e.ursache,
              "A frame at the end of the shot appears twice. Typically the footage runs out "
              "there – a clip or a transition needs more frames than the source has, and "
              "Premiere fills in with repeated frames (visible in the timeline as hatched "
              "transitions). A frame hold or a cut that slipped by one frame can also be the "
              "reason.");
    EXPECT_EQ(e.premiere[0],
              "Go to 00:00:05:00 in the sequence and look at the cut frame by frame (arrow keys).");
    EXPECT_EQ(e.after_effects[0], "In the After Effects project: trim the repeated frames from "
                                  "the end of the layer – move the Out point (Alt+], Mac: "
                                  "Option+]).");
}

// Every German text of every cause, joined parts included, comes out in English.
TEST_F(BehebungSprache, EnglischOhneDeutscheReste) {
    // The lambda builds each cause anew on every call, so the language set just before the call
    // decides the wording. Comparing both results finds German pieces that were joined in without
    // being translated. A new kind of cause has to be added to this list to be covered.
    auto alle_ursachen = [] {
        std::vector<Behebung> liste{
            _fuer_muster(muster(25.0, 25.0), 25.0, tc25, 1000),
            _fuer_muster(muster(30.0, 6.0), 30.0, tc25, 1000),
            _fuer_muster(muster(50.0, 2.0, 0, 999), 50.0, tc25, 1000),
            _fuer_muster(muster(25.0, 25.0 / 4.2), 25.0, tc25, 1000),
            _fuer_stelle(erkennung::Art::schwarz, Seite::keine, {"x"}),
            _fuer_stelle(erkennung::Art::standbild, Seite::keine, {"x"}),
            _fuer_stelle(std::nullopt, Seite::anfang, {"x"}),
            _fuer_stelle(std::nullopt, Seite::ende, {"x"}),
            _fuer_stelle(std::nullopt, Seite::keine, {"x"}),
            _fuer_stelle(erkennung::Art::teilweise, Seite::keine, {"x"}),
            _fuer_stelle(erkennung::Art::sprung, Seite::keine, {"x"}),
            _fuer_stelle(erkennung::Art::blitz, Seite::keine, {"x"}),
            _fuer_sprungmuster(Muster{1, 4, 99, 5.0, 20, 30.0}, 25.0, tc25)};
        std::string text;
        for (const Behebung& b : liste)
            text += alle_texte(b);
        return text + stellen_text({1, 2}) + stellen_text({1}) + hinweis_timecode();
    };
    sprache::setze("de");
    const std::string deutsch = alle_ursachen();
    sprache::setze("en");
    const std::string englisch = alle_ursachen();
    std::size_t gepruefte = 0;
    for (const auto& [de, en] : englisch::TEXTE_ZEILEN()) {
        // Rows that read the same in both languages would be reported as untranslated, so they are
        // skipped.
        if (de == en) continue;
        // The fixed stretches between placeholders of each German text.
        std::string_view rest = de;
        while (!rest.empty()) {
            // Placeholders are filled in the output, so only the text between them can be searched
            // for. "alle {n} Frames" would be split into "alle " and " Frames". Without another
            // brace `auf` is npos, and substr() then takes all that is left.
            std::size_t auf = rest.find('{');
            std::string_view stueck = rest.substr(0, auf);
            // Stretches under 8 bytes are skipped, since short fragments can occur in English text
            // by chance. A stretch that is not in the German output proves nothing either and is
            // not counted.
            if (stueck.size() >= 8 && deutsch.find(stueck) != std::string::npos) {
                ++gepruefte;
                EXPECT_EQ(englisch.find(stueck), std::string::npos) << "untranslated: " << stueck;
            }
            if (auf == std::string_view::npos) break;
            std::size_t zu = rest.find('}', auf);
            rest = zu == std::string_view::npos ? std::string_view() : rest.substr(zu + 1);
        }
    }
    // Guards against a test that passes without checking anything, for instance if the table were
    // empty or the German texts no longer matched its rows.
    EXPECT_GT(gepruefte, 60u);
}

TEST(Behebung, PlanFasstStellenNachUrsachenZusammen) {
    // Spots in display order: a repeat after a cut, five of pattern 1, two black stills and two
    // other single repeats, interleaved.
    std::vector<Stelle> gruppen{
        freeze(101, 102),                         // 1: the held frame right after the cut at 100
        freeze(200, 201, 1),                      // 2
        still(220, 260, erkennung::Art::schwarz), // 3
        freeze(300, 301, 1),                      // 4
        freeze(350, 351),                         // 5: single
        freeze(400, 401, 1),                      // 6
        freeze(500, 501, 1),                      // 7
        still(520, 560, erkennung::Art::schwarz), // 8
        freeze(600, 601, 1),                      // 9
        freeze(700, 701, 9),                      // 10: pattern 9 is unknown, a single repeat
    };
    // The evaluation holds no spots of its own, only the cut mask and the pattern: plan() takes
    // the spots to group from its second argument and numbers them from 1 in that order.
    Auswertung a = auswertung(1000, {}, {0, 100});
    a.muster = {Muster{1, 200, 601, 25.0, 5, 24.0}};
    std::vector<Behebung> p = plan(a, gruppen, 25.0, tc25);
    // Causes appear in the order of their first spot: 1, 2, 3 and 5. Spot 10 names pattern 9,
    // which the evaluation does not hold, and so joins spot 5 as a single repeat instead of being
    // dropped.
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].art, "schnitt");
    EXPECT_EQ(p[0].stellen, (std::vector<std::int64_t>{1}));
    // Frame 101 is 4 * 25 + 1, hence 00:00:04:01; in the same way frame 600 below is 24 * 25 and
    // gives 00:00:24:00.
    EXPECT_EQ(p[0].start_tc, (std::vector<std::string>{"00:00:04:01"}));
    EXPECT_EQ(p[1].art, "bildrate");
    EXPECT_EQ(p[1].stellen, (std::vector<std::int64_t>{2, 4, 6, 7, 9}));
    EXPECT_EQ(p[1].start_tc.size(), 5u);
    EXPECT_EQ(p[1].start_tc[4], "00:00:24:00");
    EXPECT_EQ(p[2].art, "schwarz");
    EXPECT_EQ(p[2].stellen, (std::vector<std::int64_t>{3, 8}));
    EXPECT_EQ(p[3].art, "einzeln");
    EXPECT_EQ(p[3].stellen, (std::vector<std::int64_t>{5, 10}));
    EXPECT_NE(p[3].premiere[0].find("00:00:14:00, 00:00:28:00"), std::string::npos);

    // The mapping is keyed by the start frame of a spot and holds pointers into `p`. The plan must
    // therefore outlive the mapping and must not be copied, resized or reassigned while the
    // mapping is in use.
    auto zuordnung = je_stelle(p, gruppen);
    ASSERT_EQ(zuordnung.size(), gruppen.size());
    EXPECT_EQ(zuordnung.at(101), &p[0]);
    EXPECT_EQ(zuordnung.at(600), &p[1]);
    EXPECT_EQ(zuordnung.at(520), &p[2]);
    EXPECT_EQ(zuordnung.at(700), &p[3]);

    EXPECT_TRUE(plan(a, {}, 25.0, tc25).empty());
}

// Stills are kept apart from the other spots in the evaluation, so the display has to merge them
// by position: eight spots and two stills give ten entries, or eight when the stills are left out.
TEST_F(BehebungSprache, StellenanzeigeKenntJedeUrsacheAusEinemPlan) {
    sprache::setze("de");
    // The spots of the plan above, the black stills now among the evaluation's stills.
    Auswertung a = auswertung(1000,
                              {freeze(101, 102), freeze(200, 201, 1), freeze(300, 301, 1),
                               freeze(350, 351), freeze(400, 401, 1), freeze(500, 501, 1),
                               freeze(600, 601, 1), freeze(700, 701, 9)},
                              {0, 100});
    a.standbilder = {still(220, 260, erkennung::Art::schwarz),
                     still(520, 560, erkennung::Art::schwarz)};
    a.muster = {Muster{1, 200, 601, 25.0, 5, 24.0}};
    video::Messung m;
    m.info.fps = Bruch(25);
    m.aenderung.assign(1000, 10.0);
    m.frame_nr.resize(1000);
    std::iota(m.frame_nr.begin(), m.frame_nr.end(), 0);
    // The measurement becomes constant and shared here, since two further snapshots below use the
    // same one; `m` has been moved from and must not be read again.
    const auto messung = std::make_shared<const video::Messung>(std::move(m));
    const analyse::Stand e("/a.mov", "", messung, std::make_shared<const Auswertung>(a));

    for (bool standbilder : {true, false}) {
        const Stellenanzeige anzeige = stellenanzeige(e, standbilder);
        const std::vector<Stelle> gruppen = e.stellen(standbilder);
        ASSERT_EQ(anzeige.stellen.size(), gruppen.size());
        EXPECT_EQ(anzeige.plan, fuer_datei(e, gruppen));
        // Each spot's cause is the one the plan's own mapping gives it.
        const auto zuordnung = je_stelle(anzeige.plan, gruppen);
        for (const analyse::Anzeigestelle& s : anzeige.stellen) {
            const Behebung* b = anzeige.behebung(s);
            ASSERT_NE(b, nullptr) << s.nummer;
            EXPECT_EQ(b, zuordnung.at(s.gruppe.start)) << s.nummer;
            EXPECT_EQ(s.ursache, b->titel);
            EXPECT_EQ(anzeige.bei(s.gruppe.start), &s);
        }
    }
    const Stellenanzeige mit = stellenanzeige(e, true);
    ASSERT_EQ(mit.plan.size(), 4u);
    std::vector<std::optional<std::size_t>> index;
    for (const analyse::Anzeigestelle& s : mit.stellen)
        index.push_back(s.behebung);
    // The entries run by start frame: 101, 200, 220, 300, 350, 400, 500, 520, 600, 700. The black
    // stills at 220 and 520 share cause 2 and stand between spots of the pattern, cause 1.
    EXPECT_EQ(index, (std::vector<std::optional<std::size_t>>{0, 1, 2, 1, 3, 1, 1, 2, 1, 3}));
    EXPECT_EQ(mit.stellen[2].ursache, "Schwarzbild (meist gewollt)");
    EXPECT_EQ(mit.bei(221), nullptr); // inside a spot, not its start
    EXPECT_EQ(stellenanzeige(e, false).stellen.size(), 8u);

    // Nothing evaluated, nothing measured: nothing to show.
    const analyse::Stand offen("/a.mov", "", messung);
    // One snapshot has a measurement and no evaluation, the other an error text and neither of
    // them. Both must give an empty display, not a failure.
    const analyse::Stand kaputt("/a.mov", "leer", nullptr);
    for (const analyse::Stand* ohne : {&offen, &kaputt}) {
        EXPECT_TRUE(stellenanzeige(*ohne, true).stellen.empty());
        EXPECT_TRUE(stellenanzeige(*ohne, true).plan.empty());
    }
}

// Timecodes need the frame rate from the measurement, and the causes need the evaluation. With
// either one absent the result is empty, even if spots are passed in.
TEST(Behebung, FuerDateiBrauchtMessungUndAuswertung) {
    const analyse::Stand ohne("/x/a.mp4", "", nullptr);
    EXPECT_TRUE(fuer_datei(ohne, {freeze(10, 11)}).empty());
    EXPECT_FALSE(ae_ausdruck(ohne).has_value());
    EXPECT_TRUE(nicht_ersetzbar(ohne).empty());

    const analyse::Stand nur_auswertung(
        "/x/a.mp4", "", nullptr,
        std::make_shared<const Auswertung>(auswertung(30, {freeze(10, 11)})));
    EXPECT_TRUE(fuer_datei(nur_auswertung, {freeze(10, 11)}).empty());

    video::Messung m;
    // A start timecode with a semicolon marks drop-frame counting. Spot 10 is ten frames after
    // 01:00:00;00, and the result has to keep the semicolon.
    m.info.fps = Bruch(30000, 1001);
    m.info.start_tc = "01:00:00;00";
    m.frame_nr.resize(30);
    std::iota(m.frame_nr.begin(), m.frame_nr.end(), 0);
    const analyse::Stand e("/x/a.mp4", "", std::make_shared<const video::Messung>(std::move(m)),
                           std::make_shared<const Auswertung>(auswertung(30, {freeze(10, 11)})));
    std::vector<Behebung> p = fuer_datei(e, {freeze(10, 11)});
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].start_tc, (std::vector<std::string>{"01:00:00;10"}));
}

TEST(Zwischenbilder, VorwaertsRueckwaertsUndOffen) {
    using Ziele = std::map<std::int64_t, double>;
    struct Fall {
        const char* name;
        Stelle gruppe;
        std::vector<std::size_t> schnitte;
        Ziele ziele;
    };
    // Forwards, a spot of L frames moves from its last frame towards the next picture in steps of
    // 1/L: 10–12 gives 12 + 1/3 and 12 + 2/3. If a cut or the file end follows, it moves from the
    // picture before up to its first frame: 20–21 gives 19.5 and 20, so the first frame changes as
    // well. A spot with a cut on both sides has neither neighbour and stays open.
    for (const Fall& f : std::vector<Fall>{
             {"one repeat", freeze(10, 11), {0}, {{11, 11.5}}},
             {"two repeats", freeze(10, 12), {0}, {{11, 12.0 + 1.0 / 3}, {12, 12.0 + 2.0 / 3}}},
             {"cut after", freeze(20, 21), {0, 22}, {{20, 19.5}, {21, 20.0}}},
             {"end of file", freeze(28, 29), {0}, {{28, 27.5}, {29, 28.0}}},
             {"shot start", freeze(10, 11), {0, 10}, {{11, 11.5}}},
             {"shot of its own", freeze(10, 11), {0, 10, 12}, {}},
         }) {
        Auswertung a = auswertung(30, {f.gruppe}, f.schnitte);
        Zwischenbilder z = zwischenbilder(a);
        ASSERT_EQ(z.ziele.size(), f.ziele.size()) << f.name;
        for (const auto& [ziel, quelle] : f.ziele)
            EXPECT_DOUBLE_EQ(z.ziele.at(ziel), quelle) << f.name;
        EXPECT_EQ(z.offen.size(), f.ziele.empty() ? 1u : 0u) << f.name;
    }

    // Without a cut mask only the ends of the file limit the rules.
    Auswertung ganz = auswertung(2, {freeze(0, 1)});
    ganz.schnitte.reset();
    EXPECT_EQ(zwischenbilder(ganz).offen, std::vector<Stelle>{freeze(0, 1)});
    // The cut at 12 would force the backward rule, but the reset removes it with the mask. The
    // spot is then free to blend forwards, 11 to 11.5.
    Auswertung ohne_maske = auswertung(30, {freeze(10, 11)}, {0, 12});
    ohne_maske.schnitte.reset();
    EXPECT_EQ(zwischenbilder(ohne_maske).ziele, (Ziele{{11, 11.5}}));

    // A timestamp gap right after the spot: the source position spans it.
    Auswertung luecke = auswertung(13, {freeze(10, 11)});
    std::vector<std::int64_t> nummern(13);
    std::iota(nummern.begin(), nummern.end(), 0);
    // The picture after the spot carries number 14 instead of 12, so the two frames have to span
    // three units: 11 + (14 - 11) / 2 = 12.5. Without the numbers it would be 11.5.
    nummern[12] = 14;
    EXPECT_EQ(zwischenbilder(luecke, nummern).ziele, (Ziele{{11, 12.5}}));
}

namespace {

// The snapshot of a 25 fps file of n frames numbered without gaps (`anpassen` may change them).
analyse::Stand
mit_messung(std::string pfad, std::size_t n, Auswertung a,
            const std::function<void(std::vector<std::int64_t>&)>& anpassen = nullptr) {
    video::Messung m;
    m.info.fps = Bruch(25);
    m.frame_nr.resize(n);
    std::iota(m.frame_nr.begin(), m.frame_nr.end(), 0);
    // Changes to the frame numbers have to happen before the measurement is wrapped as constant.
    // The default is an empty function, and calling that would throw, hence the test.
    if (anpassen) anpassen(m.frame_nr);
    return analyse::Stand(std::move(pfad), "", std::make_shared<const video::Messung>(std::move(m)),
                          std::make_shared<const Auswertung>(std::move(a)));
}

// Name and version come from the product constants, so a new release does not break the comparison
// of the whole expression.
std::string kopf(std::string_view name) {
    return "// " + std::string(NAME) + " " + std::string(VERSION) + " - " + std::string(name) +
           "\n";
}

} // namespace

TEST_F(BehebungSprache, ArtenOhneAusdruck) {
    // Partial freezes, jumps and flash frames each share a cause of their own; the time-remap
    // expression leaves them out, since remapping the finished file cannot fix them, and the
    // After Effects steps say so. The expression itself names jumps and flash frames.
    struct Fall {
        erkennung::Art art;
        std::string ursache;
        bool im_ausdruck_genannt;
    };
    for (const Fall& f : {Fall{erkennung::Art::teilweise, "teilweise", false},
                          Fall{erkennung::Art::sprung, "sprung", true},
                          Fall{erkennung::Art::blitz, "blitz", true}}) {
        SCOPED_TRACE(f.ursache);
        sprache::setze("de");
        // The spots are built as ordinary repeats and then given the kind under test. Their frames
        // alone could be replaced, so it is the kind that must keep them out of the expression.
        Stelle art1 = freeze(100, 101), art2 = freeze(300, 302);
        art1.art = art2.art = f.art;
        const Auswertung a = auswertung(1000, {art1, freeze(200, 201), art2});
        const std::vector<Behebung> p = plan(a, a.gruppen, 25.0, tc25);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(p[0].art, f.ursache);
        EXPECT_EQ(p[0].stellen, (std::vector<std::int64_t>{1, 3}));
        EXPECT_EQ(p[1].art, "einzeln");
        ASSERT_EQ(p[0].after_effects.size(), 2u);
        EXPECT_TRUE(beginnt_mit(p[0].after_effects[1], "Der Ausdruck für die Zeitverzerrung hilft "
                                                       "hier nicht"))
            << p[0].after_effects[1];

        const Zwischenbilder z = zwischenbilder(a);
        // Only the ordinary repeat at 200–201 gets a source time, 201 + 1/2; the other two are
        // listed as open with their kind intact.
        EXPECT_EQ(z.ziele, (std::map<std::int64_t, double>{{201, 201.5}}));
        EXPECT_EQ(z.offen, (std::vector<Stelle>{art1, art2}));
        EXPECT_TRUE(zwischenbilder(auswertung(1000, {art1})).ziele.empty());

        const analyse::Stand e = mit_messung("/filme/a.mov", 1000, a);
        // The search text ends with the table, which fixes two things at once: the note stands
        // directly above it, and the table holds frame 201 alone. The partial freeze has no such
        // note.
        const std::string zeile = "\n// Fehlende Frames und Flash-Frames bleiben, wie sie sind: "
                                  "Zeitverzerrung behebt sie nicht.\nvar ziel = {201: 201.5};";
        EXPECT_EQ(ae_ausdruck(e).value().find(zeile) != std::string::npos, f.im_ausdruck_genannt)
            << *ae_ausdruck(e);
        sprache::setze("en");
        EXPECT_EQ(ae_ausdruck(e).value().find("\n// Dropped frames and flash frames stay as they "
                                              "are: time remapping cannot fix them.\n") !=
                      std::string::npos,
                  f.im_ausdruck_genannt);
    }
    // Only such spots: nothing to replace, no expression.
    EXPECT_FALSE(ae_ausdruck(mit_messung("/filme/b.mov", 1000, auswertung(1000, {sprung(100, 1)})))
                     .has_value());
}

TEST_F(BehebungSprache, SpruengeImMusterSindEineWandlungDurchWeglassen) {
    // 30 fps made 25 by dropping a frame every 5: the pattern's cause names the source rate and
    // keeps every frame by delivering at it; single jumps beside it have their own cause.
    sprache::setze("de");
    // Frames 4, 9, … 99 make the 20 jumps of the pattern. The jump at 500 carries pattern number 0
    // and so becomes spot 21 with a cause of its own. Played at 25 instead of 30 fps the footage
    // runs at 25 / 30 = 83.3 % speed.
    Auswertung a = auswertung(1000, {}, {0});
    for (std::int64_t p = 4; p < 100; p += 5)
        a.gruppen.push_back(sprung(p, 1, 1));
    a.gruppen.push_back(sprung(500, 2));
    a.muster = {Muster{1, 4, 99, 5.0, 20, 30.0}};
    const std::vector<Behebung> p = plan(a, a.gruppen, 25.0, tc25);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].art, "sprungmuster");
    EXPECT_EQ(p[0].titel, "Bildratenwandlung durch Weglassen (30 → 25 fps)");
    EXPECT_EQ(p[0].stellen.size(), 20u);
    EXPECT_NE(p[0].ursache.find("etwa alle 5 Frames ein Bild, im Bereich 00:00:00:04–00:00:03:24"),
              std::string::npos)
        << p[0].ursache;
    EXPECT_NE(p[0].premiere[2].find("Zeitbasis (Timebase) auf 30 stellen"), std::string::npos)
        << p[0].premiere[2];
    EXPECT_NE(p[0].premiere[4].find("ca. 83,3 % Geschwindigkeit"), std::string::npos)
        << p[0].premiere[4];
    EXPECT_EQ(p[0].after_effects.back(),
              _fuer_stelle(erkennung::Art::sprung, Seite::keine, {"x"}).after_effects.back());
    EXPECT_EQ(p[1].art, "sprung");
    EXPECT_EQ(p[1].stellen, (std::vector<std::int64_t>{21}));

    // The NTSC rates keep their editors' names.
    sprache::setze("en");
    // Both rates are passed as exact fractions, yet the title says 29.97 and 23.976. The fraction
    // 24000 / 1001 formatted directly would read 23.98, so the standard rate has to be matched
    // first.
    const Behebung ntsc =
        _fuer_sprungmuster(Muster{1, 0, 99, 5.0, 20, 30000.0 / 1001}, 24000.0 / 1001, tc25);
    EXPECT_EQ(ntsc.titel, "Frame rate conversion by dropping frames (29.97 → 23.976 fps)");
}

TEST_F(BehebungSprache, AusdruckDerDatei) {
    sprache::setze("de");
    // The line breaks in the file name would end the comment line and turn the rest of the name
    // into code, so each becomes a blank. The cuts cover all three outcomes: 10–12 blends
    // forwards, 20–21 backwards from before the cut at 22, and 30–31 is a shot of its own.
    const analyse::Stand e = mit_messung(
        "/filme/Szene\n1\r.mov", 40,
        auswertung(40, {freeze(10, 12), freeze(20, 21), freeze(30, 31)}, {0, 22, 30, 32}));
    EXPECT_EQ(nicht_ersetzbar(e), std::vector<Stelle>{freeze(30, 31)});
    std::optional<std::string> text = ae_ausdruck(e);
    ASSERT_TRUE(text.has_value());
    // The whole text is compared because users paste it as it stands. In it, Math.round matters:
    // time / d is a floating-point quotient that can land just beside the frame number, and the
    // table lookup needs the exact integer. Frames not in the table return `time` unchanged.
    EXPECT_EQ(*text, kopf("Szene 1 .mov") +
                         "// Zeitverzerrung + Frame-Ueberblendung \"Pixel-Bewegung\": doppelte "
                         "Frames werden zu Zwischenbildern.\n"
                         "var ziel = {11: 12.3333, 12: 12.6667, 20: 19.5, 21: 20};\n"
                         "var d = thisComp.frameDuration;\n"
                         "var n = Math.round(time / d);\n"
                         "ziel.hasOwnProperty(n) ? ziel[n] * d : time;\n");
    sprache::setze("en");
    std::string englisch = *ae_ausdruck(e);
    EXPECT_NE(englisch.find("\n// Time Remap + Frame Blending \"Pixel Motion\": duplicate frames "
                            "become in-between frames.\nvar ziel = {11: 12.3333, "),
              std::string::npos)
        << englisch;

    // Only spots that cannot be replaced: no expression at all, not an empty table.
    EXPECT_FALSE(
        ae_ausdruck(mit_messung("/filme/b.mov", 40, auswertung(40, {freeze(30, 31)}, {0, 30, 32})))
            .has_value());
    // A file without spots gives no expression either, just like one whose spots all stay open.
    EXPECT_FALSE(ae_ausdruck(mit_messung("/filme/c.mov", 40, auswertung(40, {}))).has_value());
}

namespace {

// The tests that need node skip themselves when this path does not exist.
const std::string NODE = "/usr/bin/node";

// Runs the expression in node for the frames von … bis of a 25 fps composition; returns the exit
// status and the output: one "frame=source frame" per frame, joined by blanks.
std::pair<int, std::string> in_node(const std::string& ausdruck, std::int64_t von,
                                    std::int64_t bis) {
    // The expression is embedded as a JavaScript string, so quotes, backslashes and line feeds are
    // escaped. It is run through eval() inside a function because eval() returns the value of the
    // last statement, which is how an expression without `return` yields its result, and because
    // it sees the parameter `time`. Results are converted back to frames and rounded to four
    // decimals.
    std::string skript =
        "var quelle = " +
        [&] {
            std::string js = "\"";
            for (char c : ausdruck) {
                if (c == '\n')
                    js += "\\n";
                else if (c == '"' || c == '\\')
                    js += std::string("\\") + c;
                else
                    js += c;
            }
            return js + "\"";
        }() +
        R"(;
var thisComp = {frameDuration: 1 / 25};
function zeit(time) { return eval(quelle); }
var aus = [];
for (var f = )" +
        std::to_string(von) + "; f <= " + std::to_string(bis) +
        R"(; ++f) aus.push(f + "=" + (Math.round(zeit(f / 25) * 25 * 10000) / 10000));
console.log(aus.join(" "));
)";
    std::string pfad = testhilfe::testordner() + "/ausdruck.js";
    std::ofstream(pfad, std::ios::binary) << skript;
    // Error messages go into the same stream as the output, so a failing assertion can print what
    // node complained about.
    std::string befehl = NODE + " " + pfad + " 2>&1";
    FILE* rohr = popen(befehl.c_str(), "r");
    if (!rohr) return {-1, "popen failed"};
    std::string ausgabe;
    char puffer[4096];
    while (std::size_t n = std::fread(puffer, 1, sizeof puffer, rohr))
        ausgabe.append(puffer, n);
    // pclose() also waits for node to end. Its value is a wait status and not a plain exit code,
    // so callers only compare it with 0.
    return {pclose(rohr), ausgabe};
}

} // namespace

// The expression runs as JavaScript: each frame of the table shows its source time, every other
// frame its own time.
TEST(Ausdruck, LaeuftAlsJavaScript) {
    if (!std::filesystem::exists(NODE)) GTEST_SKIP() << "node is not installed";

    // JavaScript also ends a comment line at U+2028; the name must not leak into the code. A
    // jump and a flash frame add a comment line and keep their own times; the spot right after
    // the flash frame has no picture of its own to come from.
    Auswertung a = auswertung(40,
                              {freeze(10, 11), freeze(14, 16), freeze(20, 21), sprung(24, 1),
                               blitz(27, 27), freeze(28, 29)},
                              {0, 22, 30});
    const analyse::Stand e = mit_messung("/filme/x\u2028throw new Error('leaked');\u2029y.mov", 40,
                                         std::move(a), [](std::vector<std::int64_t>& nr) {
                                             // Shifting all numbers from position 12 on by two
                                             // imitates lost timestamps. The table is keyed by
                                             // these frame numbers and not by positions: the spot
                                             // at positions 14–16 appears as frames 16 to 18.
                                             for (std::size_t i = 12; i < nr.size(); ++i)
                                                 nr[i] += 2; // two frames missing after 11
                                         });
    const std::string ausdruck = *ae_ausdruck(e);
    std::size_t kommentare = 0;
    std::istringstream zeilen(ausdruck);
    for (std::string zeile; std::getline(zeilen, zeile);)
        kommentare += zeile.starts_with("//");
    // The three are the header, the explanation and the note on jumps and flash frames. Together
    // with the exit status this shows that the file name stayed inside its comment, as the `throw`
    // in it would end node with an error.
    EXPECT_EQ(kommentare, 3u) << ausdruck;
    auto [status, ausgabe] = in_node(ausdruck, 9, 33);
    EXPECT_EQ(status, 0) << ausgabe;
    // Frame numbers: positions 0–11 are 0–11, then 14 onwards. Spot 10–11 steps towards
    // frame 14 (11 → 12.5); spot 14–16 (frames 16–18) towards frame 19; spot 20–21
    // (frames 22–23) comes before the cut and approaches frame 22 from frame 21. The jump
    // (frame 26), the flash frame (29) and the spot after it (30–31, before a cut) stay.
    EXPECT_EQ(ausgabe, "9=9 10=10 11=12.5 12=12 13=13 14=14 15=15 16=16 17=18.3333 18=18.6667 "
                       "19=19 20=20 21=21 22=21.5 23=22 24=24 25=25 26=26 27=27 28=28 29=29 "
                       "30=30 31=31 32=32 33=33\n");
}

namespace {

// A file of n frames built from runs of one picture each: run j lasts laeufe[(j + versatz) % size]
// frames (the last run may be cut short by the end of the file); a cut starts every run j > 0
// with j % schnitt_alle == schnitt_phase (schnitt_alle 0: no cuts). Runs of two or more frames
// are freeze spots; with `maske` the detection's repeat mask is set too.
struct Erzeugt {
    std::vector<int> laeufe;
    std::size_t versatz;
    std::int64_t n;
    std::size_t schnitt_alle, schnitt_phase;
    bool maske;
};

// Runs {2, 3} with offset 1 give lengths 3, 2, 3, …, that is the spots 0–2, 3–4 and 5–7. The list
// must not be empty, and its lengths must not all be zero, or the loop would not advance.
Auswertung erzeuge(const Erzeugt& e) {
    std::vector<Stelle> gruppen;
    std::vector<std::size_t> schnitte{0};
    std::int64_t p = 0;
    for (std::size_t j = 0; p < e.n; ++j) {
        const std::int64_t laenge =
            std::min<std::int64_t>(e.laeufe[(j + e.versatz) % e.laeufe.size()], e.n - p);
        // Run 0 is left out because its cut at frame 0 is already in the list.
        if (j > 0 && e.schnitt_alle > 0 && j % e.schnitt_alle == e.schnitt_phase)
            schnitte.push_back(static_cast<std::size_t>(p));
        // Tested after the length was limited to the end of the file: a run cut down to one frame
        // no longer repeats anything and is no spot.
        if (laenge >= 2) gruppen.push_back(freeze(p, p + laenge - 1));
        p += laenge;
    }
    Auswertung a = auswertung(static_cast<std::size_t>(e.n), gruppen, schnitte);
    if (e.maske)
        for (const Stelle& g : gruppen)
            for (std::int64_t k = g.start + 1; k <= g.ende; ++k)
                a.wiederholt[static_cast<std::size_t>(k)] = true;
    return a;
}

// The source frame each frame of the repaired file shows.
std::vector<double> quellen(const Zwischenbilder& z, std::int64_t n) {
    // Frames without a target show their own time, so the position stands in for the source time.
    // That holds only for files numbered without gaps, as the generated ones are.
    std::vector<double> q;
    for (std::int64_t p = 0; p < n; ++p)
        q.push_back(z.ziele.count(p) ? z.ziele.at(p) : static_cast<double>(p));
    return q;
}

// The sizes of these lists, 1, 2, 15 and 12, enter the expected number of cases in
// QuellzeitenSteigenStrengInJederDatei; a new or longer pattern changes that count.
const std::vector<std::pair<const char*, std::vector<int>>> MUSTER{
    {"25p doubled into 50p", {2}},
    {"2:3 cadence", {2, 3}},
    {"single spots", {1, 1, 1, 2, 1, 1, 1, 1, 1, 2, 1, 1, 2, 2, 1}},
    {"24 into 25", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}},
};

} // namespace

// The backward rule starts from the picture before the spot; when that frame is itself a repeat,
// the spot cannot be replaced (the repaired file would hold a new duplicate or run backwards).
TEST(Zwischenbilder, RueckwaertsNurVonEinemEigenenBild) {
    using Ziele = std::map<std::int64_t, double>;
    struct Fall {
        const char* name;
        std::vector<Stelle> gruppen;
        std::size_t n;
        std::vector<std::size_t> schnitte;
        Ziele ziele;
        std::vector<Stelle> offen;
    };
    // Blending 118–119 backwards from 117 would give 117.5 for frame 118, the value frame 117
    // already has. In the 2:3 case 97–99 would start at 96.33 after 96.5 and so run backwards.
    // With frame 117 a picture of its own, the same spot takes 117.5 and 118.
    for (const Fall& f : std::vector<Fall>{
             {"doubled before a cut",
              {freeze(116, 117), freeze(118, 119)},
              200,
              {0, 120},
              {{117, 117.5}},
              {freeze(118, 119)}},
             {"doubled at the file end",
              {freeze(116, 117), freeze(118, 119)},
              120,
              {0},
              {{117, 117.5}},
              {freeze(118, 119)}},
             {"2:3 before a cut",
              {freeze(95, 96), freeze(97, 99)},
              200,
              {0, 100},
              {{96, 96.5}},
              {freeze(97, 99)}},
             {"2:3 at the file end",
              {freeze(95, 96), freeze(97, 99)},
              100,
              {0},
              {{96, 96.5}},
              {freeze(97, 99)}},
             {"a picture of its own between",
              {freeze(115, 116), freeze(118, 119)},
              120,
              {0},
              {{116, 116.5}, {118, 117.5}, {119, 118.0}},
              {}},
             // A flash frame belongs to neither shot: no spot blends towards or from it.
             {"a flash frame after",
              {freeze(116, 117), blitz(118, 118)},
              200,
              {0},
              {{116, 115.5}, {117, 116.0}},
              {blitz(118, 118)}},
             {"a flash frame before, a cut after",
              {blitz(114, 115), freeze(116, 117)},
              200,
              {0, 118},
              {},
              {blitz(114, 115), freeze(116, 117)}},
         }) {
        Zwischenbilder z = zwischenbilder(auswertung(f.n, f.gruppen, f.schnitte));
        EXPECT_EQ(z.ziele, f.ziele) << f.name;
        EXPECT_EQ(z.offen, f.offen) << f.name;
    }

    // The frame before the spot repeats inside a still, or the detection marked it as a repeat.
    Auswertung nach_standbild = auswertung(120, {freeze(118, 119)});
    // Frame 117 is the last one of the still and therefore a repeat, although it is in no ordinary
    // spot; the rule has to look at the stills as well.
    nach_standbild.standbilder = {still(100, 117, erkennung::Art::standbild)};
    EXPECT_EQ(zwischenbilder(nach_standbild).offen, std::vector<Stelle>{freeze(118, 119)});
    Auswertung markiert = auswertung(120, {freeze(118, 119)});
    // Here no spot or still covers frame 117, so only the repeat mask can tell that it is not a
    // picture of its own.
    markiert.wiederholt[117] = true;
    EXPECT_EQ(zwischenbilder(markiert).offen, std::vector<Stelle>{freeze(118, 119)});
}

// Over generated files with cuts and every phase at the file end, the repaired file never shows
// a source time twice or goes back in time, and every spot is either replaced whole or listed.
TEST(Zwischenbilder, QuellzeitenSteigenStrengInJederDatei) {
    std::size_t faelle = 0, rueckwaerts = 0, offen = 0;
    for (const auto& [name, laeufe] : MUSTER)
        for (std::size_t versatz = 0; versatz < laeufe.size(); ++versatz)
            for (std::int64_t n = 40; n < 48; ++n)
                for (auto [alle, phase] : std::vector<std::pair<std::size_t, std::size_t>>{
                         {0, 0}, {5, 0}, {5, 3}, {7, 1}, {7, 6}, {3, 2}})
                    for (bool maske : {false, true}) {
                        const Erzeugt e{laeufe, versatz, n, alle, phase, maske};
                        Auswertung a = erzeuge(e);
                        // Cases with neither cuts nor a mask of them take the path where cut
                        // detection gave no result, so that the same property is checked there
                        // too.
                        if (alle == 0 && maske) a.schnitte.reset();
                        const Zwischenbilder z = zwischenbilder(a);
                        const std::vector<double> q = quellen(z, n);
                        std::ostringstream fall;
                        fall << name << ", offset " << versatz << ", " << n << " frames, cuts "
                             << alle << "/" << phase << (maske ? ", mask" : "");
                        ++faelle;
                        // An ASSERT, because one wrong source time would otherwise report the same
                        // generated file many times over.
                        for (std::int64_t p = 1; p < n; ++p)
                            ASSERT_LT(q[static_cast<std::size_t>(p - 1)],
                                      q[static_cast<std::size_t>(p)])
                                << fall.str() << ": frames " << p - 1 << " and " << p;
                        std::size_t ersetzt = 0;
                        for (const Stelle& g : a.gruppen) {
                            const bool gelistet =
                                std::find(z.offen.begin(), z.offen.end(), g) != z.offen.end();
                            // The comparison is an exclusive or: each repeated frame has a target
                            // or its spot is listed as open, not both and not neither. A spot
                            // replaced in part fails for some of its frames.
                            for (std::int64_t k = g.start + 1; k <= g.ende; ++k)
                                EXPECT_NE(z.ziele.count(k) == 1, gelistet)
                                    << fall.str() << ": frame " << k;
                            // The forward rule leaves the first frame of a spot alone, so a target
                            // there shows that the backward rule was used.
                            if (z.ziele.count(g.start)) ++rueckwaerts;
                            if (!gelistet) ersetzt += static_cast<std::size_t>(g.ende - g.start);
                            ersetzt += z.ziele.count(g.start);
                        }
                        // `ersetzt` adds the repeats of each replaced spot and the first frames
                        // moved by the backward rule. Equal totals mean that no target lies
                        // outside the spots.
                        EXPECT_EQ(z.ziele.size(), ersetzt) << fall.str();
                        offen += z.offen.size();
                    }
    // The generated files exercise both rules and the spots left as they are.
    EXPECT_EQ(faelle, 2u * 6u * 8u * (1u + 2u + 15u + 12u));
    // Both minimums make sure that the generator still produces cuts and file ends that lead to
    // these outcomes; otherwise the checks above could pass on easy files alone.
    EXPECT_GT(rueckwaerts, 100u);
    EXPECT_GT(offen, 100u);
}

// The same property where it matters: After Effects evaluating the pasted expression.
TEST(Ausdruck, ErzeugteDateienLaufenInNodeStrengVorwaerts) {
    if (!std::filesystem::exists(NODE)) GTEST_SKIP() << "node is not installed";
    for (const auto& [name, laeufe] : MUSTER) {
        // An offset of 1 and a cut at runs 1, 5, 9, … give each pattern spots before cuts, and the
        // repeat mask is set as well. The file is short enough to print all its frames when a
        // check fails.
        const std::int64_t n = 61;
        const analyse::Stand e =
            mit_messung("/filme/muster.mov", n, erzeuge({laeufe, 1, n, 4, 1, true}));
        const std::optional<std::string> ausdruck = ae_ausdruck(e);
        ASSERT_TRUE(ausdruck.has_value()) << name;
        auto [status, ausgabe] = in_node(*ausdruck, 0, n - 1);
        ASSERT_EQ(status, 0) << ausgabe;
        std::istringstream zeilen(ausgabe);
        std::string paar;
        // Starts below 0 so that the first frame, whose source time may be 0, passes the strict
        // comparison.
        double vorher = -1.0;
        std::int64_t frames = 0;
        while (zeilen >> paar) {
            // Each pair reads "frame=source", for example 11=12.5; only the part after the equals
            // sign is compared.
            const double quelle = std::stod(paar.substr(paar.find('=') + 1));
            EXPECT_LT(vorher, quelle) << name << ": " << paar << " in " << ausgabe;
            vorher = quelle;
            ++frames;
        }
        // Output that is empty or cut short would pass the comparison in the loop, so the number
        // of pairs has to match the file.
        EXPECT_EQ(frames, n) << name;
    }
}
