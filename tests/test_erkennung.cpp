#include "hilfen/ruhepegel_referenz.h"
#include "rwt/analyse/anzeige.h"
#include "rwt/erkennung/erkennung.h"
#include "rwt/sprache/sprache.h"

#include "hilfen/sprache_zurueck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>

using namespace rwt;
using namespace rwt::erkennung;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();

struct ErkennungSprache : testhilfe::SpracheZurueck {};

std::vector<std::int64_t> wo(const std::vector<bool>& v) {
    std::vector<std::int64_t> k;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i]) k.push_back(static_cast<std::int64_t>(i));
    return k;
}

bool gleich_oder_beide_nan(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

bool bitgleich(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The evaluation's series from plain ones; the flags must outlive the call.
Reihen reihen_aus(std::span<const double> s, const std::vector<bool>& identisch,
                  const std::vector<bool>& schwarz, const std::vector<bool>& keyframe,
                  std::span<const double> mittel = {}) {
    Reihen r;
    r.aenderung = s;
    r.identisch = &identisch;
    r.schwarz = &schwarz;
    r.keyframe = &keyframe;
    r.mittel = mittel;
    return r;
}

// Deterministic values in [a, b], the same on every platform.
struct Zufall {
    std::mt19937 gen;
    explicit Zufall(unsigned saat) : gen(saat) {}
    double operator()(double a, double b) { return a + (b - a) * (gen() / 4294967295.0); }
    unsigned ganz(unsigned bis) { return gen() % bis; }
};

// A measured series built by hand: the first change is infinite, as in every measurement; the
// whole-picture difference follows the block change at a quarter of it unless set apart.
struct Reihe {
    std::vector<double> s, mittel;
    std::vector<bool> identisch, schwarz, keyframe;
    Bruch fps{25};

    static Reihe bewegt(std::size_t n, double bewegung = 20.0, Bruch fps = Bruch{25}) {
        Reihe r;
        r.s.assign(n, bewegung);
        r.mittel.assign(n, bewegung / 4);
        r.s[0] = r.mittel[0] = INF;
        r.identisch.assign(n, false);
        r.schwarz.assign(n, false);
        r.keyframe.assign(n, false);
        r.fps = fps;
        return r;
    }
    Reihe& setze(std::size_t von, std::size_t anzahl, double wert) {
        for (std::size_t k = von; k < von + anzahl; ++k) {
            s[k] = wert;
            mittel[k] = wert / 4;
        }
        return *this;
    }
    Reihe& setze(std::size_t k, double wert) { return setze(k, 1, wert); }
    // A lossy repeat: its largest block changes by `wert`, but the encoder predicted the
    // picture from its twin and coded almost nothing, so the whole picture barely changes.
    Reihe& wiederhole(std::size_t k, double wert) {
        s[k] = wert;
        mittel[k] = 0.01;
        return *this;
    }
    Auswertung aus(std::string_view stufe = "normal") const {
        std::optional<std::span<const double>> teil, weg;
        if (!grossteil.empty()) teil = grossteil;
        if (!verschiebung.empty()) weg = verschiebung;
        Reihen r = reihen_aus(s, identisch, schwarz, keyframe, mittel);
        if (teil) r.grossteil = *teil;
        if (weg) r.verschiebung = *weg;
        return werte_aus(r, fps, Einstellungen{std::string(stufe), false});
    }

    // The global displacement in pixels, where a test gives one: `bewegung` everywhere.
    std::vector<double> verschiebung;
    Reihe& verschoben(double bewegung) {
        verschiebung.assign(s.size(), bewegung);
        verschiebung[0] = INF;
        return *this;
    }

    // The change of most of the picture, where it differs from the largest block's: footage
    // under graphics that move by `grafik` on every frame.
    std::vector<double> grossteil;
    static Reihe unter_grafik(std::size_t n, double footage, double grafik = 80.0) {
        Reihe r = bewegt(n, grafik);
        r.grossteil.assign(n, footage);
        r.grossteil[0] = INF;
        return r;
    }
    // The footage alone repeats at k: most of the picture barely changes, the graphics go on.
    Reihe& teilweise(std::size_t k, double wert = 0.2) {
        grossteil[k] = wert;
        return *this;
    }
};

// 50p footage made from 25p material by doubling, as a lossy codec delivers it: every second
// frame repeats its predecessor but measures a small change instead of zero.
Reihe verdoppelt_verlustbehaftet(std::size_t n, unsigned saat) {
    Zufall z(saat);
    Reihe r = Reihe::bewegt(n, 0.0, Bruch{50});
    for (std::size_t k = 1; k < n; ++k) {
        const bool neu = k % 2 == 1;
        r.s[k] = neu ? z(60, 130) : z(0.8, 4.5);
        r.mittel[k] = neu ? z(3, 7) : z(0.01, 0.2);
    }
    return r;
}

// 23.976 material in 59.94 by a 2:3 cadence: new, repeat, new, repeat, repeat.
Reihe kadenz_2_3(std::size_t n, unsigned saat) {
    Zufall z(saat);
    Reihe r = Reihe::bewegt(n, 0.0, Bruch{60000, 1001});
    for (std::size_t k = 1; k < n; ++k) {
        const std::size_t phase = (k - 1) % 5;
        const bool neu = phase == 0 || phase == 2;
        r.s[k] = neu ? z(60, 130) : z(0.8, 4.5);
        r.mittel[k] = neu ? z(3, 7) : z(0.01, 0.2);
    }
    return r;
}

Stelle spot(std::int64_t start, std::int64_t wiederholungen = 1) {
    Stelle g;
    g.start = start;
    g.ende = start + wiederholungen;
    g.art = wiederholungen == 1 ? Art::doppelt : Art::freeze;
    return g;
}

std::vector<Stelle> spots(std::initializer_list<std::int64_t> starts) {
    std::vector<Stelle> g;
    for (auto s : starts)
        g.push_back(spot(s));
    return g;
}

} // namespace

// ---- Levels, records and texts ----

TEST(Empfindlichkeit, TabelleInDieserReihenfolgeUndUnbekannteSchluesselGebenNormal) {
    ASSERT_EQ(EMPFINDLICHKEITEN.size(), 3u);
    // What each level demands of a jump.
    const Sprungregel sprung[] = {
        {3.0, 0.2, 0.5, 0.2, 3.0, 0.2, 1.8, 16, 0.8, 0.15, 0.2, 1.8, 1.8, 2.0},
        {2.0, 0.3, 0.35, 0.3, 2.0, 0.3, 1.7, 12, 0.7, 0.25, 0.3, 1.6, 1.65, 1.8},
        {1.5, 0.4, 0.25, 0.35, 1.5, 0.4, 1.6, 8, 0.6, 0.25, 0.3, 1.45, 1.5, 1.6}};
    EXPECT_EQ(EMPFINDLICHKEITEN[0], (Empfindlichkeit{"gering", "Gering – nur eindeutige Fälle", 2.5,
                                                     0.3, 10.0, 0.7, 0.5, sprung[0]}));
    EXPECT_EQ(EMPFINDLICHKEITEN[1], (Empfindlichkeit{"normal", "Normal (empfohlen)", 4.0, 0.4, 6.0,
                                                     0.5, 1.0, sprung[1]}));
    EXPECT_EQ(EMPFINDLICHKEITEN[2], (Empfindlichkeit{"hoch", "Hoch – auch fragliche Stellen", 6.0,
                                                     0.5, 3.0, 0.35, 2.0, sprung[2]}));

    EXPECT_EQ(empfindlichkeit("hoch").t_gleich, 6.0);
    EXPECT_EQ(empfindlichkeit("hoch").anschluss, 0.35);
    EXPECT_EQ(empfindlichkeit("gering"), EMPFINDLICHKEITEN[0]);
    for (const char* fremd : {"HOCH", "", "mittel", "normal "})
        EXPECT_EQ(empfindlichkeit(fremd), EMPFINDLICHKEITEN[1]) << fremd;
    EXPECT_NE(EMPFINDLICHKEITEN[0], EMPFINDLICHKEITEN[1]);
}

TEST(Einstellungen, GleichheitUeberBeideFelder) {
    EXPECT_EQ((Einstellungen{"hoch", true}), (Einstellungen{"hoch", true}));
    EXPECT_NE((Einstellungen{"hoch", true}), (Einstellungen{"hoch", false}));
    EXPECT_NE((Einstellungen{"hoch", true}), (Einstellungen{"normal", true}));
    EXPECT_EQ(Einstellungen{}, (Einstellungen{"normal", false}));
}

TEST(Stelle, AbgeleiteteWerte) {
    Stelle g = spot(10);
    EXPECT_EQ(g.frames(), 2);
    EXPECT_EQ(g.wiederholungen(), 1);
    g.ende = 12;
    EXPECT_EQ(g.frames(), 3);
    EXPECT_EQ(g.wiederholungen(), 2);
    EXPECT_FALSE(g.standbild());
    g.art = Art::standbild;
    EXPECT_TRUE(g.standbild());
    g.art = Art::schwarz;
    EXPECT_TRUE(g.standbild());
}

TEST_F(ErkennungSprache, StufenWerdenUebersetzt) {
    sprache::setze("en");
    EXPECT_EQ(sprache::t(EMPFINDLICHKEITEN[0].titel), "Low – clear cases only");
    EXPECT_EQ(sprache::t(EMPFINDLICHKEITEN[1].titel), "Normal (recommended)");
    EXPECT_EQ(sprache::t(EMPFINDLICHKEITEN[2].titel), "High – including doubtful spots");
}

// ---- Neighbour medians, dips and cuts ----

TEST(NachbarMedian, DreiPositionenJeSeiteOhneErsatzFuerFehlende) {
    const std::vector<double> w = {1, 2, 3, 4, 5, 6, 7};
    auto [vor, nach] = _nachbar_median(w);
    EXPECT_TRUE(std::isnan(vor[0]));
    EXPECT_EQ(vor[1], 1.0);
    EXPECT_EQ(vor[2], 1.5);
    EXPECT_EQ(vor[3], 2.0);
    EXPECT_EQ(vor[6], 5.0);
    EXPECT_EQ(nach[0], 3.0);
    EXPECT_EQ(nach[4], 6.5);
    EXPECT_EQ(nach[5], 7.0);
    EXPECT_TRUE(std::isnan(nach[6]));

    // A missing value is left out, not replaced by one further away; infinity is a value.
    const std::vector<double> m = {100, 9, NAN_, 1, 50, NAN_, NAN_, NAN_, INF};
    auto [v2, n2] = _nachbar_median(m);
    EXPECT_EQ(v2[4], 5.0);          // 9 and 1, not 100
    EXPECT_TRUE(std::isnan(n2[4])); // not the value four positions on
    EXPECT_EQ(n2[7], INF);
    EXPECT_EQ(v2[1], 100.0);
}

TEST(Dellen, EinDrittelDesGroesserenEndlichenNachbarn) {
    struct Fall {
        std::vector<double> s;
        std::vector<std::int64_t> dellen;
    };
    const Fall faelle[] = {
        {{INF, 30, 10, 30}, {2}},                 // equality counts
        {{INF, 30, 10.01, 30}, {}},               //
        {{INF, 5, 30}, {1}},                      // after the infinite start: the right side alone
        {{INF, 11, 30}, {}},                      //
        {{30, 10}, {1}},                          // the last position: the left side alone
        {{NAN_, 3, NAN_}, {}},                    // no finite neighbour
        {{5}, {}},                                // no neighbour at all
        {{30, NAN_, 30, INF, 1}, {}},             // missing and infinite values are never dips
        {{9, 1, 30}, {1}},                        // the larger neighbour decides
        {{0, 0, 0}, {0, 1, 2}},                   // zero beside zero: 0 <= 0
        {{INF, 80, 2, 90, 3, 1, 100}, {2, 4, 5}}, // a 2:3 cadence: every repeat is a dip
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(wo(_dellen(f.s)), f.dellen) << ::testing::PrintToString(f.s);

    const Reihe d = verdoppelt_verlustbehaftet(400, 7);
    const std::vector<bool> dd = _dellen(d.s);
    for (std::size_t k = 1; k < d.s.size(); ++k)
        EXPECT_EQ(dd[k], k % 2 == 0) << k;
}

TEST(Schnitte, GrenzfaelleDesSchnitttests) {
    // Steady motion 20 (whole picture 5) with one large change at position 10.
    auto fall = [](double block, double ganz) {
        Reihe r = Reihe::bewegt(20);
        r.s[10] = block;
        r.mittel[10] = ganz;
        return wo(schnitte(r.s, std::span<const double>(r.mittel)));
    };
    EXPECT_EQ(fall(80, 15.0), (std::vector<std::int64_t>{10})); // exactly 3 × the medians
    EXPECT_EQ(fall(80, 14.5), (std::vector<std::int64_t>{}));   // 2.9 ×
    EXPECT_EQ(fall(8.0, 40), (std::vector<std::int64_t>{10}));
    EXPECT_EQ(fall(7.99, 40), (std::vector<std::int64_t>{}));
    EXPECT_EQ(fall(INF, 40), (std::vector<std::int64_t>{})); // non-finite: added by werte_aus
    EXPECT_EQ(fall(80, NAN_), (std::vector<std::int64_t>{}));

    // Whole-picture change below 2.0 never counts, even against a quiet neighbourhood.
    Reihe leise = Reihe::bewegt(20, 1.5);
    leise.s[10] = 80;
    leise.mittel[10] = 1.99;
    EXPECT_TRUE(wo(schnitte(leise.s, std::span<const double>(leise.mittel))).empty());
}

TEST(Schnitte, StillstehendeNachbarnZaehlenNicht) {
    // All three neighbours on both sides still: no median, never a cut.
    Reihe r = Reihe::bewegt(20, 0.5);
    r.s[10] = 100;
    r.mittel[10] = 60;
    EXPECT_TRUE(wo(schnitte(r.s, std::span<const double>(r.mittel))).empty());

    // Near the start with three still frames after it: the one earlier frame alone decides.
    Reihe a = Reihe::bewegt(10, 0.5);
    a.s[1] = 30; // not a dip beside the 80
    a.mittel[1] = 5;
    a.s[2] = 80;
    a.mittel[2] = 15;
    EXPECT_EQ(wo(schnitte(a.s, std::span<const double>(a.mittel))), (std::vector<std::int64_t>{2}));
    a.mittel[2] = 14.9;
    EXPECT_TRUE(wo(schnitte(a.s, std::span<const double>(a.mittel))).empty());

    // Without whole-picture differences the block change itself must stick out.
    std::vector<double> s(20, 20.0);
    s[0] = INF;
    s[10] = 60;
    EXPECT_EQ(wo(schnitte(s)), (std::vector<std::int64_t>{10}));
    s[10] = 59.9;
    EXPECT_TRUE(wo(schnitte(s)).empty());
}

TEST(Schnitte, VerlustbehafteteWiederholungenSindKeineSchnitte) {
    const Reihe r = verdoppelt_verlustbehaftet(600, 11);
    EXPECT_TRUE(wo(schnitte(r.s, std::span<const double>(r.mittel))).empty());

    // Masking only the frames at most 1.0 would have turned many new pictures into cuts.
    std::vector<bool> nur_still(r.s.size());
    for (std::size_t k = 0; k < r.s.size(); ++k)
        nur_still[k] = r.s[k] <= 1.0;
    const std::vector<bool> alt = _ragt_heraus(r.mittel, 3.0, 2.0, nur_still);
    std::size_t falsch = 0;
    for (std::size_t k = 0; k < r.s.size(); ++k)
        falsch += alt[k] && r.s[k] >= 8.0;
    EXPECT_GT(falsch, r.s.size() / 4);

    // A real cut inside such footage is still found.
    Reihe c = verdoppelt_verlustbehaftet(200, 12);
    c.s[101] = 150;
    c.mittel[101] = 40;
    EXPECT_EQ(wo(schnitte(c.s, std::span<const double>(c.mittel))),
              (std::vector<std::int64_t>{101}));
}

// ---- Quantile and motion level ----

TEST(Quantil, ZweiseitigeInterpolationBitGenau) {
    struct Fall {
        std::vector<double> zeile;
        double quantil;
        double erwartet;
    };
    const Fall faelle[] = {
        // N = 4, q = 0.25: h = 0.75, so b − (b − a)·0.25; the one-sided form gives ...49999
        {{117.17, NAN_, 300, 49.54, 200}, 25, 100.2625},
        // N = 3: h = 0.5, so b − (b − a)·0.5, not the plain mean 50.8
        {{96.2, 5.4, 500}, 25, 50.800000000000004},
        // N = 5: x1 exactly
        {{5, 4, 3, 2, 1}, 25, 2.0},
        {{7}, 25, 7.0},
        {{NAN_, NAN_}, 25, NAN_},
        {{10, 20, 40}, 25, 15.0},
        {{1, 2, 3, 4}, 50, 2.5},
        {{1, 2, 3, 4}, 0, 1.0},
        {{1, 2, 3, 4}, 100, 4.0},
        {{2, 2, 2, 9}, 25, 2.0},
    };
    for (const Fall& f : faelle) {
        const double q = _quantil_zeilen(f.zeile, f.zeile.size(), f.quantil).at(0);
        EXPECT_TRUE(bitgleich(q, f.erwartet) || (std::isnan(q) && std::isnan(f.erwartet)))
            << ::testing::PrintToString(f.zeile) << " → " << q;
    }
    // Rows are independent: a matrix of three rows.
    const std::vector<double> matrix = {1, 2, 3, NAN_, NAN_, 20, 10, 40, 30, NAN_, NAN_, NAN_};
    const std::vector<double> q = _quantil_zeilen(matrix, 4, 25);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0], 1.5);
    EXPECT_EQ(q[1], 15.0);
    EXPECT_EQ(q[2], 30.0);
}

