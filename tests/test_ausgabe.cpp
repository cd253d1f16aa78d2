/*
 * Checks the text the command line prints for one file, down to its blanks and line breaks, and
 * the wrapping of paragraphs at 100 characters. The listing tests build a result in memory, take
 * its state with stand(), print it into a string stream and compare the whole string or its lines.
 * The lines follow a fixed order: status, a hint if stills are left out, spots, causes with their
 * steps, then the After Effects expression and a closing note. Texts follow the globally set
 * language, so it is set before anything is printed.
 */
#include "kommandozeile/ausgabe.h"
#include "rwt/analyse/analyse.h"
#include "rwt/behebung/behebung.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/sprache.h"

#include "hilfen/sprache_zurueck.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <sstream>

using namespace rwt;
using rwt::kommandozeile::_absatz;
using rwt::kommandozeile::_ausgabe;

namespace {

// Only the tests that print translated texts use this fixture; those of _absatz bring their own
// text and run without it.
struct AusgabeSprache : testhilfe::SpracheZurueck {};

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10: "ä" is the
// bytes C3 A4 and counts once. Comparing size() with the limit of 100 would make lines with
// umlauts look too long.
std::size_t zeichen(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The newline that ends the last line adds no empty entry, while blank lines in between are kept,
// so the size is the number of printed lines.
std::vector<std::string> zeilen(const std::string& text) {
    std::vector<std::string> liste;
    std::istringstream ein(text);
    for (std::string zeile; std::getline(ein, zeile);)
        liste.push_back(zeile);
    return liste;
}

// The values are filled in by position and so depend on the order of the members of Stelle. The
// deviation is fixed at 0.5, which the listings show as 0,5 in German.
erkennung::Stelle spot(std::int64_t start, std::int64_t ende, erkennung::Art art) {
    return {start, ende, 0.5, false, art == erkennung::Art::schwarz, art, 0};
}

// A 25 fps file of 40 frames with a cut at position 30.
std::unique_ptr<analyse::DateiErgebnis> ergebnis(std::vector<erkennung::Stelle> gruppen,
                                                 std::vector<erkennung::Stelle> stills = {},
                                                 std::string pfad = "/filme/a.mov") {
    // Position and frame number agree from 0 to 39, so the start of a spot can be read off as a
    // timecode: frame 15 is 00:00:00:15.
    video::Messung m;
    m.info.fps = Bruch(25);
    m.aenderung.assign(40, 10.0);
    m.frame_nr.resize(40);
    std::iota(m.frame_nr.begin(), m.frame_nr.end(), 0);
    auto e = std::make_unique<analyse::DateiErgebnis>(
        std::move(pfad), std::make_shared<const video::Messung>(std::move(m)));
    // The per-frame lists get the same length as the measurement, 40, so one position fits all of
    // them.
    erkennung::Auswertung a;
    a.gruppen = std::move(gruppen);
    a.standbilder = std::move(stills);
    a.wiederholt.assign(40, false);
    a.schwelle.assign(40, 0.0);
    // The vector has to be in place before the next line dereferences schnitte. Position 0 is
    // marked as well, as the start of the first shot.
    a.schnitte = std::vector<bool>(40, false);
    (*a.schnitte)[0] = (*a.schnitte)[30] = true;
    e->setze_auswertung(std::make_shared<const erkennung::Auswertung>(std::move(a)));
    return e;
}

// Fixes the quiet flag to false, since quiet output is the status line alone and would hide what
// these tests look at.
std::string listing(const analyse::DateiErgebnis& e, bool standbilder, bool beheben) {
    std::ostringstream aus;
    _ausgabe(aus, *e.stand(), false, standbilder, beheben);
    return aus.str();
}

} // namespace

TEST(Absatz, UmbruchFaelle) {
    // 90 blanks of indent leave 10 characters for the text.
    const std::string e(90, ' ');
    struct Fall {
        const char* name;
        std::string text;
        std::string erwartet;
    };
    // With 10 characters per line, "eins zweiX" just fits. A hyphen allows a break only after a
    // letter: "ab 1234-" would fit with its 8 characters, yet the number moves down whole. A word
    // longer than a full line is cut instead and first fills the space left, so "ab " takes 7 of
    // the 15 digits and 8 follow. Each of \r and \n turns into a blank of its own, which is why
    // "c" and "d" end up two blanks apart.
    for (const Fall& f : std::vector<Fall>{
             {"greedy", "eins zwei drei vier", e + "eins zwei\n" + e + "drei vier"},
             {"exactly full", "eins zweiX drei", e + "eins zweiX\n" + e + "drei"},
             {"hyphen after a letter", "ab Frame-Halte", e + "ab Frame-\n" + e + "Halte"},
             {"hyphen after a digit", "ab 1234-5678", e + "ab\n" + e + "1234-5678"},
             {"overlong word fills the line", "ab 123456789012345",
              e + "ab 1234567\n" + e + "89012345"},
             {"overlong word alone", "12345678901234567890123",
              e + "1234567890\n" + e + "1234567890\n" + e + "123"},
             {"breaks and tabs are blanks", "a\nb\tc\r\nd", e + "a b c  d"},
             {"outer blanks dropped", "  eins   ", e + "eins"},
             {"umlauts are one character", "ääääääääää ü", e + "ääääääääää\n" + e + "ü"},
             {"empty", "", ""},
         })
        EXPECT_EQ(_absatz(f.text, e), f.erwartet) << f.name;
}

TEST(Absatz, FolgezeilenStehenUnterDemText) {
    // The "1. " counts towards the width: 88 + 3 leaves 9 characters, just enough for "eins zwei".
    // The next line is indented by 91 blanks to start under the text and not under the number.
    EXPECT_EQ(_absatz("eins zwei drei", std::string(88, ' '), "1. "),
              std::string(88, ' ') + "1. eins zwei\n" + std::string(91, ' ') + "drei");

    // A real step: no line over 100 characters, the words in order, continuations after 15
    // blanks for step 3.
    const std::string text(behebung::_OPTISCHER_FLUSS);
    // 12 blanks of indent and the 3 characters of "3. " put the text in column 15, the offset used
    // in the checks below.
    std::vector<std::string> liste = zeilen(_absatz(text, "            ", "3. "));
    ASSERT_GE(liste.size(), 3u);
    EXPECT_EQ(liste[0].substr(0, 15), "            3. ");
    std::string wieder = liste[0].substr(15);
    for (std::size_t i = 0; i < liste.size(); ++i) {
        EXPECT_LE(zeichen(liste[i]), 100u) << liste[i];
        EXPECT_NE(liste[i].back(), ' ');
        if (i == 0) continue;
        EXPECT_EQ(liste[i].find_first_not_of(' '), 15u) << liste[i];
        // The line would not have taken the next line's first word.
        std::string erstes = liste[i].substr(15, liste[i].find(' ', 15) - 15);
        // Shows that the wrapping is greedy: the line before, a blank and the first word of this
        // line together must exceed 100 characters. If the word is the last on its line, find
        // returns npos and substr takes the rest.
        EXPECT_GT(zeichen(liste[i - 1]) + 1 + zeichen(erstes), 100u) << liste[i - 1];
        // A line that ends in a hyphen was broken inside a word and is joined without a blank, any
        // other with one, so the result can be compared with the unwrapped text.
        wieder += (wieder.back() == '-' ? "" : " ") + liste[i].substr(15);
    }
    EXPECT_EQ(wieder, text);
}

TEST_F(AusgabeSprache, UrsachenSchritteUndAusdruck) {
    sprache::setze("de");
    auto e = ergebnis({spot(10, 11, erkennung::Art::doppelt)},
                      {spot(20, 25, erkennung::Art::standbild)});

    // Without --beheben only the cause line follows the spots.
    std::vector<std::string> kurz = zeilen(listing(*e, true, false));
    // Status line, two spots and two causes. The stills are listed here, so no hint takes a line
    // and the still counts as spot 2.
    ASSERT_EQ(kurz.size(), 5u);
    EXPECT_EQ(kurz[3], "        Ursache (vermutlich): Einzelne Wiederholung – Stelle 1");
    EXPECT_EQ(kurz[4], "        Ursache (vermutlich): Standbild (meist gewollt) – Stelle 2");

    std::vector<std::string> lang = zeilen(listing(*e, false, true));
    // Only the numbers of steps are taken from the plan, so this test checks the layout and need
    // not change when the wording of a step does.
    std::vector<behebung::Behebung> plan = behebung::fuer_datei(*e->stand(), e->stand()->stellen());
    ASSERT_EQ(plan.size(), 1u);
    std::size_t i = 3; // status, stills hint, spot
    ASSERT_GT(lang.size(), i);
    EXPECT_EQ(lang[i++], "        Ursache (vermutlich): Einzelne Wiederholung – Stelle 1");
    ASSERT_EQ(lang[i].substr(0, 12), "          Ei");
    // The length of the explanation is left open: its lines are read up to the first program
    // heading, each indented by 10 blanks. The bound on i ends the loop if the heading never
    // comes, and the assertion below then reports it.
    while (i < lang.size() && lang[i] != "          Premiere Pro:") {
        EXPECT_EQ(lang[i].find_first_not_of(' '), 10u) << lang[i];
        ++i;
    }
    // Each program's steps, numbered from 1, with continuations under the text.
    for (const auto& [programm, schritte] : {std::pair{"Premiere Pro", plan[0].premiere},
                                             std::pair{"After Effects", plan[0].after_effects}}) {
        ASSERT_LT(i, lang.size());
        EXPECT_EQ(lang[i++], std::string("          ") + programm + ":");
        for (std::size_t nr = 1; nr <= schritte.size(); ++nr) {
            ASSERT_LT(i, lang.size());
            // 12 blanks, one digit, a point and a blank make 15 characters, so this comparison
            // fits step numbers up to 9.
            EXPECT_EQ(lang[i++].substr(0, 15), "            " + std::to_string(nr) + ". ");
            // A new step has its number after 12 blanks, so 15 blanks at the start can only mean a
            // continuation of the current one.
            while (i < lang.size() && lang[i].starts_with("               "))
                EXPECT_EQ(lang[i++].find_first_not_of(' '), 15u);
        }
    }
    // Nine lines are read from here on, i to i + 8, without a further check of the bound.
    ASSERT_LT(i + 8, lang.size());
    EXPECT_EQ(lang[i++], "        After-Effects-Ausdruck für die Zeitverzerrung (alle Stellen "
                         "dieser Datei):");
    EXPECT_EQ(lang[i++],
              "            // " + std::string(NAME) + " " + std::string(VERSION) + " - a.mov");
    EXPECT_EQ(lang[i++], "            // Zeitverzerrung + Frame-Ueberblendung \"Pixel-Bewegung\": "
                         "doppelte Frames werden zu Zwischenbildern.");
    // Frame 11 repeats frame 10, so it is fetched from 11.5, halfway to frame 12, where frame
    // blending makes an in-between picture. At 25 fps d is 0.04 s, which turns 0.44 s into 0.46 s;
    // frames not named in ziel keep their own time.
    EXPECT_EQ(lang[i++], "            var ziel = {11: 11.5};");
    EXPECT_EQ(lang[i++], "            var d = thisComp.frameDuration;");
    EXPECT_EQ(lang[i++], "            var n = Math.round(time / d);");
    EXPECT_EQ(lang[i++], "            ziel.hasOwnProperty(n) ? ziel[n] * d : time;");
    EXPECT_EQ(lang[i++], "        Die Timecodes beziehen sich auf die geprüfte Datei. Wurde nicht "
                         "ab Sequenzanfang ausgegeben,");
    EXPECT_EQ(lang[i++], "        den Startpunkt des Exports dazurechnen.");
    // Nothing may follow the closing note.
    EXPECT_EQ(i, lang.size());

    sprache::setze("en");
    std::string englisch = listing(*e, false, true);
    EXPECT_NE(englisch.find("\n        Probable cause: Single repeat – Spot 1\n"),
              std::string::npos);
    EXPECT_NE(englisch.find("\n        After Effects expression for Time Remap (all spots in this "
                            "file):\n"),
              std::string::npos);
}

TEST_F(AusgabeSprache, KeinAusdruckOhneErsetzbareFreezeFrames) {
    sprache::setze("de");
    const std::string kopf = "After-Effects-Ausdruck für die Zeitverzerrung";
    // Only stills listed.
    auto nur_stills = ergebnis({}, {spot(20, 25, erkennung::Art::schwarz)});
    std::string text = listing(*nur_stills, true, true);
    EXPECT_NE(text.find("Ursache (vermutlich): Schwarzbild (meist gewollt) – Stelle 1"),
              std::string::npos);
    EXPECT_EQ(text.find(kopf), std::string::npos);
    // A freeze spot that is a shot of its own (cuts at 30 and 32) has no replacement.
    auto offen = ergebnis({spot(30, 31, erkennung::Art::doppelt)});
    auto alt = offen->stand()->auswertung();
    // The stored evaluation is const, so the extra cut goes into a copy that is then set in its
    // place. With cuts at 30 and 32 the spot on frames 30 and 31 fills its shot, and no other
    // picture of that shot is left to blend with.
    erkennung::Auswertung a = *alt;
    (*a.schnitte)[32] = true;
    offen->setze_auswertung(std::make_shared<const erkennung::Auswertung>(std::move(a)));
    text = listing(*offen, false, true);
    EXPECT_NE(text.find("Wiederholung am Anfang einer Einstellung"), std::string::npos);
    EXPECT_EQ(text.find(kopf), std::string::npos);
    // The closing note on timecodes belongs to the expression and has to go with it.
    EXPECT_EQ(text.find("Die Timecodes beziehen sich"), std::string::npos);
    // Only a jump and a flash frame: causes of their own, the frames they stand for (one in
    // the singular, the column as wide), no expression.
    erkennung::Stelle sprung = spot(15, 15, erkennung::Art::sprung);
    sprung.fehlend = 2;
    auto ohne_wiederholung = ergebnis({sprung, spot(20, 20, erkennung::Art::blitz)});
    const std::vector<std::string> z = zeilen(listing(*ohne_wiederholung, false, false));
    ASSERT_EQ(z.size(), 5u);
    EXPECT_TRUE(z[0].ends_with("a.mov  –  2 Stellen, 2 fehlende Frames")) << z[0];
    // The jump lies on frame 15 alone but shows the 2 frames from fehlend. In the next line "1
    // Frame" is padded to the width of "2 Frames" so that the deviations stay in one column.
    EXPECT_TRUE(z[1].ends_with(" 00:00:00:15 – 00:00:00:15     2 Frames  Abweichung 0,5")) << z[1];
    EXPECT_TRUE(z[2].ends_with(" 00:00:00:20 – 00:00:00:20     1 Frame   Abweichung 0,5")) << z[2];
    EXPECT_EQ(z[3], "        Ursache (vermutlich): Bilder verloren oder weggetrimmt – Stelle 1");
    EXPECT_EQ(z[4],
              "        Ursache (vermutlich): Fremdes Bild zwischen zwei Einstellungen – Stelle 2");
    EXPECT_EQ(listing(*ohne_wiederholung, false, true).find(kopf), std::string::npos);
}

TEST_F(AusgabeSprache, RuhigZeigtNurDieStatuszeile) {
    sprache::setze("de");
    auto e = ergebnis({spot(10, 11, erkennung::Art::doppelt)});
    std::ostringstream aus;
    // Stills and steps are both asked for as well, so this shows that the quiet flag wins over
    // them.
    _ausgabe(aus, *e->stand(), true, true, true);
    EXPECT_EQ(aus.str(), "FREEZE  a.mov  –  1 Stelle, 1 wiederholter Frame\n");
}

TEST_F(AusgabeSprache, NameDesLaufsErsetztDenDateinamen) {
    // A run with two a.mov from different folders hands each its folder; the spot lines stay.
    sprache::setze("de");
    auto e = ergebnis({spot(10, 11, erkennung::Art::doppelt)}, {}, "/karte1/a.mov");
    std::ostringstream eigen, gegeben;
    _ausgabe(eigen, *e->stand(), false, false, false);
    _ausgabe(gegeben, *e->stand(), false, false, false, "karte1/a.mov");
    EXPECT_TRUE(eigen.str().starts_with("FREEZE  a.mov  –  1 Stelle")) << eigen.str();
    EXPECT_TRUE(gegeben.str().starts_with("FREEZE  karte1/a.mov  –  1 Stelle")) << gegeben.str();
    // Comparing from the first newline on leaves out the status line, the only place where the
    // given name may make a difference.
    EXPECT_EQ(gegeben.str().substr(gegeben.str().find('\n')),
              eigen.str().substr(eigen.str().find('\n')));
}

TEST_F(AusgabeSprache, StatuswortSiebenZeichenUndEinLeerzeichen) {
    // The name starts after eight characters whatever the status and the language.
    auto sauber = ergebnis({});
    auto freeze = ergebnis({spot(10, 11, erkennung::Art::doppelt)});
    // Built without a measurement and with an error text, which gives the third status, FEHLER or
    // ERROR.
    analyse::DateiErgebnis kaputt("/filme/a.mov", nullptr, "kaputt");
    struct Fall {
        const char* sprache;
        const analyse::DateiErgebnis* e;
        const char* erwartet;
    };
    for (const Fall& f : std::vector<Fall>{{"de", sauber.get(), "OK      a.mov  –  "},
                                           {"en", sauber.get(), "OK      a.mov  –  "},
                                           {"de", freeze.get(), "FREEZE  a.mov  –  "},
                                           {"en", freeze.get(), "FREEZE  a.mov  –  "},
                                           {"de", &kaputt, "FEHLER  a.mov  –  "},
                                           {"en", &kaputt, "ERROR   a.mov  –  "}}) {
        sprache::setze(f.sprache);
        std::ostringstream aus;
        _ausgabe(aus, *f.e->stand(), true, false);
        EXPECT_TRUE(aus.str().starts_with(f.erwartet)) << f.sprache << ": " << aus.str();
        // Checks the column apart from the literals above: OK is followed by six blanks, FREEZE
        // and FEHLER by two, ERROR by three.
        EXPECT_EQ(aus.str().find("a.mov"), 8u) << aus.str();
    }
}

TEST_F(AusgabeSprache, NameMitSteuerzeichenErreichtDasTerminalNieRoh) {
    // The name appears in the status line and in the expression's comment line; neither lets a
    // control character or a change of the writing direction through, and the status line stays
    // one line, with each such character shown as an escape.
    sprache::setze("de");
    // The name carries escape sequences, a bell, a newline, the control character U+0085 and the
    // direction change U+202E. The text after its newline imitates a status line.
    auto e = ergebnis({spot(10, 11, erkennung::Art::doppelt)}, {},
                      "/filme/\x1b]0;x\x07\x1b[2J\nOK      b\u0085\u202Evom.mov");
    const std::string text = listing(*e, false, true);
    // Without the expression its comment line would be missing too, and the searches below would
    // cover the status line only.
    ASSERT_NE(text.find("After-Effects-Ausdruck"), std::string::npos);
    for (std::string_view steuer : {"\x1b", "\x07", "\u0085", "\u202E"})
        EXPECT_EQ(text.find(steuer), std::string::npos) << text;
    EXPECT_TRUE(
        text.starts_with("FREEZE  \\x1B]0;x\\x07\\x1B[2J\\nOK      b\\u0085\\u202Evom.mov  –  "))
        << text;
    // The newline cannot be searched for like the others, since the listing has line ends of its
    // own. Printed raw, it would put "OK      b" at the start of the second line, where the hint
    // or a spot belongs.
    EXPECT_EQ(zeilen(text)[1].find("OK"), std::string::npos);
}
