#pragma once
// Ending the process on SIGINT or SIGTERM (Ctrl+C, a kill, a closed session) at any moment in a
// defined way: no temporary file stays behind, and the front says goodbye in its own words.
#include <filesystem>
#include <functional>
#include <string_view>

namespace rwt::abbruch {

// From now on SIGINT and SIGTERM end the process, whatever it is doing: every temporary file
// registered through Schritt is removed, `abschied` is called with the signal's name
// ("SIGINT", "SIGTERM") and the process ends with `code` at once, without unwinding. The signal
// handler only wakes a thread of this unit through a pipe; all of that runs on that thread,
// outside the handler. A signal that was ignored when the process started (a job started in the
// background) stays ignored. The calling thread stops holding both signals back, so that one
// that came while it held them (the command line's starter holds them while the program loads)
// ends the process now. Calling it again replaces the farewell and the code.
void bei_signal_beenden(std::function<void(std::string_view signal)> abschied, int code);

// One step that creates, renames or removes a temporary file. While it lives, an end by a signal
// waits for it, so that a signal finds the file either registered and present, or not at all.
class Schritt {
public:
    Schritt();
    ~Schritt();
    Schritt(const Schritt&) = delete;
    Schritt& operator=(const Schritt&) = delete;

    // The file exists now and must not outlive the process.
    void angelegt(const std::filesystem::path& pfad);
    // The file is gone, or has become the real file under its final name.
    void erledigt(const std::filesystem::path& pfad);
};

} // namespace rwt::abbruch
