/*
 * Exercises the reports that turn analysis results into CSV, JSON and HTML text, along with the
 * SVG chart, the saving of reports and the command line run that writes them. Most tests build
 * results from synthetic measurements, pass them to a writer and compare exact text, often derived
 * from a rate of 25 frames per second. The writers take the language from the process-wide setting
 * made by sprache::setze, so a test has to set it before it calls them. Helpers read the output
 * back: a small CSV reader, a search for polyline points and a parser for style sheet colours. The
 * saving tests work in a folder that is emptied first, and the last tests encode a real clip and
 * start the program on it.
 */
#include "hilfen/clip.h"
#include "hilfen/ergebnisse.h"
#include "hilfen/programm.h"
#include "hilfen/szenen.h"
#include "rwt/analyse/anzeige.h"
#include "rwt/basis/utf8.h"
#include "rwt/bericht/bericht.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/sprache.h"

extern "C" {
#include <libavutil/log.h>
}

#include "hilfen/sprache_zurueck.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <system_error>

using namespace rwt;
using namespace rwt::bericht;
using erkennung::Art;
using erkennung::Einstellungen;
using testhilfe::gemessen;
using testhilfe::stelle;
using testhilfe::unlesbar;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Stands in these tests for a deviation without a finite value. The formats treat it differently:
// the CSV and the page print "inf", JSON writes null because it has no such number, and the chart
// clamps it to its top edge.
constexpr double INF = std::numeric_limits<double>::infinity();

// Tests that call sprache::setze run on this fixture, because the language is shared state that
// outlives a single test. Tests declared with plain TEST leave the language alone, so a new test
// that sets it belongs here.
struct BerichtSprache : testhilfe::SpracheZurueck {};

// 7 March 2026, 09:05:04 local time.
Zeitpunkt fester_zeitpunkt() {
    // The fields of std::tm have offsets: years count from 1900 and months from 0, so 2 is March.
    // The time is built as local time and the reports print local time, so the expected texts hold
    // in whatever time zone the tests run.
    std::tm zeit{};
    zeit.tm_year = 2026 - 1900;
    zeit.tm_mon = 2;
    zeit.tm_mday = 7;
    zeit.tm_hour = 9;
    zeit.tm_min = 5;
    zeit.tm_sec = 4;
    // A negative value lets mktime find out whether daylight saving applies on that day. With 0, a
    // zone that has summer time in March would shift the result by an hour and the expected 09:05
    // would fail.
    zeit.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&zeit));
}

// A 100-frame file: a duplicate at 20, a bit-identical freeze at 50 to 52 and a still of infinite
// deviation at 70 to 89; previews stored for the spots at 20 and 70.
analyse::ErgebnisPtr beispiel(std::string pfad = "/filme/a.mov") {
    // The numbers used throughout follow from here. The spot 20 to 21 holds 2 frames, one of them
    // a repeat, and 50 to 52 holds 3 frames with two repeats, which gives "2 Stellen, 3
    // wiederholte Frames". At 25 frames per second they last 0.08 s and 0.12 s. The still goes
    // into a separate list and is not part of that count.
    auto e = gemessen(std::move(pfad), 100,
                      {stelle(20, 21, Art::doppelt, 0.5), stelle(50, 52, Art::freeze, 0.0, true)},
                      {stelle(70, 89, Art::standbild, INF)});
    // Previews are keyed by the first frame of a spot. The spot at 50 gets none, so the HTML tests
    // can check the empty picture cell and the note that counts spots without a picture.
    e->fuege_vorschau_hinzu({{20, testhilfe::vorschaubild(1)}, {70, testhilfe::vorschaubild(2)}});
    return e;
}

// Records of a CSV text (after its byte-order mark), quoted fields unquoted.
std::vector<std::vector<std::string>> csv_lesen(const std::string& text, char trenner) {
    // A failed EXPECT does not stop the function, so the loop below still starts at index 3,
    // behind the three bytes of the mark.
    EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF"));
    // Starts with one record that holds one empty field. The loop keeps this rule, that a last
    // record with a last field exists, which is what lets it call back().back() without a check.
    std::vector<std::vector<std::string>> saetze(1, std::vector<std::string>(1));
    bool zitat = false;
    for (std::size_t i = 3; i < text.size(); ++i) {
        char c = text[i];
        if (zitat) {
            // Inside quotes a doubled quote stands for one quote character, and the extra
            // increment skips its second half. This case has to come before the one for a single
            // quote, which would otherwise end the field too early. Separators and line breaks
            // inside quotes fall through to the last branch and stay part of the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                saetze.back().back() += '"';
                ++i;
            } else if (c == '"') {
                zitat = false;
            } else {
                saetze.back().back() += c;
            }
        } else if (c == '"') {
            zitat = true;
        } else if (c == trenner) {
            saetze.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            // A line end opens a new record only if more text follows. "a;b\r\n" therefore gives
            // one record of two fields and no empty record behind it, which the record counts in
            // the tests rely on.
            if (i + 1 < text.size()) saetze.emplace_back(1);
        } else {
            saetze.back().back() += c;
        }
    }
    return saetze;
}

// Json is the ordered variant of the library's type, so items() yields the keys in the order in
// which they stand in the text. Comparing this list therefore checks the order of the keys as well
// as their names.
std::vector<std::string> schluessel(const Json& objekt) {
    std::vector<std::string> liste;
    for (const auto& [name, wert] : objekt.items())
        liste.push_back(name);
    return liste;
}

// Counts occurrences that do not overlap, since the search goes on behind the last match. The
// searched part must not be empty: the position would then stop advancing and the loop would not
// end.
std::size_t zaehle(const std::string& text, const std::string& teil) {
    std::size_t n = 0;
    for (std::size_t pos = text.find(teil); pos != std::string::npos;
         pos = text.find(teil, pos + teil.size()))
        ++n;
    return n;
}

// The points of the polyline of the given class, as "x,y" texts.
std::vector<std::string> punkte(const std::string& svg, const std::string& klasse) {
    // Searches for the end of the element first, because the class stands behind the points, and
    // then goes back to the nearest points attribute. This depends on class following points
    // directly and closing the element. A class that does not occur gives an empty list.
    const std::string ende = "\" class=\"" + klasse + "\"/>";
    const std::size_t bis = svg.find(ende);
    if (bis == std::string::npos) return {};
    // The 8 is the length of the text points=" including its quote, so the result is the index of
    // the first coordinate.
    const std::size_t von = svg.rfind("points=\"", bis) + 8;
    std::vector<std::string> liste;
    std::istringstream ein(svg.substr(von, bis - von));
    for (std::string punkt; ein >> punkt;)
        liste.push_back(punkt);
    return liste;
}

} // namespace

