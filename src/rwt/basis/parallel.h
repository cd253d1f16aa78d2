#pragma once
// Independent pieces of work spread over the processors, for the few places where hundreds of
// small pictures are encoded at once.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace rwt {

// Calls `arbeit(i)` for every i below `anzahl`, on this thread and on up to one helper thread per
// further processor (none for fewer than `je_helfer` pieces each). The first exception is thrown
// here once all threads have stopped; the pieces not yet begun are then left out. Where no thread
// can be started, this thread does them all.
template <class Arbeit>
void fuer_alle_parallel(std::size_t anzahl, Arbeit&& arbeit, std::size_t je_helfer = 8) {
    std::atomic<std::size_t> naechstes{0};
    std::exception_ptr fehler;
    std::mutex sperre;
    auto schleife = [&] {
        try {
            for (std::size_t i; (i = naechstes++) < anzahl;)
                arbeit(i);
        } catch (...) {
            std::lock_guard gesperrt(sperre);
            if (!fehler) fehler = std::current_exception();
            naechstes = anzahl;
        }
    };
    const std::size_t prozessoren = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helferzahl =
        std::min(anzahl / std::max<std::size_t>(je_helfer, 1), prozessoren - 1);
    std::vector<std::thread> helfer;
    try {
        for (std::size_t i = 0; i < helferzahl; ++i)
            helfer.emplace_back(schleife);
    } catch (const std::system_error&) {
        // Fewer helpers, or none: the loop below takes what they leave.
    }
    schleife();
    for (std::thread& t : helfer)
        t.join();
    if (fehler) std::rethrow_exception(fehler);
}

} // namespace rwt
