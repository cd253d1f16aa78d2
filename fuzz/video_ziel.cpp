// Fuzz target: a video file through the core as the command line uses it: measure and evaluate,
// derive the texts of the result, and fetch the previews of its spots.
#include "fuzz/ziel.h"
#include "hilfen/clip.h"
#include "rwt/analyse/analyse.h"

extern "C" {
#include <libavutil/log.h>
}

#include <fstream>
#include <iterator>
#include <string>

namespace {

// One file per process, written anew for each input.
const std::string& eingabe_pfad() {
    static const std::string pfad = [] {
        av_log_set_level(AV_LOG_QUIET);
        return testhilfe::testordner() + "/eingabe.bin";
    }();
    return pfad;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    const std::string& pfad = eingabe_pfad();
    {
        std::ofstream aus(pfad, std::ios::binary | std::ios::trunc);
        aus.write(reinterpret_cast<const char*>(daten), static_cast<std::streamsize>(groesse));
    }
    rwt::analyse::ErgebnisPtr ergebnis = rwt::analyse::analysiere(pfad, {});
    const rwt::analyse::StandPtr stand = ergebnis->stand();
    (void)stand->ergebnistext();
    if (!stand->messung()) return 0;
    (void)stand->hinweise();
    for (const rwt::erkennung::Stelle& g : stand->stellen(true)) {
        (void)stand->tc(g.start);
        (void)stand->tc(g.ende);
        (void)stand->dauer_gruppe(g);
    }
    (void)rwt::analyse::lade_vorschau(*ergebnis, 32, 18, nullptr, 4, true);
    return 0;
}

namespace rwt_fuzz {

// Short clips of the kinds the program meets, each with one repeated frame, so that the
// evaluation finds a spot and the previews are fetched.
std::vector<Bytes> saatgut() {
    struct Art {
        const char* endung;
        const char* encoder;
        int b_frames;
    };
    const Art arten[] = {
        {".mkv", "ffv1", 0}, {".mp4", "libx264", 2}, {".ts", "libx264", 2}, {".avi", "mpeg4", 0}};
    (void)eingabe_pfad(); // the libraries fall silent before the encoders run
    std::vector<Bytes> saat;
    for (const Art& art : arten) {
        testhilfe::ClipOptionen o;
        o.encoder = art.encoder;
        o.b_frames = art.b_frames;
        o.gop = 6;
        if (std::string(art.encoder) == "libx264") o.encoder_optionen = {{"preset", "veryfast"}};
        const std::string pfad = testhilfe::testordner() + "/saat" + art.endung;
        testhilfe::schreibe_clip(pfad, o, 16, [](int i, AVFrame* bild) {
            testhilfe::male_bewegung(i == 9 ? 8 : i, bild);
        });
        std::ifstream ein(pfad, std::ios::binary);
        saat.emplace_back(std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>());
    }
    return saat;
}

} // namespace rwt_fuzz
