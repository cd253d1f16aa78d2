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

#include <vector>

namespace testhilfe {

// Handheld footage: a photo panned at about 5.5 pixels per frame with random shake (each step
// 4 to 9 pixels), where every 70th step the camera nearly stops for a frame (1 to 1.5 pixels).
// Positions are quarter pixels: the photo is drawn at four times the size and each pixel is the
// mean of 4 × 4 of it, so the picture moves by fractions of a pixel as a real camera's does.
class Handaufnahme {
public:
    enum class Motiv { fein, mittel, himmel }; // foliage, medium detail, sky with soft clouds
    static constexpr int BREITE = 320, HOEHE = 240;

    // Source frames 0 to `bilder` - 1 of the shake path `saat`.
    Handaufnahme(Motiv motiv, unsigned saat, int bilder);
    // Paints source frame `bild_nr` with film grain of ±2 luma levels that belongs to it.
    void male(int bild_nr, AVFrame* bild) const;
    // How far the camera moved from source frame `bild_nr` - 1 to `bild_nr`, in pixels.
    double schritt(int bild_nr) const;

private:
    std::vector<double> x_, y_; // camera position per source frame, pixels
    std::vector<float> bild_;   // the photo at 4×, already averaged over 4 × 4
    int breite_ = 0;
};

} // namespace testhilfe
