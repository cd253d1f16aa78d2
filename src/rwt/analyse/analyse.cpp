/*
 * Turns one video file into a result that can be read while it is being updated. analysiere()
 * measures the file, maps failures to an error text and has the measurement evaluated. The outcome
 * is held as an immutable Stand, which derives status, timecodes, spot lists and hints; a new
 * evaluation builds another Stand and swaps it in under a lock, so readers keep a consistent
 * snapshot. Preview pictures have a lock of their own and are filled in later by lade_vorschau(),
 * first from pictures kept during measuring, then from the file.
 */
#include "rwt/analyse/analyse.h"

#include "rwt/analyse/anzeige.h"
#include "rwt/basis/parallel.h"
#include "rwt/basis/typname.h"
#include "rwt/basis/zahlen.h"
#include "rwt/sprache/sprache.h"
#include "rwt/timecode/timecode.h"
#include "rwt/video/dateien.h"
#include "rwt/video/vorschau.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <system_error>
#include <tuple>
#include <typeinfo>
#include <utility>

namespace rwt::analyse {

using erkennung::Stelle;
using sprache::t;
using sprache::tn;

namespace {

// The lack of the system's means that a failure of the standard library names, if any.
std::optional<video::Ressourcenmangel::Art> mangel_art(const std::system_error& fehler) {
    // Only these two categories carry system error numbers; the same value in another category
    // means something else, so such an error is not taken for a lack of resources.
    const std::error_category& art = fehler.code().category();
    if (art != std::generic_category() && art != std::system_category()) return std::nullopt;
    // The standard library says EAGAIN when it cannot start a thread.
    return video::mangel_art(fehler.code().value(), video::Ressourcenmangel::Art::threads);
}

// The failure being handled as a file's error: its text, and whether it was the system's lack of
// memory, handles or threads rather than anything about the file.
std::pair<std::string, bool> fehlertext() {
    // Rethrows the exception in flight to sort it by type, so this may be called only from within
    // a catch block; without an active exception the bare throw would terminate the program. The
    // handlers run from specific to general, since std::exception would otherwise catch bad_alloc
    // and system_error first.
    try {
        throw;
    } catch (const video::Ressourcenmangel& fehler) {
        return {fehler.what(), true};
    } catch (const video::VideoFehler& fehler) {
        return {fehler.what(), false};
    } catch (const std::bad_alloc&) {
        // The exception object is built just for its text, so that running out of memory reads the
        // same wherever it was noticed.
        return {video::Ressourcenmangel(video::Ressourcenmangel::Art::arbeitsspeicher).what(),
                true};
    } catch (const std::system_error& fehler) {
        if (const auto art = mangel_art(fehler))
            return {video::Ressourcenmangel(*art).what(), true};
        return {unerwarteter_fehler(typname(typeid(fehler)), fehler.what()), false};
    } catch (const std::exception& fehler) {
        return {unerwarteter_fehler(typname(typeid(fehler)), fehler.what()), false};
    } catch (...) {
        // Unknown failures still become the file's error text, so one file never stops the run.
        return {unerwarteter_fehler(typname_des_fehlers(), ""), false};
    }
}

} // namespace

std::string unerwarteter_fehler(std::string_view art, std::string_view meldung) {
    return t("Unerwarteter Fehler ({art}: {fehler})", {{"art", art}, {"fehler", meldung}});
}

// Works out how frame numbers become timecodes for this file. Without a start timecode, or with an
// unreadable one, counting begins at 0 without drop-frame and aus_datei stays false.
TimecodeBasis timecode_basis(const video::VideoInfo& info) {
    TimecodeBasis basis;
    basis.fps_nominal = timecode::nominal_fps(info.fps);
    if (info.start_tc.empty()) return basis;
    try {
        timecode::Zaehlung z = timecode::tc_zu_frames(info.start_tc, basis.fps_nominal);
        // Drop-frame needs both the notation in the text and a rate that uses it.
        basis.drop_frame = z.drop_frame && timecode::ist_ntsc_rate(info.fps);
        basis.start = z.frames;
        if (z.drop_frame && !basis.drop_frame) {
            // A drop-frame text at a rate that does not drop is counted plainly.
            std::string plain = info.start_tc;
            // Both drop-frame separators become colons, so that the second parse counts every
            // number. At exactly 30 fps, 01:00:00;00 would count as 107892 with dropped numbers,
            // but 01:00:00:00 is frame 108000.
            std::replace(plain.begin(), plain.end(), ';', ':');
            std::replace(plain.begin(), plain.end(), '.', ':');
            basis.start = timecode::tc_zu_frames(plain, basis.fps_nominal).frames;
        }
        // A tag may count far beyond a day; only the time of day matters, and a start within one
        // day keeps every sum with a frame number in range.
        basis.start = timecode::in_einem_tag(basis.start, basis.fps_nominal, basis.drop_frame);
        // Set last, after the calls that may throw, so it is true only for a start that was read
        // completely.
        basis.aus_datei = true;
    } catch (const std::invalid_argument&) {
        // The failure may have come after some fields were written, so all but the nominal rate
        // are put back.
        basis = TimecodeBasis{basis.fps_nominal, false, 0, false};
    }
    return basis;
}

// The case ok leaves the switch and shares the final return, so the function yields a key for any
// value.
std::string_view schluessel(Status status) {
    switch (status) {
    case Status::fehler:
        return "fehler";
    case Status::offen:
        return "offen";
    case Status::beschaedigt:
        return "beschaedigt";
    case Status::freeze:
        return "freeze";
    case Status::ok:
        break;
    }
    return "ok";
}

// Both ends belong to the pattern, hence the + 1. Of 100 frames, 10 to 94 are 85 and count as
// everywhere; 10 to 88 are 79 and do not.
bool muster_ueberall(const erkennung::Muster& mu, std::int64_t gesamt) {
    return static_cast<double>(mu.bis - mu.von + 1) >= 0.8 * static_cast<double>(gesamt);
}

// One jump carrying the pattern's number is enough; hinweise() then words the pattern as dropped
// instead of repeated frames.
bool muster_aus_spruengen(const erkennung::Auswertung& a, const erkennung::Muster& mu) {
    return std::any_of(a.gruppen.begin(), a.gruppen.end(), [&mu](const Stelle& g) {
        return g.muster == mu.nummer && g.art == erkennung::Art::sprung;
    });
}

std::int64_t frames_der_stelle(const Stelle& gruppe) {
    // A jump lies on one frame, but what it means to the viewer is how much is gone.
    return erkennung::eintrag(gruppe.art).mass == erkennung::Mass::fehlend ? gruppe.fehlend
                                                                           : gruppe.frames();
}

// ---- Stand ----

Stand::Stand(std::string datei_pfad, std::string datei_fehler,
             std::shared_ptr<const video::Messung> datei_messung,
             std::shared_ptr<const erkennung::Auswertung> datei_auswertung)
    : pfad_(std::move(datei_pfad)), name_(video::anzeigename(pfad_)),
      fehler_(std::move(datei_fehler)), messung_(std::move(datei_messung)),
      auswertung_(std::move(datei_auswertung)) {
    // The timecode basis exists only with a measurement, so tc() and tc_basis() must not be called
    // for a file that has none.
    if (messung_) basis_ = timecode_basis(messung_->info);
}

// Copies the snapshot and exchanges the evaluation in the copy; the measurement is shared, not
// duplicated, and holders of the old snapshot notice nothing.
Stand Stand::mit_auswertung(std::shared_ptr<const erkennung::Auswertung> neu) const {
    Stand kopie = *this;
    kopie.auswertung_ = std::move(neu);
    return kopie;
}

// The order is the precedence: an error hides everything else, and damage outranks found freezes,
// so a damaged file with freezes is reported as damaged. The freezes still appear in
// ergebnistext().
Status Stand::status() const {
    if (!fehler_.empty()) return Status::fehler;
    if (!auswertung_) return Status::offen;
    if (messung_ && messung_->fehlerhaft()) return Status::beschaedigt;
    return auswertung_->gruppen.empty() ? Status::ok : Status::freeze;
}

const TimecodeBasis& Stand::tc_basis() const {
    return basis_.value();
}

// A position is an index into the frames that were read, not the frame's number in the video. With
// the numbers 0, 1, 4 position 2 yields 4. A position outside the list throws.
std::int64_t Stand::frame_nr(std::int64_t position) const {
    return messung_->frame_nr.at(static_cast<std::size_t>(position));
}

std::string Stand::tc(std::int64_t position) const {
    const TimecodeBasis& b = tc_basis();
    // Both terms lie within one day, so the sum cannot overflow whatever the frame number.
    const std::int64_t tag =
        timecode::in_einem_tag(b.start, b.fps_nominal, b.drop_frame) +
        timecode::in_einem_tag(frame_nr(position), b.fps_nominal, b.drop_frame);
    // At 25 fps a start of 01:00:00:00 is frame 90000; frame number 50 gives 90050 and so
    // 01:00:02:00.
    return timecode::frames_zu_tc(tag, b.fps_nominal, b.drop_frame);
}

double Stand::sekunden(std::int64_t position) const {
    // Counts from the frame number, so gaps before the position take up their time; the start
    // timecode is not included. Number 50 at 25 fps is 2 seconds.
    return static_cast<double>(frame_nr(position)) / messung_->info.fps.als_double();
}

// For a jump this is the missing time, not the length of the spot: 5 missing frames at 25 fps are
// 0.2 seconds.
double Stand::dauer_gruppe(const Stelle& gruppe) const {
    return static_cast<double>(frames_der_stelle(gruppe)) / messung_->info.fps.als_double();
}

std::vector<Stelle> Stand::stellen(bool standbilder) const {
    if (!auswertung_) return {};
    const erkennung::Auswertung& a = *auswertung_;
    std::vector<Stelle> liste = a.gruppen;
    if (standbilder) liste.insert(liste.end(), a.standbilder.begin(), a.standbilder.end());
    // The sort is stable so that, at an equal start, the groups stay ahead of the still pictures
    // appended after them.
    std::stable_sort(liste.begin(), liste.end(),
                     [](const Stelle& x, const Stelle& y) { return x.start < y.start; });
    return liste;
}

std::string Stand::ergebnistext() const {
    if (!fehler_.empty()) return t("Fehler: {fehler}", {{"fehler", fehler_}});
    if (!auswertung_) return t("Noch nicht analysiert");
    std::string text = zusammenfassung(*auswertung_);
    // At most one addition is made: a file that breaks off early is not also called damaged, even
    // if it has decoding errors.
    if (messung_ && messung_->unvollstaendig())
        text += " · " + t("Datei endet vorzeitig");
    else if (messung_ && messung_->dekodierfehler > 0)
        text += " · " + t("Datei beschädigt");
    return text;
}

// Collects the remarks on a file in a fixed order: early end, patterns, effective rate, hidden
// still pictures, damage, gaps. Without a measurement there are none, since nearly all the texts
// draw on it.
std::vector<std::string> Stand::hinweise(bool standbilder_gezeigt) const {
    std::vector<std::string> liste;
    if (!messung_) return liste;
    const video::Messung& m = *messung_;
    double rate = m.info.fps.als_double();
    // The two hints exclude each other. The first compares with an expected frame count; the
    // second has none to name and gives the timecode of the last frame read, so it requires at
    // least one.
    if (m.endet_vorzeitig())
        liste.push_back(t("Datei endet vorzeitig: nur {gelesen} von ca. {erwartet} Frames lesbar "
                          "(Export oder Kopie abgebrochen?). Der Rest der Datei ist nicht geprüft.",
                          {{"gelesen", m.frame_nr.empty() ? 0 : m.frame_nr.back() + 1},
                           {"erwartet", m.frames_erwartet}}));
    else if (m.unvollstaendig() && !m.frame_nr.empty())
        liste.push_back(
            t("Datei bricht nach {gelesen} Frames ab (bis {tc}): ihr Ende fehlt (Export "
              "oder Kopie abgebrochen?). Was danach kam, ist nicht geprüft.",
              {{"gelesen", static_cast<std::int64_t>(m.anzahl())},
               {"tc", tc(static_cast<std::int64_t>(m.anzahl()) - 1)}}));
    if (const erkennung::Auswertung* a = auswertung_.get()) {
        // The length of this list serves as the frame total that muster_ueberall() measures each
        // pattern against.
        auto gesamt = static_cast<std::int64_t>(a->wiederholt.size());
        bool eines_ueberall = false;
        for (const erkennung::Muster& mu : a->muster) {
            eines_ueberall = eines_ueberall || muster_ueberall(mu, gesamt);
            // Both wordings below share these values. The interval is rounded to one decimal and
            // the source rate to two, so 4.96 frames is shown as 5 and 23.976 fps as 23.98.
            const std::vector<std::pair<std::string_view, sprache::Wert>> werte{
                {"von", tc(mu.von)},
                {"bis", tc(mu.bis)},
                {"abstand", zahl(gerundet(mu.abstand, 1))},
                {"anzahl", mu.anzahl},
                {"quelle", zahl(gerundet(mu.quell_fps, 2))},
                {"ziel", zahl(rate)}};
            liste.push_back(
                muster_aus_spruengen(*a, mu)
                    ? t("Regelmäßiges Muster {von}–{bis}: alle ~{abstand} Frames ein fehlender "
                        "Frame ({anzahl} Stellen). Typisch für eine Bildratenwandlung durch "
                        "Weglassen von Bildern (ca. {quelle} → {ziel} fps).",
                        werte)
                    : t("Regelmäßiges Muster {von}–{bis}: alle ~{abstand} Frames ein Freeze "
                        "Frame ({anzahl} Stellen). Typisch für eine Bildraten- oder Tempowandlung "
                        "(ca. {quelle} → {ziel} fps).",
                        werte));
        }
        // This hint speaks of the whole material, so patterns that each cover just a part of it
        // suppress it; it appears without any pattern or when one spans at least 80 percent.
        if (a->effektive_fps && (a->muster.empty() || eines_ueberall))
            liste.push_back(t("Nur ca. {effektiv} verschiedene Bilder pro Sekunde bei {fps} fps – "
                              "das Material wurde vermutlich hochgerechnet.",
                              {{"effektiv", zahl(*a->effektive_fps)}, {"fps", zahl(rate)}}));
        if (!a->standbilder.empty() && !standbilder_gezeigt)
            liste.push_back(tn(static_cast<std::int64_t>(a->standbilder.size()),
                               "{n} Standbild (Fotos, Grafiken, Schwarzblenden) ausgeblendet – "
                               "meist gewollt, zählt nicht als Freeze.",
                               "{n} Standbilder (Fotos, Grafiken, Schwarzblenden) ausgeblendet – "
                               "meist gewollt, zählen nicht als Freeze."));
    }
    if (m.dekodierfehler > 0)
        liste.push_back(tn(m.dekodierfehler,
                           "{n} beschädigtes Datenpaket – die Datei ist nicht fehlerfrei lesbar.",
                           "{n} beschädigte Datenpakete – die Datei ist nicht fehlerfrei lesbar."));
    if (!m.beschaedigt.empty()) {
        // Where, so that an editor can look; the first four, as spot lists name them.
        constexpr std::size_t HOECHSTENS = 4;
        // Six damaged frames give four timecodes separated by commas, followed by the ellipsis.
        std::string orte;
        for (std::size_t i = 0; i < std::min(HOECHSTENS, m.beschaedigt.size()); ++i)
            orte += (i ? ", " : "") + tc(m.beschaedigt[i]);
        if (m.beschaedigt.size() > HOECHSTENS) orte += " …";
        liste.push_back(t("Beschädigte Frames bei {orte} – dort zeigt die Datei, was der Decoder "
                          "ergänzt hat, nicht das Material.",
                          {{"orte", orte}}));
    }
    // Numbers missing only at the end are the break the hint above names.
    if (m.luecken > 0 && m.fehlt_am_ende() != m.luecken)
        liste.push_back(tn(m.luecken,
                           "Zeitstempel springen: {n} Frame-Nummer fehlt (fehlende Frames oder "
                           "variable Bildrate).",
                           "Zeitstempel springen: {n} Frame-Nummern fehlen (fehlende Frames oder "
                           "variable Bildrate)."));
    return liste;
}

// ---- DateiErgebnis ----

DateiErgebnis::DateiErgebnis(std::string datei_pfad,
                             std::shared_ptr<const video::Messung> datei_messung,
                             std::string datei_fehler, bool datei_ressourcenmangel,
                             video::Bildvorrat vorrat)
    : pfad(std::move(datei_pfad)), messung(std::move(datei_messung)),
      fehler(std::move(datei_fehler)), ressourcenmangel(datei_ressourcenmangel),
      stand_(std::make_shared<const Stand>(pfad, fehler, messung)), vorrat_(std::move(vorrat)) {}

// Hands out shared ownership, so the caller may go on reading this snapshot without the lock after
// another has replaced it. Values that belong together should come from one call, since the next
// may return a newer state.
StandPtr DateiErgebnis::stand() const {
    std::lock_guard sperre(sperre_stand_);
    return stand_;
}

// Does nothing for a file that could not be measured, which therefore keeps its error status.
void DateiErgebnis::neu_auswerten(const erkennung::Einstellungen& einstellungen) {
    if (!messung) return;
    // Evaluated outside the lock: readers keep the old snapshot until the new one is whole.
    setze_auswertung(std::make_shared<const erkennung::Auswertung>(
        erkennung::werte_aus(*messung, einstellungen)));
}

void DateiErgebnis::setze_auswertung(std::shared_ptr<const erkennung::Auswertung> neu) {
    // Built before the lock is taken, because stand() takes the same lock for itself and would
    // block if it were already held here. Only the exchange of the pointer happens under the lock.
    auto naechster = std::make_shared<const Stand>(stand()->mit_auswertung(std::move(neu)));
    std::lock_guard sperre(sperre_stand_);
    stand_ = std::move(naechster);
}

// Returns null when no picture has been loaded for the position.
Bild DateiErgebnis::vorschau(std::int64_t position) const {
    std::lock_guard sperre(sperre_vorschau_);
    auto it = vorschau_.find(position);
    return it == vorschau_.end() ? nullptr : it->second;
}

std::map<std::int64_t, Bild> DateiErgebnis::vorschau_alle() const {
    std::lock_guard sperre(sperre_vorschau_);
    // Copies the map under the lock, but only its pointers; the picture data stays shared.
    return vorschau_;
}

// The data is wrapped before locking, so readers wait only for the merge. If position 120 already
// has a picture, that one stays and the new one is discarded with `neu`.
void DateiErgebnis::fuege_vorschau_hinzu(std::map<std::int64_t, std::vector<std::uint8_t>> bilder) {
    std::map<std::int64_t, Bild> neu;
    for (auto& [position, png] : bilder)
        neu.emplace(position, std::make_shared<const std::vector<std::uint8_t>>(std::move(png)));
    std::lock_guard sperre(sperre_vorschau_);
    // Pictures are only added, never replaced: a reader may hold the old one.
    vorschau_.merge(neu);
}

// Measures and evaluates one file. A failed measurement still yields a result, with error text and
// no measurement; cancelling is the exception and leaves the function as a throw.
ErgebnisPtr analysiere(const std::string& pfad, const erkennung::Einstellungen& einstellungen,
                       const video::Fortschritt& fortschritt, const video::Abbrechen& abbrechen,
                       bool bilder_vorhalten) {
    std::shared_ptr<const video::Messung> messung;
    std::string fehler;
    bool mangel = false;
    video::Bildvorrat vorrat;
    try {
        messung = std::make_shared<const video::Messung>(
            video::messe(pfad, fortschritt, abbrechen, bilder_vorhalten ? &vorrat : nullptr));
    } catch (const video::Abgebrochen&) {
        // Has to come before the general handler, which would turn the user's cancelling into an
        // error of the file.
        throw;
    } catch (...) {
        std::tie(fehler, mangel) = fehlertext();
        // Pictures gathered up to the failure are dropped, as the result has no measurement whose
        // positions they could belong to.
        vorrat = {};
    }
    auto ergebnis = std::make_shared<DateiErgebnis>(pfad, std::move(messung), std::move(fehler),
                                                    mangel, std::move(vorrat));
    // Outside the failure mapping: an evaluation fault is a bug, not a property of the file.
    ergebnis->neu_auswerten(einstellungen);
    return ergebnis;
}

std::map<std::int64_t, png::Bild>
DateiErgebnis::_aus_dem_vorrat(const std::vector<std::int64_t>& positionen,
                               video::Vorschaugroesse groesse) {
    std::map<std::int64_t, png::Bild> bilder;
    std::lock_guard sperre(sperre_vorschau_);
    // Kept pictures are of use only in exactly the requested size; for any other the result is
    // empty and the caller reads the file.
    if (vorrat_.leer() || !(vorrat_.groesse == groesse)) return bilder;
    for (std::int64_t p : positionen)
        if (std::optional<png::Bild> bild = vorrat_.nimm(p)) bilder.emplace(p, std::move(*bild));
    return bilder;
}

std::size_t DateiErgebnis::_vorrat_bytes() const {
    std::lock_guard sperre(sperre_vorschau_);
    return vorrat_.bytes();
}

namespace {

// The kept pictures as PNG, encoded on every processor: a dense pattern brings hundreds.
std::map<std::int64_t, std::vector<std::uint8_t>>
kodiere_alle(const std::map<std::int64_t, png::Bild>& bilder) {
    // Gives the map's entries an index for the parallel loop. The pointers stay valid because the
    // map is not changed meanwhile.
    std::vector<std::pair<std::int64_t, const png::Bild*>> liste;
    for (const auto& [p, bild] : bilder)
        liste.emplace_back(p, &bild);
    // Sized beforehand, so each task writes its own element and needs no lock.
    std::vector<std::vector<std::uint8_t>> fertig(liste.size());
    fuer_alle_parallel(liste.size(),
                       [&](std::size_t i) { fertig[i] = png::kodiere(*liste[i].second); });
    std::map<std::int64_t, std::vector<std::uint8_t>> ergebnis;
    for (std::size_t i = 0; i < liste.size(); ++i)
        ergebnis.emplace(liste[i].first, std::move(fertig[i]));
    return ergebnis;
}

} // namespace

// Fetches the pictures still missing at the starts of the spots. An empty return means success or
// nothing to do, a text is the reason for a failure, and cancelling is thrown on.
std::optional<std::string> lade_vorschau(DateiErgebnis& ergebnis, int breite,
                                         std::optional<int> hoehe_max,
                                         const video::Abbrechen& abbrechen, std::size_t hoechstens,
                                         bool standbilder) {
    // Held for the whole call: `a` points into this snapshot, which would otherwise be freed if
    // another thread stored a new evaluation.
    const StandPtr stand = ergebnis.stand();
    const erkennung::Auswertung* a = stand->auswertung().get();
    if (!a || !stand->messung()) return std::nullopt;
    std::vector<std::int64_t> fehlend;
    auto sammle = [&](const std::vector<Stelle>& liste) {
        for (const Stelle& g : liste) {
            // The limit counts missing pictures over both lists, groups first. With a limit of 2
            // and spots at 10, 50, 90 and 130, of which 10 has its picture, 50 and 90 are
            // collected.
            if (fehlend.size() >= hoechstens) return;
            if (!ergebnis.hat_vorschau(g.start)) fehlend.push_back(g.start);
        }
    };
    sammle(a->gruppen);
    if (standbilder) sammle(a->standbilder);
    if (fehlend.empty()) return std::nullopt;
    try {
        const video::Vorschaugroesse groesse =
            video::vorschau_groesse(stand->messung()->info, breite, hoehe_max);
        const std::map<std::int64_t, png::Bild> vorhanden =
            ergebnis._aus_dem_vorrat(fehlend, groesse);
        if (!vorhanden.empty()) {
            // Stored before the file is opened, so these pictures remain even if reading the
            // others fails or is cancelled.
            ergebnis.fuege_vorschau_hinzu(kodiere_alle(vorhanden));
            std::erase_if(fehlend, [&](std::int64_t p) { return vorhanden.count(p) != 0; });
            // Everything came from memory, so nothing new is known about the file and its changed
            // mark is left alone.
            if (fehlend.empty()) return std::nullopt;
        }
        ergebnis.fuege_vorschau_hinzu(
            video::hole_vorschaubilder(*stand->messung(), fehlend, breite, hoehe_max, abbrechen));
        // Cleared only after pictures were really read from the file, which shows that it matches
        // the measurement again.
        ergebnis.setze_datei_veraendert(false);
    } catch (const video::Abgebrochen&) {
        throw;
    } catch (const video::DateiVeraendert& fehler) {
        // Kept in the result as well as returned, so the state can still be asked for after this
        // call.
        ergebnis.setze_datei_veraendert(true);
        return fehler.what();
    } catch (...) {
        // The spots stay without a picture and a later call asks again; the caller decides
        // whether the reason is worth showing.
        return fehlertext().first;
    }
    return std::nullopt;
}

} // namespace rwt::analyse
