#pragma once
// Remedy guidance: probable causes of the spots of a file and the steps to mend them.
#include "rwt/erkennung.h"

#include <cstdint>

namespace rwt::behebung {

// True when the pattern spans at least 80 % of the file's frames.
bool muster_ueberall(const erkennung::Muster& mu, std::int64_t gesamt);

} // namespace rwt::behebung
