#pragma once
// Every file a run can write, in one table: the reports and the marker files, each with its
// extensions, its title in the save dialogs, whether it needs the preview pictures, whether it is
// one file per video, and its writer. The command line's options, help and checks and the
// window's save dialogs are built from it, so that a new format is one entry here.
#include "rwt/bericht/bericht.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rwt::bericht {

// Reports describe a run; marker files put its spots on an editing program's timeline.
enum class Gattung { bericht, marker };

// What a writer works from.
struct Auftrag {
    Ergebnisse ergebnisse;
    erkennung::Einstellungen einstellungen;
    Uebersprungen uebersprungen = {};
    // Timeline start for the formats placed by timecode; none: each file's own timecode.
    std::optional<std::string> zeitleisten_start = {};
    Zeitpunkt jetzt = std::chrono::system_clock::now();
};

// One file to write, or one left out and why.
struct Ausgabedatei {
    std::string pfad;
    std::string text;
    std::string ausgelassen; // not empty: the file is not written, for this reason
};

struct Ausgabeformat {
    std::string_view schluessel; // "html", "csv", "json", "xml", "fcpxml", "edl", "txt"
    Gattung gattung;
    std::string_view option; // the command-line option of its own ("--html"), or empty
    // The extensions it is recognised by, lower case; the first is appended to a path without one.
    std::array<std::string_view, 2> endungen;
    std::string_view titel; // file type in the save dialogs, untranslated
    std::string_view hilfe; // help text of its option, untranslated; empty without an option
    bool vorschau;          // needs the preview pictures in the results
    bool je_video;          // one file per measured video, not one for the run
    bool nach_timecode;     // placed by timecode alone, so a timeline start applies
    std::vector<Ausgabedatei> (*schreibe)(const std::string& pfad, const Auftrag& auftrag);

    // The first extension: ".html".
    std::string_view endung() const { return endungen[0]; }
    // Whether the path ends with one of its extensions, case ignored.
    bool erkennt(std::string_view pfad) const;
};

// The formats in the order of the command line's options and the dialogs' file types.
std::span<const Ausgabeformat> ausgabeformate();
// The formats of one kind, in that order.
std::vector<const Ausgabeformat*> ausgabeformate(Gattung gattung);
// The format of that kind a path's extension names; nothing for another extension.
const Ausgabeformat* format_nach_endung(std::string_view pfad, Gattung gattung);
// The extensions of one kind for a message: ".xml, .fcpxml, .edl, .txt".
std::string endungen_text(Gattung gattung);

// The files `format` makes for `pfad`. Built whole in memory in the current language; nothing is
// written. A format made per video numbers its files by their place in the run when the run has
// more than one (marker.edl → marker_2.edl) and leaves out, with a reason, a file it cannot place.
std::vector<Ausgabedatei> ausgaben(const Ausgabeformat& format, const std::string& pfad,
                                   const Auftrag& auftrag);

// Writes one file through the atomic writer: a failure leaves any earlier file as it was. Throws
// std::system_error when the file cannot be created or written.
void speichere(const Ausgabedatei& datei);

} // namespace rwt::bericht
