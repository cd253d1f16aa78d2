// The global motion between consecutive frames by phase correlation of a reduced luma picture:
// how far the picture moved, to a fraction of a pixel and far beyond the range in which the
// change of the blocks grows with the motion, and how sure that is.
#include "rwt/video/intern.h"

extern "C" {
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
// Standard deviation of the low-pass weight, in cycles per sample of the reduced picture: the
// finest detail of compressed video is mostly coding noise, and a smooth peak can be located
// between samples.
constexpr double TIEFPASS = 0.12;

// One transform of the given length, forward or inverse.
ff::TxPtr transformation(int laenge, bool invers, av_tx_fn& fn) {
    AVTXContext* roh = nullptr;
    const float skala = 1.0f;
    if (av_tx_init(&roh, &fn, AV_TX_FLOAT_FFT, invers ? 1 : 0, laenge, &skala, AV_TX_UNALIGNED) <
            0 ||
        !roh)
        throw std::bad_alloc();
    return ff::TxPtr(roh);
}

template <typename T>
void verkleinere(const Raster& r, int bx, int by, int nx, int ny, int x0, int y0, float* aus) {
    // Two rows of each band of `by` rows: enough against aliasing of the rows at a quarter of
    // the cost of all of them.
    const int zeilen[2] = {by / 4, (3 * by) / 4};
    const int anzahl = by >= 2 ? 2 : 1;
    for (int oy = 0; oy < ny; ++oy) {
        float* ziel = aus + static_cast<std::ptrdiff_t>(oy) * NX;
        for (int i = 0; i < anzahl; ++i) {
            const auto* zeile =
                reinterpret_cast<const T*>(r.daten + (y0 + oy * by + zeilen[i]) * r.zeile) + x0;
            for (int ox = 0; ox < nx; ++ox) {
                std::uint32_t summe = 0;
                const T* p = zeile + static_cast<std::ptrdiff_t>(ox) * bx;
                for (int j = 0; j < bx; ++j)
                    summe += p[j];
                ziel[ox] += static_cast<float>(summe);
            }
        }
    }
}

} // namespace

Bewegungsmesser::Bewegungsmesser()
    : zeilen_hin_(transformation(NX, false, zeilen_hin_fn_)),
      zeilen_her_(transformation(NX, true, zeilen_her_fn_)),
      spalten_hin_(transformation(NY, false, spalten_hin_fn_)),
      spalten_her_(transformation(NY, true, spalten_her_fn_)), bild_(NX * NY), a_(NX * NY),
      b_(NX * NY), c_(NX * NY), vorher_(NX * NY), gewicht_(NX * NY) {
    // The low-pass weight in the transposed layout of the spectra (column by column).
    for (int x = 0; x < NX; ++x)
        for (int y = 0; y < NY; ++y) {
            const double fx = (x <= NX / 2 ? x : x - NX) / static_cast<double>(NX);
            const double fy = (y <= NY / 2 ? y : y - NY) / static_cast<double>(NY);
            gewicht_[static_cast<std::size_t>(x * NY + y)] =
                static_cast<float>(std::exp(-(fx * fx + fy * fy) / (2 * TIEFPASS * TIEFPASS)));
        }
    gewicht_[0] = 0.0f; // the mean carries no position
    double summe = 0;
    for (float g : gewicht_)
        summe += g;
    gewicht_summe_ = summe;
}

Bewegungsmesser::~Bewegungsmesser() = default;

void Bewegungsmesser::spektrum(const Raster& r) {
    // Bins of whole samples, centred, so that the reduced picture covers nearly all of the grid.
    const int bx = std::max(1, r.breite / NX), by = std::max(1, r.hoehe / NY);
    const int nx = std::min(NX, r.breite / bx), ny = std::min(NY, r.hoehe / by);
    const int x0 = (r.breite - nx * bx) / 2, y0 = (r.hoehe - ny * by) / 2;
    if (nx != form_.nx || ny != form_.ny) {
        form_ = {nx, ny, bx, by};
        // A Hann window over the covered part: what enters or leaves at the edges of a pan
        // would otherwise be a strong structure of its own at position zero.
        fenster_.assign(static_cast<std::size_t>(nx) * ny, 0.0f);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                fenster_[static_cast<std::size_t>(y * nx + x)] =
                    static_cast<float>((0.5 - 0.5 * std::cos(2 * M_PI * (x + 0.5) / nx)) *
                                       (0.5 - 0.5 * std::cos(2 * M_PI * (y + 0.5) / ny)));
        hat_vorher_ = false;
    }
    std::fill(bild_.begin(), bild_.end(), 0.0f);
    if (r.bytes == 1)
        verkleinere<std::uint8_t>(r, bx, by, nx, ny, x0, y0, bild_.data());
    else
        verkleinere<std::uint16_t>(r, bx, by, nx, ny, x0, y0, bild_.data());
    double summe = 0;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            summe += bild_[static_cast<std::size_t>(y * NX + x)];
    const auto mittel = static_cast<float>(summe / (static_cast<double>(nx) * ny));
    for (int y = 0; y < NY; ++y)
        for (int x = 0; x < NX; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * NX + x);
            const float w =
                x < nx && y < ny ? fenster_[static_cast<std::size_t>(y * nx + x)] : 0.0f;
            a_[i] = {(bild_[i] - mittel) * w, 0.0f};
        }
    // Rows, then columns into the transposed layout.
    for (int y = 0; y < NY; ++y)
        zeilen_hin_fn_(zeilen_hin_.get(), &b_[static_cast<std::size_t>(y * NX)],
                       &a_[static_cast<std::size_t>(y * NX)], sizeof(AVComplexFloat));
    for (int y = 0; y < NY; ++y)
        for (int x = 0; x < NX; ++x)
            a_[static_cast<std::size_t>(x * NY + y)] = b_[static_cast<std::size_t>(y * NX + x)];
    for (int x = 0; x < NX; ++x)
        spalten_hin_fn_(spalten_hin_.get(), &b_[static_cast<std::size_t>(x * NY)],
                        &a_[static_cast<std::size_t>(x * NY)], sizeof(AVComplexFloat));
}

