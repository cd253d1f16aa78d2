/*
 * Collects the names, versions, licences and licence texts of the bundled software and joins them
 * into one plain text. The component list comes from version macros and the libraries' own version
 * functions; the FFmpeg entry is worked out from that library's licence and configure strings. The
 * licence texts are read from a resource folder and matched to nothing in the list, so the two can
 * differ. A file that is absent, unreadable or blank is left out without an error. Nothing is
 * cached: a call reads the files again and translates in the language then set.
 */
#include "rwt/lizenzen/lizenzen.h"

#include "rwt/basis/pfad.h"
#include "rwt/basis/text.h"
#include "rwt/basis/utf8.h"

#include "produkt_konfig.h"
#include "rwt/produkt/produkt.h"
#include "rwt/produkt/ressourcen.h"
#include "rwt/sprache/sprache.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswscale/swscale.h>
}
#include <nlohmann/json_fwd.hpp> // the library's version macros
#include <utf8proc.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#ifndef __GLIBCXX__
// The notices must name the C++ runtime that ships and carry its licence text.
#error "Only the GNU C++ runtime is described; add this runtime and its licence text."
#endif

namespace rwt::lizenzen {

namespace fs = std::filesystem;
using sprache::t;

namespace {

// The C++ runtime of this build; its licence text lies in its own sub-folder of lizenztexte.
constexpr std::string_view LAUFZEIT_NAME = "GNU libstdc++";
// lizenztexte() reads this folder first and skips it in its general walk, so the value must equal
// the folder's name on disk.
constexpr std::string_view LAUFZEIT_ORDNER = "libstdc++";
#ifdef __linux__
// Debian-style systems keep the installed runtime's licence here.
constexpr std::string_view LAUFZEIT_LIZENZ_INSTALLIERT = "/usr/share/doc/libstdc++6/copyright";
#endif

// The widget toolkit's name and sub-folder; it ships only with the window, so a build without the
// window leaves the name unused.
[[maybe_unused]] constexpr std::string_view TOOLKIT_NAME = "Qt";
// Needed without the window too: lizenztexte() skips this folder in every build, so a toolkit that
// is not shipped gets no text.
constexpr std::string_view TOOLKIT_ORDNER = "Qt";

constexpr std::string_view GNU_LIZENZSEITEN = "https://www.gnu.org/licenses/";
constexpr std::string_view GPL2_SEITE = "https://www.gnu.org/licenses/gpl-2.0.html";

// Compared with display names, after ANZEIGENAMEN has been applied. A new display name for one of
// these must be entered here as well, or its GPL notice is lost.
constexpr std::array<std::string_view, 10> GPL_BESTANDTEILE = {
    "cdio", "x264", "x265", "xavs", "xvid", "davs2", "xavs2", "frei0r", "vidstab", "rubberband"};

// The keys are what follows "--enable-lib" in the configuration; a name without an entry is shown
// as it stands. Two keys may share a display name: both opencore-amr parts end up as one item once
// repeats are removed.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> ANZEIGENAMEN = {{
    {"mp3lame", "LAME"},
    {"opencore-amrnb", "opencore-amr"},
    {"opencore-amrwb", "opencore-amr"},
    {"opus", "Opus"},
    {"svtav1", "SVT-AV1"},
    {"vpx", "libvpx"},
    {"webp", "libwebp"},
}};

// Pairs a licence, spelt as _spdx() returns it, with its page names, which get the GNU address in
// front and ".html" behind.
struct Lizenzseiten {
    std::string_view lizenz;
    std::array<std::string_view, 2> seiten; // an empty second page is unused
};
// LGPL 3 is written as an addition to GPL 3, so it needs both pages. A licence missing here gets
// no line of links.
constexpr std::array<Lizenzseiten, 4> GNU_SEITEN = {{
    {"LGPL-3.0-or-later", {"lgpl-3.0", "gpl-3.0"}},
    {"LGPL-2.1-or-later", {"lgpl-2.1", ""}},
    {"GPL-3.0-or-later", {"gpl-3.0", ""}},
    {"GPL-2.0-or-later", {"gpl-2.0", ""}},
}};

// The separator is added only once something is in the result: "a", "b" with ", " gives "a, b",
// and an empty first part leaves no separator in front.
std::string verbunden(const std::vector<std::string>& teile, std::string_view trenner) {
    std::string aus;
    for (const std::string& teil : teile) {
        if (!aus.empty()) aus += trenner;
        aus += teil;
    }
    return aus;
}

