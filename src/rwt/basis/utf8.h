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
// and paragraph separators U+2028/U+2029 also replaced by U+FFFD: one line of a file that other
// programs read (marker files), which no character can split.
std::string ohne_steuerzeichen(std::string_view roh);

// The text as `gueltiges_utf8` gives it, with every character that would act instead of showing
// written as a visible escape: line feed, tab and carriage return as \n, \t and \r, the other C0
// controls and DEL as \x1B, the C1 controls, the line and paragraph separators and the marks,
// embeddings, overrides and isolates of the writing direction (U+061C, U+200E, U+200F,
// U+202A–U+202E, U+2066–U+2069) as \u0085, \u202E. What a name shows on a terminal or in a
// page: it stays on one line, cannot send the terminal commands or turn the text after it around,
// and two names that differ only there look different. The ASCII controls in `bleiben` (as "\n\t"
// for a text of several lines) stay as they are.
std::string steuerzeichen_sichtbar(std::string_view roh, std::string_view bleiben = {});

} // namespace rwt
