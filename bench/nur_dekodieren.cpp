/*
 * Counts frames by calling naechstes() until it returns false; the pictures themselves go unused.
 */
#include "nur_dekodieren.h"

#include "rwt/video/bildquelle.h"

namespace bench {

std::int64_t nur_dekodieren(const std::string& pfad) {
    rwt::video::Bildquelle quelle(pfad);
    std::int64_t frames = 0;
    while (quelle.naechstes())
        ++frames;
    return frames;
}

} // namespace bench
