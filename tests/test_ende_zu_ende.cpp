// rwt as a user runs it, on clips made the way an editor's files come out: camera-like footage,
// encoded lossy with H.264 (B-frames, a one-second group of pictures), so that most repeated
// frames are not bit-identical.
#include "hilfen/clip.h"
#include "hilfen/programm.h"
#include "hilfen/szenen.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;
using testhilfe::Lauf;
using testhilfe::rwt_starten;

namespace {

// A spot or still that a clip holds by construction: its first position and its frames.
struct Stelle {
    int start;
    int frames;
};

// The frames of a clip, one by one: which picture of a steady pan each shows, and how bright;
// and the spots and stills that this makes.
class Drehbuch {
public:
    // n new pictures of the pan.
    Drehbuch& fahrt(int n) {
        for (int i = 0; i < n; ++i)
            bilder_.push_back({++bild_, 1.0});
        return *this;
    }
    // The last frame n more times, as an editing program fills a gap: one or two repeats are a
    // freeze spot, more a hold (a still).
    Drehbuch& wiederhole(int n) {
        (n <= 2 ? stellen_ : standbilder_).push_back({frames() - 1, n + 1});
        for (int i = 0; i < n; ++i)
            bilder_.push_back(bilder_.back());
        return *this;
    }
    // A hard cut to another part of the texture, where the pan goes on.
    Drehbuch& schnitt() {
        bild_ += 100'000;
        return *this;
    }
    // A cut to a photo (a far-away part of the texture) that stands for n frames.
    Drehbuch& foto(int n) {
        standbilder_.push_back({frames(), n});
        for (int i = 0; i < n; ++i)
            bilder_.push_back({1'000'000, 1.0});
        return *this;
    }
    // The pan fades to black over n frames and stays black for `schwarz` more; the black still
    // begins with the last step of the fade.
    Drehbuch& abblende(int n, int schwarz) {
        standbilder_.push_back({frames() + n - 1, schwarz + 1});
        for (int i = 1; i <= n; ++i)
            bilder_.push_back({++bild_, 1.0 - double(i) / n});
        for (int i = 0; i < schwarz; ++i)
            bilder_.push_back({bild_, 0.0});
        return *this;
    }
    // n frames of material filmed at `quelle` fps, converted to `ziel` fps by repeating
    // pictures instead of blending them: frame i shows the picture at time (i + versatz) / ziel.
    Drehbuch& gewandelt(int n, int quelle, int ziel, int versatz = 0) {
        const int erstes = bild_ + 1;
        for (int i = 0; i < n; ++i) {
            bild_ = erstes + (i + versatz) * quelle / ziel;
            if (i > 0 && bilder_.back().quelle == bild_) stellen_.push_back({frames() - 1, 2});
            bilder_.push_back({bild_, 1.0});
        }
        return *this;
    }

    int frames() const { return static_cast<int>(bilder_.size()); }
    const std::vector<Stelle>& stellen() const { return stellen_; }
    const std::vector<Stelle>& standbilder() const { return standbilder_; }

    // Writes the clip as H.264 at a quality an editor would export, with B-frames and a group
    // of pictures of one second.
    void schreibe(const std::string& pfad, AVRational fps = {25, 1},
                  std::map<std::string, std::string> tags = {}) const {
        schreibe_als(pfad, Aufnahme{}, fps, std::move(tags));
    }
    // How the footage is shot and delivered.
    struct Aufnahme {
        int breite = 256, hoehe = 144;
        int crf = 21;
        int gop = 0;     // 0 = one second
        int tempo = 1;   // the pan moves this many times as far per picture
        double korn = 0; // film grain, ± luma levels
    };
    void schreibe_als(const std::string& pfad, const Aufnahme& a, AVRational fps = {25, 1},
                      std::map<std::string, std::string> tags = {}) const {
        testhilfe::ClipOptionen o;
        o.encoder = "libx264";
        o.breite = a.breite;
        o.hoehe = a.hoehe;
        o.fps = fps;
        o.gop = a.gop > 0 ? a.gop : (fps.num + fps.den - 1) / fps.den;
        o.b_frames = 2;
        o.encoder_optionen = {{"preset", "veryfast"}, {"crf", std::to_string(a.crf)}};
        o.stream_tags = std::move(tags);
        testhilfe::schreibe_clip(pfad, o, frames(), [this, &a](int i, AVFrame* bild) {
            testhilfe::male_kamerafahrt(a.tempo * bilder_[i].quelle, bild, bilder_[i].helligkeit,
                                        a.korn);
        });
    }

private:
    struct Bild {
        int quelle;
        double helligkeit;
    };
    std::vector<Bild> bilder_;
    std::vector<Stelle> stellen_;
    std::vector<Stelle> standbilder_;
    int bild_ = 0;
};

// The clip scripts by file name.
Drehbuch drehbuch(const std::string& name) {
    if (name == "stellen.mp4") // single repeats and runs of two at uneven spacings, no pattern
        return Drehbuch()
            .fahrt(30)
            .wiederhole(1)
            .fahrt(45)
            .wiederhole(2)
            .fahrt(25)
            .wiederhole(1)
            .fahrt(60)
            .wiederhole(1)
            .fahrt(35)
            .wiederhole(2)
            .fahrt(50)
            .wiederhole(1)
            .fahrt(30);
    if (name == "sauber.mp4") return Drehbuch().fahrt(200);
    if (name == "standbilder.mp4") // a hold of two seconds, a photo, a fade to black
        return Drehbuch()
            .fahrt(40)
            .wiederhole(50)
            .fahrt(30)
            .foto(60)
            .fahrt(30)
            .abblende(20, 30)
            .fahrt(30);
    if (name == "24-in-25.mp4") return Drehbuch().gewandelt(250, 24, 25, 12);
    if (name == "25p-in-50p.mp4") return Drehbuch().gewandelt(200, 25, 50);
    if (name.starts_with("25p-in-50p-crf")) return Drehbuch().gewandelt(200, 25, 50);
    if (name.starts_with("2-3-crf")) return Drehbuch().gewandelt(250, 24, 60);
    if (name == "schnittkanten.mp4") // repeats at the end and the start of a shot, and at the end
        return Drehbuch()
            .fahrt(60)
            .wiederhole(1)
            .schnitt()
            .fahrt(1)
            .wiederhole(1)
            .fahrt(58)
            .wiederhole(1);
    if (name == "halt-vor-schnitt.mp4")
        return Drehbuch().fahrt(60).wiederhole(3).schnitt().fahrt(60);
    if (name == "ntsc.mov")
        return Drehbuch().fahrt(1).wiederhole(1).fahrt(40).wiederhole(1).fahrt(20);
    throw std::invalid_argument(name);
}

// The path of a clip, written on first use and shared by all tests of this file.
std::string clip(const std::string& name) {
    static const std::string ordner = [] {
        av_log_set_level(AV_LOG_ERROR);
        std::string pfad = testhilfe::testordner() + "/ende-zu-ende";
        fs::create_directories(pfad);
        return pfad;
    }();
    static std::map<std::string, std::string> fertig;
    if (auto it = fertig.find(name); it != fertig.end()) return it->second;
    const std::string pfad = ordner + "/" + name;
    if (name == "25p-in-50p.mp4")
        drehbuch(name).schreibe(pfad, {50, 1});
    else if (name.find("-crf") != std::string::npos) // web delivery: a fast pan with grain
        drehbuch(name).schreibe_als(
            pfad, {320, 240, std::stoi(name.substr(name.find("-crf") + 4)), 50, 3, 3.0},
            name.starts_with("2-3") ? AVRational{60000, 1001} : AVRational{50, 1});
    else if (name == "ntsc.mov") // 29.97 fps; the QuickTime timecode track holds the start
        drehbuch(name).schreibe(pfad, {30000, 1001}, {{"timecode", "00:59:59;29"}});
    else
        drehbuch(name).schreibe(pfad);
    fertig[name] = pfad;
    return pfad;
}

bool ist_ursache(const std::string& z) {
    return z.starts_with("        Ursache (vermutlich): ") ||
           z.starts_with("        Probable cause: ");
}

// The lines of a listing without its cause lines (checked on their own by `ursachen`).
std::vector<std::string> zeilen(const std::string& text) {
    std::vector<std::string> liste;
    std::istringstream ein(text);
    for (std::string z; std::getline(ein, z);)
        if (!ist_ursache(z)) liste.push_back(z);
    return liste;
}

// The cause lines of a listing, without their indent.
std::vector<std::string> ursachen(const std::string& text) {
    std::vector<std::string> liste;
    std::istringstream ein(text);
    for (std::string z; std::getline(ein, z);)
        if (ist_ursache(z)) liste.push_back(z.substr(8));
    return liste;
}

// A non-drop timecode at 25 fps.
std::string tc25(int frames) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", frames / 90000, frames / 1500 % 60,
                  frames / 25 % 60, frames % 25);
    return text;
}