// A name whose version is missing keeps no double blank and no blank at its ends.
std::string name_ohne_doppelleer(std::string name) {
    // The search resumes where a blank was just removed, so a run of three also shrinks to one.
    for (auto pos = name.find("  "); pos != std::string::npos; pos = name.find("  ", pos))
        name.erase(pos, 1);
    return std::string(getrimmt(name));
}

// FFmpeg packs a version into one integer, with minor and micro in the two lowest bytes: 0x3D1364
// becomes "61.19.100".
std::string punktversion(unsigned version) {
    return std::to_string(AV_VERSION_MAJOR(version)) + "." +
           std::to_string(AV_VERSION_MINOR(version)) + "." +
           std::to_string(AV_VERSION_MICRO(version));
}

std::string laufzeit_version() {
#if defined(__GNUC__) && !defined(__clang__)
    // libstdc++ ships with the compiler, so the compiler's version is the library's.
    return std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
           std::to_string(__GNUC_PATCHLEVEL__);
#else
    // Another compiler's version says nothing about the libstdc++ it uses, so only the release
    // number from the library's own headers is given.
    return std::to_string(_GLIBCXX_RELEASE);
#endif
}

std::string anzeigename(std::string name) {
    for (const auto& [roh, anzeige] : ANZEIGENAMEN)
        if (name == roh) return std::string(anzeige);
    return name;
}

// The cast matters: a negative char passed to isalnum is undefined behaviour. The hyphen belongs
// to a name, so "opencore-amrnb" is read whole.
bool ist_name_zeichen(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// The external libraries built into FFmpeg, by display name, without repeats, sorted without
// regard to case.
std::vector<std::string> eingebaute_bibliotheken(std::string_view konfiguration) {
    // "--enable-libx264 --enable-libopus" gives "Opus", "x264": the prefix is cut off, the display
    // name looked up, and the list sorted.
    static constexpr std::string_view SCHALTER = "--enable-lib";
    std::vector<std::string> namen;
    for (auto pos = konfiguration.find(SCHALTER); pos != std::string_view::npos;
         pos = konfiguration.find(SCHALTER, pos + 1)) {
        const std::size_t anfang = pos + SCHALTER.size();
        std::size_t ende = anfang;
        while (ende < konfiguration.size() && ist_name_zeichen(konfiguration[ende]))
            ++ende;
        // A bare "--enable-lib" has no name behind it and adds nothing.
        if (ende > anfang)
            namen.push_back(anzeigename(std::string(konfiguration.substr(anfang, ende - anfang))));
    }
    // This switch has no "lib" after "--enable-", so the loop above cannot find it.
    if (konfiguration.find("--enable-zlib") != std::string_view::npos) namen.emplace_back("zlib");
    // Names that differ only in case are ordered by their bytes. Identical names thus always end
    // up side by side, which std::unique relies on to remove repeats.
    std::sort(namen.begin(), namen.end(), [](const std::string& a, const std::string& b) {
        const std::string ka = klein_ascii(a), kb = klein_ascii(b);
        return ka != kb ? ka < kb : a < b;
    });
    namen.erase(std::unique(namen.begin(), namen.end()), namen.end());
    return namen;
}

std::optional<fs::path> in_ressourcen(const fs::path& ressourcen, const fs::path& teil) {
    // An unknown resource folder holds nothing; never read relative to the current folder.
    if (ressourcen.empty()) return std::nullopt;
    return ressourcen / teil;
}

// An unknown resource folder and a missing, unreadable or blank file all give the same empty
// result.
std::optional<std::string> lies_ressource(const fs::path& ressourcen, const fs::path& teil) {
    const auto pfad = in_ressourcen(ressourcen, teil);
    return pfad ? _lies(*pfad) : std::nullopt;
}

// Names of the entries of `ordner` that are (not) folders and do not begin with a full stop,
// sorted.
std::vector<std::string> eintraege(const fs::path& ordner, bool ordner_gesucht) {
    std::vector<std::string> namen;
    std::error_code fehler;
    // The error_code forms keep the walk from throwing on file system errors: a missing folder
    // gives an empty list, and an error on the way ends the walk with the names found so far.
    for (fs::directory_iterator it(ordner, fehler), ende; !fehler && it != ende;
         it.increment(fehler)) {
        std::string name = als_text(it->path().filename());
        if (name.empty() || name.front() == '.') continue;
        // Kept apart from `fehler`, so that one entry whose kind cannot be told is skipped and the
        // walk goes on.
        std::error_code art_fehler;
        const bool ist_ordner = it->is_directory(art_fehler);
        if (art_fehler) continue;
        if (ordner_gesucht ? ist_ordner : it->is_regular_file(art_fehler))
            namen.push_back(std::move(name));
    }
    // The file system lists entries in no fixed order; sorting keeps the notices the same on every
    // machine.
    std::sort(namen.begin(), namen.end());
    return namen;
}

} // namespace

