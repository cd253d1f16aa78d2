// The one decode loop of the unit video, and the cancel flag as the library's interrupt callback.
#include "rwt/video/bildquelle.h"

#include "rwt/sprache/sprache.h"

#include <new>
#include <utility>

namespace rwt::video {

bool Unterbrechung::jetzt() {
    if (ausgeloest_) return true;
    if (!abbrechen_) return false;
    gefragt_ = std::chrono::steady_clock::now();
    ausgeloest_ = abbrechen_();
    return ausgeloest_;
}

void Unterbrechung::setze(AVFormatContext* container) {
    if (!abbrechen_) return;
    container->interrupt_callback.callback = &Unterbrechung::rueckruf;
    container->interrupt_callback.opaque = this;
}

int Unterbrechung::rueckruf(void* selbst) noexcept {
    auto* u = static_cast<Unterbrechung*>(selbst);
    if (u->ausgeloest_) return 1;
    if (std::chrono::steady_clock::now() - u->gefragt_ < WARTEZEIT) return 0;
    try {
        return u->jetzt() ? 1 : 0;
    } catch (...) {
        // Nothing may leave a C callback; a flag that cannot be read ends the work.
        u->ausgeloest_ = true;
        return 1;
    }
}

Bildquelle::Bildquelle(const std::string& pfad, Abbrechen abbrechen, Abfrage abfrage)
    : unterbrechung_(std::move(abbrechen)), abfrage_(abfrage),
      container_(_oeffne(pfad, &unterbrechung_)), stream_(_erster_videostream(container_.get())),
      dekoder_(_dekoder(stream_)), paket_(av_packet_alloc()), bild_(av_frame_alloc()) {
    if (!paket_ || !bild_) throw std::bad_alloc();
    for (unsigned i = 0; i < container_->nb_streams; ++i)
        if (container_->streams[i] != stream_) container_->streams[i]->discard = AVDISCARD_ALL;
}

bool Bildquelle::naechstes() {
    for (;;) {
        const int rc = avcodec_receive_frame(dekoder_.get(), bild_.get());
        if (rc >= 0) return true;
        if (rc == AVERROR_EOF) return false;
        if (rc == AVERROR(EAGAIN)) {
            if (geleert_) return false; // drained, and nothing more will come
            fuettere();
            continue;
        }
        if (rc == AVERROR(ENOMEM)) throw std::bad_alloc();
        // Frames that are still ready belong to earlier packets and are whole pictures; the
        // decoder drops the failing packet, so asking again always ends.
        if (!paket_gezaehlt_) ++fehlerhafte_pakete_;
        paket_gezaehlt_ = true;
    }
}

bool Bildquelle::abgebrochen() {
    return unterbrechung_.jetzt();
}

void Bildquelle::fuettere() {
    for (;;) {
        if (abfrage_ == Abfrage::vor_jedem_paket && unterbrechung_.jetzt()) throw Abgebrochen();
        const int rc = av_read_frame(container_.get(), paket_.get());
        // An interrupted read may look like the end of the file; it is the cancel.
        unterbrechung_.pruefe();
        if (rc == AVERROR_EOF) {
            geleert_ = true;
            sende(nullptr); // the empty packet drains the decoder
            return;
        }
        if (rc < 0) lesefehler(rc);
        const bool eigenes = paket_->stream_index == stream_->index;
        if (eigenes) sende(paket_.get());
        av_packet_unref(paket_.get());
        if (eigenes) return;
    }
}

void Bildquelle::sende(const AVPacket* paket) {
    paket_gezaehlt_ = avcodec_send_packet(dekoder_.get(), paket) < 0;
    if (paket_gezaehlt_) ++fehlerhafte_pakete_;
}

void Bildquelle::lesefehler(int rc) const {
    if (rc == AVERROR(ENOMEM)) throw std::bad_alloc();
    throw VideoFehler(
        sprache::t("Lesefehler im Container ({art}) – Datei beschädigt oder nicht mehr erreichbar",
                   {{"art", _fehlerart(rc)}}));
}

bool Bildquelle::springe(std::int64_t ziel) {
    const int rc = av_seek_frame(container_.get(), stream_->index, ziel, AVSEEK_FLAG_BACKWARD);
    unterbrechung_.pruefe();
    if (rc < 0) return false;
    avcodec_flush_buffers(dekoder_.get());
    geleert_ = false;
    return true;
}

} // namespace rwt::video
