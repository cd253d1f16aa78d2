#pragma once
// Small text helpers that every unit shares: ASCII case and blanks, digits, decimal texts, and
// character counts and line filling for UTF-8 text on a terminal.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rwt {

// The white space of the C locale: blank, tab, line feed, vertical tab, form feed, return.
inline constexpr std::string_view LEERRAUM = " \t\n\v\f\r";

// The text with A–Z turned into a–z; every other byte stays (file endings, option words, tags).
std::string klein_ascii(std::string_view text);

// The text without leading and trailing LEERRAUM.
std::string_view getrimmt(std::string_view text);

// True for a non-empty text of the digits 0–9 only.
bool nur_ziffern(std::string_view text);

// A decimal text without the zeros after its last significant decimal, and without the point
// when nothing follows it: "1.500" → "1.5", "2.000" → "2". Texts without a point stay.
std::string ohne_nachnullen(std::string text);

// The number of characters of a UTF-8 text; each invalid byte counts as one character.
std::size_t zeichenzahl(std::string_view text);

// The byte length of the first `anzahl` characters of a UTF-8 text.
std::size_t bytes_fuer(std::string_view text, std::size_t anzahl);

// The columns a UTF-8 text takes on a terminal: two for a wide character (CJK, most emoji), none
// for a combining mark or another character of no width, one for every other character and for
// each invalid byte.
std::size_t anzeigebreite(std::string_view text);

// The text as it is when it takes at most `breite` columns; otherwise as much of it as fits into
// `breite` - 1 columns followed by "…", never cut between a character and its combining marks.
// Empty when `breite` is 0 and the text is not.
std::string auf_breite(std::string_view text, std::size_t breite);

// The text filled into lines of at most `breite` characters. Words are split at white space and,
// with `nach_bindestrich`, after a hyphen that follows a letter; the blanks between two words on
// one line are kept as they stand; a word longer than a whole line fills the rest of the current
// one and goes on in the next. No line holds a break; an empty or blank text gives no line.
std::vector<std::string> umbreche(std::string_view text, std::size_t breite,
                                  bool nach_bindestrich = true);

} // namespace rwt
