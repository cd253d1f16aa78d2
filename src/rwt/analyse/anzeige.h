#pragma once
// Texts for showing detection results: numbers, the one-line summaries of a file and of a run,
// the kinds of spot, where the timecodes come from, durations and the display record of a spot.
// The listing, the reports and the window take these texts from here, so they never drift
// apart. The detection itself stays free of display and translation.
#include "rwt/analyse/analyse.h"
#include "rwt/erkennung/erkennung.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rwt::analyse {

// A number for display: two decimals, trailing zeros and point removed, decimal comma in German.
std::string zahl(double wert);

// One-line summary of an evaluation (stills do not count).
std::string zusammenfassung(const erkennung::Auswertung& a);

// One-line summary of a run: "3 Dateien geprüft · 1 mit Stellen", followed by
// " · 1 nicht lesbar" when files could not be read. Every snapshot given counts as a checked
// file; a front that shows a run in progress passes only the finished ones.
std::string lauf_zusammenfassung(std::span<const StandPtr> staende);

// Where the timecodes of a file come from: "Timecode aus der Datei (Start 01:00:00:00)" or
// "kein Timecode in der Datei – gezählt ab 00:00:00:00" (lower case, since the reports put it
// after other text on a line). Empty without a measurement.
std::string timecode_quelle(const Stand& e);

// The measured length of a file as a non-drop timecode at its nominal rate ("00:00:10:00"),
// whatever the file counts in; empty without a measurement.
std::string dauer_text(const Stand& e);
// The length of a spot: "0,08 s" below a minute, else "12:05 min".
std::string dauer_text(const Stand& e, const erkennung::Stelle& stelle);

// The kind of a spot in the current language.
std::string art_name(erkennung::Art art);
// The translated kind of a spot, with its pattern number when it has one.
std::string art_text(const erkennung::Stelle& gruppe);

// One spot as every front shows it. The kind key is `gruppe.art`; positions, still or not and
// bit identity are in `gruppe` too, for what a front draws or looks up.
struct Anzeigestelle {
    std::int64_t nummer = 0; // from 1, in the order of the list shown
    erkennung::Stelle gruppe;
    std::string art;      // art_text: the kind with its pattern number
    std::string start_tc; // timecode of the first frame
    std::string ende_tc;  // timecode of the last frame
    std::int64_t frames = 0;
    std::string dauer;      // dauer_text of the spot
    std::string abweichung; // zahl of the deviation; a front marks bit identity its own way
    // The title of the probable cause, empty where none applies, and the index of its record in
    // the remedy plan it was planned with. The remedy unit fills both
    // (behebung::stellenanzeige), since the cause is planned over the whole list.
    std::string ursache;
    std::optional<std::size_t> behebung;

    friend bool operator==(const Anzeigestelle&, const Anzeigestelle&) = default;
};

// The records of a list of spots of one snapshot, numbered from 1 in list order, still without
// cause. Requires a measurement when the list is not empty.
std::vector<Anzeigestelle> anzeigestellen(const Stand& e,
                                          const std::vector<erkennung::Stelle>& stellen);

} // namespace rwt::analyse
