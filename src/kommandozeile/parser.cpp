#include "kommandozeile/parser.h"

#include "rwt/produkt/produkt.h"
#include "rwt/sprache/sprache.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace rwt::kommandozeile {

using rwt::sprache::t;

namespace {

constexpr std::size_t BREITE = 78;      // help lines, for an 80-column terminal
constexpr std::size_t HILFESPALTE = 24; // where the help texts of the options begin

// Length in characters (code points), for aligning texts with umlauts and dashes.
std::size_t zeichen(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The text's words filled greedily into lines of at most `breite` characters; a longer word
// gets a line of its own.
std::vector<std::string> umbreche(std::string_view text, std::size_t breite) {
    std::vector<std::string> zeilen;
    std::string aktuell;
    std::size_t laenge = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\n') {
            ++i;
            continue;
        }
        std::size_t ende = text.find_first_of(" \n", i);
        if (ende == std::string_view::npos) ende = text.size();
        std::string_view wort = text.substr(i, ende - i);
        std::size_t wortlaenge = zeichen(wort);
        if (!aktuell.empty() && laenge + 1 + wortlaenge > breite) {
            zeilen.push_back(std::move(aktuell));
            aktuell.clear();
            laenge = 0;
        }
        if (!aktuell.empty()) {
            aktuell += ' ';
            ++laenge;
        }
        aktuell += wort;
        laenge += wortlaenge;
        i = ende;
    }
    if (!aktuell.empty()) zeilen.push_back(std::move(aktuell));
    return zeilen;
}

std::string fuege(const std::vector<std::string>& teile, std::string_view zwischen) {
    std::string ergebnis;
    for (std::size_t i = 0; i < teile.size(); ++i) {
        if (i) ergebnis += zwischen;
        ergebnis += teile[i];
    }
    return ergebnis;
}

// "-5" and "-.5" are values, not options: the table has no option that looks like a number.
bool ist_negative_zahl(std::string_view argument) {
    std::string_view rest = argument.substr(1);
    std::size_t punkt = rest.find('.');
    std::string_view ganz = rest.substr(0, punkt);
    std::string_view bruch = punkt == std::string_view::npos ? "" : rest.substr(punkt + 1);
    auto ziffern = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(),
                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    };
    if (punkt == std::string_view::npos) return !ganz.empty() && ziffern(ganz);
    return ziffern(ganz) && !bruch.empty() && ziffern(bruch);
}

} // namespace

// How one argument reads before anything is applied.
struct Parser::Fund {
    enum class Typ { pfad, trenner, option, unbekannt, mehrdeutig } typ = Typ::pfad;
    const Option* option = nullptr;
    std::optional<std::string> wert = {}; // given with "=" or attached to a short option
    bool angehaengt = false;              // the value was attached to a short option (-ehoch, -sq)
    std::string meldung = {};             // why a shortened option is ambiguous
};

Parser::Parser(std::string programm, std::string pfadname, std::string pfadhilfe,
               std::string beschreibung, std::string schluss, std::string version,
               std::vector<Option> optionen)
    : programm_(std::move(programm)), pfadname_(std::move(pfadname)),
      pfadhilfe_(std::move(pfadhilfe)), beschreibung_(std::move(beschreibung)),
      schluss_(std::move(schluss)), version_(std::move(version)), optionen_(std::move(optionen)) {}

std::string Parser::name_von(const Option& option) const {
    if (option.kurz.empty()) return option.lang;
    if (option.lang.empty()) return option.kurz;
    return option.kurz + "/" + option.lang;
}

std::string Parser::zeige_wert(const Option& option) const {
    if (option.auswahl.empty()) return option.argumentname;
    return "{" + fuege(option.auswahl, ",") + "}";
}

Ende Parser::fehler(const std::string& meldung) const {
    return {aufruf() + "\n" + programm_ + ": error: " + meldung, true, 2};
}