TEST(Ruhepegel, KurzeReihenUndFenstermitteZweiGegenDrei) {
    EXPECT_TRUE(ruhepegel({}, {}, 25, 1.0).first.empty());
    auto [l1, r1] = ruhepegel(std::vector<double>{20.0}, {false}, 25, 1.0);
    ASSERT_EQ(l1.size(), 1u);
    EXPECT_TRUE(std::isnan(l1[0]) && std::isnan(r1[0]));

    // Position 3 sees 2 counting positions on the left, position 4 sees 3.
    const std::vector<double> s = {INF, 10, 20, 40, 0.5, 30};
    const std::vector<bool> schnitt = {true, false, false, false, false, false};
    auto [links, rechts] = ruhepegel(s, schnitt, 5, 1.0);
    EXPECT_TRUE(std::isnan(links[3]));
    EXPECT_EQ(links[4], 15.0);
    EXPECT_EQ(links[5], 15.0);  // 0.5 is not motion
    EXPECT_EQ(rechts[0], 17.5); // 10, 20, 30, 40 (the still one left out): 20 − 10 × 0.25
    EXPECT_TRUE(std::isnan(rechts[2]));
}

TEST(Ruhepegel, NurDieselbeEinstellungUndNurEchteBewegung) {
    // A shot of motion 10, a cut at 10, a shot of motion 50.
    std::vector<double> s(30, 50.0);
    for (std::size_t k = 1; k < 10; ++k)
        s[k] = 10.0;
    s[0] = INF;
    s[10] = 120;
    std::vector<bool> schnitt(30);
    schnitt[0] = schnitt[10] = true;
    auto [links, rechts] = ruhepegel(s, schnitt, 25, 1.0);
    for (std::size_t k : {10u, 11u, 12u, 13u})
        EXPECT_TRUE(std::isnan(links[k])) << k;
    EXPECT_EQ(links[14], 50.0);
    EXPECT_EQ(rechts[5], 10.0); // never the next shot
    EXPECT_TRUE(std::isnan(rechts[9]));
    EXPECT_EQ(rechts[10], 50.0);

    // A change of exactly t_still is not motion; just above it is.
    std::vector<double> genau = {INF, 1.0, 1.0, 1.0, 1.0};
    EXPECT_TRUE(std::isnan(ruhepegel(genau, {true}, 5, 1.0).first[4]));
    genau = {INF, 1.5, 1.5, 1.5, 1.0};
    EXPECT_EQ(ruhepegel(genau, {true}, 5, 1.0).first[4], 1.5);
}

TEST(Ruhepegel, VerdoppeltesMaterialHatDenPegelDerNeuenBilder) {
    const Reihe r = verdoppelt_verlustbehaftet(600, 3);
    std::vector<bool> schnitt = schnitte(r.s, std::span<const double>(r.mittel));
    schnitt[0] = true;
    auto [links, rechts] = ruhepegel(r.s, schnitt, 50, 1.0);
    for (std::size_t k = 10; k < r.s.size() - 10; ++k) {
        const double pegel = std::fmin(links[k], rechts[k]);
        EXPECT_GE(pegel, 60.0) << k; // only new pictures feed it, never the repeats
        EXPECT_LE(pegel, 100.0) << k;
    }
}