TEST_F(BerichtSprache, ZahlZelleUndBase64) {
    struct Fall {
        const char* sprache;
        double wert;
        int stellen;
        const char* erwartet;
    };
    // The decimal separator follows the language, while "inf" and the lack of digit grouping do
    // not. Rounding works on the binary value of the double: 0.125 and 0.375 are exact ties and go
    // to the even digit, giving 0,12 and 0,38, whereas 2.675 is stored slightly below the tie and
    // goes down.
    for (const Fall& f : std::vector<Fall>{{"de", 0.04, 3, "0,040"},
                                           {"en", 0.04, 3, "0.040"},
                                           {"de", 0.125, 2, "0,12"}, // exact tie: to even
                                           {"de", 0.375, 2, "0,38"},
                                           {"de", 2.675, 2, "2,67"}, // 2.67499999… as a double
                                           {"en", INF, 2, "inf"},
                                           {"de", -INF, 3, "-inf"},
                                           {"en", 1234567.0, 0, "1234567"}}) {
        sprache::setze(f.sprache);
        EXPECT_EQ(_zahl(f.wert, f.stellen), f.erwartet) << f.wert;
    }
    // Without a second argument the number gets two decimal places.
    sprache::setze("de");
    EXPECT_EQ(_zahl(1.0), "1,00");

    // A spreadsheet may run a cell as a formula depending on its first character, so an apostrophe
    // goes in front of =, +, -, @, tab and carriage return. The same characters further inside, as
    // in "a=b", change nothing. An empty text, a leading line feed and a leading apostrophe come
    // back as they are.
    for (auto [ein, aus] :
         std::vector<std::pair<std::string, std::string>>{{"=SUMME(A1)", "'=SUMME(A1)"},
                                                          {"+1", "'+1"},
                                                          {"-intro.mov", "'-intro.mov"},
                                                          {"@x", "'@x"},
                                                          {"\tx", "'\tx"},
                                                          {"\rx", "'\rx"},
                                                          {"a=b", "a=b"},
                                                          {"", ""},
                                                          {"\nx", "\nx"},
                                                          {"'x", "'x"}})
        EXPECT_EQ(_zelle(ein), aus) << ein;

    // The lengths 0 to 6 cover each remainder of a division by three and so both forms of padding.
    // The last case has bytes above 0x7F: FF FE FD splits into the six-bit groups 63, 63, 59 and
    // 61, which are "/", "/", "7" and "9" in the standard alphabet. A conversion that extended the
    // sign of a byte would show here.
    for (auto [ein, aus] :
         std::vector<std::pair<std::string, std::string>>{{"", ""},
                                                          {"f", "Zg=="},
                                                          {"fo", "Zm8="},
                                                          {"foo", "Zm9v"},
                                                          {"foob", "Zm9vYg=="},
                                                          {"fooba", "Zm9vYmE="},
                                                          {"foobar", "Zm9vYmFy"},
                                                          {"\xff\xfe\xfd", "//79"}}) {
        std::vector<std::uint8_t> bytes(ein.begin(), ein.end());
        EXPECT_EQ(_base64(bytes), aus) << ein;
    }
    EXPECT_EQ(_maskiere("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d&#x27;");
}

TEST_F(BerichtSprache, FormatDauerUndEinstellungen) {
    sprache::setze("de");
    // The length is counted at 25 frames per second here: 250 frames make 10 seconds, written as
    // 00:00:10:00. The format text leaves out a bit depth of 8, while the 10 bit file below names
    // its depth.
    auto hd = gemessen("/a.mp4", 250, {});
    EXPECT_EQ(format_text(*hd->stand()), "1920×1080 · 25p · H264");
    EXPECT_EQ(analyse::dauer_text(*hd->stand()), "00:00:10:00");

    // 300 frames at 30000/1001 run for 10.01 seconds, but a timecode counts 30 frames to the
    // second, so the duration reads 00:00:10:00. The start timecode of the file has no influence
    // on it.
    auto uhd = gemessen("/b.mov", 300, {}, {}, Bruch(30000, 1001));
    uhd = testhilfe::umgebaut(uhd, [](video::Messung& m) {
        m.info.breite = 3840;
        m.info.hoehe = 2160;
        m.info.codec = "hevc";
        m.info.bittiefe = 10;
        m.info.zeilensprung = true;
        m.info.start_tc = "00:59:59;28"; // drop frame in the file, never in the duration
    });
    EXPECT_EQ(format_text(*uhd->stand()), "3840×2160 · 29,97i · HEVC · 10 bit");
    EXPECT_EQ(analyse::dauer_text(*uhd->stand()), "00:00:10:00");

    EXPECT_EQ(_einstellungen_text({"hoch", true}),
              "Empfindlichkeit: Hoch – auch fragliche Stellen · Standbilder werden mit aufgeführt");
    // A sensitivity name that is not known is described with the text of the normal level instead
    // of failing.
    sprache::setze("en");
    EXPECT_EQ(
        _einstellungen_text({"unbekannt", false}),
        "Sensitivity: Normal (recommended) · Stills (photos, graphics, fades to black) hidden");
}

TEST(Bericht, VorschauWirdHalbiertUndMitSubFilterKodiert) {
    // The expected bytes are built step by step with the same codec: decode, shrink, encode again.
    // The comparison thus fixes the encoder arguments, not only the picture. The size is then read
    // straight from the PNG header, where the signature, the chunk length and the chunk name take
    // 16 bytes and width and height follow as four bytes each, highest byte first.
    const png::Bytes gespeichert = testhilfe::vorschaubild(3);
    const png::Bytes halb = _bericht_vorschau(gespeichert);
    const png::Bild original = *png::dekodiere(gespeichert);
    EXPECT_EQ(halb, png::kodiere(png::verkleinere(original), 6, true));
    // Width and height in the header: 160 × 90.
    EXPECT_EQ(std::vector<std::uint8_t>(halb.begin() + 16, halb.begin() + 24),
              (std::vector<std::uint8_t>{0, 0, 0, 160, 0, 0, 0, 90}));

    // Bytes the codec cannot read, and a picture too small to halve, come back unchanged.
    const std::vector<std::uint8_t> fremd{'G', 'I', 'F', '8', '9', 'a'};
    EXPECT_EQ(_bericht_vorschau(fremd), fremd);
    const png::Bytes punkt = png::kodiere({1, 1, 3, {1, 2, 3}});
    EXPECT_EQ(_bericht_vorschau(punkt), punkt);
}

TEST_F(BerichtSprache, CsvDeutschMitUndOhneStandbilder) {
    sprache::setze("de");
    // The three entries cover the kinds of row: a file with spots gives one row per listed spot,
    // an unreadable file gives one row with its error, and a file without spots gives one row that
    // says so. The name of the last one begins with a minus sign, so its name cell gets the
    // apostrophe, while its path begins with a slash and does not.
    const Ergebnisse liste{beispiel(), unlesbar("/filme/kaputt.mp4", "Datei ist leer (0 Byte)"),
                           gemessen("/filme/-intro.mov", 50, {})};
    const std::string kopf = "\xEF\xBB\xBF"
                             "Datei;Ergebnis;Nr;Art;Muster;Start-TC;Ende-TC;Start-Frame;Ende-Frame;"
                             "Frames;Dauer (s);Max. Abweichung;Bit-identisch;Ursache (vermutlich);"
                             "Pfad\r\n";
    // The name and the result of the file are repeated in front of each of its spots, so that a
    // row still makes sense after sorting or filtering.
    const std::string a = "a.mov;2 Stellen, 3 wiederholte Frames;";
    // A row has 15 columns. Name and result fill the first two, and 13 separators leave twelve
    // empty fields before the path in the last column, so rows without a spot stay aligned with
    // the heading.
    const std::string rest = "kaputt.mp4;Fehler: Datei ist leer (0 Byte)" + std::string(13, ';') +
                             "/filme/kaputt.mp4\r\n'-intro.mov;Keine Freeze Frames" +
                             std::string(13, ';') + "/filme/-intro.mov\r\n";
    // Timecodes count from zero at 25 frames per second: frame 50 is 00:00:02:00 and frame 52 is
    // 00:00:02:02. The number of frames includes both ends, so 50 to 52 gives 3 frames and 3 / 25
    // = 0,120 seconds.
    const std::string freezes =
        a +
        "1;Doppelter Frame;;00:00:00:20;00:00:00:21;20;21;2;0,080;0,50;nein;Einzelne "
        "Wiederholung;/filme/a.mov\r\n" +
        a +
        "2;Freeze;;00:00:02:00;00:00:02:02;50;52;3;0,120;0,00;ja;Einzelne Wiederholung;"
        "/filme/a.mov\r\n";
    EXPECT_EQ(als_csv(liste, {"normal", false}), kopf + freezes + rest);
    // With stills shown, the still becomes row 3 behind the freezes, and 20 frames give 0,800
    // seconds. The result text in front stays at 2 spots, because stills are listed but not
    // counted as hitches.
    EXPECT_EQ(als_csv(liste, {"normal", true}),
              kopf + freezes + a +
                  "3;Standbild;;00:00:02:20;00:00:03:14;70;89;20;0,800;inf;nein;Standbild (meist "
                  "gewollt);/filme/a.mov\r\n" +
                  rest);
    // An empty list still gives the mark and the heading line.
    EXPECT_EQ(als_csv({}, {}), kopf);
}

TEST_F(BerichtSprache, CsvEnglischQuotetUndMusterSpalte) {
    sprache::setze("en");
    // The last argument assigns the spot to pattern 1, and that number appears in the pattern
    // column. Without a pattern the column stays empty, as the German rows show.
    auto e = gemessen("/filme/b.mov", 100, {stelle(30, 31, Art::doppelt, 0.25, false, 1)});
    const std::string text = als_csv({e}, {});
    EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF"
                                 "File,Result,No.,Type,Pattern,Start TC,End TC,Start frame,End "
                                 "frame,Frames,Duration (s),Max. difference,Bit-identical,"
                                 "Probable cause,Path\r\n"));
    // In English the separator is a comma, so the result text, which holds a comma itself, has to
    // be quoted to remain one field.
    EXPECT_NE(text.find("b.mov,\"1 spot, 1 repeated frame\",1,Duplicate frame,1,00:00:01:05,"
                        "00:00:01:06,30,31,2,0.080,0.25,no,"),
              std::string::npos)
        << text;
}

