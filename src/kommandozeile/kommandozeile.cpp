#include "kommandozeile/kommandozeile.h"

#include "kommandozeile/ausgabe.h"
#include "kommandozeile/konsole.h"
#include "kommandozeile/parser.h"
#include "kommandozeile/stapel.h"
#include "rwt/analyse/analyse.h"
#include "rwt/basis/speichern.h"
#include "rwt/basis/text.h"
#include "rwt/basis/utf8.h"
#include "rwt/basis/zahlen.h"
#include "rwt/bericht/bericht.h"
#include "rwt/bericht/formate.h"
#include "rwt/lizenzen/lizenzen.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/sprache.h"
#include "rwt/video/dateien.h"
#include "rwt/video/video.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>
#include <variant>

namespace rwt::kommandozeile {

using rwt::sprache::t;

namespace {

// What one run has gathered so far.
struct Lauf {
    Optionen optionen;
    // The files asked for: reports in the table's order with their extension, then the marker
    // files in the order of their options.
    std::vector<std::pair<const bericht::Ausgabeformat*, std::string>> ziele = {};
    std::vector<std::string> dateien = {}; // video files in order
    bool pfad_fehlt = false;
    bericht::Uebersprungen uebersprungen = {}; // folders that could not be listed
    std::vector<analyse::ErgebnisPtr> ergebnisse = {};
};

int zeige_lizenzen() {
    zeile(Strom::ausgabe, lizenzen::text());
    return 0;
}

bool ist_trenner(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// Why no report can be written at `pfad` (`getippt` with its extension), or nothing when the
// path will do: it names a folder rather than a file (it ends with a separator, which would give
// a hidden file named only by the extension, or an existing folder has that name), or its folder
// does not exist.
std::optional<std::string> berichtsziel_fehler(const std::string& getippt,
                                               const std::string& pfad) {
    auto kein_dateiname = [](const std::string& ordner) {
        return t("Der Bericht braucht einen Dateinamen, keinen Ordner: {pfad}",
                 {{"pfad", steuerzeichen_sichtbar(video::absoluter_pfad(ordner))}});
    };
    if (!getippt.empty() && ist_trenner(getippt.back())) return kein_dateiname(getippt);
    std::error_code fehler;
    if (std::filesystem::is_directory(video::als_pfad(pfad), fehler)) return kein_dateiname(pfad);
    const std::filesystem::path ordner = video::als_pfad(video::absoluter_pfad(pfad)).parent_path();
    if (!std::filesystem::is_directory(ordner, fehler))
        return t("Ordner für den Bericht gibt es nicht: {ordner}",
                 {{"ordner", steuerzeichen_sichtbar(video::als_text(ordner))}});
    return std::nullopt;
}

// The files to write; false (after saying so) when one cannot be written there, so that the run
// ends before any file is looked at.
bool pruefe_ziele(Lauf& lauf) {
    const Optionen& o = lauf.optionen;
    for (const bericht::Ausgabeformat* format :
         bericht::ausgabeformate(bericht::Gattung::bericht)) {
        const auto angabe = o.berichte.find(std::string(format->schluessel));
        if (angabe == o.berichte.end()) continue;
        std::string pfad = format->erkennt(angabe->second)
                               ? angabe->second
                               : _mit_endung(angabe->second, format->endung());
        if (const std::optional<std::string> meldung = berichtsziel_fehler(angabe->second, pfad)) {
            zeile(Strom::fehler, *meldung);
            return false;
        }
        lauf.ziele.emplace_back(format, std::move(pfad));
    }
    // A marker file has no default format: its extension alone chooses one.
    for (const std::string& pfad : o.marker) {
        const bericht::Ausgabeformat* format =
            bericht::format_nach_endung(pfad, bericht::Gattung::marker);
        std::optional<std::string> meldung;
        if (!format)
            meldung = t("Unbekanntes Markerformat: {pfad} (möglich sind {endungen})",
                        {{"pfad", steuerzeichen_sichtbar(pfad)},
                         {"endungen", bericht::endungen_text(bericht::Gattung::marker)}});
        else
            meldung = berichtsziel_fehler(pfad, pfad);
        if (meldung) {
            zeile(Strom::fehler, *meldung);
            return false;
        }
        lauf.ziele.emplace_back(format, pfad);
    }
    return true;
}

// The system's text for an I/O failure, else the failure's own message.
std::string fehlergrund(const std::exception& fehler) {
    const auto* system = dynamic_cast<const std::system_error*>(&fehler);
    std::string text = system ? system->code().message() : std::string();
    if (text.empty()) text = fehler.what();
    return steuerzeichen_sichtbar(text);
}

// Collects the video files; false (after saying so) when there is none.
bool sammle(Lauf& lauf) {
    std::vector<std::string> fehlend;
    lauf.dateien = video::sammle_videos(lauf.optionen.pfade, &fehlend, &lauf.uebersprungen);
    for (const std::string& pfad : fehlend)
        zeile(Strom::fehler, t("Nicht gefunden: {pfad}", {{"pfad", steuerzeichen_sichtbar(pfad)}}));
    // What could be listed is still analysed; the reports name the folder and the exit code is
    // 2, since part of what was asked for has not been checked.
    for (const video::UnlesbarerOrdner& ordner : lauf.uebersprungen)
        zeile(Strom::fehler, t("Ordner nicht lesbar, übersprungen: {pfad} ({fehler})",
                               {{"pfad", steuerzeichen_sichtbar(ordner.pfad)},
                                {"fehler", steuerzeichen_sichtbar(ordner.grund)}}));
    lauf.pfad_fehlt = !fehlend.empty();
    if (lauf.dateien.empty()) {
        zeile(Strom::fehler, t("Keine Videodateien gefunden."));
        return false;
    }
    return true;
}

// Prints a file's listing to standard output, line by line, under the name that tells it apart
// from the run's other files.
void drucke_liste(const Optionen& o, const analyse::DateiErgebnis& e, const std::string& name) {
    std::ostringstream listing;
    _ausgabe(listing, *e.stand(), o.ruhig, o.standbilder, o.beheben, name);
    std::istringstream zeilen(listing.str());
    for (std::string text; std::getline(zeilen, text);)
        zeile(Strom::ausgabe, text);
}

// Analyses the collected files, up to --jobs of them at once, and prints each listing in the
// order of the files as soon as that file and all before it are done.
void analysiere_alle(Lauf& lauf) {
    const Optionen& o = lauf.optionen;
    const erkennung::Einstellungen einstellungen{o.empfindlichkeit, o.standbilder};
    const std::size_t anzahl = lauf.dateien.size();
    const int jobs = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(o.jobs.value_or(standard_jobs())), anzahl));
    // With several files at once, one line shows them all; one at a time, each has its own.
    std::optional<Gesamtfortschritt> gesamt;
    if (jobs > 1 && ist_terminal(Strom::fehler)) gesamt.emplace(anzahl);