Parser::Fund Parser::finde(const std::string& argument) const {
    using Typ = Fund::Typ;
    if (argument.size() < 2 || argument[0] != '-') return {Typ::pfad};
    for (const Option& o : optionen_)
        if (argument == o.kurz || argument == o.lang) return {Typ::option, &o};
    if (argument.starts_with("--")) {
        std::size_t gleich = argument.find('=');
        std::string name = argument.substr(0, gleich);
        std::optional<std::string> wert;
        if (gleich != std::string::npos) wert = argument.substr(gleich + 1);
        std::vector<const Option*> passend;
        for (const Option& o : optionen_) {
            if (o.lang.empty()) continue;
            if (o.lang == name) return {Typ::option, &o, wert};
            if (o.lang.starts_with(name)) passend.push_back(&o);
        }
        if (passend.size() == 1) return {Typ::option, passend.front(), wert};
        if (passend.size() > 1) {
            std::vector<std::string> namen;
            for (const Option* o : passend)
                namen.push_back(o->lang);
            return {Typ::mehrdeutig, nullptr, std::nullopt, false,
                    "ambiguous option: " + name + " could match " + fuege(namen, ", ")};
        }
    } else {
        std::string kurz = argument.substr(0, 2);
        for (const Option& o : optionen_) {
            if (o.kurz != kurz) continue;
            if (argument[2] == '=') return {Typ::option, &o, argument.substr(3)};
            return {Typ::option, &o, argument.substr(2), true};
        }
        if (ist_negative_zahl(argument)) return {Typ::pfad};
    }
    // An argument with a blank was meant as a path ("-my clip.mp4").
    if (argument.find(' ') != std::string::npos) return {Typ::pfad};
    return {Typ::unbekannt};
}

std::variant<Optionen, Ende> Parser::parse(const std::vector<std::string>& argumente) const {
    using Typ = Fund::Typ;
    // Read every argument first, so that an ambiguous option is reported before anything runs.
    std::vector<Fund> funde;
    funde.reserve(argumente.size());
    bool nur_pfade = false;
    for (const std::string& argument : argumente) {
        if (nur_pfade) {
            funde.push_back({Typ::pfad});
        } else if (argument == "--") {
            nur_pfade = true;
            funde.push_back({Typ::trenner});
        } else {
            funde.push_back(finde(argument));
            if (funde.back().typ == Typ::mehrdeutig) return fehler(funde.back().meldung);
        }
    }

    Optionen optionen;
    std::vector<std::string> uebrig;
    // The paths form one group: once an option follows them, no further path is accepted.
    enum class Gruppe { offen, laeuft, zu } gruppe = Gruppe::offen;
    for (std::size_t i = 0; i < funde.size(); ++i) {
        const Fund& fund = funde[i];
        const std::string& argument = argumente[i];
        if (fund.typ == Typ::trenner) continue;
        if (fund.typ == Typ::pfad) {
            if (gruppe == Gruppe::zu) {
                uebrig.push_back(argument);
            } else {
                optionen.pfade.push_back(argument);
                gruppe = Gruppe::laeuft;
            }
            continue;
        }
        if (gruppe == Gruppe::laeuft) gruppe = Gruppe::zu;
        if (fund.typ == Typ::unbekannt) {
            uebrig.push_back(argument);
            continue;
        }

        // Short options may be bundled (-sq, -sehoch): resolve the bundle before running it.
        std::vector<std::pair<const Option*, std::optional<std::string>>> schritte;
        const Option* option = fund.option;
        std::optional<std::string> wert = fund.wert;
        bool angehaengt = fund.angehaengt;
        for (;;) {
            if (option->art == Art::wert || !wert) {
                schritte.emplace_back(option, std::move(wert));
                break;
            }
            const Option* naechste = nullptr;
            if (angehaengt && !wert->empty())
                for (const Option& o : optionen_)
                    if (!o.kurz.empty() && o.kurz[1] == (*wert)[0]) naechste = &o;
            if (!naechste)
                return fehler("argument " + name_von(*option) + ": ignored explicit argument '" +
                              *wert + "'");
            schritte.emplace_back(option, std::nullopt);
            option = naechste;
            wert = wert->size() > 1 ? std::optional<std::string>(wert->substr(1)) : std::nullopt;
        }

        for (auto& [schritt, eigener_wert] : schritte) {
            switch (schritt->art) {
            case Art::hilfe:
                return Ende{hilfe(), false, 0};
            case Art::version:
                return Ende{version_, false, 0};
            case Art::schalter:
                schritt->setze(optionen, {});
                break;
            case Art::wert: {
                if (!eigener_wert) {
                    if (i + 1 >= funde.size() || funde[i + 1].typ != Typ::pfad)
                        return fehler("argument " + name_von(*schritt) + ": expected one argument");
                    eigener_wert = argumente[++i];
                }
                const auto& auswahl = schritt->auswahl;
                if (!auswahl.empty() &&
                    std::find(auswahl.begin(), auswahl.end(), *eigener_wert) == auswahl.end()) {
                    std::vector<std::string> zitiert;
                    for (const std::string& a : auswahl)
                        zitiert.push_back("'" + a + "'");
                    return fehler("argument " + name_von(*schritt) + ": invalid choice: '" +
                                  *eigener_wert + "' (choose from " + fuege(zitiert, ", ") + ")");
                }
                schritt->setze(optionen, *eigener_wert);
                break;
            }
            }
        }
    }
    if (!uebrig.empty()) return fehler("unrecognized arguments: " + fuege(uebrig, " "));
    return optionen;
}

