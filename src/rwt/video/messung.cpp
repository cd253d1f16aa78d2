// The measurement: decodes every frame of the first video stream once and reduces it to a few
// numbers per frame.
#include "rwt/basis/pfad.h"
#include "rwt/sprache/sprache.h"
#include "rwt/video/bildquelle.h"
#include "rwt/video/intern.h"
#include "rwt/video/vorschau.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <tuple>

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

std::int64_t Messung::fehlt_am_ende() const {
    // A decoder hands out reordered frames up to a few behind the packet it is given; a file
    // that breaks off leaves holes in the numbers of those last frames.
    constexpr std::size_t LETZTE = 4;
    const std::size_t n = frame_nr.size();
    if (n < 2) return 0;
    std::int64_t am_ende = 0;
    for (std::size_t i = n - std::min(n - 1, LETZTE); i < n; ++i)
        am_ende += std::max<std::int64_t>(0, frame_nr[i] - frame_nr[i - 1] - 1);
    // Holes elsewhere too: the rate varies, and a hole at the end says nothing.
    return am_ende == luecken ? am_ende : 0;
}

namespace {

using Uhr = std::chrono::steady_clock;

// The stream information and how many frames the file promises.
void beschreibe(Messung& m, const std::string& pfad, const Bildquelle& quelle) {
    m.info = _info(pfad, quelle.container(), quelle.stream());
    std::tie(m.frames_erwartet, m.erwartet_genau) =
        _erwartete_frames(quelle.container(), quelle.stream(), m.info.fps);
}

// The stream's time base; a container that gives none gets the usual 1/90000.
Bruch zeitbasis(const AVStream* stream) {
    return stream->time_base.num > 0 && stream->time_base.den > 0
               ? Bruch(stream->time_base.num, stream->time_base.den)
               : Bruch(1, 90000);
}

// The measurement of the frames in decoding order: what it keeps from one frame to the next.
class Messlauf {
public:
    Messlauf(Messung& m, const AVStream* stream, Bildvorrat* vorrat)
        : m_(m), schritt_(_raster_schritt(m.info.hoehe)), vorher_(av_frame_alloc()),
          nummern_(zeitbasis(stream), m.info.fps), vorrat_(vorrat) {
        if (!vorher_) throw std::bad_alloc();
        if (vorrat_) {
            try {
                vorrat_->groesse = vorschau_groesse(m.info, VORSCHAU_BREITE, VORSCHAU_HOEHE);
            } catch (const std::invalid_argument&) {
                vorrat_ = nullptr; // no previews of a stream without a size
            }
        }
    }

    // Reduces one decoded frame to its numbers; its buffers are kept as the previous frame.
    void miss(AVFrame* bild) {
        const Raster r = _luma(bild, schritt_, puffer_[aktuell_]);
        if (m_.aenderung.empty()) lerne_das_erste_bild(bild, r);
        Vergleich v = vergleiche_mit_dem_vorigen(bild, r);
        // The estimator keeps its own previous spectrum, so it sees every frame.
        const Versatz versatz = bewegung_.miss(r);
        if (std::isfinite(v.aenderung))
            v.versatz = {versatz.x * schritt_, versatz.y * schritt_, versatz.guete};
        const float* klein_vorher = bewegung_.klein_vorher();
        const Rueckschau::Ergebnis rueck =
            rueckschau_.miss(bewegung_.klein(), klein_vorher != nullptr);
        // The tiles search around the global translation where it is sure enough to guide them;
        // a picture too small to fill the reduced one has no tiles of its own to follow.
        const bool fuehrt = versatz.guete >= GLOBAL_FUEHRT;
        std::optional<Kachelmesser::Vergleich> kacheln;
        if (bewegung_.gefuellt())
            kacheln = kacheln_.miss(bewegung_.klein(), klein_vorher,
                                    fuehrt ? versatz.x / bewegung_.bin_breite() : NaN,
                                    fuehrt ? versatz.y / bewegung_.bin_hoehe() : NaN);
        if (vorrat_ && !m_.aenderung.empty()) biete_vorschau(v);
        const auto [helle, alle] = _hell_gezaehlt(r, schwelle_);
        const bool hat_pts = bild->pts != AV_NOPTS_VALUE;
        const std::int64_t nr =
            nummern_.naechste(hat_pts ? std::optional(bild->pts) : std::nullopt);

        m_.aenderung.push_back(v.aenderung);
        m_.mittel.push_back(v.mittel);
        m_.grossteil.push_back(v.grossteil);
        m_.verschiebung.push_back(v.verschiebung);
        m_.versatz_x.push_back(v.versatz.x);
        m_.versatz_y.push_back(v.versatz.y);
        m_.versatz_guete.push_back(v.versatz.guete);
        m_.kachel_faktor.push_back(NaN);
        m_.kachel_quer.push_back(NaN);
        m_.kachel_einig.push_back(NaN);
        m_.kachel_zahl.push_back(0.0);
        if (kacheln) {
            // The comparison belongs to the frame before this one.
            const std::size_t k = m_.kachel_faktor.size() - 2;
            m_.kachel_faktor[k] = kacheln->faktor;
            m_.kachel_quer[k] = kacheln->quer;
            m_.kachel_einig[k] = kacheln->einig;
            m_.kachel_zahl[k] = kacheln->kacheln;
        }
        m_.helligkeit.push_back(rueck.helligkeit);
        m_.abstand_1.push_back(rueck.abstand[0]);
        m_.abstand_2.push_back(rueck.abstand[1]);
        m_.abstand_3.push_back(rueck.abstand[2]);
        m_.identisch.push_back(v.identisch);
        m_.schwarz.push_back(static_cast<double>(helle) <= 0.02 * static_cast<double>(alle));
#ifdef AV_FRAME_FLAG_KEY
        m_.keyframe.push_back(bild->flags & AV_FRAME_FLAG_KEY);
#else
        m_.keyframe.push_back(bild->key_frame != 0);
#endif
        m_.intra.push_back(bild->pict_type == AV_PICTURE_TYPE_I);
        m_.frame_nr.push_back(nr);
        m_.pts.push_back(hat_pts ? bild->pts : -1);

        behalte_als_vorige(bild, r);
    }

