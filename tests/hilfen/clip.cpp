/*
 * Encodes painted frames into clips, reads the painted patterns back, and supplies a temporary
 * folder and a slow pipe for cancel tests. schreibe_clip opens the encoder, writes the header,
 * lets the painter fill one reused frame per index and passes it to schreibe_pakete, then flushes
 * the encoder before the trailer. The painters rest on male_luma, which works from the pixel
 * format's descriptor. FFmpeg calls go through pruefe, which throws, so resources sit in owners
 * that clean up on the way out. Rinnsal feeds a pipe from its own thread, and abbrechen_von_aussen
 * closes it when a cancelled call does not end.
 */
#include "hilfen/clip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace testhilfe {

namespace {

// FFmpeg reports failure as a negative code. Zero and positive results pass, since some calls
// return a positive number on success.
void pruefe(int rc, const char* was) {
    if (rc < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(rc, text, sizeof text);
        throw std::runtime_error(std::string(was) + ": " + text);
    }
}

// Owns what schreibe_clip allocates, so a throw from pruefe at any step releases it. The free
// functions accept null, which covers a failure before the later members are set. The file is
// closed before the context that holds its handle is freed.
struct Ausgabe {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* enc = nullptr;
    AVFrame* bild = nullptr;
    AVPacket* paket = nullptr;
    ~Ausgabe() {
        av_packet_free(&paket);
        av_frame_free(&bild);
        avcodec_free_context(&enc);
        if (fmt) {
            if (fmt->pb) avio_closep(&fmt->pb);
            avformat_free_context(fmt);
        }
    }
};

// One frame in does not mean one packet out: the encoder may keep frames back or give several
// packets at once. The loop therefore drains it until it asks for more input (EAGAIN) or, after
// the null frame that starts flushing, reports its end (EOF).
void schreibe_pakete(Ausgabe& a, AVStream* st, bool leeren) {
    pruefe(avcodec_send_frame(a.enc, leeren ? nullptr : a.bild), "send_frame");
    for (;;) {
        int rc = avcodec_receive_packet(a.enc, a.paket);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
        pruefe(rc, "receive_packet");
        // The muxer may replace the stream's time base while writing the header, so encoder ticks
        // are converted here. With 1/25 in the encoder and 1/1000 in the stream, timestamp 3
        // becomes 120.
        av_packet_rescale_ts(a.paket, a.enc->time_base, st->time_base);
        a.paket->stream_index = st->index;
        pruefe(av_interleaved_write_frame(a.fmt, a.paket), "write_frame");
    }
}

} // namespace

