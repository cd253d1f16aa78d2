/*
 * Gives each FFmpeg object a std::unique_ptr alias whose stateless deleter calls the library's
 * matching release function. The deleter runs once, when the owning pointer is reset or destroyed,
 * also while an exception unwinds. Pointers obtained with get() are borrowed and end with their
 * owner.
 */
#pragma once
// Owning pointers for FFmpeg objects, so every container, codec and frame is freed on every path.
// Internal to the unit video: includes the C headers.
#ifndef RWT_EINHEIT_VIDEO
#error                                                                                             \
    "rwt/video/ffmpeg_raii.h belongs to the unit video alone; other units use rwt/video/video.h, rwt/video/vorschau.h or rwt/video/dateien.h (a test that needs it links rwt_video_pruefnaht)"
#endif
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/tx.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace rwt::ff {

// Closes the input as well as freeing the context, so this pointer is for containers opened for
// reading. The library nulls only the parameter's copy.
struct FormatFrei {
    void operator()(AVFormatContext* c) const noexcept { avformat_close_input(&c); }
};
struct CodecFrei {
    void operator()(AVCodecContext* c) const noexcept { avcodec_free_context(&c); }
};
struct FrameFrei {
    void operator()(AVFrame* f) const noexcept { av_frame_free(&f); }
};
struct PacketFrei {
    void operator()(AVPacket* p) const noexcept { av_packet_free(&p); }
};
// Unlike the others, this release function takes the pointer itself, not its address.
struct SwsFrei {
    void operator()(SwsContext* s) const noexcept { sws_freeContext(s); }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatFrei>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFrei>;
using FramePtr = std::unique_ptr<AVFrame, FrameFrei>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFrei>;
struct TxFrei {
    void operator()(AVTXContext* t) const noexcept { av_tx_uninit(&t); }
};
using SwsPtr = std::unique_ptr<SwsContext, SwsFrei>;
using TxPtr = std::unique_ptr<AVTXContext, TxFrei>;

} // namespace rwt::ff
