// The table of output formats and the two ways of writing from it.
#include "rwt/bericht/formate.h"

#include "rwt/basis/speichern.h"
#include "rwt/basis/text.h"
#include "rwt/bericht/marker.h"
#include "rwt/sprache/sprache.h"
#include "rwt/video/dateien.h"

namespace rwt::bericht {

using sprache::n_;

namespace {

// The writers for a whole run return exactly one entry and leave its third member, the reason for
// leaving a file out, empty, which marks the file as one to write.
std::vector<Ausgabedatei> html(const std::string& pfad, const Auftrag& a) {
    return {{pfad, als_html(a.ergebnisse, a.einstellungen, a.jetzt, a.uebersprungen), {}}};
}
std::vector<Ausgabedatei> csv(const std::string& pfad, const Auftrag& a) {
    return {{pfad, als_csv(a.ergebnisse, a.einstellungen, a.uebersprungen), {}}};
}
std::vector<Ausgabedatei> json(const std::string& pfad, const Auftrag& a) {
    return {{pfad, als_json(a.ergebnisse, a.einstellungen, a.jetzt, a.uebersprungen), {}}};
}
// Takes neither the skipped folders nor zeitleisten_start, which agrees with nach_timecode being
// false in its table entry.
std::vector<Ausgabedatei> xmeml(const std::string& pfad, const Auftrag& a) {
    return {{pfad, als_xmeml(a.ergebnisse, a.einstellungen), {}}};
}
std::vector<Ausgabedatei> fcpxml(const std::string& pfad, const Auftrag& a) {
    return {{pfad, als_fcpxml(a.ergebnisse, a.einstellungen), {}}};
}
// Gives edl a plain function with three parameters and a string result, whose address it can hand
// to _je_video.
std::string edl_text(const analyse::Stand& e, bool standbilder,
                     const std::optional<std::string>& start) {
    return als_edl(e, standbilder, start);
}
std::vector<Ausgabedatei> edl(const std::string& pfad, const Auftrag& a) {
    return _je_video(pfad, a, &edl_text);
}
std::vector<Ausgabedatei> locator(const std::string& pfad, const Auftrag& a) {
    return _je_video(pfad, a, &_locatorliste);
}

constexpr Gattung B = Gattung::bericht;
constexpr Gattung M = Gattung::marker;

// Reports first, in the order their options are listed; the markers in the order of the marker
// dialog, the format most programs read first.
const Ausgabeformat FORMATE[] = {
    {"html",
     B,
     "--html",
     {".html", ".htm"},
     n_("HTML-Bericht mit Vorschaubildern"),
     n_("HTML-Bericht mit Vorschaubildern schreiben"),
     true,
     false,
     false,
     &html},
    {"csv",
     B,
     "--csv",
     {".csv", ""},
     n_("CSV-Tabelle für Excel"),
     n_("CSV-Tabelle (für Excel) schreiben"),
     false,
     false,
     false,
     &csv},
    {"json",
     B,
     "--json",
     {".json", ""},
     "JSON",
     n_("JSON-Datei schreiben"),
     false,
     false,
     false,
     &json},
    {"xml",
     M,
     "",
     {".xml", ""},
     n_("XML für Premiere Pro und DaVinci Resolve"),
     "",
     false,
     false,
     false,
     &xmeml},
    {"fcpxml",
     M,
     "",
     {".fcpxml", ""},
     n_("FCPXML für Final Cut Pro"),
     "",
     false,
     false,
     false,
     &fcpxml},
    {"edl",
     M,
     "",
     {".edl", ""},
     n_("EDL mit Markern für DaVinci Resolve"),
     "",
     false,
     true,
     true,
     &edl},
    {"txt",
     M,
     "",
     {".txt", ""},
     n_("Locator-Liste für Media Composer"),
     "",
     false,
     true,
     true,
     &locator},
};

} // namespace

// The path is lowered once and compared with the lower-case table. An empty second extension has
// to be skipped, because every string ends with the empty one and the format would then claim any
// path. "Bericht.HTM" becomes "bericht.htm", misses ".html" and matches ".htm".
bool Ausgabeformat::erkennt(std::string_view pfad) const {
    const std::string klein = klein_ascii(pfad);
    for (std::string_view e : endungen)
        if (!e.empty() && klein.ends_with(e)) return true;
    return false;
}

std::span<const Ausgabeformat> ausgabeformate() {
    return FORMATE;
}

// The pointers lead into the static table, so the list owns nothing and its entries stay valid.
std::vector<const Ausgabeformat*> ausgabeformate(Gattung gattung) {
    std::vector<const Ausgabeformat*> liste;
    for (const Ausgabeformat& f : FORMATE)
        if (f.gattung == gattung) liste.push_back(&f);
    return liste;
}

// The dot is part of each extension, so "a.fcpxml" is not taken for ".xml": its last four
// characters are "pxml". The kind must match as well: "a.html" asked for with Gattung::marker
// gives nullptr.
const Ausgabeformat* format_nach_endung(std::string_view pfad, Gattung gattung) {
    for (const Ausgabeformat& f : FORMATE)
        if (f.gattung == gattung && f.erkennt(pfad)) return &f;
    return nullptr;
}

// Only the first extension of each format is listed, so the reports give ".html, .csv, .json"
// without ".htm".
std::string endungen_text(Gattung gattung) {
    std::string text;
    for (const Ausgabeformat* f : ausgabeformate(gattung))
        text += (text.empty() ? "" : ", ") + std::string(f->endung());
    return text;
}

std::vector<Ausgabedatei> ausgaben(const Ausgabeformat& format, const std::string& pfad,
                                   const Auftrag& auftrag) {
    return format.schreibe(pfad, auftrag);
}

// Does not look at ausgelassen, so a caller has to pass over entries that carry a reason.
void speichere(const Ausgabedatei& datei) {
    schreibe_atomar(video::als_pfad(datei.pfad), datei.text);
}

} // namespace rwt::bericht