// Reads in binary mode, so line ends are not converted, then passes the bytes through the UTF-8
// and trimming helpers. Blank content counts as absent, so callers have a single case to test.
std::optional<std::string> _lies(const fs::path& pfad) {
    std::string roh;
    try {
        std::ifstream ein(pfad, std::ios::binary);
        if (!ein) return std::nullopt;
        roh.assign(std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>());
        if (ein.bad()) return std::nullopt;
    } catch (const std::ios_base::failure&) {
        return std::nullopt; // a read error (a folder, a vanished device) counts as absent
    }
    // The copy into `text` is made in the same statement, while the temporary string that the
    // trimmed view points into still exists.
    std::string text(getrimmt(gueltiges_utf8(roh)));
    if (text.empty()) return std::nullopt;
    return text;
}

std::string _spdx(std::string_view text) {
    // "LGPL" or "GPL", " version ", one digit, optionally "." and one digit, " or later".
    const auto ziffer = [](char c) { return c >= '0' && c <= '9'; };
    std::string_view rest = getrimmt(text);
    const std::string_view art = rest.starts_with("LGPL") ? "LGPL" : "GPL";
    if (!rest.starts_with(art)) return std::string(text);
    rest.remove_prefix(art.size());
    constexpr std::string_view VERSION_WORT = " version ";
    if (!rest.starts_with(VERSION_WORT)) return std::string(text);
    rest.remove_prefix(VERSION_WORT.size());
    if (rest.empty() || !ziffer(rest.front())) return std::string(text);
    const char haupt = rest.front();
    rest.remove_prefix(1);
    char neben = '0';
    if (rest.size() >= 2 && rest[0] == '.' && ziffer(rest[1])) {
        neben = rest[1];
        rest.remove_prefix(2);
    }
    // Checks the whole remainder: "GPL version 2.10 or later" leaves "0 or later" here and is
    // returned as it came.
    if (rest != " or later") return std::string(text);
    return std::string(art) + "-" + haupt + "." + neben + "-or-later";
}

