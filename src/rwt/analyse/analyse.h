#pragma once
// One file's analysis: measurement, evaluation, timecodes, hints and preview pictures.
#include "rwt/erkennung/erkennung.h"
#include "rwt/video/video.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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

// The most preview pictures one call of lade_vorschau requests.
inline constexpr std::size_t VORSCHAU_HOECHSTENS = 300;

using Bild = std::shared_ptr<const std::vector<std::uint8_t>>; // PNG bytes

// The result of one file. `pfad`, `messung` and `fehler` are set before the result is shared and
// never change afterwards; the evaluation and the preview map are guarded by locks of their own,
// since preview and report threads add pictures while the window may re-evaluate.
class DateiErgebnis {
public:
    explicit DateiErgebnis(std::string pfad) : pfad(std::move(pfad)) {}
    DateiErgebnis(const DateiErgebnis&) = delete;
    DateiErgebnis& operator=(const DateiErgebnis&) = delete;

    std::string pfad;
    std::optional<video::Messung> messung;
    std::string fehler;

    // The current evaluation (replaced whole, never edited), or null.
    std::shared_ptr<const erkennung::Auswertung> auswertung() const;
    void setze_auswertung(std::shared_ptr<const erkennung::Auswertung> neu);

    // Preview pictures keyed by the start position of a spot.
    Bild vorschau(std::int64_t position) const;
    bool hat_vorschau(std::int64_t position) const { return vorschau(position) != nullptr; }
    std::map<std::int64_t, Bild> vorschau_alle() const;
    void fuege_vorschau_hinzu(std::map<std::int64_t, std::vector<std::uint8_t>> bilder);

    std::string name() const;
    // "fehler", "offen", "freeze" or "ok" (machine keys, never translated).
    std::string status() const;
    TimecodeBasis tc_basis() const; // requires messung
    std::int64_t frame_nr(std::int64_t position) const;
    std::string tc(std::int64_t position) const;
    double sekunden(std::int64_t position) const;
    double dauer_gruppe(const erkennung::FreezeGruppe& gruppe) const;
    void neu_auswerten(const erkennung::Einstellungen& einstellungen);
    std::vector<erkennung::FreezeGruppe> stellen(bool standbilder = false) const;
    std::string ergebnistext() const;
    std::vector<std::string> hinweise(bool standbilder_gezeigt = false) const;

private:
    mutable std::mutex sperre_auswertung_;
    std::shared_ptr<const erkennung::Auswertung> auswertung_;
    mutable std::mutex sperre_vorschau_;
    std::map<std::int64_t, Bild> vorschau_;
};

using ErgebnisPtr = std::shared_ptr<DateiErgebnis>;

// The translated kind of a spot, with its pattern number when it has one.
std::string art_text(const erkennung::FreezeGruppe& gruppe);

// Measures and evaluates one file; a file that cannot be read becomes a result with an error
// text. Only a cancellation (video::Abgebrochen) passes through.
ErgebnisPtr analysiere(const std::string& pfad, const erkennung::Einstellungen& einstellungen,
                       const video::Fortschritt& fortschritt = nullptr,
                       const video::Abbrechen& abbrechen = nullptr);

// Fetches the missing preview pictures of the shown spots (at most `hoechstens` per call);
// failures leave spots without a picture.
void lade_vorschau(DateiErgebnis& ergebnis, int breite = 320, std::optional<int> hoehe_max = 180,
                   const video::Abbrechen& abbrechen = nullptr,
                   std::size_t hoechstens = VORSCHAU_HOECHSTENS, bool standbilder = false);

} // namespace rwt::analyse