std::string Parser::aufruf() const {
    std::vector<std::string> teile;
    for (const Option& o : optionen_) {
        std::string teil = o.kurz.empty() ? o.lang : o.kurz;
        if (o.art == Art::wert) teil += " " + zeige_wert(o);
        teile.push_back("[" + teil + "]");
    }
    teile.push_back("[" + pfadname_ + " ...]");
    const std::string anfang = "usage: " + programm_ + " ";
    const std::size_t einzug = zeichen(anfang);
    std::string ergebnis = anfang;
    std::size_t laenge = einzug;
    bool zeilenanfang = true;
    for (const std::string& teil : teile) {
        std::size_t teillaenge = zeichen(teil);
        if (!zeilenanfang && laenge + 1 + teillaenge > BREITE) {
            ergebnis += "\n" + std::string(einzug, ' ');
            laenge = einzug;
            zeilenanfang = true;
        }
        if (!zeilenanfang) {
            ergebnis += ' ';
            ++laenge;
        }
        ergebnis += teil;
        laenge += teillaenge;
        zeilenanfang = false;
    }
    return ergebnis;
}

std::string Parser::hilfe() const {
    const std::string einzug(HILFESPALTE, ' ');
    auto eintrag = [&](const std::string& aufrufe, const std::string& text) {
        std::string block = "  " + aufrufe;
        std::vector<std::string> zeilen = umbreche(text, BREITE - HILFESPALTE);
        std::size_t laenge = 2 + zeichen(aufrufe);
        std::size_t erste = 0;
        if (laenge + 2 <= HILFESPALTE && !zeilen.empty()) {
            block += std::string(HILFESPALTE - laenge, ' ') + zeilen.front();
            erste = 1;
        }
        for (std::size_t i = erste; i < zeilen.size(); ++i)
            block += "\n" + einzug + zeilen[i];
        return block + "\n";
    };

    std::string text = aufruf() + "\n\n" + fuege(umbreche(beschreibung_, BREITE), "\n") + "\n\n";
    text += "positional arguments:\n" + eintrag(pfadname_, pfadhilfe_) + "\noptions:\n";
    for (const Option& o : optionen_) {
        std::vector<std::string> formen;
        for (const std::string* form : {&o.kurz, &o.lang})
            if (!form->empty())
                formen.push_back(o.art == Art::wert ? *form + " " + zeige_wert(o) : *form);
        text += eintrag(fuege(formen, ", "), o.hilfetext);
    }
    return text + "\n" + fuege(umbreche(schluss_, BREITE), "\n");
}

