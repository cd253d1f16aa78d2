#include "hilfen/clip.h"
#include "rwt/sprache/sprache.h"
#include "rwt/video/bildquelle.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <tuple>

using namespace rwt;
using namespace rwt::video;
namespace fs = std::filesystem;
using testhilfe::ClipOptionen;
using testhilfe::schreibe_clip;

namespace {

const double UNENDLICH = std::numeric_limits<double>::infinity();

std::string pfad(const std::string& name) {
    fs::path ordner = fs::path(testhilfe::testordner()) / "video";
    fs::create_directories(ordner);
    return (ordner / name).string();
}

void schreibe_datei(const std::string& p, const std::string& inhalt) {
    std::ofstream(p, std::ios::binary) << inhalt;
}

std::string lies_datei(const std::string& p) {
    std::ifstream datei(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(datei), {}};
}

void ffmpeg(const std::string& argumente) {
    const std::string befehl = "ffmpeg -hide_banner -loglevel error -nostdin -y " + argumente;
    ASSERT_EQ(std::system(befehl.c_str()), 0) << befehl;
}

// Open descriptors of the process: a container left open would hold its file.
std::size_t offene_dateien() {
#ifdef __linux__
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
#else
    return 0;
#endif
}

// Moving picture at every index; the painter gets the index of the picture to draw.
std::string clip(
    const std::string& name, const ClipOptionen& o, int anzahl,
    const std::function<int(int)>& motiv = [](int i) { return i; },
    const testhilfe::Zeitplan& zeit = nullptr) {
    const std::string p = pfad(name);
    schreibe_clip(
        p, o, anzahl, [&](int i, AVFrame* b) { testhilfe::male_bewegung(motiv(i), b); }, zeit);
    return p;
}

struct VideoTest : ::testing::Test {
    std::string sprache_vorher = sprache::aktuell();
    VideoTest() {
        av_log_set_level(AV_LOG_QUIET);
        sprache::setze("de");
    }
    ~VideoTest() override { sprache::setze(sprache_vorher); }
};

std::string fehler_beim_oeffnen(const std::string& p) {
    try {
        lies_info(p);
    } catch (const VideoFehler& f) {
        return f.what();
    }
    return "(kein Fehler)";
}

const std::string UNLESBAR_DE = "Kein lesbares Video ({art}) – Datei beschädigt oder "
                                "unvollständig (Export abgebrochen?)";
std::string unlesbar(const std::string& art) {
    return std::string(UNLESBAR_DE).replace(UNLESBAR_DE.find("{art}"), 5, art);
}

// A demuxer context with streams whose fields a test sets by hand.
struct Handcontainer {
    AVFormatContext* c = avformat_alloc_context();
    ~Handcontainer() { avformat_free_context(c); }
    AVStream* neu() {
        AVStream* s = avformat_new_stream(c, nullptr);
        s->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        return s;
    }
};

// Identity of each decoded frame with the previous one, from comparing all bytes of its planes.
std::vector<bool> identisch_nach_referenz(const std::string& p) {
    Bildquelle quelle(p);
    std::vector<bool> gleich;
    std::vector<std::uint8_t> vorher, jetzt;
    while (quelle.naechstes()) {
        const AVFrame* f = quelle.bild();
        const auto fmt = static_cast<AVPixelFormat>(f->format);
        jetzt.resize(
            static_cast<std::size_t>(av_image_get_buffer_size(fmt, f->width, f->height, 1)));
        av_image_copy_to_buffer(jetzt.data(), static_cast<int>(jetzt.size()), f->data, f->linesize,
                                fmt, f->width, f->height, 1);
        gleich.push_back(!vorher.empty() && jetzt == vorher);
        std::swap(jetzt, vorher);
    }
    return gleich;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Opening

TEST_F(VideoTest, OeffnenMeldetJedeArtDesScheiternsUndLaesstNichtsOffen) {
    const std::string leer = pfad("leer.mp4");
    schreibe_datei(leer, "");
    const std::string verschwunden = pfad("verschwunden.mp4");
    schreibe_datei(verschwunden, "x");
    fs::remove(verschwunden);
    const std::string text = pfad("notiz.mov");
    schreibe_datei(text, "Das ist kein Film, nur eine Notiz.\n");
    const std::string wmv = pfad("alt.wmv");
    schreibe_datei(wmv, std::string(4096, '\x30'));
    const std::string asf = pfad("alt.ASF");
    schreibe_datei(asf, std::string(4096, '\x30'));

    // An MP4 whose export stopped before the moov box at its end was written.
    ClipOptionen mp4;
    mp4.encoder = "mpeg4";
    const std::string ganz = clip("ganz.mp4", mp4, 25);
    const std::string halb = pfad("ohne_moov.mp4");
    const std::string inhalt = lies_datei(ganz);
    ASSERT_NE(inhalt.find("moov"), std::string::npos);
    schreibe_datei(halb, inhalt.substr(0, inhalt.find("moov") - 4));

    const std::string audio = pfad("ton.m4a");
    ffmpeg("-f lavfi -i sine=duration=0.2 " + audio);

    // A Matroska video track whose codec this FFmpeg does not know, once with a signature in
    // the file and once without.
    const std::string mkv = clip("unbekannt.mkv", ClipOptionen{}, 3);
    std::string bytes = lies_datei(mkv);
    std::size_t fourcc = bytes.find("FFV1", bytes.find("V_MS/VFW/FOURCC"));
    ASSERT_NE(fourcc, std::string::npos);
    bytes.replace(fourcc, 4, "ZZZ1");
    schreibe_datei(mkv, bytes);
    ClipOptionen mit_titel;
    mit_titel.container_tags = {{"title", "hev1"}};
    const std::string mkv_hevc = clip("unbekannt_hevc.mkv", mit_titel, 3);
    bytes = lies_datei(mkv_hevc);
    fourcc = bytes.find("FFV1", bytes.find("V_MS/VFW/FOURCC"));
    bytes.replace(fourcc, 4, "ZZZ1");
    schreibe_datei(mkv_hevc, bytes);

    const std::string nicht =
        " wird nicht unterstützt – bitte als H.264, ProRes oder DNxHR ausgeben";
    const std::pair<std::string, std::string> faelle[] = {
        {leer, "Datei ist leer (0 Byte)"},
        {verschwunden, "Datei nicht gefunden"},
        {text, unlesbar("InvalidData")},
        {halb, unlesbar("InvalidData")},
        {wmv, "Videoformat WMV" + nicht},
        {asf, "Videoformat WMV/ASF" + nicht},
        {audio, "Keine Videospur in der Datei"},
        {mkv, "Videoformat nicht unterstützt – bitte als H.264, ProRes oder DNxHR ausgeben"},
        {mkv_hevc, "Videoformat H.265/HEVC" + nicht},
#ifdef __linux__
        {testhilfe::testordner(), unlesbar("EISDIR")},
#endif
    };
    const std::size_t offen = offene_dateien();
    for (const auto& [datei, meldung] : faelle) {
        EXPECT_EQ(fehler_beim_oeffnen(datei), meldung) << datei;
        EXPECT_THROW(messe(datei), VideoFehler) << datei;
        EXPECT_EQ(offene_dateien(), offen) << datei;
    }

    sprache::setze("en");
    EXPECT_EQ(fehler_beim_oeffnen(leer), "File is empty (0 bytes)");
    EXPECT_EQ(fehler_beim_oeffnen(halb), "Not a readable video (InvalidData) – file damaged or "
                                         "incomplete (export cancelled?)");
    EXPECT_EQ(fehler_beim_oeffnen(wmv), "WMV is not supported – please export as H.264, ProRes "
                                        "or DNxHR");
}

TEST(Signaturen, MoovAmEndeEinerGrossenDateiUndGrenzfaelle) {
    auto box = [](const std::string& typ, const std::string& inhalt) {
        const std::uint32_t n = static_cast<std::uint32_t>(8 + inhalt.size());
        std::string b = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        return b + typ + inhalt;
    };
    // An mdat with a 64-bit size that pushes the moov beyond the first 4 MiB.
    auto mdat64 = [](std::uint64_t nutzlast, char fuellung) {
        const std::uint64_t n = 16 + nutzlast;
        std::string b = {0, 0, 0, 1};
        b += "mdat";
        for (int i = 7; i >= 0; --i)
            b += static_cast<char>(n >> (8 * i));
        return b + std::string(nutzlast, fuellung);
    };
    const std::string ftyp = box("ftyp", "isom\0\0\2\0isomiso2");
    const std::string moov_hevc = box("moov", box("trak", "....stsd....hvc1...."));
    const std::uint64_t gross = 5u << 20;

    const std::string am_ende = pfad("hevc_am_ende.mp4");
    schreibe_datei(am_ende, ftyp + mdat64(gross, 'x') + moov_hevc);
    EXPECT_EQ(_format_ohne_decoder(am_ende), "H.265/HEVC");

    // The same signature beyond 4 MiB but outside a moov box is not found.
    const std::string ohne_moov = pfad("ohne_moov.bin");
    schreibe_datei(ohne_moov, std::string(gross, 'x') + "hvc1");
    EXPECT_EQ(_format_ohne_decoder(ohne_moov), std::nullopt);

    // A 64-bit size cut short by the end of the file: nothing, although av01 is in the sample.
    const std::string kurz = pfad("kurz.mp4");
    schreibe_datei(kurz, ftyp + box("free", "av01") + std::string("\0\0\0\1mdat\0\0", 10));
    EXPECT_EQ(_format_ohne_decoder(kurz), std::nullopt);

    // Matroska codec identifiers near the start; table order decides between two signatures.
    const std::string mkv = pfad("av1.mkv");
    schreibe_datei(mkv, std::string("\x1a\x45\xdf\xa3", 4) + "....V_AV1....");
    EXPECT_EQ(_format_ohne_decoder(mkv), "AV1");
    const std::string beide = pfad("beide.mkv");
    schreibe_datei(beide, std::string("\x1a\x45\xdf\xa3", 4) + "av01 .. dvhe");
    EXPECT_EQ(_format_ohne_decoder(beide), "H.265/HEVC");

    EXPECT_EQ(_format_ohne_decoder(pfad("gibt_es_nicht.mp4")), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Stream information

TEST(Bildrate, DieErsteStandardrateUnterDenEigenenKandidatenBleibtExakt) {
    struct Fall {
        AVRational mittel, basis;
        Bruch erwartet;
    };
    const Fall faelle[] = {
        {{5994, 100}, {0, 0}, Bruch(5994, 100)},          // within 0.1 % of 60000/1001: kept
        {{2987, 100}, {30000, 1001}, Bruch(30000, 1001)}, // variable-rate phone video
        {{173, 10}, {0, 1}, Bruch(173, 10)},              // nothing standard: the average
        {{0, 0}, {173, 10}, Bruch(173, 10)},              // only a base rate
        {{0, 1}, {0, 1}, Bruch(25)},                      // no rate at all
        {{25, 2}, {25, 2}, Bruch(25, 2)},
    };
    for (const Fall& f : faelle) {
        Handcontainer c;
        AVStream* s = c.neu();
        s->avg_frame_rate = f.mittel;
        s->r_frame_rate = f.basis;
        EXPECT_EQ(_bildrate(s), f.erwartet) << f.mittel.num << "/" << f.mittel.den;
    }
    EXPECT_TRUE(_ist_standardrate(Bruch(2997, 100)));
    EXPECT_TRUE(_ist_standardrate(Bruch(24)));
    EXPECT_FALSE(_ist_standardrate(Bruch(2987, 100)));
    EXPECT_FALSE(_ist_standardrate(Bruch(173, 10)));

    ClipOptionen o;
    o.fps = {25, 2};
    EXPECT_EQ(lies_info(clip("12_5.mkv", o, 4)).fps, Bruch(25, 2));
}

TEST(StartTimecode, StreamDannAlleStreamsDannContainer) {
    {
        Handcontainer c;
        AVStream* video = c.neu();
        AVStream* spur = c.neu();
        av_dict_set(&video->metadata, "timecode", "", 0);
        av_dict_set(&spur->metadata, "TimeCode", "00:59:50:00", 0);
        av_dict_set(&c.c->metadata, "timecode", "01:00:00:00", 0);
        EXPECT_EQ(_start_tc(c.c, video), "00:59:50:00");
        av_dict_set(&video->metadata, "timecode", "10:00:00;00", 0);
        EXPECT_EQ(_start_tc(c.c, video), "10:00:00;00");
    }
    {
        Handcontainer c;
        AVStream* video = c.neu();
        EXPECT_EQ(_start_tc(c.c, video), "");
        av_dict_set(&c.c->metadata, "timecode",
                    "\xff"
                    "1:00:00:00",
                    0);
        EXPECT_EQ(_start_tc(c.c, video), "\xef\xbf\xbd"
                                         "1:00:00:00"); // replacement character
    }
    // A QuickTime file whose timecode lives in its own timecode track.
    const std::string mov = pfad("timecode.mov");
    ffmpeg(
        "-f lavfi -i testsrc2=size=64x48:rate=25:duration=0.2 -c:v mpeg4 -timecode 00:59:50:00 " +
        mov);
    EXPECT_EQ(lies_info(mov).start_tc, "00:59:50:00");
}

TEST(DauerTag, NurDieVolleFormStundenMinutenSekunden) {
    const std::pair<const char*, double> faelle[] = {
        {"00:10:00.040000000", 600.04},
        {" 00:00:10.000\n", 10.0},
        {"1:2:3", 3723.0},
        {"00:00:10.", 0.0},
        {"00:10", 0.0},
        {"10", 0.0},
        {"a:b:c", 0.0},
        {"00:00:-1", 0.0},
        {"", 0.0},
        {"00:00:01.5x", 0.0},
    };
    for (const auto& [wert, sekunden] : faelle) {
        AVDictionary* tags = nullptr;
        av_dict_set(&tags, "DURATION", wert, 0);
        EXPECT_DOUBLE_EQ(_dauer_aus_tag(tags), sekunden) << wert;
        av_dict_free(&tags);
    }
    EXPECT_EQ(_dauer_aus_tag(nullptr), 0.0);
}

TEST(ErwarteteFrames, ErsteZutreffendeRegel) {
    // At one frame a second the seconds are the frames, so halves show their rounding.
    Handcontainer c;
    AVStream* s = c.neu();
    const Bruch eins(1);
    EXPECT_EQ(_erwartete_frames(c.c, s, eins), std::make_pair(std::int64_t{0}, false));
    c.c->duration = 12'500'000;
    EXPECT_EQ(_erwartete_frames(c.c, s, eins), std::make_pair(std::int64_t{12}, false));
    av_dict_set(&s->metadata, "duration", "00:00:10.500000000", 0);
    EXPECT_EQ(_erwartete_frames(c.c, s, eins), std::make_pair(std::int64_t{10}, true));
    s->time_base = {1, 2};
    s->duration = 23;
    EXPECT_EQ(_erwartete_frames(c.c, s, eins), std::make_pair(std::int64_t{12}, true));
    EXPECT_EQ(_erwartete_frames(c.c, s, Bruch(25)), std::make_pair(std::int64_t{288}, true));
    s->nb_frames = 1000;
    EXPECT_EQ(_erwartete_frames(c.c, s, eins), std::make_pair(std::int64_t{1000}, true));

    // Matroska stores no count and no stream duration, but a duration tag per track.
    const Messung mkv = messe(clip("250.mkv", ClipOptionen{}, 250));
    EXPECT_EQ(mkv.frames_erwartet, 250);
    EXPECT_TRUE(mkv.erwartet_genau);
    ClipOptionen mp4;
    mp4.encoder = "mpeg4";
    const std::string p = clip("30.mp4", mp4, 30);
    ff::FormatPtr container = _oeffne(p);
    EXPECT_EQ(_erwartete_frames(container.get(), _erster_videostream(container.get()), Bruch(25)),
              std::make_pair(std::int64_t{30}, true));
}

TEST(StreamInfo, FelderUndIhreRueckfallwerte) {
    ClipOptionen zehn;
    zehn.pixelformat = AV_PIX_FMT_YUV420P10LE;
    zehn.pixel_seitenverhaeltnis = {16, 15};
    const std::string p = clip("zehn bit.mkv", zehn, 10);
    const VideoInfo i = lies_info(p);
    EXPECT_EQ(i.pfad, p);
    EXPECT_EQ(i.name, "zehn bit.mkv");
    EXPECT_EQ(i.breite, 64);
    EXPECT_EQ(i.hoehe, 48);
    EXPECT_EQ(i.fps, Bruch(25));
    EXPECT_EQ(i.codec, "ffv1");
    EXPECT_EQ(i.pixelformat, "yuv420p10le");
    EXPECT_EQ(i.bittiefe, 10);
    EXPECT_FALSE(i.vollbereich);
    EXPECT_EQ(i.pixel_seitenverhaeltnis, Bruch(16, 15));
    EXPECT_DOUBLE_EQ(i.dauer, 0.4);
    EXPECT_EQ(i.frames_geschaetzt, 10);
    EXPECT_FALSE(i.zeilensprung);
    EXPECT_EQ(i.start_tc, "");

    // Full range from the "j" formats with unspecified range, or from the range flag.
    ClipOptionen jpeg;
    jpeg.encoder = "mjpeg";
    jpeg.pixelformat = AV_PIX_FMT_YUVJ420P;
    const VideoInfo j = lies_info(clip("jpeg.avi", jpeg, 3));
    EXPECT_EQ(j.pixelformat, "yuvj420p");
    EXPECT_TRUE(j.vollbereich);
    ClipOptionen voll;
    voll.farbbereich = AVCOL_RANGE_JPEG;
    EXPECT_TRUE(lies_info(clip("voll.mkv", voll, 3)).vollbereich);
    EXPECT_EQ(lies_info(clip("plain.mkv", ClipOptionen{}, 3)).pixel_seitenverhaeltnis, Bruch(1));
}

// ---------------------------------------------------------------------------------------------
// Per-frame kernels

TEST(Raster, GroessterBlockmittelwertMitRandbloecken) {
    struct Fall {
        const char* name;
        int h, w;
        int y0, y1, x0, x1; // rectangle [y0, y1) × [x0, x1) holds the value 8, the rest 0
        double erwartet;
    };
    const Fall faelle[] = {
        // Smaller than a block in one direction: the plain mean.
        {"10x200", 10, 200, 0, 10, 0, 100, 4.0},
        // The extra row of 1080p: rows 1064..1079 lie half in the tiling's last block row.
        {"1080p unten", 1080, 1920, 1064, 1080, 0, 1920, 8.0},
        {"1080p oben", 1080, 1920, 0, 8, 0, 1920, 4.0},
        // A column flush with the right edge, and the bottom-right corner.
        {"rechts", 32, 40, 0, 16, 32, 40, 4.0},
        {"ecke", 40, 40, 32, 40, 32, 40, 2.0},
        {"alles null", 40, 40, 0, 0, 0, 0, 0.0},
        {"ein wert", 48, 64, 20, 21, 50, 51, 8.0 / 256},
    };
    for (const Fall& f : faelle) {
        std::vector<std::uint8_t> d(static_cast<std::size_t>(f.h) * f.w, 0);
        for (int y = f.y0; y < f.y1; ++y)
            for (int x = f.x0; x < f.x1; ++x)
                d[static_cast<std::size_t>(y) * f.w + x] = 8;
        Raster r{d.data(), f.w, f.w, f.h, 1, 8};
        EXPECT_DOUBLE_EQ(_max_blockmittel(r), f.erwartet) << f.name;

        // The same differences as 16-bit samples, and as the gap between two grids.
        std::vector<std::uint16_t> d16(d.begin(), d.end());
        Raster r16{reinterpret_cast<const std::uint8_t*>(d16.data()), 2 * f.w, f.w, f.h, 2, 10};
        EXPECT_DOUBLE_EQ(_max_blockmittel(r16), f.erwartet) << f.name;
        std::vector<std::uint8_t> null(d.size(), 0);
        const Unterschied u = _unterschied(Raster{null.data(), f.w, f.w, f.h, 1, 8}, r);
        EXPECT_DOUBLE_EQ(u.max_blockmittel, f.erwartet) << f.name;
        EXPECT_DOUBLE_EQ(u.mittel, 8.0 * (f.y1 - f.y0) * (f.x1 - f.x0) / (f.h * f.w)) << f.name;
    }
    EXPECT_EQ(_raster_schritt(1080), 1);
    EXPECT_EQ(_raster_schritt(1300), 1);
    EXPECT_EQ(_raster_schritt(2160), 2);
    EXPECT_EQ(_raster_schritt(4320), 4);
}

TEST(Raster, AenderungDesGrossteilsDesBildes) {
    // A grid of 4 × 4 blocks that all change by 2 levels, except the first k blocks, which change
    // by 100 (graphics moving over the footage): up to a quarter of them stay out.
    for (const auto& [k, erwartet] :
         {std::pair{0, 2.0}, std::pair{4, 2.0}, std::pair{5, 100.0}, std::pair{16, 100.0}}) {
        std::vector<std::uint8_t> a(64 * 64, 50), b(64 * 64, 52);
        for (int blk = 0; blk < k; ++blk)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    b[static_cast<std::size_t>((blk / 4 * 16 + y) * 64 + blk % 4 * 16 + x)] = 150;
        const Unterschied u =
            _unterschied(Raster{a.data(), 64, 64, 64, 1, 8}, Raster{b.data(), 64, 64, 64, 1, 8});
        EXPECT_DOUBLE_EQ(u.grossteil, erwartet) << k;
        EXPECT_DOUBLE_EQ(u.max_blockmittel, k > 0 ? 100.0 : 2.0) << k;
    }
    // A grid smaller than a block has no blocks to rank: the plain mean.
    std::vector<std::uint8_t> a(10 * 200, 0), b(10 * 200, 0);
    std::fill(b.begin(), b.begin() + 1000, 8);
    EXPECT_DOUBLE_EQ(
        _unterschied(Raster{a.data(), 200, 200, 10, 1, 8}, Raster{b.data(), 200, 200, 10, 1, 8})
            .grossteil,
        4.0);
}

TEST(Raster, VerschiebungTrenntStillstandVonKleinerBewegung) {
    // A smooth texture (a sum of waves, so a shift by a fraction of a pixel is exact) against the
    // same texture shifted, with coding-like noise, flat, and in 8 and 16 bits.
    constexpr int W = 160, H = 96;
    auto textur = [](double dx, double dy, double pegel) {
        std::vector<std::uint16_t> t(W * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const double u = x - dx, v = y - dy;
                t[static_cast<std::size_t>(y * W + x)] = static_cast<std::uint16_t>(std::lround(
                    pegel * (0.5 + 0.2 * std::sin(u * 0.31) + 0.15 * std::cos(v * 0.23) +
                             0.1 * std::sin((u + v) * 0.17))));
            }
        return t;
    };
    auto acht = [](const std::vector<std::uint16_t>& t) {
        return std::vector<std::uint8_t>(t.begin(), t.end());
    };
    auto verschiebung = [&](double dx, double dy, int rauschen) {
        auto a = acht(textur(dx, dy, 255)), b = acht(textur(0, 0, 255));
        for (std::size_t i = 0; i < a.size(); ++i) // noise of ±rauschen, unrelated to the picture
            a[i] = static_cast<std::uint8_t>(std::clamp<int>(
                a[i] + static_cast<int>(i * 7919 % (2 * rauschen + 1)) - rauschen, 0, 255));
        return _verschiebung(Raster{a.data(), W, W, H, 1, 8}, Raster{b.data(), W, W, H, 1, 8});
    };
    EXPECT_EQ(verschiebung(0, 0, 0), 0.0);
    EXPECT_LT(verschiebung(0, 0, 3), 0.05); // a lossy repeat moves by its noise alone
    for (const auto& [dx, dy] : {std::pair{0.3, 0.0}, std::pair{0.0, 0.5}, std::pair{0.6, -0.8}}) {
        const double d = verschiebung(dx, dy, 3);
        EXPECT_NEAR(d, std::hypot(dx, dy), 0.15 * std::hypot(dx, dy)) << dx << " " << dy;
    }
    // 10-bit samples give the same displacement as 8-bit ones.
    auto a = textur(0.4, 0, 1023), b = textur(0, 0, 1023);
    const double zehn =
        _verschiebung(Raster{reinterpret_cast<const std::uint8_t*>(a.data()), 2 * W, W, H, 2, 10},
                      Raster{reinterpret_cast<const std::uint8_t*>(b.data()), 2 * W, W, H, 2, 10});
    EXPECT_NEAR(zehn, 0.4, 0.06);
    // A flat picture has nothing to tell a shift by.
    std::vector<std::uint8_t> flach(W * H, 90), flach2(W * H, 92);
    EXPECT_TRUE(std::isnan(
        _verschiebung(Raster{flach2.data(), W, W, H, 1, 8}, Raster{flach.data(), W, W, H, 1, 8})));
}

// Phase correlation: shifts from a fraction of a pixel to far beyond what the block change can
// tell, sure for a clean shift and a repeat, unsure for another picture, nothing for a flat one;
// the bins of a large grid scale back to its samples.
TEST(Raster, BewegungsmesserFindetDenVersatz) {
    // Value noise at three scales (broadband like a photo), sampled where the shift puts it.
    auto rauschwert = [](double x, double y, double skala, unsigned saat) {
        auto gitter = [saat](double gx, double gy) {
            std::uint32_t h =
                static_cast<std::uint32_t>(static_cast<std::int64_t>(gx)) * 374761393u +
                static_cast<std::uint32_t>(static_cast<std::int64_t>(gy)) * 668265263u +
                saat * 2246822519u;
            h = (h ^ (h >> 13)) * 1274126177u;
            return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
        };
        const double gx = std::floor(x / skala), gy = std::floor(y / skala);
        const double fx = x / skala - gx, fy = y / skala - gy;
        const double oben = gitter(gx, gy) + (gitter(gx + 1, gy) - gitter(gx, gy)) * fx;
        const double unten =
            gitter(gx, gy + 1) + (gitter(gx + 1, gy + 1) - gitter(gx, gy + 1)) * fx;
        return oben + (unten - oben) * fy;
    };
    auto textur = [&](int w, int h, double dx, double dy, unsigned saat) {
        std::vector<std::uint8_t> t(static_cast<std::size_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double u = x - dx + 500, v = y - dy + 500;
                const double wert = 0.5 * rauschwert(u, v, 40, saat) +
                                    0.3 * rauschwert(u, v, 12, saat + 1) +
                                    0.2 * rauschwert(u, v, 4, saat + 2);
                // coding-like noise of ±2 that belongs to no picture
                const int rauschen = static_cast<int>((x * 7919 + y * 104729 + saat) % 5) - 2;
                t[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(
                    std::clamp(std::lround(16 + 219 * wert) + rauschen, 0L, 255L));
            }
        return t;
    };
    struct Fall {
        int w, h;
        double dx, dy;
    };
    for (const Fall f :
         {Fall{320, 240, 0.4, 0.0}, Fall{320, 240, -3.25, 1.5}, Fall{320, 240, 37.5, -12.0},
          Fall{1280, 720, 12.0, 6.0}, Fall{1280, 720, -60.0, 0.0}}) {
        Bewegungsmesser m;
        const auto a = textur(f.w, f.h, 0, 0, 1), b = textur(f.w, f.h, f.dx, f.dy, 1);
        EXPECT_TRUE(std::isnan(m.miss(Raster{a.data(), f.w, f.w, f.h, 1, 8}).x));
        const Versatz v = m.miss(Raster{b.data(), f.w, f.w, f.h, 1, 8});
        // Within a tenth of a bin (5 pixels wide at 1280).
        const double bin = std::max(1, f.w / Bewegungsmesser::BREITE);
        EXPECT_NEAR(v.x, f.dx, 0.1 * bin + 0.1) << f.w << " " << f.dx;
        EXPECT_NEAR(v.y, f.dy, 0.1 * bin + 0.1) << f.w << " " << f.dy;
        EXPECT_GT(v.guete, 0.5);
        // The same picture again: no motion, sure.
        const Versatz wdh = m.miss(Raster{b.data(), f.w, f.w, f.h, 1, 8});
        EXPECT_NEAR(std::hypot(wdh.x, wdh.y), 0.0, 0.05);
        EXPECT_GT(wdh.guete, 0.9);
    }
    Bewegungsmesser m;
    const auto a = textur(320, 240, 0, 0, 1), anders = textur(320, 240, 0, 0, 7);
    m.miss(Raster{a.data(), 320, 320, 240, 1, 8});
    EXPECT_LT(m.miss(Raster{anders.data(), 320, 320, 240, 1, 8}).guete, 0.2);
    std::vector<std::uint8_t> flach(320 * 240, 16);
    const Versatz schwarz = m.miss(Raster{flach.data(), 320, 320, 240, 1, 8});
    EXPECT_TRUE(std::isnan(schwarz.x));
    EXPECT_EQ(schwarz.guete, 0.0);
}

namespace {

// A reduced picture (Kachelmesser's size) of smooth random structure, its content shifted by
// (dx, dy) samples; inside the box [x0, x1) × [y0, y1), where given, a subject of its own
// structure shifted by (sx, sy) instead.
struct KleinesBild {
    double dx = 0, dy = 0;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    double sx = 0, sy = 0;
    std::vector<float> male() const {
        // Value noise at two scales: broadband like a photo, nothing that repeats.
        auto gitter = [](double gx, double gy, unsigned saat) {
            std::uint32_t h =
                static_cast<std::uint32_t>(static_cast<std::int64_t>(gx)) * 374761393u +
                static_cast<std::uint32_t>(static_cast<std::int64_t>(gy)) * 668265263u +
                saat * 2246822519u;
            h = (h ^ (h >> 13)) * 1274126177u;
            return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
        };
        auto rauschen = [&](double x, double y, double skala, unsigned saat) {
            const double gx = std::floor(x / skala), gy = std::floor(y / skala);
            const double fx = x / skala - gx, fy = y / skala - gy;
            const double oben =
                gitter(gx, gy, saat) + (gitter(gx + 1, gy, saat) - gitter(gx, gy, saat)) * fx;
            const double unten = gitter(gx, gy + 1, saat) +
                                 (gitter(gx + 1, gy + 1, saat) - gitter(gx, gy + 1, saat)) * fx;
            return oben + (unten - oben) * fy;
        };
        auto feld = [&](double x, double y, unsigned saat) {
            return 40 + 120 * rauschen(x + 300, y + 300, 7, saat) +
                   60 * rauschen(x + 300, y + 300, 2.5, saat + 1);
        };
        std::vector<float> b(static_cast<std::size_t>(Kachelmesser::BREITE * Kachelmesser::HOEHE));
        for (int y = 0; y < Kachelmesser::HOEHE; ++y)
            for (int x = 0; x < Kachelmesser::BREITE; ++x) {
                const bool subjekt = x >= x0 && x < x1 && y >= y0 && y < y1;
                b[static_cast<std::size_t>(y * Kachelmesser::BREITE + x)] =
                    static_cast<float>(subjekt ? feld(x - sx, y - sy, 9) : feld(x - dx, y - dy, 1));
            }
        return b;
    }
};

// The comparisons of a sequence of pictures, one per frame (the first two and the last have
// none: a frame is compared once its successor has come).
std::vector<std::optional<Kachelmesser::Vergleich>>
vergleiche_folge(const std::vector<KleinesBild>& folge, bool global_bekannt) {
    Kachelmesser k;
    std::vector<std::optional<Kachelmesser::Vergleich>> aus(folge.size());
    std::vector<float> vorher;
    for (std::size_t i = 0; i < folge.size(); ++i) {
        const std::vector<float> jetzt = folge[i].male();
        const double gx = i == 0 ? NAN : folge[i].dx - folge[i - 1].dx;
        const double gy = i == 0 ? NAN : folge[i].dy - folge[i - 1].dy;
        const auto v = k.miss(jetzt.data(), i == 0 ? nullptr : vorher.data(),
                              global_bekannt ? gx : NAN, global_bekannt ? gy : NAN);
        if (v) aus[i - 1] = v;
        vorher = jetzt;
    }
    return aus;
}

} // namespace

// The tiles: a pan whose step doubles where a frame is missing, and a subject that jumps before
// a still background where the whole picture hardly moves; a repeat stands still; a flat picture
// has nothing that moves; each comparison belongs to the frame whose successor made it possible.
TEST(Raster, KachelnSehenDenSprungJederBewegung) {
    {
        // A pan of 1.5 samples a frame, searched around the global translation (9 samples a
        // frame is beyond the search around standing still) and without it.
        for (const double schritt : {1.5, 9.0}) {
            std::vector<KleinesBild> folge;
            double x = 0;
            for (int i = 0; i < 10; ++i) {
                x += i == 5 ? 2 * schritt : i == 7 ? 0 : schritt; // 5 jumps, 7 repeats
                folge.push_back({x, 0.3 * i});
            }
            const auto v = vergleiche_folge(folge, true);
            EXPECT_FALSE(v[0] || v[1] || v[9]);
            ASSERT_TRUE(v[3] && v[5] && v[7]);
            EXPECT_NEAR(v[3]->faktor, 1.0, 0.1) << schritt;
            EXPECT_NEAR(v[5]->faktor, 2.0, 0.15) << schritt;
            EXPECT_GT(v[5]->einig, 0.8);
            EXPECT_LT(v[5]->quer, 0.15);
            EXPECT_GE(v[5]->kacheln, 24);
            EXPECT_NEAR(v[7]->faktor, 0.0, 0.1) << schritt;
        }
    }
    {
        // A subject of two tiles moves 2 samples a frame, 4 at frame 4, before a still
        // background: the tiles that move say 2, the others do not count.
        std::vector<KleinesBild> folge;
        double s = 0;
        for (int i = 0; i < 8; ++i) {
            s += i == 4 ? 4 : 2;
            folge.push_back({0, 0, 48, 80, 16, 32, s, 0});
        }
        const auto v = vergleiche_folge(folge, false);
        ASSERT_TRUE(v[4] && v[3]);
        EXPECT_NEAR(v[4]->faktor, 2.0, 0.35); // the still edge around it pulls the match
        EXPECT_GE(v[4]->kacheln, 1);
        EXPECT_LE(v[4]->kacheln, 6);
        EXPECT_NEAR(v[3]->faktor, 2.0 / 3.0, 0.15);
    }
    {
        // A flat picture: nothing to follow.
        Kachelmesser k;
        const std::vector<float> flach(Kachelmesser::BREITE * Kachelmesser::HOEHE, 100.0f);
        k.miss(flach.data(), nullptr, NAN, NAN);
        k.miss(flach.data(), flach.data(), NAN, NAN);
        k.miss(flach.data(), flach.data(), NAN, NAN);
        const auto v = k.miss(flach.data(), flach.data(), NAN, NAN);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->kacheln, 0);
        EXPECT_TRUE(std::isnan(v->faktor));
    }
}

// The differences to the frames before: a flash of light differs from both neighbours while they
// match; a change of the whole picture's brightness alone is no difference.
TEST(Raster, RueckschauAufDieDreiBilderDavor) {
    Rueckschau r;
    auto bild = [](double dx, float heller) {
        std::vector<float> b = KleinesBild{dx}.male();
        for (float& w : b)
            w += heller;
        return b;
    };
    const auto a = r.miss(bild(0, 0).data(), false);
    EXPECT_NEAR(a.helligkeit, 128, 5);
    EXPECT_TRUE(std::isnan(a.abstand[0]));
    r.miss(bild(1, 0).data(), true);
    const auto hell = r.miss(bild(2, 60).data(), true); // lit
    const auto zurueck = r.miss(bild(3, 0).data(), true);
    EXPECT_NEAR(hell.helligkeit - zurueck.helligkeit, 60, 1);
    // Brightness alone is removed: the lit frame differs from its neighbours by its motion.
    EXPECT_NEAR(hell.abstand[0], zurueck.abstand[0], 0.2 * zurueck.abstand[0]);
    EXPECT_GT(zurueck.abstand[1], zurueck.abstand[0]); // two steps of motion
    EXPECT_GT(zurueck.abstand[2], zurueck.abstand[1]);
    // A change of form forgets the pictures before.
    const auto neu = r.miss(bild(4, 0).data(), false);
    EXPECT_TRUE(std::isnan(neu.abstand[0]) && std::isnan(neu.abstand[2]));
}

TEST(Raster, LumaDirektOderUeberGraustufen) {
    const std::pair<const char*, bool> namen[] = {
        {"yuv420p", true},     {"yuvj422p", true},    {"yuv422p10le", true}, {"yuva444p12le", true},
        {"gray", true},        {"gray16be", true},    {"nv12", false},       {"p010le", false},
        {"yuyv422", false},    {"rgb24", false},      {"gbrp10le", false},   {"yuv420p9be", true},
        {"yuva420p9le", true}, {"yuv440p", true},     {"gray9le", true},     {"grayf32le", false},
        {"ya8", false},        {"yuv420p16le", true}, {"yuvj411p", true},    {"bgr0", false},
    };
    for (const auto& [name, direkt] : namen)
        EXPECT_EQ(_ist_direkt_lesbar(av_get_pix_fmt(name)), direkt) << name;

    auto bild = [](AVPixelFormat fmt, int w, int h, const std::function<int(int, int)>& wert) {
        ff::FramePtr f(av_frame_alloc());
        f->format = fmt;
        f->width = w;
        f->height = h;
        EXPECT_GE(av_frame_get_buffer(f.get(), 0), 0);
        testhilfe::male_luma(f.get(), wert);
        return f;
    };
    LumaPuffer puffer;
    // Step 2 keeps every second row and column, starting at 0.
    auto gross = bild(AV_PIX_FMT_YUV420P, 9, 7, [](int x, int y) { return 10 * y + x; });
    Raster r = _luma(gross.get(), 2, puffer);
    ASSERT_EQ(r.breite, 5);
    ASSERT_EQ(r.hoehe, 4);
    EXPECT_EQ(r.tiefe, 8);
    EXPECT_EQ(r.wert(3, 4), 68);
    // 16-bit samples of either byte order come out as numbers.
    for (AVPixelFormat fmt : {AV_PIX_FMT_GRAY16BE, AV_PIX_FMT_GRAY16LE, AV_PIX_FMT_YUV422P10LE}) {
        auto tief = bild(fmt, 8, 4, [](int x, int y) { return 300 + 50 * y + x; });
        for (int schritt : {1, 2}) {
            r = _luma(tief.get(), schritt, puffer);
            EXPECT_EQ(r.bytes, 2);
            EXPECT_EQ(r.wert(1, 3), 300 + 50 * schritt + 3 * schritt) << fmt;
        }
    }
    EXPECT_EQ(
        _luma(bild(AV_PIX_FMT_GRAY16BE, 8, 4, [](int, int) { return 0; }).get(), 1, puffer).tiefe,
        16);
    // Other formats become 8-bit gray of the same size.
    auto rgb = bild(AV_PIX_FMT_RGB24, 10, 6, [](int x, int) { return x < 5 ? 20 : 220; });
    r = _luma(rgb.get(), 1, puffer);
    EXPECT_EQ(r.tiefe, 8);
    EXPECT_EQ(r.breite, 10);
    EXPECT_EQ(r.hoehe, 6);
    EXPECT_LT(r.wert(2, 1), r.wert(2, 8));
}

TEST(Raster, EbenenGleichVergleichtJedeEbeneOhneZeilenrest) {
    auto bild = [](AVPixelFormat fmt) {
        ff::FramePtr f(av_frame_alloc());
        f->format = fmt;
        f->width = 10;
        f->height = 6;
        EXPECT_GE(av_frame_get_buffer(f.get(), 64), 0);
        testhilfe::male_flaeche(f.get(), 100);
        return f;
    };
    auto a = bild(AV_PIX_FMT_YUV420P), b = bild(AV_PIX_FMT_YUV420P);
    EXPECT_TRUE(_ebenen_gleich(a.get(), b.get()));
    b->data[0][10] = 77; // beyond the plane width: padding
    EXPECT_TRUE(_ebenen_gleich(a.get(), b.get()));
    b->data[2][b->linesize[2] * 2 + 4] = 1; // last chroma sample of a row
    EXPECT_FALSE(_ebenen_gleich(a.get(), b.get()));

    auto c = bild(AV_PIX_FMT_YUV422P10LE), d = bild(AV_PIX_FMT_YUV422P10LE);
    EXPECT_TRUE(_ebenen_gleich(c.get(), d.get()));
    d->data[0][d->linesize[0] * 5 + 19] ^= 1; // high byte of the last 10-bit sample
    EXPECT_FALSE(_ebenen_gleich(c.get(), d.get()));
    EXPECT_FALSE(_ebenen_gleich(a.get(), c.get()));

    auto n1 = bild(AV_PIX_FMT_NV12), n2 = bild(AV_PIX_FMT_NV12);
    EXPECT_FALSE(_ebenen_gleich(n1.get(), n2.get())); // not read directly: never identical
}

TEST(Schwarz, SchwelleNachBereichUndTiefeUndJedesVierteSample) {
    const std::tuple<bool, int, double> schwellen[] = {
        {false, 8, 37.9},  {true, 8, 25.5},    {false, 10, 151.6},
        {true, 10, 102.0}, {false, 12, 606.4}, {true, 12, 408.0},
    };
    for (const auto& [voll, tiefe, wert] : schwellen)
        EXPECT_NEAR(_schwarzschwelle(voll, tiefe), wert, 1e-9) << voll << " " << tiefe;

    std::vector<std::uint8_t> d(8 * 8, 37);
    Raster r{d.data(), 8, 8, 8, 1, 8};
    EXPECT_EQ(_hell_gezaehlt(r, 37.9), std::make_pair(std::int64_t{0}, std::int64_t{4}));
    d[1 * 8 + 1] = 255; // off the sampled rows and columns
    EXPECT_EQ(_hell_gezaehlt(r, 37.9).first, 0);
    d[4 * 8 + 4] = 38;
    EXPECT_EQ(_hell_gezaehlt(r, 37.9).first, 1);

    // Whole files: a frame at the threshold is black, one level above it is not.
    struct Fall {
        AVPixelFormat fmt;
        AVColorRange bereich;
        int schwarz, hell;
    };
    const Fall faelle[] = {
        {AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, 37, 38},
        {AV_PIX_FMT_YUV420P10LE, AVCOL_RANGE_JPEG, 102, 103},
        {AV_PIX_FMT_YUV420P12LE, AVCOL_RANGE_MPEG, 606, 607},
    };
    for (const Fall& f : faelle) {
        ClipOptionen o;
        o.pixelformat = f.fmt;
        o.farbbereich = f.bereich;
        const std::string p = pfad("schwarz.mkv");
        schreibe_clip(p, o, 2, [&](int i, AVFrame* b) {
            testhilfe::male_flaeche(b, i == 0 ? f.schwarz : f.hell);
        });
        const Messung m = messe(p);
        EXPECT_EQ(m.schwarz, (std::vector<bool>{true, false})) << f.schwarz;
    }
}

// ---------------------------------------------------------------------------------------------
// Frame numbers

TEST(Nummern, ExaktGerundetHalbeZurGeradenZahl) {
    const Bruch tb(1, 50), fps(25);
    EXPECT_EQ(_frame_nummer(21, 0, tb, fps), 10); // 10.5
    EXPECT_EQ(_frame_nummer(23, 0, tb, fps), 12); // 11.5
    EXPECT_EQ(_frame_nummer(22, 0, tb, fps), 11);
    EXPECT_EQ(_frame_nummer(-1, 0, tb, fps), 0);  // -0.5
    EXPECT_EQ(_frame_nummer(-3, 0, tb, fps), -2); // -1.5
    EXPECT_EQ(_frame_nummer(1001 * 7, 0, Bruch(1, 30000), Bruch(30000, 1001)), 7);
    // 29.97 material with millisecond timestamps: 1001/30 ms per frame.
    EXPECT_EQ(_frame_nummer(33367, 0, Bruch(1, 1000), Bruch(30000, 1001)), 1000);
    // Extreme timestamps neither overflow nor wrap around.
    const std::int64_t gross = std::numeric_limits<std::int64_t>::max();
    const std::int64_t klein = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(_frame_nummer(gross, klein, Bruch(1, 1), Bruch(120000, 1001)), std::int64_t{1} << 62);
    EXPECT_EQ(_frame_nummer(klein, gross, Bruch(1, 1), Bruch(120000, 1001)),
              -(std::int64_t{1} << 62));
    EXPECT_EQ(_frame_nummer(gross, klein, Bruch(1, 90000), Bruch(1, 1000000)),
              static_cast<std::int64_t>(std::nearbyint(std::ldexp(1.0, 64) / 9e10)));
}

TEST(Nummern, LueckenStillstandRueckschrittUndFehlendeZeitstempel) {
    const std::optional<std::int64_t> ohne;
    struct Fall {
        const char* name;
        std::vector<std::optional<std::int64_t>> pts;
        std::vector<std::int64_t> nummern;
        std::int64_t luecken;
    };
    const Fall faelle[] = {
        {"sprung", {100, 101, 102, 105, 106}, {0, 1, 2, 5, 6}, 2},
        {"gleich", {0, 1, 1, 2, 4}, {0, 1, 2, 3, 4}, 0},
        {"zurueck", {10, 11, 5, 12, 20}, {0, 1, 2, 3, 10}, 6},
        {"ohne", {ohne, ohne, ohne}, {0, 1, 2}, 0},
        {"erst ohne", {ohne, 7, 9}, {0, 1, 2}, 0},
        {"dazwischen ohne", {0, ohne, 4}, {0, 1, 4}, 2},
    };
    for (const Fall& f : faelle) {
        Nummerierung n(Bruch(1, 25), Bruch(25));
        std::vector<std::int64_t> nummern;
        for (const auto& p : f.pts)
            nummern.push_back(n.naechste(p));
        EXPECT_EQ(nummern, f.nummern) << f.name;
        EXPECT_EQ(n.luecken(), f.luecken) << f.name;
        EXPECT_EQ(nummern.back(), static_cast<std::int64_t>(nummern.size()) - 1 + n.luecken());
    }
}

// ---------------------------------------------------------------------------------------------
// Measurement

TEST_F(VideoTest, ZweiBilderUndEinBild) {
    const Messung m = messe(clip("zwei.mkv", ClipOptionen{}, 2));
    ASSERT_EQ(m.anzahl(), 2u);
    EXPECT_EQ(m.aenderung[0], UNENDLICH);
    EXPECT_EQ(m.mittel[0], UNENDLICH);
    ASSERT_EQ(m.verschiebung.size(), 2u);
    EXPECT_EQ(m.verschiebung[0], UNENDLICH);
    EXPECT_FALSE(std::isinf(m.verschiebung[1]));
    ASSERT_EQ(m.versatz_x.size(), 2u);
    ASSERT_EQ(m.versatz_guete.size(), 2u);
    EXPECT_TRUE(std::isnan(m.versatz_x[0]));
    EXPECT_EQ(m.versatz_guete[0], 0.0);
    EXPECT_TRUE(std::isfinite(m.aenderung[1]));
    EXPECT_GT(m.aenderung[1], 0.0);
    EXPECT_GE(m.aenderung[1], m.mittel[1]);
    EXPECT_EQ(m.frame_nr, (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(m.identisch, (std::vector<bool>{false, false}));
    EXPECT_EQ(m.keyframe, (std::vector<bool>{true, false}));
    EXPECT_EQ(m.dekodierfehler, 0);
    EXPECT_EQ(m.luecken, 0);
    EXPECT_GT(m.sekunden, 0.0);
    EXPECT_FALSE(m.endet_vorzeitig());

    try {
        messe(clip("eins.mkv", ClipOptionen{}, 1));
        ADD_FAILURE() << "one frame measured";
    } catch (const VideoFehler& f) {
        EXPECT_STREQ(f.what(), "Nur ein einzelnes Bild – kein Video");
    }
}

TEST_F(VideoTest, IdentischeBilderNurInDirektGelesenenFormaten) {
    // Pictures 0 1 1 2 3 3 3 4: positions 2, 5 and 6 repeat the previous picture.
    const std::vector<int> motiv = {0, 1, 1, 2, 3, 3, 3, 4};
    const std::vector<bool> wiederholt = {false, false, true, false, false, true, true, false};
    struct Fall {
        const char* datei;
        const char* encoder;
        AVPixelFormat fmt;
        bool direkt;
    };
    const Fall faelle[] = {
        {"yuv420p.mkv", "ffv1", AV_PIX_FMT_YUV420P, true},
        {"yuv444p16be.nut", "rawvideo", AV_PIX_FMT_YUV444P16BE, true},
        {"nv12.nut", "rawvideo", AV_PIX_FMT_NV12, false},
        {"rgb24.nut", "rawvideo", AV_PIX_FMT_RGB24, false},
    };
    for (const Fall& f : faelle) {
        ClipOptionen o;
        o.encoder = f.encoder;
        o.pixelformat = f.fmt;
        const std::string p = clip(f.datei, o, static_cast<int>(motiv.size()),
                                   [&](int i) { return motiv[static_cast<std::size_t>(i)]; });
        const Messung m = messe(p);
        ASSERT_EQ(m.anzahl(), motiv.size()) << f.datei;
        for (std::size_t i = 1; i < motiv.size(); ++i) {
            EXPECT_EQ(m.aenderung[i] == 0.0, wiederholt[i]) << f.datei << " " << i;
            EXPECT_EQ(m.mittel[i] == 0.0, wiederholt[i]) << f.datei << " " << i;
            EXPECT_EQ(m.identisch[i], f.direkt && wiederholt[i]) << f.datei << " " << i;
        }
    }
}

TEST_F(VideoTest, IdentitaetStimmtMitEinerVollenDekodierungUeberein) {
    // A lossy H.264 clip with B-frames whose picture holds still for a while: which decoded
    // frames are equal is decided by the decoder, so compare with a plain decode of the file.
    ClipOptionen o;
    o.encoder = "libx264";
    o.breite = 160;
    o.hoehe = 96;
    o.b_frames = 2;
    o.encoder_optionen = {{"preset", "ultrafast"}, {"crf", "30"}};
    const std::string p =
        clip("standbild.mp4", o, 40, [](int i) { return i >= 10 && i < 22 ? 10 : i; });
    const Messung m = messe(p);
    const std::vector<bool> referenz = identisch_nach_referenz(p);
    EXPECT_EQ(m.identisch, referenz);
    EXPECT_TRUE(std::find(referenz.begin(), referenz.end(), true) != referenz.end());
    for (std::size_t i = 0; i < m.anzahl(); ++i)
        if (m.identisch[i]) {
            EXPECT_EQ(m.aenderung[i], 0.0) << i;
        }
    EXPECT_TRUE(m.keyframe[0]);
    EXPECT_EQ(m.frame_nr.back(), 39);
}

TEST_F(VideoTest, ZehnBitAenderungInAchtBitStufen) {
    ClipOptionen o;
    o.pixelformat = AV_PIX_FMT_YUV420P10LE;
    const std::string p = pfad("zehn.mkv");
    schreibe_clip(p, o, 3, [](int i, AVFrame* b) { testhilfe::male_flaeche(b, 400 + 4 * i); });
    const Messung m = messe(p);
    EXPECT_EQ(m.aenderung, (std::vector<double>{UNENDLICH, 1.0, 1.0}));
    EXPECT_EQ(m.mittel, (std::vector<double>{UNENDLICH, 1.0, 1.0}));
}

TEST_F(VideoTest, GrosseBilderImGitterUndZeilensprung) {
    // 2160 lines: grid step 2; a two-level change in every second row is seen as such only in
    // the sampled (even) rows.
    ClipOptionen o;
    o.breite = 64;
    o.hoehe = 2160;
    const std::string p = pfad("hoch.mkv");
    schreibe_clip(p, o, 2, [](int i, AVFrame* b) {
        testhilfe::male_luma(b, [i](int, int y) { return 100 + (y % 2 == 0 ? 2 * i : 50 * i); });
    });
    const Messung m = messe(p);
    EXPECT_EQ(m.aenderung[1], 2.0);

    ClipOptionen x264;
    x264.encoder = "libx264";
    x264.zeilensprung = true;
    x264.encoder_optionen = {{"preset", "ultrafast"}};
    EXPECT_TRUE(messe(clip("zeilensprung.mp4", x264, 3)).info.zeilensprung);
}

TEST_F(VideoTest, FrameNummernAusZeitstempelnMitLuecken) {
    // Time base 1/50 at 25 fps: ticks 21 and 23 are the frame numbers 10.5 and 11.5.
    ClipOptionen o;
    o.zeitbasis = {1, 50};
    const std::vector<std::int64_t> ticks = {0, 2, 4, 6, 12, 14, 21, 23, 24, 26};
    const std::string p = clip(
        "zeiten.nut", o, static_cast<int>(ticks.size()), [](int i) { return i; },
        [&](int i) { return ticks[static_cast<std::size_t>(i)]; });
    const Messung m = messe(p);
    ASSERT_EQ(m.pts.size(), ticks.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) // the muxer may choose a finer time base
        EXPECT_EQ(m.pts[i] * ticks[1], ticks[i] * m.pts[1]) << i;
    EXPECT_EQ(m.frame_nr, (std::vector<std::int64_t>{0, 1, 2, 3, 6, 7, 10, 12, 13, 14}));
    EXPECT_EQ(m.luecken, 5);

    // An H.264 elementary stream carries no timestamps.
    ClipOptionen roh;
    roh.encoder = "libx264";
    roh.encoder_optionen = {{"preset", "ultrafast"}};
    const Messung r = messe(clip("roh.h264", roh, 6));
    EXPECT_EQ(r.pts, std::vector<std::int64_t>(6, -1));
    EXPECT_EQ(r.frame_nr, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(r.luecken, 0);
}

TEST_F(VideoTest, BeschaedigtePaketeWerdenGezaehltUndUebersprungen) {
    ClipOptionen o;
    o.encoder = "png";
    o.pixelformat = AV_PIX_FMT_RGB24;
    const std::string p = clip("png.avi", o, 8);
    // Renaming a picture's header chunk keeps the packet whole but makes it undecodable.
    std::string bytes = lies_datei(p);
    std::vector<std::size_t> bilder;
    for (std::size_t i = bytes.find("IHDR"); i != std::string::npos; i = bytes.find("IHDR", i + 1))
        bilder.push_back(i);
    ASSERT_EQ(bilder.size(), 8u);
    const std::string kaputt = pfad("png_kaputt.avi");
    bytes.replace(bilder[4], 4, "XHDR");
    schreibe_datei(kaputt, bytes);

    const Messung m = messe(kaputt);
    EXPECT_EQ(m.anzahl(), 7u);
    EXPECT_EQ(m.dekodierfehler, 1);
    EXPECT_EQ(m.frame_nr, (std::vector<std::int64_t>{0, 1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(m.luecken, 1);

    for (std::size_t stelle : bilder)
        bytes.replace(stelle, 4, "XHDR");
    const std::string tot = pfad("png_tot.avi");
    schreibe_datei(tot, bytes);
    try {
        messe(tot);
        ADD_FAILURE() << "frames from a file without any decodable frame";
    } catch (const VideoFehler& f) {
        EXPECT_STREQ(f.what(), "Keine Bilder dekodierbar");
    }
}

TEST(EndetVorzeitig, SpielraumNachGenauigkeit) {
    auto messung = [](std::int64_t erwartet, bool genau, std::int64_t gelesen) {
        Messung m;
        m.info.fps = Bruch(25);
        m.frames_erwartet = erwartet;
        m.erwartet_genau = genau;
        m.frame_nr = {0, gelesen - 1};
        return m;
    };
    EXPECT_FALSE(messung(1000, true, 980).endet_vorzeitig());
    EXPECT_TRUE(messung(1000, true, 979).endet_vorzeitig());
    EXPECT_FALSE(messung(100, true, 98).endet_vorzeitig()); // at least 2 frames of margin
    EXPECT_TRUE(messung(100, true, 97).endet_vorzeitig());
    EXPECT_FALSE(messung(1000, false, 950).endet_vorzeitig());
    EXPECT_TRUE(messung(1000, false, 949).endet_vorzeitig());
    EXPECT_FALSE(messung(100, false, 75).endet_vorzeitig()); // at least one second
    EXPECT_TRUE(messung(100, false, 74).endet_vorzeitig());
    EXPECT_FALSE(messung(0, true, 2).endet_vorzeitig());
    EXPECT_FALSE(messung(0, false, 2).endet_vorzeitig());
}

TEST_F(VideoTest, AbgebrochenerExportEndetVorzeitig) {
    // The header at the front promises 100 frames; the export stopped after about half of them.
    const std::string ganz = pfad("vorne.mp4");
    ffmpeg(
        "-f lavfi -i testsrc2=size=64x48:rate=25:duration=4 -c:v mpeg4 -g 1 -movflags +faststart " +
        ganz);
    const std::string bytes = lies_datei(ganz);
    const std::string halb = pfad("halb.mp4");
    schreibe_datei(halb, bytes.substr(0, bytes.size() / 2));
    const Messung m = messe(halb);
    EXPECT_EQ(m.frames_erwartet, 100);
    EXPECT_TRUE(m.erwartet_genau);
    EXPECT_LT(m.anzahl(), 80u);
    EXPECT_TRUE(m.endet_vorzeitig());
    EXPECT_FALSE(messe(ganz).endet_vorzeitig());
}

TEST_F(VideoTest, AbbrechenVorJedemPaketSchliesstDenContainer) {
    const std::string p = clip("abbruch.mkv", ClipOptionen{}, 10);
    int gefragt = 0;
    messe(p, nullptr, [&] {
        ++gefragt;
        return false;
    });
    EXPECT_GE(gefragt, 11); // ten packets and the empty one that drains the decoder

    const std::size_t offen = offene_dateien();
    for (int nach : {0, 4}) {
        int gemessen = 0;
        gefragt = 0;
        EXPECT_THROW(messe(
                         p, [&](std::int64_t n, std::int64_t) { gemessen = static_cast<int>(n); },
                         [&] { return gefragt++ == nach; }),
                     Abgebrochen);
        EXPECT_EQ(gefragt, nach + 1);
        EXPECT_LE(gemessen, nach);
        EXPECT_EQ(offene_dateien(), offen);
    }
}

TEST_F(VideoTest, FortschrittZuerstSofortHoechstensZehnmalJeSekundeUndAmEnde) {
    const std::string p = clip("fortschritt.mkv", ClipOptionen{}, 30);
    std::vector<std::pair<std::int64_t, std::int64_t>> meldungen;
    const Messung m =
        messe(p, [&](std::int64_t n, std::int64_t gesamt) { meldungen.emplace_back(n, gesamt); });
    ASSERT_GE(meldungen.size(), 2u);
    EXPECT_EQ(meldungen.front(), std::make_pair(std::int64_t{1}, m.info.frames_geschaetzt));
    EXPECT_EQ(meldungen.back(), std::make_pair(std::int64_t{30}, std::int64_t{30}));
    EXPECT_LE(meldungen.size(), 2 + static_cast<std::size_t>(m.sekunden * 10));
}

#ifndef _WIN32
// A file that arrives slower than it is read: a cancel from another thread ends the call while
// the container library waits for data, and the caller sees the cancel, not a read error.
TEST_F(VideoTest, AbbrechenBeendetEinWartendesOeffnen) {
    using Aufruf = std::function<std::string(const std::string&, std::function<bool()>)>;
    const std::pair<const char*, Aufruf> faelle[] = {
        {"lies_info",
         [](const std::string& p, std::function<bool()> abbrechen) {
             lies_info(p, abbrechen);
             return std::string("fertig");
         }},
        {"messe",
         [](const std::string& p, std::function<bool()> abbrechen) {
             messe(p, nullptr, abbrechen);
             return std::string("fertig");
         }},
    };
    const std::size_t offen = offene_dateien();
    for (const auto& [name, aufruf] : faelle) {
        SCOPED_TRACE(name);
        // No format recognises zeros, so the probe keeps waiting for more of them.
        testhilfe::Rinnsal rinnsal(pfad(std::string("wartend_") + name), "",
                                   std::string(1 << 20, '\0'), 64);
        const std::string ausgang = testhilfe::abbrechen_von_aussen(
            rinnsal,
            [&](std::function<bool()> abbrechen) { return aufruf(rinnsal.pfad(), abbrechen); },
            std::chrono::milliseconds(200));
        EXPECT_EQ(ausgang, "abgebrochen");
    }
    EXPECT_EQ(offene_dateien(), offen);
}

TEST_F(VideoTest, AbbrechenBeendetEinWartendesLesen) {
    // The file up into the packet of frame 150 at once, then one byte every 10 ms: the
    // measurement has begun and then waits inside the container library for the rest of a
    // packet of 4608 bytes.
    ClipOptionen roh;
    roh.encoder = "rawvideo";
    const std::string p = clip("wartend.nut", roh, 200);
    const std::string bytes = lies_datei(p);
    const auto vorweg = static_cast<std::size_t>(testhilfe::paketstellen(p).at(150) + 16);
    testhilfe::Rinnsal rinnsal(pfad("wartend_lesen"), bytes.substr(0, vorweg),
                               bytes.substr(vorweg));
    std::atomic<std::int64_t> gemessen{0};
    const std::string ausgang = testhilfe::abbrechen_von_aussen(
        rinnsal,
        [&](std::function<bool()> abbrechen) {
            messe(
                rinnsal.pfad(), [&](std::int64_t n, std::int64_t) { gemessen = n; }, abbrechen);
            return std::string("fertig");
        },
        std::chrono::milliseconds(200), [&] { return gemessen > 0; });
    EXPECT_EQ(ausgang, "abgebrochen");
    EXPECT_GT(gemessen, 0);
}
#endif
