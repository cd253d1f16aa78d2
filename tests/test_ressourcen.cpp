// Running short of memory, file handles or threads is no damage of the file: the file is an error
// with its own reason and exit code 2, never "OK" on what little could be read, and a batch
// that runs short with several files at once waits for one of them before it gives up on a file.
#include "hilfen/clip.h"
#include "hilfen/programm.h"
#include "hilfen/szenen.h"
#include "rwt/video/intern.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/log.h>
}

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testhilfe::Lauf;
using testhilfe::Stoerung;

fs::path ordner() {
    const fs::path o = fs::path(testhilfe::testordner()) / "ressourcen";
    fs::create_directories(o);
    return o;
}

// A camera pan with B-frames in H.264, so the decoder runs frame threads; made once.
std::string klip(const std::string& name = "klip.mp4", int frames = 60) {
    const std::string pfad = (ordner() / name).string();
    if (fs::exists(pfad)) return pfad;
    av_log_set_level(AV_LOG_ERROR);
    testhilfe::ClipOptionen o;
    o.encoder = "libx264";
    o.breite = 160;
    o.hoehe = 96;
    o.b_frames = 2;
    o.encoder_optionen = {{"preset", "ultrafast"}, {"threads", "1"}};
    testhilfe::schreibe_clip(pfad, o, frames,
                             [](int i, AVFrame* bild) { testhilfe::male_kamerafahrt(i, bild); });
    return pfad;
}

// The failures the disturbing library wrote down, one per line.
std::vector<std::string> gemacht(const std::string& protokoll) {
    std::vector<std::string> zeilen;
    std::istringstream ein(testhilfe::lies_datei(protokoll));
    for (std::string zeile; std::getline(ein, zeile);)
        zeilen.push_back(zeile);
    return zeilen;
}

std::string neues_protokoll(const std::string& name) {
    const std::string pfad = (ordner() / (name + ".protokoll")).string();
    fs::remove(pfad);
    return pfad;
}

} // namespace

// The system's refusal to open the file, each kind in its own words.
TEST(Ressourcen, OeffnenOhneMittelIstKeinSchaden) {
    const std::string video = klip();
    struct Fall {
        int fehler;
        std::string sprache, text;
    };
    const Fall faelle[] = {
        {EMFILE, "de", "Zu viele offene Dateien – die Datei selbst ist vielleicht in Ordnung"},
        {ENFILE, "en", "Too many open files – the file itself may be fine"},
        {ENOMEM, "de", "Nicht genug Arbeitsspeicher – die Datei selbst ist vielleicht in Ordnung"},
        {EAGAIN, "en", "System busy for the moment – the file itself may be fine"},
    };
    for (const Fall& f : faelle) {
        const Lauf lauf = testhilfe::rwt_gestoert({"klip.mp4", f.fehler}, {"-q", video}, f.sprache);
        EXPECT_EQ(lauf.code, 2) << f.text;
        const std::string status =
            f.sprache == "de" ? "FEHLER  klip.mp4  –  Fehler: " : "ERROR   klip.mp4  –  Error: ";
        EXPECT_EQ(lauf.aus, status + f.text + "\n");
    }
}

// A decoder that cannot start its threads.
TEST(Ressourcen, KeineThreadsFuerDenDecoder) {
    if (av_cpu_count() < 2) GTEST_SKIP() << "on one processor the decoder starts no threads";
    Stoerung ohne_threads;
    ohne_threads.keine_threads = true;
    ohne_threads.protokoll = neues_protokoll("threads");
    const Lauf lauf = testhilfe::rwt_gestoert(ohne_threads, {"-q", klip()}, "en");
    EXPECT_EQ(lauf.code, 2);
    EXPECT_EQ(lauf.aus,
              "ERROR   klip.mp4  –  Error: No threads available – the file itself may be fine\n");
    EXPECT_NE(gemacht(ohne_threads.protokoll), std::vector<std::string>{});
}

// Memory that runs out for the large picture buffers at any point of the decode, as when the
// address space of a process runs out at 2160p: the decoder calls the packets it could not
// decode damaged, yet the file is never "OK" on what little was read. Every run ends either with
// the whole clean result or with the lack of memory.
TEST(Ressourcen, SpeicherFuerBilderGehtAusWoImmerEsSei) {
    const std::string video = (ordner() / "gross.mkv").string();
    av_log_set_level(AV_LOG_ERROR);
    testhilfe::ClipOptionen o;
    o.encoder = "libx264";
    o.breite = 1280;
    o.hoehe = 720;
    o.b_frames = 2;
    o.encoder_optionen = {{"preset", "ultrafast"}, {"threads", "1"}};
    testhilfe::schreibe_clip(video, o, 50, testhilfe::male_bewegung);
    const std::string sauber = testhilfe::rwt_starten({video}, "en").aus;
    ASSERT_EQ(sauber.rfind("OK      gross.mkv  –  No freeze frames", 0), 0u) << sauber;
    const std::string mangel =
        "ERROR   gross.mkv  –  Error: Not enough memory – the file itself may be fine\n";

    int mangel_gesehen = 0;
    for (long erlaubt = 0; erlaubt <= 12; ++erlaubt) {
        Stoerung wenig;
        wenig.speicher_nach = erlaubt;
        wenig.speicher_ab = 900'000; // a luma plane of 1280×720 and nothing else
        wenig.protokoll = neues_protokoll("speicher");
        const Lauf lauf = testhilfe::rwt_gestoert(wenig, {video}, "en");
        if (lauf.aus == mangel) {
            ++mangel_gesehen;
            EXPECT_EQ(lauf.code, 2);
            EXPECT_NE(gemacht(wenig.protokoll), std::vector<std::string>{}) << erlaubt;
        } else {
            EXPECT_EQ(lauf.aus, sauber) << erlaubt;
            EXPECT_EQ(lauf.code, 0) << erlaubt;
        }
    }
    EXPECT_GE(mangel_gesehen, 3);
}

