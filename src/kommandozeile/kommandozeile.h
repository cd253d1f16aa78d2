#pragma once
// The command-line driver of rwt.
#include "rwt/video/video.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rwt::kommandozeile {

// Runs one command line (the process arguments when none are given); returns the exit code
// 0, 1 or 2.
int main(std::optional<std::vector<std::string>> argumente = std::nullopt);

// The process arguments after the program name (set by the entry point).
void setze_prozessargumente(std::vector<std::string> argumente);

// Hands the paths to the window; returns the exit status once it has closed.
int oeffne_fenster(const std::vector<std::string>& pfade);

// A progress reporter for the measurement of one file, or nothing when the error stream is not
// a terminal.
video::Fortschritt _zeige_fortschritt(const std::string& name);

// The language that the command line asks for ("de" or "en"), read before any parsing.
std::optional<std::string> _sprachwunsch(const std::vector<std::string>& argumente);

// The report path with the format's extension (".html", ".csv", ".json") appended when the path,
// compared in lower case, does not already end with it.
std::string _mit_endung(std::string_view pfad, std::string_view endung);

} // namespace rwt::kommandozeile
