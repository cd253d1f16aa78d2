// The CSV report: one record per spot (or per file without spots), for spreadsheets.
#include "rwt/bericht/bericht.h"

#include "rwt/analyse/anzeige.h"
#include "rwt/basis/utf8.h"
#include "rwt/bericht/intern.h"
#include "rwt/sprache/sprache.h"

#include <array>

namespace rwt::bericht {

using erkennung::Stelle;
using sprache::n_;
using sprache::t;

namespace {

// The column headers of the CSV report, German; translated when written.
constexpr std::array<std::string_view, 15> CSV_SPALTEN{n_("Datei"),
                                                       n_("Ergebnis"),
                                                       n_("Nr"),
                                                       n_("Art"),
                                                       n_("Muster"),
                                                       n_("Start-TC"),
                                                       n_("Ende-TC"),
                                                       n_("Start-Frame"),
                                                       n_("Ende-Frame"),
                                                       n_("Frames"),
                                                       n_("Dauer (s)"),
                                                       n_("Max. Abweichung"),
                                                       n_("Bit-identisch"),
                                                       n_("Ursache (vermutlich)"),
                                                       n_("Pfad")};

// Collects the records in one string. Fields are appended in column order and ende() closes a
// record; erstes_ is true exactly when the next field starts one. Nothing here counts fields, so
// the caller must write all 15 before ende().
class CsvText {
public:
    // The separator is fixed for the life of the object. In German it must not be the comma,
    // because _zahl writes 1,50 there, which stays one unquoted field between semicolons.
    CsvText() : trenner_(sprache::englisch() ? ',' : ';') { text_ = "\ufeff"; }

    // File names may hold bytes that are not UTF-8; the field shows them as U+FFFD.
    void feld(std::string_view roh) {
        const std::string wert = gueltiges_utf8(roh);
        // The separator goes before a field, not after it, so no record ends in a stray one. An
        // empty field also clears the flag and so still holds its column.
        if (!erstes_) text_ += trenner_;
        erstes_ = false;
        // Quotes are added only where the value would otherwise break the record: a comma triggers
        // them in English but not in German.
        if (wert.find_first_of(std::string{trenner_, '"', '\r', '\n'}) == std::string_view::npos) {
            text_ += wert;
            return;
        }
        text_ += '"';
        for (char c : wert) {
            // A quote inside a quoted field is doubled: a"b becomes "a""b".
            if (c == '"') text_ += '"';
            text_ += c;
        }
        text_ += '"';
    }
    void feld(std::int64_t zahl) { feld(std::to_string(zahl)); }
    void leer(int anzahl) {
        for (int i = 0; i < anzahl; ++i)
            feld("");
    }
    void ende() {
        text_ += "\r\n";
        erstes_ = true;
    }
    // Moves the buffer out, so it can be called only on an rvalue and the object is spent
    // afterwards.
    std::string text() && { return std::move(text_); }

private:
    char trenner_;
    bool erstes_ = true;
    std::string text_;
};

} // namespace

std::string als_csv(const Ergebnisse& ergebnisse, const erkennung::Einstellungen& einstellungen,
                    const Uebersprungen& uebersprungen) {
    CsvText csv;
    for (std::string_view kopf : CSV_SPALTEN)
        csv.feld(t(kopf));
    csv.ende();
    // The list of snapshots is complete before the first file record is written, and it keeps them
    // alive until the loop ends.
    for (const analyse::StandPtr& e : intern::staende(ergebnisse)) {
        // _zelle runs before feld, so the apostrophe lands inside any quotes: in German =A;B is
        // written as "'=A;B".
        const std::string name = _zelle(e->name());
        const std::string ergebnis = _zelle(e->ergebnistext());
        const std::string pfad = _zelle(e->pfad());
        const behebung::Stellenanzeige anzeige =
            behebung::stellenanzeige(*e, einstellungen.standbilder_zeigen);
        // A file with no spots to show still gets one record, so it does not vanish from the
        // table.
        if (anzeige.stellen.empty()) {
            csv.feld(name);
            csv.feld(ergebnis);
            // Fills the columns from Nr to the cause: 2 + 12 + 1 makes 15.
            csv.leer(12);
            csv.feld(pfad);
            csv.ende();
            continue;
        }
        for (const analyse::Anzeigestelle& s : anzeige.stellen) {
            const Stelle& g = s.gruppe;
            csv.feld(name);
            csv.feld(ergebnis);
            csv.feld(s.nummer);
            // Kind and pattern number in columns of their own, for sorting and filtering.
            csv.feld(analyse::art_name(g.art));
            // Pattern number 0 leaves the cell empty.
            csv.feld(g.muster ? std::to_string(g.muster) : "");
            csv.feld(s.start_tc);
            csv.feld(s.ende_tc);
            csv.feld(e->frame_nr(g.start));
            csv.feld(e->frame_nr(g.ende));
            csv.feld(s.frames);
            csv.feld(_zahl(e->dauer_gruppe(g), 3));
            csv.feld(_zahl(g.abweichung, 2));
            csv.feld(g.bit_identisch ? t("ja") : t("nein"));
            csv.feld(_zelle(s.ursache));
            csv.feld(pfad);
            csv.ende();
        }
    }
    // A record like that of an unreadable file: its name, the error, its path.
    for (const video::UnlesbarerOrdner& ordner : uebersprungen) {
        const std::string name = video::anzeigename(ordner.pfad);
        // Falls back to the whole path when the display name is empty, so the first column still
        // identifies the folder.
        csv.feld(_zelle(name.empty() ? ordner.pfad : name));
        csv.feld(_zelle(intern::uebersprungen_text(ordner)));
        csv.leer(12);
        csv.feld(_zelle(ordner.pfad));
        csv.ende();
    }
    return std::move(csv).text();
}

} // namespace rwt::bericht
