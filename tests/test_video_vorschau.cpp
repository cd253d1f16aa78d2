#include "hilfen/clip.h"
#include "rwt/png/png.h"
#include "rwt/video/video.h"
#include "rwt/video/vorschau.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

using namespace rwt;
using namespace rwt::video;

namespace {

std::string pfad_fuer(const std::string& name) {
    return testhilfe::testordner() + "/" + name;
}

// The frame number that a preview shows (written by male_nummer into the source frame).
int nummer_im_bild(const png::Bytes& daten, Vorschaugroesse groesse) {
    auto bild = png::dekodiere(daten);
    if (!bild) return -1;
    EXPECT_EQ(bild->breite, static_cast<std::size_t>(groesse.breite));
    EXPECT_EQ(bild->hoehe, static_cast<std::size_t>(groesse.hoehe));
    return testhilfe::lies_nummer(bild->daten.data(), static_cast<int>(bild->breite),
                                  static_cast<int>(bild->hoehe), 3,
                                  static_cast<int>(bild->breite * 3));
}

std::vector<std::int64_t> bis(std::int64_t n) {
    std::vector<std::int64_t> alle(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        alle[static_cast<std::size_t>(i)] = i;
    return alle;
}

// An H.264 clip with a long GOP and B-frames; every frame carries its own number.
const std::string& h264_clip(const std::string& endung) {
    static std::map<std::string, std::string> clips;
    auto& pfad = clips[endung];
    if (pfad.empty()) {
        av_log_set_level(AV_LOG_ERROR);
        pfad = pfad_fuer("nummern" + endung);
        testhilfe::ClipOptionen o;
        o.encoder = "libx264";
        o.breite = 256;
        o.hoehe = 144;
        o.gop = 24;
        o.b_frames = 3;
        o.encoder_optionen = {{"preset", "veryfast"}, {"x264-params", "scenecut=0"}};
        testhilfe::schreibe_clip(pfad, o, 80,
                                 [](int i, AVFrame* bild) { testhilfe::male_nummer(bild, i); });
    }
    return pfad;
}

// Whether the packets of the first video stream arrive out of presentation order (B-frames).
bool hat_umgeordnete_pakete(const std::string& pfad) {
    AVFormatContext* roh = nullptr;
    if (avformat_open_input(&roh, pfad.c_str(), nullptr, nullptr) < 0) return false;
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> c(
        roh, [](AVFormatContext* f) { avformat_close_input(&f); });
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> p(av_packet_alloc(),
                                                     [](AVPacket* x) { av_packet_free(&x); });
    std::int64_t vorher = AV_NOPTS_VALUE;
    while (av_read_frame(c.get(), p.get()) >= 0) {
        bool rueckwaerts = vorher != AV_NOPTS_VALUE && p->pts != AV_NOPTS_VALUE && p->pts < vorher;
        vorher = p->pts;
        av_packet_unref(p.get());
        if (rueckwaerts) return true;
    }
    return false;
}

// Stripes of the frame number in an RGB24 frame, as male_nummer paints them in luma.
void male_nummer_rgb(int nummer, AVFrame* bild) {
    const int streifen = bild->width / 16;
    for (int y = 0; y < bild->height; ++y)
        for (int x = 0; x < bild->width; ++x) {
            int bit = std::min(x / streifen, 15);
            std::uint8_t wert = (nummer >> (15 - bit)) & 1 ? 235 : 16;
            std::fill_n(bild->data[0] + y * bild->linesize[0] + x * 3, 3, wert);
        }
}

// A Messung of `anzahl` frames without timestamps, for a file that messe is not asked to read.
Messung ohne_zeitstempel(const std::string& pfad, int breite, int hoehe, std::size_t anzahl) {
    Messung m;
    m.info.pfad = pfad;
    m.info.breite = breite;
    m.info.hoehe = hoehe;
    m.aenderung.assign(anzahl, 1.0);
    m.keyframe.assign(anzahl, false);
    m.pts.assign(anzahl, -1);
    return m;
}

struct Frame {
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> f{av_frame_alloc(),
                                                   [](AVFrame* x) { av_frame_free(&x); }};
    Frame(int breite, int hoehe, AVPixelFormat format) {
        f->width = breite;
        f->height = hoehe;
        f->format = format;
        if (av_frame_get_buffer(f.get(), 0) < 0) throw std::runtime_error("frame");
    }
};

} // namespace

TEST(VorschauGroesse, FolgtDemAnzeigeseitenverhaeltnis) {
    struct Fall {
        int breite, hoehe;
        Bruch par;
        std::optional<int> hoehe_max;
        Vorschaugroesse soll;
    };
    const Fall faelle[] = {
        {1920, 1080, {1}, 180, {320, 180}},
        {1440, 1080, {4, 3}, 180, {320, 180}},
        {720, 576, {16, 15}, 180, {240, 180}},
        {4096, 2160, {1}, 180, {320, 168}},
        {1080, 1920, {1}, 180, {102, 180}},
        {1080, 1920, {1}, std::nullopt, {320, 568}},
        {720, 576, {64, 45}, 180, {320, 180}},
        {1080, 1920, {1}, 0, {320, 568}},
        {1920, 1080, {0}, 180, {320, 180}},
        {1920, 1080, {0, 0}, 180, {320, 180}},
        {1920, 0, {1}, 180, {320, 2}},
        {10000, 10, {1}, std::nullopt, {320, 2}},
        {1998, 1080, {1}, std::nullopt, {320, 172}}, // 172.97 → 86.49 → 86
    };
    for (const auto& f : faelle) {
        VideoInfo info;
        info.breite = f.breite;
        info.hoehe = f.hoehe;
        info.pixel_seitenverhaeltnis = f.par;
        EXPECT_EQ(vorschau_groesse(info, 320, f.hoehe_max), f.soll)
            << f.breite << "x" << f.hoehe << " PAR " << f.par.zaehler << "/" << f.par.nenner;
    }
    // Halves go to the even neighbour (73 → 36.5 → 36, 75 → 37.5 → 38); never below 2.
    VideoInfo quadrat;
    quadrat.breite = 1;
    quadrat.hoehe = 1;
    EXPECT_EQ(vorschau_groesse(quadrat, 73), (Vorschaugroesse{72, 72}));
    EXPECT_EQ(vorschau_groesse(quadrat, 75), (Vorschaugroesse{76, 76}));
    EXPECT_EQ(vorschau_groesse(quadrat, 1), (Vorschaugroesse{2, 2}));

    VideoInfo ohne_breite;
    ohne_breite.hoehe = 1080;
    EXPECT_THROW(vorschau_groesse(ohne_breite, 320, 180), std::invalid_argument);
}

TEST(Vorschau, BildDerPositionIstGenauDieserFrameAuchMittenImGop) {
    // MPEG-TS has no index: its seeks search timestamps and may land behind a key frame.
    for (const char* endung : {".mp4", ".mkv", ".ts"}) {
        SCOPED_TRACE(endung);
        const std::string& pfad = h264_clip(endung);
        ASSERT_TRUE(hat_umgeordnete_pakete(pfad)) << "der Clip soll B-Frames haben";
        Messung m = messe(pfad);
        ASSERT_EQ(m.anzahl(), 80u);
        ASSERT_EQ(std::count(m.keyframe.begin(), m.keyframe.end(), true), 4);
        ASSERT_EQ(std::count(m.pts.begin(), m.pts.end(), -1), 0);
        const Vorschaugroesse groesse{320, 180};

        // All at once: the reads move forward through the file.
        Vorschaubilder alle = hole_vorschaubilder(m, bis(80));
        ASSERT_EQ(alle.size(), 80u);
        for (const auto& [p, daten] : alle)
            EXPECT_EQ(nummer_im_bild(daten, groesse), p);

        // One at a time: each seeks back to its key frame and decodes forward to it; the
        // positions at and around each GOP's edges, where a seek lands wrong first.
        for (std::int64_t p : {0, 1, 22, 23, 24, 25, 46, 47, 48, 49, 70, 71, 72, 73, 78, 79}) {
            Vorschaubilder eins = hole_vorschaubilder(m, {p});
            ASSERT_EQ(eins.size(), 1u) << p;
            EXPECT_EQ(nummer_im_bild(eins.at(p), groesse), p);
        }

        // Sparse positions, in any order and repeated, over several GOPs.
        Vorschaubilder duenn = hole_vorschaubilder(m, {77, 3, 30, 3, 47, 23, 48, 5});
        EXPECT_EQ(duenn.size(), 7u);
        for (const auto& [p, daten] : duenn)
            EXPECT_EQ(nummer_im_bild(daten, groesse), p);
    }
}

TEST(Vorschau, WiederholteUndUngueltigePositionen) {
    Messung m = messe(h264_clip(".mp4"));
    Vorschaubilder bilder = hole_vorschaubilder(m, {7, 3, 7, -1, 80, 1000});
    ASSERT_EQ(bilder.size(), 2u);
    EXPECT_EQ(bilder.begin()->first, 3);
    EXPECT_EQ(std::next(bilder.begin())->first, 7);

    // Nothing valid: the file is not even opened.
    m.info.pfad = pfad_fuer("gibt-es-nicht.mp4");
    EXPECT_TRUE(hole_vorschaubilder(m, {-5, 80, 81}).empty());
    EXPECT_TRUE(hole_vorschaubilder(m, {}).empty());
}

TEST(Vorschau, OhneZeitstempelInEinemDurchgang) {
    // A raw H.264 stream carries no timestamps at all.
    const std::string& roh = h264_clip(".h264");
    Messung m = messe(roh);
    ASSERT_EQ(m.anzahl(), 80u);
    ASSERT_TRUE(std::count(m.pts.begin(), m.pts.end(), -1) > 0);
    const std::vector<std::int64_t> positionen{0, 1, 11, 23, 24, 37, 79};
    Vorschaubilder bilder = hole_vorschaubilder(m, positionen);
    ASSERT_EQ(bilder.size(), positionen.size());
    for (const auto& [p, daten] : bilder)
        EXPECT_EQ(nummer_im_bild(daten, {320, 180}), p);

    // One missing timestamp is enough for the pass from the start, also in a file that has them.
    Messung mit_luecke = messe(h264_clip(".mp4"));
    mit_luecke.pts[50] = -1;
    bilder = hole_vorschaubilder(mit_luecke, {61, 2, 40});
    ASSERT_EQ(bilder.size(), 3u);
    for (const auto& [p, daten] : bilder)
        EXPECT_EQ(nummer_im_bild(daten, {320, 180}), p);
}

TEST(Vorschau, ZeitstempelDieSichWiederholenWerdenGezaehltNichtGesucht) {
    // Two MPEG-TS clips joined byte for byte: the second starts its timestamps again, so each
    // timestamp of the second half also names a frame of the first.
    av_log_set_level(AV_LOG_QUIET);
    testhilfe::ClipOptionen o;
    o.encoder = "libx264";
    o.breite = 256;
    o.hoehe = 144;
    o.gop = 24;
    o.b_frames = 3;
    o.encoder_optionen = {{"preset", "veryfast"}, {"x264-params", "scenecut=0"}};
    std::string verbunden;
    for (int teil : {0, 1}) {
        const std::string pfad = pfad_fuer("teil" + std::to_string(teil) + ".ts");
        testhilfe::schreibe_clip(pfad, o, 40, [teil](int i, AVFrame* bild) {
            testhilfe::male_nummer(bild, 40 * teil + i);
        });
        std::ifstream ein(pfad, std::ios::binary);
        verbunden.append(std::istreambuf_iterator<char>(ein), {});
    }
    const std::string pfad = pfad_fuer("verbunden.ts");
    std::ofstream(pfad, std::ios::binary | std::ios::trunc) << verbunden;

    Messung m = messe(pfad);
    ASSERT_EQ(m.anzahl(), 80u);
    ASSERT_EQ(m.pts[40], m.pts[0]) << "der zweite Teil soll seine Zeitstempel neu beginnen";
    const Vorschaugroesse groesse{320, 180};
    // Positions on both sides of the join, in the second half on and between key frames.
    for (const std::vector<std::int64_t>& positionen :
         {std::vector<std::int64_t>{45, 70}, {3, 39, 40, 41, 64, 79}, {79}}) {
        Vorschaubilder bilder = hole_vorschaubilder(m, positionen);
        ASSERT_EQ(bilder.size(), positionen.size());
        for (const auto& [p, daten] : bilder)
            EXPECT_EQ(nummer_im_bild(daten, groesse), p);
    }

    // Timestamps that go back without repeating one exactly count as well.
    Messung rueckwaerts = messe(h264_clip(".mp4"));
    std::swap(rueckwaerts.pts[30], rueckwaerts.pts[31]);
    Vorschaubilder bilder = hole_vorschaubilder(rueckwaerts, {30, 31, 60});
    ASSERT_EQ(bilder.size(), 3u);
    for (const auto& [p, daten] : bilder)
        EXPECT_EQ(nummer_im_bild(daten, groesse), p);
}

TEST(Vorschau, AbbrechenGibtDieBisherigenBilder) {
    Messung m = messe(h264_clip(".mp4"));

    // Seeking mode: polled once per position.
    int fragen = 0;
    Vorschaubilder bilder =
        hole_vorschaubilder(m, {10, 40, 70}, 320, std::nullopt, [&] { return ++fragen > 2; });
    EXPECT_EQ(fragen, 3);
    ASSERT_EQ(bilder.size(), 2u);
    EXPECT_TRUE(bilder.count(10) && bilder.count(40));

    // Already cancelled: empty, but only after the file was opened (a missing file still fails).
    EXPECT_TRUE(hole_vorschaubilder(m, {10}, 320, std::nullopt, [] { return true; }).empty());
    Messung weg = m;
    weg.info.pfad = pfad_fuer("weg.mp4");
    EXPECT_THROW(hole_vorschaubilder(weg, {10}, 320, std::nullopt, [] { return true; }),
                 VideoFehler);

    // One-pass mode: polled once per decoded frame.
    m.pts[0] = -1;
    fragen = 0;
    bilder = hole_vorschaubilder(m, {3, 5, 9}, 320, std::nullopt, [&] { return ++fragen > 6; });
    EXPECT_EQ(fragen, 7);
    ASSERT_EQ(bilder.size(), 2u);
    EXPECT_EQ(nummer_im_bild(bilder.at(5), {320, 180}), 5);
}

TEST(Vorschau, DekodierfehlerImDurchgangBehaeltDieBilderDavor) {
    // PNG frames in AVI; the signature of the seventh frame is broken, so its decoding fails.
    const std::string pfad = pfad_fuer("png-frames.avi");
    testhilfe::ClipOptionen o;
    o.encoder = "png";
    o.pixelformat = AV_PIX_FMT_RGB24;
    o.breite = 64;
    o.hoehe = 36;
    testhilfe::schreibe_clip(pfad, o, 12, male_nummer_rgb);
    std::string inhalt;
    {
        std::ifstream ein(pfad, std::ios::binary);
        inhalt.assign(std::istreambuf_iterator<char>(ein), {});
    }
    const std::string signatur = "\x89PNG\r\n\x1a\n";
    std::size_t stelle = 0;
    for (int i = 0; i <= 6; ++i)
        stelle = inhalt.find(signatur, i ? stelle + 1 : 0);
    ASSERT_NE(stelle, std::string::npos);
    inhalt[stelle + 1] = 'X';
    std::ofstream(pfad, std::ios::binary | std::ios::trunc) << inhalt;

    Messung m = ohne_zeitstempel(pfad, 64, 36, 12);
    Vorschaubilder bilder = hole_vorschaubilder(m, {2, 5, 6, 8, 11});
    ASSERT_EQ(bilder.size(), 2u);
    EXPECT_EQ(nummer_im_bild(bilder.at(2), {320, 180}), 2);
    EXPECT_EQ(nummer_im_bild(bilder.at(5), {320, 180}), 5);
}

TEST(Vorschau, VerschwundeneOderVeraenderteDateiGibtVideoFehler) {
    Messung m = messe(h264_clip(".mp4"));
    m.info.pfad = pfad_fuer("verschwunden.mp4");
    EXPECT_THROW(hole_vorschaubilder(m, {3}), VideoFehler);

    m.info.pfad = pfad_fuer("ersetzt.mp4");
    std::ofstream(m.info.pfad) << "kein Video mehr";
    EXPECT_THROW(hole_vorschaubilder(m, {3}), VideoFehler);

    // Without a width the size fails before the file is looked at.
    m.info.breite = 0;
    EXPECT_THROW(hole_vorschaubilder(m, {3}), std::invalid_argument);
}

TEST(Vorschau, KleinereGroessenUndHoehengrenze) {
    Messung m = messe(h264_clip(".mp4"));
    Vorschaubilder bilder = hole_vorschaubilder(m, {12}, 160);
    EXPECT_EQ(nummer_im_bild(bilder.at(12), {160, 90}), 12);
    bilder = hole_vorschaubilder(m, {12}, 640, 90);
    EXPECT_EQ(nummer_im_bild(bilder.at(12), {160, 90}), 12);
}

TEST(Vorschau, AlsPngSkaliertMitFlaechenmittelUndBeachtetDenFarbbereich) {
    // Wide-screen PAL with alternating one-pixel columns of black and white, at exactly 320 × 180:
    // each preview pixel averages 2.25 source columns, so it holds between 1 and 1.25 columns of
    // white (113 to 142), where picking single source pixels would give 0 or 255.
    Frame pal(720, 576, AV_PIX_FMT_YUV420P);
    testhilfe::male_flaeche(pal.f.get(), 0);
    for (int y = 0; y < 576; ++y)
        for (int x = 0; x < 720; ++x)
            pal.f->data[0][y * pal.f->linesize[0] + x] = x % 2 ? 235 : 16;
    pal.f->sample_aspect_ratio = {64, 45};
    VideoInfo info;
    info.breite = 720;
    info.hoehe = 576;
    info.pixel_seitenverhaeltnis = {64, 45};
    const Vorschaugroesse groesse = vorschau_groesse(info, 320, 180);
    ASSERT_EQ(groesse, (Vorschaugroesse{320, 180}));
    auto bild = png::dekodiere(_als_png(pal.f.get(), groesse));
    ASSERT_TRUE(bild);
    EXPECT_EQ(bild->breite, 320u);
    EXPECT_EQ(bild->hoehe, 180u);
    auto [kleinster, groesster] = std::minmax_element(bild->daten.begin(), bild->daten.end());
    EXPECT_GE(*kleinster, 110);
    EXPECT_LE(*groesster, 145);

    // Luma 235 is white in limited range; in a frame marked full range it stays light grey.
    struct Fall {
        AVPixelFormat format;
        AVColorRange bereich;
        int luma, soll;
    };
    const Fall faelle[] = {{AV_PIX_FMT_YUV420P, AVCOL_RANGE_UNSPECIFIED, 235, 255},
                           {AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, 16, 0},
                           {AV_PIX_FMT_YUV420P, AVCOL_RANGE_JPEG, 235, 235},
                           {AV_PIX_FMT_YUV420P, AVCOL_RANGE_JPEG, 255, 255},
                           {AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_UNSPECIFIED, 235, 235}};
    for (const auto& f : faelle) {
        Frame flaeche(64, 36, f.format);
        testhilfe::male_flaeche(flaeche.f.get(), f.luma);
        flaeche.f->color_range = f.bereich;
        auto rgb = png::dekodiere(_als_png(flaeche.f.get(), {64, 36}));
        ASSERT_TRUE(rgb);
        for (std::uint8_t wert : rgb->daten)
            ASSERT_NEAR(wert, f.soll, 2) << "Luma " << f.luma << " Bereich " << f.bereich;
    }
}

#ifndef _WIN32
TEST(Vorschau, AbbrechenBeimWartendenLesenGibtDieBisherigenBilder) {
    // A stream without timestamps is read in one pass; from inside the packet of frame 50 on, the
    // file arrives one byte every 10 ms, so the pass waits inside the container library.
    const std::string pfad = pfad_fuer("vorschau-wartend.nut");
    testhilfe::ClipOptionen o;
    o.encoder = "rawvideo";
    o.breite = 64;
    o.hoehe = 36;
    testhilfe::schreibe_clip(pfad, o, 200,
                             [](int i, AVFrame* bild) { testhilfe::male_nummer(bild, i); });
    std::string inhalt;
    {
        std::ifstream ein(pfad, std::ios::binary);
        inhalt.assign(std::istreambuf_iterator<char>(ein), {});
    }
    const auto vorweg = static_cast<std::size_t>(testhilfe::paketstellen(pfad).at(50) + 16);
    testhilfe::Rinnsal rinnsal(pfad_fuer("vorschau-wartend"), inhalt.substr(0, vorweg),
                               inhalt.substr(vorweg));
    const Messung m = ohne_zeitstempel(rinnsal.pfad(), 64, 36, 200);
    Vorschaubilder bilder;
    const std::string ausgang = testhilfe::abbrechen_von_aussen(
        rinnsal,
        [&](std::function<bool()> abbrechen) {
            bilder = hole_vorschaubilder(m, {0, 199}, 320, std::nullopt, abbrechen);
            return std::string("fertig");
        },
        std::chrono::milliseconds(200));
    ASSERT_EQ(ausgang, "fertig");
    ASSERT_EQ(bilder.size(), 1u);
    EXPECT_EQ(nummer_im_bild(bilder.at(0), {320, 180}), 0);
}
#endif

namespace {

// A clip whose frames show numbers that stand still at `wiederholt` (each such frame repeats the
// one before), so that the measurement keeps the held frames.
std::string clip_mit_wiederholungen(const std::string& name, testhilfe::ClipOptionen o, int anzahl,
                                    std::set<int> wiederholt) {
    const std::string pfad = pfad_fuer(name);
    av_log_set_level(AV_LOG_ERROR);
    testhilfe::schreibe_clip(pfad, o, anzahl, [wiederholt](int i, AVFrame* bild) {
        int nummer = 0;
        for (int j = 1; j <= i; ++j)
            nummer += wiederholt.count(j) ? 0 : 1;
        testhilfe::male_nummer(bild, nummer);
    });
    return pfad;
}

// An HEVC clip of moving test pictures with the same repeats, written by the ffmpeg program: the
// x265 library keeps an allocation to the end of a process, which the leak checker of the
// sanitizer build would count against the test.
std::string hevc_mit_wiederholungen(const std::string& name) {
    const std::string pfad = pfad_fuer(name);
    auto wdh = [](int f, int vor) {
        const std::string n = std::to_string(f);
        return "split[a" + n + "][b" + n + "];[a" + n + "][b" + n + "]freezeframes=first=" + n +
               ":last=" + n + ":replace=" + std::to_string(vor);
    };
    std::string befehl = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
                         "testsrc2=size=256x144:rate=25:duration=3.2 -filter_complex '[0]";
    befehl += wdh(10, 9) + "," + wdh(11, 9) + "," + wdh(30, 29) + "," + wdh(47, 46);
    befehl += "' -frames:v 80 -c:v libx265 -preset fast "
              "-x265-params log-level=error:keyint=30:bframes=2 '";
    befehl += pfad;
    befehl += "'";
    if (std::system(befehl.c_str()) != 0) throw std::runtime_error(befehl);
    return pfad;
}

} // namespace

// The pictures the measurement keeps are those a later read of the file gives, byte for byte,
// on a long GOP with B-frames, on HEVC and on a codec without inter frames.
TEST(Bildvorrat, BilderGleichDenenAusDerDatei) {
    struct Fall {
        const char* name;
        const char* encoder; // empty: HEVC through the ffmpeg program
        int gop, b_frames;
    };
    for (const Fall& f : {Fall{"vorrat.mp4", "libx264", 24, 3}, Fall{"vorrat_hevc.mp4", "", 30, 2},
                          Fall{"vorrat.mkv", "ffv1", 1, 0}}) {
        SCOPED_TRACE(f.name);
        testhilfe::ClipOptionen o;
        o.encoder = f.encoder;
        o.breite = 256;
        o.hoehe = 144;
        o.gop = f.gop;
        o.b_frames = f.b_frames;
        if (o.encoder == "libx264")
            o.encoder_optionen = {{"preset", "veryfast"}, {"x264-params", "scenecut=0"}};
        // Held frames 9 (a two-frame freeze), 29 and 46, across key frames.
        const std::string pfad = o.encoder.empty()
                                     ? hevc_mit_wiederholungen(f.name)
                                     : clip_mit_wiederholungen(f.name, o, 80, {10, 11, 30, 47});
        Bildvorrat vorrat;
        const Messung m = messe(pfad, nullptr, nullptr, &vorrat);
        EXPECT_EQ(vorrat.groesse, vorschau_groesse(m.info, VORSCHAU_BREITE, VORSCHAU_HOEHE));
        std::vector<std::int64_t> behalten;
        std::map<std::int64_t, png::Bytes> aus_dem_vorrat;
        for (std::int64_t p = 0; p < 80; ++p)
            if (std::optional<png::Bild> bild = vorrat.nimm(p)) {
                behalten.push_back(p);
                aus_dem_vorrat[p] = png::kodiere(*bild);
            }
        for (std::int64_t gehalten : {9, 29, 46})
            EXPECT_TRUE(aus_dem_vorrat.count(gehalten)) << gehalten;
        EXPECT_TRUE(vorrat.leer());
        EXPECT_EQ(vorrat.bytes(), 0u);
        const Vorschaubilder aus_der_datei = hole_vorschaubilder(m, behalten);
        EXPECT_EQ(aus_dem_vorrat, aus_der_datei);
    }
}

// A pattern over a whole long file fills the store up to its bound and no further, keeping the
// earliest pictures; what it held leaves the process's count with it.
TEST(Bildvorrat, GrenzeUeberEineLangeDatei) {
    testhilfe::ClipOptionen o;
    o.breite = 64;
    o.hoehe = 36;
    std::set<int> jedes_zweite;
    for (int i = 1; i < 900; i += 2)
        jedes_zweite.insert(i);
    const std::string pfad = clip_mit_wiederholungen("vorrat_lang.mkv", o, 900, jedes_zweite);
    const std::size_t vorher = Bildvorrat::alle_bytes();
    {
        Bildvorrat vorrat;
        (void)messe(pfad, nullptr, nullptr, &vorrat);
        const std::size_t je_bild = 320u * 180u * 3u;
        EXPECT_EQ(vorrat.anzahl(), Bildvorrat::BYTES / je_bild);
        EXPECT_LE(vorrat.bytes(), Bildvorrat::BYTES);
        EXPECT_EQ(Bildvorrat::alle_bytes(), vorher + vorrat.bytes());
        // The earliest held frames: 0, 2, 4, …
        for (std::int64_t p = 0; p < 20; p += 2)
            EXPECT_TRUE(vorrat.nimm(p).has_value()) << p;
        Bildvorrat weiter = std::move(vorrat);
        EXPECT_EQ(vorrat.bytes(), 0u);
        EXPECT_EQ(Bildvorrat::alle_bytes(), vorher + weiter.bytes());
    }
    EXPECT_EQ(Bildvorrat::alle_bytes(), vorher);
}
