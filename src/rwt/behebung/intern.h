#pragma once
// Pieces the files of the unit behebung share; not part of its interface.
#ifndef RWT_EINHEIT_BEHEBUNG
#error                                                                                             \
    "rwt/behebung/intern.h belongs to the unit behebung alone; other units use rwt/behebung/behebung.h"
#endif
#include "rwt/erkennung/erkennung.h"

#include <cstddef>
#include <cstdint>

namespace rwt::behebung::intern {

// Whether a position starts a new shot; outside the mask, or without one, it does not.
inline bool ist_schnitt(const erkennung::Auswertung& auswertung, std::int64_t position) {
    const auto& maske = auswertung.schnitte;
    return maske && position >= 0 && static_cast<std::size_t>(position) < maske->size() &&
           (*maske)[static_cast<std::size_t>(position)];
}

} // namespace rwt::behebung::intern
