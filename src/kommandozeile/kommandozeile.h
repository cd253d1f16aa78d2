#pragma once
// The command-line driver of rwt.
#include <optional>
#include <string>
#include <vector>

namespace rwt::kommandozeile {

// Runs one command line; returns the exit code 0, 1 or 2.
int main(std::optional<std::vector<std::string>> argumente = std::nullopt);

// The process arguments after the program name (set by the entry point).
void setze_prozessargumente(std::vector<std::string> argumente);

} // namespace rwt::kommandozeile
