/*
 * Paints synthetic test pictures straight into the planes of an AVFrame. The free painters compute
 * each pixel from its position and the frame number through integer hashes, so a picture is
 * repeatable and needs no earlier one. The graphics are laid over a picture that is already there,
 * while the speaker paints its own background first. Handaufnahme works in two stages: its
 * constructors fix a camera path and render one large photo that covers it, and male then only
 * cuts the view for one frame out of that photo.
 */
#include "hilfen/szenen.h"

#include "hilfen/clip.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <random>

namespace testhilfe {

namespace {

// Smooth value noise with detail at several scales, deterministic.
double rauschen(int x, int y) {
    // Hashes a lattice point to a value in [0, 1]. The unsigned arithmetic wraps by definition, so
    // negative coordinates are fine too.
    auto gitter = [](int gx, int gy) {
        std::uint32_t h = static_cast<std::uint32_t>(gx) * 374761393u +
                          static_cast<std::uint32_t>(gy) * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
    };
    double summe = 0, gewicht = 0;
    for (int skala : {32, 11, 4}) {
        // Rounds down for negative coordinates as well: x = -1 at scale 4 gives cell -1 and fx
        // 0.75. Plain division would give cell 0 and a negative fraction, a visible seam at zero.
        int gx = x >= 0 ? x / skala : -((-x + skala - 1) / skala);
        int gy = y >= 0 ? y / skala : -((-y + skala - 1) / skala);
        double fx = static_cast<double>(x - gx * skala) / skala;
        double fy = static_cast<double>(y - gy * skala) / skala;
        double a = gitter(gx, gy), b = gitter(gx + 1, gy);
        double c = gitter(gx, gy + 1), d = gitter(gx + 1, gy + 1);
        double oben = a + (b - a) * fx, unten = c + (d - c) * fx;
        // Coarse scales weigh more: 32, 11 and 4 out of 47. Dividing by the sum keeps the result
        // in [0, 1].
        double w = skala;
        summe += (oben + (unten - oben) * fy) * w;
        gewicht += w;
    }
    return summe / gewicht;
}

// Uncorrelated noise in [0, 1] per pixel and source frame.
double koerner(int x, int y, int bild_nr) {
    // The frame number is part of the hash, so the grain changes completely from one frame to the
    // next instead of moving with the picture.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^
                      static_cast<std::uint32_t>(y) * 19349663u ^
                      static_cast<std::uint32_t>(bild_nr) * 83492791u;
    h = (h ^ (h >> 15)) * 2246822519u;
    h = (h ^ (h >> 13)) * 3266489917u;
    return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

} // namespace

void male_kamerafahrt(int bild_nr, AVFrame* bild) {
    male_kamerafahrt(bild_nr, bild, 1.0);
}

void male_kamerafahrt(int bild_nr, AVFrame* bild, double helligkeit) {
    male_kamerafahrt(bild_nr, bild, helligkeit, 0.0);
}

// The view moves 3 pixels right and 1 down per frame, so the content shifts left and up by as
// much. `helligkeit` scales towards black and neutral colour; `korn` is the largest deviation of
// the grain in luma steps.
void male_kamerafahrt(int bild_nr, AVFrame* bild, double helligkeit, double korn) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(bild->format));
    int dx = bild_nr * 3, dy = bild_nr;
    for (int y = 0; y < bild->height; ++y)
        for (int x = 0; x < bild->width; ++x) {
            // At brightness 1 this spans 16 to 235. Grain can push it past the byte range, hence
            // the clamp in that branch.
            double wert = 16 + 219 * rauschen(x + dx, y + dy) * helligkeit;
            if (korn > 0)
                wert = std::clamp(wert + korn * (2 * koerner(x, y, bild_nr) - 1), 0.0, 255.0);
            bild->data[0][y * bild->linesize[0] + x] = static_cast<std::uint8_t>(std::lround(wert));
        }
    // Rounds up, so that an odd size still has its last chroma row: 101 lines give 51.
    int ch = AV_CEIL_RSHIFT(bild->height, d->log2_chroma_h);
    int cw = AV_CEIL_RSHIFT(bild->width, d->log2_chroma_w);
    for (int p = 1; p <= 2; ++p)
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                // Chroma is sampled at every second luma position with the same offset, so colour
                // travels with the brightness. The 1000 * p gives the two planes different
                // patterns.
                double v = rauschen(2 * x + dx + 1000 * p, 2 * y + dy) - 0.5;
                bild->data[p][y * bild->linesize[p] + x] =
                    static_cast<std::uint8_t>(std::lround(128 + 60 * v * helligkeit));
            }
}