TEST(Ruhepegel, GleichDerEinfachenFenstersortierung) {
    Zufall z(2024);
    for (int runde = 0; runde < 400; ++runde) {
        const std::size_t n = z.ganz(400);
        std::vector<double> s(n);
        std::vector<bool> schnitt(n);
        const bool gestuft = z.ganz(2) == 0; // coarse values give many equal ones
        const unsigned fehlend = z.ganz(2) ? 20 : 400;
        const unsigned schnitte = std::vector<unsigned>{3, 30, 300, 100000}[z.ganz(4)];
        for (std::size_t k = 0; k < n; ++k) {
            const unsigned art = z.ganz(18);
            if (z.ganz(fehlend) == 0)
                s[k] = z.ganz(2) ? NAN_ : INF;
            else if (art <= 2)
                s[k] = z(0, 2); // still or nearly
            else if (art <= 4)
                s[k] = z(0.5, 4.5); // lossy repeats, mostly dips
            else
                s[k] = gestuft ? std::floor(z(5, 12)) : z(5, 40);
            schnitt[k] = z.ganz(schnitte) == 0 || !std::isfinite(s[k]);
        }
        if (n > 0 && z.ganz(3) != 0) s[0] = INF;
        const auto fenster = static_cast<std::int64_t>(z.ganz(70));
        const double t_still = z.ganz(2) ? 1.0 : 2.0;
        const double quantil = std::vector<double>{25, 25, 0, 50, 37.5, 100}[z.ganz(6)];
        const auto [l, r] = ruhepegel(s, schnitt, fenster, t_still, quantil);
        const auto [lr, rr] = testhilfe::ruhepegel_referenz(s, schnitt, fenster, t_still, quantil);
        ASSERT_EQ(l.size(), n);
        for (std::size_t k = 0; k < n; ++k) {
            ASSERT_TRUE(gleich_oder_beide_nan(l[k], lr[k]))
                << "round " << runde << " links " << k << ": " << l[k] << " vs " << lr[k];
            ASSERT_TRUE(gleich_oder_beide_nan(r[k], rr[k]))
                << "round " << runde << " rechts " << k << ": " << r[k] << " vs " << rr[k];
        }
    }
}

TEST(Ruhepegel, GleichDerEinfachenFenstersortierungUeberBlockgrenzen) {
    // Longer than one block of the plain method, with a window as wide as at 60 fps.
    Zufall z(77);
    const std::size_t n = 45000;
    std::vector<double> s(n);
    std::vector<bool> schnitt(n);
    for (std::size_t k = 0; k < n; ++k) {
        s[k] = z.ganz(10) == 0 ? z(0, 3) : std::round(z(8, 30) * 4) / 4;
        schnitt[k] = z.ganz(250) == 0;
    }
    s[0] = INF;
    schnitt[0] = true;
    const auto [l, r] = ruhepegel(s, schnitt, 60, 1.0);
    const auto [lr, rr] = testhilfe::ruhepegel_referenz(s, schnitt, 60, 1.0);
    for (std::size_t k = 0; k < n; ++k) {
        ASSERT_TRUE(gleich_oder_beide_nan(l[k], lr[k])) << k;
        ASSERT_TRUE(gleich_oder_beide_nan(r[k], rr[k])) << k;
    }
}

// ---- Evaluation ----

TEST(Auswertung, EinzelneUndDoppelteWiederholungInBewegung) {
    const Auswertung eins = Reihe::bewegt(100).setze(50, 0.5).aus();
    ASSERT_EQ(eins.gruppen.size(), 1u);
    const Stelle& g = eins.gruppen[0];
    EXPECT_EQ(g.start, 49);
    EXPECT_EQ(g.ende, 50);
    EXPECT_EQ(g.art, Art::doppelt);
    EXPECT_EQ(g.frames(), 2);
    EXPECT_EQ(g.abweichung, 0.5);
    EXPECT_FALSE(g.bit_identisch);
    EXPECT_FALSE(g.schwarz);
    EXPECT_EQ(g.muster, 0);
    EXPECT_TRUE(eins.standbilder.empty());
    EXPECT_EQ(wo(eins.wiederholt), (std::vector<std::int64_t>{50}));
    EXPECT_EQ(wo(*eins.schnitte), (std::vector<std::int64_t>{0}));
    EXPECT_EQ(eins.schwelle[50], 4.0); // min(max(4, 20/10), 0.4 × 20)
    EXPECT_EQ(eins.wiederholt.size(), 100u);
    EXPECT_FALSE(eins.effektive_fps);

    Reihe zwei_r = Reihe::bewegt(100).setze(50, 2, 0.0);
    zwei_r.identisch[50] = zwei_r.identisch[51] = true;
    const Auswertung zwei = zwei_r.aus();
    ASSERT_EQ(zwei.gruppen.size(), 1u);
    EXPECT_EQ(zwei.gruppen[0].art, Art::freeze);
    EXPECT_EQ(zwei.gruppen[0].frames(), 3);
    EXPECT_EQ(zwei.gruppen[0].abweichung, 0.0);
    EXPECT_TRUE(zwei.gruppen[0].bit_identisch);
}

TEST(Auswertung, DreiWiederholungenSindEinStandbild) {
    const Auswertung a = Reihe::bewegt(100).setze(50, 3, 0.5).aus();
    EXPECT_TRUE(a.gruppen.empty());
    ASSERT_EQ(a.standbilder.size(), 1u);
    EXPECT_EQ(a.standbilder[0].start, 49);
    EXPECT_EQ(a.standbilder[0].ende, 52);
    EXPECT_EQ(a.standbilder[0].frames(), 4);
    EXPECT_EQ(a.standbilder[0].art, Art::standbild);
}

TEST(Auswertung, ObergrenzenJeStufe) {
    struct Fall {
        double bewegung, wert;
        const char* stufe;
        bool gefunden;
    };
    const Fall faelle[] = {
        {20, 5.0, "normal", false}, // above t_gleich, and 20/10 does not lift it
        {20, 5.0, "hoch", true},    // t_gleich 6, 0.5 × 20 = 10
        {20, 4.0, "normal", true},  {20, 4.0, "gering", false}, // t_gleich 2.5
        {62, 5.4, "normal", true}, // a lossy repeat: strong motion lifts the ceiling to 6.2
        {62, 6.3, "normal", false}, {62, 6.2, "normal", true},
        {100, 9.9, "gering", true}, // max(2.5, 10) = 10 and 0.3 × 100 = 30
        {8, 3.2, "normal", true},   // 0.4 × 8 is the lower ceiling here
        {8, 3.5, "normal", false},
    };
    for (const Fall& f : faelle) {
        const Auswertung a = Reihe::bewegt(100, f.bewegung).wiederhole(50, f.wert).aus(f.stufe);
        EXPECT_EQ(a.gruppen.size(), f.gefunden ? 1u : 0u)
            << f.wert << " in " << f.bewegung << " at " << f.stufe;
    }
    const Auswertung a = Reihe::bewegt(100, 62).setze(50, 5.4).aus();
    EXPECT_DOUBLE_EQ(a.schwelle[50], 6.2);
    EXPECT_EQ(a.schwelle[20], 62.0 / 10);
}

TEST(Auswertung, NurWoSichDasBildImGanzenKaumAendert) {
    // Motion 20 with a whole-picture change of 5. A frame in which the camera nearly stops
    // changes by 3 in its largest block, like a lossy repeat, but by 1 all over; a repeat that
    // the encoder predicted changes by 0.01 all over.
    struct Fall {
        const char* was;
        double mittel50;
        bool keyframe50;
        double s51, mittel51;
        std::vector<std::pair<std::int64_t, std::int64_t>> stellen;
    };
    const Fall faelle[] = {
        {"slow frame", 1.0, false, 20, 5, {}},
        {"lossy repeat", 0.01, false, 20, 5, {{49, 50}}},
        {"repeat on a key frame, coded all over again", 1.0, true, 20, 5, {{49, 50}}},
        {"slow frame, then a repeat", 1.0, false, 2.0, 0.01, {{50, 51}}},
        {"repeat, then a slow frame", 0.01, false, 3.0, 1.0, {{49, 50}}},
    };
    for (const Fall& f : faelle) {
        for (const char* stufe : {"normal", "hoch"}) {
            Reihe r = Reihe::bewegt(100);
            r.s[50] = 3.0;
            r.mittel[50] = f.mittel50;
            r.keyframe[50] = f.keyframe50;
            r.s[51] = f.s51;
            r.mittel[51] = f.mittel51;
            std::vector<std::pair<std::int64_t, std::int64_t>> stellen;
            for (const Stelle& g : r.aus(stufe).gruppen)
                stellen.emplace_back(g.start, g.ende);
            EXPECT_EQ(stellen, f.stellen) << f.was << " at " << stufe;
        }
    }
    // Without whole-picture changes the largest block alone decides, as before.
    Reihe ohne = Reihe::bewegt(100).setze(50, 3.0);
    const Auswertung a = werte_aus(reihen_aus(ohne.s, ohne.identisch, ohne.schwarz, ohne.keyframe),
                                   ohne.fps, Einstellungen{"normal", false});
    ASSERT_EQ(a.gruppen.size(), 1u);
    EXPECT_EQ(a.gruppen[0].start, 49);
}

TEST(Lage, StillstandBewegungOderUnklar) {
    // Each case: the displacement of a frame between two neighbours, in pixels.
    struct Fall {
        double vor, mitte, nach;
        Lage lage;
    };
    const Fall faelle[] = {
        {0.06, 0.008, 0.05, Lage::steht},     // film grain or a small subject around a repeat
        {2.0, 0.05, 1.5, Lage::steht},        // a pan around a lossy repeat
        {0.4, 0.05, 0.3, Lage::unbekannt},    // a subject turning round, or a blended repeat
        {5.5, 0.4, 5.0, Lage::unbekannt},     // a handheld step of a pixel, estimated short
        {5.5, 2.5, 5.0, Lage::bewegt},        // a handheld camera that nearly stops
        {0.06, 0.002, 0.001, Lage::steht},    // the first frame of a freeze: its twin follows
        {NAN_, 0.001, NAN_, Lage::unbekannt}, // no neighbour to judge against
    };
    for (const Fall& f : faelle) {
        const std::vector<double> v{f.vor, f.mitte, f.nach};
        EXPECT_EQ(_lage(v)[1], f.lage) << f.vor << " " << f.mitte << " " << f.nach;
    }
    EXPECT_EQ(_lage(std::vector<double>{INF, 0.0})[0], Lage::unbekannt);
}

