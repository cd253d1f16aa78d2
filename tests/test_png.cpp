/*
 * Checks encoding pictures to PNG, decoding them and halving their size, down to single bytes and
 * message texts. Encoded pictures are taken apart by helpers written for the tests or read by
 * FFmpeg's decoder, so that a mistake shared by encoder and decoder cannot cancel itself out. In
 * the other direction, the decoder gets bytes from FFmpeg's encoder or chunks put together by
 * hand, including damaged, cut and oversized ones. Input that the decoder does not take gives an
 * empty result, while wrong arguments to the encoder or to the halving throw. Random data come
 * from fixed seeds, so a failure can be repeated.
 */
#include "rwt/png/png.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

using namespace rwt::png;

namespace {

// The standard fixes the number sequence of mt19937, so the same seed gives the same picture
// everywhere. Each sample is the low byte of one number.
Bild zufallsbild(std::size_t hoehe, std::size_t breite, std::size_t kanaele, unsigned saat) {
    std::mt19937 zufall(saat);
    Bild b{hoehe, breite, kanaele, Bytes(hoehe * breite * kanaele)};
    for (auto& wert : b.daten)
        wert = static_cast<std::uint8_t>(zufall());
    return b;
}

// Reads four bytes with the highest first, as PNG stores its numbers: 0, 0, 1, 2 gives 258. The
// caller must make sure that four bytes are there.
std::uint32_t u32(const Bytes& d, std::size_t pos) {
    return std::uint32_t{d[pos]} << 24 | std::uint32_t{d[pos + 1]} << 16 |
           std::uint32_t{d[pos + 2]} << 8 | d[pos + 3];
}

// One chunk as found in the file. The CRC is the stored one and not recomputed, so that a test can
// compare it with its own.
struct Block {
    std::string typ;
    Bytes inhalt;
    std::uint32_t crc;
};

// Splits well-formed PNG bytes into their chunks (test side, independent of the reader).
std::vector<Block> bloecke(const Bytes& d) {
    std::vector<Block> liste;
    // Starts behind the 8-byte signature. A chunk takes 12 bytes besides its content: 4 each for
    // length, type and CRC. IHDR with 13 bytes of content at position 8 thus puts the next chunk
    // at 33.
    for (std::size_t pos = 8; pos + 12 <= d.size();) {
        std::uint32_t laenge = u32(d, pos);
        Block b{std::string(d.begin() + pos + 4, d.begin() + pos + 8),
                Bytes(d.begin() + pos + 8, d.begin() + pos + 8 + laenge), u32(d, pos + 8 + laenge)};
        liste.push_back(b);
        pos += 12 + laenge;
    }
    return liste;
}

// The 16 spare bytes let a stream that is slightly too long come back with its real size, so the
// comparison shows the surplus. One that is longer still does not fit, and uncompress reports an
// error.
Bytes entpacke(const Bytes& z, std::size_t groesse) {
    Bytes roh(groesse + 16);
    uLongf laenge = roh.size();
    if (uncompress(roh.data(), &laenge, z.data(), z.size()) != Z_OK)
        throw std::runtime_error("uncompress");
    roh.resize(laenge);
    return roh;
}

// Builds PNG bytes chunk by chunk with the test's own CRC, for inputs the writer never makes.
constexpr std::uint8_t SIGNATUR[] = {137, 80, 78, 71, 13, 10, 26, 10};

// Starts with the signature, and each call appends one chunk and returns the builder. The order of
// calls is the order in the file and nothing checks it, which is how tests leave out, repeat or
// misplace chunks.
struct PngBauer {
    Bytes d = Bytes(std::begin(SIGNATUR), std::end(SIGNATUR));
    PngBauer& block(const std::string& typ, const Bytes& inhalt) {
        auto u32_an = [&](std::uint32_t w) {
            for (int s = 24; s >= 0; s -= 8)
                d.push_back(static_cast<std::uint8_t>(w >> s));
        };
        u32_an(static_cast<std::uint32_t>(inhalt.size()));
        // The CRC covers type and content but not the length, so these two are joined first.
        Bytes typ_inhalt(typ.begin(), typ.end());
        typ_inhalt.insert(typ_inhalt.end(), inhalt.begin(), inhalt.end());
        d.insert(d.end(), typ_inhalt.begin(), typ_inhalt.end());
        u32_an(static_cast<std::uint32_t>(crc32(0, typ_inhalt.data(), typ_inhalt.size())));
        return *this;
    }
    // Takes the width first, as PNG does, whereas Bild has the height first. The content is 13
    // bytes: two sides of 4, then depth, colour type, two zeros for compression and filter method,
    // and the interlace flag.
    PngBauer& ihdr(std::uint32_t breite, std::uint32_t hoehe, std::uint8_t tiefe,
                   std::uint8_t farbtyp, std::uint8_t zeilensprung = 0) {
        Bytes k;
        for (std::uint32_t w : {breite, hoehe})
            for (int s = 24; s >= 0; s -= 8)
                k.push_back(static_cast<std::uint8_t>(w >> s));
        k.insert(k.end(), {tiefe, farbtyp, 0, 0, zeilensprung});
        return block("IHDR", k);
    }
    // Expects the raw rows with their filter byte in front: {0, 1, 2, 3} is one unfiltered RGB
    // pixel. Nothing is added or checked, so wrong filters and lengths can be passed on purpose.
    PngBauer& idat(const Bytes& roh) {
        Bytes z(compressBound(roh.size()));
        // In and out value: first the room available, afterwards the bytes written, to which the
        // buffer is then cut.
        uLongf laenge = z.size();
        compress(z.data(), &laenge, roh.data(), roh.size());
        z.resize(laenge);
        return block("IDAT", z);
    }
    PngBauer& iend() { return block("IEND", {}); }
};

// Decodes PNG bytes with FFmpeg's own PNG decoder, with CRC checking on, into packed RGB/RGBA.
Bild lies_mit_ffmpeg(const Bytes& daten) {
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_PNG);
    // FFmpeg's free functions take the address of a pointer and set it to null. The lambda hands
    // them its own copy, which fits the deleter of unique_ptr.
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> ctx(
        avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
    // The first flag has the CRCs checked, the second turns an error found that way into a failure
    // instead of something to be tolerated.
    ctx->err_recognition = AV_EF_CRCCHECK | AV_EF_EXPLODE;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) throw std::runtime_error("png open");
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> paket(av_packet_alloc(),
                                                         [](AVPacket* p) { av_packet_free(&p); });
    // Allocates the padding behind the data that FFmpeg's decoders may read into. That is why the
    // bytes are copied and not merely pointed to.
    if (av_new_packet(paket.get(), static_cast<int>(daten.size())) < 0)
        throw std::runtime_error("packet");
    std::memcpy(paket->data, daten.data(), daten.size());
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> bild(av_frame_alloc(),
                                                      [](AVFrame* f) { av_frame_free(&f); });
    // One packet holds the whole picture, so its frame is expected straight away and no flushing
    // follows.
    if (avcodec_send_packet(ctx.get(), paket.get()) < 0 ||
        avcodec_receive_frame(ctx.get(), bild.get()) < 0)
        throw std::runtime_error("FFmpeg kann das PNG nicht lesen");
    std::size_t kanaele;
    if (bild->format == AV_PIX_FMT_RGB24)
        kanaele = 3;
    else if (bild->format == AV_PIX_FMT_RGBA)
        kanaele = 4;
    else
        throw std::runtime_error("unerwartetes Pixelformat");
    Bild b{
        static_cast<std::size_t>(bild->height), static_cast<std::size_t>(bild->width), kanaele, {}};
    // A row in the frame can be longer than its pixels because of alignment. Copying row by row
    // leaves that padding out, so the samples lie packed as in Bild.
    for (int y = 0; y < bild->height; ++y) {
        const std::uint8_t* zeile = bild->data[0] + y * bild->linesize[0];
        b.daten.insert(b.daten.end(), zeile, zeile + b.breite * kanaele);
    }
    return b;
}

