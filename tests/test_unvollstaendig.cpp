// Files that were not read to their end or not without damage: never "ok", in every container,
// with what was read named; spots in damaged frames blamed on the file; a variable-rate file
// keeps the rate it was made at.
#include "hilfen/clip.h"
#include "hilfen/ergebnisse.h"
#include "hilfen/programm.h"
#include "hilfen/sprache_zurueck.h"
#include "rwt/analyse/analyse.h"
#include "rwt/behebung/behebung.h"
#include "rwt/sprache/sprache.h"
#include "rwt/video/intern.h"
#include "rwt/video/video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

using namespace rwt;
namespace fs = std::filesystem;

namespace {

std::string pfad(const std::string& name) {
    const fs::path ordner = fs::path(testhilfe::testordner()) / "unvollstaendig";
    fs::create_directories(ordner);
    return (ordner / name).string();
}

void ffmpeg(const std::string& argumente) {
    const std::string befehl =
        "ffmpeg -hide_banner -loglevel error -nostdin -y -fflags +bitexact " + argumente;
    if (std::system(befehl.c_str()) != 0) throw std::runtime_error(befehl);
}

std::string bytes_von(const std::string& p) {
    std::ifstream ein(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(ein), {}};
}

void schreibe(const std::string& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Four seconds of moving picture with B-frames and sound, as editors deliver.
std::string ganze_datei(const std::string& name, const std::string& optionen = "") {
    const std::string p = pfad(name);
    if (!fs::exists(p))
        ffmpeg("-f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -f lavfi -i sine=duration=4 "
               "-c:v libx264 -preset veryfast -threads 1 -g 25 -bf 2 -c:a aac -shortest " +
               optionen + " " + p);
    return p;
}

struct Englisch : testhilfe::SpracheZurueck {
    Englisch() { sprache::setze("en"); }
};

struct Fall {
    const char* name;
    const char* optionen;
};

} // namespace

TEST(Unvollstaendig, AbgeschnitteneDateienSindNieOk) {
    // Every container an export ends up in, cut anywhere from early on to the last few bytes:
    // each cut file is either unreadable or damaged, never a pass; the whole file passes.
    const std::vector<Fall> faelle = {{"ganz.mp4", ""},
                                      {"vorne.mp4", "-movflags +faststart"},
                                      {"ganz.mov", ""},
                                      {"ganz.mkv", ""},
                                      {"ganz.ts", ""}};
    for (const Fall& f : faelle) {
        const std::string ganz = ganze_datei(f.name, f.optionen);
        const analyse::ErgebnisPtr heil = analyse::analysiere(ganz, {});
        EXPECT_EQ(heil->stand()->status(), analyse::Status::ok) << f.name;
        const std::string bytes = bytes_von(ganz);
        for (const double anteil : {0.3, 0.6, 0.9, 0.97, 0.995}) {
            const std::string kurz =
                pfad("kurz_" + std::to_string(static_cast<int>(anteil * 1000)) + "_" + f.name);
            schreibe(kurz, bytes.substr(0, static_cast<std::size_t>(
                                               static_cast<double>(bytes.size()) * anteil)));
            const analyse::ErgebnisPtr e = analyse::analysiere(kurz, {});
            const analyse::StandPtr s = e->stand();
            const analyse::Status status = s->status();
            EXPECT_TRUE(status == analyse::Status::fehler || status == analyse::Status::beschaedigt)
                << kurz << ": " << analyse::schluessel(status) << " – " << s->ergebnistext();
            // What was read and what not is said, in the result and in the hints.
            if (status == analyse::Status::beschaedigt) {
                EXPECT_NE(s->ergebnistext().find(" · "), std::string::npos) << kurz;
                EXPECT_FALSE(s->hinweise().empty()) << kurz;
            }
        }
    }
}

TEST_F(Englisch, AbgebrochenerStromMitBFramesNenntSeinEnde) {
    // A transport stream cut after a few pictures: the decoder still owed frames before the
    // last one it gave, so numbers are missing at the end (the case of no container duration).
    const std::string ganz = ganze_datei("strom.ts");
    const std::string kurz = pfad("strom_kurz.ts");
    schreibe(kurz, bytes_von(ganz).substr(0, 14 * 188 * 5));
    const analyse::ErgebnisPtr e = analyse::analysiere(kurz, {});
    const analyse::StandPtr s = e->stand();
    ASSERT_TRUE(s->messung());
    EXPECT_EQ(s->status(), analyse::Status::beschaedigt);
    EXPECT_TRUE(s->messung()->unvollstaendig());
    EXPECT_NE(s->ergebnistext().find("File ends early"), std::string::npos);
    const std::vector<std::string> hinweise = s->hinweise();
    ASSERT_FALSE(hinweise.empty());
    EXPECT_EQ(hinweise.front().rfind(
                  "File breaks off after " + std::to_string(s->messung()->anzahl()) + " frames", 0),
              0u)
        << hinweise.front();
}

TEST(Unvollstaendig, FehlendeNummernNurAmEndeEinesGleichmaessigenStroms) {
    struct Reihe {
        std::vector<std::int64_t> nummern;
        std::int64_t luecken;
        std::int64_t erwartet;
    };
    const std::vector<Reihe> reihen = {
        {{0, 1, 2, 3, 4, 5, 6, 7}, 0, 0},    // whole
        {{0, 1, 2, 3, 4, 8}, 3, 3},          // the last frame after a hole
        {{0, 1, 2, 3, 5, 6, 8}, 2, 2},       // holes among the last four
        {{0, 1, 2, 3, 4, 5, 6, 7, 9}, 1, 1}, // one number missing before the last
        {{0, 3, 4, 5, 6, 7, 8, 10}, 3, 0},   // holes elsewhere too: the rate varies
        {{0, 1, 3, 4, 5, 6, 7, 8}, 1, 0},    // a hole further back
        {{0}, 0, 0},
    };
    for (const Reihe& r : reihen) {
        video::Messung m;
        m.frame_nr = r.nummern;
        m.luecken = r.luecken;
        EXPECT_EQ(m.fehlt_am_ende(), r.erwartet) << testing::PrintToString(r.nummern);
        EXPECT_EQ(m.unvollstaendig(), r.erwartet > 0);
    }
}

TEST(Unvollstaendig, StrukturDesContainersReichtUeberDasEnde) {
    auto box = [](std::uint32_t groesse, const std::string& typ) {
        std::string b;
        for (int i = 3; i >= 0; --i)
            b += static_cast<char>((groesse >> (8 * i)) & 0xFF);
        return b + typ + std::string(groesse > 8 ? groesse - 8 : 0, '\0');
    };
    const std::string mov = "mov,mp4,m4a,3gp,3g2,mj2";
    struct Datei {
        std::string name, format, bytes;
        bool abgeschnitten;
    };
    const std::string boxen = box(16, "ftyp") + box(40, "mdat") + box(24, "moov");
    std::string offen_am_ende = box(16, "ftyp") + box(0, "mdat") + std::string(100, 'x');
    // A segment of 20 bytes after an EBML header of 4, then the first bytes of its data only.
    const std::string ebml = std::string("\x1A\x45\xDF\xA3\x84", 5) + "abcd";
    const std::string segment = std::string("\x18\x53\x80\x67\x94", 5);
    std::string ts(188 * 3, '\0');
    ts[0] = ts[188] = ts[376] = 0x47;
    const std::vector<Datei> dateien = {
        {"boxen.mp4", mov, boxen, false},
        {"boxen_kurz.mp4", mov, boxen.substr(0, boxen.size() - 5), true},
        {"kopf_kurz.mp4", mov, boxen + std::string("\0\0\0\x20mo", 6), true},
        {"nullen.mp4", mov, boxen + std::string(4, '\0'), false},
        {"anhang.mp4", mov, boxen + std::string("\x01\x02\x03\x04\xff\xfe\xfd\xfc", 8), false},
        {"bis_ende.mp4", mov, offen_am_ende, false},
        {"segment.mkv", "matroska,webm", ebml + segment + std::string(20, 'x'), false},
        {"segment_kurz.mkv", "matroska,webm", ebml + segment + std::string(12, 'x'), true},
        {"segment_offen.mkv", "matroska,webm", ebml + std::string("\x18\x53\x80\x67\xFF", 5) + "xy",
         false},
        {"ganz.ts", "mpegts", ts, false},
        {"kurz.ts", "mpegts", ts.substr(0, 188 * 2 + 100), true},
        {"anderes.avi", "avi", boxen.substr(0, 20), false},
    };
    for (const Datei& d : dateien) {
        const std::string p = pfad(d.name);
        schreibe(p, d.bytes);
        EXPECT_EQ(video::_abgeschnitten(p, d.format), d.abgeschnitten) << d.name;
    }
    EXPECT_FALSE(video::_abgeschnitten(pfad("gibt_es_nicht.mp4"), mov));
}

TEST(Unvollstaendig, SchadenFaelltAufDasBildSeinesPakets) {
    // Packets 1 to 6 in sending order; frames come out reordered, and packet 4 gave none.
    const std::vector<std::int64_t> pakete = {1, 3, 2, 5, 6};
    EXPECT_EQ(video::_beschaedigte_bilder(pakete, {}), std::vector<std::int64_t>{});
    EXPECT_EQ(video::_beschaedigte_bilder(pakete, {2}), std::vector<std::int64_t>{2});
    // The packet without a frame falls on the next that gave one; beyond the last, on the last.
    EXPECT_EQ(video::_beschaedigte_bilder(pakete, {4}), std::vector<std::int64_t>{3});
    EXPECT_EQ(video::_beschaedigte_bilder(pakete, {1, 9}), (std::vector<std::int64_t>{0, 4}));
    EXPECT_EQ(video::_beschaedigte_bilder({1, 2, 2, 3}, {2}), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(Englisch, StelleInBeschaedigtenFramesHatDenSchadenZurUrsache) {
    video::Messung m;
    m.info.fps = Bruch(25);
    m.frame_nr.resize(100);
    for (std::size_t i = 0; i < 100; ++i)
        m.frame_nr[i] = static_cast<std::int64_t>(i);
    m.aenderung.assign(100, 5.0);
    m.dekodierfehler = 1;
    m.beschaedigt = {40};
    erkennung::Auswertung a;
    a.wiederholt.assign(100, false);
    a.gruppen = {testhilfe::stelle(20, 21), testhilfe::stelle(40, 41)};
    a.gruppen[1].beschaedigt = true;
    const auto e = std::make_shared<analyse::DateiErgebnis>(
        "x.mp4", std::make_shared<const video::Messung>(m));
    e->setze_auswertung(std::make_shared<const erkennung::Auswertung>(a));
    const analyse::StandPtr s = e->stand();
    EXPECT_EQ(s->status(), analyse::Status::beschaedigt);
    EXPECT_EQ(analyse::schluessel(s->status()), "beschaedigt");

    const std::vector<behebung::Behebung> plan = behebung::fuer_datei(*s, s->stellen());
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].art, "einzeln");
    EXPECT_EQ(plan[1].art, "beschaedigt");
    EXPECT_EQ(plan[1].titel, "Damaged data in the file");
    EXPECT_EQ(plan[1].stellen, std::vector<std::int64_t>{2});
    // The time remap replaces the repeat of the footage, not the damaged one.
    const behebung::Zwischenbilder z = behebung::zwischenbilder(*s->auswertung());
    EXPECT_TRUE(z.ziele.count(21));
    EXPECT_FALSE(z.ziele.count(41));
    ASSERT_EQ(z.offen.size(), 1u);
    EXPECT_EQ(z.offen[0].start, 40);
    const std::vector<std::string> hinweise = s->hinweise();
    EXPECT_NE(std::find(hinweise.begin(), hinweise.end(),
                        "Damaged frames at 00:00:01:15 – there the file shows what the decoder "
                        "patched in, not the footage."),
              hinweise.end());
}

TEST(Unvollstaendig, BefehlszeileMeldetBeschaedigtUndEndetMitZwei) {
    const std::string ganz = ganze_datei("zeile.mkv");
    const std::string kurz = pfad("zeile_kurz.mkv");
    const std::string bytes = bytes_von(ganz);
    schreibe(kurz, bytes.substr(0, bytes.size() / 2));
    for (const auto& [sprache, wort, summe] :
         {std::tuple{"de", "DEFEKT ", "1 beschädigt"}, std::tuple{"en", "DAMAGED", "1 damaged"}}) {
        const std::string json = pfad(std::string("zeile_") + sprache + ".json");
        const std::string html = pfad(std::string("zeile_") + sprache + ".html");
        const testhilfe::Lauf lauf =
            testhilfe::rwt_starten({"-q", "--json", json, "--html", html, ganz, kurz}, sprache);
        EXPECT_EQ(lauf.code, 2) << lauf.aus << lauf.fehler;
        EXPECT_NE(lauf.aus.find(std::string(wort) + " zeile_kurz.mkv"), std::string::npos)
            << lauf.aus;
        EXPECT_NE(lauf.aus.find(std::string("OK      zeile.mkv")), std::string::npos) << lauf.aus;
        EXPECT_NE(testhilfe::lies_datei(json).find("\"status\": \"beschaedigt\""),
                  std::string::npos);
        const std::string seite = testhilfe::lies_datei(html);
        EXPECT_NE(seite.find(summe), std::string::npos);
        EXPECT_NE(seite.find("class=\"marke beschaedigt\""), std::string::npos);
    }
}

TEST(VariableBildrate, MitLueckenBleibtDieNennrate) {
    // Frames 30–32 and 60 taken out of a 25 fps source and the rest kept at their times: the
    // average is 24 fps, but every frame sits on the 25 fps grid.
    for (const std::string endung : {"mp4", "mkv"}) {
        const std::string p = pfad("vfr." + endung);
        if (!fs::exists(p))
            ffmpeg("-f lavfi -i testsrc2=s=320x240:r=25:d=4 -vf "
                   "\"select='not(between(n\\,30\\,32))*not(eq(n\\,60))'\" -fps_mode vfr "
                   "-c:v libx264 -preset veryfast -threads 1 " +
                   p);
        const video::VideoInfo info = video::lies_info(p);
        EXPECT_EQ(info.fps, Bruch(25)) << endung << ": " << info.fps.als_double();
        const analyse::ErgebnisPtr e = analyse::analysiere(p, {});
        const analyse::StandPtr s = e->stand();
        ASSERT_TRUE(s->messung()) << endung;
        EXPECT_EQ(s->messung()->luecken, 4) << endung;
        EXPECT_EQ(s->messung()->frame_nr.back(), 99) << endung;
    }
}
