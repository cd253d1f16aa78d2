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

} // namespace rwt::bericht::intern