// The spot line up to its deviation value, as the listing lays it out (kind padded to 26
// characters, not bytes).
std::string stelle(int nummer, const std::string& art, const std::string& von,
                   const std::string& bis, int frames) {
    std::string nr = std::to_string(nummer), anzahl = std::to_string(frames);
    auto zeichen = std::count_if(art.begin(), art.end(), [](char c) { return (c & 0xC0) != 0x80; });
    return "        " + std::string(3 - std::min<std::size_t>(3, nr.size()), ' ') + nr + "  " +
           art + std::string(static_cast<std::size_t>(std::max<long>(0, 26 - zeichen)), ' ') + " " +
           von + " – " + bis + "  " +
           std::string(4 - std::min<std::size_t>(4, anzahl.size()), ' ') + anzahl +
           " Frames  Abweichung ";
}

// The expected spot lines of a 25 fps clip: the kind from the length unless one is given.
std::vector<std::string> stellen25(const std::vector<Stelle>& liste, const std::string& art = "") {
    std::vector<std::string> zeilen;
    for (const Stelle& s : liste)
        zeilen.push_back(stelle(static_cast<int>(zeilen.size()) + 1,
                                !art.empty()    ? art
                                : s.frames == 2 ? "Doppelter Frame"
                                                : "Freeze",
                                tc25(s.start), tc25(s.start + s.frames - 1), s.frames));
    return zeilen;
}

// Whether the lines of the listing from `ab` on are the expected spot lines, one each.
void pruefe_stellen(const std::vector<std::string>& liste, std::size_t ab,
                    const std::vector<std::string>& erwartet) {
    ASSERT_EQ(liste.size(), ab + erwartet.size());
    for (std::size_t i = 0; i < erwartet.size(); ++i)
        EXPECT_TRUE(liste[ab + i].starts_with(erwartet[i]))
            << liste[ab + i] << "\nexpected: " << erwartet[i];
}

// Spot lines whose repeats are not bit-identical to the held frame.
long verlustbehaftet(const std::vector<std::string>& liste) {
    return std::count_if(liste.begin(), liste.end(), [](const std::string& z) {
        return z.find(" Frames  ") != std::string::npos && !z.ends_with(")");
    });
}

} // namespace

TEST(EndeZuEnde, JedeEingefuegteWiederholungMitIhremTimecode) {
    Lauf lauf = rwt_starten({clip("stellen.mp4")});
    EXPECT_EQ(lauf.code, 1);
    EXPECT_EQ(lauf.fehler, "");
    auto liste = zeilen(lauf.aus);
    ASSERT_FALSE(liste.empty());
    EXPECT_EQ(liste[0], "FREEZE  stellen.mp4  –  6 Stellen, 8 wiederholte Frames");
    pruefe_stellen(liste, 1, stellen25(drehbuch("stellen.mp4").stellen()));
    // The footage is lossy: repeats are found by their small change, not only by identity.
    EXPECT_GE(verlustbehaftet(liste), 2) << lauf.aus;
    EXPECT_EQ(ursachen(lauf.aus), std::vector<std::string>{
                                      "Ursache (vermutlich): Einzelne Wiederholung – Stellen 1–6"});

    Lauf englisch = rwt_starten({clip("stellen.mp4")}, "en");
    liste = zeilen(englisch.aus);
    ASSERT_EQ(liste.size(), 7u);
    EXPECT_EQ(liste[0], "FREEZE  stellen.mp4  –  6 spots, 8 repeated frames");
    EXPECT_TRUE(liste[1].starts_with("          1  Duplicate frame            00:00:01:04 – "
                                     "00:00:01:05     2 Frames  Difference "))
        << liste[1];
    EXPECT_TRUE(liste[2].starts_with("          2  Freeze                     00:00:03:00 – "
                                     "00:00:03:02     3 Frames  Difference "))
        << liste[2];
}

