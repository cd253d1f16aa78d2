#include "kommandozeile/ausgabe.h"

#include "rwt/analyse/anzeige.h"
#include "rwt/behebung/behebung.h"
#include "rwt/sprache/sprache.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace rwt::kommandozeile {

using sprache::t;

namespace {

constexpr std::size_t ZEILENBREITE = 100;

// The code point at byte `i` and its length in bytes; an invalid byte counts as one character.
std::pair<utf8proc_int32_t, std::size_t> naechstes(std::string_view text, std::size_t i) {
    utf8proc_int32_t c = 0;
    utf8proc_ssize_t n =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                         static_cast<utf8proc_ssize_t>(text.size() - i), &c);
    if (n <= 0) return {0xFFFD, 1};
    return {c, static_cast<std::size_t>(n)};
}

std::size_t zeichen(std::string_view text) {
    std::size_t anzahl = 0;
    for (std::size_t i = 0; i < text.size(); i += naechstes(text, i).second)
        ++anzahl;
    return anzahl;
}

// The byte length of the first `anzahl` characters.
std::size_t bytes_fuer(std::string_view text, std::size_t anzahl) {
    std::size_t i = 0;
    for (; i < text.size() && anzahl > 0; --anzahl)
        i += naechstes(text, i).second;
    return i;
}

struct Wort {
    std::size_t blanks = 0; // blanks before the word (0 after a hyphen break)
    std::string text;
    std::size_t laenge = 0; // in characters
};

bool ist_buchstabe(utf8proc_int32_t c) {
    switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
        return true;
    default:
        return false;
    }
}

// Words split at white space and after a hyphen that follows a letter.
std::vector<Wort> woerter(std::string_view text) {
    std::vector<Wort> liste;
    Wort aktuell;
    std::size_t blanks = 0;
    bool nach_buchstabe = false;
    auto abschliessen = [&] {
        if (!aktuell.text.empty()) liste.push_back(std::move(aktuell));
        aktuell = Wort{};
    };
    for (std::size_t i = 0; i < text.size();) {
        auto [c, n] = naechstes(text, i);
        std::string_view zeichen_text = text.substr(i, n);
        i += n;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            abschliessen();
            ++blanks;
            nach_buchstabe = false;
            continue;
        }
        if (aktuell.text.empty()) {
            aktuell.blanks = blanks;
            blanks = 0;
        }
        aktuell.text += zeichen_text;
        ++aktuell.laenge;
        if (c == '-' && nach_buchstabe) abschliessen();
        nach_buchstabe = ist_buchstabe(c);
    }
    abschliessen();
    return liste;
}

std::string links(std::string text, std::size_t breite) {
    std::size_t laenge = zeichen(text);
    if (laenge < breite) text.append(breite - laenge, ' ');
    return text;
}

std::string rechts(const std::string& text, std::size_t breite) {
    std::size_t laenge = zeichen(text);
    return laenge < breite ? std::string(breite - laenge, ' ') + text : text;
}

// Seven characters wide, so that the names line up.
std::string statuswort(analyse::Status status) {
    switch (status) {
    case analyse::Status::ok:
        return "OK     ";
    case analyse::Status::freeze:
        return "FREEZE ";
    case analyse::Status::fehler:
        return t("FEHLER ");
    case analyse::Status::offen:
        break;
    }
    return links(std::string(analyse::schluessel(status)), 7);
}

void schritte(std::ostream& aus, std::string_view programm, const std::vector<std::string>& liste) {
    aus << "          " << programm << ":\n";
    for (std::size_t i = 0; i < liste.size(); ++i)
        aus << _absatz(liste[i], "            ", std::to_string(i + 1) + ". ") << '\n';
}