TEST(Auswertung, VerschiebungEntscheidetObSichDasBildBewegtHat) {
    // A repeat moves by a few thousandths of a pixel while the frames beside it move: that
    // decides where the whole-picture change cannot (grain or a static background coded again
    // on the repeat), and it keeps a frame that moved from counting as a repeat.
    struct Fall {
        const char* was;
        double s, mittel, weg; // at position 50; around it 20, 5 and `umher`
        double umher;
        double s49;                          // the change into the held frame
        std::vector<std::int64_t> mit, ohne; // spot starts with and without the displacement
    };
    const std::vector<Fall> faelle{
        // Grain recoded on the repeat of a film scan: the whole picture changes by 0.4 of its
        // neighbours, yet nothing moved.
        {"Filmkorn", 2.0, 2.0, 0.001, 0.02, 20.0, {49}, {}},
        // A handheld camera that nearly stops: small and, once encoded, hardly changed as a
        // whole, but it moved by half of its neighbours.
        {"Handkamera", 2.0, 0.01, 2.5, 5.5, 20.0, {}, {49}},
        // In between the estimate cannot tell, and the whole-picture change decides as before:
        // here the frame changed all over, so it is no repeat.
        {"unklar", 2.0, 2.0, 0.5, 5.5, 20.0, {}, {}},
        // Coding noise above every absolute ceiling on a repeat that neither moved nor changed
        // as a whole.
        {"ueber der Decke", 6.5, 0.05, 0.002, 0.8, 20.0, {49}, {}},
        // A blended repeat whose estimate cannot tell, above the ceiling: the whole picture
        // barely changed, and that decides as it does for the run.
        {"unklar ueber der Decke", 4.75, 0.3, 0.07, 0.75, 20.0, {49}, {}},
        // The frame before is slower than half the motion level, but still visibly moving.
        {"langsamer Nachbar", 1.0, 0.01, 0.001, 0.8, 9.0, {49}, {}},
    };
    for (const Fall& f : faelle) {
        Reihe r = Reihe::bewegt(100);
        r.setze(49, f.s49);
        r.s[50] = f.s;
        r.mittel[50] = f.mittel;
        auto starts = [](const Auswertung& a) {
            std::vector<std::int64_t> v;
            for (const Stelle& g : a.gruppen)
                v.push_back(g.start);
            return v;
        };
        EXPECT_EQ(starts(r.aus()), f.ohne) << f.was;
        r.verschoben(f.umher).verschiebung[50] = f.weg;
        const Auswertung a = r.aus();
        EXPECT_EQ(starts(a), f.mit) << f.was;
        for (const Stelle& g : a.gruppen)
            EXPECT_EQ(g.art, Art::doppelt) << f.was;
    }
}

TEST(Auswertung, VerdoppeltMitLangsamerBewegungUeberDieVerschiebung) {
    // 25p doubled to 50p over slow motion, as HEVC codes it: the repeats measure 3 to 5.5 against
    // 14 to 20 in their largest block and change the whole picture by up to a quarter of the new
    // pictures (the encoder codes the background again). They did not move: every repeat is
    // found, as one pattern of the source rate.
    Zufall z(7);
    Reihe r = Reihe::bewegt(400, 0.0, Bruch{50});
    r.verschoben(0.6);
    for (std::size_t k = 1; k < r.s.size(); ++k) {
        const bool neu = k % 2 == 1;
        r.s[k] = neu ? z(14, 20) : z(3, 5.5);
        r.mittel[k] = neu ? z(2.5, 3) : z(0.3, 0.6);
        r.verschiebung[k] = neu ? z(0.4, 0.8) : z(0.0, 0.02);
    }
    const Auswertung a = r.aus();
    EXPECT_EQ(a.gruppen.size(), 199u);
    ASSERT_EQ(a.muster.size(), 1u);
    EXPECT_DOUBLE_EQ(a.muster[0].quell_fps, 25.0);
    r.verschiebung.clear();
    EXPECT_LT(r.aus().gruppen.size(), 20u); // without it, only the frames that look lossless
}

TEST(Auswertung, AnschlussUndMindestbewegung) {
    // The change right after the repeat is only 9, below 0.5 × 20.
    const Auswertung schwach = Reihe::bewegt(100).setze(50, 0.5).setze(51, 9).aus();
    EXPECT_EQ(wo(schwach.wiederholt), (std::vector<std::int64_t>{50}));
    EXPECT_TRUE(schwach.gruppen.empty());
    EXPECT_TRUE(schwach.standbilder.empty());
    EXPECT_EQ(Reihe::bewegt(100).setze(50, 0.5).setze(51, 10).aus().gruppen.size(), 1u);

    // The repeat's own change may not exceed faktor × the smaller framing change.
    EXPECT_TRUE(Reihe::bewegt(100, 12).wiederhole(50, 4.0).setze(49, 9).aus().gruppen.empty());
    EXPECT_EQ(Reihe::bewegt(100, 12).wiederhole(50, 4.0).setze(49, 10).aus().gruppen.size(), 1u);

    // Motion of 5.9 is no moving passage: nothing repeats there.
    Reihe langsam = Reihe::bewegt(200, 5.9);
    for (std::size_t k = 20; k < 200; k += 20)
        langsam.setze(k, 0.0);
    const Auswertung l = langsam.aus();
    EXPECT_TRUE(wo(l.wiederholt).empty());
    EXPECT_TRUE(l.gruppen.empty());
    for (double w : l.schwelle)
        EXPECT_EQ(w, 0.0);
    Reihe gerade = Reihe::bewegt(200, 6.0);
    gerade.setze(100, 0.0);
    EXPECT_EQ(gerade.aus().gruppen.size(), 1u);
}

TEST(Auswertung, WiederholungDirektNachSchnittUndNachUnendlich) {
    Reihe r = Reihe::bewegt(100);
    r.s[40] = 80;
    r.mittel[40] = 40;
    r.setze(41, 0.5);
    const Auswertung a = r.aus();
    EXPECT_EQ(wo(*a.schnitte), (std::vector<std::int64_t>{0, 40}));
    ASSERT_EQ(a.gruppen.size(), 1u);
    EXPECT_EQ(a.gruppen[0].start, 40);

    // A change of picture size (infinite change) or a missing value starts a new shot; the spot
    // right after it is framed by the following change alone.
    for (double bruch : {INF, NAN_}) {
        Reihe b = Reihe::bewegt(100);
        b.s[40] = b.mittel[40] = bruch;
        b.setze(41, 0.5);
        const Auswertung ab = b.aus();
        EXPECT_EQ(wo(*ab.schnitte), (std::vector<std::int64_t>{0, 40}));
        ASSERT_EQ(ab.gruppen.size(), 1u) << bruch;
        EXPECT_EQ(ab.gruppen[0].start, 40);
        EXPECT_EQ(ab.gruppen[0].abweichung, 0.5);
    }

    // The first frame holds a repeat at position 1.
    const Auswertung erst = Reihe::bewegt(100).setze(1, 0.5).aus();
    ASSERT_EQ(erst.gruppen.size(), 1u);
    EXPECT_EQ(erst.gruppen[0].start, 0);

    // A repeat at the very end has nothing after it to demand.
    const Auswertung ende = Reihe::bewegt(100).setze(99, 0.5).aus();
    ASSERT_EQ(ende.gruppen.size(), 1u);
    EXPECT_EQ(ende.gruppen[0].ende, 99);
}

TEST(Auswertung, SchwarzeWiederholungWirdNirgendsGemeldet) {
    Reihe r = Reihe::bewegt(100).setze(50, 0.0);
    r.schwarz[49] = r.schwarz[50] = true;
    const Auswertung a = r.aus();
    EXPECT_EQ(wo(a.wiederholt), (std::vector<std::int64_t>{50}));
    EXPECT_TRUE(a.gruppen.empty());
    EXPECT_TRUE(a.standbilder.empty());

    // Half black is black enough; less is not.
    r.schwarz[49] = false;
    EXPECT_TRUE(r.aus().gruppen.empty());
    Reihe f = Reihe::bewegt(100).setze(50, 2, 0.5);
    f.schwarz[51] = true;
    ASSERT_EQ(f.aus().gruppen.size(), 1u);
    EXPECT_FALSE(f.aus().gruppen[0].schwarz);
}

TEST(Auswertung, EineSekundeStandbildMitKeyframe) {
    for (bool schwarz : {false, true}) {
        Reihe r = Reihe::bewegt(200);
        r.setze(80, 25, 0.3).setze(92, 3.0);
        r.keyframe[92] = true;
        for (std::size_t k = 79; k < 105; ++k)
            r.schwarz[k] = schwarz;
        const Auswertung a = r.aus();
        EXPECT_TRUE(a.gruppen.empty());
        ASSERT_EQ(a.standbilder.size(), 1u);
        EXPECT_EQ(a.standbilder[0].start, 79);
        EXPECT_EQ(a.standbilder[0].ende, 104);
        EXPECT_EQ(a.standbilder[0].art, schwarz ? Art::schwarz : Art::standbild);
        EXPECT_EQ(a.standbilder[0].abweichung, 3.0);
        EXPECT_EQ(a.standbilder[0].schwarz, schwarz);
    }
}

TEST(Auswertung, ZweiStandbilderUeberEinenHartenSchnitt) {
    Reihe r = Reihe::bewegt(300);
    r.setze(100, 50, 0.3).setze(151, 50, 0.3);
    r.s[150] = 80;
    r.mittel[150] = 40;
    const Auswertung a = r.aus();
    EXPECT_FALSE((*a.schnitte)[150]); // its neighbours are all still
    ASSERT_EQ(a.standbilder.size(), 1u);
    EXPECT_EQ(a.standbilder[0].start, 99);
    EXPECT_EQ(a.standbilder[0].ende, 200);
    EXPECT_EQ(a.standbilder[0].abweichung, 80.0);
    EXPECT_TRUE(a.gruppen.empty());
}

TEST(Auswertung, RuhigeStreckeBrauchtEineHalbeSekunde) {
    struct Fall {
        double umgebung;
        std::size_t laenge;
        Bruch fps;
        std::size_t standbilder;
    };
    const Fall faelle[] = {
        {4, 10, Bruch{25}, 0}, // 10 + 1 < 12
        {4, 11, Bruch{25}, 1},
        {4, 11, Bruch{0}, 1},           // an unknown rate counts as 25
        {4, 13, Bruch{30000, 1001}, 0}, // 15 needed at 29.97
        {4, 14, Bruch{30000, 1001}, 1},
        {4, 2, Bruch{1}, 0}, // at least 4 frames
        {4, 3, Bruch{1}, 1},
        {20, 10, Bruch{25}, 1}, // inside motion: a hold
    };
    for (const Fall& f : faelle) {
        Reihe r = Reihe::bewegt(200, f.umgebung, f.fps);
        r.setze(100, f.laenge, 0.3);
        const Auswertung a = r.aus();
        EXPECT_EQ(a.standbilder.size(), f.standbilder)
            << f.laenge << " in " << f.umgebung << " at " << f.fps.als_double();
        if (f.standbilder == 1) {
            EXPECT_EQ(a.standbilder[0].start, 99);
            EXPECT_EQ(a.standbilder[0].ende, static_cast<std::int64_t>(99 + f.laenge));
        }
        EXPECT_TRUE(a.gruppen.empty());
    }
}

TEST(Auswertung, KleineUndLeereReihen) {
    for (std::vector<double> s : {std::vector<double>{}, {INF}, {INF, 0.0}, {INF, 20.0}}) {
        const std::vector<bool> flags(s.size(), true);
        const std::vector<bool> schwarz(s.size());
        const Auswertung a =
            werte_aus(reihen_aus(s, flags, schwarz, flags, s), Bruch{25}, Einstellungen{});
        EXPECT_TRUE(a.gruppen.empty());
        EXPECT_TRUE(a.standbilder.empty());
        EXPECT_FALSE(a.effektive_fps);
        EXPECT_EQ(a.wiederholt.size(), s.size());
        EXPECT_EQ(a.schwelle.size(), s.size());
        ASSERT_TRUE(a.schnitte);
        EXPECT_EQ(a.schnitte->size(), s.size());
    }
}

