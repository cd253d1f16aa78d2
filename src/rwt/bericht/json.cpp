// The JSON report: the run, its settings and per file the stream data, hints, spots, patterns,
// causes with their steps and the time-remap expression.
#include "rwt/bericht/bericht.h"

#include "rwt/analyse/anzeige.h"
#include "rwt/behebung/behebung.h"
#include "rwt/bericht/intern.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/sprache.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace rwt::bericht {

using erkennung::Stelle;
using Json = nlohmann::ordered_json;

namespace {

// Strict JSON has no token for infinity: a deviation that is not finite (a still across a change
// of picture size) becomes null.
Json zahl_oder_null(double wert) {
    // Catches NaN as well as both infinities. The key stays in the object with a null value, so a
    // reader need not tell a missing key from an unmeasurable one.
    if (!std::isfinite(wert)) return nullptr;
    return wert;
}

Json texte(const std::vector<std::string>& liste) {
    // A default-constructed Json is null, so without this an empty list would be written as null
    // instead of []. The other lists of the report start the same way.
    Json feld = Json::array();
    for (const std::string& text : liste)
        feld.push_back(text);
    return feld;
}

// Needs a measurement, since it dereferences it unchecked; datei_objekt returns early for a file
// that has none. The ordered Json keeps insertion order, so the order of the assignments is the
// order in the report.
Json video_objekt(const analyse::Stand& e) {
    const video::Messung& m = *e.messung();
    const video::VideoInfo& info = m.info;
    Json video;
    video["breite"] = info.breite;
    video["hoehe"] = info.hoehe;
    // Unrounded on purpose of precision: a rate of 30000/1001 keeps its digits (29.97002997...)
    // instead of reading as 29.97.
    video["fps"] = info.fps.als_double();
    video["frames"] = m.anzahl();
    video["codec"] = info.codec;
    video["pixelformat"] = info.pixelformat;
    video["bittiefe"] = info.bittiefe;
    video["zeilensprung"] = info.zeilensprung;
    video["start_tc"] = info.start_tc.empty() ? Json(nullptr) : Json(info.start_tc);
    video["analysedauer_s"] = intern::gerundet(m.sekunden, 2);
    return video;
}

// Turns one list of spots into report entries. It runs once for the freezes and once for the
// stills, and both calls share one display, so the causes come from a single plan.
Json stellen_objekte(const analyse::Stand& e, const std::vector<Stelle>& gruppen,
                     const behebung::Stellenanzeige& anzeige) {
    Json feld = Json::array();
    std::int64_t nr = 0;
    for (const Stelle& g : gruppen) {
        // The entry is looked up by the start of the spot and may be null, so it is tested before
        // use below.
        const analyse::Anzeigestelle* angezeigt = anzeige.bei(g.start);
        Json stelle;
        // Counts within this list only: freezes and stills each begin at 1.
        stelle["nr"] = ++nr;
        stelle["art"] = analyse::art_name(g.art);
        // A pattern number of 0 means that the spot belongs to no pattern, and is written as null.
        stelle["muster"] = g.muster ? Json(g.muster) : Json(nullptr);
        stelle["start_tc"] = e.tc(g.start);
        stelle["ende_tc"] = e.tc(g.ende);
        stelle["start_frame"] = e.frame_nr(g.start);
        stelle["ende_frame"] = e.frame_nr(g.ende);
        // The same count gives a marker its length, so report and marker files agree.
        stelle["frames"] = analyse::frames_der_stelle(g);
        stelle["dauer_s"] = intern::gerundet(e.dauer_gruppe(g), 4);
        // Rounded first and tested afterwards, so the check applies to the value that is really
        // written.
        stelle["abweichung"] = zahl_oder_null(intern::gerundet(g.abweichung, 3));
        stelle["bit_identisch"] = g.bit_identisch;
        stelle["ursache"] =
            angezeigt && !angezeigt->ursache.empty() ? Json(angezeigt->ursache) : Json(nullptr);
        feld.push_back(std::move(stelle));
    }
    return feld;
}

// A file without a measurement gets only name, path, status and result text; the later keys are
// then absent, not null.
Json datei_objekt(const analyse::Stand& e) {
    Json datei;
    datei["name"] = e.name();
    datei["pfad"] = e.pfad();
    datei["status"] = analyse::schluessel(e.status());
    datei["ergebnis"] = e.ergebnistext();
    if (!e.messung()) return datei;

    datei["video"] = video_objekt(e);
    datei["hinweise"] = texte(e.hinweise(true));
    const auto& auswertung = e.auswertung();
    // Stands in when a file was measured but not evaluated: its lists become empty arrays and the
    // keys stay. It is a named local because the reference below may bind to it until the return.
    const erkennung::Auswertung leer;
    const erkennung::Auswertung& a = auswertung ? *auswertung : leer;
    // Stills always appear here, and the causes are planned over the complete list.
    const behebung::Stellenanzeige anzeige = behebung::stellenanzeige(e, true);
    datei["freezes"] = stellen_objekte(e, a.gruppen, anzeige);
    datei["standbilder"] = stellen_objekte(e, a.standbilder, anzeige);

    Json muster = Json::array();
    for (const erkennung::Muster& mu : a.muster) {
        Json objekt;
        objekt["nummer"] = mu.nummer;
        objekt["von_tc"] = e.tc(mu.von);
        objekt["bis_tc"] = e.tc(mu.bis);
        objekt["abstand_frames"] = intern::gerundet(mu.abstand, 2);
        objekt["stellen"] = mu.anzahl;
        objekt["quell_fps"] = intern::gerundet(mu.quell_fps, 3);
        muster.push_back(std::move(objekt));
    }
    datei["muster"] = std::move(muster);

    Json rat = Json::array();
    for (const behebung::Behebung& b : anzeige.plan) {
        Json objekt;
        // The keys are shifted against the fields: the title goes out as "ursache", and the field
        // ursache as "erklaerung".
        objekt["ursache"] = b.titel;
        objekt["erklaerung"] = b.ursache;
        objekt["stellen_start_tc"] = texte(b.start_tc);
        objekt["premiere_pro"] = texte(b.premiere);
        objekt["after_effects"] = texte(b.after_effects);
        rat.push_back(std::move(objekt));
    }
    datei["behebung"] = std::move(rat);
    const std::optional<std::string> ausdruck = behebung::ae_ausdruck(e);
    datei["after_effects_ausdruck"] = ausdruck ? Json(*ausdruck) : Json(nullptr);
    return datei;
}

} // namespace

