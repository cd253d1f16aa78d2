/*
 * Checks the licence notice from its smallest pieces up to the installed program. The first tests
 * feed FFmpeg licence strings and configure flags to the helpers that word the notes, then compare
 * the component list with the libraries really linked. The next ones write small folders of text
 * files and check how they are read, titled, ordered and joined into one notice. The last two work
 * on the real resources, beside the built program and after a real CMake install, so they need a
 * complete build tree. Wording depends on the current language, so it is set before any translated
 * text is compared.
 */
#include "hilfen/clip.h"
#include "produkt_konfig.h"
#include "rwt/lizenzen/lizenzen.h"
#include "rwt/produkt/produkt.h"
#include "rwt/produkt/ressourcen.h"
#include "rwt/sprache/sprache.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
}
#include <nlohmann/json_fwd.hpp>
#include <utf8proc.h>
#include <zlib.h>

#include "hilfen/sprache_zurueck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace rwt::lizenzen;
namespace fs = std::filesystem;

namespace {

// The source note expected for FFmpeg builds that are not the program's own. It takes the
// configured value, so changing that in the build does not break the tests.
const std::string QUELLE =
    std::string("Zusammenstellung und Quellcode: ") + RWT_KONFIG_FFMPEG_QUELLE;
const std::string GPL2 = "https://www.gnu.org/licenses/gpl-2.0.html";

// Tests that switch the language belong on this fixture; the plain TEST cases leave the language
// as it is.
struct LizenzenSprache : testhilfe::SpracheZurueck {};

// A fresh folder of its own for one test.
fs::path neuer_ordner(const std::string& name) {
    // The folder is emptied first, so files left by an earlier run cannot change a result. Two
    // tests using the same name would delete each other's files.
    fs::path ordner = fs::path(testhilfe::testordner()) / ("lizenzen_" + name);
    fs::remove_all(ordner);
    fs::create_directories(ordner);
    return ordner;
}

// Creates missing parent folders and replaces an existing file. Binary mode keeps line ends and
// invalid bytes exactly as given, and the temporary stream is closed at the end of the statement,
// so the file is complete on return.
void schreibe(const fs::path& datei, const std::string& inhalt) {
    fs::create_directories(datei.parent_path());
    std::ofstream(datei, std::ios::binary) << inhalt;
}

// Keeps the order of the list, so comparing the titles checks the sorting too.
std::vector<std::string> titel(const std::vector<Lizenztext>& texte) {
    std::vector<std::string> namen;
    for (const auto& lt : texte)
        namen.push_back(lt.titel);
    return namen;
}

// The installed runtime's licence, which stands in when the resource folder lacks it.
std::optional<std::string> installierte_laufzeitlizenz() {
    // Empty on systems without this file, so callers have to allow for both outcomes.
    return _lies("/usr/share/doc/libstdc++6/copyright");
}

} // namespace

// A phrase is rewritten only if it matches as a whole after trimming. A version without a minor
// number gets one, so "GPL version 3 or later" becomes GPL-3.0-or-later. Two digits in either
// place, a missing "or later" or a leading A leave the text as it was.
TEST(Lizenzen, SpdxFormtNurGnuPhrasenMitEinerZifferUm) {
    const std::pair<std::string, std::string> faelle[] = {
        {"GPL version 2 or later", "GPL-2.0-or-later"},
        {"LGPL version 2.1 or later", "LGPL-2.1-or-later"},
        {"GPL version 3 or later", "GPL-3.0-or-later"},
        {"  LGPL version 3 or later\n", "LGPL-3.0-or-later"},
        {"GPL version 10 or later", "GPL version 10 or later"},
        {"GPL version 2.10 or later", "GPL version 2.10 or later"},
        {"GPL version 2", "GPL version 2"},
        {"AGPL version 3 or later", "AGPL version 3 or later"},
        {"nonfree and unredistributable", "nonfree and unredistributable"},
        {"", ""},
    };
    for (const auto& [ein, aus] : faelle)
        EXPECT_EQ(_spdx(ein), aus) << ein;
}

