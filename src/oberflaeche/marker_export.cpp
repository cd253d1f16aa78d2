// Exporting the markers of all analysed files from the window: the save dialog as for reports,
// then the marker files of the chosen format.
#include "oberflaeche/fenster.h"

#include "rwt/basis/pfad.h"
#include "rwt/bericht/marker.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/sprache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>

#include <array>
#include <system_error>

namespace rwt::oberflaeche {

using sprache::t;

namespace {

QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The file types of the dialog, the first chosen at first.
struct Markertyp {
    std::string_view name; // German, shown through t
    std::string_view endung;
};
constexpr std::array<Markertyp, 4> MARKERTYPEN = {{
    {sprache::n_("XML für Premiere Pro und DaVinci Resolve"), ".xml"},
    {sprache::n_("FCPXML für Final Cut Pro"), ".fcpxml"},
    {sprache::n_("EDL mit Markern für DaVinci Resolve"), ".edl"},
    {sprache::n_("Locator-Liste für Media Composer"), ".txt"},
}};

QString filter(const Markertyp& typ) {
    return qtext(t(typ.name)) + " (*" + qtext(typ.endung) + ")";
}

} // namespace

void Fenster::marker_exportieren() {
    bericht::Ergebnisse liste;
    for (ZeilenId zeile : _zeilen_in_ordnung())
        if (const auto e = ergebnisse.find(zeile); e != ergebnisse.end())
            liste.push_back(e->second);
    if (liste.empty()) return;

    const QString vorschlag = "FreezeFrames_" +
                              QDateTime::currentDateTime().toString("yyyy-MM-dd_HHmm") +
                              qtext(MARKERTYPEN[0].endung);
    const std::string ordner = gespeichert.text("bericht_ordner").value_or("");
    const QString start = ordner.empty() ? QDir::homePath() + "/Desktop/" + vorschlag
                                         : qtext(ordner) + "/" + vorschlag;
    QStringList filterliste;
    for (const Markertyp& typ : MARKERTYPEN)
        filterliste << filter(typ);
    QString gewaehlter_typ = filterliste.front();
    const QString gewaehlt = QFileDialog::getSaveFileName(
        wurzel, qtext(t("Marker exportieren")), start, filterliste.join(";;"), &gewaehlter_typ);
    if (gewaehlt.isEmpty()) return;

    std::string pfad = QFile::encodeName(gewaehlt).toStdString();
    if (!bericht::markerformat(pfad)) {
        std::string_view endung = MARKERTYPEN[0].endung;
        for (const Markertyp& typ : MARKERTYPEN)
            if (filter(typ) == gewaehlter_typ) endung = typ.endung;
        pfad += endung;
    }
    gespeichert.setze("bericht_ordner", als_text(als_pfad(pfad).parent_path()));

    std::string namen;
    try {
        for (const bericht::MarkerDatei& datei :
             bericht::markerdateien(pfad, liste, einstellungen())) {
            bericht::speichere_marker(datei);
            namen += (namen.empty() ? "" : ", ") + als_text(als_pfad(datei.pfad).filename());
        }
    } catch (const std::system_error& fehler) {
        // Anything else reaches the unexpected-error dialog through the application.
        _status("");
        QMessageBox::critical(wurzel, qtext(NAME),
                              qtext(t("Die Marker konnten nicht gespeichert werden:\n{fehler}",
                                      {{"fehler", fehler.what()}})));
        return;
    }
    _status(t("Marker gespeichert: {pfad}", {{"pfad", namen}}));
}

} // namespace rwt::oberflaeche
