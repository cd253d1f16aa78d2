// Per-frame kernels of the measurement: luma grid, block means, black test and plane identity.
// They run once per decoded frame, so they are plain loops over contiguous rows without
// allocation; this file is built with full vectorisation (see CMakeLists.txt).
#include "rwt/sprache/sprache.h"
#include "rwt/video/intern.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

// The hottest loops in a second version for processors with AVX2, chosen when the program starts
// (the sums are whole numbers: the same results either way). Only with GCC where the system can
// choose between function versions when loading (ELF on x86-64), and not under the sanitizers.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__) &&       \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define RWT_AUCH_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define RWT_AUCH_AVX2
#endif

namespace rwt::video {

namespace {

template <typename T> const T* reihe(const Raster& r, int y) {
    return reinterpret_cast<const T*>(r.daten + y * r.zeile);
}

// What one pass over a grid of differences sums up.
struct Summen {
    std::uint64_t groesste = 0; // the largest b×b block sum
    std::uint64_t gesamt = 0;   // the total of all samples
};

// Column sums over the rows of each row of blocks; `zeilen.addiere(y, s)` adds row y. S is
// 16 bits for 8-bit samples (a block height of 16 × 255 fits) so the adds vectorise widest.
// The sums of the blocks of the tiling from the top left go to `bloecke`.
template <typename S, typename Zeilen>
RWT_AUCH_AVX2 Summen blocksummen(int h, int w, int b, const Zeilen& zeilen, std::vector<S>& spalten,
                                 std::vector<std::uint64_t>& bloecke) {
    spalten.resize(static_cast<std::size_t>(w)); // every pass below clears what it uses
    S* const s = spalten.data();
    auto summe = [s](int x0, int n) {
        std::uint64_t t = 0;
        for (int i = 0; i < n; ++i)
            t += s[x0 + i];
        return t;
    };
    auto leeren = [s, w] { std::fill(s, s + w, S{0}); };
    auto addiere = [&](int von, int bis) {
        for (int y = von; y < bis; ++y)
            zeilen.addiere(y, s);
    };

    bloecke.clear();
    std::uint64_t gesamt = 0;
    if (h < b || w < b) {
        for (int y = 0; y < h; ++y) {
            leeren();
            addiere(y, y + 1);
            gesamt += summe(0, w);
        }
        return {0, gesamt};
    }
    const int hb = h / b, wb = w / b;
    std::uint64_t groesste = 0;
    auto reihe_von_bloecken = [&](bool gekachelt) {
        for (int j = 0; j < wb; ++j) {
            const std::uint64_t block = summe(j * b, b);
            groesste = std::max(groesste, block);
            if (gekachelt) bloecke.push_back(block);
        }
        if (w % b) groesste = std::max(groesste, summe(w - b, b)); // flush with the right edge
    };
    for (int r = 0; r < hb; ++r) {
        leeren();
        addiere(r * b, r * b + b);
        reihe_von_bloecken(true);
        gesamt += summe(0, w);
    }
    if (h % b) { // the row of blocks flush with the bottom edge, and the corner block
        leeren();
        addiere(h - b, hb * b);
        const std::uint64_t schon_gezaehlt = summe(0, w);
        addiere(hb * b, h);
        reihe_von_bloecken(false);
        gesamt += summe(0, w) - schon_gezaehlt;
    }
    return {groesste, gesamt};
}

// The block sum that at least GROSSTEIL_ANTEIL of the blocks do not exceed (the nearest rank).
std::uint64_t grossteil(std::vector<std::uint64_t>& bloecke) {
    if (bloecke.empty()) return 0;
    const auto rang =
        static_cast<std::size_t>(std::ceil(GROSSTEIL_ANTEIL * static_cast<double>(bloecke.size())));
    const auto mitte =
        bloecke.begin() + static_cast<std::ptrdiff_t>(std::max<std::size_t>(rang, 1) - 1);
    std::nth_element(bloecke.begin(), mitte, bloecke.end());
    return *mitte;
}

// Rows of a grid of differences.
template <typename T> struct Diffzeilen {
    const Raster& d;
    template <typename S> void addiere(int y, S* __restrict s) const {
        const T* __restrict p = reihe<T>(d, y);
        const int w = d.breite;
        for (int x = 0; x < w; ++x)
            s[x] = static_cast<S>(s[x] + p[x]);
    }
};

// Absolute differences of the rows of two grids of the same form.
template <typename T> struct Paarzeilen {
    const Raster& a;
    const Raster& b;
    template <typename S> void addiere(int y, S* __restrict s) const {
        const T* __restrict pa = reihe<T>(a, y);
        const T* __restrict pb = reihe<T>(b, y);
        const int w = a.breite;
        for (int x = 0; x < w; ++x) {
            const T d = static_cast<T>(pa[x] > pb[x] ? pa[x] - pb[x] : pb[x] - pa[x]);
            s[x] = static_cast<S>(s[x] + d);
        }
    }
};

// S holds a column sum over a block's rows: 16 bits where the samples' depth lets a block of them
// fit (8 bits always, up to 12 bits for blocks of 16 rows), so the adds vectorise widest.
template <typename T, typename Zeilen,
          typename S = std::conditional_t<sizeof(T) == 1, std::uint16_t, std::uint32_t>>
RWT_AUCH_AVX2 Unterschied blockmittel(int h, int w, int b, const Zeilen& zeilen, int tiefe) {
    thread_local std::vector<S> spalten;
    thread_local std::vector<std::uint64_t> bloecke;
    // Column sums of deep samples over many rows, or of very tall blocks, need 64 bits.
    const std::uint64_t groesster_wert = (std::uint64_t{1} << tiefe) - 1;
    const bool breit =
        static_cast<std::uint64_t>(std::max(b, 1)) * groesster_wert > std::numeric_limits<S>::max();
    Summen summen;
    if (breit) {
        thread_local std::vector<std::uint64_t> spalten64;
        summen = blocksummen(h, w, b, zeilen, spalten64, bloecke);
    } else {
        summen = blocksummen(h, w, b, zeilen, spalten, bloecke);
    }
    const double mittel = static_cast<double>(summen.gesamt) / (static_cast<double>(h) * w);
    if (h < b || w < b) return {mittel, mittel, mittel};
    const double flaeche = static_cast<double>(b) * b;
    return {static_cast<double>(summen.groesste) / flaeche, mittel,
            static_cast<double>(grossteil(bloecke)) / flaeche};
}

template <typename T>
RWT_AUCH_AVX2 std::pair<std::int64_t, std::int64_t> hell(const Raster& r, int schwelle) {
    std::int64_t helle = 0, alle = 0;
    for (int y = 0; y < r.hoehe; y += 4) {
        const T* p = reihe<T>(r, y);
        for (int x = 0; x < r.breite; x += 4)
            helle += p[x] > schwelle;
        alle += (r.breite + 3) / 4;
    }
    return {helle, alle};
}

// Keeps every schritt-th sample of every schritt-th row; swaps the bytes of 16-bit samples
// stored in the other byte order.
// Keeps every schritt-th sample of every schritt-th row; swaps the bytes of 16-bit samples
// stored in the other byte order. K is the step when known at compile time (0: use schritt), so
// the usual steps get loops the compiler vectorises.
template <typename T, int K>
void ausduennen(const std::uint8_t* quelle, std::ptrdiff_t zeile, int schritt, bool tauschen,
                std::uint8_t* ziel_bytes, const Raster& r) {
    const int k = K ? K : schritt;
    const int n = r.breite;
    for (int y = 0; y < r.hoehe; ++y) {
        const T* __restrict q =
            reinterpret_cast<const T*>(quelle + static_cast<std::ptrdiff_t>(y) * k * zeile);
        T* __restrict z = reinterpret_cast<T*>(ziel_bytes) + static_cast<std::ptrdiff_t>(y) * n;
        if constexpr (sizeof(T) == 2) {
            if (tauschen) {
                for (int x = 0; x < n; ++x) {
                    const std::uint16_t v = q[x * k];
                    z[x] = static_cast<T>((v >> 8) | (v << 8));
                }
                continue;
            }
        }
        for (int x = 0; x < n; ++x)
            z[x] = q[x * k];
    }
}

template <typename T>
void ausduennen(const std::uint8_t* quelle, std::ptrdiff_t zeile, int schritt, bool tauschen,
                std::uint8_t* ziel, const Raster& r) {
    switch (schritt) {
    case 1:
        return ausduennen<T, 1>(quelle, zeile, schritt, tauschen, ziel, r);
    case 2:
        return ausduennen<T, 2>(quelle, zeile, schritt, tauschen, ziel, r);
    case 4:
        return ausduennen<T, 4>(quelle, zeile, schritt, tauschen, ziel, r);
    default:
        return ausduennen<T, 0>(quelle, zeile, schritt, tauschen, ziel, r);
    }
}

} // namespace

int _raster_schritt(int hoehe) {
    return hoehe <= 1300 ? 1 : hoehe <= 2600 ? 2 : 4;
}

std::string _bildart(const AVFrame* bild) {
    const char* format = av_get_pix_fmt_name(static_cast<AVPixelFormat>(bild->format));
    return std::string(format ? format : "?") + ", " + std::to_string(bild->width) + "×" +
           std::to_string(bild->height);
}

Raster _luma(const AVFrame* bild, int schritt, LumaPuffer& puffer) {
    if (bild->format != puffer.format) {
        puffer.format = bild->format;
        puffer.direkt = _ist_direkt_lesbar(bild->format);
    }
    const int w = bild->width, h = bild->height;
    const std::uint8_t* quelle = nullptr;
    std::ptrdiff_t zeile = 0;
    int tiefe = 8;
    bool gross_endian = false;
    if (puffer.direkt) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(bild->format));
        tiefe = d->comp[0].depth;
        gross_endian = d->flags & AV_PIX_FMT_FLAG_BE;
        quelle = bild->data[0];
        zeile = bild->linesize[0];
    } else {
        puffer.sws.reset(sws_getCachedContext(
            puffer.sws.release(), w, h, static_cast<AVPixelFormat>(bild->format), w, h,
            AV_PIX_FMT_GRAY8, SWS_BICUBIC, nullptr, nullptr, nullptr));
        auto nicht_wandelbar = [&](int rc) {
            // The scaler reads the format and still failed: its memory ran out. A frame
            // measured on stale gray would be a repeat that is none.
            if (rc == AVERROR(ENOMEM) ||
                (rc == 0 && sws_isSupportedInput(static_cast<AVPixelFormat>(bild->format))))
                throw Ressourcenmangel(Ressourcenmangel::Art::arbeitsspeicher);
            throw VideoFehler(sprache::t("Bild lässt sich nicht in Graustufen wandeln ({bild})",
                                         {{"bild", _bildart(bild)}}));
        };
        if (!puffer.sws) nicht_wandelbar(0);
        zeile = (w + 63) / 64 * 64;
        puffer.grau.resize(static_cast<std::size_t>(zeile) * h);
        std::uint8_t* ziel[4] = {puffer.grau.data(), nullptr, nullptr, nullptr};
        const int ziel_zeile[4] = {static_cast<int>(zeile), 0, 0, 0};
        const int zeilen =
            sws_scale(puffer.sws.get(), bild->data, bild->linesize, 0, h, ziel, ziel_zeile);
        if (zeilen != h) nicht_wandelbar(zeilen < 0 ? zeilen : AVERROR(EINVAL));
        quelle = puffer.grau.data();
    }

    Raster r;
    r.bytes = tiefe > 8 ? 2 : 1;
    r.tiefe = tiefe;
    const bool tauschen = r.bytes == 2 && gross_endian != (std::endian::native == std::endian::big);
    if (schritt == 1 && !tauschen) {
        r.daten = quelle;
        r.zeile = zeile;
        r.breite = w;
        r.hoehe = h;
        return r;
    }
    r.breite = (w + schritt - 1) / schritt;
    r.hoehe = (h + schritt - 1) / schritt;
    r.zeile = static_cast<std::ptrdiff_t>(r.breite) * r.bytes;
    puffer.raster.resize(static_cast<std::size_t>(r.zeile) * r.hoehe);
    r.daten = puffer.raster.data();
    if (r.bytes == 1)
        ausduennen<std::uint8_t>(quelle, zeile, schritt, false, puffer.raster.data(), r);
    else
        ausduennen<std::uint16_t>(quelle, zeile, schritt, tauschen, puffer.raster.data(), r);
    return r;
}

