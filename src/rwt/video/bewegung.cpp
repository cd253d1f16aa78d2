// The global motion between consecutive frames by phase correlation of a reduced luma picture:
// how far the picture moved, to a fraction of a pixel and far beyond the range in which the
// change of the blocks grows with the motion, and how sure that is.
#include "rwt/video/intern.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace rwt::video {

namespace {

constexpr int NX = Bewegungsmesser::BREITE;
constexpr int NY = Bewegungsmesser::HOEHE;
// The picture is real, so its rows' spectra are symmetric: half of each row and the middle
// frequency suffice, and the columns are transformed only for those.
constexpr int NH = NX / 2 + 1;
// Rows of half spectra start on 64-byte boundaries, as the transforms' vector code needs.
constexpr int NHZ = (NH + 7) / 8 * 8;
// Standard deviation of the low-pass weight, in cycles per sample of the reduced picture: the
// finest detail of compressed video is mostly coding noise, and a smooth peak can be located
// between samples.
constexpr double TIEFPASS = 0.12;
// Tiles of the transposition, so that both sides stay in the cache.
constexpr int KACHEL = 16;

ff::TxPtr transformation(AVTXType art, int laenge, bool invers, av_tx_fn& fn) {
    AVTXContext* roh = nullptr;
    const float skala = 1.0f;
    if (av_tx_init(&roh, &fn, art, invers ? 1 : 0, laenge, &skala, 0) < 0 || !roh)
        throw std::bad_alloc();
    return ff::TxPtr(roh);
}

// Transposes a matrix of `zeilen` rows of `spalten` values (rows `von_abstand` apart) into
// `spalten` rows of `zeilen` values (rows `nach_abstand` apart).
void transponiere(const AVComplexFloat* von, AVComplexFloat* nach, int zeilen, int spalten,
                  int von_abstand, int nach_abstand) {
    for (int y0 = 0; y0 < zeilen; y0 += KACHEL)
        for (int x0 = 0; x0 < spalten; x0 += KACHEL)
            for (int y = y0; y < std::min(zeilen, y0 + KACHEL); ++y)
                for (int x = x0; x < std::min(spalten, x0 + KACHEL); ++x)
                    nach[static_cast<std::ptrdiff_t>(x) * nach_abstand + y] =
                        von[static_cast<std::ptrdiff_t>(y) * von_abstand + x];
}

// The sums over bins of bx × by samples (two rows of each band: enough against aliasing at a
// quarter of the cost of all of them), row by row into `aus` (NX a row). BX > 0 is the bin width
// known when compiling, so that the sum of a bin is unrolled; 0 takes bx.
template <typename T, int BX>
void verkleinere(const Raster& r, int bx, int by, int nx, int ny, int x0, int y0, float* aus) {
    if constexpr (BX > 0) bx = BX;
    const int oben = by / 4, unten = by >= 2 ? (3 * by) / 4 : -1;
    for (int oy = 0; oy < ny; ++oy) {
        const auto* a = reinterpret_cast<const T*>(r.daten + (y0 + oy * by + oben) * r.zeile) + x0;
        const auto* b =
            unten < 0 ? nullptr
                      : reinterpret_cast<const T*>(r.daten + (y0 + oy * by + unten) * r.zeile) + x0;
        float* ziel = aus + static_cast<std::ptrdiff_t>(oy) * NX;
        for (int ox = 0; ox < nx; ++ox) {
            const T* pa = a + static_cast<std::ptrdiff_t>(ox) * bx;
            std::uint32_t s = 0;
            for (int j = 0; j < bx; ++j)
                s += pa[j];
            if (b) {
                const T* pb = b + static_cast<std::ptrdiff_t>(ox) * bx;
                for (int j = 0; j < bx; ++j)
                    s += pb[j];
            }
            ziel[ox] = static_cast<float>(s);
        }
    }
}

template <typename T>
void verkleinere(const Raster& r, int bx, int by, int nx, int ny, int x0, int y0, float* aus) {
    switch (bx) {
    case 1:
        return verkleinere<T, 1>(r, bx, by, nx, ny, x0, y0, aus);
    case 2:
        return verkleinere<T, 2>(r, bx, by, nx, ny, x0, y0, aus);
    case 3:
        return verkleinere<T, 3>(r, bx, by, nx, ny, x0, y0, aus);
    case 4:
        return verkleinere<T, 4>(r, bx, by, nx, ny, x0, y0, aus);
    case 5:
        return verkleinere<T, 5>(r, bx, by, nx, ny, x0, y0, aus);
    case 6:
        return verkleinere<T, 6>(r, bx, by, nx, ny, x0, y0, aus);
    case 7:
        return verkleinere<T, 7>(r, bx, by, nx, ny, x0, y0, aus);
    case 8:
        return verkleinere<T, 8>(r, bx, by, nx, ny, x0, y0, aus);
    default:
        return verkleinere<T, 0>(r, bx, by, nx, ny, x0, y0, aus);
    }
}

} // namespace