// Hostile file names: every format must keep them intact and harmless.
TEST_F(BerichtSprache, FeindlicheDateinamenInAllenFormaten) {
    // This one name combines what the formats treat specially: a leading equals sign, both CSV
    // separators, quotes, a line feed and the characters that HTML reserves. It is a valid file
    // name on Linux, where only the slash and the zero byte are excluded.
    const std::string name1 = "=SUMME(1;2),\"x\"\n<b>&'.mov";
    const std::string pfad1 = "/filme/" + name1;
    // A relative path that begins with a minus sign is name and path at once, so both columns need
    // the apostrophe. The first file needs it only in the name column.
    const std::string pfad2 = "-rel & <i>.mov";
    const Ergebnisse liste{gemessen(pfad1, 60, {stelle(20, 21)}), unlesbar(pfad2, "<kaputt>"),
                           unlesbar("/filme/\xff.mov", "x")};

    for (const char* code : {"de", "en"}) {
        sprache::setze(code);
        const char trenner = std::string(code) == "en" ? ',' : ';';
        const auto saetze = csv_lesen(als_csv(liste, {}), trenner);
        // One heading and three files make four records. The line feed inside the first name must
        // stay within its quoted field; otherwise it would start a fifth record.
        ASSERT_EQ(saetze.size(), 4u) << code;
        for (const auto& satz : saetze)
            EXPECT_EQ(satz.size(), 15u) << code;
        EXPECT_EQ(saetze[1][0], "'" + name1);
        EXPECT_EQ(saetze[1][14], pfad1); // begins with a folder: no guard needed
        EXPECT_EQ(saetze[2][0], "'" + pfad2);
        EXPECT_EQ(saetze[2][14], "'" + pfad2);
    }

    sprache::setze("de");
    const Json json = Json::parse(als_json(liste, {}));
    // JSON carries the name without the apostrophe, which belongs to the CSV cells only. A program
    // that reads the JSON can therefore use the name and the path as they are.
    EXPECT_EQ(json["dateien"][0]["name"], name1);
    EXPECT_EQ(json["dateien"][0]["pfad"], pfad1);
    EXPECT_EQ(json["dateien"][1]["pfad"], pfad2);
    EXPECT_EQ(json["dateien"][2]["pfad"], "/filme/\xEF\xBF\xBD.mov"); // not UTF-8: replaced
    // The expression opens with a line comment that names the file. The line feed of the name has
    // become a space there, because a real line break would end the comment and turn the rest of
    // the name into script.
    EXPECT_TRUE(json["dateien"][0]["after_effects_ausdruck"].get<std::string>().starts_with(
        "// Ruckelwacht " + std::string(VERSION) + " - =SUMME(1;2),\"x\" <b>&'.mov\n"));

    const std::string html = als_html(liste, {});
    // These raw forms come only from the file names and the error text, so a single hit anywhere
    // in the page means that a value went in without escaping.
    for (const char* roh : {"<b>", "<i>", "<kaputt>", "\"x\""})
        EXPECT_EQ(html.find(roh), std::string::npos) << roh;
    // The line feed of the name shows as on the terminal.
    const std::string maskiert = "=SUMME(1;2),&quot;x&quot;\\n&lt;b&gt;&amp;&#x27;.mov";
    EXPECT_NE(html.find("<a href=\"#datei0\">" + maskiert + "</a>"), std::string::npos);
    EXPECT_NE(html.find("<h2>" + maskiert + "</h2>"), std::string::npos);
    EXPECT_NE(html.find("<h2>-rel &amp; &lt;i&gt;.mov</h2>"), std::string::npos);
    EXPECT_NE(html.find("<pre class=\"ausdruck\">// Ruckelwacht " + std::string(VERSION) +
                        " - =SUMME(1;2),&quot;x&quot; &lt;b&gt;&amp;&#x27;.mov\n"),
              std::string::npos);
}

// Control characters and the marks of the writing direction never reach the page raw: in names
// and paths all of them show as the terminal shows them, in other texts all but line feed and tab.
TEST_F(BerichtSprache, HtmlZeigtSteuerzeichenSichtbar) {
    const std::string name = "a\x1b[31m\x7f\u0085\u202Evom.\tb\n.mov";
    const Ergebnisse liste{gemessen("/filme/" + name, 60, {stelle(20, 21)}),
                           unlesbar("/filme/x.mov", "kaputt\x1b[2J\r\nzweite Zeile")};
    const std::string html = als_html(liste, {});
    // Tab and line feed are left out of this list, because outside of names and paths the page may
    // hold them raw.
    for (std::string_view roh : {"\x1b", "\x7f", "\u0085", "\u202E", "\r"})
        EXPECT_EQ(html.find(roh), std::string::npos) << testing::PrintToString(roh);
    const std::string sichtbar = "a\\x1B[31m\\x7F\\u0085\\u202Evom.\\tb\\n.mov";
    EXPECT_NE(html.find("<h2>" + sichtbar + "</h2>"), std::string::npos);
    EXPECT_NE(html.find("\">" + sichtbar + "</a>"), std::string::npos);
    EXPECT_NE(html.find(">/filme/" + sichtbar + "</div>"), std::string::npos);
    // The error text is not a name, so its line feed stays a real line break. The carriage return
    // in front of it is still written out as a visible \r.
    EXPECT_NE(html.find("kaputt\\x1B[2J\\r\nzweite Zeile"), std::string::npos);
    EXPECT_EQ(_maskiere("Zeile 1\n\tZeile 2\x7f"), "Zeile 1\n\tZeile 2\\x7F");
}

// A folder of the run that could not be read is named in every format, after the files and with
// the system's reason, so that a report never passes for the check of the whole delivery.
TEST_F(BerichtSprache, UebersprungeneOrdnerInAllenFormaten) {
    const Ergebnisse liste{gemessen("/lieferung/a.mov", 60, {})};
    const Uebersprungen ordner{{"/lieferung/geheim", "Permission denied"},
                               {"/lieferung/-<x>&", "File name too long"}};
    // Builds the record expected for a folder. The resize to 14 adds twelve empty fields behind
    // name and result, and the path then becomes the fifteenth, the same shape as the row of a
    // file without spots.
    auto satz = [](const std::string& name, const std::string& ergebnis, const std::string& pfad) {
        std::vector<std::string> felder{name, ergebnis};
        felder.resize(14);
        felder.push_back(pfad);
        return felder;
    };
    struct Fall {
        const char* sprache;
        char trenner;
        std::string ergebnis, zusammenfassung;
    };
    for (const Fall& f :
         {Fall{"de", ';', "Fehler: Ordner nicht lesbar, übersprungen (Permission denied)",
               "1 Datei geprüft · 0 mit Stellen · Ordner nicht lesbar, übersprungen: 2"},
          Fall{"en", ',', "Error: Folder cannot be read, skipped (Permission denied)",
               "1 file checked · 0 with hitches · Folders that could not be read, "
               "skipped: 2"}}) {
        sprache::setze(f.sprache);
        const auto saetze = csv_lesen(als_csv(liste, {}, ordner), f.trenner);
        // The heading, one file and two folders make four records, with the folders behind the
        // file. In the summary of the page they have a count of their own: it says one file
        // checked and two folders skipped.
        ASSERT_EQ(saetze.size(), 4u) << f.sprache;
        EXPECT_EQ(saetze[1][0], "a.mov");
        EXPECT_EQ(saetze[2], satz("geheim", f.ergebnis, "/lieferung/geheim"));
        // A name that a spreadsheet would run as a formula is guarded, as a file's is.
        EXPECT_EQ(saetze[3][0], "'-<x>&");
        EXPECT_EQ(saetze[3][14], "/lieferung/-<x>&");

        const std::string html = als_html(liste, {}, fester_zeitpunkt(), ordner);
        EXPECT_NE(html.find("<strong>" + f.zusammenfassung + "</strong>"), std::string::npos)
            << html;
        // The row of a folder in the overview shows the full path and no link, since there is no
        // card it could lead to. The cells for format and duration stay empty.
        const std::string zeile = "<tr><td>/lieferung/geheim</td><td></td><td></td><td><span "
                                  "class=\"marke fehler\">" +
                                  f.ergebnis + "</span></td></tr>";
        EXPECT_NE(html.find(zeile), std::string::npos) << html;
        EXPECT_NE(html.find("<tr><td>/lieferung/-&lt;x&gt;&amp;</td>"), std::string::npos);
        // In the summary, not as a file card of its own.
        EXPECT_LT(html.find(zeile), html.find("id=\"datei0\""));
    }
    // The reason stays the system's text; the keys are not translated.
    const Json json = Json::parse(als_json(liste, {}, fester_zeitpunkt(), ordner));
    EXPECT_EQ(json["uebersprungen"].dump(),
              R"([{"pfad":"/lieferung/geheim","fehler":"Permission denied"},)"
              R"({"pfad":"/lieferung/-<x>&","fehler":"File name too long"}])");
    EXPECT_EQ(json["dateien"].size(), 1u);
}

TEST_F(BerichtSprache, UngueltigesUtf8WirdInAllenFormatenZuErsatzzeichen) {
    // A measured file and an unreadable one whose names hold bytes that are not UTF-8.
    const Ergebnisse liste{gemessen("/filme/\xff\xc3(.mov", 60, {stelle(20, 21)}),
                           unlesbar("/filme/b\xe2\x80.mov", "x")};
    sprache::setze("de");
    const std::pair<const char*, std::string> formate[] = {
        {"csv", als_csv(liste, {})}, {"json", als_json(liste, {})}, {"html", als_html(liste, {})}};
    for (const auto& [format, text] : formate) {
        // Running the repair over the finished report must change nothing, which shows that the
        // complete text is valid UTF-8 and not only the two names looked for below.
        EXPECT_EQ(rwt::gueltiges_utf8(text), text) << format;
        for (const char* ersetzt : {"\uFFFD\uFFFD(.mov", "b\uFFFD.mov"}) {
            EXPECT_NE(text.find("/filme/" + std::string(ersetzt)), std::string::npos)
                << format << ": " << ersetzt;
        }
    }
}

