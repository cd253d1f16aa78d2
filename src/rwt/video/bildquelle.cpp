// The one decode loop of the unit video, the cancel flag as the library's interrupt callback and
// the count of damaged packets with the library's log callback.
#include "rwt/video/bildquelle.h"

#include "rwt/sprache/sprache.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace rwt::video {

namespace {

// The live counts. The log callback looks a context's `opaque` up here under the lock, so it
// never touches an object that is gone or a pointer that some other user of the library put
// there. Asked only for error messages, so the lock costs nothing while a file decodes cleanly.
struct Verzeichnis {
    std::mutex sperre;
    std::vector<Schaeden*> lebende;
    // Messages lost before they could be given to their object (the lock could not be taken),
    // so that every decode alive meanwhile knows its count may be short.
    std::atomic<std::int64_t> verloren{0};
};

Verzeichnis& verzeichnis() {
    static auto* v = new Verzeichnis(); // never destroyed: decoders may log until the very end
    return *v;
}

// The decoder's trace of damage in its log: its error messages, and the notice of the error
// concealment, which it gives at information level for every picture it had to mend (also
// when the damage raised no error message).
bool meldet_schaden(int stufe, const char* format) {
    constexpr char VERDECKUNG[] = "concealing ";
    return stufe <= AV_LOG_ERROR || (stufe == AV_LOG_INFO && format &&
                                     std::strncmp(format, VERDECKUNG, sizeof VERDECKUNG - 1) == 0);
}

void protokoll(void* quelle, int stufe, const char* format, va_list argumente) {
    static const AVClass* const DEKODERKLASSE = avcodec_get_class();
    if (quelle && meldet_schaden(stufe, format) &&
        *static_cast<const AVClass* const*>(quelle) == DEKODERKLASSE &&
        static_cast<const AVCodecContext*>(quelle)->opaque) {
        const auto* dekoder = static_cast<const AVCodecContext*>(quelle);
        Verzeichnis& v = verzeichnis();
        // Nothing may leave through the library's C frames: a failure ends the process there.
        try {
            const std::lock_guard<std::mutex> halt(v.sperre);
            const auto it = std::find(v.lebende.begin(), v.lebende.end(), dekoder->opaque);
            if (it != v.lebende.end()) (*it)->melde(Schaeden::paketnummer(dekoder));
        } catch (...) {
            v.verloren.fetch_add(1, std::memory_order_relaxed);
        }
    }
    // The library offers no way to ask for a callback set before; the process sets none but
    // this, so the default one keeps what av_log_set_level lets through (nothing on the
    // command line).
    av_log_default_callback(quelle, stufe, format, argumente);
}

} // namespace

void schweige_bibliotheken() {
    av_log_set_level(AV_LOG_QUIET);
}

Schaeden::Schaeden() {
    static std::once_flag einmal;
    std::call_once(einmal, [] { av_log_set_callback(&protokoll); });
    Verzeichnis& v = verzeichnis();
    const std::lock_guard<std::mutex> halt(v.sperre);
    v.lebende.push_back(this);
    verloren_vorher_ = v.verloren.load(std::memory_order_relaxed);
}

Schaeden::~Schaeden() {
    Verzeichnis& v = verzeichnis();
    const std::lock_guard<std::mutex> halt(v.sperre);
    v.lebende.erase(std::find(v.lebende.begin(), v.lebende.end(), this));
}

void Schaeden::melde(std::int64_t paket) noexcept {
    if (paket < 1) return;
    try {
        const std::lock_guard<std::mutex> halt(sperre_);
        pakete_.insert(paket);
    } catch (...) {
        // Out of memory: the packet goes uncounted, and the count says it is short.
        verloren_.fetch_add(1, std::memory_order_relaxed);
    }
}

void Schaeden::melde_fehlschlag(std::int64_t paket, std::int64_t fenster) {
    const std::lock_guard<std::mutex> halt(sperre_);
    for (auto it = pakete_.lower_bound(paket - fenster + 1); it != pakete_.end() && *it <= paket;
         ++it)
        if (genommen_.insert(*it).second) return;
    pakete_.insert(paket);
    genommen_.insert(paket);
}

std::int64_t Schaeden::anzahl() const {
    const std::lock_guard<std::mutex> halt(sperre_);
    return static_cast<std::int64_t>(pakete_.size());
}

std::vector<std::int64_t> Schaeden::nummern() const {
    const std::lock_guard<std::mutex> halt(sperre_);
    return {pakete_.begin(), pakete_.end()};
}

std::int64_t Schaeden::verloren() const {
    return verloren_.load(std::memory_order_relaxed) +
           (verzeichnis().verloren.load(std::memory_order_relaxed) - verloren_vorher_);
}

int Schaeden::bildspeicher(AVCodecContext* dekoder, AVFrame* bild, int flags) noexcept {
    const int rc = avcodec_default_get_buffer2(dekoder, bild, flags);
    if (rc == AVERROR(ENOMEM) && dekoder->opaque)
        static_cast<Schaeden*>(dekoder->opaque)
            ->speicher_fehlte_.store(true, std::memory_order_relaxed);
    return rc;
}

#if LIBAVCODEC_VERSION_MAJOR < 60
// The library copies the user's reordering value into each frame thread's context when it
// hands that thread a packet, and into the frames of that packet.
void Schaeden::setze_paketnummer(AVCodecContext* dekoder, std::int64_t paket) {
    dekoder->reordered_opaque = paket;
}

