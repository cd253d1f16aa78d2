#include "rwt/analyse/anzeige.h"

#include "rwt/basis/zahlen.h"
#include "rwt/sprache/sprache.h"
#include "rwt/timecode/timecode.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace rwt::analyse {

using sprache::n_;
using sprache::t;

std::string zahl(double wert) {
    std::string text = fest(wert, 2);
    if (std::isfinite(wert)) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
        if (text == "-0") text = "0"; // a tiny negative value rounds to zero, shown unsigned
    }
    return sprache::dezimal(text);
}

std::string zusammenfassung(const erkennung::Auswertung& a) {
    if (a.gruppen.empty()) return t("Keine Freeze Frames");
    std::string text =
        sprache::tn(static_cast<std::int64_t>(a.gruppen.size()), "{n} Stelle", "{n} Stellen");
    std::int64_t fehlend = 0;
    bool ohne_wiederholung = false; // a jump or a flash frame, which repeat nothing
    for (const erkennung::FreezeGruppe& g : a.gruppen) {
        if (g.art == erkennung::Art::sprung) fehlend += g.fehlend;
        ohne_wiederholung =
            ohne_wiederholung || g.art == erkennung::Art::sprung || g.art == erkennung::Art::blitz;
    }
    // "0 repeated frames" would only confuse beside spots that are no repeats.
    if (const std::int64_t wiederholt = a.wiederholte_frames();
        wiederholt > 0 || !ohne_wiederholung)
        text += ", " + sprache::tn(wiederholt, "{n} wiederholter Frame", "{n} wiederholte Frames");
    if (fehlend > 0)
        text += ", " + sprache::tn(fehlend, "{n} fehlender Frame", "{n} fehlende Frames");
    return text;
}

std::string lauf_zusammenfassung(std::span<const StandPtr> staende) {
    std::int64_t freeze = 0, fehler = 0, beschaedigt = 0;
    for (const StandPtr& e : staende) {
        const Status status = e->status();
        freeze += status == Status::freeze;
        fehler += status == Status::fehler;
        beschaedigt += status == Status::beschaedigt;
    }
    std::string text = sprache::tn(static_cast<std::int64_t>(staende.size()), "{n} Datei geprüft",
                                   "{n} Dateien geprüft") +
                       " · " + t("{n} mit Freeze Frames", {{"n", freeze}});
    if (beschaedigt > 0) text += " · " + t("{n} beschädigt", {{"n", beschaedigt}});
    if (fehler > 0) text += " · " + t("{n} nicht lesbar", {{"n", fehler}});
    return text;
}

std::string timecode_quelle(const Stand& e) {
    if (!e.messung()) return {};
    if (e.tc_basis().aus_datei)
        return t("Timecode aus der Datei (Start {start})", {{"start", e.messung()->info.start_tc}});
    return t("kein Timecode in der Datei – gezählt ab 00:00:00:00");
}

std::string dauer_text(const Stand& e) {
    if (!e.messung()) return {};
    const auto frames = static_cast<std::int64_t>(e.messung()->anzahl());
    return timecode::frames_zu_tc(frames, e.tc_basis().fps_nominal, false);
}

std::string dauer_text(const Stand& e, const erkennung::FreezeGruppe& stelle) {
    return timecode::sekunden_text(e.dauer_gruppe(stelle));
}

namespace {

// The German text of a kind of spot: the key of its translation, in this one place.
std::string_view art_deutsch(erkennung::Art art) {
    switch (art) {
    case erkennung::Art::doppelt:
        return n_("Doppelter Frame");
    case erkennung::Art::freeze:
        return n_("Freeze");
    case erkennung::Art::standbild:
        return n_("Standbild");
    case erkennung::Art::teilweise:
        return n_("Teilweiser Freeze");
    case erkennung::Art::sprung:
        return n_("Fehlender Frame");
    case erkennung::Art::blitz:
        return n_("Flash-Frame");
    case erkennung::Art::schwarz:
        break;
    }
    return n_("Schwarzbild");
}

} // namespace

std::string art_name(erkennung::Art art) {
    return t(art_deutsch(art));
}

std::string art_text(const erkennung::FreezeGruppe& gruppe) {
    std::string art = art_name(gruppe.art);
    if (gruppe.muster == 0) return art;
    return t("{art} · Muster {nummer}", {{"art", art}, {"nummer", gruppe.muster}});
}

std::vector<Anzeigestelle> anzeigestellen(const Stand& e,
                                          const std::vector<erkennung::FreezeGruppe>& stellen) {
    std::vector<Anzeigestelle> liste;
    liste.reserve(stellen.size());
    for (const erkennung::FreezeGruppe& g : stellen) {
        Anzeigestelle s;
        s.nummer = static_cast<std::int64_t>(liste.size()) + 1;
        s.gruppe = g;
        s.art = art_text(g);
        s.start_tc = e.tc(g.start);
        s.ende_tc = e.tc(g.ende);
        s.frames = frames_der_stelle(g);
        s.dauer = dauer_text(e, g);
        s.abweichung = zahl(g.abweichung);
        liste.push_back(std::move(s));
    }
    return liste;
}

} // namespace rwt::analyse
