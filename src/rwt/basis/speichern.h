#pragma once
// Writing a whole file so that a reader never sees half of it and a failure leaves any earlier
// file as it was: reports, and the window's settings.
#include <filesystem>
#include <string_view>

namespace rwt {

// Writes `inhalt` to a new hidden file beside `ziel`, flushes it to the disk and then renames it
// over `ziel` in one step. When `ziel` is a symbolic link, its target is written (the new file
// beside the target) and the link stays; a replaced file keeps its permission bits. On failure
// the new file is removed and std::system_error is thrown with the platform's error; `ziel`
// stays untouched.
void schreibe_atomar(const std::filesystem::path& ziel, std::string_view inhalt);

} // namespace rwt