// Licence and notices follow from the two strings passed in, while the versions in the name are
// asked from the FFmpeg libraries in use.
Bestandteil _ffmpeg(std::string_view lizenz_text, std::string_view konfiguration) {
    const std::string lizenz = _spdx(lizenz_text);
    const std::vector<std::string> bibliotheken = eingebaute_bibliotheken(konfiguration);
    std::vector<std::string> gpl;
    std::copy_if(bibliotheken.begin(), bibliotheken.end(), std::back_inserter(gpl),
                 [](const std::string& name) {
                     return std::find(GPL_BESTANDTEILE.begin(), GPL_BESTANDTEILE.end(), name) !=
                            GPL_BESTANDTEILE.end();
                 });

    std::vector<std::string> hinweise;
    if (!bibliotheken.empty())
        hinweise.push_back(
            t("Mitgeliefert mit: {liste}.", {{"liste", verbunden(bibliotheken, ", ")}}));
    if (!gpl.empty()) {
        // Commas between the names, the conjunction only before the last.
        std::string liste = gpl.back();
        // Three names become "x264, x265 und xvid"; a single name stays as set above, since there
        // is nothing to join.
        if (gpl.size() > 1)
            liste = t("{a} und {b}",
                      {{"a", verbunden({gpl.begin(), gpl.end() - 1}, ", ")}, {"b", gpl.back()}});
        hinweise.push_back(sprache::tn(static_cast<std::int64_t>(gpl.size()),
                                       "{liste} steht unter GPL-2.0-or-later",
                                       "{liste} stehen unter GPL-2.0-or-later",
                                       {{"liste", liste}}) +
                           " (" + std::string(GPL2_SEITE) + ").");
    }
    // The comparison is exact, so a text that _spdx() could not convert matches no row and adds no
    // links.
    for (const auto& [name, seiten] : GNU_SEITEN) {
        if (name != lizenz) continue;
        std::vector<std::string> adressen;
        for (std::string_view seite : seiten)
            if (!seite.empty())
                adressen.push_back(std::string(GNU_LIZENZSEITEN) + std::string(seite) + ".html");
        hinweise.push_back(t("Lizenztexte: {liste}", {{"liste", verbunden(adressen, ", ")}}));
    }
    // This switch in the configuration decides which source notice appears: the one for an own
    // build with the contact address, or the source address set when the program was built.
    if (konfiguration.find("--disable-everything") != std::string_view::npos) {
        hinweise.push_back(t("Eigene Zusammenstellung (nur Decoder, keine GPL-Teile). Die "
                             "Bibliotheken liegen als eigene Dateien bei und dürfen ausgetauscht "
                             "werden."));
        hinweise.push_back(t("Quellcode und Bauanleitung: als „FFmpeg-Quellcode“ beim Download "
                             "oder auf Anfrage an {email} (mindestens drei Jahre).",
                             {{"email", SUPPORT}}));
    } else {
        hinweise.push_back(
            t("Zusammenstellung und Quellcode: {url}", {{"url", RWT_KONFIG_FFMPEG_QUELLE}}));
    }

    // These functions answer for the libraries loaded at run time, which may be newer than the
    // headers compiled against when a user has exchanged them.
    const char* version = av_version_info();
    const std::string libs = "libavformat " + punktversion(avformat_version()) + ", libavcodec " +
                             punktversion(avcodec_version()) + ", libavutil " +
                             punktversion(avutil_version()) + ", libswscale " +
                             punktversion(swscale_version());
    return {name_ohne_doppelleer("FFmpeg " + std::string(version ? version : "") + " " +
                                 t("(Bibliotheken {liste})", {{"liste", libs}})),
            lizenz, "https://ffmpeg.org/", std::move(hinweise)};
}

// libavcodec's strings stand for FFmpeg as a whole. Without a licence string the fallback
// "LGPL/GPL" passes through _spdx() unchanged; without a configuration no built-in libraries are
// listed.
Bestandteil _ffmpeg() {
    const char* lizenz = avcodec_license();
    const char* konfiguration = avcodec_configuration();
    return _ffmpeg(lizenz ? lizenz : "LGPL/GPL", konfiguration ? konfiguration : "");
}

// The order here is the order in which text() prints the components.
std::vector<Bestandteil> bestandteile() {
    std::vector<Bestandteil> liste;
    liste.push_back({name_ohne_doppelleer(std::string(LAUFZEIT_NAME) + " " + laufzeit_version()),
                     "GPL-3.0-or-later WITH GCC-exception-3.1",
                     "https://gcc.gnu.org/onlinedocs/libstdc++/",
                     {}});
#ifdef RWT_QT_VERSION
    // RWT_QT_VERSION must be a string literal: it is joined to the blank before it by the
    // compiler.
    liste.push_back({std::string(TOOLKIT_NAME) + " " RWT_QT_VERSION,
                     "LGPL-3.0-only OR GPL-2.0-only",
                     "https://www.qt.io/",
                     {}});
#endif
    liste.push_back(_ffmpeg());
    // Asked from the loaded library, as with utf8proc below, not taken from the header.
    const char* zlib_fassung = zlibVersion();
    liste.push_back({name_ohne_doppelleer("zlib " + std::string(zlib_fassung ? zlib_fassung : "")),
                     "Zlib",
                     "https://zlib.net/",
                     {}});
    liste.push_back({name_ohne_doppelleer("utf8proc " + std::string(utf8proc_version())),
                     "MIT AND LicenseRef-Unicode",
                     "https://github.com/JuliaStrings/utf8proc",
                     {}});
    // A library of headers only has no version to ask at run time, so the macros compiled in are
    // the right source.
    liste.push_back({"nlohmann-json " + std::to_string(NLOHMANN_JSON_VERSION_MAJOR) + "." +
                         std::to_string(NLOHMANN_JSON_VERSION_MINOR) + "." +
                         std::to_string(NLOHMANN_JSON_VERSION_PATCH),
                     "MIT",
                     "https://github.com/nlohmann/json",
                     {}});
    return liste;
}