    // Camera cards repeat file names; where two files of the run share one, their folders tell
    // them apart.
    const std::vector<std::string> namen = video::anzeigenamen(lauf.dateien);
    const bool vorschau = std::any_of(lauf.ziele.begin(), lauf.ziele.end(),
                                      [](const auto& ziel) { return ziel.first->vorschau; });
    std::vector<analyse::ErgebnisPtr> ergebnisse(anzahl);
    auto arbeit = [&](std::size_t i) {
        const std::string& pfad = lauf.dateien[i];
        const std::string& name = namen[i];
        // A file that ran short and runs again gets decoders of one thread from now on, so that
        // it needs less than it did beside the others.
        if (ergebnisse[i]) video::begrenze_dekoder_threads(1);
        video::Fortschritt melden = gesamt ? gesamt->beginne(i, name) : _zeige_fortschritt(name);
        analyse::ErgebnisPtr e =
            analyse::analysiere(pfad, einstellungen, melden, nullptr, vorschau);
        if (melden && !gesamt) fortschrittszeile_weg();
        // A preview that cannot be made leaves its cell empty; the listing stays as it is.
        if (vorschau)
            (void)analyse::lade_vorschau(*e, video::VORSCHAU_BREITE, video::VORSCHAU_HOEHE, nullptr,
                                         analyse::VORSCHAU_HOECHSTENS, o.standbilder);
        if (gesamt) gesamt->beende(i);
        ergebnisse[i] = std::move(e);
    };
    auto fertig = [&](std::size_t i) {
        if (gesamt)
            gesamt->drucke_dazwischen([&] { drucke_liste(o, *ergebnisse[i], namen[i]); });
        else
            drucke_liste(o, *ergebnisse[i], namen[i]);
        lauf.ergebnisse.push_back(std::move(ergebnisse[i]));
    };
    // A file that found no memory, handles or threads while others ran is tried again after one
    // of them, rather than blamed.
    auto mangel = [&](std::size_t i) { return ergebnisse[i]->ressourcenmangel; };
    der_reihe_nach(anzahl, jobs, arbeit, fertig, mangel);
}

// What is said about one file asked for, once the set of files is in place.
struct Bescheid {
    bool marker;
    std::string pfad;
    std::string ausgelassen = {};            // not empty: not written, for this reason
    std::optional<std::string> fehler = {};  // why it could not be written
    std::optional<std::size_t> im_satz = {}; // its place in the set
};

// Writes the files asked for as one set: each to a hidden file beside its target first, then all
// put in place at once, so that a cancel in between leaves every earlier file as it was rather
// than new reports beside old ones. A file that cannot be written is said and left out; the lines
// come in the order of the files. False when one failed.
bool schreibe_ziele(const Lauf& lauf) {
    const Optionen& o = lauf.optionen;
    const bericht::Auftrag auftrag{
        lauf.ergebnisse, {o.empfindlichkeit, o.standbilder}, lauf.uebersprungen, o.marker_start};
    Dateisatz satz;
    std::vector<Bescheid> bescheide;
    std::size_t im_satz = 0;
    for (const auto& [format, angabe] : lauf.ziele) {
        const bool marker = format->gattung == bericht::Gattung::marker;
        std::vector<bericht::Ausgabedatei> dateien;
        try {
            dateien = bericht::ausgaben(*format, angabe, auftrag);
        } catch (const std::exception& fehler) {
            bescheide.push_back({marker, angabe, {}, fehlergrund(fehler)});
            continue;
        }
        for (const bericht::Ausgabedatei& datei : dateien) {
            // A file without a spot, or at a rate without timecode, gets no EDL or locator list.
            Bescheid bescheid{marker, datei.pfad, datei.ausgelassen};
            if (bescheid.ausgelassen.empty()) {
                try {
                    satz.dazu(video::als_pfad(datei.pfad), datei.text);
                    bescheid.im_satz = im_satz++;
                } catch (const std::exception& fehler) {
                    bescheid.fehler = fehlergrund(fehler);
                }
            }
            bescheide.push_back(std::move(bescheid));
        }
    }
    const std::vector<std::error_code> ersetzt = satz.ersetze_alle();

    bool alle = true;
    for (Bescheid& b : bescheide) {
        const std::string pfad = steuerzeichen_sichtbar(b.pfad);
        if (!b.ausgelassen.empty()) {
            zeile(Strom::fehler, t("Keine Marker geschrieben: {pfad} ({grund})",
                                   {{"pfad", pfad}, {"grund", b.ausgelassen}}));
            continue;
        }
        if (b.im_satz && ersetzt[*b.im_satz])
            b.fehler = fehlergrund(std::system_error(ersetzt[*b.im_satz]));
        if (b.fehler) {
            zeile(Strom::fehler, t(b.marker ? "Marker nicht gespeichert: {pfad} ({fehler})"
                                            : "Bericht nicht gespeichert: {pfad} ({fehler})",
                                   {{"pfad", pfad}, {"fehler", *b.fehler}}));
            alle = false;
        } else {
            zeile(Strom::fehler,
                  t(b.marker ? "Marker gespeichert: {pfad}" : "Bericht gespeichert: {pfad}",
                    {{"pfad", pfad}}));
        }
    }
    return alle;
}

int rueckgabewert(const Lauf& lauf) {
    bool fehler = lauf.pfad_fehlt || !lauf.uebersprungen.empty();
    bool freeze = false;
    for (const analyse::ErgebnisPtr& e : lauf.ergebnisse) {
        const analyse::Status status = e->stand()->status();
        // A file not read to its end or not without damage is no file that passed.
        fehler =
            fehler || status == analyse::Status::fehler || status == analyse::Status::beschaedigt;
        freeze = freeze || status == analyse::Status::freeze;
    }
    return fehler ? 2 : freeze ? 1 : 0;
}

} // namespace

