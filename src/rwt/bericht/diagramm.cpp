// The change chart of a file as inline SVG: the change per frame on a logarithmic scale, the
// reporting threshold and a band per spot. Colours come from the report's style sheet.
#include "rwt/bericht/bericht.h"

#include "rwt/bericht/intern.h"
#include "rwt/sprache/sprache.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rwt::bericht {

using erkennung::Stelle;
using intern::fest;

namespace {

constexpr int LINKS = 44;
constexpr int RECHTS = 10;
constexpr int OBEN = 8;
constexpr int UNTEN_RAND = 22;

} // namespace

double y_log(double wert, double oben, double unten) {
    wert = std::clamp(wert, Y_MIN, Y_MAX);
    const double anteil =
        (std::log10(wert) - std::log10(Y_MIN)) / (std::log10(Y_MAX) - std::log10(Y_MIN));
    return unten - anteil * (unten - oben);
}

namespace {

// The plot area of one chart and the mapping of positions and values into it.
struct Flaeche {
    int breite;
    int hoehe;
    int unten;
    int plot;      // width of the plot between the margins
    double spanne; // positions from the left to the right edge

    Flaeche(int b, int h, std::int64_t n)
        : breite(b), hoehe(h), unten(h - UNTEN_RAND), plot(b - LINKS - RECHTS),
          spanne(static_cast<double>(std::max<std::int64_t>(n - 1, 1))) {}

    double x(double p) const { return LINKS + p / spanne * plot; }
    double y(double wert) const { return y_log(wert, OBEN, unten); }
};

void oeffne(std::string& svg, const Flaeche& f) {
    svg += "<svg class=\"diagramm\" viewBox=\"0 0 " + std::to_string(f.breite) + " " +
           std::to_string(f.hoehe) + "\" role=\"img\" aria-label=\"" +
           sprache::t("Bildänderung je Frame") + "\" preserveAspectRatio=\"none\">";
}

// One shaded band per spot, reaching to the start of the frame after it, at least 1.5 wide.
void baender(std::string& svg, const Flaeche& f, const std::vector<Stelle>& stellen,
             std::int64_t n) {
    for (const Stelle& g : stellen) {
        const double x0 = f.x(static_cast<double>(g.start));
        const double x1 = f.x(static_cast<double>(g.ende + 1 < n ? g.ende + 1 : g.ende));
        svg += "<rect x=\"" + fest(x0, 1) + "\" y=\"" + std::to_string(OBEN) + "\" width=\"" +
               fest(std::max(x1 - x0, 1.5), 1) + "\" height=\"" + std::to_string(f.unten - OBEN) +
               "\" class=\"" + std::string(erkennung::eintrag(g.art).aussehen.klasse) + "\"/>";
    }
}

// Grid lines and labels at 0.1, 1, 10 and 100.
void gitter(std::string& svg, const Flaeche& f) {
    const std::pair<double, std::string> linien[] = {
        {0.1, sprache::dezimal("0.1")}, {1, "1"}, {10, "10"}, {100, "100"}};
    for (const auto& [wert, beschriftung] : linien) {
        const double hoehe_wert = f.y(wert);
        svg += "<line x1=\"" + std::to_string(LINKS) + "\" x2=\"" +
               std::to_string(f.breite - RECHTS) + "\" y1=\"" + fest(hoehe_wert, 1) + "\" y2=\"" +
               fest(hoehe_wert, 1) + "\" class=\"gitter\"/><text x=\"38\" y=\"" +
               fest(hoehe_wert + 4, 1) + "\" class=\"achse\" text-anchor=\"end\">" + beschriftung +
               "</text>";
    }
}

// Six timecodes evenly along the file.
void zeitachse(std::string& svg, const Flaeche& f, const analyse::Stand& e, std::int64_t n) {
    if (n <= 0) return;
    for (std::int64_t k = 0; k <= 5; ++k) {
        // k × (n − 1) / 5 to the nearest whole number; an odd divisor leaves no halves.
        const std::int64_t p = (2 * k * (n - 1) + 5) / 10;
        const char* anker = k == 0 ? "start" : k == 5 ? "end" : "middle";
        svg += "<text x=\"" + fest(f.x(static_cast<double>(p)), 1) + "\" y=\"" +
               std::to_string(f.hoehe - 5) + "\" class=\"achse\" text-anchor=\"" + anker + "\">" +
               _maskiere(e.tc(p)) + "</text>";
    }
}

// The threshold and the change line, at most one column per unit of plot width.
void kurven(std::string& svg, const Flaeche& f, const std::vector<double>& s,
            const std::vector<double>* schwelle) {
    const std::vector<Spalte> spalten = diagramm_spalten(
        s, schwelle ? std::span<const double>(*schwelle) : std::span<const double>(), f.plot);
    if (spalten.empty()) return;
    std::string linie, grenze;
    linie.reserve(spalten.size() * 24);
    grenze.reserve(spalten.size() * 12);
    for (const Spalte& sp : spalten) {
        const std::string xs = fest(f.x(static_cast<double>(sp.von + sp.bis - 1) / 2), 1) + ",";
        if (sp.hoch) {
            if (!linie.empty()) linie += ' ';
            linie += xs + fest(f.y(*sp.hoch), 1) + ' ' + xs + fest(f.y(*sp.tief), 1);
        }
        if (sp.grenze) {
            if (!grenze.empty()) grenze += ' ';
            grenze += xs + fest(f.y(*sp.grenze), 1);
        }
    }
    svg += "<polyline points=\"" + grenze + "\" class=\"schwelle\"/><polyline points=\"" + linie +
           "\" class=\"linie\"/>";
}

} // namespace