    std::int64_t luecken() const {
        return nummern_.luecken();
    }

private:
    struct Vergleich {
        double aenderung = std::numeric_limits<double>::infinity();
        double mittel = std::numeric_limits<double>::infinity();
        double grossteil = std::numeric_limits<double>::infinity();
        double verschiebung = std::numeric_limits<double>::infinity();
        Versatz versatz;
        bool identisch = false;
    };

    // A spot is listed at its held frame, the one before the change drops: that frame is kept
    // while it is still decoded, where the change falls to half of the frame before or to what
    // counts as still. Once per drop, not for every frame of a still passage.
    void biete_vorschau(const Vergleich& v) {
        const double a = m_.aenderung.back();
        const double g = m_.grossteil.back();
        // Most of the picture dropping counts only where most of it moved before: a still
        // background under a moving detail stays low all the time.
        auto faellt = [&](double anteil) {
            return v.aenderung <= anteil * a || (g > STILL && v.grossteil <= anteil * g) ||
                   v.aenderung <= STILL;
        };
        // After the first frame or a change of form there is nothing to drop from: only a still
        // picture counts.
        const bool tief = std::isfinite(a) ? faellt(0.5) : v.aenderung <= STILL;
        const bool anfang = tief && !tief_;
        tief_ = tief;
        if (!anfang) return;
        const auto position = static_cast<std::int64_t>(m_.aenderung.size()) - 1;
        vorrat_->biete(position, !faellt(0.25),
                       [&] { return _als_rgb(vorher_.get(), vorrat_->groesse); });
    }

    // Interlacing and the black threshold come from the first frame.
    void lerne_das_erste_bild(const AVFrame* bild, const Raster& r) {
#ifdef AV_FRAME_FLAG_INTERLACED
        m_.info.zeilensprung = bild->flags & AV_FRAME_FLAG_INTERLACED;
#else
        m_.info.zeilensprung = bild->interlaced_frame;
#endif
        // Probing the stream may have ended early (it gives up quietly where memory ran short
        // for a moment); the decoded picture says what the stream holds.
        const auto format = static_cast<AVPixelFormat>(bild->format);
        if (m_.info.pixelformat == "?" && av_get_pix_fmt_name(format)) {
            m_.info.pixelformat = av_get_pix_fmt_name(format);
            if (const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format))
                m_.info.bittiefe = d->comp[0].depth;
            m_.info.vollbereich = m_.info.vollbereich || bild->color_range == AVCOL_RANGE_JPEG ||
                                  m_.info.pixelformat.starts_with("yuvj");
        }
        schwelle_ = _schwarzschwelle(m_.info.vollbereich, r.tiefe);
    }

