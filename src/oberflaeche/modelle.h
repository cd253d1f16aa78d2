#pragma once
// The two lists of the window as item models: the files with their state, and the spots of the
// selected file. Views show them; keys (a row's id, its status, a spot's kind) live in item data,
// never in the translated texts.
#include "oberflaeche/meldungen.h"
#include "rwt/analyse/analyse.h"
#include "rwt/analyse/anzeige.h"
#include "rwt/behebung/behebung.h"
#include "rwt/erkennung/erkennung.h"

#include <QAbstractTableModel>
#include <QHash>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rwt::oberflaeche {

// Data roles of both models beside Qt's own.
enum Rolle : int {
    ROLLE_ZEILE = Qt::UserRole, // file list: the row's id (qlonglong)
    ROLLE_STATUS, // file list: "", "laeuft", "ok", "freeze", "beschaedigt" or "fehler"
    ROLLE_PFAD,   // file list: the full path
    ROLLE_NR = Qt::UserRole + 10, // spot list: the spot's number from 1
    ROLLE_ART,                    // spot list: the kind's key (erkennung::Art as int)
    ROLLE_STANDBILD,              // spot list: true for a still
};

// Text colours of the file list's rows by their status.
inline constexpr std::pair<std::string_view, std::string_view> ZEILENFARBEN[] = {
    {"ok", "#1f8a4c"},
    {"freeze", "#d93b30"},
    {"fehler", "#b36b00"},
    {"laeuft", "#2f6fc9"},
    {"beschaedigt", "#a33d12"}};

class Dateimodell : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Spalte : int { DATEI, DAUER, FORMAT, ERGEBNIS, SPALTEN };
    struct Zeile {
        ZeilenId id = 0;
        std::string pfad;
        std::string name; // the file name, with as many folders as tell it apart from others
        std::string dauer, format, ergebnis;
        std::string status;
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& eltern = {}) const override;
    int columnCount(const QModelIndex& eltern = {}) const override;
    QVariant data(const QModelIndex& index, int rolle = Qt::DisplayRole) const override;
    QVariant headerData(int abschnitt, Qt::Orientation richtung,
                        int rolle = Qt::DisplayRole) const override;

    void fuege_an(ZeilenId id, const std::string& pfad);
    // Sets a row's texts (the name column follows the path) and its status.
    void setze(ZeilenId id, std::string dauer, std::string format, std::string ergebnis,
               std::string status);
    void setze_ergebnistext(ZeilenId id, std::string ergebnis);
    // Removes the rows in one pass, whatever their number.
    void entferne(const std::vector<ZeilenId>& ids);
    void leere();

    std::optional<int> reihe(ZeilenId id) const;
    const Zeile* zeile(ZeilenId id) const;
    ZeilenId id(int reihe) const { return zeilen_.at(static_cast<std::size_t>(reihe)).id; }
    const std::vector<Zeile>& zeilen() const { return zeilen_; }
    // Texts follow the language: the header and the names are taken anew.
    void sprache_gewechselt();

private:
    void namen_auffrischen();
    std::vector<Zeile> zeilen_;
    QHash<ZeilenId, int> reihen_;
};

class Fundmodell : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Spalte : int { NR, ART, START, ENDE, FRAMES, DAUER, ABWEICHUNG, SPALTEN };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& eltern = {}) const override;
    int columnCount(const QModelIndex& eltern = {}) const override;
    QVariant data(const QModelIndex& index, int rolle = Qt::DisplayRole) const override;
    QVariant headerData(int abschnitt, Qt::Orientation richtung,
                        int rolle = Qt::DisplayRole) const override;

    // The spots of one snapshot with their causes, planned once for the whole list.
    void setze(behebung::Stellenanzeige anzeige);
    const analyse::Anzeigestelle* stelle(int reihe) const;
    const std::vector<analyse::Anzeigestelle>& stellen() const { return anzeige_.stellen; }
    // The remedy of a spot of the list, null where no cause applies.
    const behebung::Behebung* behebung(const analyse::Anzeigestelle& stelle) const {
        return anzeige_.behebung(stelle);
    }
    // The row of the spot nearest to a position of the series.
    std::optional<int> naechste(std::int64_t position) const;

private:
    behebung::Stellenanzeige anzeige_;
};

} // namespace rwt::oberflaeche