TEST(EndeZuEnde, SaubereAufnahmeOhneStellen) {
    Lauf lauf = rwt_starten({clip("sauber.mp4")});
    EXPECT_EQ(lauf.code, 0);
    EXPECT_EQ(lauf.aus, "OK      sauber.mp4  –  Keine Freeze Frames\n");
    EXPECT_EQ(lauf.fehler, "");
    // Even the most sensitive level finds nothing in steady motion.
    EXPECT_EQ(rwt_starten({"-s", "-e", "hoch", clip("sauber.mp4")}).aus,
              "OK      sauber.mp4  –  Keine Freeze Frames\n");
}

TEST(EndeZuEnde, HalteFotoUndSchwarzblendeSindStandbilder) {
    Lauf lauf = rwt_starten({clip("standbilder.mp4")});
    EXPECT_EQ(lauf.code, 0);
    EXPECT_EQ(lauf.aus,
              "OK      standbilder.mp4  –  Keine Freeze Frames\n"
              "        Hinweis: 3 Standbilder (Fotos, Grafiken, Schwarzblenden) ausgeblendet – "
              "meist gewollt, zählen nicht als Freeze.\n");

    // With -s they are listed by position instead of the hint, and still do not count.
    Lauf gezeigt = rwt_starten({"-s", clip("standbilder.mp4")});
    EXPECT_EQ(gezeigt.code, 0);
    auto liste = zeilen(gezeigt.aus);
    ASSERT_FALSE(liste.empty());
    EXPECT_EQ(liste[0], "OK      standbilder.mp4  –  Keine Freeze Frames");
    const auto stills = drehbuch("standbilder.mp4").standbilder();
    ASSERT_EQ(stills.size(), 3u);
    std::vector<std::string> erwartet;
    for (std::size_t i = 0; i < 3; ++i) {
        const Stelle& s = stills[i];
        erwartet.push_back(stelle(static_cast<int>(i) + 1, i < 2 ? "Standbild" : "Schwarzbild",
                                  tc25(s.start), tc25(s.start + s.frames - 1), s.frames));
    }
    pruefe_stellen(liste, 1, erwartet);
}

TEST(EndeZuEnde, BildratenwandlungAlsRegelmaessigesMuster) {
    // 24 fps material in a 25 fps file: one picture in 25 is repeated.
    const Drehbuch wandlung = drehbuch("24-in-25.mp4");
    ASSERT_EQ(wandlung.stellen().size(), 10u);
    const Stelle erste = wandlung.stellen().front(), letzte = wandlung.stellen().back();
    Lauf lauf = rwt_starten({clip("24-in-25.mp4")});
    EXPECT_EQ(lauf.code, 1);
    auto liste = zeilen(lauf.aus);
    ASSERT_EQ(liste.size(), 12u) << lauf.aus;
    EXPECT_EQ(liste[0], "FREEZE  24-in-25.mp4  –  10 Stellen, 10 wiederholte Frames");
    EXPECT_EQ(liste[1], "        Hinweis: Regelmäßiges Muster " + tc25(erste.start) + "–" +
                            tc25(letzte.start + 1) +
                            ": alle ~25 Frames ein Freeze Frame (10 Stellen). Typisch für eine "
                            "Bildraten- oder Tempowandlung (ca. 24 → 25 fps).");
    pruefe_stellen(liste, 2, stellen25(wandlung.stellen(), "Doppelter Frame · Muster 1"));
    EXPECT_EQ(
        ursachen(lauf.aus),
        std::vector<std::string>{
            "Ursache (vermutlich): Bildratenwandlung 23,976 oder 24 → 25 fps – Stellen 1–10"});

    // 25p doubled into 50p: every second frame repeats, one pattern over the whole file, and
    // the rate of distinct pictures is about 25.
    Lauf ruhig = rwt_starten({"-q", clip("25p-in-50p.mp4")});
    EXPECT_EQ(ruhig.aus, "FREEZE  25p-in-50p.mp4  –  100 Stellen, 100 wiederholte Frames\n");
    Lauf verdoppelt = rwt_starten({"--sprache", "en", clip("25p-in-50p.mp4")});
    liste = zeilen(verdoppelt.aus);
    ASSERT_EQ(liste.size(), 103u);
    EXPECT_EQ(liste[1], "        Note: Regular pattern 00:00:00:00–00:00:03:49: a freeze frame "
                        "every ~2 frames (100 spots). Typical of a frame rate or speed conversion "
                        "(approx. 25 → 50 fps).");
    EXPECT_EQ(liste[2], "        Note: Only approx. 24.87 different images per second at 50 fps "
                        "– the footage was probably converted up from a lower frame rate.");
    EXPECT_TRUE(liste[3].starts_with("          1  Duplicate frame · Pattern 1 00:00:00:00 – "
                                     "00:00:00:01     2 Frames  Difference "))
        << liste[3];
    EXPECT_GE(verlustbehaftet(liste), 40);
    EXPECT_EQ(
        ursachen(verdoppelt.aus),
        std::vector<std::string>{"Probable cause: Doubled frames (25 → 50 fps) – Spots 1–100"});
}

TEST(EndeZuEnde, StarkKomprimierteWandlungBleibtEinMuster) {
    // At web-delivery compression some repeats of a conversion measure just above the absolute
    // ceiling; on the pattern's phase they still count, and the pattern stays whole.
    struct Fall {
        std::string name;
        int stellen, wiederholungen;
        std::string quelle;
    };
    for (const Fall& f : {Fall{"25p-in-50p-crf23.mp4", 100, 100, "25 → 50"},
                          Fall{"25p-in-50p-crf26.mp4", 100, 100, "25 → 50"},
                          Fall{"25p-in-50p-crf28.mp4", 100, 100, "25 → 50"},
                          Fall{"2-3-crf26.mp4", 100, 150, "23,98 → 59,94"}}) {
        for (const char* stufe : {"normal", "hoch"}) {
            Lauf lauf = rwt_starten({"-e", stufe, clip(f.name)});
            auto liste = zeilen(lauf.aus);
            ASSERT_GE(liste.size(), 2u) << lauf.aus;
            EXPECT_EQ(liste[0], "FREEZE  " + f.name + "  –  " + std::to_string(f.stellen) +
                                    " Stellen, " + std::to_string(f.wiederholungen) +
                                    " wiederholte Frames")
                << stufe;
            const auto muster = std::count_if(liste.begin(), liste.end(), [](const auto& z) {
                return z.find("Regelmäßiges Muster") != std::string::npos;
            });
            EXPECT_EQ(muster, 1) << f.name << " " << stufe << "\n" << lauf.aus;
            EXPECT_NE(liste[1].find("(" + std::to_string(f.stellen) + " Stellen). Typisch"),
                      std::string::npos)
                << liste[1];
            EXPECT_TRUE(liste[1].ends_with("(ca. " + f.quelle + " fps).")) << liste[1];
        }
    }
}

