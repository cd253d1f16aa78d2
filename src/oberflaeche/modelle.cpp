/*
 * Feeds two flat tables to the views: the files, changed row by row, and the spots of one file,
 * replaced as a whole. File rows are addressed by id through a hash from id to row number, which
 * must match the row vector, so adding and removing rows update both. Each change is announced
 * through Qt's begin, end or changed signals, without which views would show stale rows. Display
 * names depend on the whole set of paths and are therefore worked out again after rows come or go.
 */
#include "oberflaeche/modelle.h"
#include "oberflaeche/qtext.h"

#include "rwt/analyse/anzeige.h"
#include "rwt/behebung/behebung.h"
#include "rwt/sprache/sprache.h"
#include "rwt/video/dateien.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <cstdlib>
#include <span>

namespace rwt::oberflaeche {

using sprache::t;

namespace {

// The order must match the model's column enum, since the column number is the index here.
constexpr std::string_view DATEITITEL[] = {"Datei", "Dauer", "Format", "Ergebnis"};
constexpr std::string_view FUNDTITEL[] = {"Nr",     "Art",   "Start-TC",  "Ende-TC",
                                          "Frames", "Dauer", "Abweichung"};
// The text colour of a spot's row, by its kind; none for the repeats, which keep the list's own.
QVariant zeilenfarbe(const erkennung::Stelle& g) {
    const std::string_view farbe = erkennung::eintrag(g.art).aussehen.zeile;
    if (farbe.empty()) return {};
    return QBrush(QColor(q(farbe)));
}

// Numbers stand right, texts left, in the cells and their headings alike.
int ausrichtung(int spalte) {
    const bool rechts = spalte == Fundmodell::NR || spalte == Fundmodell::FRAMES ||
                        spalte == Fundmodell::DAUER || spalte == Fundmodell::ABWEICHUNG;
    return static_cast<int>((rechts ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

// Titles are translated at each query and not stored, so after a change of language the views only
// need to ask again. Roles other than the display text get an empty value, which leaves the choice
// to the view.
QVariant kopf(std::span<const std::string_view> titel, int abschnitt, Qt::Orientation richtung,
              int rolle) {
    if (richtung != Qt::Horizontal || abschnitt < 0 || abschnitt >= static_cast<int>(titel.size()))
        return {};
    if (rolle == Qt::DisplayRole) return q(t(titel[static_cast<std::size_t>(abschnitt)]));
    return {};
}

} // namespace

// ---- Files ----

int Dateimodell::rowCount(const QModelIndex& eltern) const {
    // A valid parent is a cell, and cells have no children; without this a tree view would find
    // the whole table again below each row.
    return eltern.isValid() ? 0 : static_cast<int>(zeilen_.size());
}

int Dateimodell::columnCount(const QModelIndex& eltern) const {
    return eltern.isValid() ? 0 : SPALTEN;
}

QVariant Dateimodell::data(const QModelIndex& index, int rolle) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= SPALTEN) return {};
    const Zeile& z = zeilen_[static_cast<std::size_t>(index.row())];
    // In the order of the column enum, as the column number picks the entry; the check above keeps
    // it in range.
    const std::string* texte[] = {&z.name, &z.dauer, &z.format, &z.ergebnis};
    switch (rolle) {
    case Qt::DisplayRole:
        return q(*texte[index.column()]);
    case Qt::ToolTipRole:
        // The whole text of a cell that may be cut short, the whole path for the name.
        if (index.column() == DATEI) return q(z.pfad);
        return texte[index.column()]->empty() ? QVariant() : QVariant(q(*texte[index.column()]));
    case Qt::ForegroundRole:
        // A status without an entry, such as the empty one of a new row, falls through to the
        // view's own text colour.
        for (const auto& [name, farbe] : ZEILENFARBEN)
            if (name == z.status) return QBrush(QColor(q(farbe)));
        return {};
    case ROLLE_ZEILE:
        return static_cast<qlonglong>(z.id);
    case ROLLE_STATUS:
        return q(z.status);
    case ROLLE_PFAD:
        return q(z.pfad);
    default:
        return {};
    }
}

QVariant Dateimodell::headerData(int abschnitt, Qt::Orientation richtung, int rolle) const {
    return kopf(DATEITITEL, abschnitt, richtung, rolle);
}

// The id must not be in the list yet: the hash holds one row per id, so a second row would hide
// the first from lookups. The name starts empty and is filled in once the insertion has ended,
// when the views know the row and can be told of its change.
void Dateimodell::fuege_an(ZeilenId id, const std::string& pfad) {
    const int reihe = rowCount();
    beginInsertRows({}, reihe, reihe);
    zeilen_.push_back(Zeile{id, pfad, {}, {}, {}, {}, {}});
    reihen_.insert(id, reihe);
    endInsertRows();
    namen_auffrischen();
}

void Dateimodell::setze(ZeilenId id, std::string dauer, std::string format, std::string ergebnis,
                        std::string status) {
    // An unknown id is ignored, so a late message about a row already removed does no harm.
    const auto r = reihe(id);
    if (!r) return;
    Zeile& z = zeilen_[static_cast<std::size_t>(*r)];
    z.dauer = std::move(dauer);
    z.format = std::move(format);
    z.ergebnis = std::move(ergebnis);
    z.status = std::move(status);
    // The whole row is announced, because the status colours every cell of it.
    emit dataChanged(index(*r, 0), index(*r, SPALTEN - 1));
}

void Dateimodell::setze_ergebnistext(ZeilenId id, std::string ergebnis) {
    const auto r = reihe(id);
    if (!r) return;
    zeilen_[static_cast<std::size_t>(*r)].ergebnis = std::move(ergebnis);
    // Only this cell changes; status and colour stay as they were.
    emit dataChanged(index(*r, ERGEBNIS), index(*r, ERGEBNIS));
}

void Dateimodell::entferne(const std::vector<ZeilenId>& ids) {
    std::vector<int> weg;
    for (ZeilenId id : ids)
        if (const auto r = reihe(id)) weg.push_back(*r);
    if (weg.empty()) return;
    std::sort(weg.begin(), weg.end());
    // A row listed twice would be erased twice, the second time hitting the row that had moved up
    // into its place.
    weg.erase(std::unique(weg.begin(), weg.end()), weg.end());
    // From the bottom, a run of neighbouring rows at a time, then the index once.
    std::size_t ende = weg.size();
    // Working upwards keeps the row numbers still to be handled valid. For rows 1, 2 and 4, the
    // first pass removes 4 alone, as 2 is not its neighbour; the second joins 1 and 2 into one
    // removal.
    while (ende > 0) {
        std::size_t anfang = ende - 1;
        while (anfang > 0 && weg[anfang - 1] == weg[anfang] - 1)
            --anfang;
        beginRemoveRows({}, weg[anfang], weg[ende - 1]);
        zeilen_.erase(zeilen_.begin() + weg[anfang], zeilen_.begin() + weg[ende - 1] + 1);
        endRemoveRows();
        ende = anfang;
    }
    // Rows below a removed one have moved up, so their stored numbers are rebuilt from the vector.
    reihen_.clear();
    for (std::size_t i = 0; i < zeilen_.size(); ++i)
        reihen_.insert(zeilen_[i].id, static_cast<int>(i));
    namen_auffrischen();
}

void Dateimodell::leere() {
    beginResetModel();
    zeilen_.clear();
    reihen_.clear();
    endResetModel();
}

std::optional<int> Dateimodell::reihe(ZeilenId id) const {
    const auto da = reihen_.find(id);
    if (da == reihen_.end()) return std::nullopt;
    return *da;
}

// The pointer leads into the row vector, so it must not be kept across adding, removing or
// clearing rows. Null for an unknown id.
const Dateimodell::Zeile* Dateimodell::zeile(ZeilenId id) const {
    const auto r = reihe(id);
    return r ? &zeilen_[static_cast<std::size_t>(*r)] : nullptr;
}

void Dateimodell::sprache_gewechselt() {
    emit headerDataChanged(Qt::Horizontal, 0, SPALTEN - 1);
}

// One added or removed path can change the names of other rows, so all are worked out, but only
// those that differ are stored and announced.
void Dateimodell::namen_auffrischen() {
    std::vector<std::string> pfade;
    pfade.reserve(zeilen_.size());
    for (const Zeile& z : zeilen_)
        pfade.push_back(z.pfad);
    const std::vector<std::string> namen = video::anzeigenamen(pfade);
    for (std::size_t i = 0; i < zeilen_.size(); ++i) {
        if (zeilen_[i].name == namen[i]) continue;
        zeilen_[i].name = namen[i];
        const int r = static_cast<int>(i);
        emit dataChanged(index(r, DATEI), index(r, DATEI));
    }
}

// ---- Spots ----

int Fundmodell::rowCount(const QModelIndex& eltern) const {
    return eltern.isValid() ? 0 : static_cast<int>(anzeige_.stellen.size());
}

int Fundmodell::columnCount(const QModelIndex& eltern) const {
    return eltern.isValid() ? 0 : SPALTEN;
}

QVariant Fundmodell::data(const QModelIndex& index, int rolle) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= SPALTEN) return {};
    const analyse::Anzeigestelle& s = anzeige_.stellen[static_cast<std::size_t>(index.row())];
    switch (rolle) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NR:
            return static_cast<qlonglong>(s.nummer);
        case ART:
            return q(s.art);
        case START:
            return q(s.start_tc);
        case ENDE:
            return q(s.ende_tc);
        case FRAMES:
            return static_cast<qlonglong>(s.frames);
        case DAUER:
            return q(s.dauer);
        default:
            // The deviation column; the equals sign marks a group that is bit-identical.
            return q(s.abweichung + (s.gruppe.bit_identisch ? " =" : ""));
        }
    case Qt::ToolTipRole:
        return index.column() == ART ? QVariant(q(s.art)) : QVariant();
    case Qt::TextAlignmentRole:
        return ausrichtung(index.column());
    case Qt::ForegroundRole:
        return zeilenfarbe(s.gruppe);
    case ROLLE_NR:
        return static_cast<qlonglong>(s.nummer);
    case ROLLE_ART:
        return static_cast<int>(s.gruppe.art);
    case ROLLE_STANDBILD:
        return s.gruppe.standbild();
    default:
        return {};
    }
}

