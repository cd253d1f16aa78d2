#pragma once
// Runs the built rwt program as a user would: its own process, no input, an empty data folder.
#include <functional>
#include <string>
#include <vector>

namespace testhilfe {

// What one run of the program gave.
struct Lauf {
    int code = -1; // -1: ended by a signal
    std::string aus;
    std::string fehler;
    double sekunden_nach_signal = -1; // from the signal of rwt_mit_signal to the end
};

std::string lies_datei(const std::string& pfad);

// The hidden temporary files of the report writer in a folder.
std::vector<std::string> vorlaeufige(const std::string& ordner);

// Runs rwt with the arguments, the given language in RWT_SPRACHE and an empty data folder;
// standard output and the error stream go to files. `ordner` is the current folder when given.
Lauf rwt_starten(const std::vector<std::string>& argumente, const std::string& sprache = "de",
                 const std::string& ordner = "");

// The same with standard output and the error stream into one file (`aus`), in the order
// written.
Lauf rwt_zusammen(const std::vector<std::string>& argumente, const std::string& sprache = "de");

// A failure of the system for rwt_gestoert: opening a path that ends with `pfad` fails with the
// error number `oeffnen` (when not 0); reading such a file from byte `lesen_ab` on (when not
// negative) fails with EIO; `pause_ms` makes it a slow disk. The rest takes away what a process
// may run short of.
struct Stoerung {
    std::string pfad;
    int oeffnen = 0;
    long long lesen_ab = -1;
    int pause_ms = 0;             // every read and write of such a file waits this long first
    int offen_hoechstens = 0;     // when not 0: no more such files open at once (then EMFILE)
    long speicher_nach = -1;      // when not negative: the FFmpeg libraries' allocations allowed
    long speicher_ab = 0;         // when not 0: only allocations of this many bytes or more count
    bool speicher_einmal = false; // only the one allocation after speicher_nach fails
    bool keine_threads = false;   // the decoding libraries cannot start threads (EAGAIN)
    std::string protokoll = {};   // a file that gets one line for every failure made
};

// The same as rwt_starten with that failure put in rwt's way.
Lauf rwt_gestoert(const Stoerung& stoerung, const std::vector<std::string>& argumente,
                  const std::string& sprache = "de");

// Where standard output goes in rwt_ausgabe_nach: a pipe whose reader has gone, a full device
// (/dev/full), or nowhere (closed before the start).
enum class Ausgabe { leser_weg, voll, geschlossen };

// The same as rwt_starten with standard output sent there instead (`aus` stays empty).
Lauf rwt_ausgabe_nach(Ausgabe ziel, const std::vector<std::string>& argumente,
                      const std::string& sprache = "de");

// The same as rwt_starten with the standard descriptors whose bit is set in `zu` (1: input,
// 2: output, 4: error stream) closed at the start, as `rwt <&- >&- 2>&-` does; the others are
// collected as usual.
Lauf rwt_ohne_stroeme(unsigned zu, const std::vector<std::string>& argumente,
                      const std::string& sprache = "de");

// The same as rwt_starten, but the error stream is a terminal (a pseudo-terminal whose output is
// collected).
Lauf rwt_am_terminal(const std::vector<std::string>& argumente, const std::string& sprache = "de");

// The same as rwt_am_terminal, and `signal` is sent to rwt as soon as `bereit` holds for what
// the error stream has shown so far (checked every 10 ms; after 60 seconds it is sent anyway).
// `stoerung`, when given, is put in rwt's way as in rwt_gestoert.
Lauf rwt_mit_signal(const std::vector<std::string>& argumente, const std::string& sprache,
                    int signal, const std::function<bool(const std::string& fehler)>& bereit,
                    const Stoerung* stoerung = nullptr);

// The same as rwt_starten, and `signal` is sent to rwt as soon as it holds that signal back, in the
// moment before any code of the program runs (its starter holds it while the program's libraries
// load). `gehalten` tells whether that moment was seen; when it was not, nothing was sent.
// `stoerung`, when given, is put in rwt's way as in rwt_gestoert.
Lauf rwt_signal_beim_start(const std::vector<std::string>& argumente, const std::string& sprache,
                           int signal, bool& gehalten, const Stoerung* stoerung = nullptr);

} // namespace testhilfe