// PNG bytes written by FFmpeg's own PNG encoder from a frame of the given format.
Bytes schreibe_mit_ffmpeg(AVPixelFormat format, int breite, int hoehe, bool zeilensprung = false) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> ctx(
        avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
    ctx->width = breite;
    ctx->height = hoehe;
    ctx->pix_fmt = format;
    // The encoder interface wants a time base even though a single picture has no timing.
    ctx->time_base = {1, 25};
    // FFmpeg's PNG encoder takes this flag as the request for an interlaced file.
    if (zeilensprung) ctx->flags |= AV_CODEC_FLAG_INTERLACED_DCT;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) throw std::runtime_error("png enc open");
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> bild(av_frame_alloc(),
                                                      [](AVFrame* f) { av_frame_free(&f); });
    // Format and size must be set before av_frame_get_buffer, which works out the planes from
    // them.
    bild->format = format;
    bild->width = breite;
    bild->height = hoehe;
    if (av_frame_get_buffer(bild.get(), 0) < 0) throw std::runtime_error("frame");
    // One value for all samples makes the expected picture known without decoding: 5 × 3 RGB is 45
    // bytes of 0x5a. Padding is filled as well, which does no harm.
    for (int p = 0; p < 4 && bild->data[p]; ++p)
        std::memset(bild->data[p], 0x5a, static_cast<std::size_t>(bild->linesize[p]) * hoehe);
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> paket(av_packet_alloc(),
                                                         [](AVPacket* p) { av_packet_free(&p); });
    if (avcodec_send_frame(ctx.get(), bild.get()) < 0 ||
        avcodec_receive_packet(ctx.get(), paket.get()) < 0)
        throw std::runtime_error("png enc");
    // Copies the bytes out, because the packet is freed on return.
    return Bytes(paket->data, paket->data + paket->size);
}

} // namespace

