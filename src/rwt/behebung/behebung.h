#pragma once
// Remedy guidance: the probable cause of each spot, the steps for Premiere Pro and After Effects,
// and the After Effects time-remap expression that repairs a finished file.
// Texts are stored German and translated when a record or text is built.
#include "rwt/analyse/analyse.h"
#include "rwt/analyse/anzeige.h"
#include "rwt/erkennung/erkennung.h"
#include "rwt/sprache/sprache.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rwt::behebung {

// Remedy guidance for one probable cause.
struct Behebung {
    std::string art; // machine key: "verdopplung", "bildrate", "tempo", "sprungmuster",
                     // "schwarz", "standbild", "teilweise", "sprung", "blitz", "schnitt",
                     // "einzeln" or "beschaedigt"
    std::string titel;
    std::string ursache;
    std::vector<std::string> premiere;
    std::vector<std::string> after_effects;
    std::vector<std::int64_t> stellen; // 1-based numbers in the spot list given to plan
    std::vector<std::string> start_tc; // start timecodes of the same spots

    friend bool operator==(const Behebung&, const Behebung&) = default;
};

// Common frame rates a converted clip may come from: the standard rates from 12 to 60 fps, the
// NTSC rates rounded to three decimals as editors name them (23.976, 29.97, 47.952, 59.94).
extern const std::vector<double> STANDARDRATEN;

// Display texts of the rounded NTSC rates ("23.976" …).
extern const std::vector<std::pair<double, std::string>> _RATEN_TEXT;

inline constexpr std::string_view HINWEIS_TIMECODE =
    sprache::n_("Die Timecodes beziehen sich auf die geprüfte Datei. Wurde nicht ab Sequenzanfang "
                "ausgegeben, den Startpunkt des Exports dazurechnen.");

inline constexpr std::string_view _NEU_AUSGEBEN =
    sprache::n_("Neu ausgeben und die neue Datei mit Ruckelwacht prüfen.");

inline constexpr std::string_view _OPTISCHER_FLUSS = sprache::n_(
    "Clip in der Sequenz auswählen → Clip → Videooptionen → Zeitinterpolation (Clip → Video "
    "Options → Time Interpolation) → „Optischer Fluss“ (Optical Flow). Premiere errechnet dann "
    "Zwischenbilder, statt Bilder zu wiederholen. Bei schnellen Bewegungen oder Verdeckungen auf "
    "Schlieren prüfen; dann „Frame-Überblendung“ (Frame Blending) versuchen.");

inline constexpr std::string_view _PIXEL_BEWEGUNG = sprache::n_(
    "Ebene → Frame-Überblendung → Pixel-Bewegung (Layer → Frame Blending → Pixel Motion) und in "
    "der Zeitleiste den Schalter „Frame-Überblendung“ der Komposition einschalten. Mehr Kontrolle "
    "bietet der Effekt „Timewarp“ (Effekt → Zeit) mit der Methode Pixel-Bewegung.");

// Repairing the finished file in After Effects with the time-remap expression.
inline constexpr std::array<std::string_view, 5> _AE_DATEI{
    sprache::n_("Fertige Datei reparieren (ohne Schnittprojekt): Datei importieren und auf das "
                "Symbol „Neue Komposition“ ziehen – die Komposition übernimmt Größe, Bildrate und "
                "Länge, die Ebene beginnt bei 0."),
    sprache::n_("Ebene auswählen → Ebene → Zeit → Zeitverzerrung aktivieren (Layer → Time → "
                "Enable Time Remapping)."),
    sprache::n_(
        "Alt-Taste (Mac: Wahltaste) halten, auf die Stoppuhr von „Zeitverzerrung“ "
        "klicken und den Ausdruck von Ruckelwacht einfügen (unten bzw. „After-Effects-"
        "Ausdruck kopieren“). Er ersetzt jeden doppelten Frame dieser Datei durch ein errechnetes "
        "Zwischenbild; die Länge bleibt gleich, der Ton bleibt synchron."),
    sprache::n_("Ebene → Frame-Überblendung → Pixel-Bewegung (Layer → Frame Blending → Pixel "
                "Motion) und den Schalter „Frame-Überblendung“ der Komposition einschalten – erst "
                "damit entstehen die Zwischenbilder."),
    sprache::n_("Jede Stelle Frame für Frame ansehen (Bild auf/Bild ab), dann ausgeben: Datei → "
                "Exportieren → Zur Adobe Media Encoder-Warteschlange hinzufügen – gleiche "
                "Bildrate, hohe Qualität. Die neue Datei mit Ruckelwacht prüfen."),
};

// Maps a frame position to the file's timecode text.
using TcFunktion = std::function<std::string(std::int64_t)>;

std::string hinweis_timecode();
std::vector<std::string> _ae_datei();

