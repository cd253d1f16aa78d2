#pragma once
// Internal helpers of the unit video shared by opening, measurement and previews.
#ifndef RWT_EINHEIT_VIDEO
#error                                                                                             \
    "rwt/video/intern.h belongs to the unit video alone; other units use rwt/video/video.h, rwt/video/vorschau.h or rwt/video/dateien.h (a test that needs it links rwt_video_pruefnaht)"
#endif
#include "rwt/video/ffmpeg_raii.h"
#include "rwt/video/video.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rwt::video {

class Unterbrechung;
class Schaeden;

// Opens a container whose first video stream has a decoder; throws VideoFehler otherwise. With
// `unterbrechung` (which must outlive the container), a cancel ends the waiting calls of the
// container library and throws Abgebrochen.
// Whether the library takes the start of `pfad` for a protocol ("http:", not "/" or "clip.mp4").
bool _hat_schema(std::string_view pfad);
ff::FormatPtr _oeffne(const std::string& pfad, Unterbrechung* unterbrechung = nullptr);
// The first video stream in the container's order, or nullptr.
AVStream* _erster_videostream(AVFormatContext* container);
// An opened decoder for the stream with the library's automatic frame and slice threading; with
// `schaeden` (which must outlive the decoder), the decoder reports concealed damage there.
ff::CodecPtr _dekoder(AVStream* stream, Schaeden* schaeden = nullptr);

// The positions of the frames that damaged packets fall on: `pakete` gives the packet of each
// frame in order, `beschaedigt` the damaged packets' numbers, ascending. A packet that gave no
// frame falls on the frame of the next packet that gave one (the picture after the hole), or on
// the last frame.
std::vector<std::int64_t> _beschaedigte_bilder(const std::vector<std::int64_t>& pakete,
                                               const std::vector<std::int64_t>& beschaedigt);
// Whether the container's structure reaches beyond the end of the file, which then was cut off
// (an export or copy that broke off): for Matroska/WebM the size of the segment, for QuickTime
// and MP4 the sizes of the top-level boxes, for MPEG transport streams a last packet cut short.
// `format` is the container library's name of the format ("mov,mp4,…", "matroska,webm",
// "mpegts"). False for other containers and wherever the file cannot be read or the structure
// not told.
bool _abgeschnitten(const std::string& pfad, std::string_view format);

// Stream information of an open container's first video stream.
VideoInfo _info(const std::string& pfad, AVFormatContext* container, AVStream* stream);

// The frame rate of a stream: its nominal rate where that is a standard rate above the average
// and every indexed frame sits on its grid, else the first of its own candidate rates that is a
// standard rate, else the first candidate, else 25. Always one of the stream's exact values.
Bruch _bildrate(AVStream* stream);
// Whether every timestamp of the stream's index lies a whole number of frames at `rate` after the
// one before (frames may be missing, none sits between) and most steps are single frames; false
// without an index.
bool _im_raster(AVStream* stream, AVRational rate);
// Whether the rate lies within 0.1 percent of a standard rate.
bool _ist_standardrate(Bruch rate);
// Expected number of frames and whether that number is exact.
std::pair<std::int64_t, bool> _erwartete_frames(AVFormatContext* container, AVStream* stream,
                                                Bruch fps);
// The start timecode from the tags (the stream's, every stream's, the container's), or "".
std::string _start_tc(AVFormatContext* container, AVStream* stream);
// Seconds of a textual duration tag of the form h:m:s[.f], or 0.0.
double _dauer_aus_tag(const AVDictionary* tags);
// The name of a format recognised by its byte signature in the file, or nothing.
std::optional<std::string> _format_ohne_decoder(const std::string& pfad);

// Side of the square block, in grid samples, over which local change is averaged.
inline constexpr int BLOCK = 16;
// Whether a pixel format's planes are read directly: its name matches
// ^(yuvj?\d{3}p|yuva\d{3}p|gray)(\d{1,2}(le|be))?$ (planar YUV with or without alpha, and gray,
// 8 to 16 bits in either byte order).
bool _ist_direkt_lesbar(int pixelformat);

// Grid step for a picture height: 1 up to HD, 2 up to UHD, else 4.
int _raster_schritt(int hoehe);

// A grid of samples: 8-bit, or 16-bit in the machine's byte order. It views either the decoded
// frame itself or a buffer of the LumaPuffer that made it.
struct Raster {
    const std::uint8_t* daten = nullptr;
    std::ptrdiff_t zeile = 0; // bytes from one row to the next
    int breite = 0;
    int hoehe = 0;
    int bytes = 1; // per sample
    int tiefe = 8; // bits of the luma samples

    int wert(int y, int x) const {
        const std::uint8_t* p = daten + y * zeile + x * bytes;
        return bytes == 1 ? *p : *reinterpret_cast<const std::uint16_t*>(p);
    }
    bool gleiche_form(const Raster& r) const {
        return breite == r.breite && hoehe == r.hoehe && bytes == r.bytes;
    }
};

// Reused memory for the luma grids of one frame at a time: no allocation per frame.
struct LumaPuffer {
    ff::SwsPtr sws;
    std::vector<std::uint8_t> grau;
    std::vector<std::uint8_t> raster;
    int format = -1;
    bool direkt = false;
};

