#pragma once
// Freeze detection over the measured series of one file: sensitivity levels, cuts, the local
// motion level, repeats grouped into freeze spots and stills, and regular patterns.
// Pure functions: no state, no exceptions; a missing value is NaN and compares false.
#include "rwt/basis/bruch.h"
#include "rwt/erkennung/arten.h"
#include "rwt/sprache/sprache.h"
#include "rwt/video/video.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rwt::erkennung {

// What a sensitivity level demands of a jump.
struct Sprungregel {
    // The global translation, where the whole picture moves steadily:
    double tempo_min;       // pixels a frame the steady motion needs: slower steps cannot be told
                            // from whole-pixel motion of the source
    double streuung;        // how far each neighbour's step may lie from their median, as a share
    double guete_min;       // how sure every estimate of the window must be
    double faktor_toleranz; // how far the jump may lie from 2 (or 3) times the steady step
    // Where the estimate of the neighbours is unsteady (bidirectionally coded frames can blend
    // two pictures, a zoom is no shift), the whole-picture change decides:
    double mittel_min;      // the change the steady motion needs, in 8-bit levels
    double mittel_streuung; // how far each neighbour's change may lie from their median
    double mittel_faktor;   // how far the jump's change must rise over that median
    // The tiles, where much of the picture moves as one (a pan over parallax, a zoom):
    double kacheln_viele;   // how many tiles must move
    double kacheln_einig;   // the share of them that agree
    double kachel_toleranz; // how far the factor may lie from 2 (from 3: half as much again)
    double umfeld_toleranz; // how far the factors two and three frames away may lie from 1
    // Where the picture visibly jumps (its whole-picture change rises far above that of the
    // frames around, and only there) and the motion of the tiles or the whole picture agrees:
    double sichtbar_mittel; // the rise of the whole-picture change
    double sichtbar_kachel; // the factor of the tiles that agrees
    double sichtbar_global; // the factor of the global translation that agrees

    friend bool operator==(const Sprungregel&, const Sprungregel&) = default;
};

// One sensitivity level.
struct Empfindlichkeit {
    std::string_view schluessel;
    std::string_view titel; // German, shown through t
    double t_gleich;        // absolute ceiling of a repeat's change
    double faktor;          // relative ceiling against the motion level
    double bewegung_min;    // motion level a passage needs to count as moving
    double anschluss;       // motion demanded right before and after a short run
    double t_still;         // change at or below this counts as unchanged
    Sprungregel sprung;     // what a jump must show

    friend bool operator==(const Empfindlichkeit&, const Empfindlichkeit&) = default;
};

// The levels in the order the command line offers and the window lists them.
// clang-format off
inline constexpr std::array<Empfindlichkeit, 3> EMPFINDLICHKEITEN{{
    {"gering", sprache::n_("Gering – nur eindeutige Fälle"), 2.5, 0.3, 10.0, 0.7, 0.5,
     {3.0, 0.2, 0.5, 0.2, 3.0, 0.2, 1.8, 16, 0.8, 0.15, 0.2, 1.8, 1.8, 2.0}},
    {"normal", sprache::n_("Normal (empfohlen)"), 4.0, 0.4, 6.0, 0.5, 1.0,
     {2.0, 0.3, 0.35, 0.3, 2.0, 0.3, 1.7, 12, 0.7, 0.25, 0.3, 1.6, 1.65, 1.8}},
    {"hoch", sprache::n_("Hoch – auch fragliche Stellen"), 6.0, 0.5, 3.0, 0.35, 2.0,
     {1.5, 0.4, 0.25, 0.35, 1.5, 0.4, 1.6, 8, 0.6, 0.25, 0.3, 1.45, 1.5, 1.6}},
}};
// clang-format on

// The level for a key; any unknown key (also an empty one) gives "normal".
const Empfindlichkeit& empfindlichkeit(std::string_view schluessel);

// The user's detection settings.
struct Einstellungen {
    std::string empfindlichkeit = "normal";
    bool standbilder_zeigen = false;

    friend bool operator==(const Einstellungen&, const Einstellungen&) = default;
};

// One spot or still; positions are inclusive. For repeats, start is the held frame; for a jump,
// start and ende are the first frame after the gap; for a flash frame, the stray frames.
struct Stelle {
    std::int64_t start = 0;
    std::int64_t ende = 0;
    double abweichung = 0.0;
    bool bit_identisch = false;
    bool schwarz = false;
    Art art = Art::freeze;
    std::int64_t muster = 0;  // 0 = no regular pattern
    std::int64_t fehlend = 0; // frames missing before a jump (1 or 2); 0 for every other kind
    // The file is damaged in the spot's frames or the frame before: what shows there may be
    // the decoder's mending, not the footage.
    bool beschaedigt = false;

