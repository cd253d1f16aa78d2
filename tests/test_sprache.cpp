/*
 * Checks how the program finds its language and how texts, numbers and dates follow it, and where
 * the data folder and the settings file lie. Sources are staged from outside: environment
 * variables through Umgebung, and a settings file in a folder under the test folder to which
 * RWT_DATENORDNER points. The single readers (_von_code, systemsprache, gespeichert) are tested on
 * their own, then waehle, which ranks command line, RWT_SPRACHE, saved setting and system
 * language. Tests that change the current language run on the fixture SpracheZuruecksetzen.
 */
#include "hilfen/clip.h"
#include "hilfen/umgebung.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/englisch.h"
#include "rwt/sprache/sprache.h"

#include "hilfen/sprache_zurueck.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <set>

using namespace rwt;
using namespace rwt::sprache;
using testhilfe::Umgebung;

namespace {

// Collects the names between braces. A multiset leaves the order free, since a translation may
// move its placeholders, but still counts them: "{a}{b}{a}" gives a, a, b and does not match
// "{a}{b}".
std::multiset<std::string> platzhalter(std::string_view text) {
    std::multiset<std::string> namen;
    for (std::size_t i = text.find('{'); i != std::string_view::npos; i = text.find('{', i + 1)) {
        std::size_t ende = text.find('}', i);
        // With no closing brace after this one, a later opening brace cannot have one either, so
        // the scan can end.
        if (ende == std::string_view::npos) break;
        namen.insert(std::string(text.substr(i + 1, ende - i - 1)));
    }
    return namen;
}

// TEST_F takes the suite name from this type, so the derived name is the one under which these
// tests are listed.
struct SpracheZuruecksetzen : testhilfe::SpracheZurueck {};

// The folder is made first because ofstream creates none. Binary mode keeps bytes such as a byte
// order mark as given, and the temporary stream closes at the end of the statement, so a reader
// called next finds the whole content.
void schreibe(const std::filesystem::path& datei, const std::string& inhalt) {
    std::filesystem::create_directories(datei.parent_path());
    std::ofstream(datei, std::ios::binary) << inhalt;
}

} // namespace

TEST(Texte, JedeZeileHatDieselbenPlatzhalterUndEineEindeutigeUebersetzung) {
    std::map<std::string_view, std::string_view> gesehen;
    for (const auto& [de, en] : rwt::englisch::TEXTE_ZEILEN()) {
        EXPECT_EQ(platzhalter(de), platzhalter(en)) << de;
        EXPECT_FALSE(en.empty()) << de;
        // emplace keeps an entry that is already there, so for a German text met again `it` holds
        // the earlier translation. A repeated row is fine as long as its English is the same.
        auto [it, neu] = gesehen.emplace(de, en);
        EXPECT_TRUE(neu || it->second == en) << "two English forms for: " << de;
    }
}

TEST_F(SpracheZuruecksetzen, TUebersetztUndFuelltNurMitWerten) {
    setze("de");
    EXPECT_EQ(t("Nicht gefunden: {pfad}", {{"pfad", "a b.mp4"}}), "Nicht gefunden: a b.mp4");
    EXPECT_EQ(t("Nicht gefunden: {pfad}"), "Nicht gefunden: {pfad}");
    // Each occurrence is filled, also from a 64-bit value: 1, -20 and 1 again run together as
    // "1-201".
    EXPECT_EQ(t("{a}{b}{a}", {{"a", 1}, {"b", std::int64_t{-20}}}), "1-201");
    setze("en");
    EXPECT_TRUE(rwt::sprache::englisch());
    EXPECT_EQ(aktuell(), "en");
    // A text without a row stays German; braces stay when no values are given.
    EXPECT_EQ(t("Kein Eintrag {x}"), "Kein Eintrag {x}");
    // A code other than the known ones gives German, even though English was set just before.
    setze("fr");
    EXPECT_EQ(aktuell(), "de");
}