TEST_F(BerichtSprache, JsonReihenfolgeWerteUndStrengesFormat) {
    sprache::setze("de");
    // An empty start timecode means that the file carries none. JSON then writes null, and the
    // timecodes of the spots count from zero.
    auto e = testhilfe::umgebaut(beispiel(), [](video::Messung& m) { m.info.start_tc = ""; });
    const Ergebnisse liste{e, unlesbar("/filme/kaputt.mp4", "leer")};
    const std::string text = als_json(liste, {"hoch", false}, fester_zeitpunkt());
    // The parser throws on tokens that JSON does not know, so the infinite deviation of the still
    // would break the test here if it were written as a number.
    const Json json = Json::parse(text); // strict: no Infinity token
    EXPECT_FALSE(text.ends_with("\n"));
    EXPECT_NE(text.find("\n  \"programm\": \"Ruckelwacht "), std::string::npos);
    // Checked on the text, because after parsing 25.0 and 25 would compare as equal. The whole
    // rate keeps its decimal place, and an empty list stays on one line.
    EXPECT_NE(text.find("\"fps\": 25.0,"), std::string::npos);
    EXPECT_NE(text.find("\"muster\": [],"), std::string::npos);

    EXPECT_EQ(schluessel(json),
              (std::vector<std::string>{"programm", "copyright", "erstellt", "sprache",
                                        "einstellungen", "dateien", "uebersprungen"}));
    EXPECT_EQ(json["uebersprungen"], Json::array());
    EXPECT_EQ(json["programm"], "Ruckelwacht " + std::string(VERSION));
    EXPECT_EQ(json["copyright"], std::string(COPYRIGHT));
    EXPECT_EQ(json["erstellt"], "2026-03-07T09:05:04");
    EXPECT_EQ(json["sprache"], "de");
    EXPECT_EQ(json["einstellungen"].dump(),
              R"({"empfindlichkeit":"hoch","standbilder_zeigen":false})");

    const Json& datei = json["dateien"][0];
    EXPECT_EQ(schluessel(datei),
              (std::vector<std::string>{"name", "pfad", "status", "ergebnis", "video", "hinweise",
                                        "freezes", "standbilder", "muster", "behebung",
                                        "after_effects_ausdruck"}));
    EXPECT_EQ(datei["video"].dump(),
              R"({"breite":1920,"hoehe":1080,"fps":25.0,"frames":100,"codec":"h264",)"
              R"("pixelformat":"yuv420p","bittiefe":8,"zeilensprung":false,"start_tc":null,)"
              R"("analysedauer_s":1.23})");
    EXPECT_EQ(datei["hinweise"], Json::array()); // never the hint about hidden stills
    EXPECT_EQ(datei["freezes"][1].dump(),
              R"({"nr":2,"art":"Freeze","muster":null,"start_tc":"00:00:02:00",)"
              R"("ende_tc":"00:00:02:02","start_frame":50,"ende_frame":52,"frames":3,)"
              R"("dauer_s":0.12,"abweichung":0.0,"bit_identisch":true,)"
              R"("ursache":"Einzelne Wiederholung"})");
    // Stills are listed and numbered on their own even when hidden; infinity becomes null.
    EXPECT_EQ(datei["standbilder"][0]["nr"], 1);
    EXPECT_TRUE(datei["standbilder"][0]["abweichung"].is_null());
    EXPECT_EQ(datei["standbilder"][0]["ursache"], "Standbild (meist gewollt)");
    // The two freezes share a cause and form the first entry, and the still forms the second,
    // although stills are switched off in the settings. The setting hides them on the page and in
    // the CSV, while JSON lists them regardless.
    ASSERT_EQ(datei["behebung"].size(), 2u);
    EXPECT_EQ(schluessel(datei["behebung"][1]),
              (std::vector<std::string>{"ursache", "erklaerung", "stellen_start_tc", "premiere_pro",
                                        "after_effects"}));
    EXPECT_EQ(datei["behebung"][0]["stellen_start_tc"], (Json{"00:00:00:20", "00:00:02:00"}));
    // The table of the expression begins at 21, the first repeated frame of the spot 20 to 21.
    // Frame 20 is the original picture and needs no replacement.
    EXPECT_TRUE(datei["after_effects_ausdruck"].get<std::string>().find("var ziel = {21: 21.5, ") !=
                std::string::npos);

    // An unreadable file has these four keys and nothing else. A reader has to look at the status
    // before it asks for the video data or the lists.
    EXPECT_EQ(json["dateien"][1].dump(),
              R"({"name":"kaputt.mp4","pfad":"/filme/kaputt.mp4","status":"fehler",)"
              R"("ergebnis":"Fehler: leer"})");
    EXPECT_EQ(Json::parse(als_json({}, {}))["dateien"], Json::array());
    EXPECT_NE(als_json({}, {}).find("\"dateien\": []"), std::string::npos);
}

TEST_F(BerichtSprache, JsonMusterUndDateiOhneFreezes) {
    sprache::setze("en");
    auto e = gemessen("/m.mov", 200, {stelle(10, 11, Art::doppelt, 0.5, false, 1)});
    // Works on a copy of the evaluation, adds the pattern there and hands the copy back to the
    // result, so the evaluation already in use is not changed in place.
    auto a = std::make_shared<erkennung::Auswertung>(*e->stand()->auswertung());
    // The pattern runs from frame 10 to frame 190. Counted from the start 01:00:00:00 that is set
    // below, frame 190 is 7 seconds and 15 frames, hence 01:00:07:15. JSON rounds the other
    // values: 24.0041 becomes 24.0 and 23.97604 becomes 23.976.
    a->muster.push_back({1, 10, 190, 24.0041, 8, 23.97604});
    e->setze_auswertung(a);
    e = testhilfe::umgebaut(e, [](video::Messung& m) { m.info.start_tc = "01:00:00:00"; });
    const Json datei = Json::parse(als_json({e}, {}))["dateien"][0];
    EXPECT_EQ(datei["video"]["start_tc"], "01:00:00:00");
    EXPECT_EQ(datei["freezes"][0]["start_tc"], "01:00:00:10");
    EXPECT_EQ(datei["freezes"][0]["muster"], 1);
    EXPECT_EQ(datei["muster"].dump(),
              R"([{"nummer":1,"von_tc":"01:00:00:10","bis_tc":"01:00:07:15",)"
              R"("abstand_frames":24.0,"stellen":8,"quell_fps":23.976}])");

    // A readable file without spots keeps its list keys with empty arrays, and the expression is
    // null. A reader can therefore loop over the lists without asking whether they exist.
    const Json ruhig = Json::parse(als_json({gemessen("/r.mov", 50, {})}, {}))["dateien"][0];
    for (const char* feld : {"freezes", "standbilder", "muster", "behebung"})
        EXPECT_EQ(ruhig[feld], Json::array()) << feld;
    EXPECT_TRUE(ruhig["after_effects_ausdruck"].is_null());
}

TEST_F(BerichtSprache, HtmlOhneErgebnisseGanzeSeite) {
    sprache::setze("de");
    const std::string seite(PRODUKTSEITE);
    const std::string erwartet =
        "<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
        "content=\"width=device-width, initial-scale=1\"><title>Freeze-Frame-Bericht 07.03.2026 "
        "09:05</title><style>" +
        std::string(_css()) +
        "</style></head><body><main><h1>Freeze-Frame-Bericht</h1><div class=\"leise\">07.03.2026, "
        "09:05 Uhr · Ruckelwacht " +
        std::string(VERSION) +
        "</div><div class=\"leise klein\">Empfindlichkeit: Normal (empfohlen) · Standbilder "
        "(Fotos, Grafiken, Schwarzblenden) ausgeblendet</div><div class=\"karte\"><p><strong>0 "
        "Dateien geprüft · 0 mit Stellen</strong></p><table><tr><th>Datei</th><th>Format</"
        "th><th class=\"zahl\">Dauer</th><th>Ergebnis</th></tr></table></div><p class=\"leise "
        "klein\">Freeze Frame = sichtbarer Ruckler: ein oder zwei wiederholte Frames in bewegtem "
        "Bild. Standfotos, Grafiken, ruhige Einstellungen und Schwarzblenden gelten als Standbild "
        "und zählen nicht. Abweichung: 0 = identisch.</p><p class=\"leise klein\">Ruckelwacht " +
        std::string(VERSION) + " · " + _maskiere(COPYRIGHT) + " · <a href=\"" + _maskiere(seite) +
        "\">" + _maskiere(seite.substr(seite.rfind("//") + 2)) +
        "</a></p><script>addEventListener('beforeprint', () => "
        "document.querySelectorAll('details').forEach(d => d.open = true));</script></main></"
        "body></html>";
    EXPECT_EQ(als_html({}, {}, fester_zeitpunkt()), erwartet);
    EXPECT_TRUE(_css().starts_with("\n:root {") && _css().ends_with("}\n"));
}