TEST(EndeZuEnde, WiederholungAnDerSchnittkante) {
    // A repeat as the last frame of a shot, as the second frame of the next, and as the last
    // frame of the file: each a spot, judged by the motion of its own shot.
    const Drehbuch kanten = drehbuch("schnittkanten.mp4");
    ASSERT_EQ(kanten.stellen().size(), 3u);
    // Three repeats before a cut stay a hold: a still, not a spot.
    const Stelle halt = drehbuch("halt-vor-schnitt.mp4").standbilder().at(0);
    for (const char* stufe : {"gering", "normal", "hoch"}) {
        Lauf lauf = rwt_starten({"-e", stufe, clip("schnittkanten.mp4")});
        auto liste = zeilen(lauf.aus);
        ASSERT_FALSE(liste.empty());
        EXPECT_EQ(liste[0], "FREEZE  schnittkanten.mp4  –  3 Stellen, 3 wiederholte Frames")
            << stufe;
        pruefe_stellen(liste, 1, stellen25(kanten.stellen()));

        Lauf kontrolle = rwt_starten({"-s", "-e", stufe, clip("halt-vor-schnitt.mp4")});
        EXPECT_EQ(kontrolle.code, 0);
        liste = zeilen(kontrolle.aus);
        ASSERT_FALSE(liste.empty());
        EXPECT_EQ(liste[0], "OK      halt-vor-schnitt.mp4  –  Keine Freeze Frames") << stufe;
        pruefe_stellen(liste, 1,
                       {stelle(1, "Standbild", tc25(halt.start), tc25(halt.start + halt.frames - 1),
                               halt.frames)});
    }
}

// A handheld clip of 300 frames with repeats put in: in mid-motion, two in a row, right after
// and right before a frame in which the camera nearly stops, and on two key frames. Returns the
// repeats as spots.
std::vector<Stelle> handaufnahme(const std::string& pfad, testhilfe::Handaufnahme::Motiv motiv,
                                 unsigned saat, int crf) {
    constexpr int BILDER = 300;
    const testhilfe::Handaufnahme aufnahme(motiv, saat, BILDER);
    std::vector<int> quelle{0};
    std::vector<Stelle> stellen;
    bool nach_langsam = false, vor_langsam = false;
    while (static_cast<int>(quelle.size()) < BILDER) {
        const int i = static_cast<int>(quelle.size()), q = quelle.back();
        bool wiederholt = i == 30 || i == 95 || i == 96 || i == 150 || i == 225;
        // The camera nearly stops at source frames 130 and 200 (every 70th from 60 on).
        if (!nach_langsam && q == 130) wiederholt = nach_langsam = true;
        if (!vor_langsam && q == 199) wiederholt = vor_langsam = true;
        if (wiederholt && !stellen.empty() && stellen.back().start + stellen.back().frames == i)
            ++stellen.back().frames;
        else if (wiederholt)
            stellen.push_back({i - 1, 2});
        quelle.push_back(wiederholt ? q : q + 1);
    }
    // The fixture is what it claims: every other step moves, the slow ones by 1 to 2 pixels.
    for (int q = 1; q <= quelle.back(); ++q) {
        EXPECT_GE(aufnahme.schritt(q), q % 70 == 60 ? 1.0 : 3.999) << q;
        EXPECT_LE(aufnahme.schritt(q), q % 70 == 60 ? 2.0 : 9.001) << q;
    }
    testhilfe::ClipOptionen o;
    o.encoder = "libx264";
    o.breite = testhilfe::Handaufnahme::BREITE;
    o.hoehe = testhilfe::Handaufnahme::HOEHE;
    o.gop = 25;
    o.b_frames = 2;
    o.encoder_optionen = {{"preset", "veryfast"},
                          {"crf", std::to_string(crf)},
                          {"x264-params", "scenecut=0"}}; // key frames exactly every second
    testhilfe::schreibe_clip(pfad, o, BILDER, [&](int i, AVFrame* bild) {
        aufnahme.male(quelle[static_cast<std::size_t>(i)], bild);
    });
    return stellen;
}

TEST(EndeZuEnde, HandkameraOhneFalscheStellen) {
    // Where a shaking camera slows down, a frame changes as little in its largest block as a
    // lossy repeat, but all over; only the repeats are spots, each with its own kind.
    using Motiv = testhilfe::Handaufnahme::Motiv;
    struct Fall {
        Motiv motiv;
        unsigned saat;
        int crf;
    };
    av_log_set_level(AV_LOG_ERROR);
    const std::string ordner = testhilfe::testordner() + "/ende-zu-ende";
    fs::create_directories(ordner);
    for (const Fall& f :
         {Fall{Motiv::mittel, 1, 22}, Fall{Motiv::himmel, 2, 18}, Fall{Motiv::mittel, 3, 22}}) {
        const std::string name = "hand-" + std::to_string(static_cast<int>(f.motiv)) + "-" +
                                 std::to_string(f.saat) + "-crf" + std::to_string(f.crf) + ".mp4";
        const std::vector<Stelle> stellen =
            handaufnahme(ordner + "/" + name, f.motiv, f.saat, f.crf);
        ASSERT_EQ(stellen.size(), 6u);
        for (const char* stufe : {"normal", "hoch"}) {
            Lauf lauf = rwt_starten({"-e", stufe, ordner + "/" + name});
            auto liste = zeilen(lauf.aus);
            ASSERT_FALSE(liste.empty()) << lauf.fehler;
            EXPECT_EQ(liste[0], "FREEZE  " + name + "  –  6 Stellen, 7 wiederholte Frames")
                << stufe << "\n"
                << lauf.aus;
            pruefe_stellen(liste, 1, stellen25(stellen));
        }
    }
}