TEST(Png, KleinesRgbBildHatGenauDieseBloeckeUndKommtZurueck) {
    Bild bild{2, 2, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    Bytes png = kodiere(bild);

    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), Bytes(std::begin(SIGNATUR), std::end(SIGNATUR)));
    auto liste = bloecke(png);
    ASSERT_EQ(liste.size(), 3u);
    EXPECT_EQ(liste[0].typ, "IHDR");
    // Width 2 and height 2 in four bytes each, then depth 8, colour type 2 for RGB, and three
    // zeros for compression, filter and interlace.
    EXPECT_EQ(liste[0].inhalt, (Bytes{0, 0, 0, 2, 0, 0, 0, 2, 8, 2, 0, 0, 0}));
    EXPECT_EQ(liste[1].typ, "IDAT");
    EXPECT_EQ(liste[2].typ, "IEND");
    EXPECT_TRUE(liste[2].inhalt.empty());
    // The CRC of an empty IEND chunk is the same in every PNG file.
    EXPECT_EQ(liste[2].crc, 0xAE426082u);
    for (const auto& b : liste) {
        Bytes typ_inhalt(b.typ.begin(), b.typ.end());
        typ_inhalt.insert(typ_inhalt.end(), b.inhalt.begin(), b.inhalt.end());
        EXPECT_EQ(b.crc, crc32(0, typ_inhalt.data(), typ_inhalt.size())) << b.typ;
    }
    // Two rows of 6 samples, each behind a filter byte of 0, make 2 × (1 + 6) = 14 bytes.
    EXPECT_EQ(entpacke(liste[1].inhalt, 14), (Bytes{0, 1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12}));
    // Signature 8, IHDR 12 + 13 = 25, IDAT 12 plus its content, IEND 12. The sum leaves no room
    // for stray bytes between or behind the chunks.
    EXPECT_EQ(8u + 25 + 12 + liste[1].inhalt.size() + 12, png.size());

    EXPECT_EQ(dekodiere(png), bild);
}

TEST(Png, RgbaBekommtFarbtyp6UndVierKanaele) {
    Bild bild = zufallsbild(3, 5, 4, 7);
    Bytes png = kodiere(bild);
    // Behind the signature (8) and the chunk's length and type (8) come width, height and depth
    // with 9 bytes, so index 25 is the colour type.
    EXPECT_EQ(png[8 + 8 + 9], 6);
    auto zurueck = dekodiere(png);
    ASSERT_TRUE(zurueck);
    EXPECT_EQ(zurueck->kanaele, 4u);
    EXPECT_EQ(*zurueck, bild);
}

TEST(Png, SubFilterZiehtDenGleichenKanalDesLinkenPixelsAb) {
    Bild bild{1, 3, 3, {10, 20, 30, 5, 25, 40, 255, 0, 41}};
    auto liste = bloecke(kodiere(bild, 6, true));
    // The leading 1 marks the Sub filter, and the first pixel stays as it is for lack of a left
    // neighbour. Then each channel is taken modulo 256: 5 - 10 gives 251, 25 - 20 gives 5, 40 - 30
    // gives 10, and in the third pixel 0 - 25 gives 231.
    EXPECT_EQ(entpacke(liste[1].inhalt, 10), (Bytes{1, 10, 20, 30, 251, 5, 10, 250, 231, 1}));
    // This reader takes only unfiltered pictures.
    EXPECT_FALSE(dekodiere(kodiere(bild, 6, true)));
}

