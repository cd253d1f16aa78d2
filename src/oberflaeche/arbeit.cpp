#include "oberflaeche/arbeit.h"

#include "oberflaeche/plattform.h"
#include "oberflaeche/protokoll.h"
#include "rwt/analyse/analyse.h"
#include "rwt/sprache/sprache.h"
#include "rwt/video/video.h"

#include <exception>
#include <optional>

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

bool Geteilt::warte_auf_arbeit(std::chrono::milliseconds hoechstens) {
    std::unique_lock sperre(arbeit_sperre_);
    return arbeit_zu_ende_.wait_for(sperre, hoechstens, [this] { return arbeiten_ <= 0; });
}

namespace {

void analysiere_auftraege(Geteilt& g, const erkennung::Einstellungen& einstellungen) {
    while (!g.abbruch) {
        const std::optional<ZeilenId> zeile = g.auftraege.nimm();
        if (!zeile) break;
        std::string pfad;
        {
            std::lock_guard sperre(g.pfade_sperre);
            const auto da = g.pfade.find(*zeile);
            if (da == g.pfade.end()) continue; // removed while it waited
            pfad = da->second;
        }
        g.meldungen.lege(meldung::Start{*zeile});
        analyse::ErgebnisPtr ergebnis;
        try {
            ergebnis = analyse::analysiere(
                pfad, einstellungen,
                [&g, z = *zeile](std::int64_t position, std::int64_t gesamt) {
                    g.meldungen.lege(meldung::Fortschritt{z, position, gesamt});
                },
                [&g, z = *zeile] { return g.abbruch.load() || g.abbruch_zeile.load() == z; },
                g.bilder_vorhalten.load()); // a spot's picture shows as soon as it is chosen
        } catch (const video::Abgebrochen&) {
            g.meldungen.lege(meldung::Abgebrochen{*zeile});
            if (g.abbruch) break;
            continue; // only this row was removed
        } catch (...) {
            const Fehlerangabe angabe = beschreibe(std::current_exception());
            _protokolliere(angabe.art, angabe.meldung, {"Analyse", pfad});
            ergebnis = std::make_shared<analyse::DateiErgebnis>(
                pfad, nullptr, analyse::unerwarteter_fehler(angabe.art, angabe.meldung));
        }
        g.meldungen.lege(meldung::Fertig{*zeile, std::move(ergebnis)});
    }
}

} // namespace

void arbeite(Geteilt& g, const erkennung::Einstellungen& einstellungen) {
    im_hintergrund([&] { analysiere_auftraege(g, einstellungen); }, "Analyse");
    g.meldungen.lege(meldung::Ende{});
    g.arbeit_endet();
}

void vorschau_schleife(Geteilt& g) {
    while (!g.beendet) {
        VorschauAuftrag auftrag = g.vorschau_auftraege.warte();
        if (g.beendet) break;
        if (!auftrag.ergebnis) continue;
        std::string grund;
        im_hintergrund(
            [&] {
                try {
                    const std::optional<std::string> fehler = analyse::lade_vorschau(
                        *auftrag.ergebnis, VORSCHAU_BREITE, VORSCHAU_HOEHE,
                        [&g] { return g.beendet.load(); }, analyse::VORSCHAU_HOECHSTENS,
                        auftrag.standbilder);
                    if (fehler) {
                        _protokolliere("Vorschau", *fehler, {"Vorschau", auftrag.ergebnis->pfad});
                        grund = *fehler;
                    }
                } catch (const video::Abgebrochen&) {
                    // The window is closing.
                }
            },
            "Vorschau");
        g.meldungen.lege(meldung::Vorschau{auftrag.zeile, auftrag.ergebnis, std::move(grund)});
    }
}

void bericht_vorbereiten(Geteilt& g, meldung::Bericht bericht,
                         std::shared_ptr<std::atomic<bool>> abbruch) {
    const auto abbrechen = [&g, &abbruch] { return g.beendet.load() || abbruch->load(); };
    const int gesamt = static_cast<int>(bericht.ergebnisse.size());
    im_hintergrund(
        [&] {
            int fertig = 0;
            for (const analyse::ErgebnisPtr& ergebnis : bericht.ergebnisse) {
                if (abbrechen()) break;
                g.meldungen.lege(meldung::Berichtsstand{fertig++, gesamt});
                try {
                    const std::optional<std::string> fehler = analyse::lade_vorschau(
                        *ergebnis, VORSCHAU_BREITE, VORSCHAU_HOEHE, abbrechen,
                        analyse::VORSCHAU_HOECHSTENS, bericht.einstellungen.standbilder_zeigen);
                    if (fehler) _protokolliere("Vorschau", *fehler, {"Bericht", ergebnis->pfad});
                } catch (const video::Abgebrochen&) {
                    break; // the window is closing
                }
            }
        },
        "Bericht");
    bericht.abgebrochen = abbruch->load();
    g.meldungen.lege(std::move(bericht));
}

} // namespace rwt::oberflaeche
