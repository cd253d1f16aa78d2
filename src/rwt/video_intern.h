#pragma once
// Internal helpers of the unit video shared by opening, measurement and previews.
#include "rwt/ffmpeg_raii.h"
#include "rwt/video.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rwt::video {

// Opens a container whose first video stream has a decoder; throws VideoFehler otherwise.
ff::FormatPtr _oeffne(const std::string& pfad);
// The first video stream in the container's order, or nullptr.
AVStream* _erster_videostream(AVFormatContext* container);
// An opened decoder for the stream with the library's automatic frame and slice threading.
ff::CodecPtr _dekoder(AVStream* stream);

// Stream information of an open container's first video stream.
VideoInfo _info(const std::string& pfad, AVFormatContext* container, AVStream* stream);

// Standard frame rates; the NTSC rates are the doubles nearest to n*1000/1001.
inline constexpr double STANDARDRATEN[] = {
    8, 10, 12, 12.5, 15, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 48000.0 / 1001, 48, 50,
    60000.0 / 1001, 60, 100, 120000.0 / 1001, 120, 240};

// The frame rate of a stream: the first of its own candidate rates that is a standard rate, else
// the first candidate, else 25. Always one of the stream's exact values.
Bruch _bildrate(AVStream* stream);
// Whether the rate lies within 0.1 percent of a standard rate.
bool _ist_standardrate(Bruch rate);
// Expected number of frames and whether that number is exact.
std::pair<std::int64_t, bool> _erwartete_frames(AVFormatContext* container, AVStream* stream,
                                                Bruch fps);
// The start timecode from the tags (the stream's, every stream's, the container's), or "".
std::string _start_tc(AVFormatContext* container, AVStream* stream);
// Seconds of a textual duration tag of the form h:m:s[.f], or 0.0.
double _dauer_aus_tag(const AVDictionary* tags);
// The name of a format recognised by its byte signature in the file, or nothing.
std::optional<std::string> _format_ohne_decoder(const std::string& pfad);

// A readable name for an FFmpeg or operating-system error code (negative AVERROR).
std::string _fehlerart(int fehler);

} // namespace rwt::video
