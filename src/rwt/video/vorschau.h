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

// PNG bytes of a decoded frame, converted to RGB at exactly `groesse` in one scaler call.
png::Bytes _als_png(const AVFrame* bild, Vorschaugroesse groesse);

} // namespace rwt::video
