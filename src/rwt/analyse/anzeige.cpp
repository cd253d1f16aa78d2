/*
 * Turns evaluations and snapshots into the translated texts and records that listings, reports and
 * the window show. The functions keep no state and only read what they are given; a text depends
 * on its arguments and on the language in force when it is built. Summaries are computed from the
 * spots of an evaluation or the status of each snapshot, while anzeigestellen assembles one record
 * per spot by combining the smaller helpers here with the timecodes of the snapshot. Functions
 * that need the timecode base test for a measurement first, except for those dealing with spots,
 * where the caller must supply a snapshot that has one.
 */
#include "rwt/analyse/anzeige.h"

#include "rwt/basis/zahlen.h"
#include "rwt/sprache/sprache.h"
#include "rwt/timecode/timecode.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace rwt::analyse {

using sprache::t;

std::string zahl(double wert) {
    std::string text = fest(wert, 2);
    if (std::isfinite(wert)) {
        // Stops at the decimal point at the latest, so zeros of the whole part survive: "100.00"
        // becomes "100." and then "100", "2.50" becomes "2.5". Infinities and NaN have no decimals
        // to trim and skip this block.
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
        if (text == "-0") text = "0"; // a tiny negative value rounds to zero, shown unsigned
    }
    return sprache::dezimal(text);
}

std::string zusammenfassung(const erkennung::Auswertung& a) {
    // The early return also protects the loop below: without spots, `alle` would stay true for
    // every word and each would be appended with a count of 0.
    if (a.gruppen.empty()) return t("Keine Freeze Frames");
    std::string text =
        sprache::tn(static_cast<std::int64_t>(a.gruppen.size()), "{n} Stelle", "{n} Stellen");
    // What the spots count (repeated frames, missing frames), each word once in the order of the
    // kinds. A count of none is left out, unless every spot counts it: "0 repeated frames" would
    // only confuse beside spots that repeat nothing.
    std::vector<std::string_view> woerter;
    for (const erkennung::Arteintrag& art : erkennung::arten())
        if (!art.zaehlwort_eins.empty() &&
            std::find(woerter.begin(), woerter.end(), art.zaehlwort_eins) == woerter.end())
            woerter.push_back(art.zaehlwort_eins);
    for (const std::string_view wort : woerter) {
        std::int64_t summe = 0;
        bool alle = true;
        std::string_view viele;
        for (const erkennung::Stelle& g : a.gruppen) {
            const erkennung::Arteintrag& art = erkennung::eintrag(g.art);
            if (art.zaehlwort_eins != wort) {
                alle = false;
                continue;
            }
            viele = art.zaehlwort_viele;
            // Kinds that repeat add their repetitions, the others their missing frames. Two spots
            // with 3 and 4 repetitions add 7 under their word; a jump lacking 2 frames adds 2
            // under its own.
            summe += art.wiederholt ? g.wiederholungen() : g.fehlend;
        }
        // `viele` is set whenever this is reached: a word no spot uses has a sum of 0 and `alle`
        // false, as there is at least one spot.
        if (summe > 0 || alle) text += ", " + sprache::tn(summe, wort, viele);
    }
    return text;
}

std::string lauf_zusammenfassung(std::span<const StandPtr> staende) {
    std::int64_t mit_stellen = 0, fehler = 0, beschaedigt = 0;
    for (const StandPtr& e : staende) {
        const Status status = e->status();
        // Each comparison adds 0 or 1. Files that are `offen` or `ok` appear only in the total.
        mit_stellen += status == Status::freeze;
        fehler += status == Status::fehler;
        beschaedigt += status == Status::beschaedigt;
    }
    std::string text = sprache::tn(static_cast<std::int64_t>(staende.size()), "{n} Datei geprüft",
                                   "{n} Dateien geprüft") +
                       " · " + t("{n} mit Stellen", {{"n", mit_stellen}});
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

std::string dauer_text(const Stand& e, const erkennung::Stelle& stelle) {
    return timecode::sekunden_text(e.dauer_gruppe(stelle));
}

std::string art_name(erkennung::Art art) {
    return t(erkennung::eintrag(art).name);
}

std::string art_text(const erkennung::Stelle& gruppe) {
    std::string art = art_name(gruppe.art);
    // Pattern number 0 means the spot belongs to no pattern.
    if (gruppe.muster == 0) return art;
    return t("{art} · Muster {nummer}", {{"art", art}, {"nummer", gruppe.muster}});
}

std::vector<Anzeigestelle> anzeigestellen(const Stand& e,
                                          const std::vector<erkennung::Stelle>& stellen) {
    std::vector<Anzeigestelle> liste;
    liste.reserve(stellen.size());
    for (const erkennung::Stelle& g : stellen) {
        Anzeigestelle s;
        s.nummer = static_cast<std::int64_t>(liste.size()) + 1;
        s.gruppe = g;
        s.art = art_text(g);
        s.start_tc = e.tc(g.start);
        s.ende_tc = e.tc(g.ende);
        // For a jump this is the number of missing frames, so it need not match the span from
        // start_tc to ende_tc; the duration below follows the same rule.
        s.frames = frames_der_stelle(g);
        s.dauer = dauer_text(e, g);
        s.abweichung = zahl(g.abweichung);
        liste.push_back(std::move(s));
    }
    return liste;
}

} // namespace rwt::analyse
