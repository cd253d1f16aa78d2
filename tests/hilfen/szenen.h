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

// Graphics laid over footage, moving on every frame whatever the footage under them does.
enum class Grafik {
    kasten,       // a lower third: a box with lettering that slides along the bottom, 4 px a frame
    laufschrift,  // a ticker: a band across the whole width whose lettering scrolls 3 px a frame
    bild_im_bild, // a picture-in-picture window at the top right (a ninth of the picture) with
                  // its own pan
    titel,        // an animated title in the middle: lettering that grows in and keeps sliding
                  // left by 2 px a frame, starting over every 40 frames
};
// Paints `grafik` as it stands in frame `index` over the picture already in `bild` (8-bit
// planar YUV; luma only, chroma stays the footage's).
void male_grafik(Grafik grafik, int index, AVFrame* bild);

// A presenter in front of a static set: the set (a still part of the texture, with sensor noise
// that changes every frame) and a figure in the middle third that sways and gestures.
void male_sprecher(int index, AVFrame* bild);
// A screen recording: a still desktop with windows and lettering, and a mouse pointer that moves
// on every frame.
void male_bildschirm(int index, AVFrame* bild);

} // namespace testhilfe

#include <functional>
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
    // A camera path of its own: the camera's position per source frame (pixels, any signs) and,
    // when given, its zoom per source frame (1 = the photo's own size, 2 = twice as large), about
    // the middle of the picture.
    Handaufnahme(Motiv motiv, unsigned saat, std::vector<double> x, std::vector<double> y,
                 std::vector<double> zoom = {});
    // Paints source frame `bild_nr` with film grain of ±2 luma levels that belongs to it.
    void male(int bild_nr, AVFrame* bild) const;
    // How far the camera moved from source frame `bild_nr` - 1 to `bild_nr`, in pixels.
    double schritt(int bild_nr) const;

    // A steady camera path: `tempo(t)` pixels from source frame t - 1 to t along (dx, dy), for
    // source frames 0 to `bilder` - 1, with the zoom per source frame when given.
    static Handaufnahme fahrt(Motiv motiv, unsigned saat, int bilder,
                              const std::function<double(int)>& tempo, double dx = 1.0,
                              double dy = 0.0, std::vector<double> zoom = {});

private:
    void entwickle(Motiv motiv, unsigned saat, double spanne_x);

    std::vector<double> x_, y_; // camera position per source frame, pixels
    std::vector<double> zoom_;  // empty: 1 throughout
    std::vector<float> bild_;   // the photo at 4×, already averaged over 4 × 4
    int breite_ = 0;
    int hoehe_ = 0;
};

} // namespace testhilfe
