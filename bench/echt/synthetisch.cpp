// Writes the synthetic side of the detection material next to the real footage's: pans with
// grain, handheld shots that nearly stop, conversions over a low-texture sky and footage under
// moving graphics, each with repeats at known places (or none, as a control), and a catalogue of
// the truth in the form bench/echt/pruefe.py reads. Usage: rwt_synthetisch OUT_DIR
#include "hilfen/clip.h"
#include "hilfen/szenen.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using testhilfe::Grafik;
using testhilfe::Handaufnahme;

// Which source picture each frame shows; a frame that shows its predecessor's picture repeats it.
using Folge = std::vector<int>;

// Every frame a new picture, except where repeats are put in: at uneven distances (so that they
// form no regular pattern), alternately one and two frames that hold the picture.
Folge mit_wiederholungen(int frames, bool einsetzen) {
    const int abstaende[] = {31, 43, 29, 47, 37, 53};
    Folge f{0};
    int naechste = 15, i = 0, offen = 0;
    while (static_cast<int>(f.size()) < frames) {
        const int k = static_cast<int>(f.size());
        if (einsetzen && k == naechste && k + 13 < frames) {
            offen = 1 + i % 2;
            naechste += abstaende[i++ % 6];
        }
        f.push_back(offen > 0 ? f.back() : f.back() + 1);
        offen = std::max(offen - 1, 0);
    }
    return f;
}

// Each source picture `je` times in a row, after every `alle` pictures once more (a conversion).
Folge umgewandelt(int frames, int alle) {
    Folge f;
    for (int q = 0; static_cast<int>(f.size()) < frames; ++q) {
        f.push_back(q);
        if (q % alle == alle - 1 && static_cast<int>(f.size()) < frames) f.push_back(q);
    }
    return f;
}

// Every picture once, except the `fehlend` pictures after each of the given pictures (frames lost
// in recording), or every `alle`-th picture (a rate reduced by dropping).
Folge mit_luecken(int frames, const std::vector<std::pair<int, int>>& luecken) {
    Folge f;
    for (int q = 0; static_cast<int>(f.size()) < frames; ++q) {
        f.push_back(q);
        for (const auto& [nach, fehlend] : luecken)
            if (q == nach) q += fehlend;
    }
    return f;
}
Folge gedroppt(int frames, int alle) {
    Folge f;
    for (int q = 0; static_cast<int>(f.size()) < frames; ++q)
        if (q % alle != alle - 1) f.push_back(q);
    return f;
}
Folge der_reihe_nach(int frames) {
    return mit_luecken(frames, {});
}

std::vector<int> wahrheit(const Folge& f) {
    std::vector<int> w;
    for (std::size_t k = 1; k < f.size(); ++k)
        if (f[k] == f[k - 1]) w.push_back(static_cast<int>(k));
    return w;
}
// The first frame after each gap.
std::vector<int> spruenge(const Folge& f) {
    std::vector<int> w;
    for (std::size_t k = 1; k < f.size(); ++k)
        if (f[k] > f[k - 1] + 1) w.push_back(static_cast<int>(k));
    return w;
}