TEST(Png, StufeAendertNurDieKompression) {
    Bild bild = zufallsbild(8, 8, 3, 3);
    for (int stufe : {-1, 0, 1, 9})
        EXPECT_EQ(dekodiere(kodiere(bild, stufe)), bild) << stufe;
    // 10 and -2 lie just outside the accepted range, whose two ends are tried above.
    EXPECT_THROW(kodiere(bild, 10), std::invalid_argument);
    EXPECT_THROW(kodiere(bild, -2), std::invalid_argument);
}

TEST(Png, EinUnabhaengigerLeserLiestGefilterteUndUngefilterteBilder) {
    struct Fall {
        std::size_t hoehe, breite, kanaele;
        int stufe;
    };
    // Height, width, channels and level. The sizes run from a single pixel to larger pictures with
    // odd sides among them, and level 0 stores the data uncompressed.
    const Fall faelle[] = {{1, 1, 3, 6},     {2, 2, 3, 6}, {17, 31, 3, 0},
                           {180, 320, 3, 6}, {7, 9, 4, 9}, {90, 160, 4, 6}};
    unsigned saat = 1;
    for (const auto& f : faelle) {
        Bild bild = zufallsbild(f.hoehe, f.breite, f.kanaele, saat++);
        // A smooth part too, where the Sub filter yields small differences.
        for (std::size_t i = 0; i < bild.daten.size() / 2; ++i)
            bild.daten[i] = static_cast<std::uint8_t>(i / f.kanaele);
        // Both ways of writing must give back the same picture, since filtering changes the stored
        // bytes and not the samples.
        for (bool filtern : {false, true}) {
            SCOPED_TRACE(std::to_string(f.hoehe) + "x" + std::to_string(f.breite) + "x" +
                         std::to_string(f.kanaele) + (filtern ? " Sub" : " ohne Filter"));
            EXPECT_EQ(lies_mit_ffmpeg(kodiere(bild, f.stufe, filtern)), bild);
        }
    }
}

TEST(Png, DerUnabhaengigeLeserPrueftDieCrc) {
    // Guards the check above: a wrong CRC must make FFmpeg's reader fail.
    Bytes png = kodiere(zufallsbild(4, 4, 3, 9));
    // Index 29 is the first byte of the IHDR checksum. The header itself stays right, so only a
    // check of the CRC can make the reading fail.
    png[8 + 8 + 13] ^= 1; // IHDR CRC
    EXPECT_THROW(lies_mit_ffmpeg(png), std::runtime_error);
}

TEST(Png, UngefiltertesRgbEinesAnderenSchreibersWirdGelesen) {
    // FFmpeg's encoder writes no filter by default, but its own chunk layout.
    Bytes png = schreibe_mit_ffmpeg(AV_PIX_FMT_RGB24, 5, 3);
    auto bild = dekodiere(png);
    ASSERT_TRUE(bild);
    // The call above names the width first and Bild the height first, so 5 wide and 3 high appears
    // here as {3, 5, 3}.
    EXPECT_EQ(*bild, (Bild{3, 5, 3, Bytes(45, 0x5a)}));
}

