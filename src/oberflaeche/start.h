#pragma once
// Starting the window; the entry point needs nothing of the toolkit for it.
#include <string>
#include <vector>

namespace rwt::oberflaeche {

// Chooses the language if nothing has chosen it yet, opens the window, adds `dateien` (files or
// folders) once it is up and returns when it has been closed. An error while building the window
// is logged and shown, and the function returns without running the window.
void starte(const std::vector<std::string>& dateien = {});

} // namespace rwt::oberflaeche