    std::int64_t frames() const { return ende - start + 1; }
    // Repeated frames; a jump and a flash frame repeat nothing.
    std::int64_t wiederholungen() const { return eintrag(art).wiederholt ? frames() - 1 : 0; }
    // A still: listed only on request, never counted as a fault.
    bool standbild() const { return !eintrag(art).zaehlt; }

    friend bool operator==(const Stelle&, const Stelle&) = default;
};

// One regular pattern of spots (repeats, or jumps of a lowered rate).
struct Muster {
    std::int64_t nummer = 0;
    std::int64_t von = 0;
    std::int64_t bis = 0;
    double abstand = 0.0;
    std::int64_t anzahl = 0;
    double quell_fps = 0.0;

    friend bool operator==(const Muster&, const Muster&) = default;
};

// The evaluation of one file; replaced as a whole, never edited.
struct Auswertung {
    std::vector<Stelle> gruppen;
    std::vector<Stelle> standbilder;
    std::vector<double> schwelle;
    std::vector<bool> wiederholt;
    std::vector<Muster> muster;
    std::optional<double> effektive_fps;
    std::optional<std::vector<bool>> schnitte; // absent = a file without cuts

    std::int64_t wiederholte_frames() const;

    friend bool operator==(const Auswertung&, const Auswertung&) = default;
};

// The global translation of each frame against the one before (pixels) and how sure each
// estimate is (0 to 1), as the measurement gives them.
struct Bewegungsreihen {
    std::span<const double> x;
    std::span<const double> y;
    std::span<const double> guete;
};

// Cut positions. With mittel (whole-picture differences) a cut needs a large block change and a
// whole-picture change that sticks out; stills and dips are masked out of the comparison.
std::vector<bool> schnitte(std::span<const double> s,
                           std::optional<std::span<const double>> mittel = std::nullopt,
                           double faktor = 3.0, double minimum = 8.0);

// Cuts in fast editing, which the test above misses where cuts lie a few frames apart: a change
// large in blocks (minimum) and as a whole (minimum / 4) whose picture does not correlate with
// the one before (guete, the global translation's), at least `faktor` times the median of the
// comparable whole-picture changes (not still, no such change itself) of six frames on each side.
std::vector<bool> _schnitte_ohne_bezug(std::span<const double> s, std::span<const double> mittel,
                                       std::span<const double> guete, double faktor = 3.0,
                                       double minimum = 8.0);

// Local motion level left and right of each position within its shot; NaN where fewer than
// three positions of real motion lie in the window.
std::pair<std::vector<double>, std::vector<double>> ruhepegel(std::span<const double> s,
                                                              const std::vector<bool>& schnitt,
                                                              std::int64_t fenster, double t_still,
                                                              double quantil = 25);

// The measured series of one file that the evaluation reads. Only the change (aenderung) is
// needed; a series of another length counts as not measured, and what it would tell is left
// unjudged. Flag series that are absent or shorter count as false where they end.
// - mittel (whole-picture mean changes): a frame that the encoder could predict counts as a
//   repeat only where the picture as a whole barely changed against its neighbours; `keyframe`
//   marks the frames coded on their own, where the largest block change alone decides.
// - grossteil (the change of most of the picture): repeats of the footage under moving graphics
//   are found in it the same way and added as partial freezes where nothing else is reported.
// - verschiebung (the global displacement per frame): whether the picture moved at all decides
//   instead: a repeat does not move, a frame in which the camera nearly stops still does.
// - versatz_* (the global translation by phase correlation) and kachel_* (the tiles' motion
//   against the frames beside, see video::Messung): jumps where frames are missing from motion.
// - helligkeit and abstand_* (brightness and the reduced pictures' differences to the frames
//   before): flashes of light, which are neither cuts nor motion.
// - frame_nr: frames missing in the timestamps, a jump where the picture jumps there too.
struct Reihen {
    std::span<const double> aenderung;
    const std::vector<bool>* identisch = nullptr;
    const std::vector<bool>* schwarz = nullptr;
    const std::vector<bool>* keyframe = nullptr;
    std::span<const double> mittel;
    std::span<const double> grossteil;
    std::span<const double> verschiebung;
    std::span<const double> versatz_x, versatz_y, versatz_guete;
    std::span<const double> kachel_faktor, kachel_quer, kachel_einig, kachel_zahl;
    std::span<const double> helligkeit, abstand_1, abstand_2, abstand_3;
    std::span<const std::int64_t> frame_nr;
};

