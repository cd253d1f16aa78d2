#pragma once
// The console streams of the command line: UTF-8 text, one line at a time.
#include <string_view>

namespace rwt::kommandozeile {

enum class Strom { ausgabe, fehler };

// Prepares standard output and the error stream for UTF-8 text; a failure is ignored.
void richte_konsole_ein();

// Whether the stream is a terminal (not a pipe or a file).
bool ist_terminal(Strom strom);

// Writes the text and a line break and flushes, so that a pipe or a file gets every line at once.
// Bytes that are not valid UTF-8 (file names may hold any) are written as U+FFFD.
void zeile(Strom strom, std::string_view text);

} // namespace rwt::kommandozeile