std::int64_t Schaeden::paketnummer(const AVCodecContext* dekoder) {
    return dekoder->reordered_opaque;
}

std::int64_t Schaeden::paketnummer(const AVFrame* bild, const AVCodecContext*) {
    return bild->reordered_opaque;
}
#else
// Later libraries carry no user value per packet into the threads' contexts: damage counts for
// the packet sent last, which may merge two neighbouring damaged packets under frame threading.
void Schaeden::setze_paketnummer(AVCodecContext* dekoder, std::int64_t paket) {
    static_cast<Schaeden*>(dekoder->opaque)->gesendet_.store(paket, std::memory_order_relaxed);
}

std::int64_t Schaeden::paketnummer(const AVCodecContext* dekoder) {
    return static_cast<const Schaeden*>(dekoder->opaque)->gesendet_.load(std::memory_order_relaxed);
}

std::int64_t Schaeden::paketnummer(const AVFrame*, const AVCodecContext* dekoder) {
    return paketnummer(dekoder);
}
#endif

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
      dekoder_(_dekoder(stream_, &schaeden_)), paket_(av_packet_alloc()), bild_(av_frame_alloc()) {
    if (!paket_ || !bild_) throw std::bad_alloc();
    if (dekoder_->active_thread_type & FF_THREAD_FRAME)
        fenster_ = std::max(1, dekoder_->thread_count);
    for (unsigned i = 0; i < container_->nb_streams; ++i)
        if (container_->streams[i] != stream_) container_->streams[i]->discard = AVDISCARD_ALL;
}

bool Bildquelle::naechstes() {
    for (;;) {
        const int rc = avcodec_receive_frame(dekoder_.get(), bild_.get());
        if (rc >= 0) {
            // Where the decoder still flags a mended picture, its packet counts too.
            if (bild_->decode_error_flags)
                schaeden_.melde(Schaeden::paketnummer(bild_.get(), dekoder_.get()));
            ++bilder_;
            return true;
        }
        if (rc == AVERROR_EOF || (rc == AVERROR(EAGAIN) && geleert_)) {
            // Drained, and nothing more will come; the frames of every packet that could be
            // read have been handed out before a read error ends the file.
            pruefe_speicher();
            if (lesefehler_ != 0) lesefehler(lesefehler_);
            return false;
        }
        if (rc == AVERROR(EAGAIN)) {
            fuettere();
            continue;
        }
        if (rc == AVERROR(ENOMEM)) throw Ressourcenmangel(Ressourcenmangel::Art::arbeitsspeicher);
        // Frames that are still ready belong to earlier packets and are whole pictures; the
        // decoder drops the failing packet, so asking again always ends.
        fehlschlag();
    }
}

void Bildquelle::fehlschlag() {
    pruefe_speicher();
    if (paket_gezaehlt_) return;
    ++fehlerhafte_pakete_;
    schaeden_.melde_fehlschlag(paket_nr_, fenster_);
    paket_gezaehlt_ = true;
}

void Bildquelle::pruefe_speicher() const {
    if (schaeden_.speicher_fehlte() || schaeden_.verloren() > 0)
        throw Ressourcenmangel(Ressourcenmangel::Art::arbeitsspeicher);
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
        // Out of memory or handles is no end of what the file holds.
        if (const auto art = mangel_art(AVUNERROR(rc), Ressourcenmangel::Art::voruebergehend))
            throw Ressourcenmangel(*art);
        if (rc < 0) {
            lesefehler_ = rc;
            geleert_ = true;
            sende(nullptr);
            return;
        }
        const bool eigenes = paket_->stream_index == stream_->index;
        if (eigenes) {
            // The container knows the packet is incomplete or broken (cut off at the end of the
            // file, a gap in a transport stream): damage even where the decoder hides it.
            const bool kaputt = paket_->flags & AV_PKT_FLAG_CORRUPT;
            sende(paket_.get());
            if (kaputt) schaeden_.melde(paket_nr_);
        }
        av_packet_unref(paket_.get());
        if (eigenes) return;
    }
}

void Bildquelle::sende(const AVPacket* paket) {
    if (paket) Schaeden::setze_paketnummer(dekoder_.get(), ++paket_nr_);
    paket_gezaehlt_ = false;
    const int rc = avcodec_send_packet(dekoder_.get(), paket);
    // A decoder (or one of its threads) without memory drops the picture: no damage of the file.
    if (rc == AVERROR(ENOMEM)) throw Ressourcenmangel(Ressourcenmangel::Art::arbeitsspeicher);
    if (rc < 0) fehlschlag();
}

void Bildquelle::lesefehler(int rc) const {
    // The system's own words for the failure (an I/O error of the disk, a vanished network
    // share), and how far the file could be read.
    char grund[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(rc, grund, sizeof grund);
    throw VideoFehler(sprache::tn(
        bilder_, "Lesefehler nach {n} Frame: {grund} – Datei beschädigt oder nicht mehr erreichbar",
        "Lesefehler nach {n} Frames: {grund} – Datei beschädigt oder nicht mehr erreichbar",
        {{"grund", std::string(grund)}}));
}

bool Bildquelle::springe(std::int64_t ziel) {
    const int rc = av_seek_frame(container_.get(), stream_->index, ziel, AVSEEK_FLAG_BACKWARD);
    unterbrechung_.pruefe();
    if (rc < 0) return false;
    avcodec_flush_buffers(dekoder_.get());
    geleert_ = false;
    lesefehler_ = 0;
    return true;
}

} // namespace rwt::video