// The notes keep a fixed order, which the at(0) and at(1) checks rely on: libraries included, GPL
// parts, licence texts, source. A note with nothing to say is left out.
TEST_F(LizenzenSprache, FfmpegHinweiseFolgenDerKonfiguration) {
    rwt::sprache::setze("de");
    // The flags are not in alphabetical order and zlib has no "lib" prefix. The expected list is
    // sorted and uses display names, so libmp3lame appears as LAME.
    const std::string basis =
        "--enable-libx264 --enable-libdav1d --enable-libmp3lame --enable-zlib";

    Bestandteil b = _ffmpeg("GPL version 2 or later", basis);
    EXPECT_EQ(b.lizenz, "GPL-2.0-or-later");
    EXPECT_EQ(b.url, "https://ffmpeg.org/");
    EXPECT_EQ(b.hinweise, (std::vector<std::string>{
                              "Mitgeliefert mit: dav1d, LAME, x264, zlib.",
                              "x264 steht unter GPL-2.0-or-later (" + GPL2 + ").",
                              "Lizenztexte: " + GPL2,
                              QUELLE,
                          }));

    // A second GPL part turns the verb from "steht" to "stehen" and joins the names with "und".
    b = _ffmpeg("GPL version 2 or later", basis + " --enable-libx265");
    EXPECT_EQ(b.hinweise.at(1), "x264 und x265 stehen unter GPL-2.0-or-later (" + GPL2 + ").");
    rwt::sprache::setze("en");
    b = _ffmpeg("GPL version 2 or later", basis + " --enable-libx265 --enable-libxvid");
    EXPECT_EQ(b.hinweise.at(0), "Included with: dav1d, LAME, x264, x265, xvid, zlib.");
    EXPECT_EQ(b.hinweise.at(1),
              "x264, x265 and xvid are licensed under GPL-2.0-or-later (" + GPL2 + ").");
    rwt::sprache::setze("de");

    // Both opencore libraries share one display name; repeats go, case does not decide order.
    b = _ffmpeg("LGPL version 2.1 or later",
                "--enable-libopencore-amrnb --enable-libopus --enable-libopencore-amrwb "
                "--enable-libaom --enable-libopus");
    // Plain byte order would put Opus first, since capitals sort before small letters. None of
    // these libraries is a GPL part, so that sentence is missing and three notes remain.
    EXPECT_EQ(b.hinweise, (std::vector<std::string>{
                              "Mitgeliefert mit: aom, opencore-amr, Opus.",
                              "Lizenztexte: https://www.gnu.org/licenses/lgpl-2.1.html",
                              QUELLE,
                          }));

    // An unknown licence passes through unchanged and gets no link to a text, and without flags
    // there is no library list, so only the source note is left.
    b = _ffmpeg("LGPL/GPL", "");
    EXPECT_EQ(b.lizenz, "LGPL/GPL");
    EXPECT_EQ(b.hinweise, std::vector<std::string>{QUELLE});

    // A two-digit version is not recognised, and --prefix is not a library flag, so neither adds a
    // note.
    b = _ffmpeg("GPL version 10 or later", "--prefix=/usr");
    EXPECT_EQ(b.lizenz, "GPL version 10 or later");
    EXPECT_EQ(b.hinweise, std::vector<std::string>{QUELLE});

    // The configuration with --disable-everything gets two notes about the program's own build in
    // place of the usual source note. The single decoder is not listed as a library. LGPL 3 builds
    // on the text of GPL 3, so both links are expected.
    b = _ffmpeg("LGPL version 3 or later", "--disable-everything --enable-decoder=h264 "
                                           "--enable-libdav1d");
    EXPECT_EQ(b.hinweise,
              (std::vector<std::string>{
                  "Mitgeliefert mit: dav1d.",
                  "Lizenztexte: https://www.gnu.org/licenses/lgpl-3.0.html, "
                  "https://www.gnu.org/licenses/gpl-3.0.html",
                  "Eigene Zusammenstellung (nur Decoder, keine GPL-Teile). Die Bibliotheken "
                  "liegen als eigene Dateien bei und dürfen ausgetauscht werden.",
                  "Quellcode und Bauanleitung: als „FFmpeg-Quellcode“ beim Download oder auf "
                  "Anfrage an " +
                      std::string(rwt::SUPPORT) + " (mindestens drei Jahre).",
              }));
}

