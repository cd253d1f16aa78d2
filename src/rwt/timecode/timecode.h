#pragma once
// SMPTE timecode arithmetic (non-drop and drop frame) and short texts for durations and rates.
// Every function is pure.
#include "rwt/basis/bruch.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace rwt::timecode {

// A parsed timecode: its frame count and whether the text was written in drop-frame form.
struct Zaehlung {
    std::int64_t frames = 0;
    bool drop_frame = false;

    friend bool operator==(const Zaehlung&, const Zaehlung&) = default;
};

// Frames of one timecode second: the rate rounded to the nearest whole number (halves to
// even), at least 1.
std::int64_t nominal_fps(const Bruch& fps);

// True for 29.97 and 59.94 (30000/1001, 60000/1001), the rates that count in drop frame.
bool ist_ntsc_rate(const Bruch& fps);

// True for the rates SMPTE timecode can count: whole rates and whole rates times 1000/1001
// (23.976, 29.97, 59.94); not, for instance, 12.5 fps.
bool smpte_rate(const Bruch& fps);

// Frame numbers skipped at the start of each minute but every tenth in drop-frame counting.
std::int64_t _drop_anzahl(std::int64_t fps_nominal);

// Parses "HH:MM:SS:FF" (non-drop) or "HH:MM:SS;FF" / "HH.MM.SS.FF" (drop frame). Fields are not
// limited to their ranges. Throws std::invalid_argument on a text that is no timecode.
Zaehlung tc_zu_frames(std::string_view tc, std::int64_t fps_nominal);

// The frames of one timecode day, in drop frame or not.
std::int64_t frames_je_tag(std::int64_t fps_nominal, bool drop_frame);

// A frame count reduced to one day: from 0 to one day's frames less one, also for negative counts.
std::int64_t in_einem_tag(std::int64_t frames, std::int64_t fps_nominal, bool drop_frame);

// The timecode of a frame count, wrapped into one day (negative counts count back from midnight).
std::string frames_zu_tc(std::int64_t frames, std::int64_t fps_nominal, bool drop_frame = false);

// "0,04 s", "1,5 s" below a minute (decimal comma in German), else "12:05 min".
std::string sekunden_text(double sekunden);

// "25", "29,97", "23,976": whole rates without decimals, others with up to three.
std::string fps_text(const Bruch& fps);

} // namespace rwt::timecode
