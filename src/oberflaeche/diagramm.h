#pragma once
// The change chart of the window: the change series of one file on a logarithmic scale with its
// threshold, a band for every spot and a frame around the selected one.
#include "rwt/analyse/analyse.h"
#include "rwt/erkennung/erkennung.h"

#include <QColor>
#include <QFont>
#include <QSize>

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
    std::vector<erkennung::FreezeGruppe> stellen;
    std::optional<erkennung::FreezeGruppe> gewaehlt;
    std::map<std::string, QColor> farben;
    QFont klein;
};

// Canvas x coordinate of a (possibly fractional) position of a series of `n` values.
double diagramm_x(const DiagrammMasse& m, double position, std::int64_t n);

// Draws the chart over a cleared canvas of `groesse`; one pass over the series.
void male_diagramm(QPainter& maler, QSize groesse, const Diagramm& d);

} // namespace rwt::oberflaeche
