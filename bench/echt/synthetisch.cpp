// Writes the synthetic side of the detection material next to the real footage's: pans with
// grain, handheld shots that nearly stop, conversions over a low-texture sky and footage under
// moving graphics, each with repeats at known places (or none, as a control), and a catalogue of
// the truth in the form bench/echt/pruefe.py reads. Usage: rwt_synthetisch OUT_DIR
#include "hilfen/clip.h"
#include "hilfen/szenen.h"

extern "C" {
#include <libavutil/log.h>
}

#include <nlohmann/json.hpp>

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

std::vector<int> wahrheit(const Folge& f) {
    std::vector<int> w;
    for (std::size_t k = 1; k < f.size(); ++k)
        if (f[k] == f[k - 1]) w.push_back(static_cast<int>(k));
    return w;
}

struct Klipp {
    std::string name;
    std::string art; // "kontrolle", "eingesetzt", "teilweise", "muster:RATE"
    int breite, hoehe;
    AVRational fps;
    Folge folge;
    std::function<void(int index, int bild, AVFrame*)> male;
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

    nlohmann::ordered_json katalog = nlohmann::ordered_json::array();
    for (const Klipp& k : klipps)
        for (const int crf : {18, 23, 28}) {
            const std::string datei = "syn_" + k.name + "_crf" + std::to_string(crf) + ".mp4";
            testhilfe::ClipOptionen o;
            o.encoder = "libx264";
            o.breite = k.breite;
            o.hoehe = k.hoehe;
            o.fps = k.fps;
            o.gop = 2 * k.fps.num / k.fps.den;
            o.b_frames = 2;
            o.encoder_optionen = {{"preset", "veryfast"}, {"crf", std::to_string(crf)}};
            const auto anzahl = static_cast<int>(k.folge.size());
            testhilfe::schreibe_clip(ordner + "/" + datei, o, anzahl, [&](int i, AVFrame* b) {
                k.male(i, k.folge[static_cast<std::size_t>(i)], b);
            });
            katalog.push_back({{"datei", datei},
                               {"quelle", k.name},
                               {"art", k.art},
                               {"codierung", "crf" + std::to_string(crf)},
                               {"wahr", wahrheit(k.folge)}});
        }
    std::ofstream(ordner + "/katalog.json") << katalog.dump(1) << "\n";
    std::printf("%zu files\n", katalog.size());
}