TEST(Png, AnderePngArtenGebenNichts) {
    // The hand-built cases each spoil one thing. One RGB pixel needs 1 + 3 = 4 raw bytes, so five
    // are too many, and a picture two pixels wide needs 7, so four are too few. An IHDR of 12
    // bytes is one short, and a leading 2 in the row names the filter Up.
    const std::pair<const char*, Bytes> faelle[] = {
        {"grau", schreibe_mit_ffmpeg(AV_PIX_FMT_GRAY8, 4, 4)},
        {"16 Bit", schreibe_mit_ffmpeg(AV_PIX_FMT_RGB48BE, 4, 4)},
        {"Palette", schreibe_mit_ffmpeg(AV_PIX_FMT_PAL8, 4, 4)},
        {"Zeilensprung", schreibe_mit_ffmpeg(AV_PIX_FMT_RGB24, 4, 4, true)},
        {"Zeilensprung von Hand", PngBauer().ihdr(1, 1, 8, 2, 1).idat({0, 1, 2, 3}).iend().d},
        {"ohne Signatur", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}},
        {"leer", Bytes{}},
        {"ohne IHDR", PngBauer().idat({0, 1, 2, 3}).iend().d},
        {"IHDR zu kurz", PngBauer().block("IHDR", Bytes(12)).idat({0, 1, 2, 3}).iend().d},
        {"zu wenige Daten", PngBauer().ihdr(2, 1, 8, 2).idat({0, 1, 2, 3}).iend().d},
        {"zu viele Daten", PngBauer().ihdr(1, 1, 8, 2).idat({0, 1, 2, 3, 4}).iend().d},
        {"Filter Up", PngBauer().ihdr(1, 1, 8, 2).idat({2, 1, 2, 3}).iend().d},
        {"kein zlib", PngBauer().ihdr(1, 1, 8, 2).block("IDAT", {0, 1, 2, 3}).iend().d},
        {"kein IDAT", PngBauer().ihdr(1, 1, 8, 2).iend().d},
    };
    for (const auto& [name, daten] : faelle)
        EXPECT_FALSE(dekodiere(daten)) << name;
    // The hand-built bytes are right apart from the one fault: without it they are read.
    EXPECT_EQ(dekodiere(PngBauer().ihdr(1, 1, 8, 2).idat({0, 1, 2, 3}).iend().d),
              (Bild{1, 1, 3, {1, 2, 3}}));
}

TEST(Png, LeserFolgtDenBloeckenWieBeschrieben) {
    // Two rows of one RGB pixel, each with filter byte 0 in front.
    const Bytes roh{0, 1, 2, 3, 0, 4, 5, 6};
    Bytes z(64);
    uLongf laenge = z.size();
    compress(z.data(), &laenge, roh.data(), roh.size());
    z.resize(laenge);
    const Bild soll{2, 1, 3, {1, 2, 3, 4, 5, 6}};

    // IDAT split over several chunks, other chunks between and no IEND.
    PngBauer geteilt;
    geteilt.ihdr(1, 2, 8, 2).block("tEXt", {'a', 0, 'b'});
    // Three bytes are no complete zlib stream, so the reader has to treat the contents of all IDAT
    // chunks as one. The PNG standard wants these chunks next to each other; the reader also
    // accepts another chunk between them.
    geteilt.block("IDAT", Bytes(z.begin(), z.begin() + 3)).block("gAMA", {0, 0, 0, 1});
    geteilt.block("IDAT", Bytes(z.begin() + 3, z.end()));
    EXPECT_EQ(dekodiere(geteilt.d), soll);

    // A later IHDR replaces the first.
    EXPECT_EQ(dekodiere(PngBauer().ihdr(7, 7, 16, 0).ihdr(1, 2, 8, 2).block("IDAT", z).d), soll);

    // CRCs are not verified.
    Bytes png = kodiere(soll);
    // The last byte of the file belongs to the CRC of IEND, so the picture data stay untouched.
    png[png.size() - 1] ^= 0xff;
    EXPECT_EQ(dekodiere(png), soll);
}