TEST_F(BerichtSprache, HtmlDateikartenTabelleUndBehebung) {
    sprache::setze("de");
    // The start timecode shifts the timecodes of the spots to 01:00:00:20 and onwards. The
    // duration does not move with it: 100 frames remain 00:00:04:00.
    auto e =
        testhilfe::umgebaut(beispiel(), [](video::Messung& m) { m.info.start_tc = "01:00:00:00"; });
    const Ergebnisse liste{e, unlesbar("/filme/kaputt.mp4", "leer")};
    const std::string html = als_html(liste, {"normal", true}, fester_zeitpunkt());

    EXPECT_NE(html.find("<strong>2 Dateien geprüft · 1 mit Stellen · 1 nicht lesbar</strong>"),
              std::string::npos);
    EXPECT_NE(html.find("<tr><td><a href=\"#datei0\">a.mov</a></td><td class=\"klein\">1920×1080 · "
                        "25p · H264</td><td class=\"zahl tc\">00:00:04:00</td><td><span "
                        "class=\"marke freeze\">2 Stellen, 3 wiederholte Frames</span></td></tr>"),
              std::string::npos);
    EXPECT_NE(html.find("<tr><td><a href=\"#datei1\">kaputt.mp4</a></td><td class=\"klein\"></"
                        "td><td class=\"zahl tc\"></td><td><span class=\"marke fehler\">Fehler: "
                        "leer</span></td></tr>"),
              std::string::npos);
    EXPECT_NE(html.find("<section class=\"karte\" id=\"datei1\"><h2>kaputt.mp4</h2><div "
                        "class=\"leise klein\">/filme/kaputt.mp4</div><p><span class=\"marke "
                        "fehler\">Fehler: leer</span></p></section>"),
              std::string::npos);

    EXPECT_NE(html.find("<section class=\"karte\" id=\"datei0\"><h2>a.mov</h2><div class=\"leise "
                        "klein\">/filme/a.mov</div><p class=\"klein\">1920×1080 · 25p · H264 · "
                        "Dauer <span class=\"tc\">00:00:04:00</span> · 100 Frames · Timecode aus "
                        "der Datei (Start 01:00:00:00)</p><p><span class=\"marke freeze\">2 "
                        "Stellen, 3 wiederholte Frames</span></p><svg class=\"diagramm\""),
              std::string::npos);
    EXPECT_NE(html.find("</svg><div class=\"leise klein\">Blau: Bildänderung von Frame zu Frame "
                        "(logarithmisch). Gestrichelt: Meldegrenze. Rot: Freeze Frames, grau: "
                        "Standbilder.</div><table style=\"margin-top:12px\"><tr><th>Nr</th><th>"
                        "Bild</th><th>Art</th><th>Start-TC</th><th>Ende-TC</th><th class=\"zahl\">"
                        "Frames</th><th class=\"zahl\">Dauer</th><th class=\"zahl\">Abweichung</"
                        "th><th>Ursache (vermutlich)</th></tr>"),
              std::string::npos);

    // The page embeds the halved preview, not the stored one, so the expected text takes the same
    // two steps: shrink, then encode as base64.
    const std::string bild = _base64(_bericht_vorschau(*e->vorschau(20)));
    EXPECT_NE(html.find("<tr><td class=\"zahl\">1</td><td><img class=\"vorschau\" alt=\"Frame "
                        "20\" src=\"data:image/png;base64," +
                        bild +
                        "\"></td><td>Doppelter Frame</td><td class=\"tc\">01:00:00:20</td><td "
                        "class=\"tc\">01:00:00:21</td><td class=\"zahl\">2</td><td "
                        "class=\"zahl\">0,08 s</td><td class=\"zahl\">0,50</td><td "
                        "class=\"klein\">Einzelne Wiederholung</td></tr>"),
              std::string::npos);
    // The spot at 50 has no stored preview. Its picture cell stays empty but is still written, so
    // the columns behind it keep their places.
    EXPECT_NE(
        html.find("<tr><td class=\"zahl\">2</td><td></td><td>Freeze</td><td "
                  "class=\"tc\">01:00:02:00</td><td class=\"tc\">01:00:02:02</td><td "
                  "class=\"zahl\">3</td><td class=\"zahl\">0,12 s</td><td class=\"zahl\">0,00 "
                  "<span class=\"leise klein\">(bit-identisch)</span></td>"),
        std::string::npos);
    EXPECT_NE(html.find("<tr class=\"standbild\"><td class=\"zahl\">3</td><td><img "),
              std::string::npos);
    // The note counts the listed spots without a picture, here only the one at 50. The section on
    // causes joins spots with the same cause under their row numbers, so the two freezes appear as
    // "Stellen 1–2".
    EXPECT_NE(html.find("<td class=\"zahl\">0,80 s</td><td class=\"zahl\">inf</td><td "
                        "class=\"klein\">Standbild (meist gewollt)</td></tr></table><p "
                        "class=\"leise klein\">1 Stelle ohne Vorschaubild – Vorschaubilder gibt es "
                        "für bis zu 300 Stellen je Datei.</p><h3 style=\"margin:18px 0 "
                        "0;font-size:15px\">Ursache und Behebung</h3><details "
                        "class=\"behebung\"><summary><strong>Einzelne Wiederholung</strong> · "
                        "Stellen 1–2</summary><p>"),
              std::string::npos);
    EXPECT_NE(html.find("<div class=\"zwei\"><div><h4>Premiere Pro</h4><ol><li>In der Sequenz zu "
                        "01:00:00:20, 01:00:02:00 springen"),
              std::string::npos);
    EXPECT_NE(html.find("<details class=\"behebung\"><summary><strong>After-Effects-Ausdruck</"
                        "strong> für die Zeitverzerrung – alle Stellen dieser Datei</summary><pre "
                        "class=\"ausdruck\">// Ruckelwacht "),
              std::string::npos);
    EXPECT_NE(html.find("</pre></details><p class=\"leise klein\">Die Timecodes beziehen sich auf "
                        "die geprüfte Datei."),
              std::string::npos);
    // Three blocks: one for the cause of the freezes, one for the cause of the still and one for
    // the expression. They start closed, and the script at the end of the page opens them before
    // printing.
    EXPECT_EQ(zaehle(html, "<details class=\"behebung\">"), 3u);
    EXPECT_EQ(zaehle(html, "<details class=\"behebung\" open"), 0u);

    // Stills hidden: the still's row, band and picture go, the note counts only the freeze.
    const std::string ohne = als_html({e}, {"normal", false});
    // The hidden still is looked for twice, since it would appear as a table row and also as a
    // band in the chart, and the two have different markup.
    EXPECT_EQ(zaehle(ohne, "<tr class=\"standbild\">"), 0u);
    EXPECT_EQ(zaehle(ohne, "class=\"standbild\"/>"), 0u);
    EXPECT_NE(ohne.find("1 Standbild (Fotos, Grafiken, Schwarzblenden) ausgeblendet"),
              std::string::npos);
    EXPECT_NE(ohne.find("Rot: Freeze Frames.</div>"), std::string::npos);
}

TEST_F(BerichtSprache, HtmlSonderfaelleJeDatei) {
    sprache::setze("de");
    // Only stills listed: cause sections and the note, no expression.
    auto standbild = gemessen("/s.mov", 100, {}, {stelle(40, 70, Art::schwarz, 0.1)});
    const std::string nur_still = als_html({standbild}, {"normal", true});
    // The cause of the black picture is explained, but no expression is offered, as there is no
    // freeze that it could replace.
    EXPECT_NE(nur_still.find("<strong>Schwarzbild (meist gewollt)</strong>"), std::string::npos);
    EXPECT_EQ(nur_still.find("ausdruck\">"), std::string::npos);
    EXPECT_NE(nur_still.find("Die Timecodes beziehen sich"), std::string::npos);

    // Nothing to list: no table, no remedy, no band.
    const std::string still_versteckt = als_html({standbild}, {"normal", false});
    // The style attribute tells the table of spots from the overview table at the top, which is
    // written without one and is present in any report.
    EXPECT_EQ(still_versteckt.find("<table style="), std::string::npos);
    EXPECT_EQ(still_versteckt.find("Ursache und Behebung"), std::string::npos);
    EXPECT_EQ(still_versteckt.find("<rect "), std::string::npos);
    EXPECT_NE(still_versteckt.find("<span class=\"marke ok\">Keine Freeze Frames</span>"),
              std::string::npos);

    // Two spots without pictures; a file not analysed yet gets the error badge class.
    auto ohne_bilder = gemessen("/o.mov", 100, {stelle(10, 11), stelle(60, 61)});
    // A result that has only a path and no measurement yet. It counts among the files checked but
    // not among the unreadable ones, so the summary further down ends after the number of files
    // with hitches.
    auto offen = std::make_shared<analyse::DateiErgebnis>("/offen.mov");
    const std::string html = als_html({ohne_bilder, offen}, {});
    EXPECT_NE(html.find("2 Stellen ohne Vorschaubild – Vorschaubilder gibt es für bis zu 300"),
              std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"marke fehler\">Noch nicht analysiert</span>"),
              std::string::npos);
    EXPECT_NE(html.find("2 Dateien geprüft · 1 mit Stellen</strong>"), std::string::npos);

    sprache::setze("en");
    // The language also decides the form of the date, 2026-03-07 here and 07.03.2026 in German,
    // and the decimal sign on the axis of the chart.
    const std::string englisch = als_html({ohne_bilder}, {}, fester_zeitpunkt());
    EXPECT_TRUE(englisch.starts_with("<!DOCTYPE html><html lang=\"en\">"));
    EXPECT_NE(englisch.find("<div class=\"leise\">2026-03-07, 09:05 · Ruckelwacht"),
              std::string::npos);
    EXPECT_NE(englisch.find(">0.1</text>"), std::string::npos);
    EXPECT_NE(englisch.find("1 file checked · 1 with hitches"), std::string::npos);
    EXPECT_NE(englisch.find("<strong>After Effects expression</strong> for Time Remap"),
              std::string::npos);
}

