#pragma once
// A first-in first-out queue that any thread may fill and empty.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace rwt::oberflaeche {

template <typename T> class Schlange {
public:
    void lege(T wert) {
        {
            std::lock_guard sperre(sperre_);
            inhalt_.push_back(std::move(wert));
        }
        neu_.notify_one();
    }

    // The next entry, without waiting.
    std::optional<T> nimm() {
        std::lock_guard sperre(sperre_);
        if (inhalt_.empty()) return std::nullopt;
        T wert = std::move(inhalt_.front());
        inhalt_.pop_front();
        return wert;
    }

    // The next entry; waits until there is one.
    T warte() {
        std::unique_lock sperre(sperre_);
        neu_.wait(sperre, [this] { return !inhalt_.empty(); });
        T wert = std::move(inhalt_.front());
        inhalt_.pop_front();
        return wert;
    }

    // At most `hoechstens` entries in their order, without waiting.
    std::vector<T> hole(std::size_t hoechstens) {
        std::lock_guard sperre(sperre_);
        std::vector<T> teil;
        while (teil.size() < hoechstens && !inhalt_.empty()) {
            teil.push_back(std::move(inhalt_.front()));
            inhalt_.pop_front();
        }
        return teil;
    }

    // Every entry; the queue is empty afterwards.
    std::vector<T> leere() { return hole(static_cast<std::size_t>(-1)); }

    bool leer() const {
        std::lock_guard sperre(sperre_);
        return inhalt_.empty();
    }

private:
    mutable std::mutex sperre_;
    std::condition_variable neu_;
    std::deque<T> inhalt_;
};

} // namespace rwt::oberflaeche
