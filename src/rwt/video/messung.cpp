// The measurement: decodes every frame of the first video stream once and reduces it to a few
// numbers per frame.
#include "rwt/sprache/sprache.h"
#include "rwt/video/intern.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace rwt::video {

namespace {

__extension__ typedef __int128 i128;

i128 ggt(i128 a, i128 b) {
    if (a < 0) a = -a;
    while (b != 0) {
        i128 r = a % b;
        a = b;
        b = r < 0 ? -r : r;
    }
    return a;
}

// Frame numbers stay this far inside the 64-bit range, so counting on by one never overflows.
constexpr std::int64_t NUMMER_GRENZE = std::int64_t{1} << 62;

[[noreturn]] void lesefehler(int rc) {
    if (rc == AVERROR(ENOMEM)) throw std::bad_alloc();
    throw std::runtime_error("Lesefehler im Container: " + _fehlerart(rc));
}

} // namespace

bool _ist_direkt_lesbar(int pixelformat) {
    const char* roh = av_get_pix_fmt_name(static_cast<AVPixelFormat>(pixelformat));
    if (!roh) return false;
    std::string_view name(roh);
    auto ziffern = [&name](std::size_t hoechstens) {
        std::size_t n = 0;
        while (n < hoechstens && n < name.size() && name[n] >= '0' && name[n] <= '9')
            ++n;
        name.remove_prefix(n);
        return n;
    };
    auto nimm = [&name](std::string_view vorn) {
        if (!name.starts_with(vorn)) return false;
        name.remove_prefix(vorn.size());
        return true;
    };
    // The pattern is matched by hand: std::regex trips false warnings of GCC 12 under the
    // sanitizers and is slow.
    if (nimm("yuva") || nimm("yuvj") || nimm("yuv")) {
        if (ziffern(3) != 3 || !nimm("p")) return false;
    } else if (!nimm("gray")) {
        return false;
    }
    if (name.empty()) return true;
    const std::size_t tiefe = ziffern(2);
    return tiefe >= 1 && (name == "le" || name == "be");
}

std::int64_t _frame_nummer(std::int64_t ts, std::int64_t bezug, Bruch zeitbasis, Bruch fps) {
    i128 p = static_cast<i128>(zeitbasis.zaehler) * fps.zaehler;
    i128 q = static_cast<i128>(zeitbasis.nenner) * fps.nenner;
    if (q < 0) {
        p = -p;
        q = -q;
    }
    if (q == 0) return 0;
    const i128 g = ggt(p, q);
    if (g > 1) {
        p /= g;
        q /= g;
    }
    i128 zaehler = 0;
    if (__builtin_mul_overflow(static_cast<i128>(ts) - bezug, p, &zaehler))
        return ((static_cast<i128>(ts) - bezug < 0) != (p < 0)) ? -NUMMER_GRENZE : NUMMER_GRENZE;
    i128 ganz = zaehler / q;
    i128 rest = zaehler % q;
    if (rest < 0) { // floor division
        ganz -= 1;
        rest += q;
    }
    if (rest > q - rest || (rest == q - rest && (ganz & 1) != 0)) ganz += 1; // halves to even
    return static_cast<std::int64_t>(std::clamp<i128>(ganz, -NUMMER_GRENZE, NUMMER_GRENZE));
}

std::int64_t Nummerierung::naechste(std::optional<std::int64_t> pts) {
    std::int64_t nr = vorher_ + 1;
    if (pts) {
        if (!bezug_) bezug_ = pts;
        nr = _frame_nummer(*pts, *bezug_, zeitbasis_, fps_);
    }
    if (nr <= vorher_)
        nr = vorher_ + 1;
    else if (nr > vorher_ + 1)
        luecken_ += nr - vorher_ - 1;
    vorher_ = nr;
    return nr;
}

double _schwarzschwelle(bool vollbereich, int tiefe) {
    const double tief = vollbereich ? 0.0 : 16.0;
    const double hoch = vollbereich ? 255.0 : 235.0;
    return (tief + 0.1 * (hoch - tief)) * std::ldexp(1.0, tiefe - 8);
}

bool Messung::endet_vorzeitig() const {
    if (frames_erwartet <= 0) return false;
    const std::int64_t gelesen = frame_nr.empty() ? 0 : frame_nr.back() + 1;
    const auto fehlend = static_cast<double>(frames_erwartet - gelesen);
    const double erwartet = static_cast<double>(frames_erwartet);
    const double spielraum = erwartet_genau ? std::max(2.0, 0.02 * erwartet)
                                            : std::max(info.fps.als_double(), 0.05 * erwartet);
    return fehlend > spielraum;
}

