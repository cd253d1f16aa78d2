#pragma once
// Pieces the report writers share; not part of the unit's interface.
#ifndef RWT_EINHEIT_BERICHT
#error                                                                                             \
    "rwt/bericht/intern.h belongs to the unit bericht alone; other units use rwt/bericht/bericht.h, formate.h or marker.h"
#endif
#include "rwt/analyse/analyse.h"
#include "rwt/basis/zahlen.h"
#include "rwt/behebung/behebung.h"
#include "rwt/bericht/bericht.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace rwt::bericht::intern {

using rwt::fest;
using rwt::gerundet;

// Local calendar time of a moment.
std::tm lokal(Zeitpunkt zeitpunkt);

// One snapshot per file, taken once before a report is built, so that a re-evaluation meanwhile
// never mixes two evaluations into one report.
std::vector<analyse::StandPtr> staende(const Ergebnisse& ergebnisse);

// "&", "<", ">", '"' and "'" as character references, nothing else changed.
std::string zeichenreferenzen(std::string_view text);

// A name or path from outside as the terminal shows it, on one line with every control character
// as an escape (a line feed and a tab look different), in markup.
std::string name_html(std::string_view name);

// The result text of a skipped folder: "Fehler: Ordner nicht lesbar, übersprungen (…)".
std::string uebersprungen_text(const video::UnlesbarerOrdner& ordner);

} // namespace rwt::bericht::intern