// The GPL names read as a list: commas between them and the conjunction only before the last.
TEST_F(LizenzenSprache, GplBestandteileAlsAufzaehlung) {
    struct Fall {
        std::string konfiguration, deutsch, englisch;
    };
    // The rows cover one, two, three and seven names. The flags come unsorted, and dav1d in the
    // third row must not turn up in the sentence, as it is no GPL part.
    for (const Fall& f : std::vector<Fall>{
             {"--enable-libx264", "x264 steht unter", "x264 is licensed under"},
             {"--enable-libx265 --enable-libx264", "x264 und x265 stehen unter",
              "x264 and x265 are licensed under"},
             {"--enable-libxvid --enable-libx264 --enable-libdav1d --enable-libx265",
              "x264, x265 und xvid stehen unter", "x264, x265 and xvid are licensed under"},
             {"--enable-libcdio --enable-librubberband --enable-libvidstab --enable-libx264 "
              "--enable-libx265 --enable-libxvid --enable-libfrei0r",
              "cdio, frei0r, rubberband, vidstab, x264, x265 und xvid stehen unter",
              "cdio, frei0r, rubberband, vidstab, x264, x265 and xvid are licensed under"},
         }) {
        // The first pair fixes the element type, which lets the second be written as a bare brace
        // list.
        for (const auto& [sprache, erwartet] : {std::pair{"de", f.deutsch}, {"en", f.englisch}}) {
            rwt::sprache::setze(sprache);
            const Bestandteil b = _ffmpeg("GPL version 2 or later", f.konfiguration);
            // Stops before index 1 is read if the GPL sentence is missing.
            ASSERT_GE(b.hinweise.size(), 2u) << f.konfiguration;
            EXPECT_EQ(b.hinweise[1], erwartet + " GPL-2.0-or-later (" + GPL2 + ").")
                << f.konfiguration;
        }
    }
}

// Versions come from the same sources the build uses: compiler macros for the runtime, library
// calls for zlib and utf8proc, header macros for nlohmann-json. An update of any of them therefore
// needs no change here.
TEST_F(LizenzenSprache, BestandteileEntsprechenDemBau) {
    rwt::sprache::setze("de");
    const std::vector<Bestandteil> liste = bestandteile();
    std::vector<std::string> erwartet = {
        "GNU libstdc++ " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
            std::to_string(__GNUC_PATCHLEVEL__),
#ifdef RWT_QT_VERSION
        "Qt " RWT_QT_VERSION,
#endif
        "", // FFmpeg, checked below
        "zlib " + std::string(zlibVersion()),
        "utf8proc " + std::string(utf8proc_version()),
        "nlohmann-json " + std::to_string(NLOHMANN_JSON_VERSION_MAJOR) + "." +
            std::to_string(NLOHMANN_JSON_VERSION_MINOR) + "." +
            std::to_string(NLOHMANN_JSON_VERSION_PATCH),
    };
    // Has to stop the test on a mismatch, because both lists are read with the same index below.
    ASSERT_EQ(liste.size(), erwartet.size());
    // FFmpeg's place depends on the build: index 1 without the Qt entry and 2 with it. So it is
    // searched for instead of being written as a number.
    const std::size_t ffmpeg_stelle =
        std::find(erwartet.begin(), erwartet.end(), "") - erwartet.begin();
    for (std::size_t i = 0; i < liste.size(); ++i) {
        if (i != ffmpeg_stelle) {
            EXPECT_EQ(liste[i].name, erwartet[i]);
        }
        EXPECT_FALSE(liste[i].lizenz.empty()) << liste[i].name;
        // rfind with position 0 looks only at the start of the string, so a result of 0 means
        // "starts with". The same form is used in the tests below.
        EXPECT_EQ(liste[i].url.rfind("https://", 0), 0u) << liste[i].name;
    }

    const Bestandteil& ffmpeg = liste[ffmpeg_stelle];
    // The library packs its version into one integer, which the AV_VERSION macros split into
    // major, minor and micro.
    const unsigned avcodec = avcodec_version();
    EXPECT_EQ(ffmpeg.name.rfind("FFmpeg " + std::string(av_version_info()) + " (Bibliotheken ", 0),
              0u)
        << ffmpeg.name;
    EXPECT_NE(ffmpeg.name.find("libavcodec " + std::to_string(AV_VERSION_MAJOR(avcodec)) + "." +
                               std::to_string(AV_VERSION_MINOR(avcodec)) + "." +
                               std::to_string(AV_VERSION_MICRO(avcodec))),
              std::string::npos)
        << ffmpeg.name;
    EXPECT_EQ(ffmpeg.lizenz, _spdx(avcodec_license()));
    // Ties the list entry to _ffmpeg, whose wording the tests above check with fixed input. Both
    // sides are worded in the language set at the top.
    EXPECT_EQ(ffmpeg.hinweise, _ffmpeg(avcodec_license(), avcodec_configuration()).hinweise);

    // A GPL build of the libraries names the GPL parts it was configured with.
    const std::string konfiguration = avcodec_configuration();
    // Depends on the installed libraries: under another licence this block is skipped and the
    // comparisons above have to do.
    if (std::string(avcodec_license()) == "GPL version 2 or later") {
        EXPECT_EQ(ffmpeg.lizenz, "GPL-2.0-or-later");
        EXPECT_NE(std::find(ffmpeg.hinweise.begin(), ffmpeg.hinweise.end(), "Lizenztexte: " + GPL2),
                  ffmpeg.hinweise.end());
    }
    for (const char* gpl_teil : {"x264", "x265", "xvid", "cdio", "rubberband", "vidstab"}) {
        // The space added on both sides makes the flag match as a whole word: it is found at the
        // very end of the configuration, and a longer name with the same beginning does not count.
        if ((konfiguration + " ").find("--enable-lib" + std::string(gpl_teil) + " ") ==
            std::string::npos)
            continue;
        // The part's name and the licence must stand in the same note. Leaving out the verb lets
        // the search match "steht" and "stehen" alike.
        const bool genannt = std::any_of(
            ffmpeg.hinweise.begin(), ffmpeg.hinweise.end(), [&](const std::string& zeile) {
                return zeile.find(gpl_teil) != std::string::npos &&
                       zeile.find("unter GPL-2.0-or-later (" + GPL2 + ").") != std::string::npos;
            });
        EXPECT_TRUE(genannt) << gpl_teil;
    }
}

