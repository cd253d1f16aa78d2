#pragma once
// The console listing of one analysed file.
#include "rwt/analyse/analyse.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace rwt::kommandozeile {

// Prints the listing of one snapshot of a file: status line; unless quiet, hints, spots and
// causes; with `beheben` also the remedy steps and the After Effects expression. `name` replaces
// the file's own name in the status line (where several files of one run share a file name).
void _ausgabe(std::ostream& aus, const analyse::Stand& e, bool ruhig, bool standbilder,
              bool beheben = false, std::optional<std::string_view> name = std::nullopt);

// The text wrapped to lines of at most 100 characters. The first line begins with `einzug` and
// `erster`, every further line with `einzug` and as many blanks as `erster` has characters, so
// continuation lines stand under the text. No line break at the end.
std::string _absatz(std::string_view text, std::string_view einzug, std::string_view erster = "");

} // namespace rwt::kommandozeile