// The text with its first character in lower case (any script, UTF-8); an empty text, or one
// that does not begin with a valid character, stays as it is.
std::string _klein_anfang(std::string_view text);

// A rate for display: the NTSC rates as "29,97" / "23,976", any other through erkennung::zahl.
std::string _fps_text(double rate);

// Ascending, consecutive numbers as ranges: 7, 1, 2, 3, 9, 10 → "1–3, 7, 9–10".
std::string nummern_text(std::vector<std::int64_t> nummern);
// "Stelle 4" / "Stellen 1–3, 7".
std::string stellen_text(const std::vector<std::int64_t>& nummern);

// Whether a pattern spans at least 80 % of a file of `gesamt` frames (the hints of a file apply
// the same test).
using analyse::muster_ueberall;

// Where a single repeat sits relative to the cuts of its shot.
enum class Seite { keine, anfang, ende };

// One timecode, or the first four joined (with " …" when there are more).
std::string _orte(const std::vector<std::string>& tcs);

// At the start of a shot, at its end, or neither.
Seite _am_schnitt(const erkennung::Auswertung& auswertung, const erkennung::Stelle& gruppe);

// One record per cause, in the order of each cause's first spot.
std::vector<Behebung> plan(const erkennung::Auswertung& auswertung,
                           const std::vector<erkennung::Stelle>& gruppen, double fps,
                           const TcFunktion& tc);

// Spot start position → its record (pointing into `behebungen`); `gruppen` must be the list
// that `plan` was given.
std::map<std::int64_t, const Behebung*> je_stelle(const std::vector<Behebung>& behebungen,
                                                  const std::vector<erkennung::Stelle>& gruppen);
std::map<std::int64_t, const Behebung*> je_stelle(std::vector<Behebung>&&,
                                                  const std::vector<erkennung::Stelle>&) = delete;

// The plan of one snapshot of a file; empty without evaluation or measurement.
std::vector<Behebung> fuer_datei(const analyse::Stand& ergebnis,
                                 const std::vector<erkennung::Stelle>& gruppen);

// The spots of one snapshot as every front shows them, with their causes planned once.
struct Stellenanzeige {
    std::vector<analyse::Anzeigestelle> stellen; // each with the title and plan index of its cause
    std::vector<Behebung> plan;                  // fuer_datei over the same list

    // The plan record of a spot of the list, or null when no cause applies.
    const Behebung* behebung(const analyse::Anzeigestelle& stelle) const;
    // The record of the spot of the list that starts at `start`, or null.
    const analyse::Anzeigestelle* bei(std::int64_t start) const;
};

// The display records of a snapshot's spots (freeze spots, with `standbilder` stills too, by
// start) and their cause plan, in one pass: the plan names each cause's spots by number, so
// every spot learns its cause without a search. Without evaluation or measurement: empty.
Stellenanzeige stellenanzeige(const analyse::Stand& ergebnis, bool standbilder);

// The record of a regular pattern (`gesamt` 0: file length unknown).
Behebung _fuer_muster(const erkennung::Muster& mu, double fps, const TcFunktion& tc,
                      std::int64_t gesamt = 0);
// The record of a regular pattern of jumps: a rate lowered by dropping frames.
Behebung _fuer_sprungmuster(const erkennung::Muster& mu, double fps, const TcFunktion& tc);
// The record of spots without pattern: the kind of a still, a partial freeze, a jump or a flash
// frame, or none for single repeats, which the side of the cut tells apart.
Behebung _fuer_stelle(std::optional<erkennung::Art> art, Seite seite,
                      const std::vector<std::string>& tcs);

// The record of spots in damaged frames of the file: the cause is the damage, the remedy a new
// export or copy, whatever kind the spot looks like.
Behebung _fuer_schaden(const std::vector<std::string>& tcs);

// The replacement table of the time-remap expression: target frame number → source position in
// frames, and the freeze spots that cannot be replaced.
struct Zwischenbilder {
    std::map<std::int64_t, double> ziele;
    std::vector<erkennung::Stelle> offen;
};

// `frame_nr` gives the frame number of each position; without it positions serve.
Zwischenbilder zwischenbilder(const erkennung::Auswertung& auswertung,
                              std::optional<std::span<const std::int64_t>> frame_nr = std::nullopt);

// Four decimals at most, always with a decimal point: 12.666666 → "12.6667", 12.0 → "12".
std::string _quellzeit(double frames);

// The expression text, or nothing when there is no evaluation or nothing to replace.
std::optional<std::string> ae_ausdruck(const analyse::Stand& ergebnis);

// The freeze spots the expression leaves as they are.
std::vector<erkennung::Stelle> nicht_ersetzbar(const analyse::Stand& ergebnis);

} // namespace rwt::behebung