    // Change in 8-bit levels; infinite for the first frame and after a change of form.
    Vergleich vergleiche_mit_dem_vorigen(const AVFrame* bild, const Raster& r) const {
        Vergleich v;
        if (m_.aenderung.empty() || !r.gleiche_form(vorher_raster_)) return v;
        const double skala = std::ldexp(1.0, r.tiefe - 8);
        const Unterschied u = _unterschied(r, vorher_raster_);
        v.aenderung = u.max_blockmittel / skala;
        v.mittel = u.mittel / skala;
        v.grossteil = u.grossteil / skala;
        v.verschiebung = _verschiebung(r, vorher_raster_) * schritt_;
        v.identisch = v.aenderung == 0.0 && _ebenen_gleich(bild, vorher_.get());
        return v;
    }

    // Two sets of grid memory take turns: the current frame's and the previous frame's.
    void behalte_als_vorige(AVFrame* bild, const Raster& r) {
        av_frame_unref(vorher_.get());
        av_frame_move_ref(vorher_.get(), bild);
        vorher_raster_ = r;
        aktuell_ ^= 1;
    }

    Messung& m_;
    const int schritt_;
    LumaPuffer puffer_[2];
    int aktuell_ = 0;
    Raster vorher_raster_;
    ff::FramePtr vorher_;
    double schwelle_ = 0.0;
    Nummerierung nummern_;
    Bildvorrat* vorrat_;
    Bewegungsmesser bewegung_;
    Kachelmesser kacheln_;
    Rueckschau rueckschau_;
    // How sure the global translation must be to centre the tiles' search.
    static constexpr double GLOBAL_FUEHRT = 0.2;
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    bool tief_ = false; // the last frame's change had dropped
    // Change at or below which a frame counts as still at every level.
    static constexpr double STILL = 2.0;
};

// Measures the frames on a thread of its own while the calling thread decodes the next ones, so
// that the decoder's threads never wait for the measurement. The frames pass in decoding order
// through a short queue; the measurement itself stays one sequence. Where no thread can be
// started, the calling thread measures each frame itself, as before.
class Messband {
public:
    explicit Messband(Messlauf& lauf) : lauf_(lauf) {
        try {
            faden_ = std::thread([this] { arbeite(); });
        } catch (const std::system_error&) {
            // No thread: measured in line.
        }
    }
    Messband(const Messband&) = delete;
    Messband& operator=(const Messband&) = delete;
    ~Messband() {
        if (!faden_.joinable()) return;
        {
            std::lock_guard<std::mutex> g(sperre_);
            schluss_ = true;
        }
        frei_wach_.notify_all();
        arbeit_wach_.notify_all();
        faden_.join();
    }

    // Hands a decoded frame on; its buffers are taken (bild is left empty). Throws what the
    // measurement of an earlier frame threw.
    void gib(AVFrame* bild) {
        if (!faden_.joinable()) return lauf_.miss(bild);
        std::unique_lock<std::mutex> g(sperre_);
        frei_wach_.wait(g, [this] { return wartend_.size() < PLATZ || fehler_; });
        if (fehler_) std::rethrow_exception(fehler_);
        ff::FramePtr platz;
        if (!leer_.empty()) {
            platz = std::move(leer_.back());
            leer_.pop_back();
        } else {
            platz.reset(av_frame_alloc());
            if (!platz) throw std::bad_alloc();
        }
        av_frame_move_ref(platz.get(), bild);
        wartend_.push_back(std::move(platz));
        g.unlock();
        arbeit_wach_.notify_one();
    }

    // Waits until every frame handed on is measured; throws what the measurement threw.
    void schliesse() {
        if (!faden_.joinable()) return;
        {
            std::lock_guard<std::mutex> g(sperre_);
            alle_da_ = true;
        }
        arbeit_wach_.notify_all();
        faden_.join();
        if (fehler_) std::rethrow_exception(fehler_);
    }

private:
    // Two frames wait at most: one measured while the next is decoded, and one in reserve for
    // the decoder's uneven pace. More would only hold decoded pictures in memory.
    static constexpr std::size_t PLATZ = 2;

    void arbeite() {
        for (;;) {
            ff::FramePtr bild;
            {
                std::unique_lock<std::mutex> g(sperre_);
                arbeit_wach_.wait(g, [this] { return !wartend_.empty() || alle_da_ || schluss_; });
                if (schluss_ || wartend_.empty()) return;
                bild = std::move(wartend_.front());
                wartend_.pop_front();
            }
            frei_wach_.notify_one();
            try {
                lauf_.miss(bild.get());
            } catch (...) {
                std::lock_guard<std::mutex> g(sperre_);
                fehler_ = std::current_exception();
                frei_wach_.notify_all();
                return;
            }
            av_frame_unref(bild.get());
            std::lock_guard<std::mutex> g(sperre_);
            leer_.push_back(std::move(bild));
        }
    }