// The luma grid of a decoded frame (every schritt-th row and column) and its bit depth. Formats
// not read directly are converted to 8-bit gray first. Valid while the frame and puffer are.
Raster _luma(const AVFrame* bild, int schritt, LumaPuffer& puffer);

// Largest mean over b×b blocks of a grid of differences (the tiling from the top left plus the
// blocks flush with the bottom and right edges); the plain mean for grids smaller than a block.
double _max_blockmittel(const Raster& diff, int b = BLOCK);

// Share of the blocks that the change of most of the picture covers: graphics over the footage
// (a lower third, a ticker, a picture-in-picture box) stay above it.
inline constexpr double GROSSTEIL_ANTEIL = 0.75;

// Change between two grids of the same form, in grid levels.
struct Unterschied {
    double max_blockmittel = 0.0;
    double mittel = 0.0;
    // The block mean that GROSSTEIL_ANTEIL of the blocks of the tiling do not exceed; the plain
    // mean for grids smaller than a block.
    double grossteil = 0.0;
};
Unterschied _unterschied(const Raster& a, const Raster& b, int block = BLOCK);

// The global displacement of grid a against grid b (same form), in grid samples, estimated as
// one translation over the whole picture from the gradients of b and the difference a - b (one
// least-squares step over about 128 rows). Small displacements come out nearly
// exact; a repeat, whose difference is coding noise unrelated to the picture's edges, comes out
// close to 0. NaN where the picture has too little texture in either direction to tell.
double _verschiebung(const Raster& a, const Raster& b);

// The global translation of a frame against the one before, in grid samples, and how sure
// the estimate is: the share of the (low-pass weighted) spectrum that moved as one, close to 1
// for a clean shift and for a repeat, low for a new shot, a flat picture or motion that is no
// shift (a zoom, several things moving their own ways). NaN and 0 where nothing can be told.
struct Versatz {
    double x = std::numeric_limits<double>::quiet_NaN();
    double y = std::numeric_limits<double>::quiet_NaN();
    double guete = 0.0;
};

// Phase correlation of consecutive grids on a reduced picture of BREITE × HOEHE samples; keeps
// the previous frame's spectrum. No allocation per frame.
class Bewegungsmesser {
public:
    static constexpr int BREITE = 128;
    static constexpr int HOEHE = 64;
    Bewegungsmesser();
    ~Bewegungsmesser();
    Bewegungsmesser(const Bewegungsmesser&) = delete;
    Bewegungsmesser& operator=(const Bewegungsmesser&) = delete;

    // The displacement of r against the grid given before; nothing for the first grid and
    // after a change of form.
    Versatz miss(const Raster& r);

    // The reduced picture of the last grid given, BREITE × HOEHE in 8-bit levels (what the bins
    // do not cover repeats the nearest covered bin), and that of the grid before it where the
    // two have one form (else nullptr).
    const float* klein() const { return klein_.get(); }
    const float* klein_vorher() const { return hat_klein_vorher_ ? klein_vorher_.get() : nullptr; }
    // Whether the last grid filled the reduced picture: a grid smaller than it in either
    // direction leaves bins to repeat their neighbours.
    bool gefuellt() const { return form_.nx == BREITE && form_.ny == HOEHE; }
    // Grid samples a bin spans across and down.
    int bin_breite() const { return form_.bx; }
    int bin_hoehe() const { return form_.by; }

private:
    struct Form {
        int nx = 0, ny = 0, bx = 1, by = 1;
    };
    // Memory aligned for the transforms' vector code.
    struct AvFrei {
        void operator()(void* p) const noexcept { av_free(p); }
    };
    template <typename T> using Feld = std::unique_ptr<T[], AvFrei>;
    template <typename T> static Feld<T> feld(std::size_t n);

    void spektrum(const Raster& r);
    void behalte_klein(int nx, int ny, float skala);
    Versatz vergleiche();

    av_tx_fn zeilen_hin_fn_ = nullptr, zeilen_her_fn_ = nullptr;
    av_tx_fn spalten_hin_fn_ = nullptr, spalten_her_fn_ = nullptr;
    ff::TxPtr zeilen_hin_, zeilen_her_, spalten_hin_, spalten_her_;
    Feld<float> bild_;                    // the reduced, windowed picture; the inverse's output
    Feld<std::uint32_t> summe_;           // one band of rows summed
    Feld<AVComplexFloat> zeilen_;         // row spectra, row by row
    Feld<AVComplexFloat> spalten_;        // the same transposed, column by column
    Feld<AVComplexFloat> jetzt_, vorher_; // 2-D spectra, column by column
    Feld<float> gewicht_;                 // low-pass weight in that layout
    double gewicht_summe_ = 0.0;          // over the whole (two-sided) spectrum
    std::vector<float> fenster_;
    Feld<float> klein_, klein_vorher_; // the reduced pictures, unwindowed, in 8-bit levels
    Form form_;
    bool hat_vorher_ = false;
    bool hat_klein_vorher_ = false;
    bool flach_ = false, vorher_flach_ = false;
};

