// The change chart of a file as inline SVG: the change per frame on a logarithmic scale, the
// reporting threshold and a band per spot. Colours come from the report's style sheet.
#include "rwt/bericht/bericht.h"

#include "rwt/bericht/intern.h"
#include "rwt/sprache/sprache.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rwt::bericht {

using erkennung::FreezeGruppe;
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

std::string diagramm_svg(const analyse::DateiErgebnis& e, int breite, int hoehe, bool standbilder) {
    const video::Messung& m = e.messung.value();
    const std::vector<double>& s = m.aenderung;
    const auto n = static_cast<std::int64_t>(s.size());
    const auto auswertung = e.auswertung();
    const int unten = hoehe - UNTEN_RAND;
    const int plot = breite - LINKS - RECHTS;
    const double spanne = static_cast<double>(std::max<std::int64_t>(n - 1, 1));
    auto x = [&](double p) { return LINKS + p / spanne * plot; };
    auto y = [&](double wert) { return y_log(wert, OBEN, unten); };

    std::string svg = "<svg class=\"diagramm\" viewBox=\"0 0 " + std::to_string(breite) + " " +
                      std::to_string(hoehe) + "\" role=\"img\" aria-label=\"" +
                      sprache::t("Bildänderung je Frame") + "\" preserveAspectRatio=\"none\">";

    for (const FreezeGruppe& g : e.stellen(standbilder)) {
        const double x0 = x(static_cast<double>(g.start));
        const double x1 = x(static_cast<double>(g.ende + 1 < n ? g.ende + 1 : g.ende));
        svg += "<rect x=\"" + fest(x0, 1) + "\" y=\"" + std::to_string(OBEN) + "\" width=\"" +
               fest(std::max(x1 - x0, 1.5), 1) + "\" height=\"" + std::to_string(unten - OBEN) +
               "\" class=\"" + (g.standbild() ? "standbild" : "freeze") + "\"/>";
    }

    const std::pair<double, std::string> gitter[] = {
        {0.1, sprache::dezimal("0.1")}, {1, "1"}, {10, "10"}, {100, "100"}};
    for (const auto& [wert, beschriftung] : gitter) {
        const double hoehe_wert = y(wert);
        svg += "<line x1=\"" + std::to_string(LINKS) + "\" x2=\"" +
               std::to_string(breite - RECHTS) + "\" y1=\"" + fest(hoehe_wert, 1) + "\" y2=\"" +
               fest(hoehe_wert, 1) + "\" class=\"gitter\"/><text x=\"38\" y=\"" +
               fest(hoehe_wert + 4, 1) + "\" class=\"achse\" text-anchor=\"end\">" + beschriftung +
               "</text>";
    }

    if (n > 0) {
        for (std::int64_t k = 0; k <= 5; ++k) {
            // k × (n − 1) / 5 to the nearest whole number; an odd divisor leaves no halves.
            const std::int64_t p = (2 * k * (n - 1) + 5) / 10;
            const char* anker = k == 0 ? "start" : k == 5 ? "end" : "middle";
            svg += "<text x=\"" + fest(x(static_cast<double>(p)), 1) + "\" y=\"" +
                   std::to_string(hoehe - 5) + "\" class=\"achse\" text-anchor=\"" + anker + "\">" +
                   _maskiere(e.tc(p)) + "</text>";
        }
    }

    const std::int64_t spalten = std::min<std::int64_t>(n - 1, plot);
    if (spalten > 0) {
        const std::vector<double>* schwelle =
            auswertung && auswertung->schwelle.size() == s.size() ? &auswertung->schwelle : nullptr;
        std::string linie, grenze;
        linie.reserve(static_cast<std::size_t>(spalten) * 24);
        grenze.reserve(static_cast<std::size_t>(spalten) * 12);
        for (std::int64_t k = 0; k < spalten; ++k) {
            const std::int64_t von = 1 + k * (n - 1) / spalten;
            const std::int64_t bis = std::max(von + 1, 1 + (k + 1) * (n - 1) / spalten);
            // Missing values are left out; a column of nothing but missing values draws nothing.
            double hoch = -std::numeric_limits<double>::infinity();
            double tief = std::numeric_limits<double>::infinity();
            double summe = 0;
            std::int64_t gezaehlt = 0;
            for (std::int64_t p = von; p < bis; ++p) {
                const double wert = s[static_cast<std::size_t>(p)];
                if (!std::isnan(wert)) {
                    hoch = std::max(hoch, wert);
                    tief = std::min(tief, wert);
                }
                if (schwelle) {
                    const double grenzwert = (*schwelle)[static_cast<std::size_t>(p)];
                    if (!std::isnan(grenzwert)) {
                        summe += grenzwert;
                        ++gezaehlt;
                    }
                }
            }
            const std::string xs = fest(x(static_cast<double>(von + bis - 1) / 2), 1) + ",";
            if (hoch >= tief) {
                if (!linie.empty()) linie += ' ';
                linie += xs + fest(y(hoch), 1) + ' ' + xs + fest(y(tief), 1);
            }
            if (gezaehlt > 0) {
                if (!grenze.empty()) grenze += ' ';
                grenze += xs + fest(y(summe / static_cast<double>(gezaehlt)), 1);
            }
        }
        svg += "<polyline points=\"" + grenze + "\" class=\"schwelle\"/><polyline points=\"" +
               linie + "\" class=\"linie\"/>";
    }
    return svg + "</svg>";
}

} // namespace rwt::bericht
