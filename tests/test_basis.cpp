// The small shared helpers: decimal rounding, ASCII case and blanks, UTF-8 counts, line filling.
#include "hilfen/clip.h"
#include "hilfen/programm.h"
#include "rwt/basis/speichern.h"
#include "rwt/basis/text.h"
#include "rwt/basis/utf8.h"
#include "rwt/basis/zahlen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace rwt;

TEST(Basis, GanzGerundetHalbeZurGeradenZahlAuchUnterAnderemRundungsmodus) {
    struct Fall {
        double wert, erwartet;
    };
    const Fall faelle[] = {{0.5, 0.0},
                           {1.5, 2.0},
                           {2.5, 2.0},
                           {-2.5, -2.0},
                           {-3.5, -4.0},
                           {2.4999, 2.0},
                           {2.5000001, 3.0},
                           {1e16 + 2, 1e16 + 2},
                           {-0.4, -0.0},
                           {7.0, 7.0},
                           {4503599627370497.0, 4503599627370497.0}};
    for (int modus : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        std::fesetround(modus);
        for (const Fall& f : faelle) {
            EXPECT_EQ(ganz_gerundet(f.wert), f.erwartet) << f.wert << " mode " << modus;
            EXPECT_EQ(std::signbit(ganz_gerundet(f.wert)), std::signbit(f.erwartet)) << f.wert;
        }
    }
    std::fesetround(FE_TONEAREST);
    EXPECT_TRUE(std::isnan(ganz_gerundet(NAN)));
    EXPECT_EQ(ganz_gerundet(INFINITY), INFINITY);
}

TEST(Basis, AsciiTexte) {
    EXPECT_EQ(klein_ascii("MP4.MoV ÄÖÜ"), "mp4.mov ÄÖÜ"); // bytes above ASCII untouched
    EXPECT_EQ(getrimmt(" \t\r\n\v\fa b \n"), "a b");
    EXPECT_EQ(getrimmt(" \t "), "");
    EXPECT_TRUE(nur_ziffern("0123456789"));
    for (const char* nein : {"", "12a", " 1", "-1", "١"})
        EXPECT_FALSE(nur_ziffern(nein)) << nein;
    EXPECT_EQ(ohne_nachnullen("1.500"), "1.5");
    EXPECT_EQ(ohne_nachnullen("2.000"), "2");
    EXPECT_EQ(ohne_nachnullen("100"), "100"); // no point: the zeros are significant
    EXPECT_EQ(ohne_nachnullen("-0.0250"), "-0.025");
}

TEST(Basis, Utf8ZeichenUndBytes) {
    EXPECT_EQ(zeichenzahl("Grüße ✓"), 7u);
    EXPECT_EQ(zeichenzahl("a\xff\xfe"), 3u); // each invalid byte one character
    EXPECT_EQ(zeichenzahl("\xe2\x9c"), 2u);  // a cut-off sequence too
    EXPECT_EQ(bytes_fuer("Grüße", 3), 4u);
    EXPECT_EQ(bytes_fuer("ab", 5), 2u);
}

// A line redrawn in place must not wrap: names are cut by the columns they take on a terminal.
TEST(Basis, AufBreiteNachSpaltenDesTerminals) {
    struct Fall {
        std::string text;
        std::size_t breite;
        std::string erwartet;
        std::size_t spalten; // of the text itself
    };
    const Fall faelle[] = {
        {"clip.mp4", 8, "clip.mp4", 8},
        {"clip.mp4", 7, "clip.m\u2026", 8},
        {"clip.mp4", 1, "\u2026", 8},
        {"clip.mp4", 0, "", 8},
        {"", 0, "", 0},
        // CJK takes two columns a character; a cut never leaves half of one.
        {"\u96ea\u666f\u8a66\u5199.mp4", 12, "\u96ea\u666f\u8a66\u5199.mp4", 12},
        {"\u96ea\u666f\u8a66\u5199.mp4", 11, "\u96ea\u666f\u8a66\u5199.m\u2026", 12},
        {"\u96ea\u666f\u8a66\u5199.mp4", 6, "\u96ea\u666f\u2026", 12},
        {"\u96ea\u666f\u8a66\u5199.mp4", 5, "\u96ea\u666f\u2026", 12},
        {"\u96ea\u666f\u8a66\u5199.mp4", 4, "\u96ea\u2026", 12},
        {"\uac00\ub098.mov", 4, "\uac00\u2026", 8}, // Hangul
        // Emoji too.
        {"\U0001F3AC\U0001F600x", 5, "\U0001F3AC\U0001F600x", 5},
        {"\U0001F3AC\U0001F600x", 4, "\U0001F3AC\u2026", 5},
        // Combining marks take no column and stay with their letter.
        {"e\u0301e\u0301e\u0301.mp4", 7, "e\u0301e\u0301e\u0301.mp4", 7},
        {"e\u0301e\u0301e\u0301.mp4", 3, "e\u0301e\u0301\u2026", 7},
        {"a\u0308\u0323bc", 2, "a\u0308\u0323\u2026", 3},
        // An invalid byte is one column, as the replacement character shown for it.
        {"a\xff\xfe", 3, "a\xff\xfe", 3},
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(anzeigebreite(f.text), f.spalten) << f.text;
        const std::string gekuerzt = auf_breite(f.text, f.breite);
        EXPECT_EQ(gekuerzt, f.erwartet) << f.text << " in " << f.breite;
        EXPECT_LE(anzeigebreite(gekuerzt), f.breite) << f.text;
    }
}