namespace {

// Lettering: cells of 3 × 4 pixels, lit or not by a hash of their column and row.
bool schrift(int x, int y) {
    // A character is three cells, 9 pixels, wide, and every seventh is blank: x from 54 to 62 is
    // the first gap. The constant frame number 7 in the hash keeps the lettering the same in all
    // frames, so it can scroll without flickering.
    if (x < 0 || y < 0) return false;
    const int zeichen = x / 9, spalte = x / 3 % 3, zeile = y / 4;
    if (zeichen % 7 == 6) return false; // a gap between words
    return koerner(zeichen * 3 + spalte, zeile, 7) > 0.45;
}

// Writes luma only and drops pixels outside the picture, which lets callers draw shapes that are
// partly off the edge.
void setze(AVFrame* bild, int x, int y, double wert) {
    if (x < 0 || y < 0 || x >= bild->width || y >= bild->height) return;
    bild->data[0][y * bild->linesize[0] + x] =
        static_cast<std::uint8_t>(std::lround(std::clamp(wert, 0.0, 255.0)));
}

} // namespace

// Draws over what `bild` already holds and leaves the chroma planes alone, so the background must
// be painted first.
void male_grafik(Grafik grafik, int index, AVFrame* bild) {
    const int w = bild->width, h = bild->height;
    switch (grafik) {
    case Grafik::kasten: {
        const int kb = w / 4, kh = h / 8, ky = h - kh - h / 16;
        // The box enters from the left at 4 pixels a frame and starts over once it has left: with
        // w = 640 and kb = 160, index 0 gives -160, index 40 gives 0, index 199 gives 636 and
        // index 200 is back at -160.
        const int kx = (4 * index) % (w + kb) - kb;
        for (int y = 0; y < kh; ++y)
            for (int x = 0; x < kb; ++x)
                setze(bild, kx + x, ky + y, schrift(x - 4, y - 3) ? 40.0 : 210.0);
        break;
    }
    case Grafik::laufschrift: {
        const int band = h / 10, oben = h - band - 4;
        // The band stands still; only the lettering inside it runs, 3 pixels to the left per
        // frame.
        for (int y = 0; y < band; ++y)
            for (int x = 0; x < w; ++x)
                setze(bild, x, oben + y, schrift(x + 3 * index, y - 2) ? 230.0 : 30.0);
        break;
    }
    case Grafik::bild_im_bild: {
        const int pb = w / 3, ph = h / 3, px = w - pb - 8, py = 8;
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pb; ++x) {
                // Two pixels of fixed bright frame. The content inside moves right and up, against
                // the horizontal direction of the camera move, and the 5000 takes it from another
                // part of the noise.
                const bool rand = x < 2 || y < 2 || x >= pb - 2 || y >= ph - 2;
                setze(bild, px + x, py + y,
                      rand ? 235.0 : 16 + 219 * rauschen(x + 5000 - 4 * index, y + 2 * index));
            }
        break;
    }
    case Grafik::titel: {
        // The title grows until index 30, where 0.4 + 0.02 * 30 reaches full size.
        const double groesse = std::min(1.0, 0.4 + 0.02 * index);
        const int tb = static_cast<int>(w * 0.6 * groesse), th = h / 6;
        // Slides from 40 pixels right of centre to 38 left of it, then jumps back every 40 frames.
        const int tx = (w - tb) / 2 + 40 - 2 * (index % 40), ty = h / 2 - th / 2;
        // Dividing by `groesse` stretches or shrinks the lettering with the title. Unlit cells are
        // not drawn, so the background shows through.
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tb; ++x)
                if (schrift(static_cast<int>(x / groesse), static_cast<int>(y / groesse)))
                    setze(bild, tx + x, ty + y, 235.0);
        break;
    }
    }
}

