#include "rwt/lauf/reihe.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace rwt::lauf {

int nutzbare_kerne() {
#ifdef _WIN32
    DWORD_PTR prozess = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &prozess, &system) && prozess != 0) {
        int anzahl = 0;
        for (; prozess != 0; prozess &= prozess - 1)
            ++anzahl;
        return anzahl;
    }
#elif defined(__linux__)
    cpu_set_t satz;
    CPU_ZERO(&satz);
    if (sched_getaffinity(0, sizeof satz, &satz) == 0) return std::max(1, CPU_COUNT(&satz));
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int _standard_jobs(int kerne) {
    return std::clamp(kerne, 1, 4);
}

int standard_jobs() {
    return _standard_jobs(nutzbare_kerne());
}

namespace {

// The work of one index, its standing and its place in order, all on the calling thread.
void allein(std::size_t i, const Reihe& reihe) {
    reihe.arbeit(i);
    if (reihe.steht) reihe.steht(i);
    if (reihe.fertig) reihe.fertig(i);
}

// A batch on several threads: what they share, every field under `sperre_`.
class Stapel {
public:
    Stapel(std::size_t anzahl, std::size_t faeden, const Reihe& reihe)
        : reihe_(reihe), anzahl_(anzahl), grenze_(faeden), erledigt_(anzahl, 0), fehler_(anzahl) {}

    // The body of each thread: takes the next index in order while there is one and room for it.
    void arbeiter() {
        std::unique_lock<std::mutex> halt(sperre_);
        for (;;) {
            geaendert_.wait(halt, [&] {
                return aufhoeren_ || naechste_ >= anzahl_ || (wartend_ == 0 && laufend_ < grenze_);
            });
            if (aufhoeren_ || naechste_ >= anzahl_) return;
            const std::size_t i = naechste_++;
            ++laufend_;
            const std::exception_ptr f = bis_es_steht(i, halt);
            erledigt_[i] = 1;
            fehler_[i] = f;
            if (f) aufhoeren_ = true;
            ++abgeschlossen_;
            geaendert_.notify_all();
        }
    }

    // Waits until index i stands; its failure, if any.
    std::exception_ptr warte_auf(std::size_t i) {
        std::unique_lock<std::mutex> halt(sperre_);
        geaendert_.wait(halt, [&] { return erledigt_[i] != 0; });
        return fehler_[i];
    }

    // No index begins from now on.
    void hoere_auf() {
        {
            const std::lock_guard<std::mutex> halt(sperre_);
            aufhoeren_ = true;
        }
        geaendert_.notify_all();
    }

private:
    // Runs the work of i, again as long as the system ran short beside others, then lets it
    // stand. Called and left with `halt` held; the work runs without it.
    std::exception_ptr bis_es_steht(std::size_t i, std::unique_lock<std::mutex>& halt) {
        for (;;) {
            const bool allein_begonnen = laufend_ == 1;
            const std::uint64_t nummer = ++begonnen_;
            halt.unlock();
            std::exception_ptr f;
            bool mangel = false;
            try {
                reihe_.arbeit(i);
                mangel = reihe_.mangel && reihe_.mangel(i);
            } catch (...) {
                f = std::current_exception();
            }
            halt.lock();
            --laufend_;
            // A lack stands only where this work had the system to itself from its start to its
            // end: one that began beside others, even if they all ended before it ran short, may
            // have been starved by them.
            const bool allein = allein_begonnen && begonnen_ == nummer;
            if (mangel && !aufhoeren_ && !allein && platz_fuer_noch_einmal(halt)) {
                ++laufend_;
                continue;
            }
            if (!f && reihe_.steht) {
                halt.unlock();
                try {
                    reihe_.steht(i);
                } catch (...) {
                    f = std::current_exception();
                }
                halt.lock();
            }
            return f;
        }
    }

    // The system gave out with this many at once: the others go on, this one waits for one of
    // them to end, and no more run at once than ran beside it. False when the batch stops
    // meanwhile.
    bool platz_fuer_noch_einmal(std::unique_lock<std::mutex>& halt) {
        grenze_ = std::max<std::size_t>(1, laufend_);
        if (laufend_ > 0) {
            ++wartend_;
            const std::uint64_t bisher = abgeschlossen_;
            geaendert_.wait(halt, [&] {
                return aufhoeren_ || laufend_ == 0 ||
                       (abgeschlossen_ != bisher && laufend_ < grenze_);
            });
            --wartend_;
        }
        return !aufhoeren_;
    }

    const Reihe& reihe_;
    const std::size_t anzahl_;
    std::mutex sperre_;
    std::condition_variable geaendert_; // an index is done, or a thread may take one
    std::size_t naechste_ = 0;
    bool aufhoeren_ = false;
    std::size_t laufend_ = 0; // indices whose work runs now
    std::size_t grenze_;      // indices at once
    std::size_t wartend_ = 0; // indices waiting to run again; they go before new ones
    std::uint64_t abgeschlossen_ = 0;
    std::uint64_t begonnen_ = 0; // attempts started, so that one can tell whether it ran alone
    std::vector<char> erledigt_;
    std::vector<std::exception_ptr> fehler_;
};

} // namespace

void der_reihe_nach(std::size_t anzahl, int jobs, const Reihe& reihe) {
    const std::size_t faeden = std::min(anzahl, static_cast<std::size_t>(std::max(jobs, 1)));
    if (faeden <= 1) {
        for (std::size_t i = 0; i < anzahl; ++i)
            allein(i, reihe);
        return;
    }

    Stapel stapel(anzahl, faeden, reihe);
    std::vector<std::thread> threads;
    // On every way out: no new index, and every thread has ended before the state goes away.
    struct Zusammenfuehren {
        Stapel& stapel;
        std::vector<std::thread>& threads;
        ~Zusammenfuehren() {
            stapel.hoere_auf();
            for (std::thread& t : threads)
                t.join();
        }
    } zusammenfuehren{stapel, threads};

    // A system that refuses more threads gets the batch on those it gave, or on this one.
    try {
        while (threads.size() < faeden)
            threads.emplace_back([&stapel] { stapel.arbeiter(); });
    } catch (const std::system_error&) {
        if (threads.empty()) {
            for (std::size_t i = 0; i < anzahl; ++i)
                allein(i, reihe);
            return;
        }
    }

    for (std::size_t i = 0; i < anzahl; ++i) {
        if (const std::exception_ptr f = stapel.warte_auf(i)) std::rethrow_exception(f);
        if (reihe.fertig) reihe.fertig(i);
    }
}

} // namespace rwt::lauf
