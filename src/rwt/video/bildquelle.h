#pragma once
// The decoded frames of a file's first video stream: one read → send → receive loop for the
// measurement, the previews, the benchmarks and the tests. Internal to the unit video.
#ifndef RWT_EINHEIT_VIDEO
#error                                                                                             \
    "rwt/video/bildquelle.h belongs to the unit video alone; other units use rwt/video/video.h, rwt/video/vorschau.h or rwt/video/dateien.h (a test that needs it links rwt_video_pruefnaht)"
#endif
#include "rwt/video/intern.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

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

// The packets of one decode that the decoder failed on or had to conceal, each counted once by
// its number (from 1, in sending order). A decoder reports concealed damage only in its log and,
// single-threaded, in the frame's error flags: with frame threading the flags reach a frame or
// not as the threads' timing falls. So the
// decoder's context, and every copy its frame threads decode in, carries this object in `opaque`
// and the number of the packet it decodes (see paketnummer); the library's log callback, which
// this object installs once per process, hands the decoder's error messages to the object of the
// context that logged them, on whichever thread. Parallel decodes therefore never share a count.
class Schaeden {
public:
    Schaeden();
    ~Schaeden();
    Schaeden(const Schaeden&) = delete;
    Schaeden& operator=(const Schaeden&) = delete;

    // The decoder reported damage while it decoded `paket`; numbers below 1 (messages while the
    // decoder opens) belong to no packet. Called from the library's log callback, so it never
    // throws: a report it cannot keep counts as lost.
    void melde(std::int64_t paket) noexcept;
    // Sending or receiving failed after `paket` was sent. With frame threading the failure
    // belongs to one of the `fenster` packets sent last, which has logged its damage by then: the
    // oldest of those already counted and not yet taken by a failure takes it, so a packet that
    // both logs and fails counts once; otherwise `paket` counts.
    void melde_fehlschlag(std::int64_t paket, std::int64_t fenster);
    std::int64_t anzahl() const;
    // The numbers of the counted packets, ascending.
    std::vector<std::int64_t> nummern() const;
    // Reports of damage that could not be kept (memory ran out), so that anzahl() may be short.
    std::int64_t verloren() const;
    // Whether the decoder found no memory for a picture. It reports that as damage of the
    // packet (FFmpeg's H.264 decoder says the data is invalid), so the buffers of the decoder's
    // pictures come through bildspeicher, which the decoder's context carries before it opens.
    bool speicher_fehlte() const { return speicher_fehlte_.load(std::memory_order_relaxed); }
    static int bildspeicher(AVCodecContext* dekoder, AVFrame* bild, int flags) noexcept;

    // The packet number a decoder context carries (set by the caller before each packet), and
    // the number of the packet a decoded frame came from. The context's `opaque` is this object.
    static void setze_paketnummer(AVCodecContext* dekoder, std::int64_t paket);
    static std::int64_t paketnummer(const AVCodecContext* dekoder);
    static std::int64_t paketnummer(const AVFrame* bild, const AVCodecContext* dekoder);

private:
    mutable std::mutex sperre_; // the decoder's threads report concurrently
    std::set<std::int64_t> pakete_;
    std::set<std::int64_t> genommen_; // counted packets that a failure has taken
    std::atomic<std::int64_t> verloren_{0};
    std::atomic<bool> speicher_fehlte_{false};
    std::int64_t verloren_vorher_ = 0; // the process-wide losses when this count began
#if LIBAVCODEC_VERSION_MAJOR >= 60
    std::atomic<std::int64_t> gesendet_{0};
#endif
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
    // VideoFehler when the container cannot be read on (naming the system's reason and the
    // frames handed out so far), Ressourcenmangel when the library or the system runs out of
    // memory or handles (also where the decoder calls that damage, or where reports of damage
    // were lost for it: a count that may be short cannot call the file clean), std::bad_alloc.
    bool naechstes();
    // The last frame; the caller may take its buffers (av_frame_move_ref).
    AVFrame* bild() const { return bild_.get(); }
    // Packets the decoder rejected or failed on, each counted once: frames went missing.
    std::int64_t fehlerhafte_pakete() const { return fehlerhafte_pakete_; }
    // Packets the decoder rejected, failed on or had to conceal (their frames came, mended),
    // each counted once; complete once naechstes() returned false, as the decoder's threads may
    // report a packet before its frame comes.
    std::int64_t beschaedigte_pakete() const { return schaeden_.anzahl(); }
    // Their numbers, ascending; complete when beschaedigte_pakete() is.
    std::vector<std::int64_t> beschaedigte_paketnummern() const { return schaeden_.nummern(); }
    // The number of the packet the last frame came from (from 1, in sending order).
    std::int64_t paket_des_bildes() const {
        return Schaeden::paketnummer(bild_.get(), dekoder_.get());
    }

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
    void fehlschlag();
    void pruefe_speicher() const;

    Schaeden schaeden_; // first: installs the log callback, and outlives the decoder's contexts
    Unterbrechung unterbrechung_; // outlives the container that calls it back
    Abfrage abfrage_;
    ff::FormatPtr container_;
    AVStream* stream_ = nullptr;
    ff::CodecPtr dekoder_;
    ff::PacketPtr paket_;
    ff::FramePtr bild_;
    bool geleert_ = false;
    bool paket_gezaehlt_ = false; // the packet sent last already counts as failed
    int lesefehler_ = 0; // the container could not be read on: raised once the decoder is drained
    std::int64_t fehlerhafte_pakete_ = 0;
    std::int64_t paket_nr_ = 0; // of the packet sent last
    std::int64_t bilder_ = 0;   // frames handed out, for the message of a failing read
    std::int64_t fenster_ = 1;  // packets in flight at once: the frame threads, or one
};

} // namespace rwt::video