Messung messe(const std::string& pfad, const Fortschritt& fortschritt, const Abbrechen& abbrechen) {
    using Uhr = std::chrono::steady_clock;
    const Uhr::time_point start = Uhr::now();

    Messung m;
    {
        ff::FormatPtr container = _oeffne(pfad);
        AVStream* stream = _erster_videostream(container.get());
        ff::CodecPtr dekoder = _dekoder(stream);
        for (unsigned i = 0; i < container->nb_streams; ++i)
            if (container->streams[i] != stream) container->streams[i]->discard = AVDISCARD_ALL;

        m.info = _info(pfad, container.get(), stream);
        std::tie(m.frames_erwartet, m.erwartet_genau) =
            _erwartete_frames(container.get(), stream, m.info.fps);
        const int schritt = _raster_schritt(m.info.hoehe);
        const Bruch zeitbasis = stream->time_base.num > 0 && stream->time_base.den > 0
                                    ? Bruch(stream->time_base.num, stream->time_base.den)
                                    : Bruch(1, 90000);

        ff::PacketPtr paket(av_packet_alloc());
        ff::FramePtr bild(av_frame_alloc());
        ff::FramePtr vorher(av_frame_alloc());
        if (!paket || !bild || !vorher) throw std::bad_alloc();
        // Two sets of grid memory: the current frame's and the previous frame's.
        LumaPuffer puffer[2];
        int aktuell = 0;
        Raster vorher_raster;
        double schwelle = 0.0;
        Nummerierung nummern(zeitbasis, m.info.fps);
        Uhr::time_point faellig{};

        auto miss = [&](AVFrame* f) {
            const Raster r = _luma(f, schritt, puffer[aktuell]);
            if (m.aenderung.empty()) {
#ifdef AV_FRAME_FLAG_INTERLACED
                m.info.zeilensprung = f->flags & AV_FRAME_FLAG_INTERLACED;
#else
                m.info.zeilensprung = f->interlaced_frame;
#endif
                schwelle = _schwarzschwelle(m.info.vollbereich, r.tiefe);
            }

            double aenderung = std::numeric_limits<double>::infinity();
            double mittel = aenderung;
            bool identisch = false;
            if (!m.aenderung.empty() && r.gleiche_form(vorher_raster)) {
                const double skala = std::ldexp(1.0, r.tiefe - 8);
                const Unterschied u = _unterschied(r, vorher_raster);
                aenderung = u.max_blockmittel / skala;
                mittel = u.mittel / skala;
                identisch = aenderung == 0.0 && _ebenen_gleich(f, vorher.get());
            }
            const auto [helle, alle] = _hell_gezaehlt(r, schwelle);

            const bool hat_pts = f->pts != AV_NOPTS_VALUE;
            const std::int64_t nr =
                nummern.naechste(hat_pts ? std::optional(f->pts) : std::nullopt);

            m.aenderung.push_back(aenderung);
            m.mittel.push_back(mittel);
            m.identisch.push_back(identisch);
            m.schwarz.push_back(static_cast<double>(helle) <= 0.02 * static_cast<double>(alle));
#ifdef AV_FRAME_FLAG_KEY
            m.keyframe.push_back(f->flags & AV_FRAME_FLAG_KEY);
#else
            m.keyframe.push_back(f->key_frame != 0);
#endif
            m.frame_nr.push_back(nr);
            m.pts.push_back(hat_pts ? f->pts : -1);

            av_frame_unref(vorher.get());
            av_frame_move_ref(vorher.get(), f);
            vorher_raster = r;
            aktuell ^= 1;

            if (fortschritt) {
                const Uhr::time_point jetzt = Uhr::now();
                if (jetzt >= faellig) {
                    fortschritt(static_cast<std::int64_t>(m.aenderung.size()),
                                m.info.frames_geschaetzt);
                    faellig = jetzt + std::chrono::milliseconds(100);
                }
            }
        };

        for (bool leeren = false; !leeren;) {
            if (abbrechen && abbrechen()) throw Abgebrochen();
            const int gelesen = av_read_frame(container.get(), paket.get());
            if (gelesen == AVERROR_EOF)
                leeren = true; // the empty packet drains the decoder
            else if (gelesen < 0)
                lesefehler(gelesen);
            else if (paket->stream_index != stream->index) {
                av_packet_unref(paket.get());
                continue;
            }

            int rc = avcodec_send_packet(dekoder.get(), leeren ? nullptr : paket.get());
            av_packet_unref(paket.get());
            bool fehler = rc < 0;
            // Frames that are ready belong to earlier packets and are whole pictures, also after
            // a failure; the decoder drops a failing packet, so this loop always ends.
            for (;;) {
                rc = avcodec_receive_frame(dekoder.get(), bild.get());
                if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
                if (rc == AVERROR(ENOMEM)) throw std::bad_alloc();
                if (rc < 0) {
                    fehler = true;
                    continue;
                }
                miss(bild.get());
            }
            if (fehler) ++m.dekodierfehler;
        }
        m.luecken = nummern.luecken();
    } // the container and the decoder's threads end here, on every path

    if (m.aenderung.empty()) throw VideoFehler(sprache::t("Keine Bilder dekodierbar"));
    if (m.aenderung.size() == 1)
        throw VideoFehler(sprache::t("Nur ein einzelnes Bild – kein Video"));
    const auto n = static_cast<std::int64_t>(m.aenderung.size());
    if (fortschritt) fortschritt(n, n);
    m.sekunden = std::chrono::duration<double>(Uhr::now() - start).count();
    return m;
}

} // namespace rwt::video