Versatz Bewegungsmesser::miss(const Raster& r) {
    spektrum(r); // the spectrum is in b_
    Versatz v;
    if (hat_vorher_) v = vergleiche();
    std::swap(b_, vorher_);
    hat_vorher_ = true;
    return v;
}

Versatz Bewegungsmesser::vergleiche() {
    // The normalised cross-power spectrum, weighted: its inverse is a peak at the displacement,
    // as high as the share of the weighted spectrum that moved as one.
    double energie_a = 0, energie_b = 0;
    for (std::size_t i = 0; i < b_.size(); ++i) {
        energie_a +=
            static_cast<double>(b_[i].re) * b_[i].re + static_cast<double>(b_[i].im) * b_[i].im;
        energie_b += static_cast<double>(vorher_[i].re) * vorher_[i].re +
                     static_cast<double>(vorher_[i].im) * vorher_[i].im;
    }
    Versatz v;
    // A flat picture (or a black one) has nothing to locate.
    const double boden = 1e-6 * std::sqrt(energie_a * energie_b) / static_cast<double>(b_.size());
    if (!(boden > 0)) return v;
    for (std::size_t i = 0; i < b_.size(); ++i) {
        const float re = b_[i].re * vorher_[i].re + b_[i].im * vorher_[i].im;
        const float im = b_[i].im * vorher_[i].re - b_[i].re * vorher_[i].im;
        const double betrag = std::hypot(re, im);
        const float g = betrag > boden ? static_cast<float>(gewicht_[i] / betrag) : 0.0f;
        a_[i] = {re * g, im * g};
    }
    // Inverse: columns (transposed layout), then rows; only the real part is used.
    for (int x = 0; x < NX; ++x)
        spalten_her_fn_(spalten_her_.get(), &c_[static_cast<std::size_t>(x * NY)],
                        &a_[static_cast<std::size_t>(x * NY)], sizeof(AVComplexFloat));
    for (int y = 0; y < NY; ++y)
        for (int x = 0; x < NX; ++x)
            a_[static_cast<std::size_t>(y * NX + x)] = c_[static_cast<std::size_t>(x * NY + y)];
    for (int y = 0; y < NY; ++y)
        zeilen_her_fn_(zeilen_her_.get(), &c_[static_cast<std::size_t>(y * NX)],
                       &a_[static_cast<std::size_t>(y * NX)], sizeof(AVComplexFloat));
    int bx = 0, by = 0;
    float spitze = -std::numeric_limits<float>::infinity();
    for (int y = 0; y < NY; ++y)
        for (int x = 0; x < NX; ++x)
            if (const float w = c_[static_cast<std::size_t>(y * NX + x)].re; w > spitze) {
                spitze = w;
                bx = x;
                by = y;
            }
    auto wert = [&](int x, int y) {
        return c_[static_cast<std::size_t>(((y + NY) % NY) * NX + (x + NX) % NX)].re;
    };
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
    const double fx = mitte(wert(bx - 1, by), spitze, wert(bx + 1, by));
    const double fy = mitte(wert(bx, by - 1), spitze, wert(bx, by + 1));
    const double px = (bx > NX / 2 ? bx - NX : bx) + fx;
    const double py = (by > NY / 2 ? by - NY : by) + fy;
    v.x = px * form_.bx;
    v.y = py * form_.by;
    v.guete = std::clamp(spitze / gewicht_summe_, 0.0, 1.0);
    return v;
}

} // namespace rwt::video