TEST(EndeZuEnde, DropFrameTimecodeAusDerDatei) {
    Lauf lauf = rwt_starten({clip("ntsc.mov")});
    EXPECT_EQ(lauf.code, 1);
    auto liste = zeilen(lauf.aus);
    // The first frame carries the start timecode, the next one 01:00:00;00; the second spot is
    // held 40 frames later.
    pruefe_stellen(liste, 1,
                   {stelle(1, "Doppelter Frame", "00:59:59;29", "01:00:00;00", 2),
                    stelle(2, "Doppelter Frame", "01:00:01;10", "01:00:01;11", 2)});
}

TEST(EndeZuEnde, SchlechteEingabenImGemischtenAufruf) {
    const std::string ordner = testhilfe::testordner() + "/gemischt";
    fs::create_directories(ordner);
    const std::string leer = ordner + "/leer.mp4", kaputt = ordner + "/abgeschnitten.mkv",
                      text = ordner + "/notiz.mov", fehlt = ordner + "/fehlt.mp4";
    std::ofstream{leer};
    std::ofstream{text} << "Dies ist kein Video.\n";
    // The first third of a Matroska file: the header promises more frames than are readable.
    {
        const std::string ganz = ordner + "/ganz.mkv";
        Drehbuch().fahrt(150).schreibe(ganz);
        std::string inhalt = testhilfe::lies_datei(ganz);
        std::ofstream(kaputt, std::ios::binary) << inhalt.substr(0, inhalt.size() / 3);
    }
    const std::string gut = clip("stellen.mp4");

    Lauf lauf = testhilfe::rwt_zusammen({leer, fehlt, gut, kaputt, text});
    EXPECT_EQ(lauf.code, 2);
    auto liste = zeilen(lauf.aus);
    ASSERT_EQ(liste.size(), 12u) << lauf.aus;
    // The missing path is named before the first file is analysed.
    EXPECT_EQ(liste[0], "Nicht gefunden: " + fehlt);
    EXPECT_TRUE(liste[1].starts_with("FEHLER  leer.mp4  –  Fehler: Datei ist leer")) << liste[1];
    EXPECT_EQ(liste[2], "FREEZE  stellen.mp4  –  6 Stellen, 8 wiederholte Frames");
    // A file that could not be read to its end is never a pass.
    EXPECT_TRUE(liste[9].starts_with("DEFEKT  abgeschnitten.mkv  –  Keine Freeze Frames · Datei "
                                     "endet vorzeitig"))
        << liste[9];
    EXPECT_TRUE(liste[10].starts_with("        Hinweis: Datei endet vorzeitig: nur ")) << liste[10];
    EXPECT_TRUE(liste[11].starts_with("FEHLER  notiz.mov  –  Fehler: ")) << liste[11];

    // Quiet: one line per file; the error stream holds only the missing path, no progress.
    Lauf ruhig = rwt_starten({"-q", leer, fehlt, gut, kaputt, text}, "en");
    EXPECT_EQ(ruhig.code, 2);
    EXPECT_EQ(ruhig.fehler, "Not found: " + fehlt + "\n");
    liste = zeilen(ruhig.aus);
    ASSERT_EQ(liste.size(), 4u) << ruhig.aus;
    EXPECT_TRUE(liste[0].starts_with("ERROR   leer.mp4  –  Error: "));
    EXPECT_EQ(liste[1], "FREEZE  stellen.mp4  –  6 spots, 8 repeated frames");
    EXPECT_TRUE(liste[2].starts_with("DAMAGED abgeschnitten.mkv  –  No freeze frames · File ends "
                                     "early"));
    EXPECT_TRUE(liste[3].starts_with("ERROR   notiz.mov  –  Error: "));
}

TEST(EndeZuEnde, ExitCodeNachDenErgebnissen) {
    EXPECT_EQ(rwt_starten({"-q", clip("sauber.mp4"), clip("standbilder.mp4")}).code, 0);
    EXPECT_EQ(rwt_starten({"-q", clip("sauber.mp4"), clip("stellen.mp4")}).code, 1);
    const std::string leer = testhilfe::testordner() + "/leer-exit.mp4";
    std::ofstream{leer};
    EXPECT_EQ(rwt_starten({"-q", clip("sauber.mp4"), clip("stellen.mp4"), leer}).code, 2);
    // Asking for an HTML report loads the previews first; the listing stays the same.
    Lauf html = rwt_starten({"--html", testhilfe::testordner() + "/b", clip("stellen.mp4")});
    EXPECT_EQ(html.code, 1);
    EXPECT_EQ(html.aus, rwt_starten({clip("stellen.mp4")}).aus);
}

TEST(EndeZuEnde, FortschrittNurAmTerminal) {
    // The display name is cut to 60 columns in the progress line, the last one its ellipsis.
    const std::string lang = testhilfe::testordner() + "/" + std::string(70, 'x') + ".mp4";
    fs::copy_file(clip("sauber.mp4"), lang, fs::copy_options::overwrite_existing);
    // One file at a time: each has its own line (several at once share one, see test_stapel).
    Lauf lauf = testhilfe::rwt_am_terminal({"-q", "-j", "1", lang, clip("stellen.mp4")});
    EXPECT_EQ(lauf.code, 1);
    EXPECT_EQ(lauf.aus, "OK      " + std::string(70, 'x') +
                            ".mp4  –  Keine Freeze Frames\n"
                            "FREEZE  stellen.mp4  –  6 Stellen, 8 wiederholte Frames\n");
    const std::string loeschen = "\r" + std::string(80, ' ') + "\r";
    // Each file: progress reports ending at 100 %, then the line is erased.
    const std::string kurz = std::string(59, 'x') + "…";
    const std::regex muster("(\\r  " + kurz + " … [ 0-9]{2}[0-9]%   )*\\r  " + kurz +
                            " … 100%   \\r {80}\\r"
                            "(\\r  stellen\\.mp4 … [ 0-9]{2}[0-9]%   )*\\r  stellen\\.mp4 … 100%   "
                            "\\r {80}\\r");
    EXPECT_TRUE(std::regex_match(lauf.fehler, muster)) << lauf.fehler;
    EXPECT_NE(lauf.fehler.find(loeschen), std::string::npos);
}