double _max_blockmittel(const Raster& diff, int b) {
    // A grid of differences holds whole 16-bit values whatever the depth of its pictures.
    return diff.bytes == 1 ? blockmittel<std::uint8_t>(diff.hoehe, diff.breite, b,
                                                       Diffzeilen<std::uint8_t>{diff}, 8)
                                 .max_blockmittel
                           : blockmittel<std::uint16_t>(diff.hoehe, diff.breite, b,
                                                        Diffzeilen<std::uint16_t>{diff}, 16)
                                 .max_blockmittel;
}

Unterschied _unterschied(const Raster& a, const Raster& b, int block) {
    if (a.bytes == 1)
        return blockmittel<std::uint8_t>(a.hoehe, a.breite, block, Paarzeilen<std::uint8_t>{a, b},
                                         8);
    // Samples of up to 12 bits: a block's column of differences fits 16 bits.
    const int tiefe = std::max(a.tiefe, b.tiefe);
    if (tiefe <= 12 && block <= 16)
        return blockmittel<std::uint16_t, Paarzeilen<std::uint16_t>, std::uint16_t>(
            a.hoehe, a.breite, block, Paarzeilen<std::uint16_t>{a, b}, tiefe);
    return blockmittel<std::uint16_t>(a.hoehe, a.breite, block, Paarzeilen<std::uint16_t>{a, b},
                                      16);
}

