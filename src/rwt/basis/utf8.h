#pragma once
// Texts from outside (file names, tags, files) may hold any bytes; shown or stored, they must be
// valid UTF-8.
#include <string>
#include <string_view>

namespace rwt {

// The text with each maximal invalid subsequence replaced by one U+FFFD, as the Unicode standard
// recommends; valid text comes back unchanged.
std::string gueltiges_utf8(std::string_view roh);

// The text as `gueltiges_utf8` gives it, with every control character (C0, DEL, C1) and the line
// and paragraph separators U+2028/U+2029 also replaced by U+FFFD: what a file name shows on a
// terminal, so that it stays on one line and cannot send the terminal commands.
std::string ohne_steuerzeichen(std::string_view roh);

} // namespace rwt
