// The After Effects time-remap expression that replaces every repeated frame of a file by an
// interpolated in-between frame.
#include "rwt/behebung/behebung.h"

#include "rwt/behebung/intern.h"
#include "rwt/produkt/produkt.h"

#include <algorithm>
#include <charconv>

namespace rwt::behebung {

using erkennung::Auswertung;
using erkennung::Stelle;
using intern::ist_schnitt;
using sprache::n_;
using sprache::t;

namespace {

constexpr std::string_view AUSDRUCK_KOMMENTAR =
    n_("// Zeitverzerrung + Frame-Ueberblendung \"Pixel-Bewegung\": doppelte Frames werden zu "
       "Zwischenbildern.");
// ASCII like the line above.
constexpr std::string_view AUSDRUCK_AUSGELASSEN = n_(
    "// Fehlende Frames und Flash-Frames bleiben, wie sie sind: Zeitverzerrung behebt sie nicht.");

// Spots the expression leaves to the editor: remapping the finished file cannot fix their kind
// (see the table of kinds), and damaged frames are no footage to interpolate from.
bool auszulassen(const Stelle& g) {
    return g.beschaedigt || !erkennung::eintrag(g.art).ausdruck;
}

// The display name on one comment line. Besides line feed and carriage return, JavaScript also
// ends a line at U+2028 and U+2029; left in, the rest of the name would become code.
std::string kommentar_name(std::string_view name) {
    constexpr std::string_view ZEILENTRENNER = "\u2028";
    constexpr std::string_view ABSATZTRENNER = "\u2029";
    std::string ergebnis;
    ergebnis.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        std::string_view rest = name.substr(i);
        if (rest.starts_with(ZEILENTRENNER) || rest.starts_with(ABSATZTRENNER)) {
            ergebnis += ' ';
            i += ZEILENTRENNER.size();
        } else {
            char c = name[i++];
            ergebnis += (c == '\n' || c == '\r') ? ' ' : c;
        }
    }
    return ergebnis;
}

// Every position whose frame repeats its predecessor: as the detection marked it, or as a
// repeated frame of a freeze spot or a still (the second frame of a flash is none).
std::vector<bool> wiederholungen(const Auswertung& auswertung) {
    std::vector<bool> maske = auswertung.wiederholt;
    for (const auto* liste : {&auswertung.gruppen, &auswertung.standbilder})
        for (const Stelle& g : *liste)
            for (std::int64_t p = std::max<std::int64_t>(g.start + 1, 0);
                 p <= g.start + g.wiederholungen() && static_cast<std::size_t>(p) < maske.size();
                 ++p)
                maske[static_cast<std::size_t>(p)] = true;
    return maske;
}

// Every position of a flash frame: a picture of neither shot, never one to blend towards.
std::vector<bool> blitze(const Auswertung& auswertung) {
    std::vector<bool> maske(auswertung.wiederholt.size(), false);
    for (const Stelle& g : auswertung.gruppen)
        if (g.art == erkennung::Art::blitz)
            for (std::int64_t p = std::max<std::int64_t>(g.start, 0);
                 p <= g.ende && static_cast<std::size_t>(p) < maske.size(); ++p)
                maske[static_cast<std::size_t>(p)] = true;
    return maske;
}
} // namespace

Zwischenbilder zwischenbilder(const Auswertung& auswertung,
                              std::optional<std::span<const std::int64_t>> frame_nr) {
    const auto n = static_cast<std::int64_t>(auswertung.wiederholt.size());
    auto nr = [&](std::int64_t p) {
        if (frame_nr && p >= 0 && static_cast<std::size_t>(p) < frame_nr->size())
            return (*frame_nr)[static_cast<std::size_t>(p)];
        return p;
    };
    auto zwischen = [&](std::int64_t a, std::int64_t b, double f) {
        return static_cast<double>(nr(a)) + f * static_cast<double>(nr(b) - nr(a));
    };

    const std::vector<bool> kopie = wiederholungen(auswertung);
    const std::vector<bool> blitz = blitze(auswertung);
    Zwischenbilder ergebnis;
    for (const Stelle& g : auswertung.gruppen) {
        if (auszulassen(g)) {
            ergebnis.offen.push_back(g);
            continue;
        }
        const std::int64_t k = g.ende - g.start;
        const auto teile = static_cast<double>(k + 1);
        bool vorwaerts = g.ende + 1 < n && !ist_schnitt(auswertung, g.ende + 1) &&
                         !blitz[static_cast<std::size_t>(g.ende + 1)];
        // Approaching from a frame that itself repeats would give the repaired file a new
        // duplicate or make it run backwards: the previous picture must be one of its own.
        bool rueckwaerts = g.start >= 1 && g.start < n && !ist_schnitt(auswertung, g.start) &&
                           !kopie[static_cast<std::size_t>(g.start - 1)] &&
                           !blitz[static_cast<std::size_t>(g.start - 1)];
        if (vorwaerts) {
            // The held frame stays; its copies step towards the next picture.
            for (std::int64_t i = 1; i <= k; ++i)
                ergebnis.ziele[nr(g.start + i)] =
                    zwischen(g.ende, g.ende + 1, static_cast<double>(i) / teile);
        } else if (rueckwaerts) {
            // Approach the held picture from the previous one; the last copy lands on it.
            for (std::int64_t i = 0; i <= k; ++i)
                ergebnis.ziele[nr(g.start + i)] =
                    zwischen(g.start - 1, g.start, static_cast<double>(i + 1) / teile);
        } else {
            ergebnis.offen.push_back(g);
        }
    }
    return ergebnis;
}

std::string _quellzeit(double frames) {
    char puffer[512];
    auto [ende, fehler] =
        std::to_chars(puffer, puffer + sizeof puffer, frames, std::chars_format::fixed, 4);
    std::string text = fehler == std::errc{} ? std::string(puffer, ende) : std::to_string(frames);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

std::optional<std::string> ae_ausdruck(const analyse::Stand& ergebnis) {
    const auto& auswertung = ergebnis.auswertung();
    if (!auswertung) return std::nullopt;
    std::optional<std::span<const std::int64_t>> frame_nr;
    if (ergebnis.messung()) frame_nr = ergebnis.messung()->frame_nr;
    Zwischenbilder z = zwischenbilder(*auswertung, frame_nr);
    if (z.ziele.empty()) return std::nullopt;

    std::string text = "// ";
    text += NAME;
    text += ' ';
    text += VERSION;
    text += " - " + kommentar_name(ergebnis.name()) + "\n";
    text += t(AUSDRUCK_KOMMENTAR) + "\n";
    // The note speaks of the kinds that repeat nothing.
    if (std::any_of(z.offen.begin(), z.offen.end(),
                    [](const Stelle& g) { return !erkennung::eintrag(g.art).wiederholt; }))
        text += t(AUSDRUCK_AUSGELASSEN) + "\n";
    text += "var ziel = {";
    bool erstes = true;
    for (const auto& [ziel, quelle] : z.ziele) {
        if (!erstes) text += ", ";
        erstes = false;
        text += std::to_string(ziel) + ": " + _quellzeit(quelle);
    }
    text += "};\n";
    text += "var d = thisComp.frameDuration;\n";
    text += "var n = Math.round(time / d);\n";
    text += "ziel.hasOwnProperty(n) ? ziel[n] * d : time;\n";
    return text;
}

std::vector<Stelle> nicht_ersetzbar(const analyse::Stand& ergebnis) {
    const auto& auswertung = ergebnis.auswertung();
    if (!auswertung) return {};
    return zwischenbilder(*auswertung).offen;
}

} // namespace rwt::behebung
