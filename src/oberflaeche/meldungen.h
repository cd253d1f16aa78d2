#pragma once
// What the background threads of the window tell the user-interface thread, and their jobs.
#include "rwt/analyse/analyse.h"
#include "rwt/erkennung/erkennung.h"
#include "rwt/lauf/lauf.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace rwt::oberflaeche {

// The identifier of a row of a list view; valid until the row is deleted. A row's job in a run
// has the same number.
using ZeilenId = lauf::AuftragId;

namespace meldung {
struct Vorschau {
    ZeilenId zeile;
    analyse::ErgebnisPtr ergebnis;
    lauf::Vorschaustand stand;
};
struct Bericht {
    std::string pfad;
    std::vector<analyse::ErgebnisPtr> ergebnisse;
    erkennung::Einstellungen einstellungen;
    bool abgebrochen = false;
};
// How far the pictures of a report have been loaded: `fertig` of `gesamt` files.
struct Berichtsstand {
    int fertig;
    int gesamt;
};
} // namespace meldung

// The run's events (each job keyed by its row) and what the preview and report threads say.
using Meldung =
    std::variant<lauf::ereignis::Beginn, lauf::ereignis::Fortschritt, lauf::ereignis::Fertig,
                 lauf::ereignis::Abgebrochen, lauf::ereignis::Ende, meldung::Vorschau,
                 meldung::Bericht, meldung::Berichtsstand>;

// A job of the preview thread: the pictures of one result, with or without the stills; cancelled
// once another file is shown.
struct VorschauAuftrag {
    ZeilenId zeile;
    analyse::ErgebnisPtr ergebnis;
    bool standbilder;
    lauf::AbbruchPtr abbruch;
};

} // namespace rwt::oberflaeche
