/*
 * Turns 8-bit RGB or RGBA pictures into PNG bytes, reads unfiltered ones back, and halves pictures
 * by averaging. Encoding sends each row, led by its filter byte, through one deflate stream and
 * wraps the result in IHDR, IDAT and IEND chunks. Decoding walks the chunks, gathers the header
 * and the IDAT spans, inflates them to exactly the size the header implies and strips the filter
 * bytes. Wrong pictures given to the encoder or the reduction raise an exception, while the
 * decoder answers unusable bytes with an empty optional.
 */
#include "rwt/png/png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace rwt::png {

namespace {

constexpr std::array<std::uint8_t, 8> SIGNATUR = {137, 80, 78, 71, 13, 10, 26, 10};
// zlib counts bytes in 32-bit fields, so large buffers go through it in pieces.
constexpr std::size_t ZLIB_STUECK = std::size_t{1} << 30;
// 2^31 - 1 bounds both a side and a chunk length, so the casts to 32 bits in kodiere and _block
// lose nothing.
constexpr std::size_t PNG_GROESSTE_ZAHL = 0x7fffffff;

// hoehe × breite × kanaele, or nothing when the product does not fit into size_t.
std::optional<std::size_t> produkt(std::size_t a, std::size_t b, std::size_t c) {
    // The builtins return true when a product wraps, so abc is handed out only if both steps fit.
    std::size_t ab = 0;
    std::size_t abc = 0;
    if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc))
        return std::nullopt;
    return abc;
}

// An overflowing product counts as a mismatch. The loops over daten index without bounds checks
// and rely on this test having passed.
bool daten_passen(const Bild& bild) {
    auto soll = produkt(bild.hoehe, bild.breite, bild.kanaele);
    return soll && *soll == bild.daten.size();
}

// Wrong input is a mistake of the calling code: the message names the function and the sizes.
[[noreturn]] void falsche_form(std::string_view funktion, const Bild& bild) {
    // Repeats the caller's checks to find the failed one. The last branch blames the sides without
    // testing them, so call this only after a check has failed.
    std::string text = "png::" + std::string(funktion) + ": ";
    const auto soll = produkt(bild.hoehe, bild.breite, bild.kanaele);
    if (!daten_passen(bild)) {
        text += "daten.size() is " + std::to_string(bild.daten.size()) + " for " +
                std::to_string(bild.hoehe) + " x " + std::to_string(bild.breite) + " x " +
                std::to_string(bild.kanaele) + " (height x width x channels), expected " +
                (soll ? std::to_string(*soll) : std::string("more than size_t holds"));
    } else if (bild.kanaele != 3 && bild.kanaele != 4) {
        text += std::to_string(bild.kanaele) + " channels, expected 3 (RGB) or 4 (RGBA)";
    } else {
        text += std::to_string(bild.hoehe) + " x " + std::to_string(bild.breite) +
                " pixels (height x width), PNG allows 1 to " + std::to_string(PNG_GROESSTE_ZAHL) +
                " per side";
    }
    throw std::invalid_argument(text);
}

// PNG stores numbers with the highest byte first: 258 becomes 0, 0, 1, 2.
void schreibe_u32(Bytes& aus, std::uint32_t wert) {
    aus.push_back(static_cast<std::uint8_t>(wert >> 24));
    aus.push_back(static_cast<std::uint8_t>(wert >> 16));
    aus.push_back(static_cast<std::uint8_t>(wert >> 8));
    aus.push_back(static_cast<std::uint8_t>(wert));
}

// Each byte is widened before the shift, since a plain uint8_t would become a signed int and 128
// << 24 would reach its sign bit. The caller guarantees four readable bytes.
std::uint32_t lies_u32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

// One chunk: length, type, content, CRC-32 of type and content.
void _block(Bytes& aus, std::string_view typ, std::span<const std::uint8_t> inhalt) {
    if (inhalt.size() > PNG_GROESSTE_ZAHL)
        throw std::length_error("PNG-Block zu groß für ein einziges IDAT");
    schreibe_u32(aus, static_cast<std::uint32_t>(inhalt.size()));
    // Taken after the length is written, because the CRC leaves the length out. An index stays
    // valid when the inserts reallocate, a pointer would not.
    std::size_t anfang = aus.size();
    aus.insert(aus.end(), typ.begin(), typ.end());
    aus.insert(aus.end(), inhalt.begin(), inhalt.end());
    schreibe_u32(aus,
                 static_cast<std::uint32_t>(crc32_z(0, aus.data() + anfang, aus.size() - anfang)));
}