TEST(Png, BeschaedigteUndAbgeschnitteneBytesGebenNieMehrAlsNichts) {
    const Bild bild = zufallsbild(6, 7, 3, 11);
    const Bytes png = kodiere(bild);
    const auto liste = bloecke(png);
    // Signature 8, IHDR 25, then length and type of IDAT 8 and its content. The CRC of IDAT lies
    // behind this point.
    const std::size_t idat_ende = 8 + 25 + 8 + liste[1].inhalt.size();

    // Every cut: the picture comes back exactly when the whole IDAT content is there.
    for (std::size_t n = 0; n < png.size(); ++n) {
        // n is the number of bytes kept. From idat_ende on the picture comes back, even though the
        // CRC of IDAT and the whole IEND may be missing.
        auto ergebnis = dekodiere(std::span(png.data(), n));
        if (n >= idat_ende) {
            EXPECT_EQ(ergebnis, bild) << n;
        } else {
            EXPECT_FALSE(ergebnis) << n;
        }
    }

    // Every single byte changed: nothing, or a picture whose samples fit its size.
    for (std::size_t i = 0; i < png.size(); ++i) {
        // Flips the lowest bit, the highest bit, or all bits of the byte.
        for (std::uint8_t maske : {0x01, 0x80, 0xff}) {
            Bytes kaputt = png;
            kaputt[i] ^= maske;
            auto ergebnis = dekodiere(kaputt);
            // A change does not have to spoil the picture, for example in a CRC, which the reader
            // ignores. So a result is allowed and only has to be consistent in itself.
            if (ergebnis) {
                EXPECT_EQ(ergebnis->daten.size(),
                          ergebnis->hoehe * ergebnis->breite * ergebnis->kanaele);
            }
        }
    }

    // Random edits: replaced, inserted and deleted bytes, and random tails after the signature.
    std::mt19937 zufall(2024);
    for (int runde = 0; runde < 3000; ++runde) {
        Bytes kaputt = png;
        int aenderungen = 1 + static_cast<int>(zufall() % 8);
        // Deletions can use up the bytes. Without the check for empty, the modulo below would
        // divide by zero.
        for (int a = 0; a < aenderungen && !kaputt.empty(); ++a) {
            std::size_t pos = zufall() % kaputt.size();
            switch (zufall() % 4) {
            case 0:
                kaputt[pos] = static_cast<std::uint8_t>(zufall());
                break;
            case 1:
                kaputt.insert(kaputt.begin() + pos, static_cast<std::uint8_t>(zufall()));
                break;
            case 2:
                kaputt.erase(kaputt.begin() + pos);
                break;
            default:
                // Leaves 8 to 71 bytes and fills everything from the ninth on with random values.
                // An intact signature survives this, so the reader gets past it and into random
                // chunks.
                kaputt.resize(8 + zufall() % 64);
                for (std::size_t j = 8; j < kaputt.size(); ++j)
                    kaputt[j] = static_cast<std::uint8_t>(zufall());
            }
        }
        auto ergebnis = dekodiere(kaputt);
        if (ergebnis) {
            ASSERT_EQ(ergebnis->daten.size(),
                      ergebnis->hoehe * ergebnis->breite * ergebnis->kanaele);
        }
    }
}

// Both headers promise far more samples than their data hold. In the second, the product of the
// two sides is just below 2^64 and the four channels carry it beyond, so a plain 64-bit
// multiplication would wrap around to a smaller number.
TEST(Png, RiesigeAngabenImKopfFuehrenNichtZuRiesigemSpeicher) {
    // The header promises 65535 × 65535 RGBA (16 GiB); the data inflate to a few bytes.
    EXPECT_FALSE(dekodiere(PngBauer().ihdr(65535, 65535, 8, 6).idat(Bytes(1000, 0)).iend().d));
    // Sizes whose product overflows 64 bits.
    EXPECT_FALSE(
        dekodiere(PngBauer().ihdr(0xffffffff, 0xffffffff, 8, 6).idat(Bytes(10, 0)).iend().d));
}

// A zlib stream of `stuecke` × `stueck` zero bytes built from two deflated pieces: every piece
// after the first compresses to the same bytes, so a stream that inflates to hundreds of
// megabytes costs no more than two small deflate calls.
Bytes nullen_bombe(std::size_t stueck, std::size_t stuecke) {
    // Zeroed fields make zlib use its default memory functions, and deflateInit reads them.
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK) throw std::runtime_error("deflateInit");
    const Bytes nullen(stueck, 0);
    // Works on the shared stream z, so the order of calls counts: the first result begins with the
    // zlib header, later ones do not.
    auto stueck_gepackt = [&] {
        // The flush adds a few bytes of its own, hence the extra room. A piece must fit in a
        // single call, because the lambda does not call deflate again for a rest.
        Bytes aus(deflateBound(&z, stueck) + 64);
        // zlib declares its input as not const by default, but deflate only reads from it.
        z.next_in = const_cast<Bytef*>(nullen.data());
        z.avail_in = static_cast<uInt>(stueck);
        z.next_out = aus.data();
        z.avail_out = static_cast<uInt>(aus.size());
        // A full flush forgets the history, so the next piece is packed exactly like this one.
        if (deflate(&z, Z_FULL_FLUSH) != Z_OK) throw std::runtime_error("deflate");
        aus.resize(aus.size() - z.avail_out);
        return aus;
    };
    Bytes strom = stueck_gepackt(); // with the zlib header
    // Has no header and does not refer back to earlier data, so it can be repeated as often as
    // needed.
    const Bytes weiter = stueck_gepackt();
    // The stream is deliberately left unfinished here. The end block and the checksum are added by
    // hand below, since they depend on the number of repeats.
    deflateEnd(&z);
    // Starts at 1 because the first piece is already in the stream.
    for (std::size_t i = 1; i < stuecke; ++i)
        strom.insert(strom.end(), weiter.begin(), weiter.end());
    strom.insert(strom.end(), {0x03, 0x00}); // an empty last block with fixed codes
    // Adler-32 of n zero bytes: the byte sum stays 1, the sum of sums is n.
    const auto adler = static_cast<std::uint32_t>((stueck * stuecke) % 65521) << 16 | 1u;
    for (int s = 24; s >= 0; s -= 8)
        strom.push_back(static_cast<std::uint8_t>(adler >> s));
    return strom;
}

