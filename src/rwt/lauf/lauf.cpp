#include "rwt/lauf/lauf.h"

#include "rwt/lauf/reihe.h"
#include "rwt/video/video.h"
#include "rwt/video/vorschau.h"

#include <utility>

namespace rwt::lauf {

namespace {

// The stages of one job; one attempt per call. The result stays for the runner to judge.
class Stufen {
public:
    Stufen(const Laufoptionen& optionen, const Empfaenger& melde)
        : optionen_(optionen), melde_(melde) {}

    // Empty when the job was cancelled (it has said so).
    analyse::ErgebnisPtr bearbeite(const Auftrag& auftrag, bool erneut) {
        const Abbruch& abbruch = *auftrag.abbruch;
        if (abbruch.abgebrochen()) {
            melde_(ereignis::Abgebrochen{auftrag.id, erneut});
            return nullptr;
        }
        // A file that ran short and runs again gets decoders of one thread from now on, so that
        // it needs less than it did beside the others.
        if (erneut) video::begrenze_dekoder_threads(1);
        melde_(ereignis::Beginn{auftrag.id, erneut});
        try {
            analyse::ErgebnisPtr ergebnis = analyse::analysiere(
                auftrag.pfad, optionen_.einstellungen,
                [this, id = auftrag.id](std::int64_t position, std::int64_t gesamt) {
                    melde_(ereignis::Fortschritt{id, position, gesamt});
                },
                abbruch.frage(), optionen_.bilder_vorhalten);
            // A picture that cannot be made leaves its cell empty; the result stays as it is.
            if (optionen_.vorschau &&
                lade_vorschau(*ergebnis, optionen_.einstellungen.standbilder_zeigen, abbruch)
                    .abgebrochen)
                throw video::Abgebrochen();
            return ergebnis;
        } catch (const video::Abgebrochen&) {
            melde_(ereignis::Abgebrochen{auftrag.id, true});
            return nullptr;
        } catch (...) {
            if (!optionen_.bei_ausnahme) throw;
            return optionen_.bei_ausnahme(auftrag.pfad, std::current_exception());
        }
    }

private:
    const Laufoptionen& optionen_;
    const Empfaenger& melde_;
};

} // namespace

void fuehre_aus(std::vector<Auftrag> auftraege, const Laufoptionen& optionen, const Abbruch& lauf,
                const Empfaenger& melde) {
    for (Auftrag& auftrag : auftraege)
        if (!auftrag.abbruch) auftrag.abbruch = lauf.kind();
    Stufen stufen(optionen, melde);
    std::vector<analyse::ErgebnisPtr> ergebnisse(auftraege.size());
    std::vector<char> versucht(auftraege.size(), 0);
    try {
        der_reihe_nach(
            auftraege.size(), optionen.jobs,
            {.arbeit =
                 [&](std::size_t i) {
                     ergebnisse[i] = stufen.bearbeite(auftraege[i], versucht[i] != 0);
                     versucht[i] = 1;
                 },
             .mangel =
                 [&](std::size_t i) { return ergebnisse[i] && ergebnisse[i]->ressourcenmangel; },
             .steht =
                 [&](std::size_t i) {
                     if (ergebnisse[i]) melde(ereignis::Fertig{auftraege[i].id, ergebnisse[i]});
                 }});
    } catch (...) {
        // The run's failure goes on to the caller; the end is said all the same, and a receiver
        // that cannot take it then must not replace that failure.
        try {
            melde(ereignis::Ende{lauf.abgebrochen()});
        } catch (...) {
        }
        throw;
    }
    melde(ereignis::Ende{lauf.abgebrochen()});
}

Vorschaustand lade_vorschau(analyse::DateiErgebnis& ergebnis, bool standbilder,
                            const Abbruch& abbruch) {
    Vorschaustand stand;
    // Said even where every picture is there already, so that the caller never takes a cancelled
    // load for a finished one.
    if (abbruch.abgebrochen()) {
        stand.abgebrochen = true;
        return stand;
    }
    try {
        if (std::optional<std::string> fehler =
                analyse::lade_vorschau(ergebnis, video::VORSCHAU_BREITE, video::VORSCHAU_HOEHE,
                                       abbruch.frage(), analyse::VORSCHAU_HOECHSTENS, standbilder))
            stand.fehler = std::move(*fehler);
    } catch (const video::Abgebrochen&) {
        stand.abgebrochen = true;
    }
    return stand;
}

bool lade_berichtsbilder(const std::vector<analyse::ErgebnisPtr>& ergebnisse, bool standbilder,
                         const Abbruch& abbruch,
                         const std::function<void(int fertig, int gesamt)>& stand,
                         const std::function<void(const analyse::DateiErgebnis&,
                                                  const std::string& fehler)>& bei_fehler) {
    const int gesamt = static_cast<int>(ergebnisse.size());
    int fertig = 0;
    for (const analyse::ErgebnisPtr& ergebnis : ergebnisse) {
        if (abbruch.abgebrochen()) return false;
        if (stand) stand(fertig++, gesamt);
        const Vorschaustand geladen = lade_vorschau(*ergebnis, standbilder, abbruch);
        if (geladen.abgebrochen) return false;
        if (!geladen.fehler.empty() && bei_fehler) bei_fehler(*ergebnis, geladen.fehler);
    }
    return true;
}

} // namespace rwt::lauf