// The library reports a failed allocation in its lookup of protocols as a protocol it does not
// know; for a path it reads through the file protocol that can only be the lack of memory.
TEST(Ressourcen, NurEinPfadMitSchemaKannEinUnbekanntesProtokollHaben) {
    const std::vector<std::pair<std::string, bool>> faelle = {
        {"/tmp/a.mp4", false},       {"clip.mp4", false},      {"./http:x.mp4", false},
        {"http://host/a.mp4", true}, {"a:b.mp4", true},        {"rtmp+x.y-z:q", true},
        {":a.mp4", false},           {"ordner/a:b.mp4", false}};
    for (const auto& [pfad, schema] : faelle)
        EXPECT_EQ(rwt::video::_hat_schema(pfad), schema) << pfad;
}

// Memory that fails for one allocation anywhere, as when files running beside each other hold it
// for a moment: the decoder may call the picture it found none for damaged and drop it. Three
// identical files at once each come out whole and alike, or as the lack of memory; never with
// fewer frames, damage or other spots.
TEST(NebenlaeufigRessourcen, SpeicherFehltEinmalAnJederStelle) {
    const std::string quelle = klip("kurz.mp4", 30);
    const fs::path dreifach = ordner() / "dreifach";
    fs::create_directories(dreifach);
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"})
        fs::copy_file(quelle, dreifach / name, fs::copy_options::overwrite_existing);
    const std::string json = (ordner() / "dreifach.json").string();
    // Each file's entry of the report without the time its analysis took.
    auto eintraege = [&] {
        auto bericht = nlohmann::json::parse(testhilfe::lies_datei(json));
        for (auto& datei : bericht["dateien"])
            if (datei.contains("video")) datei["video"].erase("analysedauer_s");
        return bericht["dateien"];
    };
    const std::vector<std::string> argumente = {"-j", "3", "--json", json, dreifach.string()};
    ASSERT_EQ(testhilfe::rwt_starten(argumente, "en").code, 0);
    const auto sauber = eintraege();
    ASSERT_EQ(sauber.size(), 3u);

    // Whether the failure was made at all (a file that failed is retried alone, so the run may
    // well end with every result whole): the first half of the sweep lies inside the run.
    int gestoert = 0;
    for (long erlaubt = 0; erlaubt <= 2400; erlaubt += 41) {
        Stoerung einmal;
        einmal.speicher_nach = erlaubt;
        einmal.speicher_einmal = true;
        einmal.protokoll = neues_protokoll("einmal");
        const Lauf lauf = testhilfe::rwt_gestoert(einmal, argumente, "en");
        gestoert += !gemacht(einmal.protokoll).empty();
        const auto jetzt = eintraege();
        ASSERT_EQ(jetzt.size(), 3u) << erlaubt;
        for (std::size_t i = 0; i < 3; ++i) {
            if (jetzt[i]["status"] == "fehler") {
                EXPECT_NE(jetzt[i]["ergebnis"].dump().find("Not enough memory"), std::string::npos)
                    << erlaubt << " " << jetzt[i].dump();
                EXPECT_EQ(lauf.code, 2) << erlaubt;
            } else {
                EXPECT_EQ(jetzt[i].dump(), sauber[i].dump()) << erlaubt;
            }
        }
    }
    EXPECT_GE(gestoert, 10);
}

// With -j 4 and handles for only two files at once, the files that find none wait for a running
// one and are analysed after all; a file that finds none while nothing else runs stays an error.
TEST(NebenlaeufigRessourcen, StapelWartetAufFreieDateien) {
    std::vector<std::string> dateien;
    for (int i = 1; i <= 6; ++i)
        dateien.push_back(klip("stapel" + std::to_string(i) + ".mp4", 40));
    Stoerung zwei;
    zwei.pfad = ".mp4";
    zwei.pause_ms = 5; // a slow disk keeps the files running side by side
    zwei.offen_hoechstens = 2;
    zwei.protokoll = neues_protokoll("offen");
    std::vector<std::string> argumente = {"-j", "4"};
    argumente.insert(argumente.end(), dateien.begin(), dateien.end());
    const Lauf lauf = testhilfe::rwt_mit_signal(argumente, "en", 0, nullptr, &zwei);
    EXPECT_EQ(lauf.code, 0) << lauf.aus;
    for (int i = 1; i <= 6; ++i)
        EXPECT_NE(lauf.aus.find("OK      stapel" + std::to_string(i) + ".mp4  –  No freeze frames"),
                  std::string::npos)
            << lauf.aus;
    EXPECT_NE(gemacht(zwei.protokoll), std::vector<std::string>{}) << "no file found the limit";
    // The progress line counts a file that ran twice once.
    const std::regex gezaehlt("\\r  ([0-9]+)/6 ");
    for (auto it = std::sregex_iterator(lauf.fehler.begin(), lauf.fehler.end(), gezaehlt);
         it != std::sregex_iterator(); ++it)
        EXPECT_LE(std::stoi((*it)[1]), 6) << lauf.fehler;

    // No handle at all: nothing else runs when a file finds none, so each is an error.
    Stoerung keine = zwei;
    keine.oeffnen = EMFILE;
    const Lauf ohne = testhilfe::rwt_gestoert(keine, argumente, "en");
    EXPECT_EQ(ohne.code, 2);
    for (int i = 1; i <= 6; ++i)
        EXPECT_NE(
            ohne.aus.find("ERROR   stapel" + std::to_string(i) +
                          ".mp4  –  Error: Too many open files – the file itself may be fine"),
            std::string::npos)
            << ohne.aus;
}
