// Every output format against a reviewed reference file, byte for byte: a markup change shows as
// a diff to review rather than as a broken fragment assert, and nothing unasserted can regress.
// The references are built from a fixed measured series at a fixed time in German.
//
// To rewrite them after a deliberate change: RWT_REFERENZEN_NEU=1 ./rwt_tests
// --gtest_filter='Referenz*', then review `git diff tests/daten`.
#include "hilfen/ergebnisse.h"
#include "hilfen/sprache_zurueck.h"
#include "rwt/bericht/bericht.h"
#include "rwt/bericht/formate.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/sprache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace rwt;
using testhilfe::gemessen;
using testhilfe::stelle;

namespace {

namespace fs = std::filesystem;

const fs::path ORDNER = fs::path(__FILE__).parent_path() / "daten";

// The program's version stands in the reports; the references hold a placeholder for it.
std::string ohne_version(std::string text) {
    const std::string version(VERSION);
    for (std::size_t i; (i = text.find(version)) != std::string::npos;)
        text.replace(i, version.size(), "@VERSION@");
    return text;
}

std::string lies(const fs::path& datei) {
    std::ifstream ein(datei, std::ios::binary);
    std::ostringstream inhalt;
    inhalt << ein.rdbuf();
    return inhalt.str();
}

// Compares with the reference, or writes it when asked to.
void wie_referenz(const std::string& name, const std::string& text) {
    const fs::path datei = ORDNER / name;
    const std::string ist = ohne_version(text);
    if (const char* neu = std::getenv("RWT_REFERENZEN_NEU"); neu && *neu == '1') {
        fs::create_directories(ORDNER);
        std::ofstream(datei, std::ios::binary) << ist;
        return;
    }
    ASSERT_TRUE(fs::exists(datei)) << datei << " is missing: RWT_REFERENZEN_NEU=1 writes it";
    const std::string soll = lies(datei);
    if (ist == soll) return;
    // The first line that differs, not the whole file.
    std::istringstream a(ist), b(soll);
    std::string za, zb;
    int zeile = 1;
    while (std::getline(a, za) && std::getline(b, zb) && za == zb)
        ++zeile;
    ADD_FAILURE() << name << " differs from its reference at line " << zeile << ":\n  now:  " << za
                  << "\n  then: " << zb << "\n(RWT_REFERENZEN_NEU=1 rewrites it for review)";
}

struct Referenz : testhilfe::SpracheZurueck {
    bericht::Ergebnisse ergebnisse;
    const erkennung::Einstellungen einstellungen{"normal", true};
    std::chrono::system_clock::time_point zeit;

    void SetUp() override {
        sprache::setze("de");
        // The local time of the reports, the same on every machine.
        setenv("TZ", "UTC", 1);
        tzset();
        zeit = std::chrono::system_clock::from_time_t(1'797'336'000); // 15.12.2026 12:00 UTC
        // A file with repeats, a freeze, a bit-identical repeat, a pattern and a still; one that
        // counts in drop frame from an hour with a freeze, a jump and a flash frame; one without
        // a spot; one unreadable.
        ergebnisse.push_back(gemessen("/schnitt/karte1/A001.mp4", 250,
                                      {stelle(20, 21, erkennung::Art::doppelt, 0.25, true),
                                       stelle(60, 62, erkennung::Art::freeze, 1.5),
                                       stelle(100, 101, erkennung::Art::doppelt, 0.4, false, 1),
                                       stelle(125, 126, erkennung::Art::doppelt, 0.4, false, 1)},
                                      {stelle(180, 200, erkennung::Art::standbild, 0.1)}));
        ergebnisse.push_back(testhilfe::umgebaut(
            gemessen("/schnitt/karte2/A001.mp4", 120,
                     {stelle(40, 42), testhilfe::sprung(70, 2), testhilfe::blitz(100, 100)}, {},
                     Bruch(30000, 1001)),
            [](video::Messung& m) { m.info.start_tc = "01:00:00;00"; }));
        ergebnisse.push_back(gemessen("/schnitt/ruhig.mov", 50, {}));
        ergebnisse.push_back(testhilfe::unlesbar("/schnitt/kaputt.mp4", "Keine Videospur"));
    }
    void TearDown() override {
        unsetenv("TZ");
        tzset();
    }
};

} // namespace

// Every format of the table, so that a new one cannot come without its reviewed reference.
TEST_F(Referenz, JedesFormat) {
    const bericht::Auftrag auftrag{ergebnisse, einstellungen, {}, {}, zeit};
    for (const bericht::Ausgabeformat& format : bericht::ausgabeformate()) {
        const std::string name =
            (format.gattung == bericht::Gattung::bericht ? "bericht" : "marker") +
            std::string(format.endung());
        for (const bericht::Ausgabedatei& d : bericht::ausgaben(format, name, auftrag))
            if (d.ausgelassen.empty()) wie_referenz(d.pfad, d.text);
    }
}
