// Whether a file was read as it was written: the frames damaged packets fall on, and whether the
// container's structure says the file was cut off.
#include "rwt/basis/pfad.h"
#include "rwt/video/intern.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>

namespace rwt::video {

std::vector<std::int64_t> _beschaedigte_bilder(const std::vector<std::int64_t>& pakete,
                                               const std::vector<std::int64_t>& beschaedigt) {
    std::vector<std::int64_t> positionen;
    if (pakete.empty() || beschaedigt.empty()) return positionen;
    // The first frame of each packet; packets come out of the decoder reordered.
    std::map<std::int64_t, std::int64_t> erstes_bild;
    for (std::size_t i = 0; i < pakete.size(); ++i)
        erstes_bild.emplace(pakete[i], static_cast<std::int64_t>(i));
    for (const std::int64_t paket : beschaedigt) {
        auto it = erstes_bild.lower_bound(paket);
        positionen.push_back(
            it != erstes_bild.end() ? it->second : static_cast<std::int64_t>(pakete.size()) - 1);
        // Every frame of a packet that gave several (fields, a decoder's repeats) is damaged.
        if (it != erstes_bild.end() && it->first == paket)
            for (std::size_t i = static_cast<std::size_t>(it->second) + 1; i < pakete.size(); ++i)
                if (pakete[i] == paket) positionen.push_back(static_cast<std::int64_t>(i));
    }
    std::sort(positionen.begin(), positionen.end());
    positionen.erase(std::unique(positionen.begin(), positionen.end()), positionen.end());
    return positionen;
}

namespace {

class Leser {
public:
    explicit Leser(const std::string& pfad) : datei_(als_pfad(pfad), std::ios::binary) {
        if (!datei_) return;
        datei_.seekg(0, std::ios::end);
        const std::streamoff ende = datei_.tellg();
        groesse_ = ende > 0 ? static_cast<std::uint64_t>(ende) : 0;
    }
    bool offen() const { return static_cast<bool>(datei_) && groesse_ > 0; }
    std::uint64_t groesse() const { return groesse_; }
    // `n` bytes from `stelle`; false where the file ends before.
    bool lies(std::uint64_t stelle, unsigned char* ziel, std::size_t n) {
        if (stelle > groesse_ || n > groesse_ - stelle) return false;
        datei_.clear();
        datei_.seekg(static_cast<std::streamoff>(stelle));
        datei_.read(reinterpret_cast<char*>(ziel), static_cast<std::streamsize>(n));
        return datei_.gcount() == static_cast<std::streamsize>(n);
    }

private:
    std::ifstream datei_;
    std::uint64_t groesse_ = 0;
};

std::uint64_t big_endian(const unsigned char* b, int n) {
    std::uint64_t wert = 0;
    for (int i = 0; i < n; ++i)
        wert = (wert << 8) | b[i];
    return wert;
}

// QuickTime and MP4: the top-level boxes follow each other to the end of the file; a box that
// reaches beyond it, or a header cut short, is a file that broke off.
bool boxen_abgeschnitten(Leser& leser) {
    constexpr int HOECHSTENS = 1'000'000; // boxes walked before the answer is left open
    std::uint64_t stelle = 0;
    for (int i = 0; i < HOECHSTENS && stelle < leser.groesse(); ++i) {
        std::array<unsigned char, 16> kopf{};
        if (leser.groesse() - stelle < 8) {
            // A rest too short for a header: padding of zeros is harmless.
            const auto rest = static_cast<std::size_t>(leser.groesse() - stelle);
            if (!leser.lies(stelle, kopf.data(), rest)) return false;
            return std::any_of(kopf.begin(), kopf.begin() + static_cast<std::ptrdiff_t>(rest),
                               [](unsigned char b) { return b != 0; });
        }
        if (!leser.lies(stelle, kopf.data(), 8)) return false;
        // Box types are four printable characters (© in Latin-1 in QuickTime); anything else is
        // data this walk does not know, such as a camera's trailer.
        if (!std::all_of(kopf.begin() + 4, kopf.begin() + 8,
                         [](unsigned char b) { return (b >= 0x20 && b < 0x7F) || b == 0xA9; }))
            return false;
        std::uint64_t groesse = big_endian(kopf.data(), 4);
        if (groesse == 0) return false; // the last box runs to the end of the file
        if (groesse == 1) {
            if (!leser.lies(stelle + 8, kopf.data() + 8, 8)) return true;
            groesse = big_endian(kopf.data() + 8, 8);
            if (groesse < 16) return false;
        } else if (groesse < 8) {
            return false; // not a structure this walk can follow
        }
        if (groesse > leser.groesse() - stelle) return true;
        stelle += groesse;
    }
    return false;
}

// An EBML variable-length number at `stelle`: its length in bytes and its value without the
// length marker; nothing where it cannot be read.
struct Vint {
    int laenge = 0;
    std::uint64_t wert = 0;
    bool unbekannt = false; // all value bits set: a size left open by the writer
};

std::optional<Vint> vint(Leser& leser, std::uint64_t stelle) {
    unsigned char b[8];
    if (!leser.lies(stelle, b, 1) || b[0] == 0) return std::nullopt;
    Vint v;
    v.laenge = 1;
    while (!(b[0] & (0x80 >> (v.laenge - 1))))
        ++v.laenge;
    if (!leser.lies(stelle, b, static_cast<std::size_t>(v.laenge))) return std::nullopt;
    v.wert = b[0] & (0xFF >> v.laenge);
    for (int i = 1; i < v.laenge; ++i)
        v.wert = (v.wert << 8) | b[i];
    v.unbekannt = v.wert == (std::uint64_t{1} << (7 * v.laenge)) - 1;
    return v;
}

// Matroska and WebM: the EBML header, then the segment whose size the writer fills in when it
// finishes; a segment that reaches beyond the end of the file broke off.
bool segment_abgeschnitten(Leser& leser) {
    constexpr std::uint64_t EBML = 0x1A45DFA3, SEGMENT = 0x18538067;
    std::uint64_t stelle = 0;
    for (const std::uint64_t erwartet : {EBML, SEGMENT}) {
        unsigned char id[4];
        if (!leser.lies(stelle, id, 4) || big_endian(id, 4) != erwartet) return false;
        const std::optional<Vint> groesse = vint(leser, stelle + 4);
        if (!groesse || groesse->unbekannt) return false;
        const std::uint64_t daten = stelle + 4 + static_cast<std::uint64_t>(groesse->laenge);
        if (daten > leser.groesse() || groesse->wert > leser.groesse() - daten) return true;
        stelle = daten + groesse->wert;
    }
    return false;
}

// MPEG transport streams: packets of 188 bytes (192 with a time stamp in front, 204 with error
// correction behind); a file whose length is no whole number of them ends inside its last one.
bool transport_abgeschnitten(Leser& leser) {
    for (const std::uint64_t paket : {188, 192, 204}) {
        const std::uint64_t sync = paket == 192 ? 4 : 0;
        unsigned char a = 0, b = 0;
        if (leser.groesse() < 2 * paket || !leser.lies(sync, &a, 1) ||
            !leser.lies(sync + paket, &b, 1) || a != 0x47 || b != 0x47)
            continue;
        return leser.groesse() % paket != 0;
    }
    return false;
}

} // namespace

bool _abgeschnitten(const std::string& pfad, std::string_view format) {
    auto ist = [&format](std::string_view name) { return format.find(name) != std::string::npos; };
    const bool mov = ist("mov") || ist("mp4"), mkv = ist("matroska") || ist("webm"),
               ts = format == "mpegts";
    if (!mov && !mkv && !ts) return false;
    Leser leser(pfad);
    if (!leser.offen()) return false;
    if (mov) return boxen_abgeschnitten(leser);
    if (mkv) return segment_abgeschnitten(leser);
    return transport_abgeschnitten(leser);
}

} // namespace rwt::video
