#pragma once
// Cancelling work as a tree: quitting cancels the run, the run its jobs, a job what it loads.
// A node is cancelled when it or any node above it is; cancelling one node leaves its parent and
// its siblings running. Any thread may cancel and ask; asking walks up a few atomic flags.
#include "rwt/video/video.h"

#include <atomic>
#include <memory>

namespace rwt::lauf {

class Abbruch;
using AbbruchPtr = std::shared_ptr<Abbruch>;

class Abbruch : public std::enable_shared_from_this<Abbruch> {
public:
    // A node without a parent: what quitting the program, or a test, cancels.
    static AbbruchPtr wurzel();
    // A node below this one, cancelled with it.
    AbbruchPtr kind() const;

    void abbrechen() { eigen_.store(true, std::memory_order_release); }
    // Whether this node or one above it is cancelled.
    bool abgebrochen() const;
    // The question the core's long steps ask between packets; it keeps this node alive.
    video::Abbrechen frage() const;

    Abbruch(const Abbruch&) = delete;
    Abbruch& operator=(const Abbruch&) = delete;

private:
    explicit Abbruch(std::shared_ptr<const Abbruch> eltern) : eltern_(std::move(eltern)) {}

    std::atomic<bool> eigen_{false};
    // Held, so that a node never outlives a node whose cancelling it must see.
    const std::shared_ptr<const Abbruch> eltern_;
};

} // namespace rwt::lauf