// Only exactly 1 takes the singular; 0 and -1 take the plural.
TEST_F(SpracheZuruecksetzen, TnWaehltEinzahlNurBeiEins) {
    setze("de");
    for (auto [n, erwartet] : std::vector<std::pair<int, std::string>>{
             {0, "0 Stellen"}, {1, "1 Stelle"}, {2, "2 Stellen"}, {-1, "-1 Stellen"}})
        EXPECT_EQ(tn(n, "{n} Stelle", "{n} Stellen"), erwartet);
    // tn fills {n} from its first argument, so the caller passes only the other values.
    EXPECT_EQ(tn(3, "{n} in {d}", "{n} in {d}", {{"d", "x"}}), "3 in x");
}

TEST_F(SpracheZuruecksetzen, DezimalUndDatumFolgenDerSprache) {
    using namespace std::chrono;
    setze("de");
    EXPECT_EQ(dezimal("23.976"), "23,976");
    EXPECT_EQ(datum(year_month_day{year{2026}, month{3}, day{7}}), "07.03.2026");
    EXPECT_EQ(datum(std::nullopt), "");
    setze("en");
    EXPECT_EQ(dezimal("23.976"), "23.976");
    EXPECT_EQ(datum(year_month_day{year{2026}, month{3}, day{7}}), "2026-03-07");
}

// Leading spaces and one quote are skipped, so a line of a quoted list can be read as it stands; a
// second quote gives nothing. German is found in either case, another language such as fr gives
// English, and C, POSIX or an empty text gives no answer, which leaves the choice to the next
// source.
TEST(Sprache, CodeLeser) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> faelle = {
        {"de_AT.UTF-8", "de"},     {"fr_FR.UTF-8", "en"}, {"C", std::nullopt},
        {"C.UTF-8", std::nullopt}, {"", std::nullopt},    {"POSIX", std::nullopt},
        {"    \"de-DE\",", "de"},  {"  \"en-US\"", "en"}, {"DE", "de"},
        {"\"\"de", std::nullopt},  {"d1", std::nullopt},  {"ä", std::nullopt}};
    for (const auto& [text, erwartet] : faelle)
        EXPECT_EQ(_von_code(text), erwartet) << text;
}

// The first variable that yields a code decides, in the order LC_ALL, LC_MESSAGES, LANG, LANGUAGE.
// In the fourth row the empty LC_ALL is passed over and fr_FR gives English, so de_DE in LANG is
// no longer asked.
TEST(Sprache, SystemspracheAusDerUmgebungInDerReihenfolge) {
    Umgebung u;
    const std::vector<std::tuple<const char*, const char*, const char*, const char*, std::string>>
        faelle = {
            {nullptr, nullptr, "C", "de", "de"},        // C gives nothing, LANGUAGE decides
            {nullptr, nullptr, "POSIX", nullptr, "en"}, // nothing decides: English
            {"de_DE.UTF-8", nullptr, "en_US", nullptr, "de"},
            {"", "fr_FR", "de_DE", nullptr, "en"},
            {nullptr, nullptr, nullptr, nullptr, "en"},
        };
    for (const auto& [lc_all, lc_messages, lang, language, erwartet] : faelle) {
        // Keeps a variable that is not set (nullptr) apart from one set to an empty text.
        auto opt = [](const char* s) { return s ? std::optional<std::string>(s) : std::nullopt; };
        // All four are set in every round, so nothing from the row before or from the caller's
        // environment can decide.
        u.setze("LC_ALL", opt(lc_all))
            .setze("LC_MESSAGES", opt(lc_messages))
            .setze("LANG", opt(lang))
            .setze("LANGUAGE", opt(language));
        EXPECT_EQ(systemsprache(), erwartet);
    }
}