QVariant Fundmodell::headerData(int abschnitt, Qt::Orientation richtung, int rolle) const {
    // Asked before the shared heading function, which answers the display role only. Headings so
    // line up with their cells.
    if (rolle == Qt::TextAlignmentRole && richtung == Qt::Horizontal) return ausrichtung(abschnitt);
    return kopf(FUNDTITEL, abschnitt, richtung, rolle);
}

// A full reset, since the new list need not share a row with the old one. Pointers handed out for
// the old spots are invalid afterwards.
void Fundmodell::setze(behebung::Stellenanzeige anzeige) {
    beginResetModel();
    anzeige_ = std::move(anzeige);
    endResetModel();
}

const analyse::Anzeigestelle* Fundmodell::stelle(int reihe) const {
    if (reihe < 0 || reihe >= rowCount()) return nullptr;
    return &anzeige_.stellen[static_cast<std::size_t>(reihe)];
}

// The distance is 0 inside a spot, both ends included, and otherwise runs to the nearer end. With
// spots 10 to 20 and 30 to 40, position 24 is 4 from the first and 6 from the second, so row 0
// wins. An empty list gives no row.
std::optional<int> Fundmodell::naechste(std::int64_t position) const {
    std::optional<int> beste;
    std::int64_t kleinste = 0;
    for (std::size_t i = 0; i < anzeige_.stellen.size(); ++i) {
        const erkennung::Stelle& g = anzeige_.stellen[i].gruppe;
        const std::int64_t abstand =
            position >= g.start && position <= g.ende
                ? 0
                : std::min(std::abs(position - g.start), std::abs(position - g.ende));
        // Strictly smaller, so at equal distance the earlier row stays: position 25 in that
        // example is 5 from both and gives row 0.
        if (!beste || abstand < kleinste) {
            beste = static_cast<int>(i);
            kleinste = abstand;
        }
    }
    return beste;
}

} // namespace rwt::oberflaeche
