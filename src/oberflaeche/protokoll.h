#pragma once
// The error log of the window and the unexpected-error dialog.
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace rwt::oberflaeche {

// An error's kind (its type name) and message.
struct Fehlerangabe {
    std::string art;
    std::string meldung;
};

// The kind and message of a caught exception.
Fehlerangabe beschreibe(const std::exception_ptr& fehler);

// fehler.log in the data folder.
std::filesystem::path fehlerprotokoll();

// The entry for one error: a blank line, the head line with time, product, platform and
// runtime, the call trace (outermost first) and a last line with the kind and the message.
std::string _eintrag(std::string_view art, std::string_view wert,
                     const std::vector<std::string>& verlauf);

// Appends the entry to the error log and returns the log's path, also when writing failed.
// Entries of different threads are written one after another, never mixed.
std::filesystem::path _protokolliere(std::string_view art, std::string_view wert,
                                     const std::vector<std::string>& verlauf);

// Logs the error and shows the unexpected-error dialog over `eltern` (or over no window).
void _fehler_melden(std::string_view art, std::string_view wert,
                    const std::vector<std::string>& verlauf, QWidget* eltern);

// Runs the body of a background thread: an error that escapes it is logged, never shown.
void im_hintergrund(const std::function<void()>& arbeit, std::string_view wo);

} // namespace rwt::oberflaeche