int ohne_fenster(const std::vector<std::string>&, const std::optional<std::string>&) {
    zeile(Strom::fehler,
          t("Diese Ausgabe von {programm} hat noch keine Oberfläche.", {{"programm", NAME}}));
    return 2;
}

int ohne_bildschirm() {
    zeile(Strom::fehler, t("Kein Bildschirm gefunden: Das Fenster braucht eine grafische Sitzung "
                           "(DISPLAY oder WAYLAND_DISPLAY). Für die Kommandozeile: rwt --help"));
    return 2;
}

video::Fortschritt _zeige_fortschritt(const std::string& name) {
    if (!ist_terminal(Strom::fehler)) return nullptr;
    // Cut by columns, so that wide names keep the line from wrapping on every redraw.
    std::string kurz = auf_breite(steuerzeichen_sichtbar(name), 60);
    return [kurz](std::int64_t position, std::int64_t gesamt) {
        std::string fortschritt;
        if (gesamt > 0) {
            double anteil =
                std::min(1.0, static_cast<double>(position) / static_cast<double>(gesamt));
            auto prozent = static_cast<long>(ganz_gerundet(anteil * 100.0));
            fortschritt = std::to_string(prozent) + "%";
            if (fortschritt.size() < 4) fortschritt.insert(0, 4 - fortschritt.size(), ' ');
        } else {
            fortschritt = std::to_string(position) + " Frames";
        }
        fortschrittszeile("\r  " + kurz + " \u2026 " + fortschritt + "   ");
    };
}