void male_sprecher(int index, AVFrame* bild) {
    const int w = bild->width, h = bild->height;
    male_kamerafahrt(700, bild); // the set
    // The sway repeats about every 30 frames and the arm about every 13, so body and arm rarely
    // move in step.
    const double schwanken = 6 * std::sin(index * 0.21), winken = 10 * std::sin(index * 0.47);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Head, body and a waving arm, drawn with the figure's own texture.
            const double mx = w / 2.0 + schwanken, kopf = h / 4.0;
            const bool im_kopf = std::hypot(x - mx, y - kopf) < h / 10.0;
            const bool im_koerper =
                y > kopf + h / 10.0 && std::abs(x - mx) < w / 8.0 + (y - kopf) / 6;
            const bool im_arm = y > h / 2.0 - 8 + winken && y < h / 2.0 + 4 + winken &&
                                x > mx + w / 8.0 && x < mx + w / 4.0;
            double wert = bild->data[0][y * bild->linesize[0] + x];
            if (im_kopf || im_koerper || im_arm) {
                // The figure's texture moves with it between pixels, as a camera sees a person
                // sway: whole-pixel steps would be jumps of their own.
                const double u = x - schwanken + 9000;
                // Linear blend of the two neighbouring texture columns: u = 9099.75 takes a
                // quarter of column 9099 and three quarters of column 9100.
                const double u0 = std::floor(u);
                const int ganz = static_cast<int>(u0);
                wert = 30 + 120 * ((1 - (u - u0)) * rauschen(ganz, y) +
                                   (u - u0) * rauschen(ganz + 1, y));
            }
            // Added to every pixel, so even the still set differs slightly from frame to frame.
            wert += 2 * (2 * koerner(x, y, index + 50'000) - 1); // sensor noise
            setze(bild, x, y, wert);
        }
}

// Apart from the pointer nothing depends on `index`: two frames differ only where the pointer was
// and where it is now.
void male_bildschirm(int index, AVFrame* bild) {
    const int w = bild->width, h = bild->height;
    male_luma(bild, [&](int x, int y) {
        if (y < 12) return 60; // menu bar
        if (x > 20 && x < w / 2 && y > 30 && y < h - 30) return schrift(x, y) ? 40 : 235; // window
        if (x > w / 2 + 10 && x < w - 20 && y > 50 && y < h / 2) return 180; // another window
        return 120;                                                          // desktop
    });
    // The pointer: a small arrow along a loop.
    const int px = w / 2 + static_cast<int>((w / 3) * std::sin(index * 0.05)),
              py = h / 2 + static_cast<int>((h / 3) * std::sin(index * 0.07));
    // Each row is y / 2 + 2 pixels wide, with its last pixel and the whole bottom row black. The
    // dark edge keeps the white pointer visible over the bright window.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x <= y / 2 + 1; ++x)
            setze(bild, px + x, py + y, x == y / 2 + 1 || y == 11 ? 0.0 : 255.0);
}

} // namespace testhilfe