// Text is trimmed at both ends, and nothing but white space counts as no text. Invalid UTF-8 is
// replaced, not refused, so a damaged file can still be shown.
TEST(Lizenzen, LiesErsetztUngueltigeBytesUndKenntAbwesendeDateien) {
    const fs::path ordner = neuer_ordner("lies");
    const std::string E = "\xEF\xBF\xBD"; // U+FFFD
    // The number of replacement characters matters. A sequence cut off midway, E2 82, gives one;
    // bytes that cannot form a valid start give one each, so the surrogate ED A0 80 gives three.
    // "b" is added separately after \xFF because it is a hex digit and would otherwise be read as
    // part of the escape.
    const std::pair<std::string, std::optional<std::string>> faelle[] = {
        {"  Text mit Grüßen ✓ \r\n\n", "Text mit Grüßen ✓"},
        {" \t\n\r ", std::nullopt},
        {"", std::nullopt},
        {std::string("a\xFF") + "b", "a" + E + "b"},
        {std::string("\xE2\x82") + "x", E + "x"},               // cut-off sequence
        {"\xC0\xAF", E + E},                                    // overlong form
        {"\xED\xA0\x80", E + E + E},                            // surrogate
        {"\xF4\x90\x80\x80", E + E + E + E},                    // above U+10FFFF
        {"\xF0\x9F\x8E\xAC \xE2\x82", "\xF0\x9F\x8E\xAC " + E}, // valid, then cut off
    };
    int i = 0;
    for (const auto& [inhalt, erwartet] : faelle) {
        const fs::path datei = ordner / ("datei" + std::to_string(i++));
        schreibe(datei, inhalt);
        EXPECT_EQ(_lies(datei), erwartet) << inhalt;
    }
    EXPECT_EQ(_lies(ordner / "fehlt.txt"), std::nullopt);
    EXPECT_EQ(_lies(ordner), std::nullopt); // a folder is not a text file
}

