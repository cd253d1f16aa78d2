#pragma once
// The program's resource folder (licence agreement, licence texts, window symbol), found from
// the running executable so that it does not depend on the current folder.
#include <filesystem>

namespace rwt {

// Path of the running executable; empty when the system cannot tell.
std::filesystem::path programmpfad();

// The resource folder of the running program.
std::filesystem::path ressourcenordner();

// The resource folder for an executable at `programm`: the installed layout (the configured
// folder relative to the program), inside a macOS bundle Contents/Resources, else the program's
// own folder (build tree and unpacked archives).
std::filesystem::path _ressourcenordner(const std::filesystem::path& programm);

} // namespace rwt
