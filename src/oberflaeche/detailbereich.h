#pragma once
// The detail pane of the window: the selected file's title and notes, its spots with the cause of
// the selected one, and that spot's preview.
#include "oberflaeche/meldungen.h"
#include "oberflaeche/modelle.h"
#include "rwt/analyse/analyse.h"

#include <QPixmap>
#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QTreeView;

namespace rwt::oberflaeche {

class Detailbereich : public QWidget {
    Q_OBJECT
public:
    Detailbereich(QWidget* eltern, const QFont& titelschrift);

    // Nothing selected, or more than one file.
    void zeige_nichts();
    // A file not analysed yet.
    void zeige_wartend(const std::string& name);
    // A file's result: its spots (with stills or not), the first selected. The display name
    // tells the file apart from same-named ones.
    void zeige(const std::string& name, const analyse::ErgebnisPtr& ergebnis, bool standbilder);
    // The preview of the selected spot anew (its picture may have arrived).
    void vorschau_auffrischen();
    // Selects the spot nearest to a position of the series.
    void waehle_nahe(std::int64_t position);

    const Fundmodell& fundmodell() const { return *modell_; }
    std::optional<erkennung::Stelle> gewaehlte_stelle() const;
    // The record of the selected spot, null when none is selected.
    const analyse::Anzeigestelle* gewaehlt() const;
    // Whether a preview is still missing for a spot shown.
    bool fehlt_vorschau() const;
    // Why the pictures of the shown file could not be loaded; empty: they may still come.
    void setze_vorschau_fehler(std::string grund);
    const std::string& vorschau_fehler() const { return vorschau_fehler_; }
    const analyse::ErgebnisPtr& ergebnis() const { return ergebnis_; }

signals:
    void stelleGewaehlt();
    void behebenGewuenscht();

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    void stelle_gewaehlt();
    void titel_setzen(const QString& text);

    analyse::ErgebnisPtr ergebnis_;
    Fundmodell* modell_;
    QLabel* titel_;
    QLabel* hinweise_;
    QTreeView* liste_;
    QLabel* ursache_;
    QPushButton* beheben_;
    QLabel* vorschau_;
    QLabel* vorschau_text_;
    QPixmap leerbild_;
    QString titeltext_;
    std::string vorschau_fehler_;
};

} // namespace rwt::oberflaeche
