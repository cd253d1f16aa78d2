#include "rwt/erkennung/arten.h"

#include "rwt/sprache/sprache.h"

#include <array>
#include <cstddef>

namespace rwt::erkennung {

namespace {

using sprache::n_;

// Index by Markerfarbe. The locator lists have no purple; the swatches are numbered as the most
// common importer numbers them.
constexpr std::array<Markerfarbnamen, 5> MARKERFARBEN{{
    {"ResolveColorRed", "red", 255, 0, 0, 0xFF362CD2, true},
    {"ResolveColorYellow", "yellow", 255, 255, 0, 0xFF2BA1D0, true},
    {"ResolveColorBlue", "blue", 0, 128, 255, 0xFFFC8D42, false},
    {"ResolveColorPurple", "magenta", 128, 0, 255, 0xFFB18BAF, true},
    {"ResolveColorCyan", "cyan", 0, 255, 255, 0xFFD6F419, true},
}};

// The kinds' own hues; the window's lists take the light one in both schemes, as dark as the
// stills' grey.
constexpr Farbpaar ROT{"#d93b30", "#ff6b5f"};
constexpr Farbpaar LILA{"#7b4bd0", "#b794ff"};
constexpr Farbpaar TUERKIS{"#0a7a8a", "#3fd3e3"};

// Repeats: red, yellow in a regular pattern. Stills: the quiet grey (in the window's list the hue
// of the quiet text, dark enough for 4.5 : 1 on the list's background), blue markers, which
// FCPXML shows as no to-do. A jump is the opposite of a repeat, even in a pattern: it keeps its
// own colour.
constexpr Aussehen WIEDERHOLUNG{"freeze",
                                ROT,
                                ".28",
                                Hervorhebung::keine,
                                "",
                                {"#f5cdc9", "#5b2622"},
                                ROT,
                                "",
                                Markerfarbe::rot,
                                Markerfarbe::gelb};
constexpr Aussehen STANDBILD{"standbild",
                             {},
                             ".18",
                             Hervorhebung::zeile,
                             "",
                             {"#e3e7ec", "#353c45"},
                             {"#6a7586", "#9aa4b2"},
                             "#626c7c",
                             Markerfarbe::blau,
                             Markerfarbe::blau};
constexpr Aussehen SPRUNG{"sprung",
                          LILA,
                          ".4",
                          Hervorhebung::zelle,
                          n_("Lila: fehlende Frames."),
                          {"#e2d6f6", "#3d2a63"},
                          LILA,
                          LILA.hell,
                          Markerfarbe::lila,
                          Markerfarbe::lila};
constexpr Aussehen BLITZ{"blitz",
                         TUERKIS,
                         ".4",
                         Hervorhebung::zelle,
                         n_("Türkis: Flash-Frames."),
                         {"#cdecf0", "#17464d"},
                         TUERKIS,
                         TUERKIS.hell,
                         Markerfarbe::tuerkis,
                         Markerfarbe::tuerkis};

constexpr std::string_view WIEDERHOLT_EINS = n_("{n} wiederholter Frame");
constexpr std::string_view WIEDERHOLT_VIELE = n_("{n} wiederholte Frames");
constexpr std::string_view STANDBILD_HINWEIS = n_("Standbild – meist gewollt (Foto, Grafik)");

// In the order of the enum. Stills never reach the expression (it repairs the faults only).
constexpr std::array<Arteintrag, 7> ARTEN{{
    {Art::doppelt, "doppelt", n_("Doppelter Frame"), true, true, WIEDERHOLT_EINS, WIEDERHOLT_VIELE,
     Mass::abweichung, "", false, true, WIEDERHOLUNG},
    {Art::freeze, "freeze", n_("Freeze"), true, true, WIEDERHOLT_EINS, WIEDERHOLT_VIELE,
     Mass::abweichung, "", false, true, WIEDERHOLUNG},
    {Art::standbild, "standbild", n_("Standbild"), false, true, WIEDERHOLT_EINS, WIEDERHOLT_VIELE,
     Mass::abweichung, STANDBILD_HINWEIS, true, true, STANDBILD},
    {Art::schwarz, "schwarz", n_("Schwarzbild"), false, true, WIEDERHOLT_EINS, WIEDERHOLT_VIELE,
     Mass::abweichung, STANDBILD_HINWEIS, true, true, STANDBILD},
    // Under graphics that keep moving, a time remap would make the graphics stutter.
    {Art::teilweise, "teilweise", n_("Teilweiser Freeze"), true, true, WIEDERHOLT_EINS,
     WIEDERHOLT_VIELE, Mass::abweichung, "", true, false, WIEDERHOLUNG},
    // A jump has nothing to remap towards without changing the length.
    {Art::sprung, "sprung", n_("Fehlender Frame"), true, false, n_("{n} fehlender Frame"),
     n_("{n} fehlende Frames"), Mass::fehlend, "", true, false, SPRUNG},
    // A flash frame is a picture of its own.
    {Art::blitz, "blitz", n_("Flash-Frame"), true, false, "", "", Mass::keines,
     n_("gehört zu keiner der beiden Einstellungen"), true, false, BLITZ},
}};

constexpr bool in_der_reihe() {
    for (std::size_t i = 0; i < ARTEN.size(); ++i)
        if (static_cast<std::size_t>(ARTEN[i].art) != i) return false;
    return true;
}
static_assert(in_der_reihe(), "the table of kinds follows the order of the enum");

} // namespace

const Markerfarbnamen& markerfarbe(Markerfarbe farbe) {
    return MARKERFARBEN[static_cast<std::size_t>(farbe)];
}

std::span<const Arteintrag> arten() {
    return ARTEN;
}

const Arteintrag& eintrag(Art art) {
    return ARTEN[static_cast<std::size_t>(art)];
}

} // namespace rwt::erkennung