// The folders libstdc++ and Qt have fixed titles and show only their LICENSE.txt. Other folders
// give one entry per visible, non-empty file directly inside them, titled "folder – file".
TEST(Lizenzen, LizenztexteNachOrdnernOhneVersteckteUndLoseDateien) {
    const fs::path ressourcen = neuer_ordner("texte");
    const fs::path lt = ressourcen / "lizenztexte";
    schreibe(lt / "libstdc++" / "LICENSE.txt", "LAUFZEIT\n");
    schreibe(lt / "libstdc++" / "ANDERES.txt", "nicht gezeigt");
    schreibe(lt / "Qt" / "LICENSE.txt", "TOOLKIT");
    // Written before a.txt, so the expected order has to come from sorting and not from the order
    // of creation.
    schreibe(lt / "b" / "z.txt", "Z");
    schreibe(lt / "b" / "a.txt", "A");
    schreibe(lt / "b" / ".versteckt", "nein");
    // Only white space, so it is treated like a missing file and gets no entry.
    schreibe(lt / "b" / "leer.txt", " \n ");
    schreibe(lt / "a" / "LICENSE", "A-LIZENZ");
    // Folders are not searched deeper than one level.
    schreibe(lt / "a" / "unter" / "tiefer.txt", "nicht gezeigt");
    schreibe(lt / "nur-versteckt" / ".hidden", "nein");
    schreibe(lt / ".versteckter-ordner" / "LICENSE", "nein");
    schreibe(lt / "lose.txt", "nein");

    // The fixed titles come first and the others follow by folder and file name. A build without
    // Qt leaves out its text even though the folder is there.
    const std::vector<Lizenztext> texte = lizenztexte(ressourcen);
    EXPECT_EQ(titel(texte), (std::vector<std::string>{
                                "GNU libstdc++",
#ifdef RWT_QT_VERSION
                                "Qt",
#endif
                                "a – LICENSE",
                                "b – a.txt",
                                "b – z.txt",
                            }));
    EXPECT_EQ(texte.front().text, "LAUFZEIT");
    EXPECT_EQ(texte.back().text, "Z");

    // Without its own copy the runtime's licence comes from the installed runtime.
    fs::remove_all(lt / "libstdc++");
    const std::vector<Lizenztext> ohne = lizenztexte(ressourcen);
    const auto installiert = installierte_laufzeitlizenz();
    // If the system has a copy, the runtime's entry stays and the count is unchanged; if not,
    // there is one entry less. A wrong count stops the test before front() is read.
    ASSERT_EQ(ohne.size(), texte.size() - (installiert ? 0 : 1));
    if (installiert) {
        EXPECT_EQ(ohne.front().text, *installiert);
    }

    // An unknown resource folder never falls back to the current folder.
    EXPECT_EQ(lizenztexte(fs::path()).size(), installiert ? 1u : 0u);
}

