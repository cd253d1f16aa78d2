#pragma once
// Texts for showing detection results: numbers, the one-line summary and the kinds of spot. The
// detection itself stays free of display and translation.
#include "rwt/erkennung/erkennung.h"

#include <string>

namespace rwt::analyse {

// A number for display: two decimals, trailing zeros and point removed, decimal comma in German.
std::string zahl(double wert);

// One-line summary of an evaluation (stills do not count).
std::string zusammenfassung(const erkennung::Auswertung& a);

// The kind of a spot in the current language.
std::string art_name(erkennung::Art art);
// The translated kind of a spot, with its pattern number when it has one.
std::string art_text(const erkennung::FreezeGruppe& gruppe);

} // namespace rwt::analyse