struct Klipp {
    std::string name;
    std::string art; // "kontrolle", "eingesetzt", "teilweise", "muster:RATE", "sprung", "blitz"
    int breite, hoehe;
    AVRational fps;
    Folge folge;
    std::function<void(int index, int bild, AVFrame*)> male;
    std::vector<std::array<int, 2>> blitze = {}; // flash frames, first and last
    bool prores = false;                         // also written as ProRes 422
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rwt_synthetisch OUT_DIR\n");
        return 2;
    }
    const std::string ordner = argv[1];
    av_log_set_level(AV_LOG_ERROR);
    std::filesystem::create_directories(ordner);

    const Handaufnahme fein(Handaufnahme::Motiv::fein, 4, 400);
    const Handaufnahme mittel(Handaufnahme::Motiv::mittel, 1, 400);
    const Handaufnahme himmel(Handaufnahme::Motiv::himmel, 2, 400);
    auto hand = [](const Handaufnahme& h) {
        return [&h](int, int bild, AVFrame* b) { h.male(bild, b); };
    };
    auto pfanne = [](int, int bild, AVFrame* b) { testhilfe::male_kamerafahrt(bild, b, 1.0, 3.0); };
    auto unter = [](Grafik g) {
        return [g](int i, int bild, AVFrame* b) {
            testhilfe::male_kamerafahrt(bild, b, 1.0, 3.0);
            testhilfe::male_grafik(g, i, b);
        };
    };
    const int W = Handaufnahme::BREITE, H = Handaufnahme::HOEHE;
    const std::vector<Klipp> klipps{
        {"pan_kontrolle", "kontrolle", 320, 240, {25, 1}, mit_wiederholungen(250, false), pfanne},
        {"pan_eingesetzt", "eingesetzt", 320, 240, {25, 1}, mit_wiederholungen(250, true), pfanne},
        {"hand_fein_kontrolle",
         "kontrolle",
         W,
         H,
         {25, 1},
         mit_wiederholungen(300, false),
         hand(fein)},
        {"hand_fein_eingesetzt",
         "eingesetzt",
         W,
         H,
         {25, 1},
         mit_wiederholungen(300, true),
         hand(fein)},
        {"hand_mittel_eingesetzt",
         "eingesetzt",
         W,
         H,
         {25, 1},
         mit_wiederholungen(300, true),
         hand(mittel)},
        {"hand_himmel_eingesetzt",
         "eingesetzt",
         W,
         H,
         {25, 1},
         mit_wiederholungen(300, true),
         hand(himmel)},
        {"himmel_25_50", "muster:25", W, H, {50, 1}, umgewandelt(400, 1), hand(himmel)},
        {"pan_24_30", "muster:23.976", 320, 240, {30000, 1001}, umgewandelt(300, 4), pfanne},
        {"kasten",
         "teilweise",
         320,
         240,
         {25, 1},
         mit_wiederholungen(200, true),
         unter(Grafik::kasten)},
        {"laufschrift",
         "teilweise",
         320,
         240,
         {25, 1},
         mit_wiederholungen(200, true),
         unter(Grafik::laufschrift)},
        {"bild_im_bild",
         "teilweise",
         320,
         240,
         {25, 1},
         mit_wiederholungen(200, true),
         unter(Grafik::bild_im_bild)},
        {"sprecher_kontrolle",
         "kontrolle",
         320,
         240,
         {25, 1},
         mit_wiederholungen(200, false),
         [](int i, int, AVFrame* b) { testhilfe::male_sprecher(i, b); }},
        {"bildschirm_kontrolle",
         "kontrolle",
         320,
         240,
         {25, 1},
         mit_wiederholungen(200, false),
         [](int i, int, AVFrame* b) { testhilfe::male_bildschirm(i, b); }},
    };
    // Frames missing from steady motion, conversions by dropping, flash frames and what must not
    // look like them.
    using M = Handaufnahme::Motiv;
    const Handaufnahme pan6 = Handaufnahme::fahrt(
        M::fein, 11, 340, [](int) { return 6.0; }, 5, 2);
    const Handaufnahme pan3 = Handaufnahme::fahrt(
        M::mittel, 12, 340, [](int) { return 3.0; }, 1, 0);
    std::vector<double> zoom{1.0};
    for (int t = 1; t < 340; ++t)
        zoom.push_back(zoom.back() * 1.006);
    const Handaufnahme zoomfahrt = Handaufnahme::fahrt(
        M::mittel, 13, 340, [](int) { return 1.0; }, 0, 1, zoom);
    const Handaufnahme pan30 = Handaufnahme::fahrt(
        M::fein, 14, 400, [](int) { return 5.0; }, 1, 0);
    const Handaufnahme pan60 = Handaufnahme::fahrt(
        M::mittel, 15, 400, [](int) { return 2.5; }, 1, 0);
    const Handaufnahme schneller =
        Handaufnahme::fahrt(M::fein, 16, 300, [](int t) { return 0.5 + t * 0.04; });
    const Handaufnahme langsamer = Handaufnahme::fahrt(
        M::fein, 17, 300, [](int t) { return 12.5 - t * 0.04; }, 1, 1);
    // Whip pans: every 60 frames the camera swings away and back within a dozen frames.
    const Handaufnahme reissen = Handaufnahme::fahrt(M::mittel, 18, 300, [](int t) {
        const int p = t % 60;
        return p < 12 ? 3.0 + 70.0 * std::sin(p * M_PI / 12) : 3.0;
    });
    const Handaufnahme schuss_a = Handaufnahme::fahrt(
        M::fein, 21, 300, [](int) { return 4.0; }, 1, 0);
    const Handaufnahme schuss_b = Handaufnahme::fahrt(
        M::mittel, 22, 300, [](int) { return 3.0; }, 0, 1);
    const Handaufnahme schuss_c = Handaufnahme::fahrt(
        M::himmel, 23, 300, [](int) { return 2.0; }, 1, 1);
    const std::vector<Klipp> neue{
        {"fahrt_sprung_25",
         "sprung",
         W,
         H,
         {25, 1},
         mit_luecken(300, {{40, 1}, {90, 2}, {130, 1}, {180, 2}, {220, 1}}),
         hand(pan6),
         {},
         true},
        {"fahrt_sprung_50",
         "sprung",
         W,
         H,
         {50, 1},
         mit_luecken(300, {{40, 1}, {90, 2}, {130, 1}, {180, 2}, {220, 1}}),
         hand(pan3)},
        {"fahrt_sprung_5994",
         "sprung",
         W,
         H,
         {60000, 1001},
         mit_luecken(300, {{40, 1}, {90, 2}, {130, 1}, {180, 2}, {220, 1}}),
         hand(pan3)},
        {"zoom_sprung",
         "sprung",
         W,
         H,
         {25, 1},
         mit_luecken(300, {{40, 1}, {90, 2}, {130, 1}, {180, 2}, {220, 1}}),
         hand(zoomfahrt)},
        {"fahrt_30_25", "muster_sprung:30", W, H, {25, 1}, gedroppt(300, 6), hand(pan30)},
        {"fahrt_60_50", "muster_sprung:60", W, H, {50, 1}, gedroppt(300, 6), hand(pan60)},
        {"schneller_kontrolle", "kontrolle", W, H, {25, 1}, der_reihe_nach(290), hand(schneller)},
        {"langsamer_kontrolle", "kontrolle", W, H, {25, 1}, der_reihe_nach(290), hand(langsamer)},
        {"reissschwenk_kontrolle", "kontrolle", W, H, {25, 1}, der_reihe_nach(290), hand(reissen)},
        // Shots A, B, C in turn: 40 frames, one stray frame of C, 40 of B, two stray frames of
        // C, 40 of A, one black frame, 40 of B; then fast editing, every shot three frames.
        {"blitze",
         "blitz",
         W,
         H,
         {25, 1},
         der_reihe_nach(290),
         [&](int i, int, AVFrame* b) {
             if (i < 40) return schuss_a.male(i, b);
             if (i == 40) return schuss_c.male(i, b);
             if (i < 81) return schuss_b.male(i, b);
             if (i < 83) return schuss_c.male(i, b);
             if (i < 123) return schuss_a.male(i, b);
             if (i == 123) return testhilfe::male_flaeche(b, 16);
             if (i < 170) return schuss_b.male(i, b);
             const int takt = (i - 170) / 3 % 3;
             (takt == 0 ? schuss_a : takt == 1 ? schuss_b : schuss_c).male(i, b);
         },
         {{{40, 40}}, {{81, 82}}, {{123, 123}}}},
        // A pan lit by a strobe every 9 frames, and fading out to black and in again.
        {"stroboskop_kontrolle",
         "kontrolle",
         W,
         H,
         {25, 1},
         der_reihe_nach(200),
         [&](int i, int, AVFrame* b) {
             schuss_a.male(i, b);
             if (i % 9 == 4 || i == 150)
                 for (int y = 0; y < b->height; ++y)
                     for (int x = 0; x < b->width; ++x) {
                         std::uint8_t& v = b->data[0][y * b->linesize[0] + x];
                         v = static_cast<std::uint8_t>(std::min(235, 60 + v * 3 / 2));
                     }
         }},
        {"blende_kontrolle",
         "kontrolle",
         W,
         H,
         {25, 1},
         der_reihe_nach(200),
         [&](int i, int, AVFrame* b) {
             schuss_b.male(i, b);
             const double h = std::clamp(std::abs(i - 100) / 20.0, 0.0, 1.0);
             for (int y = 0; y < b->height; ++y)
                 for (int x = 0; x < b->width; ++x) {
                     std::uint8_t& v = b->data[0][y * b->linesize[0] + x];
                     v = static_cast<std::uint8_t>(std::lround(16 + (v - 16) * h));
                 }
         }},
    };
    std::vector<Klipp> alle_klipps = klipps;
    alle_klipps.insert(alle_klipps.end(), neue.begin(), neue.end());

    nlohmann::ordered_json katalog = nlohmann::ordered_json::array();
    for (const Klipp& k : alle_klipps)
        for (const int crf : {18, 23, 28, 0}) {
            if (crf == 0 && !k.prores) continue;
            const std::string datei =
                "syn_" + k.name + (crf ? "_crf" + std::to_string(crf) + ".mp4" : "_prores.mov");
            testhilfe::ClipOptionen o;
            o.encoder = "libx264";
            o.breite = k.breite;
            o.hoehe = k.hoehe;
            o.fps = k.fps;
            o.gop = 2 * k.fps.num / k.fps.den;
            o.b_frames = 2;
            o.encoder_optionen = {{"preset", "veryfast"}, {"crf", std::to_string(crf)}};
            if (crf == 0) {
                o.encoder = "prores_ks";
                o.pixelformat = AV_PIX_FMT_YUV422P10LE;
                o.b_frames = 0;
                o.encoder_optionen = {};
            }
            const auto anzahl = static_cast<int>(k.folge.size());
            // The painters write 8-bit 4:2:0; other formats get it converted.
            AVFrame* acht = av_frame_alloc();
            acht->format = AV_PIX_FMT_YUV420P;
            acht->width = k.breite;
            acht->height = k.hoehe;
            av_frame_get_buffer(acht, 0);
            SwsContext* sws =
                sws_getContext(k.breite, k.hoehe, AV_PIX_FMT_YUV420P, k.breite, k.hoehe,
                               o.pixelformat, SWS_POINT, nullptr, nullptr, nullptr);
            testhilfe::schreibe_clip(ordner + "/" + datei, o, anzahl, [&](int i, AVFrame* b) {
                if (o.pixelformat == AV_PIX_FMT_YUV420P)
                    return k.male(i, k.folge[static_cast<std::size_t>(i)], b);
                k.male(i, k.folge[static_cast<std::size_t>(i)], acht);
                sws_scale(sws, acht->data, acht->linesize, 0, k.hoehe, b->data, b->linesize);
            });
            sws_freeContext(sws);
            av_frame_free(&acht);
            katalog.push_back({{"datei", datei},
                               {"quelle", k.name},
                               {"art", k.art},
                               {"codierung", crf ? "crf" + std::to_string(crf) : "prores"},
                               {"wahr", wahrheit(k.folge)},
                               {"spruenge", spruenge(k.folge)},
                               {"blitze", k.blitze}});
        }
    std::ofstream(ordner + "/katalog.json") << katalog.dump(1) << "\n";
    std::printf("%zu files\n", katalog.size());
}
