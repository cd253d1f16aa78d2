// Exporting the markers of all analysed files from the window: the save dialog as for reports,
// then the marker files of the chosen format.
#include "oberflaeche/fenster.h"
#include "oberflaeche/qtext.h"

#include "rwt/basis/pfad.h"
#include "rwt/bericht/marker.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/sprache.h"

#include <QMainWindow>
#include <QMessageBox>

#include <array>
#include <system_error>

namespace rwt::oberflaeche {

using sprache::t;

namespace {

// The file types of the dialog, the first chosen at first.
constexpr std::array<Fenster::Dateityp, 4> MARKERTYPEN = {{
    {sprache::n_("XML für Premiere Pro und DaVinci Resolve"), ".xml"},
    {sprache::n_("FCPXML für Final Cut Pro"), ".fcpxml"},
    {sprache::n_("EDL mit Markern für DaVinci Resolve"), ".edl"},
    {sprache::n_("Locator-Liste für Media Composer"), ".txt"},
}};

} // namespace

void Fenster::marker_exportieren() {
    const bericht::Ergebnisse liste = _ergebnisse_in_ordnung();
    if (liste.empty()) return;

    const std::string pfad =
        _speicherort(t("Marker exportieren"), MARKERTYPEN,
                     [](const std::string& p) { return bericht::markerformat(p).has_value(); });
    if (pfad.empty()) return;

    std::string namen;
    try {
        for (const bericht::MarkerDatei& datei :
             bericht::markerdateien(pfad, liste, einstellungen())) {
            bericht::speichere_marker(datei);
            namen += (namen.empty() ? "" : ", ") + als_text(als_pfad(datei.pfad).filename());
        }
    } catch (const std::system_error& fehler) {
        // Anything else reaches the unexpected-error dialog through the application.
        _zusammenfassung_melden();
        QMessageBox::critical(wurzel, q(NAME),
                              q(t("Die Marker konnten nicht gespeichert werden:\n{fehler}",
                                  {{"fehler", fehler.what()}})));
        return;
    }
    _status(t("Marker gespeichert: {pfad}", {{"pfad", namen}}));
}

} // namespace rwt::oberflaeche
