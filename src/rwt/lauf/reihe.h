#pragma once
// Running a batch of files, several at once: how many, and in which order they are taken, given
// back and tried again when the system runs short.
#include <cstddef>
#include <functional>

namespace rwt::lauf {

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

// What a batch does with each index; every part but `arbeit` may be left out.
struct Reihe {
    // The work of index i, on whichever thread takes it.
    std::function<void(std::size_t)> arbeit;
    // Asked after `arbeit(i)` on the same thread: true when the work failed for want of the
    // system's means (memory, file handles, threads), which fewer indices at once may leave
    // enough of. While other indices run, such an index waits until one of them is done, ahead
    // of every index not yet started, and its work runs again; from then on no more indices run
    // at once than ran beside it. Only where it ran alone from its start to its end does its
    // result stand.
    std::function<bool(std::size_t)> mangel = {};
    // On the thread that ran it, as soon as the work of i stands (it will not run again).
    std::function<void(std::size_t)> steht = {};
    // On the calling thread in index order, as soon as the work of i and of every index before it
    // stands.
    std::function<void(std::size_t)> fertig = {};
};

// Runs the work of i = 0 … anzahl-1 on up to `jobs` threads at once, taking the indices in
// order. With one job (or one index) everything runs on the calling thread, one after another.
// What one of the parts throws ends the batch: no new index is started, the running ones are
// waited for, and the first failure in index order is thrown again on the calling thread.
void der_reihe_nach(std::size_t anzahl, int jobs, const Reihe& reihe);

} // namespace rwt::lauf
