#include "hilfen/szenen.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace testhilfe {

namespace {

// Smooth value noise with detail at several scales, deterministic.
double rauschen(int x, int y) {
    auto gitter = [](int gx, int gy) {
        std::uint32_t h = static_cast<std::uint32_t>(gx) * 374761393u +
                          static_cast<std::uint32_t>(gy) * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
    };
    double summe = 0, gewicht = 0;
    for (int skala : {32, 11, 4}) {
        int gx = x >= 0 ? x / skala : -((-x + skala - 1) / skala);
        int gy = y >= 0 ? y / skala : -((-y + skala - 1) / skala);
        double fx = static_cast<double>(x - gx * skala) / skala;
        double fy = static_cast<double>(y - gy * skala) / skala;
        double a = gitter(gx, gy), b = gitter(gx + 1, gy);
        double c = gitter(gx, gy + 1), d = gitter(gx + 1, gy + 1);
        double oben = a + (b - a) * fx, unten = c + (d - c) * fx;
        double w = skala;
        summe += (oben + (unten - oben) * fy) * w;
        gewicht += w;
    }
    return summe / gewicht;
}

// Uncorrelated noise in [0, 1] per pixel and source frame.
double koerner(int x, int y, int bild_nr) {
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

void male_kamerafahrt(int bild_nr, AVFrame* bild, double helligkeit, double korn) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(bild->format));
    int dx = bild_nr * 3, dy = bild_nr;
    for (int y = 0; y < bild->height; ++y)
        for (int x = 0; x < bild->width; ++x) {
            double wert = 16 + 219 * rauschen(x + dx, y + dy) * helligkeit;
            if (korn > 0)
                wert = std::clamp(wert + korn * (2 * koerner(x, y, bild_nr) - 1), 0.0, 255.0);
            bild->data[0][y * bild->linesize[0] + x] = static_cast<std::uint8_t>(std::lround(wert));
        }
    int ch = AV_CEIL_RSHIFT(bild->height, d->log2_chroma_h);
    int cw = AV_CEIL_RSHIFT(bild->width, d->log2_chroma_w);
    for (int p = 1; p <= 2; ++p)
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                double v = rauschen(2 * x + dx + 1000 * p, 2 * y + dy) - 0.5;
                bild->data[p][y * bild->linesize[p] + x] =
                    static_cast<std::uint8_t>(std::lround(128 + 60 * v * helligkeit));
            }
}

} // namespace testhilfe
