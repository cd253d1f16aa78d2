#pragma once
// A batch of files on the command line, several at once: how many, the order in which their
// results come out, and the one progress line over all of them.
#include "rwt/video/video.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace rwt::kommandozeile {

// The processors this process may run on (its affinity, so that `taskset` or a container's CPU
// set counts), at least 1.
int nutzbare_kerne();

// How many files run at once when --jobs is not given, for `kerne` usable processors: one per
// processor, at most 4. One file alone leaves processors idle (reading the container, the
// measurement of each decoded picture and the evaluation run on one thread beside the
// decoder's), so a second file fills them; on one processor a second file only competes for it
// and costs a second decoder's memory, so it runs alone. Past 4 the decoders, which already
// spread over the processors, gain little while every open 2160p decoder holds its own frames.
int _standard_jobs(int kerne);
int standard_jobs();

// Runs `arbeit(i)` for i = 0 … anzahl-1 on up to `jobs` threads at once, taking the indices in
// order, and calls `fertig(i)` on the calling thread in index order, each as soon as its work
// and that of every index before it are done. With one job (or one index) everything runs on the
// calling thread, one after another. What `arbeit` or `fertig` throws ends the batch: no new
// index is started, the running ones are waited for, and the first failure in index order is
// thrown again on the calling thread.
// `mangel(i)`, when given, is asked after `arbeit(i)` on the same thread: true when the work
// failed for want of the system's means (memory, file handles, threads), which fewer files at
// once may leave enough of. While other indices run, such an index waits until one of them is
// done, ahead of every index not yet started, and its work runs again; from then on no more
// indices run at once than ran beside it. Only where it ran alone from its start to its end does
// its result stand.
void der_reihe_nach(std::size_t anzahl, int jobs, const std::function<void(std::size_t)>& arbeit,
                    const std::function<void(std::size_t)>& fertig,
                    const std::function<bool(std::size_t)>& mangel = nullptr);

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
