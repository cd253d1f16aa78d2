/*
 * Paints synthetic frames and turns them into H.264 files. klipp() looks in a per-process map,
 * then on disk, and encodes only when both miss, with male() as the painter.
 */
#include "klipps.h"

#include "hilfen/clip.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>

namespace bench {

namespace fs = std::filesystem;

void male(int index, AVFrame* bild) {
    // The odd factor keeps the seed nonzero for every index from 0 up; xorshift started at zero
    // would stay zero and give no grain.
    std::uint32_t zufall = 0x9e3779b9u * static_cast<std::uint32_t>(index + 1);
    for (int y = 0; y < bild->height; ++y) {
        std::uint8_t* z = bild->data[0] + static_cast<std::ptrdiff_t>(y) * bild->linesize[0];
        for (int x = 0; x < bild->width; ++x) {
            zufall ^= zufall << 13;
            zufall ^= zufall >> 17;
            zufall ^= zufall << 5;
            // Shifts the texture 4 pixels left and 2 up per frame. The brightest sum is 40 + 127 +
            // 60 + 3 = 230, so the byte never wraps.
            const int muster = ((x + 4 * index) ^ (y + 2 * index)) & 127;
            z[x] =
                static_cast<std::uint8_t>(40 + muster + ((x / 64 + y / 64 + index / 8) % 4) * 20 +
                                          static_cast<int>(zufall & 3));
        }
    }
    for (int e = 1; e <= 2; ++e)
        for (int y = 0; y < bild->height / 2; ++y) {
            std::uint8_t* z = bild->data[e] + static_cast<std::ptrdiff_t>(y) * bild->linesize[e];
            for (int x = 0; x < bild->width / 2; ++x)
                z[x] = static_cast<std::uint8_t>(128 + ((x + y * e + index) & 31) - 16);
        }
}

// Clips are kept in the working folder between runs: making them takes minutes.
const std::string& klipp(const Klipp& k) {
    // Keyed by name alone: clips that differ in size or length need different names.
    static std::map<std::string, std::string> fertig;
    auto it = fertig.find(k.name);
    if (it != fertig.end()) return it->second;
    av_log_set_level(AV_LOG_ERROR);
    const fs::path ordner = fs::absolute("rwt-bench-klipps");
    fs::create_directories(ordner);
    const std::string pfad = (ordner / (std::string(k.name) + ".mp4")).string();
    if (!fs::exists(pfad)) {
        testhilfe::ClipOptionen o;
        o.encoder = "libx264";
        o.breite = k.breite;
        o.hoehe = k.hoehe;
        o.gop = 50;
        o.b_frames = 2;
        o.encoder_optionen = {{"preset", "veryfast"}, {"crf", "20"}, {"x264-params", "threads=2"}};
        std::fprintf(stderr, "Erzeuge %s ...\n", pfad.c_str());
        // Encoding under another name and renaming last means an interrupted run leaves no file
        // that the exists() check would accept.
        const std::string teil = pfad + ".teil.mp4"; // the ending chooses the container
        testhilfe::schreibe_clip(teil, o, k.frames, male);
        fs::rename(teil, pfad);
    }
    return fertig.emplace(k.name, pfad).first->second;
}

} // namespace bench
