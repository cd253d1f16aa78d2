#pragma once
// The console streams of the command line: UTF-8 text, one line at a time.
#include <string>
#include <string_view>

namespace rwt::kommandozeile {

enum class Strom { ausgabe, fehler };

// Prepares standard output and the error stream: UTF-8 for pipes, files and UTF-8 terminals; a
// terminal whose locale names another character set gets its text in that set. A closed pipe no
// longer ends the process (its writes fail instead), and a standard stream that was closed
// before the start becomes /dev/null (besetze_standardstroeme), so that no file opened later
// lands on its number. Forgets an earlier failure of standard output. A failure of the set-up
// is ignored.
void richte_konsole_ein();

// Whether the stream is a terminal (not a pipe or a file).
bool ist_terminal(Strom strom);

// Writes the text and a line break and flushes, so that a pipe or a file gets every line at once.
// Bytes that are not valid UTF-8 (file names may hold any) are written as U+FFFD.
// Once standard output fails, nothing more is written there: a reader that has gone away (a
// closed pipe) ends the listing silently; any other failure is said once on the error stream.
void zeile(Strom strom, std::string_view text);

// The same without the line break (the progress line).
void schreibe(Strom strom, std::string_view text);

// The progress line on the error stream: written over in place, and erased (a carriage return,
// 80 blanks, a carriage return) before anything else needs the line.
void fortschrittszeile(std::string_view text);
void fortschrittszeile_weg();

// The last line of a run that ends at once (on another thread than the run's): the progress
// line is erased when one is shown, then the text follows as a line of its own. Waits at most a
// second for a line that is being written; nothing more is written to the error stream after it.
void letzte_zeile(std::string_view text);

// Whether writing to standard output failed for another reason than a reader that went away;
// the run then ends with exit code 2.
bool ausgabe_gescheitert();

// UTF-8 text in the named character set; a character the set cannot show becomes "?". A set the
// system does not know leaves the text as UTF-8.
std::string _in_zeichensatz(std::string_view text, const std::string& satz);

} // namespace rwt::kommandozeile
