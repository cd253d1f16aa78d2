/*
 * Builds flat list views whose columns follow the view's width, and sets the colour or the
 * shortened text of labels. A view starts with its wished widths; after that a filter on its
 * viewport works out the widths anew at each resize, from the column table and not from the
 * current widths, so rounding never adds up. The table is held as a span, so the caller's array
 * must outlive the view.
 */
#include "oberflaeche/liste.h"
#include "oberflaeche/qtext.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace rwt::oberflaeche {

namespace {

void verteile(QTreeView* liste, std::span<const Spalte> spalten) {
    const QFontMetrics metrik(liste->font());
    const int rand = 2 * liste->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    std::vector<int> breite, kleinste;
    int summe = 0, wachsend = 0;
    for (const Spalte& s : spalten) {
        breite.push_back(s.breite);
        // Its sample and its heading stay readable.
        const QString kopf =
            liste->model()->headerData(static_cast<int>(breite.size()), Qt::Horizontal).toString();
        kleinste.push_back(std::min(s.breite, std::max(metrik.horizontalAdvance(q(s.muster)),
                                                       metrik.horizontalAdvance(kopf)) +
                                                  rand));
        summe += s.breite;
        if (s.waechst) wachsend += s.breite;
    }
    int frei = liste->viewport()->width() - summe;
    if (frei > 0 && wachsend > 0) {
        // Each share is cut from what is left, so the last growing column takes the rounding
        // remainder. With 10 pixels free and wished widths 100 and 200, the shares are 10 * 100 /
        // 300 = 3, then 7 * 200 / 200 = 7.
        int rest = frei, uebrig = wachsend;
        for (std::size_t i = 0; i < spalten.size(); ++i) {
            if (!spalten[i].waechst) continue;
            const int anteil = rest * spalten[i].breite / uebrig;
            breite[i] += anteil;
            rest -= anteil;
            uebrig -= spalten[i].breite;
        }
    }
    // A shortfall: the fixed columns give first, then the growing ones, each down to its sample.
    for (const bool waechst : {false, true}) {
        for (std::size_t i = 0; i < spalten.size() && frei < 0; ++i) {
            if (spalten[i].waechst != waechst) continue;
            // Never negative, since a column's floor is at most its wished width. At 30 short, a
            // fixed column with 20 to spare gives 20 and a growing one the other 10. Once all
            // stand at their floors, the columns stay wider than the view.
            const int gibt = std::min(breite[i] - kleinste[i], -frei);
            breite[i] -= gibt;
            frei += gibt;
        }
    }
    for (std::size_t i = 0; i < spalten.size(); ++i)
        liste->setColumnWidth(static_cast<int>(i), breite[i]);
}

} // namespace

QTreeView* liste_mit(QWidget* eltern, QAbstractItemModel* modell, std::span<const Spalte> spalten) {
    auto* liste = new QTreeView(eltern);
    liste->setModel(modell);
    liste->setRootIsDecorated(false);
    liste->setItemsExpandable(false);
    liste->setUniformRowHeights(true);
    liste->setAllColumnsShowFocus(true);
    liste->setSelectionBehavior(QAbstractItemView::SelectRows);
    liste->setTextElideMode(Qt::ElideMiddle);
    // A scroll bar that came and went with the number of rows would change the viewport's width.
    liste->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    liste->header()->setMinimumSectionSize(20);
    // Otherwise the header would hand the leftover width to the last column, against the shares
    // worked out here.
    liste->header()->setStretchLastSection(false);
    liste->header()->setSectionsMovable(false);
    liste->header()->setTextElideMode(Qt::ElideRight);
    for (std::size_t i = 0; i < spalten.size(); ++i)
        liste->setColumnWidth(static_cast<int>(i), spalten[i].breite);
    // The view owns the filter, so the captured pointer lasts as long as it is used. Returning
    // false lets the view handle the resize itself too.
    liste->viewport()->installEventFilter(
        new Beobachter(liste, [liste, spalten](QObject*, QEvent* e) {
            if (e->type() == QEvent::Resize) verteile(liste, spalten);
            return false;
        }));
    return liste;
}

QLabel* leise(QLabel* etikett) {
    etikett->setStyleSheet("color: " + q(FARBE_LEISE) + ";");
    return etikett;
}

// The cut fits the label's width at the time of the call; after a resize it must be called again
// with the whole text, which the property keeps because the label's own text may be the short one.
void elidiert(QLabel* etikett, const QString& text) {
    etikett->setProperty("ganz", text);
    const QString kurz =
        QFontMetrics(etikett->font()).elidedText(text, Qt::ElideRight, etikett->width());
    etikett->setText(kurz);
    etikett->setToolTip(kurz == text ? QString() : text);
}

} // namespace rwt::oberflaeche
