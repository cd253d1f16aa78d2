#pragma once
// The one progress line over the files of a command-line batch that run at once.
#include "rwt/video/video.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace rwt::kommandozeile {

// The progress line of a batch with several files running: files done of all, the running
// files' names shortened, overall percent. Reporters are called on the analysis threads; the
// listing of a finished file is printed through `drucke_dazwischen`, so that no progress line is
// drawn into it.
class Gesamtfortschritt {
public:
    explicit Gesamtfortschritt(std::size_t dateien);

    // File `index` starts, or starts again after it ended (it no longer counts as done); its
    // reporter for the measurement.
    video::Fortschritt beginne(std::size_t index, const std::string& name);
    // File `index` has been analysed; it counts as done once however often it ended.
    void beende(std::size_t index);

    // Erases the line, calls `drucke` with no line drawn meanwhile, and draws the line again
    // while files are left.
    void drucke_dazwischen(const std::function<void()>& drucke);

private:
    struct Laufend {
        std::size_t index;
        std::string name;
        std::int64_t position = 0, gesamt = 0;
    };
    std::string text() const; // with `zustand_` held
    void zeichne();

    std::mutex zustand_;           // the figures below
    std::mutex zeichnen_;          // one drawing at a time; held while a listing is printed
    std::vector<Laufend> laufend_; // in index order
    std::vector<bool> erledigt_;   // by index
    std::size_t fertig_ = 0;
    std::size_t dateien_;
    std::string gezeigt_; // the last line drawn
};

// The overall progress line (without the leading carriage return): done/all, the names, and the
// percent (`prozent`, rounded, right-aligned in 4 characters with its sign). Names are cut with
// "…" so that the line keeps to 72 columns of a terminal (wide characters take two); those that
// do not fit at all are counted as "+n".
std::string _gesamtzeile(std::size_t fertig, std::size_t dateien,
                         const std::vector<std::string>& namen, long prozent);

} // namespace rwt::kommandozeile
