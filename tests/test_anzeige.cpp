#include "rwt/analyse/anzeige.h"
#include "rwt/sprache/sprache.h"

#include "hilfen/sprache_zurueck.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace rwt;
using namespace rwt::analyse;
using erkennung::ART_DOPPELT;
using erkennung::ART_FREEZE;
using erkennung::ART_SCHWARZ;
using erkennung::ART_STANDBILD;
using erkennung::ART_TEILWEISE;
using erkennung::Auswertung;
using erkennung::FreezeGruppe;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();

struct AnzeigeSprache : testhilfe::SpracheZurueck {};

FreezeGruppe spot(std::int64_t start, std::int64_t wiederholungen = 1) {
    FreezeGruppe g;
    g.start = start;
    g.ende = start + wiederholungen;
    g.art = wiederholungen == 1 ? ART_DOPPELT : ART_FREEZE;
    return g;
}

} // namespace

TEST_F(AnzeigeSprache, ZusammenfassungZaehltNurFreezeStellen) {
    sprache::setze("de");
    Auswertung a;
    a.standbilder = {spot(100, 30), spot(300, 40)};
    EXPECT_EQ(zusammenfassung(a), "Keine Freeze Frames");
    a.gruppen = {spot(10)};
    EXPECT_EQ(a.wiederholte_frames(), 1);
    EXPECT_EQ(zusammenfassung(a), "1 Stelle, 1 wiederholter Frame");
    a.gruppen = {spot(10), spot(20, 2), spot(30)};
    EXPECT_EQ(a.wiederholte_frames(), 4);
    EXPECT_EQ(zusammenfassung(a), "3 Stellen, 4 wiederholte Frames");
    sprache::setze("en");
    EXPECT_EQ(zusammenfassung(a), "3 spots, 4 repeated frames");
    a.gruppen = {spot(10)};
    EXPECT_EQ(zusammenfassung(a), "1 spot, 1 repeated frame");
    EXPECT_EQ(zusammenfassung(Auswertung{}), "No freeze frames");
}

TEST_F(AnzeigeSprache, ArtenWerdenUebersetzt) {
    sprache::setze("de");
    EXPECT_EQ(art_name(ART_DOPPELT), "Doppelter Frame");
    EXPECT_EQ(art_name(ART_SCHWARZ), "Schwarzbild");
    EXPECT_EQ(art_name(ART_TEILWEISE), "Teilweiser Freeze");
    sprache::setze("en");
    EXPECT_EQ(art_name(ART_DOPPELT), "Duplicate frame");
    EXPECT_EQ(art_name(ART_FREEZE), "Freeze");
    EXPECT_EQ(art_name(ART_STANDBILD), "Still");
    EXPECT_EQ(art_name(ART_SCHWARZ), "Black");
    EXPECT_EQ(art_name(ART_TEILWEISE), "Partial freeze");
}

TEST_F(AnzeigeSprache, ZahlMitHoechstensZweiDezimalen) {
    struct Fall {
        double wert;
        const char* englisch;
    };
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
        std::string deutsch = f.englisch;
        for (char& c : deutsch)
            if (c == '.') c = ',';
        EXPECT_EQ(zahl(f.wert), deutsch) << f.wert;
    }
}
