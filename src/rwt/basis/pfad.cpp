#include "rwt/basis/pfad.h"

namespace rwt {

std::filesystem::path als_pfad(std::string_view text) {
#ifdef _WIN32
    // A narrow string would be read in the ANSI code page there, which cannot hold every name.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
    return std::filesystem::path(text);
#endif
}

std::string als_text(const std::filesystem::path& pfad) {
#ifdef _WIN32
    std::u8string text = pfad.u8string();
    return std::string(text.begin(), text.end());
#else
    return pfad.native();
#endif
}

} // namespace rwt