void schreibe_clip(const std::string& pfad, const ClipOptionen& o, int anzahl, const Maler& male,
                   const Zeitplan& zeit) {
    Ausgabe a;
    pruefe(avformat_alloc_output_context2(&a.fmt, nullptr, nullptr, pfad.c_str()), "output");
    const AVCodec* codec = avcodec_find_encoder_by_name(o.encoder.c_str());
    if (!codec) throw std::runtime_error("kein Encoder " + o.encoder);
    AVStream* st = avformat_new_stream(a.fmt, nullptr);
    a.enc = avcodec_alloc_context3(codec);
    a.enc->width = o.breite;
    a.enc->height = o.hoehe;
    a.enc->pix_fmt = o.pixelformat;
    // Without a time base of its own the clip counts in frame durations: 25/1 fps gives 1/25, so
    // the frame index serves as the timestamp.
    a.enc->time_base = o.zeitbasis.num > 0 ? o.zeitbasis : av_inv_q(o.fps);
    a.enc->framerate = o.fps;
    a.enc->gop_size = o.gop;
    a.enc->max_b_frames = o.b_frames;
    a.enc->color_range = o.farbbereich;
    a.enc->sample_aspect_ratio = o.pixel_seitenverhaeltnis;
    a.enc->thread_count = 1;
    if (o.zeilensprung) a.enc->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
    // Some containers, MP4 among them, keep the codec's setup data in the header instead of the
    // packets. The encoder must know this before it is opened.
    if (a.fmt->oformat->flags & AVFMT_GLOBALHEADER) a.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    for (const auto& [k, v] : o.encoder_optionen)
        av_dict_set(&opts, k.c_str(), v.c_str(), 0);
    // The call takes the options it used out of the dictionary and leaves the others in it. The
    // dictionary is freed before rc is checked, since a throw would otherwise leak it.
    int rc = avcodec_open2(a.enc, codec, &opts);
    av_dict_free(&opts);
    pruefe(rc, "avcodec_open2");
    // Copied after opening, because opening the encoder fills in setup data that the header needs.
    pruefe(avcodec_parameters_from_context(st->codecpar, a.enc), "parameters");
    st->time_base = a.enc->time_base;
    st->avg_frame_rate = o.fps;
    st->sample_aspect_ratio = o.pixel_seitenverhaeltnis;
    // Tags have to be in place before the header is written, as containers may store them there.
    for (const auto& [k, v] : o.stream_tags)
        av_dict_set(&st->metadata, k.c_str(), v.c_str(), 0);
    for (const auto& [k, v] : o.container_tags)
        av_dict_set(&a.fmt->metadata, k.c_str(), v.c_str(), 0);
    pruefe(avio_open(&a.fmt->pb, pfad.c_str(), AVIO_FLAG_WRITE), "avio_open");
    pruefe(avformat_write_header(a.fmt, nullptr), "write_header");

    a.bild = av_frame_alloc();
    a.paket = av_packet_alloc();
    a.bild->format = o.pixelformat;
    a.bild->width = o.breite;
    a.bild->height = o.hoehe;
    pruefe(av_frame_get_buffer(a.bild, 0), "frame buffer");
    for (int i = 0; i < anzahl; ++i) {
        // The encoder may still hold a reference to the previous picture. In that case this call
        // gives the frame a new buffer, so painting does not alter a picture already queued.
        pruefe(av_frame_make_writable(a.bild), "writable");
        male(i, a.bild);
        a.bild->pts = zeit ? zeit(i) : i;
        a.bild->interlaced_frame = o.zeilensprung ? 1 : 0;
        a.bild->top_field_first = o.zeilensprung ? 1 : 0;
        schreibe_pakete(a, st, false);
    }
    // Frames held back, for B-frames for example, come out now. They must be written before the
    // trailer closes the container.
    schreibe_pakete(a, st, true);
    pruefe(av_write_trailer(a.fmt), "trailer");
}

void male_luma(AVFrame* bild, const std::function<int(int x, int y)>& wert) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(bild->format));
    for (AVBufferRef* puffer : bild->buf) // the line writer ORs into the samples
        if (puffer) std::fill(puffer->data, puffer->data + puffer->size, 0);
    const bool rgb = d->flags & AV_PIX_FMT_FLAG_RGB;
    const bool alpha = d->flags & AV_PIX_FMT_FLAG_ALPHA;
    std::vector<std::uint16_t> zeile(static_cast<std::size_t>(bild->width));
    for (int c = 0; c < d->nb_components; ++c) {
        const int tiefe = d->comp[c].depth;
        // Alpha is the last component. In grey with alpha it has index 1, so it must be excluded
        // before indices 1 and 2 are taken for chroma.
        const bool ist_alpha = alpha && c == d->nb_components - 1;
        const bool chroma = !rgb && !ist_alpha && (c == 1 || c == 2);
        // Subsampled sizes round up: a width of 65 with a shift of 1 has 33 chroma samples.
        const int w = chroma ? AV_CEIL_RSHIFT(bild->width, d->log2_chroma_w) : bild->width;
        const int h = chroma ? AV_CEIL_RSHIFT(bild->height, d->log2_chroma_h) : bild->height;
        for (int y = 0; y < h; ++y) {
            // At 8 bits alpha is 255 and neutral chroma 128, at 10 bits 1023 and 512. In RGB
            // formats all three colours get the same value, which makes grey.
            for (int x = 0; x < w; ++x)
                zeile[x] = static_cast<std::uint16_t>(ist_alpha ? (1 << tiefe) - 1
                                                      : chroma  ? 1 << (tiefe - 1)
                                                                : wert(x, y));
            // The final 2 is the size in bytes of one source sample in zeile. The function does
            // the packing, shifting and byte order of the target format.
            av_write_image_line2(zeile.data(), bild->data, bild->linesize, d, 0, y, c, w, 2);
        }
    }
}

