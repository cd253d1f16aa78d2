#pragma once
// The decoded frames of a file's first video stream: one read → send → receive loop for the
// measurement, the previews, the benchmarks and the tests. Internal to the core library.
#include "rwt/video/intern.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace rwt::video {

// The cancel flag as the container library's interrupt callback, so that a cancel also ends a
// call that waits for data (opening, probing, reading, seeking).
class Unterbrechung {
public:
    // How long a call of the library may run before the callback asks the flag itself. The
    // library calls back at every read; asking only after a wait keeps the points at which a
    // caller is asked those of the code that reads (before each packet, each preview), while a
    // blocked call still ends within a fraction of a second.
    static constexpr std::chrono::milliseconds WARTEZEIT{250};

    explicit Unterbrechung(Abbrechen abbrechen) : abbrechen_(std::move(abbrechen)) {}
    Unterbrechung(const Unterbrechung&) = delete;
    Unterbrechung& operator=(const Unterbrechung&) = delete;

    // Asks the flag now; once it said yes, the answer stays yes without asking again.
    bool jetzt();
    // Installs the callback on a context that is not open yet; this object must outlive it.
    void setze(AVFormatContext* container);
    // Throws Abgebrochen when either way saw the cancel.
    void pruefe() const {
        if (ausgeloest_) throw Abgebrochen();
    }

private:
    static int rueckruf(void* selbst) noexcept;

    Abbrechen abbrechen_;
    bool ausgeloest_ = false;
    std::chrono::steady_clock::time_point gefragt_ = std::chrono::steady_clock::now();
};

// Reads the packets of the stream, feeds them to the decoder and drains it at the end. Frames
// the decoder still hands out after a failing packet are given on; the packet counts once.
class Bildquelle {
public:
    // When the cancel flag is asked besides while the library waits.
    enum class Abfrage { vor_jedem_paket, nur_beim_warten };

    // Opens the file and a decoder for its first video stream; the other streams are not read.
    // Throws VideoFehler (not a readable video) or Abgebrochen.
    explicit Bildquelle(const std::string& pfad, Abbrechen abbrechen = nullptr,
                        Abfrage abfrage = Abfrage::vor_jedem_paket);
    Bildquelle(const Bildquelle&) = delete;
    Bildquelle& operator=(const Bildquelle&) = delete;

    // The next frame into bild(); false once the decoder is drained. Throws Abgebrochen,
    // VideoFehler when the container cannot be read on, std::bad_alloc.
    bool naechstes();
    // The last frame; the caller may take its buffers (av_frame_move_ref).
    AVFrame* bild() const { return bild_.get(); }
    // Packets the decoder rejected or failed on, each counted once.
    std::int64_t fehlerhafte_pakete() const { return fehlerhafte_pakete_; }
    // Asks the cancel flag now, at a check point of the caller's own; stays true once it said yes.
    bool abgebrochen();

    // Moves the read position back to the key frame at or before `ziel` (stream time base) and
    // empties the decoder; false when the container cannot seek there. Throws Abgebrochen.
    bool springe(std::int64_t ziel);

    AVFormatContext* container() const { return container_.get(); }
    AVStream* stream() const { return stream_; }

private:
    // Reads the stream's next packet and sends it, or at the end the empty packet that drains.
    void fuettere();
    void sende(const AVPacket* paket);
    [[noreturn]] void lesefehler(int rc) const;

    Unterbrechung unterbrechung_; // outlives the container that calls it back
    Abfrage abfrage_;
    ff::FormatPtr container_;
    AVStream* stream_ = nullptr;
    ff::CodecPtr dekoder_;
    ff::PacketPtr paket_;
    ff::FramePtr bild_;
    bool geleert_ = false;
    bool paket_gezaehlt_ = false; // the packet sent last already counts as failed
    std::int64_t fehlerhafte_pakete_ = 0;
};

} // namespace rwt::video