// Owns one zlib stream and its growing output. Call schreibe for each piece in order, with letztes
// true only for the final one, then ergebnis once. Copying is barred because two objects would
// share and free the same zlib state.
class Deflater {
public:
    explicit Deflater(int stufe) {
        // The level is checked by the caller, so only memory can be missing here.
        if (deflateInit(&z_, stufe) != Z_OK) throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void schreibe(std::span<const std::uint8_t> eingabe, bool letztes) {
        // Runs at least once, so even an empty last piece reaches Z_FINISH and closes the stream.
        do {
            std::size_t n = std::min(eingabe.size(), ZLIB_STUECK);
            z_.next_in = const_cast<Bytef*>(eingabe.data());
            z_.avail_in = static_cast<uInt>(n);
            eingabe = eingabe.subspan(n);
            int modus = letztes && eingabe.empty() ? Z_FINISH : Z_NO_FLUSH;
            int rc;
            do {
                // Keeps at least 16384 bytes free for each call. The first round grows 0 to 65536;
                // with 50000 bytes used only 15536 are free, and the buffer doubles to 131072.
                if (aus_.size() - belegt_ < 16384)
                    aus_.resize(std::max<std::size_t>(aus_.size() * 2, belegt_ + 65536));
                std::size_t frei = std::min(aus_.size() - belegt_, ZLIB_STUECK);
                z_.next_out = aus_.data() + belegt_;
                z_.avail_out = static_cast<uInt>(frei);
                // Z_FINISH repeats until zlib reports the stream's end. Otherwise the loop stops
                // once all input is taken, so the caller may reuse its buffer; output that zlib
                // still holds back appears in later calls.
                rc = deflate(&z_, modus);
                belegt_ += frei - z_.avail_out;
                if (rc == Z_STREAM_ERROR)
                    throw std::logic_error("png::kodiere: zlib's deflate found its state broken");
            } while (modus == Z_FINISH ? rc != Z_STREAM_END : z_.avail_in > 0);
        } while (!eingabe.empty());
    }

    // Cuts off the unused tail and gives the buffer away, which is why it can be called only on an
    // expiring object.
    Bytes ergebnis() && {
        aus_.resize(belegt_);
        return std::move(aus_);
    }

private:
    z_stream z_{};
    Bytes aus_;
    std::size_t belegt_ = 0;
};

// Good for a single entpacke call, as the stream is never reset. A failed start does not throw; it
// leaves bereit_ false, and entpacke then returns nothing.
class Inflater {
public:
    Inflater() : bereit_(inflateInit(&z_) == Z_OK) {}
    ~Inflater() {
        if (bereit_) inflateEnd(&z_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // The whole stream spread over `teile`, only when it ends properly and gives exactly `soll`
    // bytes. The output grows with what the data really yield, never to a size the header merely
    // claims, so a forged header cannot make it allocate more than the stream inflates to.
    std::optional<Bytes> entpacke(const std::vector<std::span<const std::uint8_t>>& teile,
                                  std::size_t soll) {
        // SIZE_MAX is refused because soll + 1 would wrap to 0.
        if (!bereit_ || soll == SIZE_MAX) return std::nullopt;
        const std::size_t grenze = soll + 1; // one byte more reveals surplus data
        Bytes aus;
        std::size_t teil = 0;
        std::size_t versatz = 0;
        // Hands zlib the next unread piece, skipping empty spans, and returns false when none is
        // left. The deflate stream may be split at any byte between spans, so they are fed as one
        // sequence.
        auto fuettere = [&] {
            for (; teil < teile.size(); ++teil, versatz = 0) {
                if (versatz < teile[teil].size()) {
                    std::size_t n = std::min(teile[teil].size() - versatz, ZLIB_STUECK);
                    z_.next_in = const_cast<Bytef*>(teile[teil].data() + versatz);
                    z_.avail_in = static_cast<uInt>(n);
                    versatz += n;
                    return true;
                }
            }
            return false;
        };
        std::size_t belegt = 0;
        for (;;) {
            // New input is fetched only when the old is used up; otherwise unread bytes would be
            // lost.
            bool eingabe_uebrig = z_.avail_in > 0 || fuettere();
            if (belegt == aus.size()) {
                // A buffer full at grenze already holds one byte too many. For soll 7 the limit is
                // 8, and a stream that fills all 8 is refused here or by the final comparison.
                if (aus.size() == grenze) return std::nullopt;
                // Doubles from 65536 up to grenze, adding at most ZLIB_STUECK at once so that frei
                // fits zlib's 32-bit field.
                std::size_t neu =
                    std::min(grenze, aus.size() + std::min(std::max<std::size_t>(aus.size(), 65536),
                                                           ZLIB_STUECK));
                aus.resize(neu);
            }
            std::size_t frei = aus.size() - belegt;
            z_.next_out = aus.data() + belegt;
            z_.avail_out = static_cast<uInt>(frei);
            int rc = inflate(&z_, Z_NO_FLUSH);
            belegt += frei - z_.avail_out;
            if (rc == Z_STREAM_END) break;
            // Z_BUF_ERROR only means no progress was possible. It is final when no input remains;
            // otherwise the next round offers more room or data.
            if (rc == Z_BUF_ERROR && !eingabe_uebrig) return std::nullopt; // stream cut short
            if (rc != Z_OK && rc != Z_BUF_ERROR) return std::nullopt;
        }
        if (belegt != soll) return std::nullopt;
        aus.resize(belegt);
        return aus;
    }

private:
    // Stands before bereit_ because members are initialised in declaration order, and inflateInit
    // needs z_ already zeroed.
    z_stream z_{};
    bool bereit_;
};

struct Kopf {
    bool da = false;
    std::uint32_t breite = 0;
    std::uint32_t hoehe = 0;
    std::uint8_t bittiefe = 0;
    std::uint8_t farbtyp = 0;
    std::uint8_t zeilensprung = 0;
};

} // namespace

Bytes kodiere(const Bild& bild, int stufe, bool filtern) {
    if ((bild.kanaele != 3 && bild.kanaele != 4) || !daten_passen(bild) || bild.breite == 0 ||
        bild.hoehe == 0 || bild.breite > PNG_GROESSTE_ZAHL || bild.hoehe > PNG_GROESSTE_ZAHL)
        falsche_form("kodiere", bild);
    // Checked before Deflater is built, which would report a bad level as missing memory.
    if (stufe < Z_DEFAULT_COMPRESSION || stufe > Z_BEST_COMPRESSION)
        throw std::invalid_argument("png::kodiere: zlib level " + std::to_string(stufe) +
                                    ", expected -1 (zlib's default) to 9");

    const std::size_t c = bild.kanaele;
    // Cannot overflow: daten_passen has shown that the product with hoehe, at least 1 here, fits.
    const std::size_t zeilenlaenge = bild.breite * c;
    Deflater packer(stufe);
    // One buffer serves all rows. Its first byte is the PNG filter type, 1 for Sub and 0 for none,
    // and stays the same throughout.
    Bytes zeile(1 + zeilenlaenge);
    zeile[0] = filtern ? 1 : 0;
    for (std::size_t y = 0; y < bild.hoehe; ++y) {
        const std::uint8_t* quelle = bild.daten.data() + y * zeilenlaenge;
        if (filtern) {
            // The first pixel has no left neighbour, so Sub leaves it unchanged.
            std::copy_n(quelle, std::min(c, zeilenlaenge), zeile.begin() + 1);
            // Subtracts the same channel of the pixel to the left, modulo 256: 5 after 10 is
            // stored as 251.
            for (std::size_t i = c; i < zeilenlaenge; ++i)
                zeile[1 + i] = static_cast<std::uint8_t>(quelle[i] - quelle[i - c]);
        } else {
            std::copy_n(quelle, zeilenlaenge, zeile.begin() + 1);
        }
        packer.schreibe(zeile, y + 1 == bild.hoehe);
    }
    Bytes idat = std::move(packer).ergebnis();

    Bytes ihdr;
    schreibe_u32(ihdr, static_cast<std::uint32_t>(bild.breite));
    schreibe_u32(ihdr, static_cast<std::uint32_t>(bild.hoehe));
    // Bit depth 8, colour type 2 (RGB) or 6 (RGBA), then compression method, filter method and
    // interlacing, all 0.
    ihdr.insert(ihdr.end(), {8, static_cast<std::uint8_t>(c == 3 ? 2 : 6), 0, 0, 0});

    Bytes aus(SIGNATUR.begin(), SIGNATUR.end());
    // Each 12 is a chunk's length, type and CRC, four bytes apiece.
    aus.reserve(SIGNATUR.size() + 12 + ihdr.size() + 12 + idat.size() + 12);
    _block(aus, "IHDR", ihdr);
    _block(aus, "IDAT", idat);
    _block(aus, "IEND", {});
    return aus;
}

std::optional<Bild> dekodiere(std::span<const std::uint8_t> daten) {
    if (daten.size() < SIGNATUR.size() ||
        !std::equal(SIGNATUR.begin(), SIGNATUR.end(), daten.begin()))
        return std::nullopt;

    Kopf kopf;
    std::vector<std::span<const std::uint8_t>> idat;
    // pos may lie past the end after a chunk with an overlong length, so it is compared first; the
    // subtraction would wrap otherwise.
    for (std::size_t pos = SIGNATUR.size(); pos <= daten.size() && daten.size() - pos >= 8;) {
        const std::uint32_t laenge = lies_u32(&daten[pos]);
        const std::string_view typ(reinterpret_cast<const char*>(&daten[pos + 4]), 4);
        const std::size_t anfang = pos + 8;
        // A chunk claiming 100 bytes with 40 left yields those 40. If that cuts the deflate stream
        // short, entpacke refuses it.
        auto inhalt = daten.subspan(anfang, std::min<std::size_t>(laenge, daten.size() - anfang));
        if (typ == "IHDR") {
            // A header of another length is not one this writer made; it spoils any earlier one.
            kopf = {};
            if (inhalt.size() == 13)
                kopf = {true,      lies_u32(&inhalt[0]), lies_u32(&inhalt[4]), inhalt[8], inhalt[9],
                        inhalt[12]};
        } else if (typ == "IDAT") {
            // Only a view into daten is kept, so the compressed bytes are not copied.
            idat.push_back(inhalt);
        }
        pos = anfang + std::size_t{laenge} + 4;
    }
    if (!kopf.da || kopf.bittiefe != 8 || (kopf.farbtyp != 2 && kopf.farbtyp != 6) ||
        kopf.zeilensprung != 0)
        return std::nullopt;

    // An empty picture is no PNG; a size beyond the bound is refused before anything is inflated,
    // however well the data would compress.
    if (kopf.breite == 0 || kopf.hoehe == 0 ||
        std::uint64_t{kopf.breite} * kopf.hoehe > GROESSTE_BILDPUNKTZAHL)
        return std::nullopt;

    Bild bild;
    bild.hoehe = kopf.hoehe;
    bild.breite = kopf.breite;
    bild.kanaele = kopf.farbtyp == 2 ? 3 : 4;
    auto zeilenlaenge = produkt(bild.breite, bild.kanaele, 1);
    // Each row carries one filter byte: 2 x 2 RGB has rows of 6 samples, so 2 x 7 = 14 bytes are
    // expected.
    auto soll = zeilenlaenge ? produkt(bild.hoehe, *zeilenlaenge + 1, 1) : std::nullopt;
    if (!soll) return std::nullopt;
    auto roh = Inflater().entpacke(idat, *soll);
    if (!roh) return std::nullopt;

    const std::size_t schritt = *zeilenlaenge + 1;
    // Any filter other than 0 is refused, including the Sub rows that kodiere writes with filtern
    // set.
    for (std::size_t y = 0; y < bild.hoehe; ++y)
        if ((*roh)[y * schritt] != 0) return std::nullopt;
    // The filter bytes are dropped in place: each row moves towards the front, so the picture
    // needs no second buffer of its size.
    for (std::size_t y = 0; y < bild.hoehe; ++y)
        std::copy(roh->begin() + static_cast<std::ptrdiff_t>(y * schritt + 1),
                  roh->begin() + static_cast<std::ptrdiff_t>((y + 1) * schritt),
                  roh->begin() + static_cast<std::ptrdiff_t>(y * *zeilenlaenge));
    // Cuts the leftover tail, one byte per row: 14 bytes become 12 for 2 x 2 RGB.
    roh->resize(bild.hoehe * *zeilenlaenge);
    bild.daten = std::move(*roh);
    return bild;
}

Bild verkleinere(const Bild& bild) {
    if (!daten_passen(bild)) falsche_form("verkleinere", bild);
    const std::size_t c = bild.kanaele;
    // Integer division drops an odd last row or column; a side of 1 becomes 0 and gives a picture
    // without samples.
    Bild klein{bild.hoehe / 2, bild.breite / 2, c, {}};
    klein.daten.resize(klein.hoehe * klein.breite * c);
    const std::size_t zeile = bild.breite * c;
    std::uint8_t* ziel = klein.daten.data();
    for (std::size_t y = 0; y < klein.hoehe; ++y) {
        const std::uint8_t* oben = bild.daten.data() + 2 * y * zeile;
        const std::uint8_t* unten = oben + zeile;
        for (std::size_t x = 0; x < klein.breite; ++x) {
            for (std::size_t k = 0; k < c; ++k) {
                // Channels are averaged separately, c samples apart. The sum is at most 4 x 255 +
                // 2 = 1022, and the added 2 rounds halves up: 1, 2, 2, 1 gives 8 / 4 = 2.
                std::size_t links = 2 * x * c + k;
                std::uint16_t summe = static_cast<std::uint16_t>(
                    oben[links] + oben[links + c] + unten[links] + unten[links + c] + 2);
                *ziel++ = static_cast<std::uint8_t>(summe / 4);
            }
        }
    }
    return klein;
}

} // namespace rwt::png