TEST(Png, LeereUndZuGrosseBilderGebenNichts) {
    // 64 rows of 8192 black RGB pixels per piece of the stream.
    const std::size_t zeilen_je_stueck = 64, breite = 8192, zeile = 1 + breite * 3;
    // hoehe must be a multiple of 64, because the division would drop the remaining rows. 128
    // gives 2 pieces and 8256 gives 129.
    auto schwarz = [&](std::uint32_t hoehe) {
        return PngBauer()
            .ihdr(breite, hoehe, 8, 2)
            .block("IDAT", nullen_bombe(zeilen_je_stueck * zeile, hoehe / zeilen_je_stueck))
            .iend()
            .d;
    };
    // Within the bound the stream is a valid picture...
    const auto klein = dekodiere(schwarz(128));
    ASSERT_TRUE(klein);
    EXPECT_EQ(klein->hoehe, 128u);
    EXPECT_EQ(klein->daten, Bytes(128 * breite * 3, 0));
    // The oversized case below is built for this limit: at a width of 8192, 8192 rows are just
    // allowed and 64 more are too many. If the limit changes, that case must change with it.
    ASSERT_EQ(GROESSTE_BILDPUNKTZAHL, std::uint64_t{8192} * 8192);

    // In the cases with a side of 0 the data match the header: width 0 and height 5 make five rows
    // of one filter byte each. So only the size itself can be the reason for the refusal.
    const std::pair<const char*, Bytes> faelle[] = {
        // ...one piece beyond it (about 200 MB inflated, from 200 kB) is refused.
        {"Bombe über der Grenze", schwarz(8192 + 64)},
        {"Breite 0", PngBauer().ihdr(0, 5, 8, 2).idat(Bytes(5, 0)).iend().d},
        {"Höhe 0", PngBauer().ihdr(5, 0, 8, 2).idat({}).iend().d},
        {"riesige Breite, Höhe 0", PngBauer().ihdr(2013331461, 0, 8, 2).idat({}).iend().d},
        {"riesige Breite", PngBauer().ihdr(2013331461, 1, 8, 6).idat(Bytes(100, 0)).iend().d},
    };
    for (const auto& [name, daten] : faelle)
        EXPECT_FALSE(dekodiere(daten)) << name;
}