namespace {

// The five sums of the least-squares step: gradients (as differences of the two neighbours)
// against each other and against the difference of the frames, and how many samples they cover.
struct Gradientensummen {
    double xx = 0, yy = 0, xy = 0, xt = 0, yt = 0, proben = 0;
};

// About 128 rows (every fourth of a small picture), each whole: contiguous samples, so the loop
// vectorises, and a fixed cost per frame whatever its size. D holds a difference of two samples,
// A the sums of one row.
// STUECK > 0 sums each row in pieces of that many samples in A and adds the pieces in 64 bits:
// for samples whose products fit A that often (12 bits: 64 products of at most 4095² fit 32
// bits), so the multiplications stay in the narrow type the vector code handles best.
template <typename T, typename D, typename A, int STUECK = 0>
RWT_AUCH_AVX2 Gradientensummen gradientensummen(const Raster& a, const Raster& b) {
    Gradientensummen g;
    const int schritt = std::max(4, a.hoehe / 128);
    using Zeilensumme = std::conditional_t<STUECK == 0, A, std::int64_t>;
    for (int y = 1; y + 1 < a.hoehe; y += schritt) {
        const T* __restrict pa = reihe<T>(a, y);
        const T* __restrict pb = reihe<T>(b, y);
        const T* __restrict oben = reihe<T>(b, y - 1);
        const T* __restrict unten = reihe<T>(b, y + 1);
        Zeilensumme zxx = 0, zyy = 0, zxy = 0, zxt = 0, zyt = 0;
        const int ende = a.breite - 1;
        for (int von = 1; von<ende; von += STUECK> 0 ? STUECK : ende) {
            const int bis = STUECK > 0 ? std::min(ende, von + STUECK) : ende;
            A xx = 0, yy = 0, xy = 0, xt = 0, yt = 0;
            for (int x = von; x < bis; ++x) {
                const auto gx = static_cast<D>(pb[x + 1] - pb[x - 1]);
                const auto gy = static_cast<D>(unten[x] - oben[x]);
                const auto t = static_cast<D>(pa[x] - pb[x]);
                xx += static_cast<A>(gx) * gx;
                yy += static_cast<A>(gy) * gy;
                xy += static_cast<A>(gx) * gy;
                xt += static_cast<A>(gx) * t;
                yt += static_cast<A>(gy) * t;
            }
            zxx += xx, zyy += yy, zxy += xy, zxt += xt, zyt += yt;
        }
        g.xx += static_cast<double>(zxx);
        g.yy += static_cast<double>(zyy);
        g.xy += static_cast<double>(zxy);
        g.xt += static_cast<double>(zxt);
        g.yt += static_cast<double>(zyt);
        g.proben += std::max(a.breite - 2, 0);
    }
    return g;
}

} // namespace

