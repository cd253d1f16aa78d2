#include "nur_dekodieren.h"

#include "rwt/video/intern.h"

namespace bench {

std::int64_t nur_dekodieren(const std::string& pfad) {
    namespace ff = rwt::ff;
    ff::FormatPtr container = rwt::video::_oeffne(pfad);
    AVStream* stream = rwt::video::_erster_videostream(container.get());
    ff::CodecPtr dekoder = rwt::video::_dekoder(stream);
    for (unsigned i = 0; i < container->nb_streams; ++i)
        if (container->streams[i] != stream) container->streams[i]->discard = AVDISCARD_ALL;
    ff::PacketPtr paket(av_packet_alloc());
    ff::FramePtr bild(av_frame_alloc());
    std::int64_t frames = 0;
    for (bool leeren = false; !leeren;) {
        if (av_read_frame(container.get(), paket.get()) < 0)
            leeren = true;
        else if (paket->stream_index != stream->index) {
            av_packet_unref(paket.get());
            continue;
        }
        avcodec_send_packet(dekoder.get(), leeren ? nullptr : paket.get());
        av_packet_unref(paket.get());
        while (avcodec_receive_frame(dekoder.get(), bild.get()) >= 0) {
            ++frames;
            av_frame_unref(bild.get());
        }
    }
    return frames;
}

} // namespace bench
