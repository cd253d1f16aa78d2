#pragma once
// Reports of one run: a CSV table for spreadsheets, a JSON document for other programs and a
// self-contained HTML page with preview pictures and a change chart. Every report is built whole
// in memory, in the language current at that moment, and then written in one go.
#include "rwt/analyse/analyse.h"
#include "rwt/erkennung/erkennung.h"
#include "rwt/png/png.h"
#include "rwt/video/dateien.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rwt::bericht {

using Ergebnisse = std::vector<analyse::ErgebnisPtr>;
// The folders of the run's paths that could not be read, with the system's reason: a report
// names them, so that it never passes for the check of a delivery it has only partly seen.
using Uebersprungen = std::vector<video::UnlesbarerOrdner>;
using Zeitpunkt = std::chrono::system_clock::time_point;

// Value range of the change charts' logarithmic axis; values outside are drawn at the edge.
inline constexpr double Y_MIN = 0.05;
inline constexpr double Y_MAX = 200.0;

// The style sheet of the HTML report (begins and ends with a line feed); built on first use.
std::string_view _css();

// --- Shared helpers ---

// Fixed-point with `stellen` decimals (ties to even on the exact value), decimal comma in German;
// non-finite values as "inf", "-inf", "nan".
std::string _zahl(double wert, int stellen = 2);
// A cell a spreadsheet must not read as a formula: a leading =, +, -, @, tab or carriage return
// gets an apostrophe in front.
std::string _zelle(std::string_view text);
// "1920×1080 · 25p · H264", "3840×2160 · 29,97p · HEVC · 10 bit". Requires a measurement.
std::string format_text(const analyse::Stand& e);
// "Empfindlichkeit: Normal (empfohlen) · Standbilder … ausgeblendet".
std::string _einstellungen_text(const erkennung::Einstellungen& einstellungen);
// A stored preview halved and encoded again with filtering; other bytes come back unchanged.
png::Bytes _bericht_vorschau(std::span<const std::uint8_t> daten);
// "&", "<", ">", '"' and "'" as character references; bytes that are not UTF-8 as U+FFFD, control
// characters but line feed and tab and the marks of the writing direction as visible escapes
// (\x1B, \u202E), as on the terminal.
std::string _maskiere(std::string_view text);
// Standard Base64 with padding, without line breaks.
std::string _base64(std::span<const std::uint8_t> daten);

// --- The reports ---
// Each takes one snapshot per file before it starts, so a re-evaluation on another thread never
// mixes two evaluations into one report.

// UTF-8 with byte-order mark, delimiter by language, CR LF after every record, 15 fields each;
// each skipped folder has a record of its own after the files.
std::string als_csv(const Ergebnisse& ergebnisse, const erkennung::Einstellungen& einstellungen,
                    const Uebersprungen& uebersprungen = {});

// One object with the run, its settings, one object per file and the skipped folders
// (`uebersprungen`, always there, empty when none); strict JSON (a non-finite deviation is
// written as null). Only `erstellt` and each file's `video.analysedauer_s` differ between two
// runs over the same files with the same options.
std::string als_json(const Ergebnisse& ergebnisse, const erkennung::Einstellungen& einstellungen,
                     Zeitpunkt jetzt = std::chrono::system_clock::now(),
                     const Uebersprungen& uebersprungen = {});

// The page; the previews must already be in the results. The summary names the skipped folders.
std::string als_html(const Ergebnisse& ergebnisse, const erkennung::Einstellungen& einstellungen,
                     Zeitpunkt jetzt = std::chrono::system_clock::now(),
                     const Uebersprungen& uebersprungen = {});
// The result badge: a span of class "marke ok|freeze|fehler" with the result text.
std::string _marke(const analyse::Stand& e);
// Causes, steps and the time-remap expression of one file for the given spots; empty when no
// cause applies.
std::string _behebung_html(const analyse::Stand& e, const std::vector<erkennung::Stelle>& stellen);

// --- Change chart ---

// One column of a change chart: the positions von..bis-1 of the series, their largest and
// smallest value (none when all are missing) and their mean threshold (none without one).
struct Spalte {
    std::int64_t von = 0, bis = 0;
    std::optional<double> hoch, tief, grenze;
};
// The series reduced to at most `anzahl` columns (never more than the steps of the series), in
// one pass, so single low frames stay visible at any width. Position 0 has no change and is left
// out; `schwelle` may be shorter than `s` or empty.
std::vector<Spalte> diagramm_spalten(std::span<const double> s, std::span<const double> schwelle,
                                     std::int64_t anzahl);

// The y coordinate of a change value on the logarithmic axis between `oben` (Y_MAX) and `unten`
// (Y_MIN).
double y_log(double wert, double oben, double unten);
// The chart of one file as one inline SVG element. Requires a measurement. Long files are thinned
// to one column per unit of plot width, each keeping its maximum and minimum.
std::string diagramm_svg(const analyse::Stand& e, int breite = 960, int hoehe = 170,
                         bool standbilder = false);

// --- Saving ---

// Writes the report whose format the extension chooses ("csv", "json", else HTML). The text is
// built first; it then goes to a new file beside the target that replaces the target only once it
// is complete, so a failure leaves any earlier file as it was. Throws std::system_error when the
// file cannot be created or written.
void speichere(const std::string& pfad, const Ergebnisse& ergebnisse,
               const erkennung::Einstellungen& einstellungen,
               const Uebersprungen& uebersprungen = {});

} // namespace rwt::bericht
