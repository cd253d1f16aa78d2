/*
 * Looks up sensitivity levels by key and totals an evaluation's repeated frames.
 */
#include "rwt/erkennung/erkennung.h"

namespace rwt::erkennung {

const Empfindlichkeit& empfindlichkeit(std::string_view schluessel) {
    for (const Empfindlichkeit& e : EMPFINDLICHKEITEN)
        if (e.schluessel == schluessel) return e;
    // Relies on the table's order: "normal" must stay at index 1.
    return EMPFINDLICHKEITEN[1];
}

std::int64_t Auswertung::wiederholte_frames() const {
    std::int64_t summe = 0;
    // Leaves out standbilder; a repeat spot from 10 to 14 adds 4.
    for (const Stelle& g : gruppen)
        summe += g.wiederholungen();
    return summe;
}

} // namespace rwt::erkennung
