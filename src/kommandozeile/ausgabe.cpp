/*
 * Turns one analysis snapshot into indented console text. _ausgabe writes the status line first
 * and stops there when quiet or without a measurement; otherwise hints, spots and causes follow,
 * and with beheben the remedy steps and the expression. Columns are padded by links and rechts,
 * and running text goes through _absatz, which shares one line width.
 */
#include "kommandozeile/ausgabe.h"

#include "rwt/analyse/anzeige.h"
#include "rwt/basis/text.h"
#include "rwt/basis/utf8.h"
#include "rwt/behebung/behebung.h"
#include "rwt/sprache/sprache.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace rwt::kommandozeile {

using sprache::t;

namespace {

constexpr std::size_t ZEILENBREITE = 100;

// Pads by characters, not bytes, so that umlauts don't shift the columns. Longer text is returned
// whole, never cut.
std::string links(std::string text, std::size_t breite) {
    std::size_t laenge = zeichenzahl(text);
    if (laenge < breite) text.append(breite - laenge, ' ');
    return text;
}

std::string rechts(const std::string& text, std::size_t breite) {
    std::size_t laenge = zeichenzahl(text);
    return laenge < breite ? std::string(breite - laenge, ' ') + text : text;
}

// Seven characters wide and a blank, so that the names line up after eight characters.
std::string statuswort(analyse::Status status) {
    std::string wort;
    switch (status) {
    case analyse::Status::ok:
        wort = "OK";
        break;
    case analyse::Status::freeze:
        wort = "FREEZE";
        break;
    case analyse::Status::fehler:
        wort = t("FEHLER");
        break;
    case analyse::Status::beschaedigt:
        wort = t("DEFEKT");
        break;
    case analyse::Status::offen:
        wort = analyse::schluessel(status);
        break;
    }
    // "OK" becomes two letters, five blanks of padding and the separating blank: eight characters.
    return links(std::move(wort), 7) + ' ';
}

void schritte(std::ostream& aus, std::string_view programm, const std::vector<std::string>& liste) {
    aus << "          " << programm << ":\n";
    for (std::size_t i = 0; i < liste.size(); ++i)
        aus << _absatz(liste[i], "            ", std::to_string(i + 1) + ". ") << '\n';
}

// The expression with every line that holds more than white space indented by 12 blanks.
void ausdruck(std::ostream& aus, std::string_view text) {
    while (!text.empty()) {
        // On the last line find gives npos, and substr then takes all that remains.
        std::size_t ende = text.find('\n');
        std::string_view zeile = text.substr(0, ende);
        if (zeile.find_first_not_of(" \t\r\v\f") != std::string_view::npos) aus << "            ";
        // Its comment line holds the file name.
        aus << steuerzeichen_sichtbar(zeile);
        // A line break is written only where the text has one, so the text must end with one for
        // whatever follows to start on a new line.
        if (ende == std::string_view::npos) break;
        aus << '\n';
        text.remove_prefix(ende + 1);
    }
}

} // namespace

void _ausgabe(std::ostream& aus, const analyse::Stand& e, bool ruhig, bool standbilder,
              bool beheben, std::optional<std::string_view> name) {
    // Names and error texts come from outside: on the terminal they stay on this one line.
    aus << steuerzeichen_sichtbar(statuswort(e.status()) + std::string(name.value_or(e.name())) +
                                  "  –  " + e.ergebnistext())
        << '\n';
    if (ruhig || !e.messung()) return;
    for (const std::string& hinweis : e.hinweise(standbilder))
        aus << "        " << steuerzeichen_sichtbar(t("Hinweis: {hinweis}", {{"hinweis", hinweis}}))
            << '\n';
    // The cause lines count the spots as the lines above number them: one list, one plan.
    const behebung::Stellenanzeige anzeige = behebung::stellenanzeige(e, standbilder);
    for (const analyse::Anzeigestelle& s : anzeige.stellen) {
        aus << "        " << rechts(std::to_string(s.nummer), 3) << "  " << links(s.art, 26) << ' '
            << s.start_tc << " – " << s.ende_tc << "  "
            << rechts(std::to_string(s.frames), 4)
            // A jump or a flash frame may stand for one frame; the column keeps its width.
            << (s.frames == 1 ? " Frame   " : " Frames  ")
            << t("Abweichung {wert}", {{"wert", s.abweichung}});
        if (s.gruppe.bit_identisch) aus << " (" << t("bit-identisch") << ')';
        aus << '\n';
    }
    for (const behebung::Behebung& b : anzeige.plan) {
        aus << "        " << t("Ursache (vermutlich): {titel}", {{"titel", b.titel}}) << " – "
            << behebung::stellen_text(b.stellen) << '\n';
        if (!beheben) continue;
        aus << _absatz(b.ursache, "          ") << '\n';
        schritte(aus, "Premiere Pro", b.premiere);
        schritte(aus, "After Effects", b.after_effects);
    }
    // The expression is offered only if at least one listed spot is not a standbild.
    bool freeze =
        std::any_of(anzeige.stellen.begin(), anzeige.stellen.end(),
                    [](const analyse::Anzeigestelle& s) { return !s.gruppe.standbild(); });
    if (beheben && freeze) {
        // A missing and an empty expression are treated alike: no heading and no timecode hint.
        if (auto text = behebung::ae_ausdruck(e); text && !text->empty()) {
            aus << "        "
                << t("After-Effects-Ausdruck für die Zeitverzerrung (alle Stellen dieser Datei):")
                << '\n';
            ausdruck(aus, *text);
            aus << _absatz(behebung::hinweis_timecode(), "        ") << '\n';
        }
    }
    aus.flush();
}

std::string _absatz(std::string_view text, std::string_view einzug, std::string_view erster) {
    const std::size_t einrueckung = zeichenzahl(einzug) + zeichenzahl(erster);
    // With a 12-blank indent and "1. " the prefix takes 15 characters and leaves 85 for text. A
    // prefix of 100 or more gets width 1, since the unsigned subtraction would otherwise wrap to a
    // huge number.
    const std::size_t breite = einrueckung < ZEILENBREITE ? ZEILENBREITE - einrueckung : 1;
    // Blanks replace erster here, so in that example further lines start with 15 blanks, under the
    // first word.
    const std::string folgezeile = std::string(einzug) + std::string(zeichenzahl(erster), ' ');
    const std::vector<std::string> zeilen = umbreche(text, breite);

    // Breaks go before each further line, which leaves the end open for the caller's own. If
    // umbreche yields no lines, the result is empty, without even the indent.
    std::string ergebnis;
    for (std::size_t i = 0; i < zeilen.size(); ++i) {
        if (i > 0) {
            ergebnis += '\n';
            ergebnis += folgezeile;
        } else {
            ergebnis += einzug;
            ergebnis += erster;
        }
        ergebnis += zeilen[i];
    }
    return ergebnis;
}

} // namespace rwt::kommandozeile
