#pragma once
// Camera-like test footage: a detailed texture that pans steadily, so every frame differs from
// the one before the way filmed material does, and lossy encoding leaves repeats not bit-identical.
extern "C" {
#include <libavutil/frame.h>
}

namespace testhilfe {

// Paints source frame `bild_nr` of a steady pan (3 pixels per frame to the right, 1 down).
void male_kamerafahrt(int bild_nr, AVFrame* bild);
// The same pan, dimmed to `helligkeit` (0 = black, 1 = full) for fades.
void male_kamerafahrt(int bild_nr, AVFrame* bild, double helligkeit);
// The same pan with film grain of up to ±`korn` luma levels; the grain belongs to the source
// frame, so a repeated picture repeats its grain as a copied frame does.
void male_kamerafahrt(int bild_nr, AVFrame* bild, double helligkeit, double korn);

} // namespace testhilfe
