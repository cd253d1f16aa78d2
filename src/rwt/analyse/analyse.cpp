#include "rwt/analyse/analyse.h"

#include "rwt/behebung/behebung.h"
#include "rwt/sprache/sprache.h"
#include "rwt/timecode/timecode.h"
#include "rwt/video/dateien.h"
#include "rwt/video/vorschau.h"
#include "rwt/basis/zahlen.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <typeinfo>
#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define RWT_CXXABI 1
#endif

namespace rwt::analyse {

using erkennung::FreezeGruppe;
using sprache::t;
using sprache::tn;

namespace {

// The readable name of a type, as the user may quote it in a support request.
std::string typname(const std::type_info& typ) {
#ifdef RWT_CXXABI
    int status = 0;
    char* lesbar = abi::__cxa_demangle(typ.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && lesbar) ? lesbar : typ.name();
    std::free(lesbar);
    return name;
#else
    return typ.name();
#endif
}

// The type of the exception being handled, for errors that are no std::exception.
std::string unbekannter_typ() {
#ifdef RWT_CXXABI
    if (const std::type_info* typ = abi::__cxa_current_exception_type()) return typname(*typ);
#endif
    return "?";
}

} // namespace

TimecodeBasis timecode_basis(const video::VideoInfo& info) {
    TimecodeBasis basis;
    basis.fps_nominal = timecode::nominal_fps(info.fps);
    if (info.start_tc.empty()) return basis;
    try {
        timecode::Zaehlung z = timecode::tc_zu_frames(info.start_tc, basis.fps_nominal);
        basis.drop_frame = z.drop_frame && timecode::ist_ntsc_rate(info.fps);
        basis.start = z.frames;
        if (z.drop_frame && !basis.drop_frame) {
            // A drop-frame text at a rate that does not drop is counted plainly.
            std::string plain = info.start_tc;
            std::replace(plain.begin(), plain.end(), ';', ':');
            std::replace(plain.begin(), plain.end(), '.', ':');
            basis.start = timecode::tc_zu_frames(plain, basis.fps_nominal).frames;
        }
        basis.aus_datei = true;
    } catch (const std::invalid_argument&) {
        basis = TimecodeBasis{basis.fps_nominal, false, 0, false};
    }
    return basis;
}

std::shared_ptr<const erkennung::Auswertung> DateiErgebnis::auswertung() const {
    std::lock_guard sperre(sperre_auswertung_);
    return auswertung_;
}

void DateiErgebnis::setze_auswertung(std::shared_ptr<const erkennung::Auswertung> neu) {
    std::lock_guard sperre(sperre_auswertung_);
    auswertung_ = std::move(neu);
}

Bild DateiErgebnis::vorschau(std::int64_t position) const {
    std::lock_guard sperre(sperre_vorschau_);
    auto it = vorschau_.find(position);
    return it == vorschau_.end() ? nullptr : it->second;
}

std::map<std::int64_t, Bild> DateiErgebnis::vorschau_alle() const {
    std::lock_guard sperre(sperre_vorschau_);
    return vorschau_;
}

void DateiErgebnis::fuege_vorschau_hinzu(std::map<std::int64_t, std::vector<std::uint8_t>> bilder) {
    std::map<std::int64_t, Bild> neu;
    for (auto& [position, png] : bilder)
        neu.emplace(position, std::make_shared<const std::vector<std::uint8_t>>(std::move(png)));
    std::lock_guard sperre(sperre_vorschau_);
    // Pictures are only added, never replaced: a reader may hold the old one.
    vorschau_.merge(neu);
}

std::string DateiErgebnis::name() const {
    return video::anzeigename(pfad);
}

std::string DateiErgebnis::status() const {
    if (!fehler.empty()) return "fehler";
    auto a = auswertung();
    if (!a) return "offen";
    return a->gruppen.empty() ? "ok" : "freeze";
}

TimecodeBasis DateiErgebnis::tc_basis() const {
    return timecode_basis(messung.value().info);
}

std::int64_t DateiErgebnis::frame_nr(std::int64_t position) const {
    return messung.value().frame_nr.at(static_cast<std::size_t>(position));
}

std::string DateiErgebnis::tc(std::int64_t position) const {
    TimecodeBasis b = tc_basis();
    return timecode::frames_zu_tc(b.start + frame_nr(position), b.fps_nominal, b.drop_frame);
}

double DateiErgebnis::sekunden(std::int64_t position) const {
    return static_cast<double>(frame_nr(position)) / messung.value().info.fps.als_double();
}

double DateiErgebnis::dauer_gruppe(const FreezeGruppe& gruppe) const {
    return static_cast<double>(gruppe.frames()) / messung.value().info.fps.als_double();
}

void DateiErgebnis::neu_auswerten(const erkennung::Einstellungen& einstellungen) {
    if (!messung) return;
    setze_auswertung(std::make_shared<const erkennung::Auswertung>(
        erkennung::werte_aus(*messung, einstellungen)));
}

std::vector<FreezeGruppe> DateiErgebnis::stellen(bool standbilder) const {
    auto a = auswertung();
    if (!a) return {};
    std::vector<FreezeGruppe> liste = a->gruppen;
    if (standbilder) liste.insert(liste.end(), a->standbilder.begin(), a->standbilder.end());
    std::stable_sort(liste.begin(), liste.end(), [](const FreezeGruppe& x, const FreezeGruppe& y) {
        return x.start < y.start;
    });
    return liste;
}

std::string DateiErgebnis::ergebnistext() const {
    if (!fehler.empty()) return t("Fehler: {fehler}", {{"fehler", fehler}});
    auto a = auswertung();
    if (!a) return t("Noch nicht analysiert");
    std::string text = erkennung::zusammenfassung(*a);
    if (messung && messung->endet_vorzeitig()) text += " · " + t("Datei endet vorzeitig");
    return text;
}

std::vector<std::string> DateiErgebnis::hinweise(bool standbilder_gezeigt) const {
    std::vector<std::string> liste;
    if (!messung) return liste;
    const video::Messung& m = *messung;
    double rate = m.info.fps.als_double();
    if (m.endet_vorzeitig())
        liste.push_back(t("Datei endet vorzeitig: nur {gelesen} von ca. {erwartet} Frames lesbar "
                          "(Export oder Kopie abgebrochen?). Der Rest der Datei ist nicht geprüft.",
                          {{"gelesen", m.frame_nr.empty() ? 0 : m.frame_nr.back() + 1},
                           {"erwartet", m.frames_erwartet}}));
    if (auto a = auswertung()) {
        auto gesamt = static_cast<std::int64_t>(a->wiederholt.size());
        bool eines_ueberall = false;
        for (const erkennung::Muster& mu : a->muster) {
            eines_ueberall = eines_ueberall || behebung::muster_ueberall(mu, gesamt);
            liste.push_back(t(
                "Regelmäßiges Muster {von}–{bis}: alle ~{abstand} Frames ein Freeze Frame "
                "({anzahl} Stellen). Typisch für eine Bildraten- oder Tempowandlung (ca. {quelle} "
                "→ {ziel} fps).",
                {{"von", tc(mu.von)},
                 {"bis", tc(mu.bis)},
                 {"abstand", erkennung::zahl(gerundet(mu.abstand, 1))},
                 {"anzahl", mu.anzahl},
                 {"quelle", erkennung::zahl(gerundet(mu.quell_fps, 2))},
                 {"ziel", erkennung::zahl(rate)}}));
        }
        if (a->effektive_fps && (a->muster.empty() || eines_ueberall))
            liste.push_back(t("Nur ca. {effektiv} verschiedene Bilder pro Sekunde bei {fps} fps – "
                              "das Material wurde vermutlich hochgerechnet.",
                              {{"effektiv", erkennung::zahl(*a->effektive_fps)},
                               {"fps", erkennung::zahl(rate)}}));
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
    if (m.luecken > 0)
        liste.push_back(tn(m.luecken,
                           "Zeitstempel springen: {n} Frame-Nummer fehlt (fehlende Frames oder "
                           "variable Bildrate).",
                           "Zeitstempel springen: {n} Frame-Nummern fehlen (fehlende Frames oder "
                           "variable Bildrate)."));
    return liste;
}

std::string art_text(const FreezeGruppe& gruppe) {
    std::string art = t(gruppe.art);
    if (gruppe.muster == 0) return art;
    return t("{art} · Muster {nummer}", {{"art", art}, {"nummer", gruppe.muster}});
}

ErgebnisPtr analysiere(const std::string& pfad, const erkennung::Einstellungen& einstellungen,
                       const video::Fortschritt& fortschritt, const video::Abbrechen& abbrechen) {
    auto ergebnis = std::make_shared<DateiErgebnis>(pfad);
    try {
        ergebnis->messung = video::messe(pfad, fortschritt, abbrechen);
    } catch (const video::Abgebrochen&) {
        throw;
    } catch (const video::VideoFehler& fehler) {
        ergebnis->fehler = fehler.what();
    } catch (const std::bad_alloc&) {
        ergebnis->fehler = t("Nicht genug Arbeitsspeicher");
    } catch (const std::exception& fehler) {
        ergebnis->fehler = t("Unerwarteter Fehler ({art}: {fehler})",
                             {{"art", typname(typeid(fehler))}, {"fehler", fehler.what()}});
    } catch (...) {
        ergebnis->fehler = t("Unerwarteter Fehler ({art}: {fehler})",
                             {{"art", unbekannter_typ()}, {"fehler", ""}});
    }
    if (ergebnis->messung) ergebnis->neu_auswerten(einstellungen);
    return ergebnis;
}

void lade_vorschau(DateiErgebnis& ergebnis, int breite, std::optional<int> hoehe_max,
                   const video::Abbrechen& abbrechen, std::size_t hoechstens, bool standbilder) {
    auto a = ergebnis.auswertung();
    if (!a || !ergebnis.messung) return;
    std::vector<std::int64_t> fehlend;
    auto sammle = [&](const std::vector<FreezeGruppe>& liste) {
        for (const FreezeGruppe& g : liste) {
            if (fehlend.size() >= hoechstens) return;
            if (!ergebnis.hat_vorschau(g.start)) fehlend.push_back(g.start);
        }
    };
    sammle(a->gruppen);
    if (standbilder) sammle(a->standbilder);
    if (fehlend.empty()) return;
    try {
        ergebnis.fuege_vorschau_hinzu(
            video::hole_vorschaubilder(*ergebnis.messung, fehlend, breite, hoehe_max, abbrechen));
    } catch (...) {
        // The spots stay without a picture; a later call asks again.
    }
}

} // namespace rwt::analyse