TEST(Basis, OhneSteuerzeichenZeigtAllesSichtbarAufEinerZeile) {
    const std::string ersatz = "\uFFFD";
    struct Fall {
        std::string roh, erwartet;
    };
    const Fall faelle[] = {
        {"clip.mp4", "clip.mp4"},
        {"\u00dcber \u2013 \U0001F600.mov", "\u00dcber \u2013 \U0001F600.mov"}, // stays as it is
        {"a\nOK      b.mp4", "a" + ersatz + "OK      b.mp4"},                   // no second line
        {"\x1b]0;titel\x07\x1b[2J.mp4", ersatz + "]0;titel" + ersatz + ersatz + "[2J.mp4"},
        {std::string("a\0b\tc\rd", 7), "a" + ersatz + "b" + ersatz + "c" + ersatz + "d"},
        {"a\x7f.mp4", "a" + ersatz + ".mp4"},                     // DEL
        {"a\u0085b\u009b2J", "a" + ersatz + "b" + ersatz + "2J"}, // C1 (NEL, CSI)
        {"a\u00a0b", "a\u00a0b"},                                 // just above C1
        {"a\u2028b\u2029c", "a" + ersatz + "b" + ersatz + "c"},
        {"a\xff\xc3.mp4", "a" + ersatz + ersatz + ".mp4"}, // invalid UTF-8
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(ohne_steuerzeichen(f.roh), f.erwartet) << f.roh;
}

TEST(Basis, SteuerzeichenSichtbarUnterscheidetWasDerNameEnthaelt) {
    struct Fall {
        std::string roh, bleiben, erwartet;
    };
    const Fall faelle[] = {
        {"\u00dcber \u2013 \U0001F600 \u00a0\u200b.mov", "",
         "\u00dcber \u2013 \U0001F600 \u00a0\u200b.mov"},
        // A line feed and a tab no longer look alike.
        {"a\nb.mp4", "", "a\\nb.mp4"},
        {"a\tb.mp4", "", "a\\tb.mp4"},
        {std::string("a\0b\rc\x1b[2J\x7f", 10), "", "a\\x00b\\rc\\x1B[2J\\x7F"},
        {"a\u0085b\u009f", "", "a\\u0085b\\u009F"},   // C1
        {"a\u2028b\u2029c", "", "a\\u2028b\\u2029c"}, // line and paragraph separator
        // The writing direction: "gpj.exe" shown as "exe.jpg" no more.
        {"a\u202Egpj.exe", "", "a\\u202Egpj.exe"},
        {"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069\u200E\u200F\u061C", "",
         "\\u202A\\u202B\\u202C\\u202D\\u2066\\u2067\\u2068\\u2069\\u200E\\u200F\\u061C"},
        {"a\xff.mp4", "", "a\uFFFD.mp4"}, // not UTF-8
        // A text of several lines keeps its line feeds and tabs, nothing else.
        {"a\n\tb\x1b\r", "\n\t", "a\n\tb\\x1B\\r"},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(steuerzeichen_sichtbar(f.roh, f.bleiben), f.erwartet) << f.roh;
}

TEST(Basis, UmbrechenFuelltZeilen) {
    struct Fall {
        const char* text;
        std::size_t breite;
        std::vector<std::string> zeilen;
    };
    const Fall faelle[] = {
        {"eins zwei drei vier", 9, {"eins zwei", "drei vier"}},
        {"eins  zwei", 10, {"eins  zwei"}},                       // blanks between words kept
        {"Drop-Frame-Timecode", 12, {"Drop-Frame-", "Timecode"}}, // after a hyphen
        {"--sprache de", 8, {"--sprach", "e de"}},                // no letter before those hyphens
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},                // longer than a line
        {"ab cdefghij", 5, {"ab cd", "efghi", "j"}},              // fills the rest first
        {"Grüße über", 5, {"Grüße", "über"}},                     // counted in characters
        {" \n ", 10, {}},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(umbreche(f.text, f.breite), f.zeilen) << f.text << " / " << f.breite;
    // The option help keeps hyphenated words whole, as it always has.
    EXPECT_EQ(umbreche("die Open-Source-Software", 22),
              (std::vector<std::string>{"die Open-Source-", "Software"}));
    EXPECT_EQ(umbreche("die Open-Source-Software", 22, false),
              (std::vector<std::string>{"die", "Open-Source-Software"}));
}

#ifndef _WIN32
TEST(Basis, AtomarSchreibenFolgtLinksUndBehaeltRechte) {
    namespace fs = std::filesystem;
    using fs::perms;
    const fs::path ordner = testhilfe::testordner() + "/basis-speichern";
    fs::remove_all(ordner);
    fs::create_directories(ordner / "hier");
    fs::create_directories(ordner / "dort");
    const auto schreibe = [](const fs::path& pfad, perms rechte) {
        std::ofstream(pfad) << "alt";
        fs::permissions(pfad, rechte);
    };
    schreibe(ordner / "dort/ziel.csv", perms::owner_read | perms::owner_write | perms::group_read);
    schreibe(ordner / "hier/eigen.csv", perms::owner_read | perms::owner_write);
    fs::create_symlink("../dort/ziel.csv", ordner / "hier/link.csv");        // relative
    fs::create_symlink(ordner / "hier/link.csv", ordner / "hier/kette.csv"); // a link to a link
    fs::create_symlink(ordner / "dort/neu.csv", ordner / "hier/offen.csv");  // dangling

    struct Fall {
        const char* angabe; // the path written, inside `ordner`
        const char* datei;  // the file that must hold the text
        perms rechte;       // its permission bits afterwards
    };
    const perms ziel_rechte = perms::owner_read | perms::owner_write | perms::group_read;
    const Fall faelle[] = {
        {"hier/link.csv", "dort/ziel.csv", ziel_rechte},
        {"hier/kette.csv", "dort/ziel.csv", ziel_rechte},
        {"hier/eigen.csv", "hier/eigen.csv", perms::owner_read | perms::owner_write},
    };
    for (const Fall& f : faelle) {
        rwt::schreibe_atomar(ordner / f.angabe, f.angabe);
        EXPECT_EQ(testhilfe::lies_datei((ordner / f.datei).string()), f.angabe);
        EXPECT_EQ(fs::status(ordner / f.datei).permissions() & perms::all, f.rechte) << f.angabe;
    }
    // A dangling link creates its target, with the bits of any new file.
    rwt::schreibe_atomar(ordner / "hier/offen.csv", "neu");
    EXPECT_EQ(testhilfe::lies_datei((ordner / "dort/neu.csv").string()), "neu");
    // The links stay links, and no temporary file is left in either folder.
    for (const char* link : {"hier/link.csv", "hier/kette.csv", "hier/offen.csv"})
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(ordner / link))) << link;
    std::vector<std::string> namen;
    for (const char* teil : {"hier", "dort"})
        for (const auto& eintrag : fs::directory_iterator(ordner / teil))
            namen.push_back(std::string(teil) + "/" + eintrag.path().filename().string());
    std::sort(namen.begin(), namen.end());
    EXPECT_EQ(namen,
              (std::vector<std::string>{"dort/neu.csv", "dort/ziel.csv", "hier/eigen.csv",
                                        "hier/kette.csv", "hier/link.csv", "hier/offen.csv"}));
}