    Messlauf& lauf_;
    std::mutex sperre_; // guards everything below but the thread
    std::condition_variable arbeit_wach_, frei_wach_;
    std::deque<ff::FramePtr> wartend_;
    std::vector<ff::FramePtr> leer_; // frames whose buffers were measured, for reuse
    bool alle_da_ = false, schluss_ = false;
    std::exception_ptr fehler_;
    std::thread faden_;
};

// Progress: the first frame at once, then at most ten times a second.
class Fortschrittsmelder {
public:
    Fortschrittsmelder(const Fortschritt& fortschritt, std::int64_t geschaetzt)
        : fortschritt_(fortschritt), geschaetzt_(geschaetzt) {}
    void bild() {
        ++bilder_;
        if (!fortschritt_) return;
        const Uhr::time_point jetzt = Uhr::now();
        if (jetzt < faellig_) return;
        fortschritt_(bilder_, geschaetzt_);
        faellig_ = jetzt + std::chrono::milliseconds(100);
    }

private:
    const Fortschritt& fortschritt_;
    std::int64_t geschaetzt_;
    std::int64_t bilder_ = 0;
    Uhr::time_point faellig_{};
};

// Damage the decoder reported may be a lack of memory in disguise: FFmpeg's H.264 decoder calls
// a picture whose side tables or packet it found no memory for invalid data and drops it, with
// the same messages as for a damaged slice. Damage of the file comes back alike when the file is
// decoded once more; what differs was the system's.
void bestaetige_schaeden(const std::string& pfad, const Abbrechen& abbrechen, std::int64_t bilder,
                         std::int64_t fehlerhafte, std::int64_t beschaedigte) {
    Bildquelle quelle(pfad, abbrechen);
    std::int64_t n = 0;
    while (quelle.naechstes())
        ++n;
    if (n != bilder || quelle.fehlerhafte_pakete() != fehlerhafte ||
        quelle.beschaedigte_pakete() != beschaedigte)
        throw Ressourcenmangel(Ressourcenmangel::Art::arbeitsspeicher);
}

// A video needs at least two decodable frames.
void pruefe_bildzahl(const Messung& m) {
    if (m.aenderung.empty()) throw VideoFehler(sprache::t("Keine Bilder dekodierbar"));
    if (m.aenderung.size() == 1)
        throw VideoFehler(sprache::t("Nur ein einzelnes Bild – kein Video"));
}

} // namespace

Messung messe(const std::string& pfad, const Fortschritt& fortschritt, const Abbrechen& abbrechen,
              Bildvorrat* vorrat) {
    const Uhr::time_point start = Uhr::now();
    Messung m;
    // Taken before the file is opened: any change from here on makes later previews unsafe.
    m.fassung = dateisystem::fassung(als_pfad(pfad));
    std::int64_t fehlerhafte = 0;
    {
        Bildquelle quelle(pfad, abbrechen);
        beschreibe(m, pfad, quelle);
        Messlauf lauf(m, quelle.stream(), vorrat);
        Fortschrittsmelder melder(fortschritt, m.info.frames_geschaetzt);
        std::vector<std::int64_t> pakete; // the packet of each frame
        {
            Messband band(lauf); // ends its thread on every path
            while (quelle.naechstes()) {
                pakete.push_back(quelle.paket_des_bildes());
                band.gib(quelle.bild());
                melder.bild();
            }
            band.schliesse();
        }
        m.dekodierfehler = quelle.beschaedigte_pakete();
        m.beschaedigt = _beschaedigte_bilder(pakete, quelle.beschaedigte_paketnummern());
        m.luecken = lauf.luecken();
        const AVInputFormat* format = quelle.container()->iformat;
        m.abgeschnitten = format && format->name && _abgeschnitten(pfad, format->name);
        fehlerhafte = quelle.fehlerhafte_pakete();
    } // the container and the decoder's threads end here, on every path
    if (m.dekodierfehler > 0 || fehlerhafte > 0)
        bestaetige_schaeden(pfad, abbrechen, static_cast<std::int64_t>(m.anzahl()), fehlerhafte,
                            m.dekodierfehler);
    pruefe_bildzahl(m);
    const auto n = static_cast<std::int64_t>(m.anzahl());
    if (fortschritt) fortschritt(n, n);
    m.sekunden = std::chrono::duration<double>(Uhr::now() - start).count();
    return m;
}

} // namespace rwt::video
