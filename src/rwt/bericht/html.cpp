// The HTML report: one self-contained page with an inline style sheet, embedded preview pictures
// and an inline change chart per file, so that it can be mailed or archived alone.
#include "rwt/bericht/bericht.h"

#include "rwt/basis/parallel.h"

#include "rwt/analyse/anzeige.h"
#include "rwt/behebung/behebung.h"
#include "rwt/bericht/intern.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/sprache.h"
#include "rwt/video/dateien.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace rwt::bericht {

using erkennung::Stelle;
using sprache::t;
using sprache::tn;

namespace {

// The style sheet around what the table of kinds gives: each look's colour as a variable in both
// schemes, its band in the chart and its mark in the spot table.
constexpr std::string_view CSS_ANFANG = R"(
:root { --grund:#f6f7f9; --karte:white; --text:#1d2330; --leise:#5f6b7a; --linie:#dde2e8; --ok:#1f8a4c; )";
// Finishes the light :root block that CSS_ANFANG left open, then opens the dark one and stops
// inside it, so that the dark look colours can be put in right after it.
constexpr std::string_view CSS_DUNKEL = R"(--fehler:#8a5a00; --akzent:#2463b6; }
@media (prefers-color-scheme: dark) { :root { --grund:#15181d; --karte:#1f242b; --text:#e6e9ee; --leise:#9aa5b3; --linie:#333b45; --ok:#4cc27a; )";
// The two closing braces after the fixed dark colours end the dark :root and its media query. The
// piece stops among the chart rules, where the generated bands and table marks follow.
constexpr std::string_view CSS_MITTE = R"(--fehler:#e0a93a; --akzent:#6aa6ff; } }
* { box-sizing:border-box; }
body { margin:0; background:var(--grund); color:var(--text); font:15px/1.45 -apple-system, "Segoe UI", system-ui, sans-serif; }
main { max-width:1100px; margin:0 auto; padding:24px 16px 48px; }
h1 { font-size:24px; margin:0 0 4px; }
h2 { font-size:18px; margin:0; word-break:break-all; }
.leise { color:var(--leise); }
.klein { font-size:13px; }
.karte { background:var(--karte); border:1px solid var(--linie); border-radius:10px; padding:16px 18px; margin:16px 0; }
table { border-collapse:collapse; width:100%; }
th, td { text-align:left; padding:6px 8px; border-bottom:1px solid var(--linie); vertical-align:middle; }
th { font-size:12px; text-transform:uppercase; letter-spacing:.04em; color:var(--leise); font-weight:600; }
td.zahl, th.zahl { text-align:right; font-variant-numeric:tabular-nums; }
.tc { font-family:ui-monospace, "SF Mono", Menlo, Consolas, monospace; white-space:nowrap; }
.marke { display:inline-block; padding:1px 8px; border-radius:12px; font-size:13px; font-weight:600; overflow-wrap:anywhere; -webkit-print-color-adjust:exact; print-color-adjust:exact; }
.marke.ok { color:var(--ok); border:1px solid var(--ok); }
.marke.freeze { color:white; background:var(--freeze); }
.marke.fehler { color:var(--fehler); border:1px solid var(--fehler); }
.marke.beschaedigt { color:var(--karte); background:var(--fehler); }
.hinweis { border-left:3px solid var(--akzent); padding:4px 10px; margin:8px 0; }
svg.diagramm { width:100%; height:170px; display:block; margin:10px 0 4px; -webkit-print-color-adjust:exact; print-color-adjust:exact; }
svg .linie { fill:none; stroke:var(--akzent); stroke-width:1; }
svg .schwelle { fill:none; stroke:var(--leise); stroke-width:1; stroke-dasharray:4 3; }
)";
// Scrolling inside a card is limited to the screen, as paper cannot be scrolled. In print a card
// is kept on one page where possible.
constexpr std::string_view CSS_ENDE = R"(svg .gitter { stroke:var(--linie); stroke-width:1; }
svg .achse { fill:var(--leise); font-size:11px; }
img.vorschau { max-width:192px; max-height:108px; width:auto; height:auto; border-radius:4px; display:block; background:#000; }
a { color:var(--akzent); }
details.behebung { border:1px solid var(--linie); border-radius:8px; padding:8px 12px; margin:10px 0 0; }
details.behebung summary { cursor:pointer; }
details.behebung h4 { margin:12px 0 4px; font-size:14px; }
details.behebung ol { margin:0; padding-left:22px; }
details.behebung li { margin:4px 0; }
.zwei { display:grid; grid-template-columns:1fr 1fr; gap:18px; }
@media (max-width: 760px) { .zwei { grid-template-columns:1fr; } }
@media screen { .karte { overflow-x:auto; } }
pre.ausdruck { white-space:pre-wrap; word-break:break-all; font:12px/1.4 ui-monospace, "SF Mono", Menlo, Consolas, monospace; background:var(--grund); border:1px solid var(--linie); border-radius:6px; padding:8px 10px; }
@media print { body { background:white; } .karte { break-inside:avoid; border-color:#ccc; } }
)";

// Builds the sheet by walking the looks three times: once for the light variables, once for the
// dark ones and once for the rules that use them. The class name of a look serves as CSS class and
// as variable name and goes in as it is, so it must be a valid CSS identifier.
std::string stilvorlage() {
    // Looks are told apart by address, not by content: kinds share one only if their entries refer
    // to the same object. The pointers are used after the loop, so the entries from arten() must
    // outlive it.
    std::vector<const erkennung::Aussehen*> aussehen; // each look once, in the order of the kinds
    for (const erkennung::Arteintrag& art : erkennung::arten())
        if (std::find(aussehen.begin(), aussehen.end(), &art.aussehen) == aussehen.end())
            aussehen.push_back(&art.aussehen);
    // Both schemes test the light colour, so they define the same set of variables; a look with
    // only a dark colour gets none. The fixed badge rule .marke.freeze reads var(--freeze), which
    // exists only if a look of class "freeze" has a light colour.
    const auto variablen = [&aussehen](bool dunkel) {
        std::string text;
        for (const erkennung::Aussehen* a : aussehen)
            if (!a->html.hell.empty())
                text += "--" + std::string(a->klasse) + ":" +
                        std::string(dunkel ? a->html.dunkel : a->html.hell) + "; ";
        return text;
    };
    std::string baender, tabelle;
    for (const erkennung::Aussehen* a : aussehen) {
        const std::string klasse(a->klasse);
        // A look without a colour of its own takes the quiet text's.
        const std::string farbe = "var(--" + (a->html.hell.empty() ? "leise" : klasse) + ")";
        // For a look of class "freeze" with its own colour this gives "svg .freeze {
        // fill:var(--freeze); opacity:…; }". Because the rule names the variable and not the
        // colour, one rule serves the light and the dark scheme.
        baender += "svg ." + klasse + " { fill:" + farbe +
                   "; opacity:" + std::string(a->band_deckkraft) + "; }\n";
        // The selectors must fit what stellentabelle writes: it puts the class on the tr for zeile
        // and on the td of the kind for zelle. A look with keine gets a band rule but no table
        // rule.
        switch (a->tabelle) {
        case erkennung::Hervorhebung::zeile:
            tabelle += "tr." + klasse + " td { color:" + farbe + "; }\n";
            break;
        case erkennung::Hervorhebung::zelle:
            tabelle += "td." + klasse + " { color:" + farbe + "; font-weight:600; }\n";
            break;
        case erkennung::Hervorhebung::keine:
            break;
        }
    }
    // The fixed pieces are no complete style sheets by themselves; blocks opened in one are closed
    // in the next, so this order must be kept.
    return std::string(CSS_ANFANG) + variablen(false) + std::string(CSS_DUNKEL) + variablen(true) +
           std::string(CSS_MITTE) + baender + tabelle + std::string(CSS_ENDE);
}

} // namespace

// The sheet is put together at the first call and kept in a static string, which later calls
// share. That is also what keeps the returned view valid after the function ends.
std::string_view _css() {
    static const std::string css = stilvorlage();
    return css;
}

namespace {

// Date and time of the page's stamp and title.
struct Stempel {
    std::string datum;
    // Hours and minutes as "HH:MM", the same in every language.
    std::string zeit;
};

// std::tm counts years from 1900 and months from 0, while chrono counts months from 1: tm_year 125
// and tm_mon 0 become January 2025. The date is put into words by the language unit.
Stempel stempel(Zeitpunkt jetzt) {
    const std::tm lokal = intern::lokal(jetzt);
    const std::chrono::year_month_day tag{
        std::chrono::year{lokal.tm_year + 1900},
        std::chrono::month{static_cast<unsigned>(lokal.tm_mon + 1)},
        std::chrono::day{static_cast<unsigned>(lokal.tm_mday)}};
    char zeit[32];
    std::snprintf(zeit, sizeof zeit, "%02d:%02d", lokal.tm_hour, lokal.tm_min);
    return {sprache::datum(tag), zeit};
}

// `namen`: the display name of each file, told apart where file names repeat. Skipped folders
// follow the files with their whole path, as they have no card of their own.
void zusammenfassungskarte(std::string& html, const std::vector<analyse::StandPtr>& ergebnisse,
                           const std::vector<std::string>& namen,
                           const Uebersprungen& uebersprungen) {
    // The text is collected unescaped and masked once when it goes into the page; masking the
    // parts here as well would show character references to the reader.
    std::string zusammenfassung = analyse::lauf_zusammenfassung(ergebnisse);
    if (!uebersprungen.empty())
        zusammenfassung += " · " + t("Ordner nicht lesbar, übersprungen: {n}",
                                     {{"n", static_cast<std::int64_t>(uebersprungen.size())}});
    html += "<div class=\"karte\"><p><strong>" + _maskiere(zusammenfassung) +
            "</strong></p><table><tr><th>" + t("Datei") + "</th><th>" + t("Format") +
            "</th><th class=\"zahl\">" + t("Dauer") + "</th><th>" + t("Ergebnis") + "</th></tr>";
    // ergebnisse and namen must have the same length and order. The index also forms the link
    // target: row 2 points to "#datei2", the id that dateikarte gives the card of the same file.
    for (std::size_t i = 0; i < ergebnisse.size(); ++i) {
        const analyse::Stand& e = *ergebnisse[i];
        // format_text is asked for only with a measurement at hand, as in dateikarte; otherwise
        // the cell stays empty. Duration and badge are written in either case.
        const bool gemessen = e.messung() != nullptr;
        html += "<tr><td><a href=\"#datei" + std::to_string(i) + "\">" +
                intern::name_html(namen[i]) + "</a></td><td class=\"klein\">" +
                (gemessen ? _maskiere(format_text(e)) : "") + "</td><td class=\"zahl tc\">" +
                _maskiere(analyse::dauer_text(e)) + "</td><td>" + _marke(e) + "</td></tr>";
    }
    for (const video::UnlesbarerOrdner& ordner : uebersprungen)
        html += "<tr><td>" + intern::name_html(ordner.pfad) +
                "</td><td></td><td></td><td><span class=\"marke fehler\">" +
                _maskiere(intern::uebersprungen_text(ordner)) + "</span></td></tr>";
    html += "</table></div>";
}

// The spot table and the note on spots whose preview was not loaded.
void stellentabelle(std::string& html, const analyse::Stand& e, const analyse::DateiErgebnis& datei,
                    const std::vector<analyse::Anzeigestelle>& stellen) {
    // The pictures are keyed by the first frame of their spot. The map is held here for the whole
    // function, since the lookups below use iterators into it.
    const std::map<std::int64_t, analyse::Bild> alle = datei.vorschau_alle();
    // The halved pictures of the spots shown, made on every processor: a dense pattern brings
    // hundreds.
    std::vector<std::pair<std::int64_t, analyse::Bild>> gezeigt;
    // A spot can lack an entry, or have one with an empty picture; both are passed over, so that
    // every element of gezeigt can be dereferenced in the parallel step. Spots without a picture
    // are counted later, while the rows are written.
    for (const analyse::Anzeigestelle& s : stellen)
        if (const auto bild = alle.find(s.gruppe.start); bild != alle.end() && bild->second)
            gezeigt.emplace_back(*bild);
    // Sized before the parallel step, so that each task writes only its own element and needs no
    // lock. The vector must not grow afterwards, because bilder keeps pointers to its elements.
    std::vector<png::Bytes> halb(gezeigt.size());
    fuer_alle_parallel(gezeigt.size(),
                       [&](std::size_t i) { halb[i] = _bericht_vorschau(*gezeigt[i].second); });
    // Leads from the first frame of a spot to its halved picture, for the lookup in the row loop.
    // It owns nothing and is valid only as long as halb is.
    std::map<std::int64_t, const png::Bytes*> bilder;
    for (std::size_t i = 0; i < gezeigt.size(); ++i)
        bilder.emplace(gezeigt[i].first, &halb[i]);
    html += "<table style=\"margin-top:12px\"><tr><th>" + t("Nr") + "</th><th>" + t("Bild") +
            "</th><th>" + t("Art") + "</th><th>" + t("Start-TC") + "</th><th>" + t("Ende-TC") +
            "</th><th class=\"zahl\">" + t("Frames") + "</th><th class=\"zahl\">" + t("Dauer") +
            "</th><th class=\"zahl\">" + t("Abweichung") + "</th><th>" + t("Ursache (vermutlich)") +
            "</th></tr>";
    std::int64_t ohne_bild = 0;
    for (const analyse::Anzeigestelle& s : stellen) {
        const Stelle& g = s.gruppe;
        // A look marks out a whole row (stills) or the kind's cell (jumps, flash frames) in its
        // colour, as the chart draws it.
        const erkennung::Aussehen& aussehen = erkennung::eintrag(g.art).aussehen;
        // The leading space lets the attribute follow the tag name directly: "<tr" + klasse + ">"
        // becomes <tr class="freeze">.
        const std::string klasse = " class=\"" + std::string(aussehen.klasse) + "\"";
        const bool zeile = aussehen.tabelle == erkennung::Hervorhebung::zeile;
        const bool zelle = aussehen.tabelle == erkennung::Hervorhebung::zelle;
        html += zeile ? "<tr" + klasse + ">" : "<tr>";
        html += "<td class=\"zahl\">" + std::to_string(s.nummer) + "</td><td>";
        // The picture goes into the page as a data address, so no second file is needed. The
        // lookup uses the internal frame index g.start, while the alternative text shows the
        // number that frame_nr makes of it.
        if (const auto bild = bilder.find(g.start); bild != bilder.end()) {
            html += "<img class=\"vorschau\" alt=\"Frame " + std::to_string(e.frame_nr(g.start)) +
                    "\" src=\"data:image/png;base64," + _base64(*bild->second) + "\">";
        } else {
            // Counts every row left without a picture, whatever the reason; the note below the
            // table is worded from this number.
            ++ohne_bild;
        }
        // The deviation column keeps two decimals, so that its numbers line up.
        html += "</td><td" + (zelle ? klasse : std::string()) + ">" + _maskiere(s.art) +
                "</td><td class=\"tc\">" + _maskiere(s.start_tc) + "</td><td class=\"tc\">" +
                _maskiere(s.ende_tc) + "</td><td class=\"zahl\">" + std::to_string(s.frames) +
                "</td><td class=\"zahl\">" + _maskiere(s.dauer) + "</td><td class=\"zahl\">" +
                _maskiere(_zahl(g.abweichung, 2));
        if (g.bit_identisch)
            html += " <span class=\"leise klein\">(" + t("bit-identisch") + ")</span>";
        html += "</td><td class=\"klein\">" + _maskiere(s.ursache) + "</td></tr>";
    }
    html += "</table>";
    // With every picture in place no note is written. Otherwise tn chooses the singular or plural
    // sentence by the count: 1 gives "Stelle", 3 gives "Stellen".
    if (ohne_bild == 0) return;
    // The limit is named unless the pictures were refused because the file is no longer the one
    // measured.
    const std::string grund =
        datei.datei_veraendert()
            ? tn(ohne_bild,
                 "{n} Stelle ohne Vorschaubild – die Datei wurde seit der Analyse verändert.",
                 "{n} Stellen ohne Vorschaubild – die Datei wurde seit der Analyse verändert.")
            : tn(ohne_bild,
                 "{n} Stelle ohne Vorschaubild – Vorschaubilder gibt es für bis zu {grenze} "
                 "Stellen je Datei.",
                 "{n} Stellen ohne Vorschaubild – Vorschaubilder gibt es für bis zu {grenze} "
                 "Stellen je Datei.",
                 {{"grenze", analyse::VORSCHAU_HOECHSTENS}});
    html += "<p class=\"leise klein\">" + _maskiere(grund) + "</p>";
}

// Each step is masked here, so callers pass plain text. No steps give an empty but well-formed
// list.
std::string liste(const std::vector<std::string>& schritte) {
    std::string html = "<ol>";
    for (const std::string& schritt : schritte)
        html += "<li>" + _maskiere(schritt) + "</li>";
    return html + "</ol>";
}

// The remedy block for a plan; the expression is left out when only stills are listed.
std::string behebung_html(const analyse::Stand& e, const std::vector<behebung::Behebung>& plan,
                          bool nur_standbilder) {
    // Returns before the heading, so that a file without a plan gets neither an empty section nor
    // the closing timecode note, and callers can append the result without a check.
    if (plan.empty()) return "";
    std::string html =
        "<h3 style=\"margin:18px 0 0;font-size:15px\">" + t("Ursache und Behebung") + "</h3>";
    for (const behebung::Behebung& b : plan) {
        html += "<details class=\"behebung\"><summary><strong>" + _maskiere(b.titel) +
                "</strong> · " + _maskiere(behebung::stellen_text(b.stellen)) + "</summary><p>" +
                _maskiere(b.ursache) + "</p><div class=\"zwei\"><div><h4>Premiere Pro</h4>" +
                liste(b.premiere) + "</div><div><h4>After Effects</h4>" + liste(b.after_effects) +
                "</div></div></details>";
    }
    // The expression is made from the whole snapshot and not from the plan, which is why its
    // summary speaks of all spots of the file. Without a value there is no block.
    if (const std::optional<std::string> ausdruck = behebung::ae_ausdruck(e);
        ausdruck && !nur_standbilder)
        // The summary carries its own markup; its translations are fixed texts.
        html += "<details class=\"behebung\"><summary>" +
                t("<strong>After-Effects-Ausdruck</strong> für die Zeitverzerrung – alle Stellen "
                  "dieser Datei") +
                "</summary><pre class=\"ausdruck\">" + _maskiere(*ausdruck) + "</pre></details>";
    html += "<p class=\"leise klein\">" + _maskiere(behebung::hinweis_timecode()) + "</p>";
    return html;
}

// Writes one file's card. Everything but the spot table's pictures, and whether the file has
// changed since, is read from the snapshot e; datei is passed on for those two alone. Both must
// belong to the same file.
void dateikarte(std::string& html, const analyse::DateiErgebnis& datei, const analyse::Stand& e,
                std::size_t i, const std::string& name,
                const erkennung::Einstellungen& einstellungen) {
    // One flag goes to the hints, the chart, the legend and the spot list, so that stills are
    // shown in all of them or in none.
    const bool standbilder = einstellungen.standbilder_zeigen;
    // The id is the target of the links in the summary table and must be formed from the same
    // index.
    html += "<section class=\"karte\" id=\"datei" + std::to_string(i) + "\"><h2>" +
            intern::name_html(name) + "</h2><div class=\"leise klein\">" +
            intern::name_html(e.pfad()) + "</div>";
    // Without a measurement the card ends with the badge alone. The return is needed because the
    // lines below dereference e.messung(), and the section has to be closed here, as the end of
    // the function is not reached.
    if (!e.messung()) {
        html += "<p>" + _marke(e) + "</p></section>";
        return;
    }
    html += "<p class=\"klein\">" + _maskiere(format_text(e)) + " · " + t("Dauer") +
            " <span class=\"tc\">" + _maskiere(analyse::dauer_text(e)) + "</span> · " +
            std::to_string(e.messung()->anzahl()) + " Frames · " +
            _maskiere(analyse::timecode_quelle(e)) + "</p><p>" + _marke(e) + "</p>";
    for (const std::string& hinweis : e.hinweise(standbilder))
        html += "<div class=\"hinweis klein\">" + _maskiere(hinweis) + "</div>";
    html += diagramm_svg(e, 960, 170, standbilder);
    html += "<div class=\"leise klein\">" +
            (standbilder ? t("Blau: Bildänderung von Frame zu Frame (logarithmisch). Gestrichelt: "
                             "Meldegrenze. Rot: Freeze Frames, grau: Standbilder.")
                         : t("Blau: Bildänderung von Frame zu Frame (logarithmisch). Gestrichelt: "
                             "Meldegrenze. Rot: Freeze Frames."));
    // The colours of the kinds a file has, so that the legend of every other file stays short;
    // each look is named once.
    const std::vector<Stelle> gezeigt = e.stellen(standbilder);
    // Repeats are found by the legend text, unlike in the style sheet, where the address of the
    // look counts. Two looks with equal text therefore get one sentence. The untranslated text is
    // compared and translated only on output.
    std::vector<std::string_view> legende;
    // Going through the table of kinds and not through the spots keeps the sentences in the same
    // order in every card, whatever order the spots have.
    for (const erkennung::Arteintrag& art : erkennung::arten()) {
        const std::string_view text = art.aussehen.legende;
        if (!text.empty() && std::find(legende.begin(), legende.end(), text) == legende.end() &&
            std::any_of(gezeigt.begin(), gezeigt.end(),
                        [&art](const Stelle& g) { return g.art == art.art; })) {
            legende.push_back(text);
            html += " " + t(text);
        }
    }
    html += "</div>";
    // One plan serves the table's cause column and the remedy block.
    const behebung::Stellenanzeige anzeige = behebung::stellenanzeige(e, standbilder);
    // A file without spots to show gets neither table nor remedy. The check also matters for
    // all_of below, which is true for an empty list and would call such a file one of stills only.
    if (!anzeige.stellen.empty()) {
        stellentabelle(html, e, datei, anzeige.stellen);
        const bool nur_standbilder =
            std::all_of(anzeige.stellen.begin(), anzeige.stellen.end(),
                        [](const analyse::Anzeigestelle& s) { return s.gruppe.standbild(); });
        html += behebung_html(e, anzeige.plan, nur_standbilder);
    }
    html += "</section>";
}

} // namespace

std::string _marke(const analyse::Stand& e) {
    // An unanalysed file shares the badge of an unreadable one.
    const analyse::Status status = e.status();
    // The names are those of the .marke rules in the style sheet. Every status other than the
    // three named falls through to "fehler", so a new status looks like an error until it is given
    // a class here and a rule there.
    const char* klasse = status == analyse::Status::ok            ? "ok"
                         : status == analyse::Status::freeze      ? "freeze"
                         : status == analyse::Status::beschaedigt ? "beschaedigt"
                                                                  : "fehler";
    return std::string("<span class=\"marke ") + klasse + "\">" + _maskiere(e.ergebnistext()) +
           "</span>";
}

// Makes its own plan from the spots passed in, whereas dateikarte reuses the plan it already has
// for the table. Whether the expression is left out is decided from the same spots.
std::string _behebung_html(const analyse::Stand& e, const std::vector<Stelle>& stellen) {
    const bool nur_standbilder =
        std::all_of(stellen.begin(), stellen.end(), [](const Stelle& g) { return g.standbild(); });
    return behebung_html(e, behebung::fuer_datei(e, stellen), nur_standbilder);
}

// Builds the page in one string from top to bottom: head with the style sheet, summary table, one
// card per file, explanations, footer. The helpers append to that string, so the order of the
// calls is the order on the page.
std::string als_html(const Ergebnisse& ergebnisse, const erkennung::Einstellungen& einstellungen,
                     Zeitpunkt jetzt, const Uebersprungen& uebersprungen) {
    // Converted once, so that the title and the line under the heading show the same date and
    // time.
    const Stempel zeit = stempel(jetzt);
    const std::string titel = t("Freeze-Frame-Bericht");
    const std::string produkt = std::string(NAME) + " " + std::string(VERSION);
    const std::string seite(PRODUKTSEITE);
    const std::size_t schema = seite.rfind("//");

    std::string html;
    // Only a starting size that saves the first reallocations; embedded pictures make the string
    // grow past it as needed.
    html.reserve(64 * 1024);
    html += "<!DOCTYPE html><html lang=\"" + sprache::aktuell() +
            "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
            "content=\"width=device-width, initial-scale=1\"><title>" +
            _maskiere(titel + " " + zeit.datum + " " + zeit.zeit) + "</title><style>";
    html += _css();
    html += "</style></head><body><main><h1>" + titel + "</h1><div class=\"leise\">" +
            _maskiere(t("{datum}, {zeit} Uhr", {{"datum", zeit.datum}, {"zeit", zeit.zeit}}) +
                      " · " + produkt) +
            "</div><div class=\"leise klein\">" + _maskiere(_einstellungen_text(einstellungen)) +
            "</div>";
    // Element i belongs to ergebnisse[i]. Summary, cards and closing explanations all read these
    // snapshots, so their numbers agree even if a file is evaluated anew meanwhile.
    const std::vector<analyse::StandPtr> staende = intern::staende(ergebnisse);
    // The paths are collected first because repeated file names can only be noticed with the whole
    // list in view. The names come back in the order of the paths and are used by the same index.
    std::vector<std::string> pfade;
    pfade.reserve(staende.size());
    for (const analyse::StandPtr& e : staende)
        pfade.push_back(e->pfad());
    const std::vector<std::string> namen = video::anzeigenamen(pfade);
    zusammenfassungskarte(html, staende, namen, uebersprungen);
    // Results, snapshots and names run in parallel here; the index also becomes the card's id,
    // which the summary has already linked to.
    for (std::size_t i = 0; i < ergebnisse.size(); ++i)
        dateikarte(html, *ergebnisse[i], *staende[i], i, namen[i], einstellungen);
    html += "<p class=\"leise klein\">" +
            t("Freeze Frame = sichtbarer Ruckler: ein oder zwei wiederholte Frames in bewegtem "
              "Bild. Standfotos, Grafiken, ruhige Einstellungen und Schwarzblenden gelten als "
              "Standbild und zählen nicht. Abweichung: 0 = identisch.");
    // The two kinds that are no repeats are explained only where a run has them.
    const bool andere_arten =
        std::any_of(staende.begin(), staende.end(), [](const analyse::StandPtr& e) {
            // A file without an evaluation has nothing to look through, so a is tested before it
            // is dereferenced. The groups are read directly and not through stellen(), so the
            // setting for stills plays no part.
            const auto& a = e->auswertung();
            return a && std::any_of(a->gruppen.begin(), a->gruppen.end(), [](const Stelle& g) {
                       return !erkennung::eintrag(g.art).wiederholt;
                   });
        });
    if (andere_arten)
        html += " " + t("Fehlender Frame = das Bild springt: ein oder zwei Frames fehlen in "
                        "bewegtem Bild. Flash-Frame = ein oder zwei Frames zwischen zwei "
                        "Einstellungen, die zu keiner von beiden gehören.");
    // The script opens every details block just before printing, because a closed one would put
    // only its summary on paper and the remedies would be missing there.
    html += "</p><p class=\"leise klein\">" +
            _maskiere(produkt + " · " + std::string(COPYRIGHT) + " · ") + "<a href=\"" +
            _maskiere(seite) + "\">" +
            _maskiere(schema == std::string::npos ? seite : seite.substr(schema + 2)) +
            "</a></p><script>addEventListener('beforeprint', () => "
            "document.querySelectorAll('details').forEach(d => d.open = true));</script>"
            "</main></body></html>";
    return html;
}

} // namespace rwt::bericht