// A set of files is put in place at once: until then every target is as it was, and a set that
// is given up leaves nothing behind. A file that cannot take its place does not stop the others.
TEST(Basis, DateisatzErsetztAlleAufEinmal) {
    namespace fs = std::filesystem;
    const fs::path ordner = testhilfe::testordner() + "/basis-dateisatz";
    fs::remove_all(ordner);
    fs::create_directories(ordner);
    const auto pfad = [&](const char* name) { return (ordner / name).string(); };
    for (const char* name : {"a.html", "b.csv", "c.json"})
        std::ofstream(ordner / name) << "alt";
    {
        rwt::Dateisatz satz;
        satz.dazu(ordner / "a.html", "neu a");
        satz.dazu(ordner / "b.csv", "neu b");
        EXPECT_EQ(testhilfe::vorlaeufige(ordner.string()).size(), 2u);
        EXPECT_EQ(testhilfe::lies_datei(pfad("a.html")), "alt");
    } // given up
    EXPECT_EQ(testhilfe::vorlaeufige(ordner.string()), std::vector<std::string>{});
    EXPECT_EQ(testhilfe::lies_datei(pfad("a.html")), "alt");

    rwt::Dateisatz satz;
    satz.dazu(ordner / "a.html", "neu a");
    satz.dazu(ordner / "b.csv", "neu b");
    satz.dazu(ordner / "c.json", "neu c");
    EXPECT_EQ(testhilfe::lies_datei(pfad("b.csv")), "alt");
    // A folder took the place of b.csv meanwhile: it stays, the others are replaced.
    fs::remove(ordner / "b.csv");
    fs::create_directory(ordner / "b.csv");
    const std::vector<std::error_code> fehler = satz.ersetze_alle();
    ASSERT_EQ(fehler.size(), 3u);
    EXPECT_FALSE(fehler[0]);
    EXPECT_EQ(fehler[1], rwt::Schreibfehler::keine_normale_datei);
    EXPECT_FALSE(fehler[2]);
    EXPECT_EQ(testhilfe::lies_datei(pfad("a.html")), "neu a");
    EXPECT_TRUE(fs::is_directory(ordner / "b.csv"));
    EXPECT_EQ(testhilfe::lies_datei(pfad("c.json")), "neu c");
    EXPECT_EQ(testhilfe::vorlaeufige(ordner.string()), std::vector<std::string>{});
}
#endif

} // namespace