double _verschiebung(const Raster& a, const Raster& b) {
    // A row's sums of 8-bit samples fit 32 bits (at most 255² a sample, and grids of fewer than
    // 16,000 samples a row); 16-bit samples need 64.
    const bool schmal = a.bytes == 1 && a.breite < 16'000;
    const bool bis_12_bit = a.bytes == 2 && std::max(a.tiefe, b.tiefe) <= 12;
    const Gradientensummen g =
        schmal         ? gradientensummen<std::uint8_t, std::int16_t, std::int32_t>(a, b)
        : a.bytes == 1 ? gradientensummen<std::uint8_t, std::int16_t, std::int64_t>(a, b)
        : bis_12_bit   ? gradientensummen<std::uint16_t, std::int32_t, std::int32_t, 64>(a, b)
                       : gradientensummen<std::uint16_t, std::int32_t, std::int64_t>(a, b);
    const double det = g.xx * g.yy - g.xy * g.xy;
    const double spur = g.xx + g.yy;
    // Too little texture: the smaller eigenvalue of the gradient matrix is below what a
    // neighbour difference of 4 levels over a hundredth of the samples would give.
    const double skala = std::ldexp(1.0, 2 * (a.tiefe - 8));
    const double klein = spur / 2 - std::sqrt(std::max(0.0, spur * spur / 4 - det));
    if (!(klein >= 0.01 * g.proben * 16.0 * skala)) return std::numeric_limits<double>::quiet_NaN();
    // The frame b shifted by d gives a: a - b = -grad(b)·d, with the gradient half the
    // difference of the neighbours.
    const double dx = -2.0 * (g.yy * g.xt - g.xy * g.yt) / det;
    const double dy = -2.0 * (g.xx * g.yt - g.xy * g.xt) / det;
    return std::hypot(dx, dy);
}