// Only an object with a known code as a string counts. A byte order mark in front is accepted,
// while broken JSON, an empty file or invalid UTF-8 gives no answer instead of an error.
TEST(Sprache, GespeicherteSpracheNurAusGueltigerDatei) {
    namespace fs = std::filesystem;
    Umgebung u;
    fs::path ordner = fs::path(testhilfe::testordner()) / "daten-sprache";
    u.setze("RWT_DATENORDNER", ordner.string());
    // A file left by an earlier run would spoil the missing-file case.
    fs::remove_all(ordner);
    EXPECT_EQ(gespeichert(), std::nullopt); // missing
    const std::vector<std::pair<std::string, std::optional<std::string>>> faelle = {
        {R"({"sprache": "en"})", "en"},
        {R"({"sprache": "de", "x": 1})", "de"},
        {R"({"sprache": "fr"})", std::nullopt},
        {R"({"sprache": 1})", std::nullopt},
        {R"(["en"])", std::nullopt},
        {"{kaputt", std::nullopt},
        {"", std::nullopt},
        {"\xEF\xBB\xBF{\"sprache\": \"en\"}", "en"},
        {"{\"sprache\": \"\xFF\"}", std::nullopt}};
    for (const auto& [inhalt, erwartet] : faelle) {
        schreibe(ordner / "einstellungen.json", inhalt);
        EXPECT_EQ(gespeichert(), erwartet) << inhalt;
    }
}