template <typename T> Bewegungsmesser::Feld<T> Bewegungsmesser::feld(std::size_t n) {
    T* p = static_cast<T*>(av_malloc_array(n, sizeof(T)));
    if (!p) throw std::bad_alloc();
    std::fill_n(p, n, T{});
    return Feld<T>(p);
}

Bewegungsmesser::Bewegungsmesser()
    : zeilen_hin_(transformation(AV_TX_FLOAT_RDFT, NX, false, zeilen_hin_fn_)),
      zeilen_her_(transformation(AV_TX_FLOAT_RDFT, NX, true, zeilen_her_fn_)),
      spalten_hin_(transformation(AV_TX_FLOAT_FFT, NY, false, spalten_hin_fn_)),
      spalten_her_(transformation(AV_TX_FLOAT_FFT, NY, true, spalten_her_fn_)),
      bild_(feld<float>(NX * NY)), zeilen_(feld<AVComplexFloat>(NHZ * NY)),
      spalten_(feld<AVComplexFloat>(NHZ * NY)), jetzt_(feld<AVComplexFloat>(NH * NY)),
      vorher_(feld<AVComplexFloat>(NH * NY)), gewicht_(feld<float>(NH * NY)),
      klein_(feld<float>(NX * NY)), klein_vorher_(feld<float>(NX * NY)) {
    // The low-pass weight column by column; the sum counts the columns that stand for their
    // mirror images twice.
    double summe = 0;
    for (int x = 0; x < NH; ++x)
        for (int y = 0; y < NY; ++y) {
            const double fx = x / static_cast<double>(NX);
            const double fy = (y <= NY / 2 ? y : y - NY) / static_cast<double>(NY);
            const double g = x == 0 && y == 0 // the mean carries no position
                                 ? 0.0
                                 : std::exp(-(fx * fx + fy * fy) / (2 * TIEFPASS * TIEFPASS));
            gewicht_[static_cast<std::size_t>(x * NY + y)] = static_cast<float>(g);
            summe += (x == 0 || x == NX / 2 ? 1 : 2) * static_cast<double>(static_cast<float>(g));
        }
    gewicht_summe_ = summe;
}

Bewegungsmesser::~Bewegungsmesser() = default;

void Bewegungsmesser::spektrum(const Raster& r) {
    // Bins of whole samples, centred, so that the reduced picture covers nearly all of the grid.
    const int bx = std::max(1, r.breite / NX), by = std::max(1, r.hoehe / NY);
    const int nx = std::min(NX, r.breite / bx), ny = std::min(NY, r.hoehe / by);
    const int x0 = (r.breite - nx * bx) / 2, y0 = (r.hoehe - ny * by) / 2;
    if (nx != form_.nx || ny != form_.ny || bx != form_.bx || by != form_.by) {
        form_ = {nx, ny, bx, by};
        // A Hann window over the covered part: what enters or leaves at the edges of a pan
        // would otherwise be a strong structure of its own at position zero.
        fenster_.assign(static_cast<std::size_t>(nx) * ny, 0.0f);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                fenster_[static_cast<std::size_t>(y * nx + x)] =
                    static_cast<float>((0.5 - 0.5 * std::cos(2 * M_PI * (x + 0.5) / nx)) *
                                       (0.5 - 0.5 * std::cos(2 * M_PI * (y + 0.5) / ny)));
        std::fill_n(bild_.get(), NX * NY, 0.0f);
        hat_vorher_ = false;
        hat_klein_vorher_ = false;
    }
    if (r.bytes == 1)
        verkleinere<std::uint8_t>(r, bx, by, nx, ny, x0, y0, bild_.get());
    else
        verkleinere<std::uint16_t>(r, bx, by, nx, ny, x0, y0, bild_.get());
    // Mean and spread of the bins in whole numbers: exact and cheap.
    std::uint64_t summe = 0, quadrate = 0;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const auto w = static_cast<std::uint64_t>(bild_[static_cast<std::size_t>(y * NX + x)]);
            summe += w;
            quadrate += w * w;
        }
    const double anzahl = static_cast<double>(nx) * ny;
    const double mittel_genau = static_cast<double>(summe) / anzahl;
    const double streuung = static_cast<double>(quadrate) / anzahl - mittel_genau * mittel_genau;
    const auto mittel = static_cast<float>(mittel_genau);
    // A flat picture (or a black one) has nothing to locate: its bins vary by less than half a
    // level of one sample.
    const double je_bin =
        static_cast<double>(bx) * (by >= 2 ? 2 : 1) * std::ldexp(1.0, r.tiefe - 8);
    flach_ = !(std::sqrt(std::max(0.0, streuung)) >= 0.5 * je_bin);
    behalte_klein(nx, ny, static_cast<float>(1.0 / je_bin));
    // Outside the covered part the picture stays 0 from the change of form on.
    for (int y = 0; y < ny; ++y) {
        float* zeile = &bild_[static_cast<std::size_t>(y * NX)];
        const float* w = &fenster_[static_cast<std::size_t>(y * nx)];
        for (int x = 0; x < nx; ++x)
            zeile[x] = (zeile[x] - mittel) * w[x];
    }
    for (int y = 0; y < NY; ++y)
        zeilen_hin_fn_(zeilen_hin_.get(), &zeilen_[static_cast<std::size_t>(y * NHZ)],
                       &bild_[static_cast<std::size_t>(y * NX)], sizeof(float));
    transponiere(zeilen_.get(), spalten_.get(), NY, NH, NHZ, NY);
    for (int x = 0; x < NH; ++x)
        spalten_hin_fn_(spalten_hin_.get(), &jetzt_[static_cast<std::size_t>(x * NY)],
                        &spalten_[static_cast<std::size_t>(x * NY)], sizeof(AVComplexFloat));
}

