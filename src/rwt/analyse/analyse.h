#pragma once
// One file's analysis: measurement, evaluation, timecodes, hints and preview pictures.
#include "rwt/erkennung/erkennung.h"
#include "rwt/video/video.h"
#include "rwt/video/vorschau.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rwt::analyse {

// How a file counts timecode.
struct TimecodeBasis {
    std::int64_t fps_nominal = 25;
    bool drop_frame = false;
    std::int64_t start = 0;
    bool aus_datei = false;

    friend bool operator==(const TimecodeBasis&, const TimecodeBasis&) = default;
};

TimecodeBasis timecode_basis(const video::VideoInfo& info);

// The state of a file, in order of precedence. `beschaedigt`: evaluated, but not read to its end
// or not without damage, so its result cannot stand for the whole file; it counts like an error.
enum class Status { fehler, offen, beschaedigt, freeze, ok };

// The machine key of a status in reports ("fehler", "offen", "beschaedigt", "freeze", "ok");
// never translated.
std::string_view schluessel(Status status);

// Whether a pattern spans at least 80 % of a file of `gesamt` frames.
bool muster_ueberall(const erkennung::Muster& mu, std::int64_t gesamt);
// Whether a pattern is one of jumps (a rate lowered by dropping frames) rather than of repeats.
bool muster_aus_spruengen(const erkennung::Auswertung& a, const erkennung::Muster& mu);

// The frames a spot stands for in every listing: the frames missing before a jump, else its own.
std::int64_t frames_der_stelle(const erkennung::Stelle& gruppe);

// The most preview pictures one call of lade_vorschau requests.
inline constexpr std::size_t VORSCHAU_HOECHSTENS = 300;

using Bild = std::shared_ptr<const std::vector<std::uint8_t>>; // PNG bytes

// One evaluation of one file, frozen: everything a listing, report or view shows is derived from
// one such snapshot, so a re-evaluation meanwhile never mixes into what is being shown.
class Stand {
public:
    Stand(std::string datei_pfad, std::string datei_fehler,
          std::shared_ptr<const video::Messung> datei_messung,
          std::shared_ptr<const erkennung::Auswertung> datei_auswertung = nullptr);

    // The same file with another evaluation; the timecode base is carried over, not recomputed.
    Stand mit_auswertung(std::shared_ptr<const erkennung::Auswertung> neu) const;

    const std::string& pfad() const { return pfad_; }
    const std::string& name() const { return name_; }
    const std::string& fehler() const { return fehler_; }
    // Null when the file could not be read.
    const std::shared_ptr<const video::Messung>& messung() const { return messung_; }
    // Null when the file has not been evaluated.
    const std::shared_ptr<const erkennung::Auswertung>& auswertung() const { return auswertung_; }

    Status status() const;
    const TimecodeBasis& tc_basis() const; // requires messung
    std::int64_t frame_nr(std::int64_t position) const;
    std::string tc(std::int64_t position) const;
    double sekunden(std::int64_t position) const;
    // The time of frames_der_stelle: for a jump the time that is missing.
    double dauer_gruppe(const erkennung::Stelle& gruppe) const;
    std::vector<erkennung::Stelle> stellen(bool standbilder = false) const;
    std::string ergebnistext() const;
    std::vector<std::string> hinweise(bool standbilder_gezeigt = false) const;

private:
    std::string pfad_;
    std::string name_;
    std::string fehler_;
    std::shared_ptr<const video::Messung> messung_;
    std::shared_ptr<const erkennung::Auswertung> auswertung_;
    std::optional<TimecodeBasis> basis_;
};

using StandPtr = std::shared_ptr<const Stand>;

// The result of one file. Path, measurement and error are fixed when it is made; the current
// snapshot is replaced whole under its lock, and the preview store only grows under a lock of its
// own, since preview and report threads add pictures while the window may re-evaluate.
class DateiErgebnis {
public:
    explicit DateiErgebnis(std::string datei_pfad,
                           std::shared_ptr<const video::Messung> datei_messung = nullptr,
                           std::string datei_fehler = {}, bool datei_ressourcenmangel = false,
                           video::Bildvorrat vorrat = {});
    DateiErgebnis(const DateiErgebnis&) = delete;
    DateiErgebnis& operator=(const DateiErgebnis&) = delete;

