#include "rwt/timecode/timecode.h"

#include "rwt/basis/text.h"
#include "rwt/basis/zahlen.h"
#include "rwt/sprache/sprache.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>

namespace rwt::timecode {

namespace {

// Far above any real frame rate; keeps the frame count of a day well inside 64 bits.
constexpr std::int64_t HOECHSTE_RATE = 1'000'000'000;

std::int64_t begrenzt(std::int64_t fps_nominal) {
    return fps_nominal < 1 ? 1 : fps_nominal > HOECHSTE_RATE ? HOECHSTE_RATE : fps_nominal;
}

// Remainder in [0, teiler) also for negative values.
std::int64_t rest(std::int64_t wert, std::int64_t teiler) {
    std::int64_t r = wert % teiler;
    return r < 0 ? r + teiler : r;
}

// a × b + c for non-negative values, or nothing when it leaves the 64-bit range.
std::optional<std::int64_t> mal_plus(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (a > (std::numeric_limits<std::int64_t>::max() - c) / b) return std::nullopt;
    return a * b + c;
}

} // namespace

std::int64_t nominal_fps(const Bruch& fps) {
    double wert = fps.als_double();
    if (!(wert >= 1.0)) return 1; // also an unset rate (NaN)
    if (wert >= static_cast<double>(HOECHSTE_RATE)) return HOECHSTE_RATE;
    return static_cast<std::int64_t>(ganz_gerundet(wert));
}

bool ist_ntsc_rate(const Bruch& fps) {
    double wert = fps.als_double();
    return std::fabs(wert - 30000.0 / 1001.0) < 0.01 || std::fabs(wert - 60000.0 / 1001.0) < 0.01;
}

bool smpte_rate(const Bruch& fps) {
    if (fps.zaehler <= 0 || fps.nenner <= 0) return false;
    if (fps.nenner == 1) return true;
    return fps.nenner == 1001 && fps.zaehler % 1000 == 0;
}

std::int64_t _drop_anzahl(std::int64_t fps_nominal) {
    // fps / 15 rounded to the nearest; an odd divisor never leaves a tie.
    std::int64_t r = rest(fps_nominal, 15);
    std::int64_t q = (fps_nominal - r) / 15;
    return q + (r > 7 ? 1 : 0);
}

Zaehlung tc_zu_frames(std::string_view tc, std::int64_t fps_nominal) {
    const auto ungueltig = [tc] {
        return std::invalid_argument("Kein gültiger Timecode: '" + std::string(tc) + "'");
    };
    std::string_view text = getrimmt(tc);
    std::string_view ende = text.substr(text.size() < 4 ? 0 : text.size() - 4);
    bool drop =
        text.find(';') != std::string_view::npos || ende.find('.') != std::string_view::npos;

    std::int64_t feld[4];
    std::size_t anzahl = 0;
    std::size_t anfang = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ':' && text[i] != ';' && text[i] != '.') continue;
        std::string_view teil = text.substr(anfang, i - anfang);
        if (anzahl == 4 || !nur_ziffern(teil)) throw ungueltig();
        if (std::from_chars(teil.data(), teil.data() + teil.size(), feld[anzahl]).ec != std::errc{})
            throw ungueltig(); // more digits than 64 bits hold
        ++anzahl;
        anfang = i + 1;
    }
    if (anzahl != 4) throw ungueltig();

    std::int64_t fps = begrenzt(fps_nominal);
    std::optional<std::int64_t> minuten = mal_plus(feld[0], 60, feld[1]);
    std::optional<std::int64_t> sekunden = minuten ? mal_plus(*minuten, 60, feld[2]) : minuten;
    std::optional<std::int64_t> frames = sekunden ? mal_plus(*sekunden, fps, feld[3]) : sekunden;
    if (!frames) throw ungueltig();
    // The drop count is below 60 × fps, so the subtracted amount is below frames and fits.
    if (drop) *frames -= _drop_anzahl(fps) * (*minuten - *minuten / 10);
    return {*frames, drop};
}

std::int64_t frames_je_tag(std::int64_t fps_nominal, bool drop_frame) {
    const std::int64_t fps = begrenzt(fps_nominal);
    return drop_frame ? (fps * 600 - 9 * _drop_anzahl(fps)) * 6 * 24 : fps * 3600 * 24;
}

std::int64_t in_einem_tag(std::int64_t frames, std::int64_t fps_nominal, bool drop_frame) {
    return rest(frames, frames_je_tag(fps_nominal, drop_frame));
}

std::string frames_zu_tc(std::int64_t frames, std::int64_t fps_nominal, bool drop_frame) {
    std::int64_t fps = begrenzt(fps_nominal);
    std::int64_t zahl = in_einem_tag(frames, fps, drop_frame);
    if (drop_frame) {
        // Map the count onto the non-drop numbering that skips the dropped frame numbers.
        std::int64_t d = _drop_anzahl(fps);
        std::int64_t je_zehn_minuten = fps * 600 - 9 * d;
        std::int64_t je_minute = fps * 60 - d;
        std::int64_t zehner = zahl / je_zehn_minuten;
        std::int64_t uebrig = zahl % je_zehn_minuten;
        zahl += 9 * d * zehner;
        if (uebrig > d) zahl += d * ((uebrig - d) / je_minute);
    }
    std::int64_t sekunden = zahl / fps;
    char puffer[48];
    std::snprintf(puffer, sizeof puffer, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 "%c%02" PRId64,
                  sekunden / 3600, sekunden / 60 % 60, sekunden % 60, drop_frame ? ';' : ':',
                  zahl % fps);
    return puffer;
}

std::string sekunden_text(double sekunden) {
    if (!std::isfinite(sekunden) || sekunden < 60.0)
        return sprache::dezimal(fest(sekunden, sekunden < 1.0 ? 2 : 1)) + " s";
    // Whole seconds in doubles: exact for any real duration, and no overflow for absurd ones.
    double ganz = ganz_gerundet(sekunden);
    double sek = std::fmod(ganz, 60.0);
    return fest((ganz - sek) / 60.0, 0) + (sek < 10.0 ? ":0" : ":") + fest(sek, 0) + " min";
}

std::string fps_text(const Bruch& fps) {
    double wert = fps.als_double();
    double ganz = ganz_gerundet(wert);
    if (std::fabs(wert - ganz) < 0.001) return fest(ganz + 0.0, 0); // + 0.0 turns -0 into 0
    return sprache::dezimal(ohne_nachnullen(fest(wert, 3)));
}

} // namespace rwt::timecode