Parser _parser() {
    using Art = Parser::Art;
    const std::string produkt = std::string(NAME) + " " + std::string(VERSION);
    const std::string datei = t("DATEI");
    std::vector<Parser::Option> optionen = {
        {"-h", "--help", Art::hilfe, "", {}, "show this help message and exit"},
        {"-e",
         "--empfindlichkeit",
         Art::wert,
         "",
         {"gering", "normal", "hoch"},
         t("gering = nur eindeutige Fälle, normal (Standard), hoch = auch fragliche Stellen"),
         [](Optionen& o, const std::string& w) { o.empfindlichkeit = w; }},
        {"-s",
         "--standbilder",
         Art::schalter,
         "",
         {},
         t("auch Standbilder auflisten (Fotos, Grafiken, Schwarzblenden – zählen nicht als "
           "Freeze)"),
         [](Optionen& o, const std::string&) { o.standbilder = true; }},
        {"",
         "--html",
         Art::wert,
         datei,
         {},
         t("HTML-Bericht mit Vorschaubildern schreiben"),
         [](Optionen& o, const std::string& w) { o.html = w; }},
        {"",
         "--csv",
         Art::wert,
         datei,
         {},
         t("CSV-Tabelle (für Excel) schreiben"),
         [](Optionen& o, const std::string& w) { o.csv = w; }},
        {"",
         "--json",
         Art::wert,
         datei,
         {},
         t("JSON-Datei schreiben"),
         [](Optionen& o, const std::string& w) { o.json = w; }},
        {"-b",
         "--beheben",
         Art::schalter,
         "",
         {},
         t("zu jeder Ursache die Schritte für Premiere Pro und After Effects ausgeben"),
         [](Optionen& o, const std::string&) { o.beheben = true; }},
        {"-q",
         "--ruhig",
         Art::schalter,
         "",
         {},
         t("nur die Zusammenfassung je Datei ausgeben"),
         [](Optionen& o, const std::string&) { o.ruhig = true; }},
        {"",
         "--gui",
         Art::schalter,
         "",
         {},
         t("Oberfläche öffnen (mit den angegebenen Dateien)"),
         [](Optionen& o, const std::string&) { o.gui = true; }},
        {"",
         "--lizenzen",
         Art::schalter,
         "",
         {},
         t("Copyright und Lizenzen der mitgelieferten Open-Source-Software anzeigen"),
         [](Optionen& o, const std::string&) { o.lizenzen = true; }},
        {"",
         "--sprache",
         Art::wert,
         "",
         {"de", "en"},
         t("Sprache der Ausgabe und Berichte: de = Deutsch, en = Englisch (sonst wie die "
           "Oberfläche bzw. das System)"),
         [](Optionen& o, const std::string& w) { o.sprache = w; }},
        {"", "--version", Art::version, "", {}, "show the program's version and exit"},
    };
    return Parser("rwt", t("PFAD"), t("Videodateien oder Ordner (werden rekursiv durchsucht)"),
                  t("{programm} – findet doppelte und eingefrorene Frames in Videodateien.",
                    {{"programm", NAME}}),
                  t("Ohne Pfade startet die Oberfläche. Rückgabewert: 0 = ok, 1 = Freeze Frames "
                    "gefunden, 2 = Lesefehler.") +
                      " " + produkt + " · " + std::string(COPYRIGHT) + " · " +
                      std::string(PRODUKTSEITE),
                  produkt + " · " + std::string(COPYRIGHT), std::move(optionen));
}

} // namespace rwt::kommandozeile
