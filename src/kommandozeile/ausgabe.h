#pragma once
// The console listing of one analysed file.
#include "rwt/analyse.h"

#include <ostream>
#include <string>
#include <string_view>

namespace rwt::kommandozeile {

// Prints the listing of one file: status line; unless quiet, hints, spots and causes.
void _ausgabe(std::ostream& aus, const analyse::DateiErgebnis& e, bool ruhig, bool standbilder,
              bool beheben = false);

} // namespace rwt::kommandozeile
