// Exporting the markers of all analysed files from the window: the save dialog as for reports,
// then the marker files of the chosen format.
#include "oberflaeche/fenster.h"
#include "oberflaeche/qtext.h"

#include "rwt/basis/pfad.h"
#include "rwt/bericht/formate.h"
#include "rwt/bericht/marker.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/sprache.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>

#include <optional>
#include <system_error>

namespace rwt::oberflaeche {

using sprache::t;

void Fenster::marker_exportieren() {
    const bericht::Ergebnisse liste = _ergebnisse_in_ordnung();
    if (liste.empty()) return;

    const std::string pfad = _speicherort(t("Marker exportieren"), bericht::Gattung::marker);
    if (pfad.empty()) return;
    const bericht::Ausgabeformat& format =
        *bericht::format_nach_endung(pfad, bericht::Gattung::marker);

    // EDLs and locator lists are placed by timecode: a timeline that starts at 01:00:00:00 needs
    // the markers of a file without a timecode counted from there.
    std::optional<std::string> start;
    if (format.nach_timecode) {
        bool ok = false;
        const QString text =
            QInputDialog::getText(wurzel, q(t("Marker exportieren")),
                                  q(t("Die Zeitleiste beginnt bei (leer: Timecode der Datei):")),
                                  QLineEdit::Normal, _marker_start, &ok)
                .trimmed();
        if (!ok) return;
        if (!text.isEmpty()) {
            if (!bericht::zeitleisten_start_gueltig(text.toStdString())) {
                QMessageBox::warning(wurzel, q(NAME),
                                     q(t("Kein gültiger Timecode: {tc} (Form HH:MM:SS:FF)",
                                         {{"tc", text.toStdString()}})));
                return;
            }
            start = text.toStdString();
        }
        _marker_start = text;
    }

    std::string namen, ausgelassen;
    try {
        for (const bericht::Ausgabedatei& datei :
             bericht::ausgaben(format, pfad, {liste, einstellungen(), {}, start})) {
            const std::string name = als_text(als_pfad(datei.pfad).filename());
            if (!datei.ausgelassen.empty()) {
                ausgelassen +=
                    (ausgelassen.empty() ? "" : ", ") + name + " (" + datei.ausgelassen + ")";
                continue;
            }
            bericht::speichere(datei);
            namen += (namen.empty() ? "" : ", ") + name;
        }
    } catch (const std::system_error& fehler) {
        // Anything else reaches the unexpected-error dialog through the application.
        _zusammenfassung_melden();
        QMessageBox::critical(wurzel, q(NAME),
                              q(t("Die Marker konnten nicht gespeichert werden:\n{fehler}",
                                  {{"fehler", fehler.what()}})));
        return;
    }
    std::string text =
        namen.empty() ? std::string() : t("Marker gespeichert: {pfad}", {{"pfad", namen}});
    if (!ausgelassen.empty())
        text += (text.empty() ? "" : " \u00b7 ") +
                t("Keine Marker geschrieben: {dateien}", {{"dateien", ausgelassen}});
    _status(text);
}

} // namespace rwt::oberflaeche