// Local motion between consecutive reduced pictures (Bewegungsmesser::klein): each tile of
// KACHEL × KACHEL samples is matched against the picture before, around the global translation,
// on a coarse level and then to a fraction of a sample. A frame's steps are compared with those of
// the frames beside it once its successor has come, so each result belongs to the frame before.
class Kachelmesser {
public:
    static constexpr int BREITE = Bewegungsmesser::BREITE;
    static constexpr int HOEHE = Bewegungsmesser::HOEHE;
    static constexpr int KACHEL = 16;
    static constexpr std::size_t ANZAHL =
        static_cast<std::size_t>(BREITE / KACHEL) * static_cast<std::size_t>(HOEHE / KACHEL);

    // How far the frame before the last one moved against the mean step of the frames beside
    // it, over the tiles that move in those frames and are structured enough to follow: the
    // median factor along that step (about 1 for steady motion, 2 or 3 where frames are missing,
    // 0 for a repeat), the median distance across it in the same measure, the share of tiles
    // within 30 % of the factor, and how many tiles moved. NaN where none moved.
    struct Vergleich {
        double faktor = std::numeric_limits<double>::quiet_NaN();
        double quer = std::numeric_limits<double>::quiet_NaN();
        double einig = std::numeric_limits<double>::quiet_NaN();
        int kacheln = 0;
    };

    Kachelmesser();

    // Measures the tiles of `jetzt` against `vorher` (nullptr: no picture before of this form),
    // the search centred on the global translation (gx, gy) in samples of the reduced picture
    // (NaN: around standing still). Returns the comparison of the frame before this one, where
    // it and its two neighbours all have steps.
    std::optional<Vergleich> miss(const float* jetzt, const float* vorher, double gx, double gy);

private:
    struct Schritt {
        double x = std::numeric_limits<double>::quiet_NaN();
        double y = std::numeric_limits<double>::quiet_NaN();
        double struktur = 0.0; // how clearly the best position stands out
    };
    static void vergroebere(const float* fein, float* grob);
    Schritt kachel(const float* jetzt, const float* vorher, int tx, int ty, int mx, int my) const;
    static Vergleich vergleiche(const std::array<Schritt, ANZAHL>& davor,
                                const std::array<Schritt, ANZAHL>& selbst,
                                const std::array<Schritt, ANZAHL>& danach);

    std::vector<float> grob_, grob_vorher_;
    std::array<std::array<Schritt, ANZAHL>, 2> verlauf_{}; // the steps of the last two frames
    int gueltig_ = 0;                                      // how many of them have steps
};

// How much the reduced picture of a frame differs from those of the one, two and three frames
// before (mean absolute difference in 8-bit levels, each picture's mean removed), and its mean
// brightness. A flash of light differs from both its neighbours while they match each other.
class Rueckschau {
public:
    struct Ergebnis {
        double helligkeit = std::numeric_limits<double>::quiet_NaN();
        std::array<double, 3> abstand{std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::quiet_NaN()};
    };

    Rueckschau();
    // The reduced picture of the next frame (BREITE × HOEHE of Bewegungsmesser); after a change
    // of form (gleiche_form false) the pictures before it are forgotten.
    Ergebnis miss(const float* jetzt, bool gleiche_form);

private:
    std::array<std::vector<float>, 4> bilder_; // this frame's and the three before, newest first
    int bekannt_ = 0;                          // pictures before this one of the same form
};

// Level above which a grid sample counts as bright: 10 % of the way from black to white.
double _schwarzschwelle(bool vollbereich, int tiefe);
// Samples strictly above the threshold on every fourth row and column, and their total.
std::pair<std::int64_t, std::int64_t> _hell_gezaehlt(const Raster& r, double schwelle);

// Whether two decoded frames of a directly read format are byte-for-byte equal in every plane.
bool _ebenen_gleich(const AVFrame* a, const AVFrame* b);

// The frame number of a timestamp: (ts - bezug) × zeitbasis × fps, exactly, rounded to the
// nearest integer with halves to even; clamped far inside the 64-bit range.
std::int64_t _frame_nummer(std::int64_t ts, std::int64_t bezug, Bruch zeitbasis, Bruch fps);

// Numbers frames from their timestamps: strictly increasing from 0, counting skipped numbers as
// gaps; frames without a timestamp, or whose timestamp stands still or goes back, count on by one.
class Nummerierung {
public:
    Nummerierung(Bruch zeitbasis, Bruch fps) : zeitbasis_(zeitbasis), fps_(fps) {}
    std::int64_t naechste(std::optional<std::int64_t> pts);
    std::int64_t luecken() const { return luecken_; }

private:
    Bruch zeitbasis_;
    Bruch fps_;
    std::optional<std::int64_t> bezug_;
    std::int64_t vorher_ = -1;
    std::int64_t luecken_ = 0;
};

// Pixel format and size of a decoded frame for a message, e.g. "yuv420p, 64×48".
std::string _bildart(const AVFrame* bild);

// A readable name for an FFmpeg or operating-system error code (negative AVERROR).
std::string _fehlerart(int fehler);

} // namespace rwt::video
