#include "oberflaeche/diagramm.h"
#include "oberflaeche/qtext.h"

#include "rwt/analyse/anzeige.h"
#include "rwt/bericht/bericht.h"
#include "rwt/sprache/sprache.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rwt::oberflaeche {

namespace {

// A spot of a few frames in a long file is still a band one can see.
constexpr double BAND_MIN = 3;

} // namespace

std::map<std::string, QColor> diagrammfarben(bool dunkel) {
    struct Farbe {
        const char* schluessel;
        const char* hell;
        const char* dunkel;
    };
    static constexpr Farbe FARBEN[] = {
        {"linie", "#2463b6", "#6aa6ff"},   {"schwelle", "#8a94a3", "#8791a0"},
        {"auswahl", "#d93b30", "#ff6b5f"}, {"gitter", "#d9dee5", "#3a414b"},
        {"text", "#5f6b7a", "#aab4c0"},    {"zeiger", "#5f6b7a", "#aab4c0"},
    };
    std::map<std::string, QColor> farben;
    for (const Farbe& f : FARBEN)
        farben[f.schluessel] = QColor(dunkel ? f.dunkel : f.hell);
    // Bands carry an edge in the colour of their kind, so that a narrow one stands out from the
    // background in both modes; the fill stays light enough for the curve over it.
    const auto waehle = [dunkel](const erkennung::Farbpaar& f) {
        return QColor(q(dunkel ? f.dunkel : f.hell));
    };
    for (const erkennung::Arteintrag& art : erkennung::arten()) {
        const std::string klasse(art.aussehen.klasse);
        farben[klasse] = waehle(art.aussehen.flaeche);
        farben[klasse + "_rand"] = waehle(art.aussehen.rand);
    }
    return farben;
}

std::string diagrammart(const erkennung::Stelle& g) {
    return std::string(erkennung::eintrag(g.art).aussehen.klasse);
}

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

namespace {

// One drawing of a measured file's chart: where positions and values go, and the colours.
struct Zeichnung {
    QPainter& maler;
    const DiagrammMasse m;
    const Diagramm& d;
    const std::int64_t n; // frames of the file

    QColor farbe(const std::string& name) const { return d.farben.at(name); }
    double x(double position) const { return diagramm_x(m, position, n); }
    double y(double wert) const { return bericht::y_log(wert, m.oben, m.unten); }
    // A spot's band, reaching to the start of the frame after it, at least BAND_MIN wide.
    std::pair<double, double> band(const erkennung::Stelle& g) const {
        const double x0 = x(static_cast<double>(g.start));
        const double x1 = x(static_cast<double>(std::min(g.ende + 1, n - 1)));
        if (x1 - x0 >= BAND_MIN) return {x0, x1};
        const double mitte = (x0 + x1) / 2;
        return {mitte - BAND_MIN / 2, mitte + BAND_MIN / 2};
    }
};

// Bands, each with an edge of its kind's colour.
void male_baender(const Zeichnung& z) {
    for (const erkennung::Stelle& g : z.d.stellen) {
        const auto [x0, x1] = z.band(g);
        const std::string art = diagrammart(g);
        z.maler.setPen(QPen(z.farbe(art + "_rand"), 1));
        z.maler.setBrush(z.farbe(art));
        z.maler.drawRect(
            QRectF(QPointF(x0, z.m.oben), QPointF(x1, z.m.unten)).adjusted(0.5, 0.5, -0.5, 0));
    }
    z.maler.setBrush(Qt::NoBrush);
}

// Grid and value labels, and the time axis: six timecodes, the first from its position on, the
// last up to it.
void male_achsen(const Zeichnung& z, const analyse::Stand& e) {
    const DiagrammMasse& m = z.m;
    z.maler.setFont(z.d.klein);
    const QFontMetrics metrik(z.d.klein);
    const std::pair<double, std::string> GITTER[] = {
        {0.1, sprache::dezimal("0.1")}, {1, "1"}, {10, "10"}, {100, "100"}};
    for (const auto& [wert, beschriftung] : GITTER) {
        const double hoehe = z.y(wert);
        z.maler.setPen(z.farbe("gitter"));
        z.maler.drawLine(QPointF(m.links, hoehe), QPointF(m.breite - m.rechts, hoehe));
        z.maler.setPen(z.farbe("text"));
        z.maler.drawText(QRectF(0, hoehe - metrik.height() / 2.0, m.links - 6, metrik.height()),
                         Qt::AlignRight | Qt::AlignVCenter, q(beschriftung));
    }
    const double grundlinie = m.hoehe - 2 - metrik.descent();
    for (std::int64_t k = 0; k <= 5; ++k) {
        const std::int64_t position = (2 * k * std::max<std::int64_t>(z.n - 1, 0) + 5) / 10;
        const QString text = q(e.tc(position));
        const double breite = metrik.horizontalAdvance(text);
        const double mitte = z.x(static_cast<double>(position));
        const double links = k == 0 ? mitte : k == 5 ? mitte - breite : mitte - breite / 2;
        z.maler.drawText(QPointF(links, grundlinie), text);
    }
}

// Curve and threshold: each column keeps the largest and smallest value of its block and the
// mean threshold, so a redraw is one pass over the series. Missing values are left out.
void male_kurven(const Zeichnung& z, const std::vector<double>& s,
                 const std::vector<double>& schwelle) {
    const std::vector<rwt::bericht::Spalte> spalten =
        rwt::bericht::diagramm_spalten(s, schwelle, z.m.plotbreite());
    QPolygonF kurve, grenze;
    kurve.reserve(static_cast<qsizetype>(2 * spalten.size()));
    grenze.reserve(static_cast<qsizetype>(spalten.size()));
    for (const rwt::bericht::Spalte& sp : spalten) {
        const double px = z.x(static_cast<double>(sp.von + sp.bis - 1) / 2);
        if (sp.hoch) kurve << QPointF(px, z.y(*sp.hoch)) << QPointF(px, z.y(*sp.tief));
        if (sp.grenze) grenze << QPointF(px, z.y(*sp.grenze));
    }
    if (grenze.size() >= 2) {
        QPen gestrichelt(z.farbe("schwelle"));
        gestrichelt.setDashPattern({4, 3});
        z.maler.setPen(gestrichelt);
        z.maler.drawPolyline(grenze);
    }
    if (kurve.size() >= 2) {
        z.maler.setPen(QPen(z.farbe("linie")));
        // A single column of one value is a stroke of no length, which draws nothing.
        if (kurve.size() == 2 && kurve[0] == kurve[1])
            z.maler.drawPoint(kurve[0]);
        else
            z.maler.drawPolyline(kurve);
    }
}

// The selected spot, and what the vertical axis means, in the top right corner of the plot on a
// patch of the background, so that neither curve nor band hides it.
void male_auswahl_und_titel(const Zeichnung& z) {
    const DiagrammMasse& m = z.m;
    if (z.d.gewaehlt) {
        const auto [x0, x1] = z.band(*z.d.gewaehlt);
        QPen rahmen(z.farbe("auswahl"));
        rahmen.setWidth(2);
        z.maler.setPen(rahmen);
        z.maler.drawRect(QRectF(QPointF(x0 - 2, m.oben), QPointF(x1 + 2, m.unten)));
    }
    const QFontMetrics metrik(z.d.klein);
    const QString achse = q(sprache::t("Bildänderung"));
    const double breite_achse = metrik.horizontalAdvance(achse) + 8;
    const QRectF feld(m.breite - m.rechts - breite_achse, m.oben, breite_achse,
                      metrik.height() + 2);
    z.maler.fillRect(feld, z.d.grund);
    z.maler.setPen(z.farbe("text"));
    z.maler.drawText(feld, Qt::AlignCenter, achse);
}

} // namespace

