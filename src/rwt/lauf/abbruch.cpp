/*
 * Each child and each question handed out owns a shared pointer to its node, so the upward walk
 * can follow raw pointers without a lock.
 */
#include "rwt/lauf/abbruch.h"

namespace rwt::lauf {

AbbruchPtr Abbruch::wurzel() {
    return AbbruchPtr(new Abbruch(nullptr));
}

AbbruchPtr Abbruch::kind() const {
    return AbbruchPtr(new Abbruch(shared_from_this()));
}

bool Abbruch::abgebrochen() const {
    for (const Abbruch* k = this; k; k = k->eltern_.get())
        if (k->eigen_.load(std::memory_order_acquire)) return true;
    return false;
}

video::Abbrechen Abbruch::frage() const {
    return [knoten = shared_from_this()] { return knoten->abgebrochen(); };
}

} // namespace rwt::lauf