// Cuts, the motion level, repeats grouped into freeze spots and stills, partial freezes, jumps,
// flash frames and regular patterns of one file.
Auswertung werte_aus(const Reihen& reihen, Bruch fps, const Einstellungen& einstellungen);
Auswertung werte_aus(const video::Messung& messung, const Einstellungen& einstellungen);

// Building blocks, exposed for the tests.

// Medians of the (up to) three values before and after each position; NaN and outside left out.
std::pair<std::vector<double>, std::vector<double>> _nachbar_median(std::span<const double> werte);
// Whether each value sticks out of its neighbours (medians taken with the still positions masked).
std::vector<bool> _ragt_heraus(std::span<const double> werte, double faktor, double minimum,
                               const std::vector<bool>& still);
// Dips: a finite value at most a third of its larger finite neighbour (lossy repeats).
std::vector<bool> _dellen(std::span<const double> s);
// Whether the picture moved against its predecessor, from the global displacement: it stood
// still where its displacement is small and far below that of the frames beside it that moved.
enum class Lage : std::int8_t { unbekannt, bewegt, steht };
std::vector<Lage> _lage(std::span<const double> verschiebung);
// Quantile of each row of a row-major matrix with NaN as missing (linear interpolation).
std::vector<double> _quantil_zeilen(std::span<const double> werte, std::size_t spalten,
                                    double quantil);
// The same quantile (q as a fraction, 0 to 1) of an ascending run of non-missing values.
double _quantil_sortiert(std::span<const double> x, double q);
// Runs of true as (first, last) pairs, ascending.
std::vector<std::pair<std::int64_t, std::int64_t>> _laeufe(const std::vector<bool>& maske);
// Jumps at a level (frames missing before a frame, 1 or 2 in `fehlend`; more where the
// timestamps say so): where the whole picture moves steadily, a global translation about two or
// three times the steady step beside it (or, where its estimate is unsteady, a whole-picture
// change about twice the steady one while the picture moved farther); where much of the picture
// moves as one, every tile about two or three times as far; where the picture visibly jumps (its
// whole-picture change rises far above the frames around, and only there), the tiles or the
// global translation agreeing; where the timestamps of an otherwise steady stream skip frames,
// any sign of it in the picture. A regular series of them takes in the frames on its beat that
// show a little of a jump. Never within three frames of a cut, a repeat or a flash of light
// (licht), and a key frame is no jump by its whole-picture change alone.
std::vector<Stelle> _spruenge(const Reihen& reihen, const std::vector<bool>& schnitt,
                              const std::vector<bool>& wiederholt, const std::vector<bool>& licht,
                              std::string_view stufe);
// The regular patterns among jumps (ascending start): those of _muster, with the pieces of one
// spacing that lie less than three beats apart joined (the jumps between them included), each
// jump counting the frames most of its pattern's jumps miss, and the source rate from those.
std::vector<Muster> _sprungmuster(std::vector<Stelle>& spruenge, double rate);
// Flashes of light: one or two frames far brighter or darker than both frames beside them
// (helligkeit) while those match each other better than either matches a lit frame (abstand:
// the reduced pictures' differences to the one, two and three frames before) and the picture
// keeps its structure (guete of the global translation). Marks the lit frames and the one after
// them: the changes into and out of the light.
std::vector<bool> _lichtblitze(std::span<const double> helligkeit,
                               const std::array<std::span<const double>, 3>& abstand,
                               std::span<const double> guete);
// Flash frames: one or two frames between two cuts (changes of the whole picture, mittel, that
// stick out of the shots around them), with no other cut (schnitt) for about half a second on
// each side, whose picture does not correlate with the frame before or after (no flash of light
// in one shot, whose motion goes on through it). Without bewegung every such pair of cuts counts;
// without mittel, s stands for it.
std::vector<Stelle> _blitze(std::span<const double> s, std::span<const double> mittel,
                            const std::vector<bool>& schnitt,
                            const std::optional<Bewegungsreihen>& bewegung,
                            const std::vector<bool>& schwarz, double rate);
// Regular patterns among the freeze spots (ascending start); sets muster of the grouped spots.
// Jumps count their missing frames, so that their source rate lies above the file's.
std::vector<Muster> _muster(std::vector<Stelle>& gruppen, double fps);

} // namespace rwt::erkennung
