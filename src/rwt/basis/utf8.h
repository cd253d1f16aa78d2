#pragma once
// Texts from outside (file names, tags, files) may hold any bytes; shown or stored, they must be
// valid UTF-8.
#include <string>
#include <string_view>

namespace rwt {

// The text with each maximal invalid subsequence replaced by one U+FFFD, as the Unicode standard
// recommends; valid text comes back unchanged.
std::string gueltiges_utf8(std::string_view roh);

} // namespace rwt
