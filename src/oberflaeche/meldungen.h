#pragma once
// What the background threads of the window tell the user-interface thread, and their jobs.
#include "rwt/analyse/analyse.h"
#include "rwt/erkennung/erkennung.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace rwt::oberflaeche {

// The identifier of a row of a list view; valid until the row is deleted.
using ZeilenId = std::int64_t;

namespace meldung {
struct Start {
    ZeilenId zeile;
};
struct Fortschritt {
    ZeilenId zeile;
    std::int64_t position;
    std::int64_t gesamt;
};
struct Fertig {
    ZeilenId zeile;
    analyse::ErgebnisPtr ergebnis;
};
struct Abgebrochen {
    ZeilenId zeile;
};
struct Ende {};
struct Vorschau {
    ZeilenId zeile;
    analyse::ErgebnisPtr ergebnis;
    std::string fehler; // why pictures could not be loaded; empty when all went well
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

using Meldung =
    std::variant<meldung::Start, meldung::Fortschritt, meldung::Fertig, meldung::Abgebrochen,
                 meldung::Ende, meldung::Vorschau, meldung::Bericht, meldung::Berichtsstand>;

// A job of the preview thread: the pictures of one result, with or without the stills.
struct VorschauAuftrag {
    ZeilenId zeile;
    analyse::ErgebnisPtr ergebnis;
    bool standbilder;
};

// A file's state when it was queued: modification time in nanoseconds and size in bytes.
struct Dateistand {
    std::int64_t geaendert_ns;
    std::int64_t groesse;
    friend bool operator==(const Dateistand&, const Dateistand&) = default;
};

} // namespace rwt::oberflaeche