std::vector<Spalte> diagramm_spalten(std::span<const double> s, std::span<const double> schwelle,
                                     std::int64_t anzahl) {
    const auto n = static_cast<std::int64_t>(s.size());
    const std::int64_t zahl = std::min<std::int64_t>(n - 1, anzahl);
    std::vector<Spalte> spalten;
    if (zahl <= 0) return spalten;
    spalten.reserve(static_cast<std::size_t>(zahl));
    for (std::int64_t k = 0; k < zahl; ++k) {
        Spalte sp;
        sp.von = 1 + k * (n - 1) / zahl;
        sp.bis = std::max(sp.von + 1, 1 + (k + 1) * (n - 1) / zahl);
        double hoch = -std::numeric_limits<double>::infinity();
        double tief = std::numeric_limits<double>::infinity();
        double summe = 0;
        std::int64_t gezaehlt = 0;
        for (std::int64_t p = sp.von; p < sp.bis; ++p) {
            const auto i = static_cast<std::size_t>(p);
            if (!std::isnan(s[i])) {
                hoch = std::max(hoch, s[i]);
                tief = std::min(tief, s[i]);
            }
            if (i < schwelle.size() && !std::isnan(schwelle[i])) {
                summe += schwelle[i];
                ++gezaehlt;
            }
        }
        if (hoch >= tief) sp.hoch = hoch, sp.tief = tief;
        if (gezaehlt > 0) sp.grenze = summe / static_cast<double>(gezaehlt);
        spalten.push_back(sp);
    }
    return spalten;
}

std::string diagramm_svg(const analyse::Stand& e, int breite, int hoehe, bool standbilder) {
    const std::vector<double>& s = e.messung()->aenderung;
    const auto n = static_cast<std::int64_t>(s.size());
    const erkennung::Auswertung* auswertung = e.auswertung().get();
    const std::vector<double>* schwelle =
        auswertung && auswertung->schwelle.size() == s.size() ? &auswertung->schwelle : nullptr;
    const Flaeche flaeche(breite, hoehe, n);

    std::string svg;
    oeffne(svg, flaeche);
    baender(svg, flaeche, e.stellen(standbilder), n);
    gitter(svg, flaeche);
    zeitachse(svg, flaeche, e, n);
    kurven(svg, flaeche, s, schwelle);
    return svg + "</svg>";
}

} // namespace rwt::bericht