// The expression with every line that holds more than white space indented by 12 blanks.
void ausdruck(std::ostream& aus, std::string_view text) {
    while (!text.empty()) {
        std::size_t ende = text.find('\n');
        std::string_view zeile = text.substr(0, ende);
        if (zeile.find_first_not_of(" \t\r\v\f") != std::string_view::npos) aus << "            ";
        aus << zeile;
        if (ende == std::string_view::npos) break;
        aus << '\n';
        text.remove_prefix(ende + 1);
    }
}

} // namespace

void _ausgabe(std::ostream& aus, const analyse::Stand& e, bool ruhig, bool standbilder,
              bool beheben) {
    aus << statuswort(e.status()) << e.name() << "  –  " << e.ergebnistext() << '\n';
    if (ruhig || !e.messung()) return;
    for (const std::string& hinweis : e.hinweise(standbilder))
        aus << "        " << t("Hinweis: {hinweis}", {{"hinweis", hinweis}}) << '\n';
    const std::vector<erkennung::FreezeGruppe> stellen = e.stellen(standbilder);
    std::int64_t nummer = 0;
    for (const erkennung::FreezeGruppe& g : stellen) {
        ++nummer;
        aus << "        " << rechts(std::to_string(nummer), 3) << "  "
            << links(analyse::art_text(g), 26) << ' ' << e.tc(g.start) << " – " << e.tc(g.ende)
            << "  " << rechts(std::to_string(g.frames()), 4) << " Frames  "
            << t("Abweichung {wert}", {{"wert", analyse::zahl(g.abweichung)}});
        if (g.bit_identisch) aus << " (" << t("bit-identisch") << ')';
        aus << '\n';
    }
    for (const behebung::Behebung& b : behebung::fuer_datei(e, stellen)) {
        aus << "        " << t("Ursache (vermutlich): {titel}", {{"titel", b.titel}}) << " – "
            << behebung::stellen_text(b.stellen) << '\n';
        if (!beheben) continue;
        aus << _absatz(b.ursache, "          ") << '\n';
        schritte(aus, "Premiere Pro", b.premiere);
        schritte(aus, "After Effects", b.after_effects);
    }
    bool freeze = std::any_of(stellen.begin(), stellen.end(),
                              [](const erkennung::FreezeGruppe& g) { return !g.standbild(); });
    if (beheben && freeze) {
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
    const std::size_t einrueckung = zeichen(einzug) + zeichen(erster);
    const std::size_t breite = einrueckung < ZEILENBREITE ? ZEILENBREITE - einrueckung : 1;
    const std::string folgezeile = std::string(einzug) + std::string(zeichen(erster), ' ');

    std::vector<std::string> zeilen;
    std::string zeile;
    std::size_t laenge = 0;
    auto umbrechen = [&] {
        zeilen.push_back(std::move(zeile));
        zeile.clear();
        laenge = 0;
    };
    auto anhaengen = [&](std::size_t blanks, std::string_view wort, std::size_t wortlaenge) {
        if (laenge > 0) {
            zeile.append(blanks, ' ');
            laenge += blanks;
        }
        zeile += wort;
        laenge += wortlaenge;
    };

    for (Wort& wort : woerter(text)) {
        for (;;) {
            std::size_t blanks = laenge > 0 ? wort.blanks : 0;
            if (laenge + blanks + wort.laenge <= breite) {
                anhaengen(wort.blanks, wort.text, wort.laenge);
                break;
            }
            if (wort.laenge <= breite) { // fits on a line of its own
                umbrechen();
                continue;
            }
            // Longer than a whole line: its first part fills the rest of this one.
            std::size_t rest = laenge + blanks < breite ? breite - laenge - blanks : 0;
            if (rest > 0) {
                std::size_t b = bytes_fuer(wort.text, rest);
                anhaengen(wort.blanks, std::string_view(wort.text).substr(0, b), rest);
                wort.text.erase(0, b);
                wort.laenge -= rest;
            }
            wort.blanks = 0;
            umbrechen();
        }
    }
    if (laenge > 0) zeilen.push_back(std::move(zeile));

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