// The runtime's text comes first, then the toolkit's if it ships, then the rest sorted by folder
// and file name.
std::vector<Lizenztext> lizenztexte(const fs::path& ressourcen) {
    std::vector<Lizenztext> texte;
    const fs::path ordner = fs::path("lizenztexte");
    auto laufzeit = lies_ressource(ressourcen, ordner / LAUFZEIT_ORDNER / "LICENSE.txt");
#ifdef __linux__
    // The installed copy is read only if the resource folder is unknown or holds no usable text
    // for the runtime.
    if (!laufzeit) laufzeit = _lies(fs::path(LAUFZEIT_LIZENZ_INSTALLIERT));
#endif
    if (laufzeit) texte.push_back({std::string(LAUFZEIT_NAME), std::move(*laufzeit)});
#ifdef RWT_QT_VERSION
    if (auto toolkit = lies_ressource(ressourcen, ordner / TOOLKIT_ORDNER / "LICENSE.txt"))
        texte.push_back({std::string(TOOLKIT_NAME), std::move(*toolkit)});
#endif
    if (const auto wurzel = in_ressourcen(ressourcen, ordner)) {
        for (const std::string& bestandteil : eintraege(*wurzel, true)) {
            // Both folders are dealt with above under their display names; without this check
            // their LICENSE.txt would be listed a second time.
            if (bestandteil == LAUFZEIT_ORDNER || bestandteil == TOOLKIT_ORDNER) continue;
            // Goes one level deep only: a text in a folder below the component's own is not found.
            // The title joins both names, as in "zlib – LICENSE".
            for (const std::string& datei : eintraege(*wurzel / bestandteil, false))
                if (auto inhalt = _lies(*wurzel / bestandteil / datei))
                    texte.push_back({bestandteil + " – " + datei, std::move(*inhalt)});
        }
    }
    return texte;
}

std::vector<Lizenztext> lizenztexte() {
    return lizenztexte(ressourcenordner());
}

// Builds a list of lines first and joins them at the end; an element may itself hold many lines,
// such as a whole licence.
std::string text(const fs::path& ressourcen) {
    std::vector<std::string> zeilen = {
        std::string(NAME) + " " + std::string(VERSION),
        std::string(COPYRIGHT),
        std::string(SUPPORT) + " · " + std::string(WEBSEITE),
        "",
    };
    // In English both agreements are printed, the English one first; in other languages only the
    // German one is.
    std::vector<std::string_view> vereinbarungen;
    if (sprache::englisch()) vereinbarungen.push_back("LICENSE-AGREEMENT.txt");
    vereinbarungen.push_back("LIZENZVEREINBARUNG.txt");
    for (std::string_view datei : vereinbarungen) {
        if (auto inhalt = lies_ressource(ressourcen, fs::path(datei))) {
            zeilen.insert(zeilen.end(), {"", std::move(*inhalt), "", ""});
        }
    }

    zeilen.push_back(t("VERWENDETE OPEN-SOURCE-SOFTWARE"));
    zeilen.push_back("");
    zeilen.push_back(t("{programm} bringt die folgenden Programme und Bibliotheken mit. Die "
                       "Rechte daran liegen bei ihren Urhebern; es gelten die jeweiligen Lizenzen.",
                       {{"programm", NAME}}));
    zeilen.push_back("");
    // The notices are indented by two blanks, so that they line up with the name behind its
    // bullet.
    for (const Bestandteil& b : bestandteile()) {
        zeilen.push_back("• " + b.name);
        zeilen.push_back("  " +
                         t("Lizenz: {lizenz} – {url}", {{"lizenz", b.lizenz}, {"url", b.url}}));
        for (const std::string& hinweis : b.hinweise)
            zeilen.push_back("  " + hinweis);
    }

    const std::vector<Lizenztext> texte = lizenztexte(ressourcen);
    // The heading appears only if at least one text was found, so it never stands over nothing.
    if (!texte.empty()) {
        zeilen.insert(zeilen.end(), {"", "", t("LIZENZTEXTE")});
        for (const Lizenztext& lt : texte)
            zeilen.insert(zeilen.end(), {"", "==== " + lt.titel + " ====", "", lt.text});
    }

    // Each element gets its own line end, empty ones included, so "" yields a blank line and the
    // result ends with a line break.
    std::string ergebnis;
    for (const std::string& zeile : zeilen) {
        ergebnis += zeile;
        ergebnis += '\n';
    }
    return ergebnis;
}

std::string text() {
    return text(ressourcenordner());
}

} // namespace rwt::lizenzen