// Fixes the layout down to the empty lines. The same folder is used throughout and gains its
// agreement files step by step, so the order of the blocks matters.
TEST_F(LizenzenSprache, TextFormUndLizenzvereinbarungen) {
    const fs::path ressourcen = neuer_ordner("text");
    // Ends with an empty line, after which either the component list or an agreement begins.
    const std::string kopf = std::string(rwt::NAME) + " " + std::string(rwt::VERSION) + "\n" +
                             std::string(rwt::COPYRIGHT) + "\n" + std::string(rwt::SUPPORT) +
                             " · " + std::string(rwt::WEBSEITE) + "\n\n";
    schreibe(ressourcen / "lizenztexte" / "libstdc++" / "LICENSE.txt", "LAUFZEIT");
    schreibe(ressourcen / "lizenztexte" / "zlib" / "LICENSE", "ZLIB-TEXT\n");

    // Without agreement files the header's empty line leads straight to the component list.
    rwt::sprache::setze("de");
    std::string text_de = text(ressourcen);
    EXPECT_EQ(text_de.rfind(kopf + "VERWENDETE OPEN-SOURCE-SOFTWARE\n\nRuckelwacht bringt die "
                                   "folgenden Programme und Bibliotheken mit.",
                            0),
              0u)
        << text_de;
    // Runs on to the next bullet, which also shows that zlib has no further notes and that
    // utf8proc follows it directly.
    EXPECT_NE(text_de.find("\n• zlib " + std::string(zlibVersion()) +
                           "\n  Lizenz: Zlib – https://zlib.net/\n• utf8proc "),
              std::string::npos);
    // ZLIB-TEXT was written with a line end of its own and LAUFZEIT without one; trimming makes
    // both come out alike, and the notice ends with a single line break.
    const std::string ende = "\n\n\nLIZENZTEXTE\n\n==== GNU libstdc++ ====\n\nLAUFZEIT\n\n"
                             "==== zlib – LICENSE ====\n\nZLIB-TEXT\n";
    // A shorter notice would make the subtraction below wrap around, and substr would throw
    // instead of giving a readable failure.
    ASSERT_GE(text_de.size(), ende.size());
    EXPECT_EQ(text_de.substr(text_de.size() - ende.size()), ende);

    schreibe(ressourcen / "LIZENZVEREINBARUNG.txt", "\nDEUTSCH\n");
    schreibe(ressourcen / "LICENSE-AGREEMENT.txt", "ENGLISH");
    text_de = text(ressourcen);
    // The English agreement exists by now, but the German notice goes from the German one straight
    // to the component list.
    EXPECT_EQ(text_de.rfind(kopf + "\nDEUTSCH\n\n\nVERWENDETE OPEN-SOURCE-SOFTWARE\n", 0), 0u);

    rwt::sprache::setze("en");
    const std::string text_en = text(ressourcen);
    // In English both agreements appear, the English one first and the German one after it.
    EXPECT_EQ(text_en.rfind(kopf + "\nENGLISH\n\n\n\nDEUTSCH\n\n\nOPEN-SOURCE SOFTWARE USED\n\n"
                                   "Ruckelwacht includes the following programs",
                            0),
              0u)
        << text_en;
    EXPECT_NE(text_en.find("\n  License: Zlib – https://zlib.net/\n"), std::string::npos);
    EXPECT_NE(text_en.find("\n\n\nLICENSE TEXTS\n\n==== GNU libstdc++ ====\n"), std::string::npos);

    // An agreement holding only white space counts as absent.
    schreibe(ressourcen / "LICENSE-AGREEMENT.txt", "  \n");
    // Only the German agreement is left, while the headings stay English.
    EXPECT_EQ(text(ressourcen).rfind(kopf + "\nDEUTSCH\n\n\nOPEN-SOURCE SOFTWARE USED\n", 0), 0u);
}