    const std::string pfad;
    const std::shared_ptr<const video::Messung> messung; // null when the file was unreadable
    const std::string fehler;                            // non-empty: the file failed
    // The failure was the system's lack of memory, file handles or threads, not the file: the
    // same file may read when fewer files are read at once.
    const bool ressourcenmangel;

    // The current snapshot; never null.
    StandPtr stand() const;
    // Evaluates the stored series again; without a measurement nothing happens.
    void neu_auswerten(const erkennung::Einstellungen& einstellungen);
    // Replaces the evaluation (and with it the snapshot) by a finished one.
    void setze_auswertung(std::shared_ptr<const erkennung::Auswertung> neu);

    std::string name() const { return stand()->name(); }

    // Preview pictures keyed by the start position of a spot.
    Bild vorschau(std::int64_t position) const;
    bool hat_vorschau(std::int64_t position) const { return vorschau(position) != nullptr; }
    std::map<std::int64_t, Bild> vorschau_alle() const;
    void fuege_vorschau_hinzu(std::map<std::int64_t, std::vector<std::uint8_t>> bilder);
    // Takes the pictures the measurement kept for these positions out of its store, where they
    // were made at `groesse`; the rest are left to the file.
    std::map<std::int64_t, png::Bild> _aus_dem_vorrat(const std::vector<std::int64_t>& positionen,
                                                      video::Vorschaugroesse groesse);
    // Bytes the store of kept pictures holds now (at most video::Bildvorrat::BYTES).
    std::size_t _vorrat_bytes() const;
    // Whether the last load of pictures found the file changed since the measurement (and so
    // loaded none); a later load that finds it as measured again clears it.
    bool datei_veraendert() const { return datei_veraendert_; }
    void setze_datei_veraendert(bool veraendert) { datei_veraendert_ = veraendert; }

private:
    mutable std::mutex sperre_stand_;
    StandPtr stand_;
    mutable std::mutex sperre_vorschau_;
    std::map<std::int64_t, Bild> vorschau_;
    video::Bildvorrat vorrat_;                  // under sperre_vorschau_ too
    std::atomic<bool> datei_veraendert_{false}; // written by preview loads, read by reports
};

using ErgebnisPtr = std::shared_ptr<DateiErgebnis>;

// The error text of a file whose analysis failed in a way nothing foresaw: the failure's kind
// (its type name) and message.
std::string unerwarteter_fehler(std::string_view art, std::string_view meldung);

// Measures and evaluates one file; a file that cannot be read becomes a result with an error
// text, one that could not be read for want of memory, handles or threads one marked
// `ressourcenmangel`. Only a cancellation (video::Abgebrochen) passes through.
// With `bilder_vorhalten`, the pictures of likely spots are kept while the frames are decoded
// anyway (see video::Bildvorrat), so that previews at the standard size need no second decode.
ErgebnisPtr analysiere(const std::string& pfad, const erkennung::Einstellungen& einstellungen,
                       const video::Fortschritt& fortschritt = nullptr,
                       const video::Abbrechen& abbrechen = nullptr, bool bilder_vorhalten = false);

// Fetches the missing preview pictures of the shown spots (at most `hoechstens` per call): those
// the measurement kept from its store, the rest from the file in one forward pass. A
// failure leaves those spots without a picture, so that a later call asks again, and comes back
// as its message; nothing when all went well. A file changed since the measurement gives no
// pictures and marks the result (datei_veraendert). A cancellation passes as video::Abgebrochen.
std::optional<std::string> lade_vorschau(DateiErgebnis& ergebnis, int breite = 320,
                                         std::optional<int> hoehe_max = 180,
                                         const video::Abbrechen& abbrechen = nullptr,
                                         std::size_t hoechstens = VORSCHAU_HOECHSTENS,
                                         bool standbilder = false);

} // namespace rwt::analyse