std::pair<std::int64_t, std::int64_t> _hell_gezaehlt(const Raster& r, double schwelle) {
    // For whole-numbered samples, s > schwelle exactly when s > floor(schwelle).
    const int ganz = static_cast<int>(std::floor(schwelle));
    return r.bytes == 1 ? hell<std::uint8_t>(r, ganz) : hell<std::uint16_t>(r, ganz);
}

bool _ebenen_gleich(const AVFrame* a, const AVFrame* b) {
    if (a->format != b->format || a->width != b->width || a->height != b->height) return false;
    if (!_ist_direkt_lesbar(a->format)) return false;
    const auto format = static_cast<AVPixelFormat>(a->format);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    const int bytes = d->comp[0].depth > 8 ? 2 : 1;
    const int ebenen = av_pix_fmt_count_planes(format);
    for (int e = 0; e < ebenen; ++e) {
        const bool chroma = e == 1 || e == 2;
        const int w = chroma ? AV_CEIL_RSHIFT(a->width, d->log2_chroma_w) : a->width;
        const int h = chroma ? AV_CEIL_RSHIFT(a->height, d->log2_chroma_h) : a->height;
        const std::size_t laenge = static_cast<std::size_t>(w) * bytes;
        for (int y = 0; y < h; ++y)
            if (std::memcmp(a->data[e] + static_cast<std::ptrdiff_t>(y) * a->linesize[e],
                            b->data[e] + static_cast<std::ptrdiff_t>(y) * b->linesize[e],
                            laenge) != 0)
                return false;
    }
    return true;
}

} // namespace rwt::video
