#include "oberflaeche/diagramm.h"
#include "oberflaeche/qtext.h"

#include "rwt/bericht/bericht.h"
#include "rwt/sprache/sprache.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rwt::oberflaeche {

namespace {} // namespace

DiagrammMasse _diagramm_masse(QSize leinwand) {
    DiagrammMasse m;
    m.breite = std::max(leinwand.width(), 50);
    m.hoehe = std::max(leinwand.height(), 50);
    m.unten = m.hoehe - 20;
    return m;
}

double diagramm_x(const DiagrammMasse& m, double position, std::int64_t n) {
    const double spanne = static_cast<double>(std::max<std::int64_t>(n - 1, 1));
    return m.links + position / spanne * m.plotbreite();
}

void male_diagramm(QPainter& maler, QSize groesse, const Diagramm& d) {
    const DiagrammMasse m = _diagramm_masse(groesse);
    const auto farbe = [&d](const char* name) { return d.farben.at(name); };
    const analyse::Stand* e = d.stand.get();
    if (!e || !e->messung() || !e->auswertung()) {
        maler.setPen(farbe("text"));
        const std::string text =
            sprache::t("Hier erscheint der Verlauf der Bildänderung der gewählten Datei.");
        maler.drawText(QRectF(0, 0, m.breite, m.hoehe), Qt::AlignCenter, q(text));
        return;
    }
    const std::vector<double>& s = e->messung()->aenderung;
    const std::vector<double>& schwelle = e->auswertung()->schwelle;
    const auto n = static_cast<std::int64_t>(s.size());
    const auto x = [&](double p) { return diagramm_x(m, p, n); };
    const auto y = [&](double v) { return bericht::y_log(v, m.oben, m.unten); };
    const auto band = [&](const erkennung::FreezeGruppe& g) {
        const double x0 = x(static_cast<double>(g.start));
        const double x1 = x(static_cast<double>(std::min(g.ende + 1, n - 1)));
        return std::pair{x0, std::max(x1, x0 + 2)};
    };

    // Bands.
    maler.setPen(Qt::NoPen);
    for (const erkennung::FreezeGruppe& g : d.stellen) {
        const auto [x0, x1] = band(g);
        maler.setBrush(farbe(g.standbild() ? "standbild" : "freeze"));
        maler.drawRect(QRectF(QPointF(x0, m.oben), QPointF(x1, m.unten)));
    }
    maler.setBrush(Qt::NoBrush);

    // Grid and value labels.
    maler.setFont(d.klein);
    const QFontMetrics metrik(d.klein);
    const std::pair<double, std::string> GITTER[] = {
        {0.1, sprache::dezimal("0.1")}, {1, "1"}, {10, "10"}, {100, "100"}};
    for (const auto& [wert, beschriftung] : GITTER) {
        const double hoehe = y(wert);
        maler.setPen(farbe("gitter"));
        maler.drawLine(QPointF(m.links, hoehe), QPointF(m.breite - m.rechts, hoehe));
        maler.setPen(farbe("text"));
        maler.drawText(QRectF(0, hoehe - metrik.height() / 2.0, m.links - 6, metrik.height()),
                       Qt::AlignRight | Qt::AlignVCenter, q(beschriftung));
    }

    // Time axis: six timecodes, the first from its position on, the last up to it.
    const double grundlinie = m.hoehe - 2 - metrik.descent();
    for (std::int64_t k = 0; k <= 5; ++k) {
        const std::int64_t position = (2 * k * std::max<std::int64_t>(n - 1, 0) + 5) / 10;
        const QString text = q(e->tc(position));
        const double breite = metrik.horizontalAdvance(text);
        const double mitte = x(static_cast<double>(position));
        const double links = k == 0 ? mitte : k == 5 ? mitte - breite : mitte - breite / 2;
        maler.drawText(QPointF(links, grundlinie), text);
    }

    // Curve and threshold: each column keeps the largest and smallest value of its block and
    // the mean threshold, so a redraw is one pass over the series. Missing values are left out.
    const std::vector<rwt::bericht::Spalte> spalten =
        rwt::bericht::diagramm_spalten(s, schwelle, m.plotbreite());
    QPolygonF kurve, grenze;
    kurve.reserve(static_cast<qsizetype>(2 * spalten.size()));
    grenze.reserve(static_cast<qsizetype>(spalten.size()));
    for (const rwt::bericht::Spalte& sp : spalten) {
        const double px = x(static_cast<double>(sp.von + sp.bis - 1) / 2);
        if (sp.hoch) kurve << QPointF(px, y(*sp.hoch)) << QPointF(px, y(*sp.tief));
        if (sp.grenze) grenze << QPointF(px, y(*sp.grenze));
    }
    if (grenze.size() >= 2) {
        QPen gestrichelt(farbe("schwelle"));
        gestrichelt.setDashPattern({4, 3});
        maler.setPen(gestrichelt);
        maler.drawPolyline(grenze);
    }
    if (kurve.size() >= 2) {
        maler.setPen(QPen(farbe("linie")));
        // A single column of one value is a stroke of no length, which draws nothing.
        if (kurve.size() == 2 && kurve[0] == kurve[1])
            maler.drawPoint(kurve[0]);
        else
            maler.drawPolyline(kurve);
    }

    // The selected spot.
    if (d.gewaehlt) {
        const auto [x0, x1] = band(*d.gewaehlt);
        QPen rahmen(farbe("auswahl"));
        rahmen.setWidth(2);
        maler.setPen(rahmen);
        maler.drawRect(QRectF(QPointF(x0 - 2, m.oben), QPointF(x1 + 2, m.unten)));
    }
}

} // namespace rwt::oberflaeche