TEST_F(BerichtSprache, HtmlGleichnamigeDateienMitIhrenOrdnern) {
    sprache::setze("de");
    // The first two files share their name and also the folder CLIP directly above it, so one
    // folder is not enough to tell them apart and the shown name reaches back to karte1 and
    // karte2. The third name is unique and stays short.
    const Ergebnisse liste{gemessen("/karte1/CLIP/C0001.MP4", 50, {}),
                           gemessen("/karte2/CLIP/C0001.MP4", 50, {}),
                           unlesbar("/karte1/CLIP/C0002.MP4", "leer")};
    const std::string html = als_html(liste, {});
    for (const char* name : {"karte1/CLIP/C0001.MP4", "karte2/CLIP/C0001.MP4"}) {
        EXPECT_EQ(zaehle(html, std::string(">") + name + "</a></td>"), 1u) << name;
        EXPECT_EQ(zaehle(html, std::string("<h2>") + name + "</h2>"), 1u) << name;
    }
    EXPECT_NE(
        html.find("<h2>C0002.MP4</h2><div class=\"leise klein\">/karte1/CLIP/C0002.MP4</div>"),
        std::string::npos);
}

namespace {

// Relative luminance of a CSS colour ("#rrggbb" or "white") after WCAG 2.
double leuchtdichte(const std::string& farbe) {
    const std::string hex = farbe == "white" ? "#ffffff" : farbe;
    // The digits are read in pairs at fixed places, so a colour in the short form with three
    // digits does not fit and is reported here.
    EXPECT_EQ(hex.size(), 7u) << farbe;
    double summe = 0;
    const double gewicht[] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
        const double c =
            std::stoi(hex.substr(1 + 2 * static_cast<std::size_t>(i), 2), nullptr, 16) / 255.0;
        // Turns the stored colour value into linear light before it is weighted, with a straight
        // line for very dark values and a power curve above. The weights add up to 1, so white
        // gives 1 and black gives 0.
        summe += gewicht[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return summe;
}

double kontrast(const std::string& a, const std::string& b) {
    const double la = leuchtdichte(a), lb = leuchtdichte(b);
    // The lighter colour goes on top of the fraction, so the order of the arguments does not
    // matter. The result runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The custom properties of the first ":root { … }" of the style sheet from `ab` on.
std::map<std::string, std::string> eigenschaften(std::string_view css, std::size_t ab = 0) {
    std::map<std::string, std::string> werte;
    // If there is no such block behind the given position, the search yields npos and the substr
    // below throws, so a renamed selector shows up as an error and not as an empty map.
    const std::size_t anfang = css.find(":root {", ab);
    const std::size_t ende = css.find('}', anfang);
    std::string_view rest = css.substr(anfang, ende - anfang);
    for (std::size_t i = rest.find("--"); i != std::string_view::npos; i = rest.find("--", i)) {
        const std::size_t doppelpunkt = rest.find(':', i);
        const std::size_t schluss = rest.find(';', doppelpunkt);
        // The value is taken as it stands between colon and semicolon, spaces included. The colour
        // functions expect exactly seven characters or "white", so the style sheet has to write
        // these properties without a space behind the colon.
        werte[std::string(rest.substr(i, doppelpunkt - i))] =
            std::string(rest.substr(doppelpunkt + 1, schluss - doppelpunkt - 1));
        // Goes on behind the semicolon, so a value that itself mentions a name with two hyphens is
        // not taken for another property.
        i = schluss;
    }
    return werte;
}

} // namespace

// Quiet text (secondary lines, table headers, still rows, axis labels) stands on the page and on
// the cards, in the light and the dark scheme, and must reach 4.5:1 there.
TEST(Bericht, LeiseSchriftHebtSichGenugAb) {
    EXPECT_NEAR(kontrast("#7a8594", "#efefef"), 3.26, 0.01); // the formula itself, on a known pair
    const auto hell = eigenschaften(_css());
    // The dark scheme has a :root block of its own inside the media query. The search has to start
    // at that query, or it would find the light block again.
    const auto dunkel = eigenschaften(_css(), _css().find("prefers-color-scheme: dark"));
    for (const auto* farben : {&hell, &dunkel}) {
        ASSERT_TRUE(farben->count("--leise"));
        for (const char* grund : {"--grund", "--karte"})
            EXPECT_GE(kontrast(farben->at("--leise"), farben->at(grund)), 4.5)
                << farben->at("--leise") << " on " << farben->at(grund);
    }
    // Different values show that the second lookup really reached the dark block; two equal maps
    // would have passed the loop above unnoticed.
    EXPECT_NE(hell.at("--leise"), dunkel.at("--leise"));
}

// Jumps and flash frames: their kind in its own colour in table, chart and legend, readable
// in both colour schemes; their size is the frames missing; CSV and JSON name them by kind.
TEST_F(BerichtSprache, SpruengeUndFlashFramesInIhrerFarbe) {
    const auto hell = eigenschaften(_css());
    const auto dunkel = eigenschaften(_css(), _css().find("prefers-color-scheme: dark"));
    for (const auto* farben : {&hell, &dunkel})
        for (const char* art : {"--sprung", "--blitz"}) {
            ASSERT_TRUE(farben->count(art)) << art;
            EXPECT_GE(kontrast(farben->at(art), farben->at("--karte")), 4.5) << art;
            // The last entry is the other one of the two kinds, so a colour is compared with its
            // counterpart and not with itself, which would fail.
            for (const char* andere : {"--freeze", "--leise", "--akzent", "--ok", "--fehler",
                                       art == std::string("--sprung") ? "--blitz" : "--sprung"})
                EXPECT_NE(farben->at(art), farben->at(andere)) << art << " " << andere;
        }

    sprache::setze("de");
    // One spot of each kind: a freeze, a jump at frame 50 with 2 frames gone, and a flash of the
    // single frame 70.
    auto e = gemessen("/filme/a.mov", 100,
                      {stelle(20, 21), testhilfe::sprung(50, 2), testhilfe::blitz(70, 70)});
    const std::string html = als_html({e}, {"normal", false});
    for (const char* klasse : {"freeze", "sprung", "blitz"})
        EXPECT_EQ(zaehle(html, std::string("class=\"") + klasse + "\"/>"), 1u) << klasse;
    EXPECT_NE(html.find("</td><td>Freeze</td>"), std::string::npos);
    // A jump sits at one place, so start and end show the same timecode. Its size is the number of
    // frames gone, and its duration follows from that: 2 / 25 = 0,08 seconds.
    EXPECT_NE(html.find("</td><td class=\"sprung\">Fehlender Frame</td><td "
                        "class=\"tc\">00:00:02:00</td><td class=\"tc\">00:00:02:00</td><td "
                        "class=\"zahl\">2</td><td class=\"zahl\">0,08 s</td>"),
              std::string::npos);
    EXPECT_NE(html.find("</td><td class=\"blitz\">Flash-Frame</td>"), std::string::npos);
    EXPECT_NE(html.find("Rot: Freeze Frames. Lila: fehlende Frames. Türkis: Flash-Frames.</div>"),
              std::string::npos);
    EXPECT_NE(html.find("Abweichung: 0 = identisch. Fehlender Frame = das Bild springt"),
              std::string::npos);
    // The flash frame adds to the number of spots, but neither to the repeated nor to the dropped
    // frames, so three spots stand next to 1 and 2.
    EXPECT_NE(html.find("<span class=\"marke freeze\">3 Stellen, 1 wiederholter Frame, 2 "
                        "fehlende Frames</span>"),
              std::string::npos);
    // A run without them keeps its legend and its explanations short.
    const std::string ohne = als_html({gemessen("/filme/b.mov", 100, {stelle(20, 21)})}, {});
    EXPECT_EQ(ohne.find("Lila:"), std::string::npos);
    EXPECT_EQ(ohne.find("Fehlender Frame ="), std::string::npos);

    sprache::setze("en");
    const std::string csv = als_csv({e}, {});
    EXPECT_NE(csv.find(",2,Dropped frame,,00:00:02:00,00:00:02:00,50,50,2,0.080,"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find(",Flash frame,"), std::string::npos);
    const Json freezes = Json::parse(als_json({e}, {}))["dateien"][0]["freezes"];
    EXPECT_EQ(freezes[1]["art"], "Dropped frame");
    EXPECT_EQ(freezes[1]["frames"], 2);
    EXPECT_EQ(freezes[1]["dauer_s"], 0.08);
    EXPECT_EQ(freezes[1]["ursache"], "Frames lost or trimmed out");
    EXPECT_EQ(freezes[2]["art"], "Flash frame");
    EXPECT_EQ(freezes[2]["frames"], 1);
}

TEST(Diagramm, YLogAbbildung) {
    // The axis runs logarithmically from 0.05 at the bottom edge 148 to 200 at the top edge 8.
    // These are log10(4000) = 3.602 decades over 140 units, or about 38.9 per decade. For the
    // value 1 this gives 148 - 140 * 1.301 / 3.602 = 97.4. Values outside are held at the edges,
    // including zero and negative ones, which have no logarithm.
    for (auto [wert, erwartet] : std::vector<std::pair<double, double>>{{0.1, 136.3},
                                                                        {1, 97.4},
                                                                        {10, 58.6},
                                                                        {100, 19.7},
                                                                        {0.05, 148},
                                                                        {200, 8},
                                                                        {0, 148},
                                                                        {-3, 148},
                                                                        {INF, 8},
                                                                        {1e9, 8}})
        EXPECT_NEAR(y_log(wert, 8, 148), erwartet, 0.05) << wert;
}

TEST_F(BerichtSprache, DiagrammZweiFramesGanz) {
    sprache::setze("de");
    auto e = gemessen("/z.mov", 2, {});
    // The smallest file with a change to draw. The plot runs from 44 to 950, and the only change
    // belongs to frame 1, so both curves stand at the right edge. The six time labels divide one
    // step into fifths and round to a frame, which gives frame 0 three times and frame 1 three
    // times. The curve has two equal points, because a column writes its maximum and its minimum
    // even when it covers one frame.
    EXPECT_EQ(
        diagramm_svg(*e->stand()),
        "<svg class=\"diagramm\" viewBox=\"0 0 960 170\" role=\"img\" aria-label=\"Bildänderung je "
        "Frame\" preserveAspectRatio=\"none\">"
        "<line x1=\"44\" x2=\"950\" y1=\"136.3\" y2=\"136.3\" class=\"gitter\"/><text x=\"38\" "
        "y=\"140.3\" class=\"achse\" text-anchor=\"end\">0,1</text>"
        "<line x1=\"44\" x2=\"950\" y1=\"97.4\" y2=\"97.4\" class=\"gitter\"/><text x=\"38\" "
        "y=\"101.4\" class=\"achse\" text-anchor=\"end\">1</text>"
        "<line x1=\"44\" x2=\"950\" y1=\"58.6\" y2=\"58.6\" class=\"gitter\"/><text x=\"38\" "
        "y=\"62.6\" class=\"achse\" text-anchor=\"end\">10</text>"
        "<line x1=\"44\" x2=\"950\" y1=\"19.7\" y2=\"19.7\" class=\"gitter\"/><text x=\"38\" "
        "y=\"23.7\" class=\"achse\" text-anchor=\"end\">100</text>"
        "<text x=\"44.0\" y=\"165\" class=\"achse\" text-anchor=\"start\">00:00:00:00</text>"
        "<text x=\"44.0\" y=\"165\" class=\"achse\" text-anchor=\"middle\">00:00:00:00</text>"
        "<text x=\"44.0\" y=\"165\" class=\"achse\" text-anchor=\"middle\">00:00:00:00</text>"
        "<text x=\"950.0\" y=\"165\" class=\"achse\" text-anchor=\"middle\">00:00:00:01</text>"
        "<text x=\"950.0\" y=\"165\" class=\"achse\" text-anchor=\"middle\">00:00:00:01</text>"
        "<text x=\"950.0\" y=\"165\" class=\"achse\" text-anchor=\"end\">00:00:00:01</text>"
        "<polyline points=\"950.0,74.0\" class=\"schwelle\"/>"
        "<polyline points=\"950.0,58.6 950.0,58.6\" class=\"linie\"/></svg>");
}

TEST(Diagramm, SpaltenBaendchenUndAusduennung) {
    // 1000 frames: 906 columns; the first that covers two positions covers 10 and 11.
    auto tausend = testhilfe::umgebaut(gemessen("/t.mov", 1000, {}), [](video::Messung& m) {
        m.aenderung[11] = 0.0;  // a bit-identical repeat: bottom line
        m.aenderung[999] = INF; // a change of picture size: top line
    });
    const std::string svg = diagramm_svg(*tausend->stand());
    const auto linie = punkte(svg, "linie");
    // The plot is 906 units wide and gets at most one column per unit, with two points in each,
    // hence 1812. The 999 changes are spread over the columns, about 1.1 to a column. The x of a
    // column is the middle of its positions: for 10 and 11 it is 44 + 906 * 10.5 / 999 = 53.5.
    ASSERT_EQ(linie.size(), 1812u);
    EXPECT_EQ(punkte(svg, "schwelle").size(), 906u);
    EXPECT_EQ(linie[0], "44.9,58.6");  // position 0 is never drawn
    EXPECT_EQ(linie[16], "52.2,58.6"); // column 8: position 9 alone
    EXPECT_EQ(linie[18], "53.5,58.6"); // column 9: positions 10 and 11, maximum first
    EXPECT_EQ(linie[19], "53.5,148.0");
    EXPECT_EQ(linie[1810], "949.5,8.0"); // last column: positions 998 and 999
    EXPECT_EQ(linie[1811], "949.5,58.6");

    // However long the file, the columns stay bounded and a single low frame survives.
    auto lang = gemessen("/l.mov", 500000, {stelle(250000, 250001)},
                         {stelle(400000, 400100, Art::standbild)});
    // One frame without any change among half a million. An average over its column of roughly 550
    // frames would swallow it; the minimum of the column carries it to the bottom line, and
    // exactly one point may lie there.
    lang = testhilfe::umgebaut(lang, [](video::Messung& m) { m.aenderung[250001] = 0.0; });
    const std::string lang_svg = diagramm_svg(*lang->stand());
    const auto lang_linie = punkte(lang_svg, "linie");
    EXPECT_EQ(lang_linie.size(), 1812u);
    EXPECT_EQ(punkte(lang_svg, "schwelle").size(), 906u);
    EXPECT_EQ(std::count_if(lang_linie.begin(), lang_linie.end(),
                            [](const std::string& p) { return p.ends_with(",148.0"); }),
              1);
    // A band of two frames in a long file is still 1.5 wide; stills only when asked for.
    EXPECT_NE(lang_svg.find("<rect x=\"497.0\" y=\"8\" width=\"1.5\" height=\"140\" "
                            "class=\"freeze\"/>"),
              std::string::npos);
    // The file also has a still, but the chart draws only the freeze unless its last argument asks
    // for stills.
    EXPECT_EQ(zaehle(lang_svg, "<rect "), 1u);
    EXPECT_EQ(zaehle(diagramm_svg(*lang->stand(), 960, 170, true), "class=\"standbild\"/>"), 1u);

    // A spot that ends on the last frame: its band ends at the last position.
    auto ende = gemessen("/e.mov", 100, {stelle(97, 99)});
    // The band begins at 44 + 906 * 97 / 99 = 931.7. Three frames would be 27.5 wide and stick out
    // of the plot, so the width is cut to the 18.3 that remain up to 950.
    EXPECT_NE(diagramm_svg(*ende->stand())
                  .find("<rect x=\"931.7\" y=\"8\" width=\"18.3\" height=\"140\" "
                        "class=\"freeze\"/>"),
              std::string::npos);
    // Another size: margins stay, the plot follows.
    const std::string klein = diagramm_svg(*ende->stand(), 400, 100);
    EXPECT_NE(klein.find("viewBox=\"0 0 400 100\""), std::string::npos);
    EXPECT_NE(klein.find("<line x1=\"44\" x2=\"390\""), std::string::npos);
    EXPECT_NE(klein.find("<text x=\"390.0\" y=\"95\" class=\"achse\" text-anchor=\"end\">"),
              std::string::npos);
    // At this size the plot is 346 units wide, more than the 99 changes of the file, so there is
    // one column per change and nothing is thinned out.
    EXPECT_EQ(punkte(klein, "schwelle").size(), 99u);
}

// --- Saving ---

namespace {

std::string speicherordner(const std::string& name) {
    const std::string ordner = testhilfe::testordner() + "/bericht-" + name;
    // Removes what an earlier run left behind. The tests compare the complete content of the
    // folder, so a single old file would make them fail.
    fs::remove_all(ordner);
    fs::create_directories(ordner);
    return ordner;
}

std::vector<std::string> inhalt(const std::string& ordner) {
    std::vector<std::string> namen;
    for (const auto& eintrag : fs::directory_iterator(ordner))
        namen.push_back(eintrag.path().filename().string());
    // The iterator returns entries in no defined order, so the names are sorted before they are
    // compared. The order is by bytes, with capitals first: "r.CSV" stands before "r.htm".
    std::sort(namen.begin(), namen.end());
    return namen;
}

// Returns the system's error number of a failed step, or 0 if the step went through. Exceptions of
// another kind are not caught and end the test as an error.
int fehlercode(const std::function<void()>& schritt) {
    try {
        schritt();
    } catch (const std::system_error& fehler) {
        return fehler.code().value();
    }
    return 0;
}

} // namespace

TEST(Speichern, FormatNachEndung) {
    const std::string ordner = speicherordner("endung");
    const Ergebnisse liste{gemessen("/a.mov", 50, {stelle(10, 11)})};
    // The ending decides the format, without regard to upper and lower case. Only the last ending
    // counts, so "x.json.bak" becomes HTML, as does a name without an ending.
    for (auto [name, anfang] :
         std::vector<std::pair<std::string, std::string>>{{"r.CSV", "\xEF\xBB\xBF"},
                                                          {"r.Json", "{\n  \"programm\""},
                                                          {"r.htm", "<!DOCTYPE html>"},
                                                          {"ohne", "<!DOCTYPE html>"},
                                                          {"x.json.bak", "<!DOCTYPE html>"}}) {
        speichere(ordner + "/" + name, liste, {});
        EXPECT_TRUE(testhilfe::lies_datei(ordner + "/" + name).starts_with(anfang)) << name;
    }
    // An existing report is replaced whole; no temporary file stays behind.
    std::ofstream(ordner + "/r.CSV") << std::string(100000, 'x');
    // The old content is far longer than the new report. If the file were overwritten in place
    // without being cut, its tail would remain and the comparison would fail.
    speichere(ordner + "/r.CSV", {}, {});
    EXPECT_EQ(testhilfe::lies_datei(ordner + "/r.CSV"), als_csv({}, {}));
    EXPECT_EQ(inhalt(ordner),
              (std::vector<std::string>{"ohne", "r.CSV", "r.Json", "r.htm", "x.json.bak"}));
}

TEST(Speichern, FehlerLassenNichtsZurueck) {
    const std::string ordner = speicherordner("fehler");
    const Ergebnisse liste{gemessen("/a.mov", 50, {})};
    // An ordinary file that the second attempt uses as if it were a folder, which the system
    // answers with ENOTDIR. The folder created next has the name of a report and blocks the third
    // attempt.
    std::ofstream(ordner + "/datei") << "inhalt";
    fs::create_directory(ordner + "/verzeichnis.csv");

    EXPECT_EQ(fehlercode([&] { speichere(ordner + "/fehlt/r.csv", liste, {}); }), ENOENT);
    EXPECT_EQ(fehlercode([&] { speichere(ordner + "/datei/r.json", liste, {}); }), ENOTDIR);
    // A folder at the target is not replaced, and the written text goes away again.
    EXPECT_NE(fehlercode([&] { speichere(ordner + "/verzeichnis.csv", liste, {}); }), 0);
    EXPECT_TRUE(fs::is_directory(ordner + "/verzeichnis.csv"));
    EXPECT_EQ(inhalt(ordner), (std::vector<std::string>{"datei", "verzeichnis.csv"}));

    // A result that breaks while the text is built leaves an existing report untouched.
    std::ofstream(ordner + "/alt.html") << "alter Bericht";
    // Cuts the list of frame numbers to five entries while the spot still points at frames 10 and
    // 11. Building the report then reaches past the end of the list and throws.
    auto kaputt = testhilfe::umgebaut(gemessen("/k.mov", 50, {stelle(10, 11)}),
                                      [](video::Messung& m) { m.frame_nr.resize(5); });
    // The exception arrives as std::out_of_range and not as a system error. The old report
    // survives only if the text is complete before the target is touched, so that order has to be
    // kept.
    EXPECT_THROW(speichere(ordner + "/alt.html", {kaputt}, {}), std::out_of_range);
    EXPECT_EQ(testhilfe::lies_datei(ordner + "/alt.html"), "alter Bericht");
    EXPECT_EQ(inhalt(ordner), (std::vector<std::string>{"alt.html", "datei", "verzeichnis.csv"}));
}

// --- The command line writes the reports after the last file ---

namespace {

// 80 frames of a camera pan at 160×96, ffv1: frame 30 repeats once, frame 55 twice.
std::string ruckelclip(const std::string& ordner) {
    const std::string pfad = ordner + "/ruckel.mkv";
    testhilfe::ClipOptionen optionen;
    optionen.breite = 160;
    optionen.hoehe = 96;
    av_log_set_level(AV_LOG_ERROR);
    // The callback receives the number of the frame to write and picks the camera position to
    // paint. Frame 31 shows position 30 again, and 56 and 57 show 55. That makes two spots with 1
    // + 2 = 3 repeated frames, the numbers that the command line tests expect.
    testhilfe::schreibe_clip(pfad, optionen, 80, [](int i, AVFrame* bild) {
        int quelle = i;
        if (i == 31) quelle = 30;
        if (i == 56 || i == 57) quelle = 55;
        testhilfe::male_kamerafahrt(quelle, bild);
    });
    return pfad;
}

} // namespace

TEST(BerichteDerKommandozeile, AlleDreiInDerReihenfolgeHtmlCsvJson) {
    const std::string ordner = speicherordner("kommandozeile");
    const std::string clip = ruckelclip(ordner);
    // The three options are given in the order JSON, CSV, HTML, while the messages must come as
    // HTML, CSV, JSON. The paths have no ending, and the program adds the one that belongs to the
    // format.
    testhilfe::Lauf lauf = testhilfe::rwt_starten(
        {"-q", "--json", ordner + "/r", "--csv", ordner + "/r", "--html", ordner + "/r", clip});
    // The exit code 1 stands for a run that worked and found hitches. The messages about saved
    // reports go to the error stream, even with -q.
    EXPECT_EQ(lauf.code, 1) << lauf.fehler;
    EXPECT_EQ(lauf.fehler, "Bericht gespeichert: " + ordner + "/r.html\nBericht gespeichert: " +
                               ordner + "/r.csv\nBericht gespeichert: " + ordner + "/r.json\n");
    // The previews were loaded for the HTML report and embedded.
    const std::string html = testhilfe::lies_datei(ordner + "/r.html");
    EXPECT_EQ(zaehle(html, "<img class=\"vorschau\" alt=\"Frame "), 2u);
    // The heading and one row for each of the two spots.
    EXPECT_EQ(csv_lesen(testhilfe::lies_datei(ordner + "/r.csv"), ';').size(), 3u);
    EXPECT_EQ(
        Json::parse(testhilfe::lies_datei(ordner + "/r.json"))["dateien"][0]["freezes"].size(), 2u);
}

TEST(BerichteDerKommandozeile, NichtSchreibbarGibtZweiUndDieAnderenEntstehen) {
    const std::string ordner = speicherordner("nicht-schreibbar");
    const std::string clip = ruckelclip(ordner);
    fs::create_directory(ordner + "/block.csv");
    // /sys exists as a folder but takes no new files, not even from root.
    const std::string gesperrt = fs::is_directory("/sys") ? "/sys/r" : ordner + "/block.csv/r";
    // (A report path that names a folder is refused before the analysis; see the command line's
    // tests.)
    testhilfe::Lauf lauf =
        testhilfe::rwt_starten({"-q", "--html", gesperrt, "--json", ordner + "/r", clip}, "en");
    // A report that could not be saved gives 2, although the same run also found hitches, which
    // alone would give 1.
    EXPECT_EQ(lauf.code, 2);
    // The message names the path with its ending added and then the system's reason in
    // parentheses. That reason differs between systems, so the test fixes only the text around it
    // and asks that something stands in between.
    const std::string gesperrt_zeile = "Report not saved: " + gesperrt + ".html (";
    ASSERT_TRUE(lauf.fehler.starts_with(gesperrt_zeile)) << lauf.fehler;
    const std::size_t zeilenende = lauf.fehler.find(")\n");
    ASSERT_NE(zeilenende, std::string::npos);
    EXPECT_GT(zeilenende, gesperrt_zeile.size()); // the system's text for the failure
    // The failure of the HTML report, which comes first, must not stop the JSON report behind it.
    EXPECT_EQ(lauf.fehler.substr(zeilenende + 2), "Report saved: " + ordner + "/r.json\n");
    EXPECT_EQ(lauf.aus, "FREEZE  ruckel.mkv  –  2 spots, 3 repeated frames\n");
    EXPECT_NO_THROW(Json::parse(testhilfe::lies_datei(ordner + "/r.json")));
    // The clip, the blocking folder and the JSON report are the complete content, so no partly
    // written file was left in this folder.
    EXPECT_EQ(inhalt(ordner), (std::vector<std::string>{"block.csv", "r.json", "ruckel.mkv"}));
}