void Bewegungsmesser::behalte_klein(int nx, int ny, float skala) {
    std::swap(klein_, klein_vorher_);
    hat_klein_vorher_ = hat_vorher_;
    float* k = klein_.get();
    for (int y = 0; y < ny; ++y) {
        const float* von = &bild_[static_cast<std::size_t>(y * NX)];
        float* nach = k + static_cast<std::ptrdiff_t>(y) * NX;
        for (int x = 0; x < nx; ++x)
            nach[x] = von[x] * skala;
        std::fill(nach + nx, nach + NX, nx > 0 ? nach[nx - 1] : 0.0f);
    }
    for (int y = std::max(ny, 1); y < NY; ++y)
        std::copy_n(k + static_cast<std::ptrdiff_t>(std::max(ny, 1) - 1) * NX, NX,
                    k + static_cast<std::ptrdiff_t>(y) * NX);
}

Versatz Bewegungsmesser::miss(const Raster& r) {
    spektrum(r);
    Versatz v;
    if (hat_vorher_ && !flach_ && !vorher_flach_) v = vergleiche();
    std::swap(jetzt_, vorher_);
    vorher_flach_ = flach_;
    hat_vorher_ = true;
    return v;
}

Versatz Bewegungsmesser::vergleiche() {
    constexpr std::size_t N = static_cast<std::size_t>(NH) * NY;
    const AVComplexFloat* a = jetzt_.get();
    const AVComplexFloat* b = vorher_.get();
    // The normalised cross-power spectrum, weighted: its inverse is a peak at the displacement,
    // as high as the share of the weighted spectrum that moved as one. Frequencies without
    // energy on either side add nothing (the floor keeps them from dividing by zero).
    Versatz v;
    AVComplexFloat* kreuz = spalten_.get();
    const float* gewicht = gewicht_.get();
    for (std::size_t i = 0; i < N; ++i) {
        const float re = a[i].re * b[i].re + a[i].im * b[i].im;
        const float im = a[i].im * b[i].re - a[i].re * b[i].im;
        const float g = gewicht[i] / std::sqrt(std::max(re * re + im * im, 1e-30f));
        kreuz[i] = {re * g, im * g};
    }
    // Inverse: columns, then the rows back to real values. The row and column buffers take
    // turns; the spectra stay as they are.
    for (int x = 0; x < NH; ++x)
        spalten_her_fn_(spalten_her_.get(), &zeilen_[static_cast<std::size_t>(x * NY)],
                        &kreuz[static_cast<std::size_t>(x * NY)], sizeof(AVComplexFloat));
    transponiere(zeilen_.get(), spalten_.get(), NH, NY, NY, NHZ);
    for (int y = 0; y < NY; ++y)
        zeilen_her_fn_(zeilen_her_.get(), &bild_[static_cast<std::size_t>(y * NX)],
                       &spalten_[static_cast<std::size_t>(y * NHZ)], sizeof(AVComplexFloat));
    const float* c = bild_.get();
    int px = 0, py = 0;
    float spitze = -std::numeric_limits<float>::infinity();
    for (int y = 0; y < NY; ++y)
        for (int x = 0; x < NX; ++x)
            if (const float w = c[y * NX + x]; w > spitze) {
                spitze = w;
                px = x;
                py = y;
            }
    auto wert = [&](int x, int y) { return c[((y + NY) % NY) * NX + (x + NX) % NX]; };
    // The peak is close to a Gaussian (the weight's shape): a parabola through the logarithms
    // of it and its neighbours finds its centre between samples.
    auto mitte = [](float links, float zentrum, float rechts) {
        if (links > 0 && rechts > 0 && zentrum > 0) {
            const double l = std::log(links), m = std::log(zentrum), r = std::log(rechts);
            const double nenner = l - 2 * m + r;
            if (nenner < 0) return std::clamp(0.5 * (l - r) / nenner, -0.5, 0.5);
        }
        const double nenner = links - 2.0 * zentrum + rechts;
        return nenner < 0 ? std::clamp(0.5 * (links - rechts) / nenner, -0.5, 0.5) : 0.0;
    };
    const double fx = mitte(wert(px - 1, py), spitze, wert(px + 1, py));
    const double fy = mitte(wert(px, py - 1), spitze, wert(px, py + 1));
    v.x = ((px > NX / 2 ? px - NX : px) + fx) * form_.bx;
    v.y = ((py > NY / 2 ? py - NY : py) + fy) * form_.by;
    v.guete = std::clamp(spitze / gewicht_summe_, 0.0, 1.0);
    return v;
}

} // namespace rwt::video