namespace {

// Footage under graphics that keep moving: a pan with grain in which the footage alone repeats
// its picture at the given spots (each a held frame and one or two repeats), at the quality an
// editor exports (H.264, CRF 20).
void unter_grafik(const std::string& pfad, int frames, const std::vector<Stelle>& stellen,
                  const std::function<void(int index, int bild, AVFrame*)>& male) {
    std::vector<int> bild(static_cast<std::size_t>(frames));
    for (int i = 1; i < frames; ++i) {
        const bool wiederholt = std::any_of(stellen.begin(), stellen.end(), [i](const Stelle& s) {
            return i > s.start && i < s.start + s.frames;
        });
        bild[static_cast<std::size_t>(i)] = bild[static_cast<std::size_t>(i) - 1] + !wiederholt;
    }
    testhilfe::ClipOptionen o;
    o.encoder = "libx264";
    o.breite = 320;
    o.hoehe = 240;
    o.gop = 25;
    o.b_frames = 2;
    o.encoder_optionen = {{"preset", "veryfast"}, {"crf", "20"}};
    testhilfe::schreibe_clip(
        pfad, o, frames, [&](int i, AVFrame* b) { male(i, bild[static_cast<std::size_t>(i)], b); });
}

std::string teilweise_ordner() {
    av_log_set_level(AV_LOG_ERROR);
    const std::string ordner = testhilfe::testordner() + "/teilweise";
    fs::create_directories(ordner);
    return ordner;
}

} // namespace

TEST(EndeZuEnde, TeilweiserFreezeUnterBewegterGrafik) {
    // The footage stutters for one or two frames while a lower third, a ticker or a
    // picture-in-picture window keeps moving over it: the largest block change comes from the
    // graphics, yet every repeat is a spot of its own kind at its timecode.
    using testhilfe::Grafik;
    const std::vector<Stelle> stellen{{40, 2}, {90, 3}, {150, 2}};
    const std::string ordner = teilweise_ordner();
    struct Fall {
        const char* name;
        Grafik grafik;
        double kontrast; // soft footage changes most of the picture by only about 4 per frame
    };
    for (const auto& [name, grafik, kontrast] :
         {Fall{"kasten.mp4", Grafik::kasten, 1.0},
          Fall{"laufschrift.mp4", Grafik::laufschrift, 1.0},
          Fall{"bild-im-bild.mp4", Grafik::bild_im_bild, 1.0},
          Fall{"kasten-weich.mp4", Grafik::kasten, 0.5}}) {
        const std::string pfad = ordner + "/" + name;
        unter_grafik(pfad, 200, stellen, [g = grafik, k = kontrast](int i, int bild, AVFrame* b) {
            testhilfe::male_kamerafahrt(bild, b, k, 3.0);
            testhilfe::male_grafik(g, i, b);
        });
        Lauf lauf = rwt_starten({pfad});
        EXPECT_EQ(lauf.code, 1) << name; // a partial freeze counts as a freeze
        auto liste = zeilen(lauf.aus);
        ASSERT_FALSE(liste.empty()) << name;
        EXPECT_EQ(liste[0],
                  "FREEZE  " + std::string(name) + "  –  3 Stellen, 4 wiederholte Frames");
        pruefe_stellen(liste, 1, stellen25(stellen, "Teilweiser Freeze"));
        EXPECT_EQ(ursachen(lauf.aus),
                  std::vector<std::string>{"Ursache (vermutlich): Teilweiser Freeze: Das Material "
                                           "unter den Grafiken wiederholt sich – Stellen 1–3"})
            << name;
    }

    // The reports and the markers name the kind; the expression leaves these spots alone, since
    // it would make the graphics stutter.
    const std::string pfad = ordner + "/kasten.mp4";
    const std::string csv = ordner + "/b.csv", json = ordner + "/b.json", edl = ordner + "/m.edl";
    Lauf englisch = rwt_starten({"--csv", csv, "--json", json, "--marker", edl, pfad}, "en");
    EXPECT_EQ(englisch.code, 1) << englisch.fehler;
    const std::string csv_text = testhilfe::lies_datei(csv);
    EXPECT_NE(csv_text.find(",1,Partial freeze,,00:00:01:15,00:00:01:16,"), std::string::npos)
        << csv_text;
    const std::string json_text = testhilfe::lies_datei(json);
    EXPECT_NE(json_text.find("\"art\": \"Partial freeze\""), std::string::npos);
    EXPECT_NE(json_text.find("\"after_effects_ausdruck\": null"), std::string::npos);
    EXPECT_NE(json_text.find("The time-remap expression does not help here"), std::string::npos);
    const std::string edl_text = testhilfe::lies_datei(edl);
    EXPECT_NE(edl_text.find("Partial freeze 3"), std::string::npos) << edl_text;
}

TEST(EndeZuEnde, KeinTeilweiserFreezeWoNurEinKleinerTeilSichBewegt) {
    // Footage in which only a small part moves by nature: a presenter in front of a static set,
    // a screen recording with a moving pointer, a photo under an animated title, and a pan that
    // dips to black under a running ticker. None has a spot, and no level finds a partial freeze
    // (the most sensitive one may still doubt where the presenter's gesture comes to rest).
    using testhilfe::Grafik;
    const std::string ordner = teilweise_ordner();
    struct Fall {
        std::string name;
        std::function<void(int, AVFrame*)> male;
    };
    const std::vector<Fall> faelle{
        {"sprecher.mp4", testhilfe::male_sprecher},
        {"bildschirm.mp4", testhilfe::male_bildschirm},
        {"foto-unter-titel.mp4",
         [](int i, AVFrame* b) {
             testhilfe::male_kamerafahrt(1000, b, 1.0, 3.0);
             testhilfe::male_grafik(Grafik::titel, i, b);
         }},
        {"blende-unter-laufschrift.mp4",
         [](int i, AVFrame* b) {
             const double hell = i < 60    ? 1.0
                                 : i < 80  ? 1.0 - (i - 60) / 20.0
                                 : i < 110 ? 0.0
                                 : i < 130 ? (i - 110) / 20.0
                                           : 1.0;
             testhilfe::male_kamerafahrt(i, b, hell, 3.0);
             testhilfe::male_grafik(Grafik::laufschrift, i, b);
         }},
    };
    for (const Fall& f : faelle) {
        const std::string pfad = ordner + "/" + f.name;
        unter_grafik(pfad, 200, {}, [&f](int i, int, AVFrame* b) { f.male(i, b); });
        EXPECT_EQ(rwt_starten({"-q", pfad}).aus,
                  "OK      " + f.name + "  –  Keine Freeze Frames\n");
        for (const char* stufe : {"gering", "normal", "hoch"}) {
            Lauf lauf = rwt_starten({"-e", stufe, pfad});
            EXPECT_EQ(lauf.aus.find("Teilweiser Freeze"), std::string::npos) << stufe << lauf.aus;
        }
    }
}

