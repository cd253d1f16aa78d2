// Opening a video file: every way it can fail becomes one VideoFehler with a message for editors.
#include "rwt/sprache/sprache.h"
#include "rwt/video/bildquelle.h"
#include "rwt/video/dateien.h"
#include "rwt/video/intern.h"

extern "C" {
#include <libavutil/error.h>
}

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <system_error>

namespace rwt::video {

namespace {

namespace fs = std::filesystem;

using sprache::t;

constexpr std::pair<int, std::string_view> FFMPEG_ARTEN[] = {
    {AVERROR_INVALIDDATA, "InvalidData"},
    {AVERROR_EOF, "EndOfFile"},
    {AVERROR_DEMUXER_NOT_FOUND, "DemuxerNotFound"},
    {AVERROR_DECODER_NOT_FOUND, "DecoderNotFound"},
    {AVERROR_STREAM_NOT_FOUND, "StreamNotFound"},
    {AVERROR_PROTOCOL_NOT_FOUND, "ProtocolNotFound"},
    {AVERROR_OPTION_NOT_FOUND, "OptionNotFound"},
    {AVERROR_PATCHWELCOME, "NotImplemented"},
    {AVERROR_BUG, "InternalBug"},
    {AVERROR_BUG2, "InternalBug"},
    {AVERROR_EXTERNAL, "ExternalLibrary"},
    {AVERROR_EXIT, "Exit"},
    {AVERROR_UNKNOWN, "Unknown"},
    {AVERROR_BUFFER_TOO_SMALL, "BufferTooSmall"},
};

constexpr std::pair<int, std::string_view> ERRNO_ARTEN[] = {
    {EACCES, "EACCES"},       {EPERM, "EPERM"},   {ENOENT, "ENOENT"},
    {ENOTDIR, "ENOTDIR"},     {EISDIR, "EISDIR"}, {EIO, "EIO"},
    {ENOMEM, "ENOMEM"},       {EINVAL, "EINVAL"}, {EMFILE, "EMFILE"},
    {ENFILE, "ENFILE"},       {ELOOP, "ELOOP"},   {ENAMETOOLONG, "ENAMETOOLONG"},
    {ENXIO, "ENXIO"},         {EAGAIN, "EAGAIN"}, {EBUSY, "EBUSY"},
    {ETIMEDOUT, "ETIMEDOUT"}, {EFBIG, "EFBIG"},   {EOVERFLOW, "EOVERFLOW"},
    {ENOSYS, "ENOSYS"},       {ENODEV, "ENODEV"}, {ESPIPE, "ESPIPE"},
};

std::string mangeltext(Ressourcenmangel::Art art) {
    switch (art) {
    case Ressourcenmangel::Art::arbeitsspeicher:
        return t("Nicht genug Arbeitsspeicher – die Datei selbst ist vielleicht in Ordnung");
    case Ressourcenmangel::Art::dateien:
        return t("Zu viele offene Dateien – die Datei selbst ist vielleicht in Ordnung");
    case Ressourcenmangel::Art::threads:
        return t("Keine Threads verfügbar – die Datei selbst ist vielleicht in Ordnung");
    case Ressourcenmangel::Art::voruebergehend:
        break;
    }
    return t("System vorübergehend ausgelastet – die Datei selbst ist vielleicht in Ordnung");
}

// A lack of the system's means, named by an error number of the system or of the libraries, is
// said as such before anything could blame the file.
void pruefe_mangel(int nummer, Ressourcenmangel::Art bei_eagain) {
    if (const auto art = mangel_art(nummer, bei_eagain)) throw Ressourcenmangel(*art);
}

[[noreturn]] void unlesbar(const std::string& art) {
    throw VideoFehler(t("Kein lesbares Video ({art}) – Datei beschädigt oder unvollständig "
                        "(Export abgebrochen?)",
                        {{"art", art}}));
}

[[noreturn]] void nicht_gefunden() {
    throw VideoFehler(t("Datei nicht gefunden"));
}

// A missing permission is no damage of the file: the user can mend it.
[[noreturn]] void keine_berechtigung() {
    throw VideoFehler(t("Keine Leseberechtigung für die Datei – bitte die Zugriffsrechte prüfen"));
}

bool ist_berechtigung(int nummer) {
    return nummer == EACCES || nummer == EPERM;
}

// The one message for a format this build cannot read, naming it when it is known.
[[noreturn]] void nicht_unterstuetzt(const std::optional<std::string>& format) {
    if (format)
        throw VideoFehler(t("Videoformat {format} wird nicht unterstützt – bitte als H.264, "
                            "ProRes oder DNxHR ausgeben",
                            {{"format", *format}}));
    throw VideoFehler(
        t("Videoformat nicht unterstützt – bitte als H.264, ProRes oder DNxHR ausgeben"));
}

// A failure of the file system or the container library; the known unreadable endings are named.
[[noreturn]] void oeffnen_gescheitert(const std::string& pfad, const std::string& art) {
    if (auto format = nicht_unterstuetztes_format(pfad)) nicht_unterstuetzt(std::string(*format));
    unlesbar(art);
}

std::string errno_art(int nummer) {
    for (const auto& [code, name] : ERRNO_ARTEN)
        if (code == nummer) return std::string(name);
    return "errno " + std::to_string(nummer);
}

// Reads `anzahl` bytes at `stelle` and appends them; false when the file gives fewer.
bool lies_an(std::ifstream& datei, std::uint64_t stelle, std::uint64_t anzahl, std::string& ziel) {
    std::size_t alt = ziel.size();
    ziel.resize(alt + anzahl);
    datei.clear();
    datei.seekg(static_cast<std::streamoff>(stelle));
    datei.read(ziel.data() + alt, static_cast<std::streamsize>(anzahl));
    return static_cast<std::uint64_t>(datei.gcount()) == anzahl;
}

std::uint64_t gross_endian(const char* bytes, int anzahl) {
    std::uint64_t wert = 0;
    for (int i = 0; i < anzahl; ++i)
        wert = (wert << 8) | static_cast<unsigned char>(bytes[i]);
    return wert;
}

bool ist_boxtyp(std::string_view typ) {
    for (char c : typ)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// Signatures of formats a build may lack a decoder for, in search order.
constexpr std::pair<std::string_view, std::string_view> _FORMAT_KENNUNGEN[] = {
    {"hvc1", "H.265/HEVC"},
    {"hev1", "H.265/HEVC"},
    {"dvh1", "H.265/HEVC"},
    {"dvhe", "H.265/HEVC"},
    {"V_MPEGH/ISO/HEVC", "H.265/HEVC"},
    {"av01", "AV1"},
    {"V_AV1", "AV1"}};

constexpr std::uint64_t PROBE = 4u << 20;

std::atomic<int> dekoder_threads{0};
constexpr std::uint64_t MOOV_HOECHSTENS = 16u << 20;

} // namespace

Ressourcenmangel::Ressourcenmangel(Art art) : VideoFehler(mangeltext(art)), art_(art) {}

std::optional<Ressourcenmangel::Art> mangel_art(int fehlernummer,
                                                Ressourcenmangel::Art bei_eagain) {
    switch (fehlernummer) {
    case ENOMEM:
        return Ressourcenmangel::Art::arbeitsspeicher;
    case EMFILE:
    case ENFILE:
        return Ressourcenmangel::Art::dateien;
    case EAGAIN:
        return bei_eagain;
    default:
        return std::nullopt;
    }
}

std::optional<std::string> _format_ohne_decoder(const std::string& pfad) {
    std::ifstream datei(als_pfad(pfad), std::ios::binary);
    if (!datei) return std::nullopt;
    datei.seekg(0, std::ios::end);
    std::streamoff ende = datei.tellg();
    if (ende < 0) return std::nullopt;
    const auto groesse = static_cast<std::uint64_t>(ende);

    std::string probe;
    if (!lies_an(datei, 0, std::min(groesse, PROBE), probe)) return std::nullopt;

    // The sample entries of an MP4/MOV sit in the moov box, which may follow a large mdat.
    std::string kopf;
    for (std::uint64_t stelle = 0; stelle + 8 <= groesse;) {
        kopf.clear();
        if (!lies_an(datei, stelle, 8, kopf)) return std::nullopt;
        std::uint64_t box = gross_endian(kopf.data(), 4);
        const std::string typ = kopf.substr(4, 4);
        if (box == 1) {
            if (!lies_an(datei, stelle + 8, 8, kopf)) return std::nullopt;
            box = gross_endian(kopf.data() + 8, 8);
        } else if (box == 0) {
            box = groesse - stelle; // the last box runs to the end of the file
        }
        if (typ == "moov") {
            if (!lies_an(datei, stelle, std::min({box, MOOV_HOECHSTENS, groesse - stelle}), probe))
                return std::nullopt;
            break;
        }
        if (box < 8 || !ist_boxtyp(typ) || box > groesse - stelle) break;
        stelle += box;
    }

    for (const auto& [kennung, format] : _FORMAT_KENNUNGEN)
        if (probe.find(kennung) != std::string::npos) return std::string(format);
    return std::nullopt;
}

std::string _fehlerart(int fehler) {
    for (const auto& [code, name] : FFMPEG_ARTEN)
        if (code == fehler) return std::string(name);
    if (fehler < 0 && fehler > -4096) return errno_art(AVUNERROR(fehler));
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(fehler, text, sizeof text);
    return text;
}

AVStream* _erster_videostream(AVFormatContext* container) {
    for (unsigned i = 0; i < container->nb_streams; ++i) {
        AVStream* s = container->streams[i];
        // A cover picture is a still image attached to audio, not a video track.
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return s;
    }
    return nullptr;
}

bool _hat_schema(std::string_view pfad) {
    // The library's own test: letters, digits, '+', '-' and '.' up to the first ':'; a drive
    // letter on Windows is no scheme.
    const std::size_t ende =
        pfad.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
    if (ende == 0 || ende == std::string_view::npos || pfad[ende] != ':') return false;
#ifdef _WIN32
    if (ende == 1) return false;
#endif
    return true;
}

ff::FormatPtr _oeffne(const std::string& pfad, Unterbrechung* unterbrechung) {
    const fs::path datei = als_pfad(pfad);
    std::error_code fehler;
    // A pipe has no size; the container library reads it as a stream.
    if (!fs::is_fifo(fs::status(datei, fehler))) {
        const std::uintmax_t groesse = fs::file_size(datei, fehler);
        if (fehler) pruefe_mangel(fehler.value(), Ressourcenmangel::Art::voruebergehend);
        if (fehler == std::errc::no_such_file_or_directory) nicht_gefunden();
        if (fehler && ist_berechtigung(fehler.value())) keine_berechtigung();
        if (fehler) oeffnen_gescheitert(pfad, errno_art(fehler.value()));
        if (groesse == 0) throw VideoFehler(t("Datei ist leer (0 Byte)"));
    }

    AVFormatContext* roh = avformat_alloc_context();
    if (!roh) throw std::bad_alloc();
    if (unterbrechung) unterbrechung->setze(roh);
    int rc = avformat_open_input(&roh, pfad.c_str(), nullptr, nullptr);
    ff::FormatPtr container(roh); // open_input frees the context itself when it fails
    if (rc >= 0) rc = avformat_find_stream_info(container.get(), nullptr);
    if (unterbrechung) unterbrechung->pruefe();
    if (rc < 0) {
        container.reset();
        pruefe_mangel(AVUNERROR(rc), Ressourcenmangel::Art::voruebergehend);
        // A path without a scheme is read through the file protocol, which is always built in:
        // the library finds no protocol for it only when its list of them found no memory.
        if (rc == AVERROR_PROTOCOL_NOT_FOUND && !_hat_schema(pfad))
            throw Ressourcenmangel(Ressourcenmangel::Art::arbeitsspeicher);
        if (rc == AVERROR(ENOENT) || !fs::exists(datei, fehler)) nicht_gefunden();
        if (ist_berechtigung(AVUNERROR(rc))) keine_berechtigung();
        oeffnen_gescheitert(pfad, _fehlerart(rc));
    }

    AVStream* stream = _erster_videostream(container.get());
    if (!stream) throw VideoFehler(t("Keine Videospur in der Datei"));
    if (!avcodec_find_decoder(stream->codecpar->codec_id)) {
        container.reset();
        nicht_unterstuetzt(_format_ohne_decoder(pfad));
    }
    return container;
}

void begrenze_dekoder_threads(int hoechstens) {
    dekoder_threads.store(std::max(hoechstens, 0));
}

ff::CodecPtr _dekoder(AVStream* stream, Schaeden* schaeden) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) nicht_unterstuetzt(std::nullopt);
    ff::CodecPtr dekoder(avcodec_alloc_context3(codec));
    if (!dekoder) throw std::bad_alloc();
    int rc = avcodec_parameters_to_context(dekoder.get(), stream->codecpar);
    if (rc >= 0) {
        dekoder->thread_count = dekoder_threads.load(); // 0: the library chooses
        dekoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        dekoder->pkt_timebase = stream->time_base;
        // Set before opening, so the frame threads' copies of the context carry it too.
        dekoder->opaque = schaeden;
        if (schaeden) {
            dekoder->get_buffer2 = &Schaeden::bildspeicher;
#if LIBAVCODEC_VERSION_MAJOR < 60
            // The callback is safe on any thread; without this mark the library would hand
            // every picture's memory to the caller's thread and make the frame threads wait.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
            dekoder->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
        }
        rc = avcodec_open2(dekoder.get(), codec, nullptr);
    }
    // The library starts the decoder's threads here: EAGAIN is the system refusing one more.
    if (rc < 0) pruefe_mangel(AVUNERROR(rc), Ressourcenmangel::Art::threads);
    if (rc < 0) unlesbar(_fehlerart(rc));
    return dekoder;
}

} // namespace rwt::video
