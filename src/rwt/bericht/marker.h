#pragma once
// Markers for the editing programs: every listed spot of a run as a timeline marker at its exact
// frame, named and coloured by kind, with its cause in the comment. Four formats, chosen by the
// extension: a CMX 3600 EDL with one marker line per spot (.edl), an XML interchange file of the
// older kind with one sequence per file (.xml), an FCPXML document (.fcpxml) and a locator list
// (.txt). Built whole in memory in the current language, like the reports; the table of formats
// (formate.h) chooses the writer and makes the files (ausgaben).
#include "rwt/analyse/analyse.h"
#include "rwt/bericht/bericht.h"
#include "rwt/bericht/formate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rwt::bericht {

// The colour of a marker, by the kind of its spot (erkennung/arten.h).
using MarkerFarbe = erkennung::Markerfarbe;

// One listed spot as a marker.
struct Marker {
    std::int64_t nr = 0;         // the spot's number in the listing
    std::int64_t frame = 0;      // frame number of its first frame, from the timestamps
    std::int64_t frames = 0;     // its length in frames
    std::string tc;              // the listing's timecode of its first frame
    std::string tc_ende;         // the timecode just after its last frame (exclusive end)
    std::string name;            // kind and number: "Freeze 3"
    std::string kommentar;       // cause, deviation and, where it applies, "bit-identisch";
                                 // for a jump the missing frames instead of the deviation"
    std::string kommentar_ascii; // the same parts joined by an ASCII separator
    MarkerFarbe farbe = MarkerFarbe::rot;
};

// The markers of one file: its listed spots (freeze spots, and stills when they are listed) in
// the listing's order and numbering. Empty without a measurement or an evaluation. With a
// timeline start, their timecodes count from it by the spot's place in the file.
std::vector<Marker> marker_der_datei(const analyse::Stand& e, bool standbilder,
                                     const std::optional<std::string>& zeitleisten_start = {});

// The texts of the formats written for the run (the locator list is made per file, below). The
// EDL holds one file (one timeline); the others every file of the run that has a measurement.
std::string als_edl(const analyse::Stand& e, bool standbilder,
                    const std::optional<std::string>& zeitleisten_start = {});
std::string als_xmeml(const Ergebnisse& ergebnisse, const erkennung::Einstellungen& einstellungen);
std::string als_fcpxml(const Ergebnisse& ergebnisse, const erkennung::Einstellungen& einstellungen);

// Whether a text can be a timeline start for `--marker-start`: "HH:MM:SS:FF" (or ";" before the
// frames) with hours below 24, minutes and seconds below 60 and frames below 60.
bool zeitleisten_start_gueltig(std::string_view tc);

// The text of one file of a format made per video.
using Dateitext = std::string (*)(const analyse::Stand& e, bool standbilder,
                                  const std::optional<std::string>& zeitleisten_start);
// The files of a format made per video (EDL and locator lists), each text by `text`: one per
// measured file, and with more than one file in the run each carries the file's place in the run
// before the extension (marker.edl → marker_2.edl). They place markers by timecode alone, so a
// file without a spot, or at a rate SMPTE timecode cannot count (12.5 fps), gets no file but an
// entry that says why. With a timeline start (`--marker-start`) they place each file's markers
// from it instead of the file's own timecode (a file without a timecode would otherwise fall
// before a timeline that starts at 01:00:00:00).
std::vector<Ausgabedatei> _je_video(const std::string& pfad, const Auftrag& auftrag,
                                    Dateitext text);
// The locator list of one file.
std::string _locatorliste(const analyse::Stand& e, bool standbilder,
                          const std::optional<std::string>& zeitleisten_start);

// Pieces shared by the formats, exposed for the tests.

// A text for XML content and attributes: valid UTF-8, control characters (line breaks too) and
// the two non-characters XML forbids as U+FFFD, the five special characters as references.
std::string _xml_text(std::string_view roh);
// A file URL of an absolute path: "file://" followed by the path with every byte but letters,
// digits, "-._~/" percent-encoded (so bytes that are not UTF-8 survive).
std::string _datei_url(std::string_view absoluter_pfad);

} // namespace rwt::bericht