TEST(Auswertung, FehlendeWerteUndKurzeFlagreihen) {
    // Missing changes are cuts and never repeats; missing whole-picture values only weaken the
    // cut test; flag series that end early count as false. Nothing throws.
    Reihe r = Reihe::bewegt(120).setze(60, 0.5);
    r.s[30] = NAN_;
    r.mittel[31] = r.mittel[90] = NAN_;
    const Auswertung a =
        werte_aus(reihen_aus(r.s, {}, {false}, {}, std::span<const double>(r.mittel).first(100)),
                  r.fps, Einstellungen{});
    EXPECT_TRUE((*a.schnitte)[30]);
    EXPECT_FALSE(a.wiederholt[30]);
    ASSERT_EQ(a.gruppen.size(), 1u);
    EXPECT_EQ(a.gruppen[0].start, 59);

    // A series that does not start with an infinite change: position 0 holds nothing.
    std::vector<double> s(60, 20.0);
    s[0] = 0.5;
    const Auswertung b = werte_aus(reihen_aus(s, {}, {}, {}), Bruch{25}, Einstellungen{});
    EXPECT_TRUE(b.wiederholt[0]);
    EXPECT_TRUE(b.gruppen.empty());
    EXPECT_TRUE(b.standbilder.empty());
}

TEST(Auswertung, EffektiveRateUndMusterBeiRegelmaessigenWiederholungen) {
    // 30 fps with every fifth frame a repeat: 24 distinct pictures a second.
    Reihe r = Reihe::bewegt(301, 20, Bruch{30});
    for (std::size_t k = 5; k < 301; k += 5)
        r.setze(k, 0.5);
    const Auswertung a = r.aus();
    ASSERT_EQ(a.gruppen.size(), 60u);
    ASSERT_EQ(a.muster.size(), 1u);
    EXPECT_EQ(a.muster[0], (Muster{1, 4, 300, 5.0, 60, 24.0}));
    ASSERT_TRUE(a.effektive_fps);
    EXPECT_DOUBLE_EQ(*a.effektive_fps, 24.0);
    for (const Stelle& g : a.gruppen)
        EXPECT_EQ(g.muster, 1);

    // Just below 15 % of all frame steps: no effective rate.
    Reihe selten = Reihe::bewegt(201, 20, Bruch{30});
    for (std::size_t k = 7; k < 201; k += 7)
        selten.setze(k, 0.5);
    EXPECT_EQ(selten.aus().gruppen.size(), 28u); // 28 / 200 = 0.14
    EXPECT_FALSE(selten.aus().effektive_fps);
}

TEST(Auswertung, VerdoppeltesVerlustbehaftetesMaterial) {
    const Reihe r = verdoppelt_verlustbehaftet(1001, 5);
    const Auswertung a = r.aus();
    EXPECT_EQ(wo(*a.schnitte), (std::vector<std::int64_t>{0}));
    ASSERT_EQ(a.gruppen.size(), 500u);
    for (std::size_t i = 0; i < a.gruppen.size(); ++i) {
        EXPECT_EQ(a.gruppen[i].start, static_cast<std::int64_t>(2 * i + 1));
        EXPECT_EQ(a.gruppen[i].art, Art::doppelt);
    }
    EXPECT_TRUE(a.standbilder.empty());
    ASSERT_EQ(a.muster.size(), 1u);
    EXPECT_EQ(a.muster[0].abstand, 2.0);
    EXPECT_EQ(a.muster[0].quell_fps, 25.0);
    EXPECT_EQ(a.muster[0].anzahl, 500);
    ASSERT_TRUE(a.effektive_fps);
    EXPECT_NEAR(*a.effektive_fps, 25.0, 0.1);
}

TEST(Auswertung, EineUmwandlungMitVerdecktenWiederholungenIstEinMuster) {
    // 25p doubled to 50p in which the encoder hid three repeats in the middle (they measure like
    // new pictures): the spacings break there, but the pieces and the spot between them lie on
    // one phase, so it is one conversion with its source rate. Where the second half repeats on
    // the other frames, it is another.
    struct Fall {
        const char* was;
        std::int64_t versatz; // of the second half's repeats
        std::size_t muster;
    };
    for (const Fall& f : {Fall{"eine Phase", 0, 1}, Fall{"andere Phase", 1, 2}}) {
        Reihe r = verdoppelt_verlustbehaftet(401, 3);
        for (std::size_t k = 200; k < r.s.size(); ++k) {
            const bool wiederholt = (k - static_cast<std::size_t>(f.versatz)) % 2 == 0;
            r.s[k] = wiederholt ? 2.0 : 90.0;
            r.mittel[k] = wiederholt ? 0.05 : 5.0;
        }
        for (const std::size_t k : {200, 202, 206}) {
            r.s[k + static_cast<std::size_t>(f.versatz)] = 80.0;
            r.mittel[k + static_cast<std::size_t>(f.versatz)] = 5.0;
        }
        const Auswertung a = r.aus();
        ASSERT_EQ(a.muster.size(), f.muster) << f.was;
        if (f.muster != 1) continue;
        const Muster& m = a.muster[0];
        EXPECT_EQ(m.quell_fps, 25.0);
        EXPECT_EQ(m.anzahl, static_cast<std::int64_t>(a.gruppen.size()));
        EXPECT_EQ(m.von, a.gruppen.front().start);
        EXPECT_EQ(m.bis, a.gruppen.back().ende);
        EXPECT_DOUBLE_EQ(m.abstand,
                         static_cast<double>(a.gruppen.back().start - a.gruppen.front().start) /
                             static_cast<double>(m.anzahl - 1));
        for (const Stelle& g : a.gruppen)
            EXPECT_EQ(g.muster, 1) << g.start;
    }
}

TEST_F(ErkennungSprache, Kadenz23Bei5994) {
    sprache::setze("en");
    // 800 cadences of five frames and a last new picture with its repeat: 1601 spots.
    const Reihe r = kadenz_2_3(4004, 9);
    const Auswertung a = r.aus();
    EXPECT_EQ(wo(*a.schnitte), (std::vector<std::int64_t>{0}));
    ASSERT_EQ(a.gruppen.size(), 1601u);
    EXPECT_EQ(a.gruppen[0].art, Art::doppelt);
    EXPECT_EQ(a.gruppen[1].art, Art::freeze);
    EXPECT_EQ(a.gruppen[1].start, 3);
    EXPECT_EQ(a.gruppen[1].ende, 5);
    EXPECT_EQ(a.wiederholte_frames(), 2401);
    EXPECT_TRUE(a.standbilder.empty());
    ASSERT_EQ(a.muster.size(), 1u);
    EXPECT_EQ(a.muster[0].abstand, 2.5);
    EXPECT_EQ(analyse::zahl(a.muster[0].quell_fps), "23.98");
    ASSERT_TRUE(a.effektive_fps);
    EXPECT_NEAR(*a.effektive_fps, 23.976, 0.05);
}

TEST(Auswertung, WiederholungenAufDerPhaseEinesMustersUeberDerObergrenze) {
    // Doubled material at strong compression: a few repeats measure just above t_gleich (4.0),
    // among them two in a row; each is a clear dip on the pattern's phase.
    // The motion is moderate, so the ceiling is not lifted by it.
    Zufall z(11);
    Reihe r = Reihe::bewegt(201, 0.0, Bruch{50});
    for (std::size_t k = 1; k < 201; ++k) {
        const bool neu = k % 2 == 1;
        r.s[k] = neu ? z(25, 35) : z(0.8, 2.5);
        r.mittel[k] = neu ? z(3, 7) : z(0.01, 0.2);
    }
    for (std::size_t k : {40, 42, 100, 150, 196})
        r.s[k] = 4.5, r.mittel[k] = 0.1;
    for (const char* stufe : {"normal", "hoch"}) {
        const Auswertung a = r.aus(stufe);
        ASSERT_EQ(a.gruppen.size(), 100u) << stufe;
        for (std::size_t i = 0; i < a.gruppen.size(); ++i)
            EXPECT_EQ(a.gruppen[i].start, static_cast<std::int64_t>(2 * i + 1));
        ASSERT_EQ(a.muster.size(), 1u) << stufe;
        EXPECT_EQ(a.muster[0].anzahl, 100);
        EXPECT_EQ(a.muster[0].quell_fps, 25.0);
        EXPECT_TRUE(a.wiederholt[40] && a.wiederholt[196]);
        // The chart shows the threshold that let the frame pass.
        EXPECT_GT(a.schwelle[100], 4.5);
    }

    // A steady shot with a repeat every ten frames. Only frames on that phase, inside the
    // pattern or joined to it by repeats and such dips, may pass the ceiling; a dip of 5.0 off
    // the phase, or beyond a stretch of plain motion, is judged as before.
    struct Fall {
        std::size_t k;
        bool wiederholung;
    };
    for (const Fall f : {Fall{50, true}, Fall{45, false}, Fall{150, false}}) {
        Reihe b = Reihe::bewegt(200, 20);
        for (std::size_t k = 10; k <= 100; k += 10)
            b.setze(k, 0.5);
        b.setze(f.k, 5.0);
        const Auswertung a = b.aus();
        EXPECT_EQ(a.wiederholt[f.k], f.wiederholung) << f.k;
        ASSERT_EQ(a.muster.size(), 1u) << f.k;
        EXPECT_EQ(a.muster[0].anzahl, 10) << f.k;
        EXPECT_EQ(a.gruppen.size(), 10u) << f.k;
    }
}

TEST_F(ErkennungSprache, QuellrateEinerKurzenKadenzAusIhrerPeriode) {
    sprache::setze("en");
    // 50 cadences of 2:3: the mean spacing of 100 spots is not yet 2.5, the period is.
    const Auswertung a = kadenz_2_3(251, 6).aus();
    ASSERT_EQ(a.muster.size(), 1u);
    EXPECT_EQ(a.muster[0].anzahl, 100);
    EXPECT_EQ(analyse::zahl(a.muster[0].quell_fps), "23.98");
    // Doubled pictures: one repeat in a period of two.
    EXPECT_EQ(verdoppelt_verlustbehaftet(41, 2).aus().muster.at(0).quell_fps, 25.0);
}

