/*
 * Carries out the window's longer work: analysing files, loading previews and fetching the
 * pictures of a report. Results and progress go as messages into `g.meldungen`, and failures are
 * logged along the way. A counter under `arbeit_sperre_` tells a waiting caller when the counted
 * analysis work has ended; previews and reports do not touch it here.
 */
#include "oberflaeche/arbeit.h"

#include "oberflaeche/plattform.h"
#include "oberflaeche/protokoll.h"
#include "rwt/analyse/analyse.h"
#include "rwt/sprache/sprache.h"

#include <exception>
#include <utility>
#include <variant>

namespace rwt::oberflaeche {

void Geteilt::arbeit_beginnt() {
    std::lock_guard sperre(arbeit_sperre_);
    ++arbeiten_;
}

void Geteilt::arbeit_endet() {
    {
        std::lock_guard sperre(arbeit_sperre_);
        --arbeiten_;
    }
    arbeit_zu_ende_.notify_all();
}

// True as soon as the count is zero, at once if nothing runs; false if the time runs out first.
// With two runs counted, the first end leaves 1 and the wait goes on.
bool Geteilt::warte_auf_arbeit(std::chrono::milliseconds hoechstens) {
    std::unique_lock sperre(arbeit_sperre_);
    return arbeit_zu_ende_.wait_for(sperre, hoechstens, [this] { return arbeiten_ <= 0; });
}

// Only lowers the count at its end, so `arbeit_beginnt` must have been called for this run
// beforehand.
void arbeite(Geteilt& g, const erkennung::Einstellungen& einstellungen,
             std::vector<lauf::Auftrag> auftraege, const lauf::Abbruch& lauf) {
    const lauf::Laufoptionen optionen{
        .einstellungen = einstellungen,
        // A spot's picture shows as soon as it is chosen.
        .bilder_vorhalten = g.bilder_vorhalten.load(),
        .bei_ausnahme = [](const std::string& pfad, std::exception_ptr fehler) {
            // An exception becomes a result carrying the error, so the file still gets an entry.
            const Fehlerangabe angabe = beschreibe(fehler);
            _protokolliere(angabe.art, angabe.meldung, {"Analyse", pfad});
            return std::make_shared<analyse::DateiErgebnis>(
                pfad, nullptr, analyse::unerwarteter_fehler(angabe.art, angabe.meldung));
        }};
    im_hintergrund(
        [&] {
            lauf::fuehre_aus(std::move(auftraege), optionen, lauf, [&g](lauf::Ereignis ereignis) {
                std::visit([&g](auto&& e) { g.meldungen.lege(std::move(e)); }, std::move(ereignis));
            });
        },
        "Analyse");
    g.arbeit_endet();
}

void vorschau_schleife(Geteilt& g) {
    while (!g.beenden->abgebrochen()) {
        VorschauAuftrag auftrag = g.vorschau_auftraege.warte();
        // The end may have been requested while `warte` was blocking.
        if (g.beenden->abgebrochen()) break;
        if (!auftrag.ergebnis) continue;
        lauf::Vorschaustand stand;
        im_hintergrund(
            [&] {
                stand =
                    lauf::lade_vorschau(*auftrag.ergebnis, auftrag.standbilder, *auftrag.abbruch);
                if (!stand.fehler.empty())
                    _protokolliere("Vorschau", stand.fehler, {"Vorschau", auftrag.ergebnis->pfad});
            },
            "Vorschau");
        // Sent even when loading failed; `stand` then carries the error text.
        g.meldungen.lege(meldung::Vorschau{auftrag.zeile, auftrag.ergebnis, std::move(stand)});
    }
}

void bericht_vorbereiten(Geteilt& g, meldung::Bericht bericht, const lauf::Abbruch& abbruch) {
    bool vollstaendig = false;
    im_hintergrund(
        [&] {
            vollstaendig = lauf::lade_berichtsbilder(
                bericht.ergebnisse, bericht.einstellungen.standbilder_zeigen, abbruch,
                [&g](int fertig, int gesamt) {
                    g.meldungen.lege(meldung::Berichtsstand{fertig, gesamt});
                },
                [](const analyse::DateiErgebnis& ergebnis, const std::string& fehler) {
                    _protokolliere("Vorschau", fehler, {"Bericht", ergebnis.pfad});
                });
        },
        "Bericht");
    // A cancel that comes after every picture has loaded leaves the report valid.
    bericht.abgebrochen = !vollstaendig && abbruch.abgebrochen();
    g.meldungen.lege(std::move(bericht));
}

} // namespace rwt::oberflaeche
