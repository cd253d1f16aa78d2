#pragma once
// Internal helpers of the unit video shared by opening, measurement and previews.
#include "rwt/ffmpeg_raii.h"
#include "rwt/video.h"

#include <string>

namespace rwt::video {

// Opens a container whose first video stream has a decoder; throws VideoFehler otherwise.
ff::FormatPtr _oeffne(const std::string& pfad);
// The first video stream in the container's order, or nullptr.
AVStream* _erster_videostream(AVFormatContext* container);
// An opened decoder for the stream with the library's automatic frame and slice threading.
ff::CodecPtr _dekoder(AVStream* stream);

} // namespace rwt::video