// The real resources beside the built program, found from any current folder.
TEST_F(LizenzenSprache, MitgelieferteTexteWerdenVonUeberallGefunden) {
    // Remembers the current folder when it is created and goes back in its destructor, so the
    // folder is restored even when an ASSERT leaves the test early. It must exist before the
    // folder is changed.
    struct Zurueck {
        fs::path ordner = fs::current_path();
        ~Zurueck() { fs::current_path(ordner); }
    } zurueck;
    fs::current_path(neuer_ordner("anderswo"));

    // In the build tree the resources lie right beside the program; the lookup must not depend on
    // the current folder, which has just been moved away.
    EXPECT_EQ(rwt::ressourcenordner(), rwt::programmpfad().parent_path());
    const std::vector<Lizenztext> texte = lizenztexte();
    // The complete list of bundled texts: adding, renaming or removing a resource file means
    // changing it here as well.
    EXPECT_EQ(titel(texte), (std::vector<std::string>{
                                "GNU libstdc++",
#ifdef RWT_QT_VERSION
                                "Qt",
#endif
                                "FFmpeg – COPYING.GPLv2",
                                "FFmpeg – COPYING.LGPLv2.1",
                                "FFmpeg – copyright",
                                "nlohmann-json – LICENSE.MIT",
                                "utf8proc – LICENSE",
                                "utf8proc – LICENSE.Unicode",
                                "zlib – LICENSE",
                            }));
    // The lower limit catches a file that is present but holds only a stub.
    for (const Lizenztext& lt : texte)
        EXPECT_GT(lt.text.size(), 500u) << lt.titel;
    // The exception only adds to GPL 3, so the runtime's text must contain both. Line break and
    // indentation have to match the bundled file exactly.
    EXPECT_NE(texte.front().text.find("GCC RUNTIME LIBRARY EXCEPTION"), std::string::npos);
    EXPECT_NE(texte.front().text.find("GNU GENERAL PUBLIC LICENSE\n                       "
                                      "Version 3, 29 June 2007"),
              std::string::npos);

    // Every listed component has its licence text.
    for (const Bestandteil& b : bestandteile()) {
        // Cuts off the version: a name made of "zlib" and a number becomes "zlib", which the title
        // "zlib – LICENSE" starts with. The runtime's name has a space of its own, so cutting
        // leaves just "GNU" and the full title is put back.
        std::string kurz = b.name.substr(0, b.name.find(' '));
        if (kurz == "GNU") kurz = "GNU libstdc++";
        EXPECT_TRUE(std::any_of(texte.begin(), texte.end(), [&](const Lizenztext& lt) {
            return lt.titel.rfind(kurz, 0) == 0;
        })) << b.name;
    }

    // Both agreements are present, name the program's licence and the configured contact, and
    // the English notice shows both.
    rwt::sprache::setze("en");
    const std::string notiz = text();
    for (const char* datei : {"LIZENZVEREINBARUNG.txt", "LICENSE-AGREEMENT.txt"}) {
        const auto inhalt = _lies(rwt::ressourcenordner() / datei);
        // Has to stop here when the file is missing, because the lines below dereference the
        // result.
        ASSERT_TRUE(inhalt) << datei;
        EXPECT_NE(inhalt->find("GPL-3.0-or-later"), std::string::npos) << datei;
        EXPECT_NE(inhalt->find(std::string(rwt::EMAIL)), std::string::npos) << datei;
        // CMake templates mark their variables with @, so this text would mean that one was not
        // filled in.
        EXPECT_EQ(inhalt->find('@' + std::string("RWT_")), std::string::npos) << datei;
        // _lies returns the trimmed text, which must appear in the notice word for word.
        EXPECT_NE(notiz.find(*inhalt), std::string::npos) << datei;
    }
}

// Runs the real install step into an empty prefix and then looks the resources up from the
// installed program's path, as opposed to the build tree.
TEST(Lizenzen, InstallationBringtDieRessourcenMit) {
    const fs::path praefix = neuer_ordner("installation");
    // Lies beside the prefix, not inside it, so the log does not become part of the installed
    // tree.
    const fs::path protokoll = praefix.parent_path() / "lizenzen_installation.log";
    // The paths are quoted because they may contain spaces. Error output goes to the same log, so
    // a failed install can show its whole output in the message below.
    const std::string befehl = std::string("\"") + RWT_CMAKE + "\" --install \"" + RWT_BAUORDNER +
                               "\" --prefix \"" + praefix.string() + "\" > \"" +
                               protokoll.string() + "\" 2>&1";
    const int rc = std::system(befehl.c_str());
    std::stringstream ausgabe;
    ausgabe << std::ifstream(protokoll).rdbuf();
    ASSERT_EQ(rc, 0) << ausgabe.str();

    fs::path programm;
    // Searches the whole tree, so the test does not depend on which subfolder programs are
    // installed to. The check for a regular file keeps a folder called rwt from being taken for
    // the program.
    for (const auto& eintrag : fs::recursive_directory_iterator(praefix))
        if (eintrag.path().filename() == "rwt" && eintrag.is_regular_file()) programm = eintrag;
    ASSERT_FALSE(programm.empty());
    const fs::path ressourcen = rwt::_ressourcenordner(programm);
    // Unlike in the build tree, installed resources have a folder of their own. Getting the
    // program's folder back means that it was not found.
    ASSERT_NE(ressourcen, programm.parent_path()) << "no installed resource folder";
    // Must lie below the prefix, or the installed program would be reading resources from
    // somewhere else, such as the build tree.
    EXPECT_EQ(ressourcen.string().rfind(praefix.string(), 0), 0u) << ressourcen;
    EXPECT_TRUE(_lies(ressourcen / "LICENSE"));
    // The installed program sees the same notice as the one in the build tree.
    EXPECT_EQ(text(ressourcen), text(rwt::ressourcenordner()));
}