// Whatever stands at the settings file's place, reading it neither waits nor reads without
// end: only a regular file of at most 1 MiB (links followed) counts.
TEST(Sprache, GespeicherteSpracheNurAusKleinerGewoehnlicherDatei) {
    namespace fs = std::filesystem;
    Umgebung u;
    const fs::path ordner = fs::path(testhilfe::testordner()) / "daten-klein";
    const fs::path datei = ordner / "einstellungen.json";
    u.setze("RWT_DATENORDNER", ordner.string());
    const std::string kern = R"({"sprache": "en"})";
    // Spaces after the object keep the JSON valid, so size alone decides the result. `groesse`
    // must not be below the 17 bytes of `kern`, or the unsigned subtraction wraps; 20 gives three
    // spaces.
    auto aufgefuellt = [&](std::size_t groesse) {
        return kern + std::string(groesse - kern.size(), ' ');
    };
    const fs::path echt = ordner / "echt.json";
    struct Fall {
        std::string name;
        // A function and not a text, because pipes, links and folders have to be created, and only
        // once the folder has been emptied for that case.
        std::function<void()> lege_an;
        std::optional<std::string> erwartet;
    };
    const Fall faelle[] = {
        {"1 MiB", [&] { schreibe(datei, aufgefuellt(EINSTELLUNGEN_HOECHSTENS)); }, "en"},
        {"1 MiB + 1", [&] { schreibe(datei, aufgefuellt(EINSTELLUNGEN_HOECHSTENS + 1)); },
         std::nullopt},
        {"link to a file",
         [&] {
             schreibe(echt, kern);
             fs::create_symlink(echt, datei);
         },
         "en"},
        {"pipe without writer", [&] { ASSERT_EQ(mkfifo(datei.c_str(), 0600), 0); }, std::nullopt},
        {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", datei); }, std::nullopt},
        {"folder", [&] { fs::create_directories(datei); }, std::nullopt},
    };
    for (const Fall& fall : faelle) {
        // remove_all deletes a link itself and not its target, so /dev/zero stays untouched. The
        // folder must be back before the next case puts a pipe or link into it.
        fs::remove_all(ordner);
        fs::create_directories(ordner);
        fall.lege_an();
        EXPECT_EQ(gespeichert(), fall.erwartet) << fall.name;
    }
}

TEST_F(SpracheZuruecksetzen, WaehleNimmtDieQuellenInIhrerReihenfolge) {
    namespace fs = std::filesystem;
    Umgebung u;
    fs::path ordner = fs::path(testhilfe::testordner()) / "daten-waehle";
    u.setze("RWT_DATENORDNER", ordner.string()).setze("LC_ALL", std::nullopt);
    // LANG alone is left to name the system language, German, while the saved setting says
    // English, so the result shows which of the two answered.
    u.setze("LC_MESSAGES", std::nullopt).setze("LANGUAGE", std::nullopt).setze("LANG", "de_DE");
    schreibe(ordner / "einstellungen.json", R"({"sprache": "en"})");

    u.setze("RWT_SPRACHE", "en");
    EXPECT_EQ(waehle("de"), "de"); // the command line wins
    EXPECT_TRUE(gewaehlt());
    EXPECT_EQ(waehle(std::nullopt), "en");
    u.setze("RWT_SPRACHE", "EN"); // not exactly a code: German, later sources not asked
    EXPECT_EQ(waehle(std::nullopt), "de");
    u.setze("RWT_SPRACHE", ""); // empty counts as unset: the saved setting decides
    EXPECT_EQ(waehle(std::nullopt), "en");
    schreibe(ordner / "einstellungen.json", R"({"sprache": "fr"})");
    EXPECT_EQ(waehle(std::nullopt), "de"); // saved value ignored: system language
    EXPECT_EQ(waehle(""), "de");
}

// A pipe at the settings file's place: everyone who reads the file (the language choice at the
// start, the window) gets the defaults at once instead of waiting for a writer that never comes.
TEST(Produkt, EinstellungsdateiAlsPipeGibtSofortDieVorgaben) {
    namespace fs = std::filesystem;
    using namespace std::chrono_literals;
    Umgebung u;
    const fs::path ordner = fs::path(testhilfe::testordner()) / "daten-pipe";
    u.setze("RWT_DATENORDNER", ordner.string());
    fs::remove_all(ordner);
    fs::create_directories(ordner);
    const fs::path datei = einstellungsdatei();
    EXPECT_EQ(datei, ordner / EINSTELLUNGSDATEI);
    ASSERT_EQ(mkfifo(datei.c_str(), 0600), 0);

    // The reads run in a thread of their own so that this one can time them. The braces fix the
    // order: first the raw content, then the language code.
    auto gelesen = std::async(std::launch::async, [] {
        return std::pair{lies_einstellungsdatei(), gespeichert()};
    });
    // On a hang the test cannot simply return, because the future of std::async waits for its
    // thread when destroyed. Opening a pipe for writing with O_NONBLOCK fails until a reader is
    // there; once it succeeds, closing it again gives that reader an end of file.
    if (gelesen.wait_for(5s) != std::future_status::ready) {
        ADD_FAILURE() << "reading the settings file waits on the pipe";
        // Writers that come and go end each wait, so that the test itself ends.
        while (gelesen.wait_for(50ms) != std::future_status::ready)
            if (const int fd = ::open(datei.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    }
    const auto [inhalt, code] = gelesen.get();
    EXPECT_EQ(inhalt, std::nullopt);
    EXPECT_EQ(code, std::nullopt);
}

// RWT_DATENORDNER is taken literally, without expanding "~" and without a subfolder. Empty counts
// as unset; then XDG_CONFIG_HOME and after it .config under HOME serve as the base, each with the
// program's own subfolder.
TEST(Produkt, Datenordner) {
    Umgebung u;
    u.setze("RWT_DATENORDNER", "~/eigen").setze("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(datenordner(), "~/eigen");
    u.setze("RWT_DATENORDNER", "");
    EXPECT_EQ(datenordner(), "/xdg/Ruckelwacht");
    u.setze("XDG_CONFIG_HOME", std::nullopt).setze("HOME", "/home/x");
    EXPECT_EQ(datenordner(), "/home/x/.config/Ruckelwacht");
    // The version is written out here, so raising it means changing this line too.
    EXPECT_EQ(VERSION, "1.4.1");
    EXPECT_EQ(SUPPORT, EMAIL);
}
