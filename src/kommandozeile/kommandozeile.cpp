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
#include "rwt/lauf/lauf.h"
#include "rwt/lauf/reihe.h"
#include "rwt/lizenzen/lizenzen.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/sprache.h"
#include "rwt/video/dateien.h"
#include "rwt/video/video.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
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

// The node that a signal cancels: the run of this process.
lauf::Abbruch& laufwurzel() {
    static const lauf::AbbruchPtr wurzel = lauf::Abbruch::wurzel();
    return *wurzel;
}

// Analyses the collected files, up to --jobs of them at once, and prints each listing in the
// order of the files as soon as that file and all before it are done.
void analysiere_alle(Lauf& lauf) {
    const Optionen& o = lauf.optionen;
    const std::size_t anzahl = lauf.dateien.size();
    lauf::Laufoptionen optionen{
        .einstellungen = {o.empfindlichkeit, o.standbilder},
        .jobs = static_cast<int>(std::min<std::size_t>(
            static_cast<std::size_t>(o.jobs.value_or(lauf::standard_jobs())), anzahl)),
        .vorschau = std::any_of(lauf.ziele.begin(), lauf.ziele.end(),
                                [](const auto& ziel) { return ziel.first->vorschau; })};
    // With several files at once, one line shows them all; one at a time, each has its own.
    std::optional<Gesamtfortschritt> gesamt;
    if (optionen.jobs > 1 && ist_terminal(Strom::fehler)) gesamt.emplace(anzahl);

    // Camera cards repeat file names; where two files of the run share one, their folders tell
    // them apart.
    const std::vector<std::string> namen = video::anzeigenamen(lauf.dateien);
    std::vector<lauf::Auftrag> auftraege;
    for (std::size_t i = 0; i < anzahl; ++i)
        auftraege.push_back({static_cast<lauf::AuftragId>(i), lauf.dateien[i]});

    // Each job's events come from the one thread that runs it; the listings go out in order.
    std::vector<video::Fortschritt> melder(anzahl);
    std::mutex reihenfolge; // the two below
    std::vector<analyse::ErgebnisPtr> ergebnisse(anzahl);
    std::size_t gezeigt = 0;
    auto zeige_der_reihe_nach = [&](std::size_t i, analyse::ErgebnisPtr ergebnis) {
        const std::lock_guard<std::mutex> halt(reihenfolge);
        ergebnisse[i] = std::move(ergebnis);
        for (; gezeigt < anzahl && ergebnisse[gezeigt]; ++gezeigt) {
            const analyse::DateiErgebnis& e = *ergebnisse[gezeigt];
            if (gesamt)
                gesamt->drucke_dazwischen([&] { drucke_liste(o, e, namen[gezeigt]); });
            else
                drucke_liste(o, e, namen[gezeigt]);
            lauf.ergebnisse.push_back(std::move(ergebnisse[gezeigt]));
        }
    };
    lauf::fuehre_aus(std::move(auftraege), optionen, laufwurzel(), [&](lauf::Ereignis ereignis) {
        std::visit(lauf::Ueberladen{[&](const lauf::ereignis::Beginn& b) {
                                        const auto i = static_cast<std::size_t>(b.auftrag);
                                        melder[i] = gesamt ? gesamt->beginne(i, namen[i])
                                                           : _zeige_fortschritt(namen[i]);
                                    },
                                    [&](const lauf::ereignis::Fortschritt& f) {
                                        const auto i = static_cast<std::size_t>(f.auftrag);
                                        if (melder[i]) melder[i](f.position, f.gesamt);
                                    },
                                    [&](lauf::ereignis::Fertig& f) {
                                        const auto i = static_cast<std::size_t>(f.auftrag);
                                        if (gesamt)
                                            gesamt->beende(i);
                                        else if (melder[i])
                                            fortschrittszeile_weg();
                                        zeige_der_reihe_nach(i, std::move(f.ergebnis));
                                    },
                                    // Only a signal cancels, and it ends the process.
                                    [](const lauf::ereignis::Abgebrochen&) {},
                                    [](const lauf::ereignis::Ende&) {}},
                   ereignis);
    });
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
    // Every running step stops within a packet; the process ends right after this farewell.
    laufwurzel().abbrechen();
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