std::string als_json(const Ergebnisse& ergebnisse, const erkennung::Einstellungen& einstellungen,
                     Zeitpunkt jetzt, const Uebersprungen& uebersprungen) {
    const std::tm zeit = intern::lokal(jetzt);
    char erstellt[80]; // room for any int fields, so the format cannot truncate
    // tm_year counts from 1900 and tm_mon from 0, so 125, 0 and 9 give 2025-01-09. The text
    // carries no zone or offset.
    std::snprintf(erstellt, sizeof erstellt, "%04d-%02d-%02dT%02d:%02d:%02d", zeit.tm_year + 1900,
                  zeit.tm_mon + 1, zeit.tm_mday, zeit.tm_hour, zeit.tm_min, zeit.tm_sec);

    Json bericht;
    bericht["programm"] = std::string(NAME) + " " + std::string(VERSION);
    bericht["copyright"] = COPYRIGHT;
    bericht["erstellt"] = erstellt;
    bericht["sprache"] = sprache::aktuell();
    // Nested pairs that each begin with a string make an object here, not an array of arrays.
    bericht["einstellungen"] = Json{{"empfindlichkeit", einstellungen.empfindlichkeit},
                                    {"standbilder_zeigen", einstellungen.standbilder_zeigen}};
    Json dateien = Json::array();
    // Unlike the marker formats, files without a measurement are listed too, so their status and
    // result text reach the reader.
    for (const analyse::StandPtr& e : intern::staende(ergebnisse))
        dateien.push_back(datei_objekt(*e));
    bericht["dateien"] = std::move(dateien);
    // Always there, so that a reader can rely on it; the reason is the system's own text.
    Json ordner = Json::array();
    for (const video::UnlesbarerOrdner& o : uebersprungen)
        ordner.push_back(Json{{"pfad", o.pfad}, {"fehler", o.grund}});
    bericht["uebersprungen"] = std::move(ordner);
    // File names may hold bytes that are not UTF-8; they become U+FFFD instead of failing.
    return bericht.dump(2, ' ', false, Json::error_handler_t::replace);
}

} // namespace rwt::bericht
