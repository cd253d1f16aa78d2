#pragma once
// The command-line driver of rwt.
#include "rwt/video/video.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rwt::kommandozeile {

// Opens the window with the given paths (possibly none) and returns the exit status once it has
// closed. `sprache` is the language code that the command line has chosen ("de" or "en"); absent
// when nothing has been chosen yet, so that the window chooses itself. The entry point supplies
// it, so that this library never needs the toolkit.
using FensterOeffner = std::function<int(const std::vector<std::string>& pfade,
                                         const std::optional<std::string>& sprache)>;

// Runs one command line (the process arguments after the program name) and returns the exit
// code 0, 1 or 2; no paths or --gui hand the paths to `oeffne_fenster`.
int main(const std::vector<std::string>& argumente, const FensterOeffner& oeffne_fenster);

// The opener of a build without the window: says so on the error stream and returns 2.
int ohne_fenster(const std::vector<std::string>& pfade, const std::optional<std::string>& sprache);
// What the window build does without a graphical session: it says so and ends with 2 (the
// toolkit would end the process by abort).
int ohne_bildschirm();

// Says on the error stream that a signal ended the run (see abbruch::bei_signal_beenden); the
// progress line is erased first when one is shown. A signal that comes before the run has chosen
// its language chooses it from `argumente` (the run's arguments) as the run would.
void abgebrochen(std::string_view signal, const std::vector<std::string>& argumente);

// A progress reporter for the measurement of one file, or nothing when the error stream is not
// a terminal.
video::Fortschritt _zeige_fortschritt(const std::string& name);

// The language that the command line asks for ("de" or "en"), read before any parsing.
std::optional<std::string> _sprachwunsch(const std::vector<std::string>& argumente);

// The report path with the format's extension (".html", ".csv", ".json") appended when the path,
// compared in lower case, does not already end with it.
std::string _mit_endung(std::string_view pfad, std::string_view endung);

} // namespace rwt::kommandozeile