void male_diagramm(QPainter& maler, QSize groesse, const Diagramm& d) {
    const DiagrammMasse m = _diagramm_masse(groesse);
    const analyse::Stand* e = d.stand.get();
    if (!e || !e->messung() || !e->auswertung()) {
        maler.setPen(d.farben.at("text"));
        const std::string text =
            sprache::t("Hier erscheint der Verlauf der Bildänderung der gewählten Datei.");
        maler.drawText(QRectF(0, 0, m.breite, m.hoehe), Qt::AlignCenter, q(text));
        return;
    }
    const std::vector<double>& s = e->messung()->aenderung;
    const Zeichnung z{maler, m, d, static_cast<std::int64_t>(s.size())};
    male_baender(z);
    male_achsen(z, *e);
    male_kurven(z, s, e->auswertung()->schwelle);
    male_auswahl_und_titel(z);
}

Diagrammfeld::Diagrammfeld(QWidget* eltern) : QWidget(eltern) {
    d_.farben = diagrammfarben(false); // it may be painted before it is given anything
    d_.grund = palette().color(QPalette::Window);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

void Diagrammfeld::zeige(Diagramm d) {
    d_ = std::move(d);
    d_.grund = palette().color(QPalette::Window);
    update();
}

std::optional<std::int64_t> Diagrammfeld::position_aus_x(double px) const {
    const analyse::Stand* e = d_.stand.get();
    if (!e || !e->messung() || e->messung()->anzahl() == 0) return std::nullopt;
    const DiagrammMasse m = _diagramm_masse(size());
    const auto n = static_cast<std::int64_t>(e->messung()->anzahl());
    const double roh = (px - m.links) / std::max(m.plotbreite(), 1) *
                       static_cast<double>(std::max<std::int64_t>(n - 1, 1));
    return std::clamp(static_cast<std::int64_t>(std::nearbyint(roh)), std::int64_t{0}, n - 1);
}

void Diagrammfeld::paintEvent(QPaintEvent*) {
    QPainter maler(this);
    male_diagramm(maler, size(), d_);
    if (!zeiger_ || d_.farben.empty()) return;
    const DiagrammMasse m = _diagramm_masse(size());
    maler.setPen(QPen(d_.farben.at("zeiger"), 1));
    maler.drawLine(QPointF(*zeiger_ + 0.5, m.oben), QPointF(*zeiger_ + 0.5, m.unten));
}

void Diagrammfeld::mouseMoveEvent(QMouseEvent* ereignis) {
    const double px = ereignis->position().x();
    const auto position = position_aus_x(px);
    if (!position) return;
    const analyse::Stand& e = *d_.stand;
    const DiagrammMasse m = _diagramm_masse(size());
    zeiger_ = std::round(diagramm_x(m, static_cast<double>(*position),
                                    static_cast<std::int64_t>(e.messung()->anzahl())));
    update();
    const double wert = e.messung()->aenderung[static_cast<std::size_t>(*position)];
    emit gezeigt(q(
        sprache::t("Frame {nr} · {tc} · Bildänderung {wert}",
                   {{"nr", e.frame_nr(*position)},
                    {"tc", e.tc(*position)},
                    {"wert", std::isfinite(wert) ? analyse::zahl(wert) : std::string("\u2013")}})));
}

void Diagrammfeld::mousePressEvent(QMouseEvent* ereignis) {
    if (ereignis->button() != Qt::LeftButton) return;
    if (const auto position = position_aus_x(ereignis->position().x())) emit geklickt(*position);
}

void Diagrammfeld::leaveEvent(QEvent*) {
    zeiger_.reset();
    update();
    emit gezeigt({});
}

} // namespace rwt::oberflaeche
