#pragma once
// The kinds of spot in one table: per kind its key, its name, what it counts in the summaries,
// what the detection, the remedies and the expression make of it, and how every front shows it
// (the window's list and chart, the HTML report, each marker format). The fronts read this table
// instead of asking for single kinds, so a new kind is its entry here, its detector and its
// texts. Plain data: the names are the German keys of their translations, shown through
// sprache::t by the display code (analyse/anzeige.h).
#include <cstdint>
#include <span>
#include <string_view>

namespace rwt::erkennung {

// A partial freeze is a freeze spot whose footage repeats under graphics that keep moving. A jump
// (`sprung`) is the opposite of a repeat: frames are missing from continuous motion, so the
// picture jumps; a flash frame (`blitz`) is one or two frames that belong to neither
// neighbouring shot.
enum class Art { doppelt, freeze, standbild, schwarz, teilweise, sprung, blitz };

// A colour in the light and in the dark scheme ("#rrggbb").
struct Farbpaar {
    std::string_view hell;
    std::string_view dunkel;
};

// The colours a marker can have; each marker format names them its own way (markerfarbe).
enum class Markerfarbe { rot, gelb, blau, lila, tuerkis };
struct Markerfarbnamen {
    std::string_view edl;     // the colour of an EDL marker note
    std::string_view locator; // the colour column of a locator list
    int rot, gruen, blau;     // the <color> of an XML interchange marker
    std::uint32_t ppro;       // its <pproColor>: alpha, blue, green, red
    bool aufgabe;             // FCPXML has to-do markers (red) and plain ones (blue) only
};
const Markerfarbnamen& markerfarbe(Markerfarbe farbe);

// How a kind is marked out in the HTML report's spot table.
enum class Hervorhebung {
    keine,
    zeile, // the whole row in its colour
    zelle  // the kind's cell in its colour, bold
};

// How a kind looks; kinds that look alike share one.
struct Aussehen {
    std::string_view klasse; // the HTML report's style class and the window chart's colour key
    // The HTML report: the colour of the kind's own style variable (--klasse); none where it
    // takes the quiet text colour. Its band in the chart at this opacity, and its mark in the
    // spot table.
    Farbpaar html;
    std::string_view band_deckkraft;
    Hervorhebung tabelle;
    // The legend under a file's chart, German key; empty where the fixed text names it.
    std::string_view legende;
    // The window: the chart's band and its edge, and the text of its rows in the spot list
    // (empty: the list's own colour).
    Farbpaar flaeche;
    Farbpaar rand;
    std::string_view zeile;
    // The marker colour, and the one of a spot in a regular pattern.
    Markerfarbe marker;
    Markerfarbe marker_im_muster;
};

// What the listing gives as a spot's measure.
enum class Mass {
    abweichung, // the largest change of its repeats (0 = identical)
    fehlend,    // the frames missing before it
    keines
};

struct Arteintrag {
    Art art;
    std::string_view schluessel; // machine key, never translated
    std::string_view name;       // German key of its translated name
    // A fault: listed and counted in the summaries and the exit code. A still is mostly meant
    // (a photo, a graphic, a fade to black) and is only listed on request.
    bool zaehlt;
    bool wiederholt; // it repeats frames; a jump or a flash frame repeats nothing
    // What it adds to a file's summary (German keys, singular and plural with {n}): its repeated
    // frames or, repeating nothing, its missing frames; empty: nothing.
    std::string_view zaehlwort_eins, zaehlwort_viele;
    Mass mass;
    // The detail pane's note in place of a measure (German key); empty: the measure.
    std::string_view hinweis;
    bool eigene_ursache; // its cause follows from the kind, not from a pattern or a cut beside it
    bool ausdruck;       // the After Effects time remap may repair it
    const Aussehen& aussehen;
};

// Every kind, in the order of the enum.
std::span<const Arteintrag> arten();
const Arteintrag& eintrag(Art art);

} // namespace rwt::erkennung