namespace {

using Motiv = testhilfe::Handaufnahme::Motiv;

// H.264 at the quality of a delivery (CRF 23, B-frames, two-second groups), 320×240.
void schreibe_h264(const std::string& pfad, int frames, AVRational fps,
                   const std::function<void(int, AVFrame*)>& male,
                   const testhilfe::Zeitplan& zeit = nullptr) {
    testhilfe::ClipOptionen o;
    o.encoder = "libx264";
    o.breite = testhilfe::Handaufnahme::BREITE;
    o.hoehe = testhilfe::Handaufnahme::HOEHE;
    o.fps = fps;
    o.gop = 2 * fps.num / fps.den;
    o.b_frames = 2;
    o.encoder_optionen = {{"preset", "veryfast"}, {"crf", "23"}};
    testhilfe::schreibe_clip(pfad, o, frames, male, zeit);
}

// A textured subject of 96 × 64 pixels circles before a still background at 3.2 pixels a source
// picture, both with smooth structure, drawn between pixels with soft edges as a camera sees it.
void male_subjekt(int q, AVFrame* b) {
    testhilfe::male_kamerafahrt(300, b);
    const double bx = 110 + 80 * std::cos(q * 0.04), by = 90 + 50 * std::sin(q * 0.04);
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x) {
            const double u = x - bx, v = y - by;
            const double rand = std::min({u, 96 - u, v, 64 - v});
            if (rand <= 0) continue;
            const double gewicht = std::min(1.0, rand / 2);
            const double wert = 128 + 60 * std::sin(u / 6.0) * std::cos(v / 5.0) +
                                30 * std::sin((u + 2 * v) / 11.0);
            std::uint8_t& p = b->data[0][y * b->linesize[0] + x];
            p = static_cast<std::uint8_t>(std::lround((1 - gewicht) * p + gewicht * wert));
        }
}

// Kind, first and last frame and frames of each spot of the JSON report, and its patterns'
// source rates.
struct Befund {
    std::vector<std::tuple<std::string, int, int, int>> stellen;
    std::vector<double> quellraten;
    int code = 0;
};
Befund befund(const std::string& pfad) {
    const std::string json = pfad + ".json";
    Lauf lauf = rwt_starten({"-q", "--json", json, pfad}, "en");
    Befund b;
    b.code = lauf.code;
    const auto d = nlohmann::json::parse(testhilfe::lies_datei(json))["dateien"][0];
    for (const auto& s : d["freezes"])
        b.stellen.emplace_back(s["art"].get<std::string>(), s["start_frame"].get<int>(),
                               s["ende_frame"].get<int>(), s["frames"].get<int>());
    for (const auto& m : d["muster"])
        b.quellraten.push_back(m["quell_fps"].get<double>());
    return b;
}

std::string sprung_ordner() {
    av_log_set_level(AV_LOG_ERROR);
    const std::string ordner = testhilfe::testordner() + "/spruenge";
    fs::create_directories(ordner);
    return ordner;
}

} // namespace

TEST(EndeZuEnde, FehlendeFramesUndFlashFramesAnIhrerStelle) {
    const std::string ordner = sprung_ordner();
    using Stelle4 = std::tuple<std::string, int, int, int>;
    // A pan that lost one frame after source picture 40 and two after 90: the picture jumps at
    // the first frame after each gap, which is where the spot is, with the frames missing.
    {
        const auto pan = testhilfe::Handaufnahme::fahrt(
            Motiv::fein, 11, 160, [](int) { return 6.0; }, 5, 2);
        std::vector<int> folge;
        for (int q = 0; folge.size() < 150; ++q) {
            folge.push_back(q);
            q += q == 40 ? 1 : q == 90 ? 2 : 0;
        }
        const std::string pfad = ordner + "/sprung.mp4";
        schreibe_h264(pfad, 150, {25, 1},
                      [&](int i, AVFrame* b) { pan.male(folge[static_cast<std::size_t>(i)], b); });
        const Befund b = befund(pfad);
        EXPECT_EQ(b.code, 1); // a jump is no OK
        EXPECT_EQ(b.stellen, (std::vector<Stelle4>{{"Dropped frame", 41, 41, 1},
                                                   {"Dropped frame", 90, 90, 2}}));
    }
    // 30 fps turned into 25 by dropping every sixth frame: one pattern from a source of 30.
    {
        const auto pan =
            testhilfe::Handaufnahme::fahrt(Motiv::mittel, 14, 200, [](int) { return 5.0; });
        std::vector<int> folge;
        for (int q = 0; folge.size() < 150; ++q)
            if (q % 6 != 5) folge.push_back(q);
        const std::string pfad = ordner + "/30-25.mp4";
        schreibe_h264(pfad, 150, {25, 1},
                      [&](int i, AVFrame* b) { pan.male(folge[static_cast<std::size_t>(i)], b); });
        const Befund b = befund(pfad);
        ASSERT_EQ(b.quellraten.size(), 1u);
        EXPECT_NEAR(b.quellraten[0], 30.0, 0.1);
        EXPECT_GE(b.stellen.size(), 25u);
        for (const auto& [art, von, bis, frames] : b.stellen) {
            EXPECT_EQ(art, "Dropped frame");
            EXPECT_EQ(von % 5, 0) << von; // the frame after every fifth
        }
    }
    // Shots of 30 frames with one stray frame of another shot, two of them, and a black frame
    // between them.
    {
        const auto a =
            testhilfe::Handaufnahme::fahrt(Motiv::fein, 21, 200, [](int) { return 4.0; });
        const auto b = testhilfe::Handaufnahme::fahrt(
            Motiv::mittel, 22, 200, [](int) { return 3.0; }, 0, 1);
        const auto c = testhilfe::Handaufnahme::fahrt(
            Motiv::himmel, 23, 200, [](int) { return 2.0; }, 1, 1);
        const std::string pfad = ordner + "/blitze.mp4";
        schreibe_h264(pfad, 124, {25, 1}, [&](int i, AVFrame* f) {
            if (i < 30) return a.male(i, f);
            if (i == 30) return c.male(i, f);
            if (i < 61) return b.male(i, f);
            if (i < 63) return c.male(i, f);
            if (i < 93) return a.male(i, f);
            if (i == 93) return testhilfe::male_flaeche(f, 16);
            b.male(i, f);
        });
        const Befund r = befund(pfad);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.stellen, (std::vector<Stelle4>{{"Flash frame", 30, 30, 1},
                                                   {"Flash frame", 61, 62, 2},
                                                   {"Flash frame", 93, 93, 1}}));
    }
}

