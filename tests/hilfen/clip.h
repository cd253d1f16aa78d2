#pragma once
// Writes synthetic test clips with the FFmpeg libraries' own encoders, so fixtures are exact
// and made at test time.
extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace testhilfe {

struct ClipOptionen {
    std::string encoder = "ffv1";
    int breite = 64;
    int hoehe = 48;
    AVRational fps{25, 1};
    AVRational zeitbasis{0, 1}; // set: Zeitplan gives ticks of this base
    AVPixelFormat pixelformat = AV_PIX_FMT_YUV420P;
    int gop = 12;
    int b_frames = 0;
    AVColorRange farbbereich = AVCOL_RANGE_UNSPECIFIED;
    AVRational pixel_seitenverhaeltnis{0, 1};
    bool zeilensprung = false;                           // mark frames interlaced, top field first
    std::map<std::string, std::string> encoder_optionen; // e.g. {"preset","ultrafast"}
    std::map<std::string, std::string> stream_tags;      // e.g. {"timecode","01:00:00:00"}
    std::map<std::string, std::string> container_tags;
};

// Fills the planes of frame `index` (already allocated in the clip's pixel format).
using Maler = std::function<void(int index, AVFrame* bild)>;
// Presentation time of frame `index` in frame durations (default: index), or in ticks of
// `zeitbasis` when the options set one.
using Zeitplan = std::function<std::int64_t(int index)>;

// Encodes `anzahl` frames into `pfad`; the container follows the file ending. Throws on failure.
void schreibe_clip(const std::string& pfad, const ClipOptionen& optionen, int anzahl,
                   const Maler& male, const Zeitplan& zeit = nullptr);

// Painters for any pixel format that libavutil describes (planar or packed YUV, RGB, gray, 8 to
// 16 bits, either byte order). Luma values are in the format's own levels; RGB formats get grey.
// Chroma is neutral and alpha opaque.
void male_luma(AVFrame* bild, const std::function<int(int x, int y)>& wert);
// A moving diagonal gradient: every frame differs from the one before (8-bit levels 16..215,
// scaled to the format's depth).
void male_bewegung(int index, AVFrame* bild);
// Luma `wert` (in the format's own levels) everywhere.
void male_flaeche(AVFrame* bild, int wert);
// Painters below are for 8-bit planar YUV frames.
// Writes `nummer` as 16 bits into the luma plane: bit i is a vertical stripe (dark 16 / bright 235)
// of width breite/16 across the whole height, highest bit left. Chroma neutral.
void male_nummer(AVFrame* bild, int nummer);
// Reads back what male_nummer wrote, from an 8-bit grey or RGB picture of any width (sampled at
// the middle of each stripe); channels = bytes per pixel, zeile = bytes per row.
int lies_nummer(const std::uint8_t* pixel, int breite, int hoehe, int kanaele, int zeile);

// The byte positions of the packets of a file's streams, in reading order.
std::vector<std::int64_t> paketstellen(const std::string& pfad);

// A folder for test files that exists for the lifetime of the test binary.
std::string testordner();

#ifndef _WIN32
// A named pipe fed by a thread of its own: `vorweg` at once, then `rest` in pieces of `je_schritt`
// bytes every 10 ms, so a reader keeps waiting for more. Its own read end keeps the writer from
// blocking or failing without a reader; a reader sees the end of the data only once schliesse()
// or the destructor has run.
class Rinnsal {
public:
    Rinnsal(std::string pfad, std::string vorweg, std::string rest, std::size_t je_schritt = 1);
    ~Rinnsal();
    Rinnsal(const Rinnsal&) = delete;
    Rinnsal& operator=(const Rinnsal&) = delete;

    const std::string& pfad() const { return pfad_; }
    // Stops the writer and closes its end: a waiting reader gets the end of the data.
    void schliesse();

private:
    std::string pfad_;
    int ende_ = -1;
    std::atomic<bool> aufhoeren_{false};
    std::thread schreiber_;
};

// Runs `aufruf` with a cancel flag on a thread of its own and sets the flag `nach` after
// `bereit` first holds (after the start when no `bereit` is given). Returns what the call
// returned, the what() of what it threw, or "hängt" when it had not ended 5 seconds after the
// flag was set; the pipe is then closed so that it ends after all.
std::string abbrechen_von_aussen(Rinnsal& rinnsal,
                                 const std::function<std::string(std::function<bool()>)>& aufruf,
                                 std::chrono::milliseconds nach,
                                 const std::function<bool()>& bereit = nullptr);
#endif

} // namespace testhilfe
