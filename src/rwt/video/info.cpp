// Stream information: size, the chosen frame rate, expected frames, format and start timecode.
#include "rwt/basis/bildraten.h"
#include "rwt/basis/text.h"
#include "rwt/basis/utf8.h"
#include "rwt/basis/zahlen.h"
#include "rwt/video/bildquelle.h"
#include "rwt/video/dateien.h"
#include "rwt/video/intern.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace rwt::video {

namespace {

// FFmpeg reports an unknown ratio with a zero part, so both must be positive before a caller
// divides by it or inverts it.
bool gesetzt(AVRational r) {
    return r.num > 0 && r.den > 0;
}

// Nearest integer, halves to even; never below 0 and within the 64-bit range.
std::int64_t gerundet(double wert) {
    // The negated test also sends NaN to 0.
    if (!(wert > 0)) return 0;
    double r = ganz_gerundet(wert);
    // Converting a double of 2^63 (about 9.22e18) or more to int64 is undefined, so the cut lies
    // just below it and catches infinity too.
    if (r >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(r);
}

// Multiplies in 128 bits because ticks times numerator can exceed 64. 300300 ticks of 1/30000 give
// 10.01 s. The basis must have passed gesetzt.
double sekunden(std::int64_t dauer, AVRational basis) {
    return static_cast<double>(static_cast<__int128>(dauer) * basis.num) / basis.den;
}

// Compares whole keys in lower case, so `schluessel` must be given in lower case. The entry
// returned still belongs to the dictionary.
const AVDictionaryEntry* erster_tag(const AVDictionary* tags, std::string_view schluessel,
                                    bool nicht_leer) {
    const AVDictionaryEntry* e = nullptr;
    while ((e = av_dict_get(tags, "", e, AV_DICT_IGNORE_SUFFIX)))
        if (klein_ascii(e->key) == schluessel && (!nicht_leer || e->value[0] != '\0')) return e;
    return nullptr;
}

// from_chars takes '.' as the decimal point whatever the locale, and leaves the 0 in place when it
// cannot read a number.
double zahl(std::string_view s) {
    double wert = 0;
    std::from_chars(s.data(), s.data() + s.size(), wert);
    return wert;
}

} // namespace

bool _ist_standardrate(Bruch rate) {
    if (rate.nenner == 0) return false;
    double r = rate.als_double();
    // The distance is relative: around a standard rate of 25 it allows just under 0.025 either
    // way.
    for (double s : rwt::STANDARDRATEN)
        if (std::abs(r - s) / s < 0.001) return true;
    return false;
}

bool _im_raster(AVStream* stream, AVRational rate) {
    const int n = avformat_index_get_entries_count(stream);
    if (n < 2 || !gesetzt(rate) || !gesetzt(stream->time_base)) return false;
    // One frame's duration in ticks of the time base; a tick of rounding either way is allowed.
    const double schritt = av_q2d(av_inv_q(rate)) / av_q2d(stream->time_base);
    // With steps shorter than two ticks, the one-tick tolerance would reach half a step or more
    // and accept any timestamp.
    if (!(schritt >= 2.0)) return false;
    const AVIndexEntry* vorher = avformat_index_get_entry(stream, 0);
    // Most steps must be single ones: a stream whose every step is two (interlaced footage whose
    // nominal rate counts fields) runs at half the rate.
    int einzeln = 0;
    for (int i = 1; i < n; ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(stream, i);
        if (!e || !vorher) return false;
        const double abstand = static_cast<double>(e->timestamp - vorher->timestamp);
        const double vielfaches = std::round(abstand / schritt);
        // At 30 fps in milliseconds a step is 33.33: a distance of 67 counts as two frames (0.33
        // off), while 50 is 16.7 off and fails. A repeated or backward timestamp rounds below 1
        // and fails as well.
        if (vielfaches < 1.0 || std::abs(abstand - vielfaches * schritt) > 1.0) return false;
        einzeln += vielfaches == 1.0;
        vorher = e;
    }
    // n entries make n - 1 steps, and exactly half of them being single is enough: 2 of 4 passes,
    // 1 of 4 does not.
    return 2 * einzeln >= n - 1;
}

Bruch _bildrate(AVStream* stream) {
    // A file whose frames all sit on the grid of its nominal rate with some missing (a recorder
    // that skipped frames, a variable-rate export of steady footage) averages a lower rate: it
    // was made at the nominal one, and its timecode counts that.
    const AVRational nominal = stream->r_frame_rate, schnitt = stream->avg_frame_rate;
    // The index scan comes last, so it runs only when the cheaper conditions hold. Equal rates go
    // on to the candidates below.
    if (gesetzt(nominal) && gesetzt(schnitt) && av_cmp_q(schnitt, nominal) < 0 &&
        _ist_standardrate(Bruch(nominal.num, nominal.den)) && _im_raster(stream, nominal))
        return Bruch(nominal.num, nominal.den);
    // The format argument is not used by the library for this guess.
    const AVRational kandidaten[] = {stream->avg_frame_rate,
                                     av_guess_frame_rate(nullptr, stream, nullptr),
                                     stream->r_frame_rate};
    const AVRational* erster = nullptr;
    for (const AVRational& k : kandidaten) {
        if (!gesetzt(k)) continue;
        // Returns the stream's own fraction, not the table's value, so 30000/1001 stays exact.
        if (_ist_standardrate(Bruch(k.num, k.den))) return Bruch(k.num, k.den);
        if (!erster) erster = &k;
    }
    return erster ? Bruch(erster->num, erster->den) : Bruch(25);
}

// "00:01:02.500" gives 0 × 3600 + 1 × 60 + 2.5 = 62.5 s. Minutes and seconds above 59 are not
// refused.
double _dauer_aus_tag(const AVDictionary* tags) {
    const AVDictionaryEntry* e = erster_tag(tags, "duration", false);
    if (!e) return 0.0;
    std::string_view wert = getrimmt(e->value);
    if (wert.empty()) return 0.0;

    std::size_t d1 = wert.find(':');
    // Without a first colon d1 is npos and is passed on, so the one check below covers both
    // missing colons.
    std::size_t d2 = d1 == std::string_view::npos ? d1 : wert.find(':', d1 + 1);
    if (d2 == std::string_view::npos) return 0.0;
    std::string_view h = wert.substr(0, d1), m = wert.substr(d1 + 1, d2 - d1 - 1),
                     s = wert.substr(d2 + 1);
    std::size_t punkt = s.find('.');
    bool sekunden_ok = punkt == std::string_view::npos
                           ? nur_ziffern(s)
                           : nur_ziffern(s.substr(0, punkt)) && nur_ziffern(s.substr(punkt + 1));
    if (!nur_ziffern(h) || !nur_ziffern(m) || !sekunden_ok) return 0.0;
    return zahl(h) * 3600 + zahl(m) * 60 + zahl(s);
}

// Sources run from the most direct to the least. The container's duration, in microseconds, may
// come from a longer stream such as the sound, so its result alone is an estimate: 10.01 s at 25
// fps gives 250.
std::pair<std::int64_t, bool> _erwartete_frames(AVFormatContext* container, AVStream* stream,
                                                Bruch fps) {
    if (stream->nb_frames > 0) return {stream->nb_frames, true};
    const double rate = fps.als_double();
    if (stream->duration > 0 && gesetzt(stream->time_base))
        return {gerundet(sekunden(stream->duration, stream->time_base) * rate), true};
    if (double tag = _dauer_aus_tag(stream->metadata); tag > 0) return {gerundet(tag * rate), true};
    if (container->duration > 0)
        return {gerundet(static_cast<double>(container->duration) / 1'000'000.0 * rate), false};
    return {0, false};
}

std::string _start_tc(AVFormatContext* container, AVStream* stream) {
    // Empty tags are passed over so that they cannot hide a filled one further on.
    auto suche = [](const AVDictionary* tags) -> const AVDictionaryEntry* {
        return erster_tag(tags, "timecode", true);
    };
    const AVDictionaryEntry* e = suche(stream->metadata);
    // Other streams count because QuickTime files can keep the timecode on a separate track. The
    // first hit ends the loop.
    for (unsigned i = 0; !e && i < container->nb_streams; ++i)
        e = suche(container->streams[i]->metadata);
    if (!e) e = suche(container->metadata);
    return e ? gueltiges_utf8(e->value) : std::string();
}

// Works from the opened container's headers and decodes no picture. The frame rate must be set
// before the frame estimate, and the pixel format's name before the range test.
VideoInfo _info(const std::string& pfad, AVFormatContext* container, AVStream* stream) {
    const AVCodecParameters* par = stream->codecpar;
    VideoInfo info;
    info.pfad = pfad;
    info.name = anzeigename(pfad);
    info.breite = par->width;
    info.hoehe = par->height;
    info.fps = _bildrate(stream);

    if (stream->duration > 0 && gesetzt(stream->time_base))
        info.dauer = sekunden(stream->duration, stream->time_base);
    else if (container->duration > 0)
        info.dauer = static_cast<double>(container->duration) / 1'000'000.0;
    // Uses the duration just found, even the container's, and unlike _erwartete_frames does not
    // consult the duration tag.
    info.frames_geschaetzt =
        stream->nb_frames > 0 ? stream->nb_frames : gerundet(info.dauer * info.fps.als_double());

    // An unknown format is -1, for which both lookups return null and the fields keep their
    // initial values.
    const auto format = static_cast<AVPixelFormat>(par->format);
    if (const char* name = av_get_pix_fmt_name(format)) info.pixelformat = name;
    // Component 0 is luma in YUV formats; yuv420p10le gives 10.
    if (const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format)) info.bittiefe = d->comp[0].depth;
    // The yuvj formats mean full range by their name, even where the stream leaves its colour
    // range unset.
    info.vollbereich = par->color_range == AVCOL_RANGE_JPEG || info.pixelformat.starts_with("yuvj");
    // The container's value first; some containers carry it only in the codec parameters.
    if (gesetzt(stream->sample_aspect_ratio))
        info.pixel_seitenverhaeltnis =
            Bruch(stream->sample_aspect_ratio.num, stream->sample_aspect_ratio.den);
    else if (gesetzt(par->sample_aspect_ratio))
        info.pixel_seitenverhaeltnis =
            Bruch(par->sample_aspect_ratio.num, par->sample_aspect_ratio.den);

    // This is the decoder's name, which can differ from the codec's, as with libdav1d for AV1.
    if (const AVCodec* codec = avcodec_find_decoder(par->codec_id)) info.codec = codec->name;
    info.start_tc = _start_tc(container, stream);
    return info;
}

// `unterbrechung` is declared before the container so that it is destroyed after it, as _oeffne
// requires. _oeffne throws when there is no video stream, so _info gets a valid one.
VideoInfo lies_info(const std::string& pfad, const Abbrechen& abbrechen) {
    Unterbrechung unterbrechung(abbrechen);
    ff::FormatPtr container = _oeffne(pfad, &unterbrechung);
    return _info(pfad, container.get(), _erster_videostream(container.get()));
}

} // namespace rwt::video