TEST(EndeZuEnde, FehlendeFramesEinesMotivsUndInDenZeitstempeln) {
    const std::string ordner = sprung_ordner();
    using Stelle4 = std::tuple<std::string, int, int, int>;
    // A subject before a still background lost one picture after source picture 40 and two after
    // 90: only a tenth of the picture moves, so the global translation says nothing; the
    // subject's tiles and the change of the whole picture show each jump.
    {
        std::vector<int> folge;
        for (int q = 0; folge.size() < 140; ++q) {
            folge.push_back(q);
            q += q == 40 ? 1 : q == 90 ? 2 : 0;
        }
        const std::string pfad = ordner + "/motiv.mp4";
        schreibe_h264(pfad, 140, {25, 1}, [&](int i, AVFrame* b) {
            male_subjekt(folge[static_cast<std::size_t>(i)], b);
        });
        const Befund r = befund(pfad);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.stellen, (std::vector<Stelle4>{{"Dropped frame", 41, 41, 1},
                                                   {"Dropped frame", 90, 90, 2}}));
    }
    // A recorder that skipped a frame of a pan: its timestamps step by two frame durations after
    // picture 60, where the picture jumps, and again after picture 100, where a frame was only
    // stamped late and the picture goes on steadily. The first is a dropped frame at its frame
    // number, the second only the note.
    {
        const auto pan = testhilfe::Handaufnahme::fahrt(
            Motiv::mittel, 31, 160, [](int) { return 4.0; }, 1, 0);
        const std::string pfad = ordner + "/zeitstempel.mp4";
        schreibe_h264(
            pfad, 140, {25, 1}, [&](int i, AVFrame* b) { pan.male(i <= 60 ? i : i + 1, b); },
            [](int i) { return i <= 60    ? i
                               : i <= 100 ? i + 1
                                          : i + 2; });
        const Befund r = befund(pfad);
        EXPECT_EQ(r.stellen, (std::vector<Stelle4>{{"Dropped frame", 62, 62, 1}}));
    }
}

TEST(EndeZuEnde, KeineFehlendenFramesOderFlashFramesInGewollterBewegung) {
    // A pan that speeds up and one that slows down, whip pans, fast editing with shots of three
    // and four frames, a strobe that lights every fourth frame of a pan and a fade: each is clean
    // at "normal".
    const std::string ordner = sprung_ordner();
    const auto schneller =
        testhilfe::Handaufnahme::fahrt(Motiv::fein, 16, 150, [](int t) { return 0.5 + t * 0.08; });
    const auto langsamer = testhilfe::Handaufnahme::fahrt(
        Motiv::fein, 17, 150, [](int t) { return 12.5 - t * 0.08; }, 1, 1);
    const auto reissen = testhilfe::Handaufnahme::fahrt(Motiv::mittel, 18, 150, [](int t) {
        const int p = t % 60;
        return p < 12 ? 3.0 + 70.0 * std::sin(p * M_PI / 12) : 3.0;
    });
    const auto a = testhilfe::Handaufnahme::fahrt(Motiv::fein, 21, 150, [](int) { return 4.0; });
    const auto b = testhilfe::Handaufnahme::fahrt(
        Motiv::mittel, 22, 150, [](int) { return 3.0; }, 0, 1);
    const auto c = testhilfe::Handaufnahme::fahrt(
        Motiv::fein, 24, 150, [](int) { return 2.0; }, 1, 1);
    auto aufhellen = [](AVFrame* f, const std::function<int(int)>& wert) {
        for (int y = 0; y < f->height; ++y)
            for (int x = 0; x < f->width; ++x) {
                std::uint8_t& v = f->data[0][y * f->linesize[0] + x];
                v = static_cast<std::uint8_t>(std::clamp(wert(v), 0, 255));
            }
    };
    const std::vector<std::pair<std::string, std::function<void(int, AVFrame*)>>> faelle{
        {"schneller", [&](int i, AVFrame* f) { schneller.male(i, f); }},
        {"langsamer", [&](int i, AVFrame* f) { langsamer.male(i, f); }},
        {"reissschwenk", [&](int i, AVFrame* f) { reissen.male(i, f); }},
        {"schnitte-3-4",
         [&](int i, AVFrame* f) {
             const int einstellung = i / 7 * 2 + (i % 7 >= 3); // shots of three and four
             (einstellung % 3 == 0 ? a : einstellung % 3 == 1 ? b : c).male(i, f);
         }},
        {"stroboskop",
         [&](int i, AVFrame* f) {
             a.male(i, f);
             if (i % 4 == 0) aufhellen(f, [](int v) { return 60 + v * 3 / 2; });
         }},
        {"blende",
         [&](int i, AVFrame* f) {
             b.male(i, f);
             const double h = std::clamp(std::abs(i - 70) / 20.0, 0.0, 1.0);
             aufhellen(f, [h](int v) { return static_cast<int>(std::lround(16 + (v - 16) * h)); });
         }},
    };
    for (const auto& [name, male] : faelle) {
        const std::string pfad = ordner + "/" + name + ".mp4";
        schreibe_h264(pfad, 140, {25, 1}, male);
        const Befund r = befund(pfad);
        EXPECT_EQ(r.code, 0) << name;
        EXPECT_TRUE(r.stellen.empty()) << name << ": " << std::get<0>(r.stellen.front()) << " at "
                                       << std::get<1>(r.stellen.front());
    }
}