void male_flaeche(AVFrame* bild, int wert) {
    male_luma(bild, [wert](int, int) { return wert; });
}

// At 8 bits the top left pixel is 16 in frame 0 and 51 in frame 1, as a frame adds 35 modulo 200.
// The pattern returns after 40 frames (1400 = 7 * 200), so frame 40 equals frame 0. At 10 bits the
// levels are shifted by 2, to 64..860. The depth must be at least 8.
void male_bewegung(int index, AVFrame* bild) {
    const int tiefe = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(bild->format))->comp[0].depth;
    male_luma(bild, [index, tiefe](int x, int y) {
        return (16 + ((x + y + index * 7) * 5) % 200) << (tiefe - 8);
    });
}

void male_nummer(AVFrame* bild, int nummer) {
    male_flaeche(bild, 16);
    // The width must be at least 16 for a stripe to exist. Columns left over by the division stay
    // dark at the right edge. Number 5 brightens stripes 13 and 15; bits above the lowest 16 are
    // dropped.
    int streifen = bild->width / 16;
    for (int bit = 0; bit < 16; ++bit) {
        bool an = (nummer >> (15 - bit)) & 1;
        for (int y = 0; y < bild->height; ++y)
            for (int x = bit * streifen; x < (bit + 1) * streifen; ++x)
                bild->data[0][y * bild->linesize[0] + x] = an ? 235 : 16;
    }
}

int lies_nummer(const std::uint8_t* pixel, int breite, int hoehe, int kanaele, int zeile) {
    int nummer = 0;
    double streifen = breite / 16.0;
    for (int bit = 0; bit < 16; ++bit) {
        // The middle of a stripe keeps clear of edges blurred by scaling or compression. At width
        // 64 stripe 0 is sampled at x = 2 and stripe 15 at x = 62.
        int x = static_cast<int>((bit + 0.5) * streifen);
        int wert = pixel[(hoehe / 2) * zeile + x * kanaele];
        // 125 lies about halfway between 16 and 235, and still separates the two after an
        // expansion to 0 and 255.
        nummer = (nummer << 1) | (wert > 125 ? 1 : 0);
    }
    return nummer;
}

std::vector<std::int64_t> paketstellen(const std::string& pfad) {
    AVFormatContext* roh = nullptr;
    // On failure this call frees the context itself, so the owner below takes it over only after
    // success.
    pruefe(avformat_open_input(&roh, pfad.c_str(), nullptr, nullptr), "open_input");
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> c(
        roh, [](AVFormatContext* f) { avformat_close_input(&f); });
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> p(av_packet_alloc(),
                                                     [](AVPacket* x) { av_packet_free(&x); });
    std::vector<std::int64_t> stellen;
    while (av_read_frame(c.get(), p.get()) >= 0) {
        stellen.push_back(p->pos);
        av_packet_unref(p.get());
    }
    return stellen;
}

