/*
 * Turns the process arguments into an Optionen, or into an Ende that carries a text and an exit
 * code, and holds the option table of rwt together with its help texts. Parsing takes two passes:
 * the first classifies each argument as path, separator or option, the second walks those findings
 * in order, splits bundles, fetches and checks values and calls each option's setter. The findings
 * stand at the same index as their arguments, and the second pass relies on that. Usage line, help
 * and error messages are built from the same table, so an option added there shows up in all of
 * them.
 */
#include "kommandozeile/parser.h"

#include "rwt/bericht/formate.h"
#include "rwt/bericht/marker.h"
#include "rwt/lauf/reihe.h"

#include "rwt/basis/text.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/sprache.h"

#include <algorithm>
#include <utility>

namespace rwt::kommandozeile {

using rwt::sprache::t;

namespace {

// Both widths count from the left edge, so a help text has 78 - 24 = 54 columns per line.
constexpr std::size_t BREITE = 78;      // help lines, for an 80-column terminal
constexpr std::size_t HILFESPALTE = 24; // where the help texts of the options begin

// The separator goes only between parts: an empty list gives an empty string, and a single part
// comes back unchanged.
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
    // Dropping the sign needs a non-empty argument; lies_argument passes on only arguments of at
    // least two characters that begin with "-".
    std::string_view rest = argument.substr(1);
    std::size_t punkt = rest.find('.');
    std::string_view ganz = rest.substr(0, punkt);
    // Split at the first point only: "-1.2.3" leaves "2.3" as the fraction, which is not all
    // digits, so it is no number. In "-.5" the whole part is empty, which is allowed beside a
    // fraction.
    std::string_view bruch = punkt == std::string_view::npos ? "" : rest.substr(punkt + 1);
    if (punkt == std::string_view::npos) return nur_ziffern(ganz);
    return (ganz.empty() || nur_ziffern(ganz)) && nur_ziffern(bruch);
}

using Option = Parser::Option;
using Art = Parser::Art;

// Error messages name an option by all its forms, "-e/--empfindlichkeit", whichever form was
// typed; an option with one form appears as "--sprache".
std::string name_von(const Option& option) {
    if (option.kurz.empty()) return option.lang;
    if (option.lang.empty()) return option.kurz;
    return option.kurz + "/" + option.lang;
}

// A fixed set of choices takes the place of the value's name: -e shows "{gering,normal,hoch}",
// while -j, which has no choices, shows "N".
std::string zeige_wert(const Option& option) {
    if (option.auswahl.empty()) return option.argumentname;
    // Appended rather than added: g++ 12 warns falsely on "{" + a temporary string.
    std::string text = "{";
    text += fuege(option.auswahl, ",");
    return text += "}";
}

// A usage error, before the parser puts its usage line in front of it.
struct Aufruffehler {
    std::string meldung;
};

// How one argument reads before anything is applied.
struct Fund {
    // `option` is set only for Typ::option and points into the table handed to the reading
    // functions, so that table must outlive the findings and stay unchanged. `wert` tells "no
    // value" from "empty value": "--sprache" has none and takes the next argument, "--sprache="
    // brings an empty string that the choice check then refuses.
    enum class Typ { pfad, trenner, option, unbekannt, mehrdeutig } typ = Typ::pfad;
    const Option* option = nullptr;
    std::optional<std::string> wert = {}; // given with "=" or attached to a short option
    bool angehaengt = false;              // the value was attached to a short option (-ehoch, -sq)
    std::string meldung = {};             // why a shortened option is ambiguous
};
using Typ = Fund::Typ;

// One option of a bundle with the value it brought, if any.
struct Schritt {
    const Option* option = nullptr;
    std::optional<std::string> wert;
};

// "--name" or "--name=wert"; the name may be any unique prefix of a long option.
Fund lies_lange_option(const std::vector<Option>& optionen, const std::string& argument) {
    // Split at the first "=", so that a value may itself contain further ones.
    std::size_t gleich = argument.find('=');
    std::string name = argument.substr(0, gleich);
    std::optional<std::string> wert;
    if (gleich != std::string::npos) wert = argument.substr(gleich + 1);
    std::vector<const Option*> passend;
    for (const Option& o : optionen) {
        if (o.lang.empty()) continue;
        // A complete name wins at once, even when a longer one begins with it: "--marker=x" means
        // --marker although --marker-start matches as a prefix too. Without this return it would
        // count as ambiguous.
        if (o.lang == name) return {Typ::option, &o, wert};
        if (o.lang.starts_with(name)) passend.push_back(&o);
    }
    // Exactly one prefix match counts as that option. "--s" matches --standbilder as well as
    // --sprache and ends as ambiguous, with the candidates listed in the table's order.
    if (passend.size() == 1) return {Typ::option, passend.front(), wert};
    if (passend.empty()) return {Typ::unbekannt};
    std::vector<std::string> namen;
    for (const Option* o : passend)
        namen.push_back(o->lang);
    return {Typ::mehrdeutig, nullptr, std::nullopt, false,
            "ambiguous option: " + name + " could match " + fuege(namen, ", ")};
}

// "-x", "-xwert" or "-x=wert"; a negative number is a path.
Fund lies_kurze_option(const std::vector<Option>& optionen, const std::string& argument) {
    std::string kurz = argument.substr(0, 2);
    for (const Option& o : optionen) {
        if (o.kurz != kurz) continue;
        // A third character exists here: an argument that is just the two-character option was
        // already matched whole in lies_argument. "-e=hoch" gives "hoch" as an explicit value,
        // "-ehoch" the same text marked as attached; only the attached kind may later be read as a
        // bundle.
        if (argument[2] == '=') return {Typ::option, &o, argument.substr(3)};
        return {Typ::option, &o, argument.substr(2), true};
    }
    // Tested after the table, so a short option that was a digit would win over a negative number.
    if (ist_negative_zahl(argument)) return {Typ::pfad};
    return {Typ::unbekannt};
}

Fund lies_argument(const std::vector<Option>& optionen, const std::string& argument) {
    // An empty argument and a lone "-" are paths; this also guarantees the two characters that the
    // functions below rely on.
    if (argument.size() < 2 || argument[0] != '-') return {Typ::pfad};
    // Whole names without a value are settled first. Besides saving the prefix search, this keeps
    // "-s" away from lies_kurze_option, which reads a third character.
    for (const Option& o : optionen)
        if (argument == o.kurz || argument == o.lang) return {Typ::option, &o};
    Fund fund = argument.starts_with("--") ? lies_lange_option(optionen, argument)
                                           : lies_kurze_option(optionen, argument);
    // An argument with a blank was meant as a path ("-my clip.mp4").
    if (fund.typ == Typ::unbekannt && argument.find(' ') != std::string::npos) return {Typ::pfad};
    // The blank rescues only unknown options: in "--sprache=d e" the name is known, so the
    // argument remains an option and its value is checked as usual.
    return fund;
}

// Every argument read first, so that an ambiguous option is reported before anything runs;
// after "--" every argument is a path.
std::variant<std::vector<Fund>, Aufruffehler>
lies_argumente(const std::vector<Option>& optionen, const std::vector<std::string>& argumente) {
    // One finding per argument, the separator included, so that funde[i] describes argumente[i].
    // Leaving an entry out would shift the paths and values that parse and nimm_wert fetch by
    // index.
    std::vector<Fund> funde;
    funde.reserve(argumente.size());
    bool nur_pfade = false;
    for (const std::string& argument : argumente) {
        if (nur_pfade) {
            funde.push_back({Typ::pfad});
        } else if (argument == "--") {
            // Only the first "--" separates; a second one is read as a path like everything after
            // it.
            nur_pfade = true;
            funde.push_back({Typ::trenner});
        } else {
            funde.push_back(lies_argument(optionen, argument));
            // Ends the whole parse, so an ambiguous option is reported even when --help stands
            // before it.
            if (funde.back().typ == Typ::mehrdeutig) return Aufruffehler{funde.back().meldung};
        }
    }
    return funde;
}

// Short options may be bundled (-sq, -sehoch): the options of the bundle in order, a value
// option last with the rest of the bundle as its value.
std::variant<std::vector<Schritt>, Aufruffehler> loese_buendel(const std::vector<Option>& optionen,
                                                               const Fund& fund) {
    // The bundle is resolved completely before its first step is applied, so "-hx" is an error
    // rather than the help, since no option has the letter x.
    std::vector<Schritt> schritte;
    const Option* option = fund.option;
    std::optional<std::string> wert = fund.wert;
    // "-sehoch" arrives as -s with the value "ehoch". As -s takes no value, it becomes a step of
    // its own, "e" selects the next option and "hoch" remains; -e takes a value, so it receives
    // "hoch" and ends the loop. Each round uses up one letter, so the loop ends. When the last
    // letter is used, `wert` becomes absent, not empty, so that a value option there ("-se") still
    // looks to the next argument.
    for (;;) {
        if (option->art == Art::wert || !wert) {
            schritte.push_back({option, std::move(wert)});
            return schritte;
        }
        const Option* naechste = nullptr;
        // Only attached text can hold more options. In "-s=q" the "q" was given as a value, and -s
        // cannot take one.
        if (fund.angehaengt && !wert->empty())
            for (const Option& o : optionen)
                if (!o.kurz.empty() && o.kurz[1] == (*wert)[0]) naechste = &o;
        // A switch with a value it cannot use: "--ruhig=ja" gives "argument -q/--ruhig: ignored
        // explicit argument 'ja'".
        if (!naechste)
            return Aufruffehler{"argument " + name_von(*option) + ": ignored explicit argument '" +
                                *wert + "'"};
        schritte.push_back({option, std::nullopt});
        option = naechste;
        wert = wert->size() > 1 ? std::optional<std::string>(wert->substr(1)) : std::nullopt;
    }
}

// A value option without its own value takes the next argument, if that one reads as a path.
std::optional<Aufruffehler> nimm_wert(Schritt& schritt, const std::vector<Fund>& funde,
                                      const std::vector<std::string>& argumente, std::size_t& i) {
    // An empty value counts as given, so "--sprache=" does not reach for the next argument.
    if (schritt.wert) return std::nullopt;
    // The type from the first pass decides: "-e -s" and "-e -- hoch" fail because an option or the
    // separator follows, while "-j -5" takes "-5", which reads as a path, and leaves the refusal
    // to the check of the value.
    if (i + 1 >= funde.size() || funde[i + 1].typ != Typ::pfad)
        return Aufruffehler{"argument " + name_von(*schritt.option) + ": expected one argument"};
    // `i` is the loop index of parse; moving it on keeps the value from being read again as a
    // path. In "-j 4 clip.mp4" the next round starts at "clip.mp4".
    schritt.wert = argumente[++i];
    return std::nullopt;
}

// Without a list of choices every value passes. Otherwise the value must equal a choice exactly,
// case included: "Hoch" is refused.
std::optional<Aufruffehler> pruefe_auswahl(const Option& option, const std::string& wert) {
    const auto& auswahl = option.auswahl;
    if (auswahl.empty() || std::find(auswahl.begin(), auswahl.end(), wert) != auswahl.end())
        return std::nullopt;
    std::vector<std::string> zitiert;
    for (const std::string& a : auswahl)
        zitiert.push_back("'" + a + "'");
    return Aufruffehler{"argument " + name_von(option) + ": invalid choice: '" + wert +
                        "' (choose from " + fuege(zitiert, ", ") + ")"};
}

// Sets a switch, or a value option with its value (taken from the next argument if need be).
std::optional<Aufruffehler> wende_an(Schritt& schritt, const std::vector<Fund>& funde,
                                     const std::vector<std::string>& argumente, std::size_t& i,
                                     Optionen& optionen) {
    // Help and version never get here, since parse returns on them first; what is not a switch is
    // therefore a value option.
    if (schritt.option->art == Art::schalter) {
        schritt.option->setze(optionen, {});
        return std::nullopt;
    }
    // The order matters: nimm_wert makes sure that a value is there before it is read, and both
    // checks come before the setter. The setter of --jobs calls std::stoi without a guard and
    // depends on pruefe_jobs having accepted the text.
    if (auto fehler = nimm_wert(schritt, funde, argumente, i)) return fehler;
    if (auto fehler = pruefe_auswahl(*schritt.option, *schritt.wert)) return fehler;
    if (schritt.option->pruefe)
        if (auto fehler = schritt.option->pruefe(*schritt.wert))
            return Aufruffehler{"argument " + name_von(*schritt.option) + ": " + *fehler};
    schritt.option->setze(optionen, *schritt.wert);
    return std::nullopt;
}

// The paths form one group: once an option follows them, a further path is left over.
class Pfadgruppe {
public:
    // In "a.mp4 -s b.mp4" the switch closes the group, so "b.mp4" ends up in `uebrig` and parse
    // reports it as unrecognized. Options ahead of the first path do not close it, and neither
    // does "--".
    void nimm(const std::string& pfad, Optionen& optionen, std::vector<std::string>& uebrig) {
        if (zustand_ == Zustand::zu) {
            uebrig.push_back(pfad);
        } else {
            optionen.pfade.push_back(pfad);
            zustand_ = Zustand::laeuft;
        }
    }
    // Closes only a group that has begun; in state `offen` the paths may still come after any
    // number of options.
    void option_folgt() {
        if (zustand_ == Zustand::laeuft) zustand_ = Zustand::zu;
    }

private:
    enum class Zustand { offen, laeuft, zu } zustand_ = Zustand::offen;
};

// One entry of the help: the option's forms, then its text from the help column on.
std::string hilfeeintrag(const std::string& aufrufe, const std::string& text) {
    const std::string einzug(HILFESPALTE, ' ');
    std::string block = "  " + aufrufe;
    std::vector<std::string> zeilen = umbreche(text, BREITE - HILFESPALTE, false);
    std::size_t laenge = 2 + zeichenzahl(aufrufe);
    std::size_t erste = 0;
    // The text starts beside the forms when at least two blanks fit between them, that is for
    // forms of up to 20 characters. "-h, --help" has 10, so 12 blanks lead to column 24. Longer
    // forms stand alone, and all of their text follows on indented lines.
    if (laenge + 2 <= HILFESPALTE && !zeilen.empty()) {
        block += std::string(HILFESPALTE - laenge, ' ') + zeilen.front();
        erste = 1;
    }
    for (std::size_t i = erste; i < zeilen.size(); ++i)
        block += "\n" + einzug + zeilen[i];
    return block + "\n";
}

// The parts joined by blanks after `anfang`, wrapped at BREITE under the first part.
std::string mit_einzug(const std::string& anfang, const std::vector<std::string>& teile) {
    const std::size_t einzug = zeichenzahl(anfang);
    std::string ergebnis = anfang;
    std::size_t laenge = einzug;
    bool zeilenanfang = true;
    for (const std::string& teil : teile) {
        std::size_t teillaenge = zeichenzahl(teil);
        // The 1 is the blank before the part. The first part of a line is placed without this
        // test, so a part wider than the line gets its own line and runs over instead of being
        // split, and no empty line arises.
        if (!zeilenanfang && laenge + 1 + teillaenge > BREITE) {
            ergebnis += '\n';
            ergebnis.append(einzug, ' ');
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

// A whole number from 1 on, in decimal digits only; a count the threads of the system could not
// hold is refused as well.
std::optional<std::string> pruefe_jobs(const std::string& wert) {
    constexpr int HOECHSTENS = 1024;
    // One leading "+" is allowed, as std::stoi accepts it as well when the setter converts the
    // whole text.
    const std::string_view ziffern = std::string_view(wert).substr(wert.starts_with('+') ? 1 : 0);
    if (!ziffern.empty() && nur_ziffern(ziffern)) {
        // A text of zeros alone finds no other digit; std::min then turns npos into the length,
        // and the empty remainder refuses "0" and "000".
        const std::string_view ohne_nullen =
            ziffern.substr(std::min(ziffern.find_first_not_of('0'), ziffern.size()));
        // The length is tested before the conversion, so std::stoi sees at most four digits and
        // cannot overflow. "0008" is reduced to "8" and passes; "2000" has four digits but exceeds
        // 1024.
        if (!ohne_nullen.empty() && ohne_nullen.size() <= 4 &&
            std::stoi(std::string(ohne_nullen)) <= HOECHSTENS)
            return std::nullopt;
    }
    return "invalid value: '" + wert + "' (a whole number from 1 to " + std::to_string(HOECHSTENS) +
           ")";
}

// A timeline start as the editing programs show it.
std::optional<std::string> pruefe_marker_start(const std::string& wert) {
    if (bericht::zeitleisten_start_gueltig(wert)) return std::nullopt;
    return "invalid value: '" + wert + "' (a timecode HH:MM:SS:FF)";
}

} // namespace

// Six parameters in a row are strings, so two of them swapped would still compile; _parser has to
// pass them in exactly this order.
Parser::Parser(std::string programm, std::string pfadname, std::string pfadhilfe,
               std::string beschreibung, std::string schluss, std::string version,
               std::vector<Option> optionen)
    : programm_(std::move(programm)), pfadname_(std::move(pfadname)),
      pfadhilfe_(std::move(pfadhilfe)), beschreibung_(std::move(beschreibung)),
      schluss_(std::move(schluss)), version_(std::move(version)), optionen_(std::move(optionen)) {}

// Each failed parse ends here: the usage line, then "rwt: error: " and the message. The true and
// the 2 mark the failure; help and version carry false and 0.
Ende Parser::fehler(const std::string& meldung) const {
    return {aufruf() + "\n" + programm_ + ": error: " + meldung, true, 2};
}

std::variant<Optionen, Ende> Parser::parse(const std::vector<std::string>& argumente) const {
    auto gelesen = lies_argumente(optionen_, argumente);
    if (const auto* f = std::get_if<Aufruffehler>(&gelesen)) return fehler(f->meldung);
    const std::vector<Fund>& funde = std::get<std::vector<Fund>>(gelesen);

    // Setters write to this local object only; on an error or an early end it is dropped, and the
    // caller gets no half-filled options.
    Optionen optionen;
    Pfadgruppe pfade;
    std::vector<std::string> uebrig;
    for (std::size_t i = 0; i < funde.size(); ++i) {
        const Fund& fund = funde[i];
        if (fund.typ == Typ::trenner) continue;
        if (fund.typ == Typ::pfad) {
            pfade.nimm(argumente[i], optionen, uebrig);
            continue;
        }
        // Called for unknown options too, so a path behind one no longer joins a group that has
        // begun.
        pfade.option_folgt();
        if (fund.typ == Typ::unbekannt) {
            // Unknown arguments are collected, not reported at once: the message can then name
            // them all, a bad value further on is reported first, and "--foo --help" still shows
            // the help.
            uebrig.push_back(argumente[i]);
            continue;
        }
        auto buendel = loese_buendel(optionen_, fund);
        if (const auto* f = std::get_if<Aufruffehler>(&buendel)) return fehler(f->meldung);
        // Steps apply from left to right and a repeated option calls its setter again, so in "-e
        // hoch -e gering" the second value stays. Help or version ends the parse on the spot, and
        // nothing after it is checked for its value.
        for (Schritt& schritt : std::get<std::vector<Schritt>>(buendel)) {
            if (schritt.option->art == Art::hilfe) return Ende{hilfe(), false, 0};
            if (schritt.option->art == Art::version) return Ende{version_, false, 0};
            if (auto f = wende_an(schritt, funde, argumente, i, optionen))
                return fehler(f->meldung);
        }
    }
    if (!uebrig.empty()) return fehler("unrecognized arguments: " + fuege(uebrig, " "));
    return optionen;
}

// Each option appears in its short form where it has one, with its value: "[-j N]", "[-e
// {gering,normal,hoch}]", but "[--sprache {de,en}]". Continuation lines are indented by the 11
// characters of "usage: rwt ".
std::string Parser::aufruf() const {
    std::vector<std::string> teile;
    for (const Option& o : optionen_) {
        std::string teil = o.kurz.empty() ? o.lang : o.kurz;
        if (o.art == Art::wert) (teil += ' ') += zeige_wert(o);
        teile.push_back("[" + teil + "]");
    }
    teile.push_back("[" + pfadname_ + " ...]");
    return mit_einzug("usage: " + programm_ + " ", teile);
}

std::string Parser::hilfe() const {
    std::string text =
        aufruf() + "\n\n" + fuege(umbreche(beschreibung_, BREITE, false), "\n") + "\n\n";
    text += "positional arguments:\n" + hilfeeintrag(pfadname_, pfadhilfe_) + "\noptions:\n";
    for (const Option& o : optionen_) {
        // Unlike the usage line, the help lists both forms and repeats the value after each: "-j
        // N, --jobs N". Empty forms are skipped so that no stray comma appears.
        std::vector<std::string> formen;
        for (const std::string* form : {&o.kurz, &o.lang})
            if (!form->empty())
                formen.push_back(o.art == Art::wert ? *form + " " + zeige_wert(o) : *form);
        text += hilfeeintrag(fuege(formen, ", "), o.hilfetext);
    }
    return text + "\n" + fuege(umbreche(schluss_, BREITE, false), "\n");
}

// The help texts are fetched through t while the table is built and are then stored in it, so the
// language has to be chosen before this call; a parser that already exists keeps its texts.
Parser _parser() {
    const std::string produkt = std::string(NAME) + " " + std::string(VERSION);
    const std::string datei = t("DATEI");
    // The order here is the order in the usage line and the help. An entry's fields are short
    // form, long form, kind, name of the value, choices, help text, setter and an optional check
    // that returns a message for a refused value.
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
    };
    // One option per report format, in the table's order.
    for (const bericht::Ausgabeformat* f : bericht::ausgabeformate(bericht::Gattung::bericht))
        optionen.push_back(
            {"",
             std::string(f->option),
             Art::wert,
             datei,
             {},
             t(f->hilfe),
             [schluessel = std::string(f->schluessel)](Optionen& o, const std::string& w) {
                 // The key is copied into the setter, so it does not depend on `f` after the loop.
                 // The same report option given twice keeps the last path, while each --marker
                 // below adds another one.
                 o.berichte[schluessel] = w;
             }});
    // Appended after the loop so that the report options stand between --standbilder and --marker.
    // An option added here can make prefixes ambiguous that were unique before, and a new short
    // letter must not repeat one in use, as bundles are resolved by that letter.
    optionen.insert(
        optionen.end(),
        {
            {"",
             "--marker",
             Art::wert,
             datei,
             {},
             t("Marker für Schnittprogramme schreiben, Format nach der Endung: {endungen} "
               "(mehrfach "
               "möglich)",
               {{"endungen", bericht::endungen_text(bericht::Gattung::marker)}}),
             [](Optionen& o, const std::string& w) { o.marker.push_back(w); }},
            {"",
             "--marker-start",
             Art::wert,
             "TC",
             {},
             t("EDL- und Locator-Marker ab diesem Start der Zeitleiste setzen (z. B. 01:00:00:00); "
               "ohne: Timecode der Datei"),
             [](Optionen& o, const std::string& w) { o.marker_start = w; },
             &pruefe_marker_start},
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
            {"-j",
             "--jobs",
             Art::wert,
             "N",
             {},
             t("so viele Dateien gleichzeitig analysieren (Standard hier: {anzahl}, nach der Zahl "
               "der Prozessorkerne)",
               {{"anzahl", std::to_string(lauf::standard_jobs())}}),
             [](Optionen& o, const std::string& w) { o.jobs = std::stoi(w); },
             &pruefe_jobs},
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
        });
    // "rwt" is fixed and heads the usage line and the errors, whereas the description fills in
    // NAME. The table is moved into the parser, so `optionen` must not be used after this.
    return Parser("rwt", t("PFAD"), t("Videodateien oder Ordner (werden rekursiv durchsucht)"),
                  t("{programm} – findet doppelte und eingefrorene Frames in Videodateien.",
                    {{"programm", NAME}}),
                  t("Ohne Pfade startet die Oberfläche. Rückgabewert: 0 = ok, 1 = Freeze Frames "
                    "gefunden, 2 = Lesefehler.") +
                      " " + produkt + " · " + std::string(COPYRIGHT) + " · " +
                      std::string(PRODUKTSEITE),
                  // The version alone on the first line, for scripts and packaging tools.
                  produkt + "\n" + std::string(COPYRIGHT), std::move(optionen));
}

} // namespace rwt::kommandozeile