TEST(Auswertung, TeilweiserFreezeUnterBewegterGrafik) {
    // Graphics change 80 levels in their largest block on every frame, the footage 12 over most
    // of the picture; where the footage repeats, only most of the picture shows it.
    const Auswertung a =
        Reihe::unter_grafik(300, 12).teilweise(100).teilweise(200, 0.1).teilweise(201, 0.3).aus();
    ASSERT_EQ(a.gruppen.size(), 2u);
    EXPECT_EQ(a.gruppen[0], (Stelle{99, 100, 0.2, false, false, Art::teilweise, 0}));
    EXPECT_EQ(a.gruppen[1], (Stelle{199, 201, 0.3, false, false, Art::teilweise, 0}));
    EXPECT_EQ(a.wiederholte_frames(), 3);
    EXPECT_TRUE(a.standbilder.empty());
    // The largest block change saw no repeat there.
    EXPECT_TRUE(wo(a.wiederholt).empty());

    // A whole-picture repeat is reported once, as what it is.
    Reihe ganz = Reihe::unter_grafik(300, 12).teilweise(100);
    ganz.wiederhole(100, 0.5);
    const Auswertung g = ganz.aus();
    ASSERT_EQ(g.gruppen.size(), 1u);
    EXPECT_EQ(g.gruppen[0].art, Art::doppelt);

    // Repeating patterns of the footage form their own pattern, numbered after the others.
    Reihe muster = Reihe::unter_grafik(400, 12);
    muster.setze(30, 0.5).setze(60, 0.5).setze(90, 0.5).setze(120, 0.5);
    for (std::size_t k = 200; k < 400; k += 25)
        muster.teilweise(k);
    const Auswertung m = muster.aus();
    ASSERT_EQ(m.muster.size(), 2u);
    EXPECT_EQ(m.muster[1].nummer, 2);
    EXPECT_EQ(m.muster[1].von, 199);
    EXPECT_EQ(m.muster[1].anzahl, 8);
    ASSERT_EQ(m.gruppen.size(), 12u);
    EXPECT_EQ(m.gruppen[4].art, Art::teilweise);
    EXPECT_EQ(m.gruppen[4].muster, 2);
}

TEST(Auswertung, GanzeWiederholungAusDemGrossteilIstKeinTeilweiserFreeze) {
    // Slow footage whose largest blocks move by 8.5, below what counts as moving at "gering",
    // while most of the picture moves by 3.5, enough for its scaled limit: a repeat of the whole
    // picture shows in both, so it is a duplicate frame, not footage repeating under graphics.
    Reihe r = Reihe::bewegt(100, 8.5);
    r.grossteil.assign(100, 3.5);
    r.grossteil[0] = INF;
    r.wiederhole(50, 0.3).teilweise(50, 0.02);
    const Auswertung a = r.aus("gering");
    ASSERT_EQ(a.gruppen.size(), 1u);
    EXPECT_EQ(a.gruppen[0].start, 49);
    EXPECT_EQ(a.gruppen[0].art, Art::doppelt);
    EXPECT_EQ(a.gruppen[0].abweichung, 0.3); // of the largest block change, as for any spot
    // Under graphics that move on, the largest block does not dip: a partial freeze.
    Reihe g = Reihe::unter_grafik(100, 3.5);
    g.teilweise(50, 0.02);
    const Auswertung b = g.aus("gering");
    ASSERT_EQ(b.gruppen.size(), 1u);
    EXPECT_EQ(b.gruppen[0].art, Art::teilweise);
}

TEST(Auswertung, KeinTeilweiserFreezeOhneBewegtesMaterial) {
    struct Fall {
        const char* was;
        Reihe reihe;
    };
    Reihe zwei_in_drei = Reihe::unter_grafik(300, 12);
    zwei_in_drei.grossteil[150] = 3.0; // the footage slows down: small, but not all-over small
    Reihe halt = Reihe::unter_grafik(300, 12).teilweise(100).teilweise(101).teilweise(102);
    const Fall faelle[] = {
        // A photo under an animated title: most of the picture stands; that is a still.
        {"Foto unter Titel", Reihe::unter_grafik(300, 0.05).teilweise(100, 0.0)},
        // A presenter before a static set: most of the picture moves too little to count (an
        // encoded presenter clip measures about 0.7 there in the median).
        {"Sprecher", Reihe::unter_grafik(300, 0.7).teilweise(100, 0.0)},
        {"Material wird langsamer", zwei_in_drei},
        // Three repeats in a row are a hold, which is no freeze spot.
        {"Halt", halt},
    };
    for (const Fall& f : faelle)
        for (const char* stufe : {"gering", "normal", "hoch"}) {
            const Auswertung a = f.reihe.aus(stufe);
            EXPECT_TRUE(a.gruppen.empty()) << f.was << " " << stufe;
            // Stills are what the largest block change shows; the graphics move throughout.
            EXPECT_TRUE(a.standbilder.empty()) << f.was << " " << stufe;
        }

    // Where the whole picture moves, most of it adds nothing to what the largest block finds.
    Reihe r = kadenz_2_3(700, 4);
    r.setze(300, 40, 0.2).setze(500, 3, 0.5);
    r.grossteil = r.s;
    for (double& w : r.grossteil)
        w *= 0.6;
    Reihe ohne = r;
    ohne.grossteil.clear();
    for (const char* stufe : {"gering", "normal", "hoch"})
        EXPECT_EQ(r.aus(stufe), ohne.aus(stufe)) << stufe;
}

// A long file's two series are judged on two threads at once: the result is the one the short
// file gets, spot for spot, also when the main series finds whole-picture repeats meanwhile.
TEST(NebenlaeufigAuswertung, LangeDateiTeilweiseUndGanzeWiederholungen) {
    Reihe lang = Reihe::unter_grafik(40'000, 12);
    lang.teilweise(100).teilweise(20'000).teilweise(20'001).teilweise(39'000, 0.1);
    lang.wiederhole(30'000, 0.5);
    for (int lauf = 0; lauf < 3; ++lauf) {
        const Auswertung a = lang.aus();
        ASSERT_EQ(a.gruppen.size(), 4u);
        EXPECT_EQ(a.gruppen[0], (Stelle{99, 100, 0.2, false, false, Art::teilweise, 0}));
        EXPECT_EQ(a.gruppen[1], (Stelle{19'999, 20'001, 0.2, false, false, Art::teilweise, 0}));
        EXPECT_EQ(a.gruppen[2].art, Art::doppelt);
        EXPECT_EQ(a.gruppen[2].ende, 30'000);
        EXPECT_EQ(a.gruppen[3], (Stelle{38'999, 39'000, 0.1, false, false, Art::teilweise, 0}));
    }
    // The same spots in a file short enough to be judged on one thread.
    Reihe kurz = Reihe::unter_grafik(400, 12);
    kurz.teilweise(100);
    const Auswertung k = kurz.aus();
    ASSERT_EQ(k.gruppen.size(), 1u);
    EXPECT_EQ(k.gruppen[0], (Stelle{99, 100, 0.2, false, false, Art::teilweise, 0}));
}

TEST(Auswertung, ErneuteAuswertungIstGleich) {
    Reihe r = kadenz_2_3(700, 4);
    r.setze(300, 40, 0.2).setze(500, 3, 0.5);
    r.s[200] = 150;
    r.mittel[200] = 50;
    const Auswertung a = r.aus("hoch");
    EXPECT_EQ(a, r.aus("hoch"));
    Reihe anders = r;
    anders.setze(600, 0.3);
    EXPECT_NE(a, anders.aus("hoch"));

    // The convenience form over a measurement gives the same.
    video::Messung m;
    m.info.fps = r.fps;
    m.aenderung = r.s;
    m.mittel = r.mittel;
    m.identisch = r.identisch;
    m.schwarz = r.schwarz;
    m.keyframe = r.keyframe;
    EXPECT_EQ(werte_aus(m, Einstellungen{"hoch", true}), a);
}

// ---- Regular patterns ----

TEST(Muster, BeispieleBei25Fps) {
    auto g = spots({10, 20, 30, 40});
    auto m = _muster(g, 25.0);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0], (Muster{1, 10, 41, 10.0, 4, 22.5}));
    for (const auto& s : g)
        EXPECT_EQ(s.muster, 1);

    // The spot at 30 ends the first pattern and starts the second, whose number it carries.
    g = spots({0, 10, 20, 30, 50, 70, 90});
    m = _muster(g, 25.0);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], (Muster{1, 0, 31, 10.0, 4, 22.5}));
    EXPECT_EQ(m[1], (Muster{2, 30, 91, 20.0, 4, 23.75}));
    std::vector<std::int64_t> nummern;
    for (const auto& s : g)
        nummern.push_back(s.muster);
    EXPECT_EQ(nummern, (std::vector<std::int64_t>{1, 1, 1, 2, 2, 2, 2}));

    // Evaluating the same spots again gives the same numbers.
    EXPECT_EQ(_muster(g, 25.0), m);
}

TEST(Muster, QuellrateAusAbstandUndWiederholungen) {
    struct Fall {
        std::int64_t abstand;
        double fps;
        double quell;
    };
    for (const Fall& f : {Fall{25, 25.0, 24.0}, Fall{2, 25.0, 12.5}, Fall{2, 50.0, 25.0}}) {
        std::vector<Stelle> g;
        for (std::int64_t i = 0; i < 6; ++i)
            g.push_back(spot(1 + i * f.abstand));
        const auto m = _muster(g, f.fps);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].anzahl, 6); // one spacing throughout: one pattern over all spots
        EXPECT_EQ(m[0].abstand, static_cast<double>(f.abstand));
        EXPECT_EQ(m[0].quell_fps, f.quell);
    }

    // A 2:3 cadence at 59.94: spots of one and two repeats alternate at spacings 2 and 3.
    const double fps = 60000.0 / 1001;
    std::vector<Stelle> g;
    for (std::int64_t i = 0; i <= 1600; ++i)
        g.push_back(spot(1 + 5 * (i / 2) + (i % 2 ? 2 : 0), i % 2 ? 2 : 1));
    const auto m = _muster(g, fps);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].abstand, 2.5);
    EXPECT_EQ(m[0].quell_fps, fps * (2.5 - 2401.0 / 1601) / 2.5);
    EXPECT_NEAR(m[0].quell_fps, 23.98, 0.005);

    // Two repeats in every seven frames leave five distinct pictures: 35 fps × 5 / 7.
    std::vector<Stelle> zwei;
    for (std::int64_t i = 0; i < 5; ++i)
        zwei.push_back(spot(7 * i, 2));
    EXPECT_EQ(_muster(zwei, 35.0).at(0).quell_fps, 25.0);
}