void abgebrochen(std::string_view signal, const std::vector<std::string>& argumente) {
    // Ctrl+C at the very start: the language has not been chosen yet. Choosing it here as the
    // run would is safe beside the run choosing it too: both come to the same language.
    if (!sprache::gewaehlt()) sprache::waehle(_sprachwunsch(argumente));
    letzte_zeile(t("Lauf abgebrochen ({signal}).", {{"signal", std::string(signal)}}));
}

std::optional<std::string> _sprachwunsch(const std::vector<std::string>& argumente) {
    std::optional<std::string> wunsch;
    for (std::size_t i = 0; i + 1 < argumente.size(); ++i) {
        if (argumente[i] == "--sprache") {
            wunsch = argumente[i + 1];
            break;
        }
    }
    for (const std::string& argument : argumente) {
        if (argument.starts_with("--sprache=")) {
            wunsch = argument.substr(argument.find('=') + 1);
            break;
        }
    }
    if (wunsch == "de" || wunsch == "en") return wunsch;
    return std::nullopt;
}

std::string _mit_endung(std::string_view pfad, std::string_view endung) {
    if (klein_ascii(pfad).ends_with(endung)) return std::string(pfad);
    return std::string(pfad) + std::string(endung);
}

namespace {

int fuehre_aus(const std::vector<std::string>& argumente, const FensterOeffner& oeffne_fenster) {
    // Only this pre-scan sets the language, so that the parser's texts come out in it.
    const std::string sprache_gewaehlt = sprache::waehle(_sprachwunsch(argumente));

    auto geparst = _parser().parse(argumente);
    if (const Ende* ende = std::get_if<Ende>(&geparst)) {
        // A usage error quotes the argument, which may be a file name: its line breaks stay,
        // nothing else in it reaches the terminal as a control character.
        std::string text;
        for (std::size_t anfang = 0;;) {
            const std::size_t ende_zeile = ende->text.find('\n', anfang);
            text += steuerzeichen_sichtbar(std::string_view(ende->text)
                                               .substr(anfang, ende_zeile == std::string::npos
                                                                   ? std::string::npos
                                                                   : ende_zeile - anfang));
            if (ende_zeile == std::string::npos) break;
            text += '\n';
            anfang = ende_zeile + 1;
        }
        zeile(ende->fehlerstrom ? Strom::fehler : Strom::ausgabe, text);
        return ende->code;
    }
    Lauf lauf{std::get<Optionen>(std::move(geparst))};
    if (lauf.optionen.lizenzen) return zeige_lizenzen();
    if (lauf.optionen.gui || lauf.optionen.pfade.empty())
        return oeffne_fenster(lauf.optionen.pfade, sprache_gewaehlt);
    if (!pruefe_ziele(lauf)) return 2;
    if (!sammle(lauf)) return 2;
    // The libraries' own log lines would break up the listing; every failure of a file is
    // reported in its status line and hints instead.
    video::schweige_bibliotheken();
    analysiere_alle(lauf);
    return schreibe_ziele(lauf) ? rueckgabewert(lauf) : 2;
}

} // namespace

int main(const std::vector<std::string>& argumente, const FensterOeffner& oeffne_fenster) {
    richte_konsole_ein();
    const int code = fuehre_aus(argumente, oeffne_fenster);
    // A listing that could not be written is lost like an unreadable file's result.
    return ausgabe_gescheitert() ? 2 : code;
}

} // namespace rwt::kommandozeile