namespace testhilfe {

namespace {

constexpr int FEIN = 4; // quarter pixels

// Smooth value noise at one scale (in pixels), seeded.
double glatt(double x, double y, double skala, unsigned saat) {
    auto gitter = [saat](double gx, double gy) {
        // Goes through a signed integer first, because converting a negative double directly to an
        // unsigned type is undefined.
        std::uint32_t h = static_cast<std::uint32_t>(static_cast<std::int64_t>(gx)) * 374761393u +
                          static_cast<std::uint32_t>(static_cast<std::int64_t>(gy)) * 668265263u +
                          saat * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
    };
    const double gx = std::floor(x / skala), gy = std::floor(y / skala);
    double fx = x / skala - gx, fy = y / skala - gy;
    // Smoothstep: the slope is zero at the lattice points, so no creases show there. A fraction of
    // 0.25 becomes about 0.156.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const double a = gitter(gx, gy), b = gitter(gx + 1, gy);
    const double c = gitter(gx, gy + 1), d = gitter(gx + 1, gy + 1);
    const double oben = a + (b - a) * fx, unten = c + (d - c) * fx;
    return oben + (unten - oben) * fy;
}

// Mixes layers of `glatt`, each with its own seed so that their lattices do not coincide. The
// weights of `fein` and `mittel` add up to 1; `himmel` can reach 1.12 and relies on the clamp in
// entwickle.
double motiv_wert(Handaufnahme::Motiv motiv, double x, double y, double hoehe, unsigned saat) {
    switch (motiv) {
    case Handaufnahme::Motiv::fein:
        return 0.45 * glatt(x, y, 24, saat) + 0.3 * glatt(x, y, 6, saat + 1) +
               0.25 * glatt(x, y, 1.5, saat + 2);
    case Handaufnahme::Motiv::mittel:
        return 0.6 * glatt(x, y, 60, saat) + 0.3 * glatt(x, y, 15, saat + 1) +
               0.1 * glatt(x, y, 4, saat + 2);
    case Handaufnahme::Motiv::himmel: {
        const double blau = 0.25 + 0.25 * (1 - y / hoehe);
        // Cloud noise below 0.35 is clear sky, and from 0.85 on the cloud is at full brightness.
        const double wolke = 0.7 * glatt(x, y, 120, saat) + 0.3 * glatt(x, y, 40, saat + 1);
        return blau + 0.54 * std::clamp((wolke - 0.35) * 2.0, 0.0, 1.0) +
               0.08 * glatt(x, y, 8, saat + 3);
    }
    }
    return 0.0;
}

} // namespace

// Builds a shaky pan to the right from a seeded generator. `bilder` must be at least 1, as the end
// of the path is read below.
Handaufnahme::Handaufnahme(Motiv motiv, unsigned saat, int bilder)
    : x_(static_cast<std::size_t>(bilder)), y_(static_cast<std::size_t>(bilder)) {
    std::mt19937 zufall(saat);
    std::normal_distribution<double> wackeln(0, 1);
    std::uniform_real_distribution<double> gleich(0, 1);
    double vx = 0, vy = 0;
    for (std::size_t t = 1; t < x_.size(); ++t) {
        // Keeps 60 percent of the last deviation, so the shake swings like a hand instead of
        // jumping independently in each frame.
        vx = 0.6 * vx + 1.2 * wackeln(zufall);
        vy = 0.6 * vy + 1.0 * wackeln(zufall);
        double sx = 5.5 + vx, sy = vy;
        // Happens at t = 60, 130, 200 and so on, with a step of roughly 1 to 1.5 pixels.
        if (t % 70 == 60) { // the camera nearly stops between two quick moves
            sx = 1.0 + 0.5 * gleich(zufall);
            sy = 0.3;
        } else {
            // Limits the step to 4 to 9 pixels without turning it: (3, 0) is stretched to (4, 0).
            // This keeps ordinary steps clearly apart from the near stops.
            const double laenge = std::hypot(sx, sy);
            const double auf = std::clamp(laenge, 4.0, 9.0) / laenge;
            sx *= auf;
            sy *= auf;
        }
        x_[t] = x_[t - 1] + sx;
        y_[t] = y_[t - 1] + sy;
    }
    entwickle(motiv, saat, x_.back());
}

// Takes a ready path in pixels: x and y need the same length and at least one entry, and zoom is
// either empty or has one factor per frame.
Handaufnahme::Handaufnahme(Motiv motiv, unsigned saat, std::vector<double> x, std::vector<double> y,
                           std::vector<double> zoom)
    : x_(std::move(x)), y_(std::move(y)), zoom_(std::move(zoom)) {
    const auto [xmin, xmax] = std::minmax_element(x_.begin(), x_.end());
    // Copies the numbers before the shift, since the iterators point into x_ and the loop changes
    // what they refer to.
    const double links = *xmin, spanne = *xmax - *xmin;
    for (double& v : x_)
        v -= links;
    entwickle(motiv, saat, spanne);
}

// Builds a straight path whose step into frame t is tempo(t) pixels long. Only the direction of
// (dx, dy) counts, and it must not be zero: (3, 4) with tempo 10 moves by (6, 8). `tempo` is
// called twice per frame and has to give the same answer both times.
Handaufnahme Handaufnahme::fahrt(Motiv motiv, unsigned saat, int bilder,
                                 const std::function<double(int)>& tempo, double dx, double dy,
                                 std::vector<double> zoom) {
    std::vector<double> x{0.0}, y{0.0};
    const double laenge = std::hypot(dx, dy);
    for (int t = 1; t < bilder; ++t) {
        x.push_back(x.back() + tempo(t) * dx / laenge);
        y.push_back(y.back() + tempo(t) * dy / laenge);
    }
    return Handaufnahme(motiv, saat, std::move(x), std::move(y), std::move(zoom));
}

// Paints the photo over everything the path reaches.
void Handaufnahme::entwickle(Motiv motiv, unsigned saat, double spanne_x) {
    // Expects x_ to start from zero already and shifts y_ itself, because male turns positions
    // into unsigned indices.
    const auto [ymin, ymax] = std::minmax_element(y_.begin(), y_.end());
    const double unten = *ymin, spanne = *ymax - *ymin;
    for (double& y : y_)
        y -= unten;
    // Room for one picture plus the whole path and two spare pixels, in quarter pixels.
    breite_ = (BREITE + static_cast<int>(spanne_x) + 2) * FEIN;
    const int hoehe = (HOEHE + static_cast<int>(spanne) + 2) * FEIN;
    hoehe_ = hoehe;
    std::vector<float> foto(static_cast<std::size_t>(breite_) * static_cast<std::size_t>(hoehe));
    for (int y = 0; y < hoehe; ++y)
        for (int x = 0; x < breite_; ++x)
            foto[static_cast<std::size_t>(y) * static_cast<std::size_t>(breite_) +
                 static_cast<std::size_t>(x)] =
                static_cast<float>(std::clamp(
                    motiv_wert(motiv, double(x) / FEIN, double(y) / FEIN, hoehe / FEIN, saat), 0.0,
                    1.0));
    // The mean over 4 × 4 at every position, so that painting reads one value a pixel.
    bild_.assign(foto.size(), 0.0f);
    const auto b = static_cast<std::size_t>(breite_);
    // A window that would stick out is skipped, so the last three rows and columns stay 0; male
    // stops short of them.
    for (int y = 0; y + FEIN <= hoehe; ++y)
        for (int x = 0; x + FEIN <= breite_; ++x) {
            float summe = 0;
            for (int j = 0; j < FEIN; ++j)
                for (int i = 0; i < FEIN; ++i)
                    summe +=
                        foto[static_cast<std::size_t>(y + j) * b + static_cast<std::size_t>(x + i)];
            bild_[static_cast<std::size_t>(y) * b + static_cast<std::size_t>(x)] =
                summe / (FEIN * FEIN);
        }
}

// Length of the camera's step into this frame in pixels, before male rounds positions to quarters
// and without regard to zoom. Valid from frame 1 on, as it reads the previous position.
double Handaufnahme::schritt(int bild_nr) const {
    const auto k = static_cast<std::size_t>(bild_nr);
    return std::hypot(x_[k] - x_[k - 1], y_[k] - y_[k - 1]);
}

void Handaufnahme::male(int bild_nr, AVFrame* bild) const {
    const auto k = static_cast<std::size_t>(bild_nr);
    const auto ox = static_cast<std::size_t>(std::lround(x_[k] * FEIN));
    const auto oy = static_cast<std::size_t>(std::lround(y_[k] * FEIN));
    const auto b = static_cast<std::size_t>(breite_);
    const double zoom = zoom_.empty() ? 1.0 : zoom_[k];
    // Photo position (quarter pixels, from the camera's corner) of picture position v of w.
    auto stelle = [&](int v, int w) {
        // Scales around the picture's centre. Without zoom, v maps to 4 * v; with zoom 2 and w =
        // 640 the positions run from 639 to 1917, the middle half. A zoom below 1 can go negative
        // at the edge, so the limit comes before the unsigned conversion.
        return static_cast<std::size_t>(
            std::max<long>(0, std::lround(FEIN * (w / 2.0 + (v + 0.5 - w / 2.0) / zoom - 0.5))));
    };
    for (int y = 0; y < bild->height; ++y)
        for (int x = 0; x < bild->width; ++x) {
            // Holds the index at the last row with a full 4 × 4 mean, which repeats the photo's
            // edge when the zoom looks beyond it.
            const std::size_t py = std::min<std::size_t>(oy + stelle(y, bild->height),
                                                         static_cast<std::size_t>(hoehe_ - FEIN));
            const std::size_t px = std::min<std::size_t>(ox + stelle(x, bild->width), b - FEIN);
            const double wert = bild_[py * b + px];
            // The grain of up to 2 steps depends on the frame, so frames from the same camera
            // position are still not identical.
            const double luma = 16 + 219 * wert + 2 * (2 * koerner(x, y, bild_nr) - 1);
            bild->data[0][y * bild->linesize[0] + x] =
                static_cast<std::uint8_t>(std::lround(std::clamp(luma, 0.0, 255.0)));
        }
    // Neutral chroma makes the picture grey. The loops expect planes of half the width and height.
    for (int ebene = 1; ebene <= 2; ++ebene)
        for (int y = 0; y < bild->height / 2; ++y)
            std::fill_n(bild->data[ebene] + y * bild->linesize[ebene], bild->width / 2, 128);
}

} // namespace testhilfe
