#pragma once
// Path texts are UTF-8 everywhere in the program; the file system's own form may differ (UTF-16
// on Windows), so every conversion goes through these two.
#include <filesystem>
#include <string>
#include <string_view>

namespace rwt {

std::filesystem::path als_pfad(std::string_view text);
std::string als_text(const std::filesystem::path& pfad);

} // namespace rwt
