#pragma once
// The change chart of the window: the change series of one file on a logarithmic scale with its
// threshold, a band for every spot and a frame around the selected one.
#include "rwt/analyse/analyse.h"
#include "rwt/erkennung/erkennung.h"

#include <QColor>
#include <QFont>
#include <QSize>
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace rwt::oberflaeche {

// The chart's geometry in pixels of the canvas.
struct DiagrammMasse {
    int breite = 50;
    int hoehe = 50;
    int links = 44;
    int rechts = 10;
    int oben = 8;
    int unten = 30;
    int plotbreite() const { return breite - links - rechts; }
};

DiagrammMasse _diagramm_masse(QSize leinwand);

// Everything one drawing needs, taken on the user-interface thread.
struct Diagramm {
    analyse::StandPtr stand; // without measurement or evaluation: the empty-chart text
    std::vector<erkennung::Stelle> stellen;
    std::optional<erkennung::Stelle> gewaehlt;
    std::map<std::string, QColor> farben;
    QColor grund = Qt::white; // the canvas background
    QFont klein;
};

// Canvas x coordinate of a (possibly fractional) position of a series of `n` values.
double diagramm_x(const DiagrammMasse& m, double position, std::int64_t n);

// Draws the chart over a cleared canvas of `groesse`; one pass over the series.
void male_diagramm(QPainter& maler, QSize groesse, const Diagramm& d);

// Colours of the chart, light or dark. A spot's band is filled with the colour of its kind's key
// (diagrammart) and edged with that of the key followed by "_rand".
std::map<std::string, QColor> diagrammfarben(bool dunkel);
// The key of a spot's kind in the chart's colours: its look's style class (erkennung/arten.h).
std::string diagrammart(const erkennung::Stelle& g);

// The chart as a widget: it draws what it was given, follows the pointer with a thin line and
// says which frame is under it, and reports a click as a position of the series.
class Diagrammfeld : public QWidget {
    Q_OBJECT
public:
    explicit Diagrammfeld(QWidget* eltern);
    QSize sizeHint() const override { return {400, 150}; }
    QSize minimumSizeHint() const override { return {100, 60}; }

    void zeige(Diagramm d);
    const Diagramm& inhalt() const { return d_; }
    // The position of the series under the canvas x coordinate `px`, if a series is shown.
    std::optional<std::int64_t> position_aus_x(double px) const;

signals:
    // The read-out of the frame under the pointer; empty when the pointer leaves.
    void gezeigt(const QString& text);
    void geklickt(qint64 position);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* ereignis) override;
    void mousePressEvent(QMouseEvent* ereignis) override;
    void leaveEvent(QEvent*) override;

private:
    Diagramm d_;
    std::optional<double> zeiger_; // x of the pointer while it is over the plot
};

} // namespace rwt::oberflaeche