TEST(Muster, AehnlichkeitDerAbstaende) {
    struct Fall {
        std::initializer_list<std::int64_t> starts;
        std::vector<std::int64_t> nummern;
    };
    const Fall faelle[] = {
        {{10, 50, 51}, {0, 0, 0}}, // three spots never
        {{10, 20, 30}, {0, 0, 0}},
        {{10, 20, 31, 40}, {0, 0, 0, 0}},           // 11 and 9 differ by 2 > max(1, 1.1)
        {{0, 100, 210, 320}, {1, 1, 1, 1}},         // 100 and 110: 10 <= 11
        {{0, 110, 200, 290, 380}, {0, 1, 1, 1, 1}}, // 110 and 90: 20 > 11
        {{0, 2, 5, 7, 10}, {1, 1, 1, 1, 1}},        // 2 and 3 are similar
        {{0, 2, 6, 8, 12}, {0, 0, 0, 0, 0}},        // 2 and 4 are not
        {{0, 10, 20, 30, 60, 70, 80, 90}, {1, 1, 1, 1, 2, 2, 2, 2}}, // one odd spacing between
        {{0, 10, 20, 50, 60, 70, 80}, {0, 0, 0, 1, 1, 1, 1}},        // numbered by discovery
    };
    for (const Fall& f : faelle) {
        std::vector<Stelle> g = spots(f.starts);
        _muster(g, 25.0);
        std::vector<std::int64_t> nummern;
        for (const auto& s : g)
            nummern.push_back(s.muster);
        EXPECT_EQ(nummern, f.nummern)
            << ::testing::PrintToString(std::vector<std::int64_t>(f.starts));
    }
}

TEST(Laeufe, AnfangUndEndeEingeschlossen) {
    EXPECT_TRUE(_laeufe({}).empty());
    EXPECT_TRUE(_laeufe({false, false}).empty());
    using P = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(_laeufe({true}), (std::vector<P>{{0, 0}}));
    EXPECT_EQ(_laeufe({true, true, false, true, false, false, true, true}),
              (std::vector<P>{{0, 1}, {3, 3}, {6, 7}}));
}

namespace {

// Series of a steady pan of (vx, vy) pixels a frame, sure estimates, a whole-picture change of
// mittel and a block change of three times that.
struct Fahrtreihen {
    std::vector<double> x, y, guete, mittel, s;
    Fahrtreihen(std::size_t n, double vx, double vy, double m)
        : x(n, vx), y(n, vy), guete(n, 0.95), mittel(n, m), s(n, 3 * m) {
        x[0] = y[0] = NaN_;
        guete[0] = 0;
        mittel[0] = s[0] = std::numeric_limits<double>::infinity();
    }
    Bewegungsreihen bewegung() const { return {x, y, guete}; }
    Reihen reihen() const {
        Reihen r;
        r.aenderung = s;
        r.mittel = mittel;
        r.versatz_x = x;
        r.versatz_y = y;
        r.versatz_guete = guete;
        return r;
    }
    static constexpr double NaN_ = std::numeric_limits<double>::quiet_NaN();
};

std::vector<std::pair<std::int64_t, std::int64_t>> spruenge_in(const Fahrtreihen& f,
                                                               std::string_view stufe = "normal") {
    const std::vector<bool> leer(f.s.size());
    std::vector<std::pair<std::int64_t, std::int64_t>> aus;
    Reihen r = f.reihen();
    r.keyframe = &leer;
    for (const Stelle& g : _spruenge(r, leer, leer, leer, stufe))
        aus.emplace_back(g.start, g.fehlend);
    return aus;
}

} // namespace

TEST(Spruenge, ZweiOderDreiMalDerStetigeSchrittUndNichtsAnderes) {
    using Liste = std::vector<std::pair<std::int64_t, std::int64_t>>;
    {
        Fahrtreihen f(60, 6, 2, 4);
        f.x[20] = 12, f.y[20] = 4, f.mittel[20] = 8;    // one frame missing
        f.x[40] = 18.3, f.y[40] = 6, f.mittel[40] = 11; // two
        EXPECT_EQ(spruenge_in(f), (Liste{{20, 1}, {40, 2}}));
    }
    {
        // Not along the motion, too far, or next to a frame that moved differently.
        Fahrtreihen f(60, 6, 0, 4);
        f.x[15] = 6, f.y[15] = 12;
        f.x[30] = 30;
        f.x[45] = 12, f.x[47] = 9;
        EXPECT_EQ(spruenge_in(f), Liste{});
    }
    {
        // A camera that speeds up smoothly, and a slow pan whose step doubles once (whole-pixel
        // motion of the source): nothing at "normal", the slow one at "hoch".
        Fahrtreihen f(60, 1, 0, 1);
        for (std::size_t k = 1; k < 30; ++k)
            f.x[k] = 2 + 0.25 * static_cast<double>(k);
        f.x[45] = 3.2;
        for (std::size_t k = 40; k < 60; ++k)
            if (k != 45) f.x[k] = 1.6;
        EXPECT_EQ(spruenge_in(f), Liste{});
        EXPECT_EQ(spruenge_in(f, "hoch"), (Liste{{45, 1}}));
    }
    {
        // Unsteady estimates (blended bidirectional frames, a zoom): the whole-picture change
        // decides where the frame's own estimate moved farther; a change of light that stays
        // (the next frames at the new level) or one without farther motion is no jump.
        Fahrtreihen f(80, 3, 0, 4);
        for (std::size_t k = 1; k < 80; k += 3)
            f.x[k] = 0.1;
        f.x[20] = 9, f.mittel[20] = 10;
        f.x[50] = 3, f.mittel[50] = 8;
        for (std::size_t k = 65; k < 80; ++k)
            f.mittel[k] = 8;
        EXPECT_EQ(spruenge_in(f), (Liste{{20, 2}}));
    }
}

TEST(Blitze, EinOderZweiFremdeFramesZwischenLangenEinstellungen) {
    // Shots of 20 frames at 25 fps joined by stray frames, each cut a whole-picture change of 40
    // in footage that changes by 4, uncorrelated; a strobe over one shot correlates.
    Fahrtreihen f(140, 3, 0, 4);
    auto schnitt = [&](std::size_t k) {
        f.mittel[k] = 40, f.s[k] = 120, f.guete[k] = 0.05, f.x[k] = 70;
    };
    schnitt(20), schnitt(21);                 // one stray frame
    schnitt(41), schnitt(43);                 // two
    schnitt(64), schnitt(67);                 // three: a short shot
    for (std::size_t k = 80; k < 100; k += 3) // fast editing
        schnitt(k);
    f.mittel[120] = f.mittel[121] = 40, f.s[120] = f.s[121] = 120; // a strobe
    f.guete[120] = f.guete[121] = 0.45;
    const std::vector<bool> schwarz(140), keine(140);
    std::vector<std::pair<std::int64_t, std::int64_t>> gefunden;
    for (const Stelle& g :
         _blitze(f.s, f.mittel, keine, Bewegungsreihen{f.x, f.y, f.guete}, schwarz, 25.0))
        gefunden.emplace_back(g.start, g.ende);
    EXPECT_EQ(gefunden, (std::vector<std::pair<std::int64_t, std::int64_t>>{{20, 20}, {41, 42}}));
    // Without the estimate, the strobe is taken for a flash frame too.
    EXPECT_EQ(_blitze(f.s, f.mittel, keine, std::nullopt, schwarz, 25.0).size(), 3u);
}

TEST(Auswertung, SpruengeImTaktSindEinMusterMitDerQuellrate) {
    // Every fifth frame of a 25 fps pan a frame is missing: 30 fps turned into 25 by dropping.
    Fahrtreihen f(100, 5, 0, 4);
    for (std::size_t k = 4; k < 100; k += 5)
        f.x[k] = 10, f.mittel[k] = 8;
    const std::vector<bool> leer(100);
    Reihen r = f.reihen();
    r.identisch = r.schwarz = r.keyframe = &leer;
    const Auswertung a = werte_aus(r, Bruch(25), Einstellungen{});
    ASSERT_EQ(a.muster.size(), 1u);
    EXPECT_NEAR(a.muster[0].quell_fps, 30.0, 1e-9);
    EXPECT_EQ(a.gruppen.size(), 19u);
    for (const Stelle& g : a.gruppen) {
        EXPECT_EQ(g.art, Art::sprung);
        EXPECT_EQ(g.wiederholungen(), 0);
        EXPECT_EQ(g.muster, 1);
    }
    EXPECT_EQ(a.wiederholte_frames(), 0);
}

namespace {

// Series of a moving shot with everything the measurement gives: whole-picture change `m` (the
// largest block three times it), a steady global step, every tile following it, the reduced
// pictures one, two and three steps apart by 2, 3.5 and 4.5, brightness 100.
struct Alles {
    std::vector<double> s, mittel, x, y, guete, faktor, quer, einig, kacheln, hell, a1, a2, a3;
    std::vector<std::int64_t> nr;
    std::vector<bool> leer;
    Alles(std::size_t n, double m)
        : s(n, 3 * m), mittel(n, m), x(n, 4), y(n, 0), guete(n, 0.9), faktor(n, 1.0), quer(n, 0.05),
          einig(n, 0.9), kacheln(n, 30), hell(n, 100), a1(n, 2), a2(n, 3.5), a3(n, 4.5), nr(n),
          leer(n) {
        s[0] = mittel[0] = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < n; ++k)
            nr[k] = static_cast<std::int64_t>(k);
    }
    Reihen reihen() const {
        Reihen r;
        r.aenderung = s;
        r.identisch = r.schwarz = r.keyframe = &leer;
        r.mittel = mittel;
        r.versatz_x = x, r.versatz_y = y, r.versatz_guete = guete;
        r.kachel_faktor = faktor, r.kachel_quer = quer, r.kachel_einig = einig;
        r.kachel_zahl = kacheln;
        r.helligkeit = hell, r.abstand_1 = a1, r.abstand_2 = a2, r.abstand_3 = a3;
        r.frame_nr = nr;
        return r;
    }
    // A flash of light over frames k … k + laenge − 1, brighter by `um`: the changes into and
    // out of it are large, while the frames beside it match each other as steps of motion do.
    void licht(std::size_t k, std::size_t laenge, double um) {
        for (std::size_t j = k; j < k + laenge; ++j)
            hell[j] = 100 + um;
        for (const std::size_t j : {k, k + laenge})
            a1[j] = 15, s[j] = 150, mittel[j] = 60;
    }
    // Where the tiles say how far frame k moved against its neighbours.
    void kachel(std::size_t k, double f, double zahl = 30, double einig_ = 0.9) {
        faktor[k] = f, kacheln[k] = zahl, einig[k] = einig_;
    }
    // A frame that moved f times as far as the frames beside it, which then moved less than the
    // mean of it and their other neighbour.
    void sprung(std::size_t k, double f, double zahl = 30, double einig_ = 0.9) {
        kachel(k, f, zahl, einig_);
        kachel(k - 1, 2 / (1 + f), zahl), kachel(k + 1, 2 / (1 + f), zahl);
    }
};

std::vector<std::pair<std::int64_t, std::int64_t>> spruenge_von(const Alles& a,
                                                                std::string_view stufe = "normal") {
    std::vector<std::pair<std::int64_t, std::int64_t>> aus;
    for (const Stelle& g : _spruenge(a.reihen(), a.leer, a.leer, a.leer, stufe))
        aus.emplace_back(g.start, g.fehlend);
    return aus;
}