std::string testordner() {
    // Never destroyed: the exit handler that removes the folder runs after the destructors of
    // statics constructed later than its registration, this one included.
    static const std::string* const ordner = [] {
        // mkdtemp replaces the six X in place, so the string must be writable and holds the real
        // folder name afterwards.
        std::string vorlage = (std::filesystem::temp_directory_path() / "rwt-test-XXXXXX").string();
        if (!mkdtemp(vorlage.data())) throw std::runtime_error("mkdtemp");
        // The handler reads ordner when the program exits, by which time the pointer is set. The
        // error code keeps remove_all from throwing file system errors there, where an exception
        // would terminate the process.
        std::atexit([] {
            std::error_code f;
            std::filesystem::remove_all(*ordner, f);
        });
        return new std::string(vorlage);
    }();
    return *ordner;
}

#ifndef _WIN32
Rinnsal::Rinnsal(std::string pfad, std::string vorweg, std::string rest, std::size_t je_schritt)
    : pfad_(std::move(pfad)) {
    if (mkfifo(pfad_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + pfad_);
    // Opened for reading too: the open does not wait for a reader, and a write after the reader
    // has gone fails with EAGAIN instead of SIGPIPE.
    ende_ = open(pfad_.c_str(), O_RDWR | O_NONBLOCK);
    if (ende_ < 0) {
        // The destructor does not run for an object whose constructor throws, so the pipe's name
        // is removed here.
        unlink(pfad_.c_str());
        throw std::runtime_error("open " + pfad_);
    }
    // Started last, when the path and the descriptor it writes to are set.
    schreiber_ =
        std::thread([this, vorweg = std::move(vorweg), rest = std::move(rest), je_schritt] {
            auto schreibe = [this](std::string_view daten) {
                while (!daten.empty() && !aufhoeren_) {
                    // A write may take just part of the data; the rest is offered again until it
                    // is gone or the stop flag is set.
                    const ssize_t n = write(ende_, daten.data(), daten.size());
                    if (n > 0)
                        daten.remove_prefix(static_cast<std::size_t>(n));
                    else
                        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // pipe full
                }
            };
            schreibe(vorweg);
            // je_schritt must be at least 1, or the loop would not advance. Ten bytes in steps of
            // 4 go out as 4, 4 and 2. Once all is written the thread ends, but the descriptor
            // stays open, so a reader keeps waiting.
            for (std::size_t i = 0; i < rest.size() && !aufhoeren_; i += je_schritt) {
                schreibe(std::string_view(rest).substr(i, je_schritt));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
}

Rinnsal::~Rinnsal() {
    schliesse();
    unlink(pfad_.c_str());
}

// The thread is joined before the descriptor is closed, so it cannot write to a closed or reused
// number. A second call, as from the destructor, finds nothing left to do.
void Rinnsal::schliesse() {
    aufhoeren_ = true;
    if (schreiber_.joinable()) schreiber_.join();
    if (ende_ >= 0) close(ende_);
    ende_ = -1;
}

std::string abbrechen_von_aussen(Rinnsal& rinnsal,
                                 const std::function<std::string(std::function<bool()>)>& aufruf,
                                 std::chrono::milliseconds nach,
                                 const std::function<bool()>& bereit) {
    std::atomic<bool> abbruch{false};
    // The task refers to abbruch on this stack. The future is declared after it and waits for the
    // task when destroyed, so the flag outlives the call.
    std::future<std::string> ausgang = std::async(std::launch::async, [&] {
        try {
            return aufruf([&abbruch] { return abbruch.load(); });
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    });
    using Uhr = std::chrono::steady_clock;
    const Uhr::time_point frist = Uhr::now() + std::chrono::seconds(5);
    // The wait doubles as the 5 ms pause between looks at bereit, and ends the loop early if the
    // call has already returned. After 5 seconds the flag is set even if bereit never held.
    while (bereit && !bereit() && Uhr::now() < frist &&
           ausgang.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    }
    std::this_thread::sleep_for(nach);
    abbruch = true;
    if (ausgang.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        rinnsal.schliesse();
        // Waits without a limit, relying on the closed pipe to end the call.
        ausgang.get();
        return "hängt";
    }
    return ausgang.get();
}
#endif

} // namespace testhilfe
