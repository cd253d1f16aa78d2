/*
 * Measures a pattern's share of a file, counting both end frames: 0–79 of 100 passes.
 */
#include "rwt/behebung.h"

namespace rwt::behebung {

bool muster_ueberall(const erkennung::Muster& mu, std::int64_t gesamt) {
    return static_cast<double>(mu.bis - mu.von + 1) >= 0.8 * static_cast<double>(gesamt);
}

} // namespace rwt::behebung
