#pragma once
// Pieces the report writers share; not part of the unit's interface.
#include "rwt/analyse/analyse.h"
#include "rwt/basis/zahlen.h"
#include "rwt/behebung/behebung.h"
#include "rwt/bericht/bericht.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace rwt::bericht::intern {

using rwt::fest;
using rwt::gerundet;

// Local calendar time of a moment.
std::tm lokal(Zeitpunkt zeitpunkt);

// One snapshot per file, taken once before a report is built, so that a re-evaluation meanwhile
// never mixes two evaluations into one report.
std::vector<analyse::StandPtr> staende(const Ergebnisse& ergebnisse);

// The result text of a skipped folder: "Fehler: Ordner nicht lesbar, übersprungen (…)".
std::string uebersprungen_text(const video::UnlesbarerOrdner& ordner);

// The style class of a spot in the HTML report and its chart: "standbild", "sprung", "blitz" or
// "freeze"; each has its colour in the style sheet.
inline const char* art_klasse(const erkennung::FreezeGruppe& g) {
    if (g.standbild()) return "standbild";
    if (g.art == erkennung::Art::sprung) return "sprung";
    if (g.art == erkennung::Art::blitz) return "blitz";
    return "freeze";
}

} // namespace rwt::bericht::intern