using Paare = std::vector<std::pair<std::int64_t, std::int64_t>>;

} // namespace

// A flash of light lights one or two frames, brighter or darker, and the frames beside it match
// each other; a frame of another shot keeps no structure, and a light switched on stays.
TEST(Licht, EinOderZweiBelichteteFrames) {
    Alles a(130, 5);
    a.licht(20, 1, 80);
    a.licht(40, 2, 70);
    a.licht(100, 1, -50);
    a.licht(60, 1, 50); // a stray frame of another shot: no correlation
    a.guete[60] = a.guete[61] = 0.05;
    for (std::size_t k = 80; k < 130 - 30; ++k) // a light switched on for good
        a.hell[k] = 160;
    a.a1[80] = 15;
    const std::vector<bool> licht = _lichtblitze(a.hell, {a.a1, a.a2, a.a3}, a.guete);
    EXPECT_EQ(wo(licht), (std::vector<std::int64_t>{20, 21, 40, 41, 42, 100, 101}));
    // Without the reduced pictures' differences nothing can be told.
    EXPECT_TRUE(wo(_lichtblitze(a.hell, {a.a1, {}, a.a3}, a.guete)).empty());
}

// A strobe every fourth frame over moving footage: no cut, no repeat, no spot and no pattern,
// where the flashes taken for cuts made holds of the frames between them.
TEST(Licht, StroboskopUeberBewegterAufnahme) {
    Alles a(200, 5);
    for (std::size_t k = 8; k + 2 < 200; k += 4)
        a.licht(k, 1, 90);
    const Auswertung mit = werte_aus(a.reihen(), Bruch(25), Einstellungen{});
    EXPECT_TRUE(mit.gruppen.empty());
    EXPECT_TRUE(mit.muster.empty());
    EXPECT_EQ(wo(*mit.schnitte), std::vector<std::int64_t>{0});
    EXPECT_TRUE(wo(mit.wiederholt).empty());
}

// Fast editing: shots of three and four frames, whose cuts raise each other's side of the usual
// comparison; a change whose picture correlates is no cut, and two stills joined by a cut stay one
// still (nothing to compare with).
TEST(Schnitte, OhneBezugInSchnellemSchnitt) {
    Alles a(120, 3);
    std::vector<std::int64_t> erwartet;
    for (std::size_t k = 10, i = 0; k < 60; k += 3 + i++ % 2) {
        a.mittel[k] = 60, a.s[k] = 170, a.guete[k] = 0.1;
        erwartet.push_back(static_cast<std::int64_t>(k));
    }
    a.mittel[80] = 30, a.s[80] = 120; // a whip pan frame that still correlates
    for (std::size_t k = 95; k < 120; ++k)
        a.s[k] = a.mittel[k] = 0.2;                         // a still …
    a.s[107] = 90, a.mittel[107] = 40, a.guete[107] = 0.05; // … cut to another still
    EXPECT_EQ(wo(_schnitte_ohne_bezug(a.s, a.mittel, a.guete)), erwartet);
    const Auswertung r = werte_aus(a.reihen(), Bruch(25), Einstellungen{});
    EXPECT_TRUE(r.gruppen.empty());
    for (const std::int64_t k : erwartet)
        EXPECT_TRUE((*r.schnitte)[static_cast<std::size_t>(k)]) << k;
}

// The tiles: where much of the picture moves as one, a frame at which every tile moved two or
// three times as far is a jump, unless the frames around move unsteadily or too few tiles move.
TEST(Spruenge, KachelnZweiOderDreiMalSoWeit) {
    Alles a(120, 4);
    a.x.assign(120, NAN_); // no global translation: the tiles alone
    a.sprung(20, 2.02);
    a.sprung(40, 3.05);
    a.sprung(60, 2.0), a.kachel(63, 1.6);                         // unsteady around
    a.sprung(80, 2.0, 5);                                         // five tiles: too few
    a.sprung(100, 2.0, 30, 0.4);                                  // the tiles disagree
    a.kachel(109, 0.16), a.kachel(110, 2.0), a.kachel(111, 0.95); // after the camera nearly stopped
    EXPECT_EQ(spruenge_von(a), (Paare{{20, 1}, {40, 2}}));
}

// Where the picture visibly jumps (its whole-picture change far above the frames around, only at
// that frame), a few tiles or the global translation that agree suffice; many tiles that say
// otherwise, a change that stays or one without any motion to show it do not.
TEST(Spruenge, SichtbarerSprungMitBewegungDieZustimmt) {
    Alles a(140, 4);
    a.x.assign(140, NAN_);
    a.kacheln.assign(140, 0), a.faktor.assign(140, NAN_);
    a.mittel[20] = 8, a.kachel(20, 2.1, 3, 0.67); // a subject that jumps
    a.mittel[40] = 8, a.kachel(40, 1.0, 20);      // the tiles move on steadily
    for (std::size_t k = 60; k < 70; ++k)         // a change that stays
        a.mittel[k] = 8, a.kachel(k, 2.1, 3, 0.67);
    a.mittel[80] = 8;                              // nothing that moved
    a.mittel[100] = 9, a.kachel(100, 3.2, 2, 1.0); // two frames missing
    EXPECT_EQ(spruenge_von(a), (Paare{{20, 1}, {100, 2}}));
    // The global translation agrees where no tile moved.
    Alles g(60, 4);
    g.kacheln.assign(60, 0), g.faktor.assign(60, NAN_);
    g.mittel[30] = 8, g.x[30] = 8.4;
    EXPECT_EQ(spruenge_von(g), (Paare{{30, 1}}));
}

// Frames missing in the timestamps of a steady stream are a jump where the picture shows it, as
// many frames as the timestamps skip; a stream whose timestamps skip all the time keeps its note.
TEST(Spruenge, LueckenDerZeitstempel) {
    Alles a(100, 4);
    a.kacheln.assign(100, 0), a.faktor.assign(100, NAN_); // a still camera: no tile moves
    for (std::size_t k = 30; k < 100; ++k)
        a.nr[k] += 2;
    a.mittel[30] = 5.5; // a little more change: the picture jumps
    for (std::size_t k = 60; k < 100; ++k)
        a.nr[k] += 1; // nothing to see
    EXPECT_EQ(spruenge_von(a), (Paare{{30, 2}}));
    Alles vfr(100, 4);
    for (std::size_t k = 1; k < 100; ++k)
        vfr.nr[k] = vfr.nr[k - 1] + (k % 10 == 0 ? 2 : 1);
    for (std::size_t k = 10; k < 100; k += 10)
        vfr.mittel[k] = 5.5;
    EXPECT_TRUE(spruenge_von(vfr).empty());
}

// A rate lowered by dropping frames: two frames clearly jump, the others of the beat only a
// little; all of them join, and a slip of the beat by a frame is followed. Signs of a jump at
// uneven places form no series.
TEST(Spruenge, ImTaktDerWandlung) {
    Alles a(160, 4);
    a.x.assign(160, NAN_);
    a.kacheln.assign(160, 0), a.faktor.assign(160, NAN_);
    std::vector<std::int64_t> takt;
    for (std::size_t k = 12; k < 150; k += k == 62 ? 6 : 5) {
        a.mittel[k] = 5.2;
        takt.push_back(static_cast<std::int64_t>(k));
    }
    a.mittel[22] = a.mittel[83] = 8, a.kachel(22, 2.0, 3), a.kachel(83, 2.0, 3);
    Paare erwartet;
    for (const std::int64_t k : takt)
        erwartet.emplace_back(k, 1);
    EXPECT_EQ(spruenge_von(a), erwartet);
    Alles b(160, 4);
    b.x.assign(160, NAN_);
    b.kacheln.assign(160, 0), b.faktor.assign(160, NAN_);
    for (const std::size_t k : {12, 19, 23, 31, 38, 44, 53, 57, 66, 71, 79, 88, 93, 101})
        b.mittel[k] = 5.2;
    EXPECT_TRUE(spruenge_von(b).empty());
}

// The jumps of one conversion form one pattern although a beat was missed, each counting the
// frames most of them miss, with the source rate of that beat.
TEST(Spruenge, MusterEinerWandlungBleibtEines) {
    std::vector<Stelle> spruenge;
    for (std::int64_t k = 10; k <= 90; k += 5) {
        if (k == 50) continue;
        Stelle g;
        g.start = g.ende = k;
        g.art = Art::sprung;
        g.fehlend = k == 70 ? 2 : 1;
        spruenge.push_back(g);
    }
    const std::vector<Muster> m = _sprungmuster(spruenge, 25.0);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].anzahl, 16);
    EXPECT_EQ(m[0].abstand, 5.0);
    EXPECT_NEAR(m[0].quell_fps, 30.0, 1e-9);
    for (const Stelle& g : spruenge) {
        EXPECT_EQ(g.muster, 1);
        EXPECT_EQ(g.fehlend, 1);
    }
    // Jumps on the beat a beat or two before the pattern (a beat missed between them) join it;
    // one far after does not.
    std::vector<Stelle> vorne;
    for (const std::int64_t k : {1, 5, 14, 18, 22, 26, 30, 45}) {
        Stelle g;
        g.start = g.ende = k;
        g.art = Art::sprung;
        g.fehlend = 1;
        vorne.push_back(g);
    }
    const std::vector<Muster> v = _sprungmuster(vorne, 24.0);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].von, 1);
    EXPECT_EQ(v[0].bis, 30);
    EXPECT_EQ(v[0].anzahl, 7);
    EXPECT_EQ(vorne.back().muster, 0);
}

// What only looks like a jump: a bidirectionally coded frame that lags and the next that catches
// up (the way over the three frames stays three steps), the frame after repeats that were not
// taken (it catches up with the time that stood still), and a beat of the encoder's frame types
// that raises every third frame's change alike.
TEST(Spruenge, KeineSpruengeAusKodierungOderStillstand) {
    // Lag and catch-up against a true jump, both as the tiles see them.
    Alles a(80, 4);
    a.x.assign(80, 3.0);
    a.x[19] = 2.7, a.x[20] = 4.4, a.x[21] = 1.8;
    a.sprung(20, 2.06);
    a.x[50] = 6.0, a.sprung(50, 2.0);
    EXPECT_EQ(spruenge_von(a), (Paare{{50, 1}}));
    // After two frames that barely changed, the picture moves far once.
    Alles b(60, 4);
    b.x.assign(60, NAN_);
    b.mittel[27] = b.mittel[28] = 0.5;
    b.mittel[30] = 8, b.sprung(30, 2.1, 3, 0.67);
    EXPECT_TRUE(spruenge_von(b).empty());
    // Three frames three apart change the picture more (too few for a series of jumps).
    Alles c(60, 4);
    c.x.assign(60, NAN_);
    for (const std::size_t k : {21, 24, 27})
        c.mittel[k] = 7.5, c.kachel(k, 2.1, 3, 0.67);
    EXPECT_TRUE(spruenge_von(c).empty());
}
