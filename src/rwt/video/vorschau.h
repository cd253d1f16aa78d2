#pragma once
// Preview pictures of single frames, fetched afterwards from the file by their recorded
// timestamps (or counted from the start where those do not name each frame alone), scaled to the
// display aspect and encoded as PNG.
#include "rwt/png/png.h"
#include "rwt/video/video.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

struct AVFrame;

namespace rwt::video {

// Width and height of a preview: even, each at least 2.
struct Vorschaugroesse {
    int breite = 0;
    int hoehe = 0;

    friend bool operator==(const Vorschaugroesse&, const Vorschaugroesse&) = default;
};

// PNG bytes by position; only positions that got a picture are present.
using Vorschaubilder = std::map<std::int64_t, png::Bytes>;

// The preview size for `breite` pixels of width in the stream's display aspect, limited to
// `hoehe_max` when that is given and not 0. Throws std::invalid_argument when the stream has no
// width (or the size would not be a usable number of pixels).
Vorschaugroesse vorschau_groesse(const VideoInfo& info, int breite,
                                 std::optional<int> hoehe_max = std::nullopt);

// Pictures of the wanted positions (any order, repeats allowed; positions outside the measurement
// are dropped). Opens the file again; throws DateiVeraendert when it is no longer the file the
// measurement recorded, VideoFehler when opening fails, when the file cannot be read on or a
// frame cannot be converted, and what vorschau_groesse throws. `abbrechen` is asked once per
// position (once per frame where timestamps are missing, repeat or go back) and while the
// container waits; cancellation returns the pictures made so far.
Vorschaubilder hole_vorschaubilder(const Messung& messung,
                                   const std::vector<std::int64_t>& positionen, int breite = 320,
                                   std::optional<int> hoehe_max = std::nullopt,
                                   const Abbrechen& abbrechen = nullptr);

// The size of the previews the program shows and reports; the pictures kept during the
// measurement are made at it.
inline constexpr int VORSCHAU_BREITE = 320;
inline constexpr int VORSCHAU_HOEHE = 180;

// Pictures kept while the measurement has the frames decoded anyway: the held frame before each
// sudden drop of the change (where a repeat, a freeze, a partial freeze or a still begins), in
// RGB at `groesse`, so that previews need no second decode of the file. Bounded twice: BYTES
// for one file (the 300 pictures of a report at 16:9 fit), ALLE_BYTES for all files of the
// process together, so that a window full of analysed files does not grow without end. When full,
// a clear drop replaces the latest doubtful one, and later ones are left to the file.
class Bildvorrat {
public:
    static constexpr std::size_t BYTES = std::size_t{56} << 20;
    static constexpr std::size_t ALLE_BYTES = std::size_t{512} << 20;

    Bildvorrat() = default;
    Bildvorrat(Bildvorrat&& anderer) noexcept;
    Bildvorrat& operator=(Bildvorrat&& anderer) noexcept;
    ~Bildvorrat();

    Vorschaugroesse groesse;

    // Offers the picture of a position later than every kept one: `machen` is called only when
    // it will be kept.
    template <class Machen> void biete(std::int64_t position, bool zweifel, Machen&& machen) {
        if (!raeume_fuer(zweifel)) return;
        lege(position, zweifel, machen());
    }
    // Takes the picture of `position` out; nothing when it is not kept.
    std::optional<png::Bild> nimm(std::int64_t position);

    bool leer() const { return bilder_.empty(); }
    std::size_t anzahl() const { return bilder_.size(); }
    std::size_t bytes() const { return bytes_; }
    // Bytes the stores of the whole process hold.
    static std::size_t alle_bytes();

private:
    struct Eintrag {
        png::Bild bild;
        bool zweifel;
    };
    // Whether one more picture fits, after making room by dropping doubtful ones for a clear one.
    bool raeume_fuer(bool zweifel);
    void lege(std::int64_t position, bool zweifel, png::Bild bild);
    void leere();

    std::map<std::int64_t, Eintrag> bilder_;
    std::size_t bytes_ = 0;
};

// The RGB picture of a decoded frame at exactly `groesse`, in one scaler call.
png::Bild _als_rgb(const AVFrame* bild, Vorschaugroesse groesse);
// PNG bytes of a decoded frame: _als_rgb, encoded.
png::Bytes _als_png(const AVFrame* bild, Vorschaugroesse groesse);

} // namespace rwt::video