TEST(Png, FalschesFeldGibtDieMeldungFuerProgrammierer) {
    const std::string kanaele = " channels, expected 3 (RGB) or 4 (RGBA)";
    // The texts are compared in full, so a change of wording in the encoder has to be repeated
    // here. In the last case the product overflows size_t, so its message cannot name an expected
    // number.
    const std::pair<Bild, std::string> faelle[] = {
        {{2, 2, 1, Bytes(4)}, "png::kodiere: 1" + kanaele}, // plain hoehe × breite
        {{2, 2, 2, Bytes(8)}, "png::kodiere: 2" + kanaele}, // gray with alpha
        {{2, 2, 5, Bytes(20)}, "png::kodiere: 5" + kanaele},
        // Samples that do not fill the shape.
        {{2, 2, 3, Bytes(11)},
         "png::kodiere: daten.size() is 11 for 2 x 2 x 3 (height x width x channels), expected 12"},
        {{2, 2, 3, Bytes(13)},
         "png::kodiere: daten.size() is 13 for 2 x 2 x 3 (height x width x channels), expected 12"},
        // An empty picture is no PNG.
        {{0, 2, 3, {}},
         "png::kodiere: 0 x 2 pixels (height x width), PNG allows 1 to 2147483647 per side"},
        {{2, 0, 4, {}},
         "png::kodiere: 2 x 0 pixels (height x width), PNG allows 1 to 2147483647 per side"},
        {{0, 0, 3, {}},
         "png::kodiere: 0 x 0 pixels (height x width), PNG allows 1 to 2147483647 per side"},
        {{SIZE_MAX, 2, 3, Bytes(1)},
         "png::kodiere: daten.size() is 1 for " + std::to_string(SIZE_MAX) +
             " x 2 x 3 (height x width x channels), expected more "
             "than size_t holds"},
    };
    for (const auto& [bild, meldung] : faelle) {
        try {
            kodiere(bild);
            // Reached only when nothing was thrown. The failure is recorded and the loop goes on,
            // so the other cases are still tried.
            ADD_FAILURE() << "keine Ausnahme bei " << bild.kanaele << " Kanälen";
        } catch (const std::invalid_argument& e) {
            // One side is a std::string here, so the contents are compared. Further down both
            // sides are plain character pointers, which need EXPECT_STREQ.
            EXPECT_EQ(e.what(), meldung);
        }
    }
    try {
        kodiere(Bild{1, 1, 3, Bytes(3)}, 10);
        ADD_FAILURE() << "keine Ausnahme bei Stufe 10";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "png::kodiere: zlib level 10, expected -1 (zlib's default) to 9");
    }
    try {
        verkleinere(Bild{2, 2, 3, Bytes(11)});
        ADD_FAILURE() << "keine Ausnahme beim Verkleinern";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "png::verkleinere: daten.size() is 11 for 2 x 2 x 3 (height x width "
                               "x channels), expected 12");
    }
}

TEST(Png, VerkleinereMitteltBloeckeUndRundetHalbeAuf) {
    // 5 rows × 3 columns, one channel: 2 × 1, the last row and column dropped.
    Bild ebene{5, 3, 1, {1, 2, 99, 3, 4, 99, 0, 0, 99, 1, 1, 99, 99, 99, 99}};
    // The upper block sums to 1 + 2 + 3 + 4 = 10, and 2.5 becomes 3. The lower one sums to 2, and
    // 0.5 becomes 1. A 99 in the result would mean that the dropped edge was used.
    EXPECT_EQ(verkleinere(ebene), (Bild{2, 1, 1, {3, 1}}));

    // Channels are averaged separately, full-scale values do not overflow.
    Bild rgb{2, 2, 3, {255, 0, 1, 255, 0, 2, 255, 0, 2, 255, 1, 1}};
    // First channel 4 × 255 = 1020 gives 255, second a sum of 1 gives 0, third a sum of 6 is 1.5
    // and gives 2.
    EXPECT_EQ(verkleinere(rgb), (Bild{1, 1, 3, {255, 0, 2}}));

    // A single row halves to height 0. That is a valid result without samples and no error,
    // although kodiere would refuse such a picture.
    EXPECT_EQ(verkleinere(Bild{1, 7, 4, Bytes(28, 9)}), (Bild{0, 3, 4, {}}));

    Bild gross = zufallsbild(37, 51, 4, 5);
    Bild klein = verkleinere(gross);
    // 37 and 51 are odd, so 18 and 25 also show that the last row and column are dropped.
    ASSERT_EQ(klein.hoehe, 18u);
    ASSERT_EQ(klein.breite, 25u);
    for (std::size_t y = 0; y < klein.hoehe; ++y)
        for (std::size_t x = 0; x < klein.breite; ++x)
            for (std::size_t k = 0; k < 4; ++k) {
                // Reads one sample of channel k from the large picture.
                auto p = [&](std::size_t yy, std::size_t xx) {
                    return gross.daten[(yy * gross.breite + xx) * 4 + k];
                };
                int summe = p(2 * y, 2 * x) + p(2 * y, 2 * x + 1) + p(2 * y + 1, 2 * x) +
                            p(2 * y + 1, 2 * x + 1);
                // Adding 2 before the integer division by 4 rounds halves up. The sum is an int of
                // at most 1020, so it cannot overflow.
                ASSERT_EQ(klein.daten[(y * klein.breite + x) * 4 + k], (summe + 2) / 4);
            }
}
