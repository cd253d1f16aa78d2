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

void der_reihe_nach(std::size_t anzahl, int jobs, const Reihe& reihe) {
    const auto& arbeit = reihe.arbeit;
    const auto& mangel = reihe.mangel;
    const auto& steht = reihe.steht;
    const auto& fertig = reihe.fertig;
    auto fertig_allein = [&](std::size_t i) {
        arbeit(i);
        if (steht) steht(i);
        if (fertig) fertig(i);
    };
    const std::size_t faeden = std::min(anzahl, static_cast<std::size_t>(std::max(jobs, 1)));
    if (faeden <= 1) {
        for (std::size_t i = 0; i < anzahl; ++i)
            fertig_allein(i);
        return;
    }

    std::mutex sperre;
    std::condition_variable geaendert; // an index is done, or a thread may take one
    std::size_t naechste = 0;
    bool aufhoeren = false;
    std::vector<char> erledigt(anzahl, 0);
    std::vector<std::exception_ptr> fehler(anzahl);
    std::size_t laufend = 0;     // indices whose work runs now
    std::size_t grenze = faeden; // indices at once
    std::size_t wartend = 0;     // indices waiting to run again; they go before new ones
    std::uint64_t abgeschlossen = 0;
    std::uint64_t begonnen = 0; // attempts started, so that one can tell whether it ran alone

    auto arbeiter = [&] {
        std::unique_lock<std::mutex> halt(sperre);
        for (;;) {
            geaendert.wait(halt, [&] {
                return aufhoeren || naechste >= anzahl || (wartend == 0 && laufend < grenze);
            });
            if (aufhoeren || naechste >= anzahl) return;
            const std::size_t i = naechste++;
            ++laufend;
            for (;;) {
                const bool allein_begonnen = laufend == 1;
                const std::uint64_t nummer = ++begonnen;
                halt.unlock();
                std::exception_ptr f;
                bool nochmal = false;
                try {
                    arbeit(i);
                    nochmal = mangel && mangel(i);
                } catch (...) {
                    f = std::current_exception();
                }
                halt.lock();
                --laufend;
                // A lack stands only where this work had the system to itself from its start to
                // its end: one that began beside others, even if they all ended before it ran
                // short, may have been starved by them.
                const bool allein = allein_begonnen && begonnen == nummer;
                if (nochmal && !aufhoeren && !allein) {
                    // The system gave out with this many at once: the others go on, this one
                    // waits for one of them to end, and no more run at once than ran beside it.
                    grenze = std::max<std::size_t>(1, laufend);
                    if (laufend > 0) {
                        ++wartend;
                        const std::uint64_t bisher = abgeschlossen;
                        geaendert.wait(halt, [&] {
                            return aufhoeren || laufend == 0 ||
                                   (abgeschlossen != bisher && laufend < grenze);
                        });
                        --wartend;
                    }
                    if (!aufhoeren) {
                        ++laufend;
                        continue;
                    }
                }
                if (!f && steht) {
                    halt.unlock();
                    try {
                        steht(i);
                    } catch (...) {
                        f = std::current_exception();
                    }
                    halt.lock();
                }
                erledigt[i] = 1;
                fehler[i] = f;
                if (f) aufhoeren = true;
                ++abgeschlossen;
                break;
            }
            geaendert.notify_all();
        }
    };

    std::vector<std::thread> threads;
    // On every way out: no new index, and every thread has ended before the state goes away.
    struct Zusammenfuehren {
        std::vector<std::thread>& threads;
        std::mutex& sperre;
        std::condition_variable& geaendert;
        bool& aufhoeren;
        ~Zusammenfuehren() {
            {
                const std::lock_guard<std::mutex> halt(sperre);
                aufhoeren = true;
            }
            geaendert.notify_all();
            for (std::thread& t : threads)
                t.join();
        }
    } zusammenfuehren{threads, sperre, geaendert, aufhoeren};

    // A system that refuses more threads gets the batch on those it gave, or on this one.
    try {
        while (threads.size() < faeden)
            threads.emplace_back(arbeiter);
    } catch (const std::system_error&) {
        if (threads.empty()) {
            for (std::size_t i = 0; i < anzahl; ++i)
                fertig_allein(i);
            return;
        }
    }

    for (std::size_t i = 0; i < anzahl; ++i) {
        std::exception_ptr f;
        {
            std::unique_lock<std::mutex> halt(sperre);
            geaendert.wait(halt, [&] { return erledigt[i] != 0; });
            f = fehler[i];
        }
        if (f) std::rethrow_exception(f);
        if (fertig) fertig(i);
    }
}

} // namespace rwt::lauf
