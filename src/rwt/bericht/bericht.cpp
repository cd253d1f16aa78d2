// Report helpers shared by the formats, the CSV report and saving.
#include "rwt/bericht/bericht.h"

#include "rwt/bericht/intern.h"
#include "rwt/sprache/sprache.h"
#include "rwt/timecode/timecode.h"
#include "rwt/video/dateien.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace rwt::bericht {

using erkennung::FreezeGruppe;
using sprache::n_;
using sprache::t;

namespace intern {

std::tm lokal(Zeitpunkt zeitpunkt) {
    std::time_t sekunden = std::chrono::system_clock::to_time_t(zeitpunkt);
    std::tm zeit{};
#ifdef _WIN32
    localtime_s(&zeit, &sekunden);
#else
    localtime_r(&sekunden, &zeit);
#endif
    return zeit;
}

Ursachen::Ursachen(const analyse::DateiErgebnis& e, const std::vector<FreezeGruppe>& stellen)
    : plan_(behebung::fuer_datei(e, stellen)), je_stelle_(behebung::je_stelle(plan_, stellen)) {}

const behebung::Behebung* Ursachen::von(const FreezeGruppe& stelle) const {
    auto it = je_stelle_.find(stelle.start);
    return it == je_stelle_.end() ? nullptr : it->second;
}

} // namespace intern

std::string _zahl(double wert, int stellen) {
    return sprache::dezimal(intern::fest(wert, stellen));
}

std::string _zelle(std::string_view text) {
    constexpr std::string_view formelzeichen = "=+-@\t\r";
    if (!text.empty() && formelzeichen.find(text.front()) != std::string_view::npos)
        return "'" + std::string(text);
    return std::string(text);
}

std::string format_text(const analyse::DateiErgebnis& e) {
    const video::VideoInfo& info = e.messung.value().info;
    std::string codec = info.codec;
    for (char& c : codec)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::string text = std::to_string(info.breite) + "\u00d7" + std::to_string(info.hoehe) + " · " +
                       timecode::fps_text(info.fps) + (info.zeilensprung ? "i" : "p") + " · " +
                       codec;
    if (info.bittiefe > 8) text += " · " + std::to_string(info.bittiefe) + " bit";
    return text;
}

std::string _dauer(const analyse::DateiErgebnis& e) {
    const auto frames = static_cast<std::int64_t>(e.messung.value().anzahl());
    return timecode::frames_zu_tc(frames, e.tc_basis().fps_nominal, false);
}

std::string _einstellungen_text(const erkennung::Einstellungen& einstellungen) {
    std::string standbilder = einstellungen.standbilder_zeigen
                                  ? t("Standbilder werden mit aufgeführt")
                                  : t("Standbilder (Fotos, Grafiken, Schwarzblenden) ausgeblendet");
    return t("Empfindlichkeit: {stufe} · {standbilder}",
             {{"stufe", t(erkennung::empfindlichkeit(einstellungen.empfindlichkeit).titel)},
              {"standbilder", standbilder}});
}

png::Bytes _bericht_vorschau(std::span<const std::uint8_t> daten) {
    std::optional<png::Bild> bild = png::dekodiere(daten);
    if (!bild) return png::Bytes(daten.begin(), daten.end());
    png::Bild halb = png::verkleinere(*bild);
    // A picture of one row or column has nothing left to halve.
    if (halb.breite == 0 || halb.hoehe == 0) return png::Bytes(daten.begin(), daten.end());
    return png::kodiere(halb, 6, true);
}

std::string _maskiere(std::string_view text) {
    std::string ergebnis;
    ergebnis.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            ergebnis += "&amp;";
            break;
        case '<':
            ergebnis += "&lt;";
            break;
        case '>':
            ergebnis += "&gt;";
            break;
        case '"':
            ergebnis += "&quot;";
            break;
        case '\'':
            ergebnis += "&#x27;";
            break;
        default:
            ergebnis += c;
        }
    }
    return ergebnis;
}

std::string _base64(std::span<const std::uint8_t> daten) {
    static constexpr char zeichen[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((daten.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= daten.size(); i += 3) {
        std::uint32_t block = (std::uint32_t{daten[i]} << 16) | (std::uint32_t{daten[i + 1]} << 8) |
                              std::uint32_t{daten[i + 2]};
        text += zeichen[(block >> 18) & 63];
        text += zeichen[(block >> 12) & 63];
        text += zeichen[(block >> 6) & 63];
        text += zeichen[block & 63];
    }
    if (std::size_t rest = daten.size() - i; rest > 0) {
        std::uint32_t block = std::uint32_t{daten[i]} << 16;
        if (rest == 2) block |= std::uint32_t{daten[i + 1]} << 8;
        text += zeichen[(block >> 18) & 63];
        text += zeichen[(block >> 12) & 63];
        text += rest == 2 ? zeichen[(block >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

namespace {

// The column headers of the CSV report, German; translated when written.
constexpr std::array<std::string_view, 15> CSV_SPALTEN{n_("Datei"),
                                                       n_("Ergebnis"),
                                                       n_("Nr"),
                                                       n_("Art"),
                                                       n_("Muster"),
                                                       n_("Start-TC"),
                                                       n_("Ende-TC"),
                                                       n_("Start-Frame"),
                                                       n_("Ende-Frame"),
                                                       n_("Frames"),
                                                       n_("Dauer (s)"),
                                                       n_("Max. Abweichung"),
                                                       n_("Bit-identisch"),
                                                       n_("Ursache (vermutlich)"),
                                                       n_("Pfad")};

class CsvText {
public:
    CsvText() : trenner_(sprache::englisch() ? ',' : ';') { text_ = "\ufeff"; }

    void feld(std::string_view wert) {
        if (!erstes_) text_ += trenner_;
        erstes_ = false;
        if (wert.find_first_of(std::string{trenner_, '"', '\r', '\n'}) == std::string_view::npos) {
            text_ += wert;
            return;
        }
        text_ += '"';
        for (char c : wert) {
            if (c == '"') text_ += '"';
            text_ += c;
        }
        text_ += '"';
    }
    void feld(std::int64_t zahl) { feld(std::to_string(zahl)); }
    void leer(int anzahl) {
        for (int i = 0; i < anzahl; ++i)
            feld("");
    }
    void ende() {
        text_ += "\r\n";
        erstes_ = true;
    }
    std::string text() && { return std::move(text_); }

private:
    char trenner_;
    bool erstes_ = true;
    std::string text_;
};

} // namespace

std::string als_csv(const Ergebnisse& ergebnisse, const erkennung::Einstellungen& einstellungen) {
    CsvText csv;
    for (std::string_view kopf : CSV_SPALTEN)
        csv.feld(t(kopf));
    csv.ende();
    for (const analyse::ErgebnisPtr& e : ergebnisse) {
        const std::string name = _zelle(e->name());
        const std::string ergebnis = _zelle(e->ergebnistext());
        const std::string pfad = _zelle(e->pfad);
        const std::vector<FreezeGruppe> stellen = e->stellen(einstellungen.standbilder_zeigen);
        if (stellen.empty()) {
            csv.feld(name);
            csv.feld(ergebnis);
            csv.leer(12);
            csv.feld(pfad);
            csv.ende();
            continue;
        }
        const intern::Ursachen ursachen(*e, stellen);
        std::int64_t nr = 0;
        for (const FreezeGruppe& g : stellen) {
            const behebung::Behebung* ursache = ursachen.von(g);
            csv.feld(name);
            csv.feld(ergebnis);
            csv.feld(++nr);
            csv.feld(t(g.art));
            csv.feld(g.muster ? std::to_string(g.muster) : "");
            csv.feld(e->tc(g.start));
            csv.feld(e->tc(g.ende));
            csv.feld(e->frame_nr(g.start));
            csv.feld(e->frame_nr(g.ende));
            csv.feld(g.frames());
            csv.feld(_zahl(e->dauer_gruppe(g), 3));
            csv.feld(_zahl(g.abweichung, 2));
            csv.feld(g.bit_identisch ? t("ja") : t("nein"));
            csv.feld(ursache ? _zelle(ursache->titel) : "");
            csv.feld(pfad);
            csv.ende();
        }
    }
    return std::move(csv).text();
}

namespace {

// An open file descriptor, closed on every path.
class Datei {
public:
    explicit Datei(int fd) : fd_(fd) {}
    Datei(const Datei&) = delete;
    Datei& operator=(const Datei&) = delete;
    ~Datei() {
        if (fd_ >= 0) schliesse_still();
    }

    void schreibe(std::string_view text) {
        while (!text.empty()) {
            const std::size_t stueck = std::min<std::size_t>(text.size(), 1u << 30);
#ifdef _WIN32
            int n = ::_write(fd_, text.data(), static_cast<unsigned>(stueck));
#else
            ssize_t n = ::write(fd_, text.data(), stueck);
#endif
            if (n < 0) {
                if (errno == EINTR) continue;
                throw std::system_error(errno, std::generic_category());
            }
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Flushes to the disk and closes; an error of either step is the write's error.
    void schliesse() {
#ifdef _WIN32
        int fehler = ::_commit(fd_) == 0 ? 0 : errno;
#else
        int fehler = ::fsync(fd_) == 0 ? 0 : errno;
#endif
        if (schliesse_still() != 0 && fehler == 0) fehler = errno;
        if (fehler != 0) throw std::system_error(fehler, std::generic_category());
    }

private:
    int schliesse_still() {
        int fd = fd_;
        fd_ = -1;
#ifdef _WIN32
        return ::_close(fd);
#else
        return ::close(fd);
#endif
    }

    int fd_;
};

// Creates a new, hidden file beside the target; its name is the returned path.
std::pair<std::filesystem::path, int> neue_datei(const std::filesystem::path& ordner) {
    std::random_device zufall;
    for (int versuch = 0;; ++versuch) {
        char name[40];
        std::snprintf(name, sizeof name, ".rwt-bericht-%08x.tmp", static_cast<unsigned>(zufall()));
        std::filesystem::path pfad = ordner / name;
#ifdef _WIN32
        int fd = ::_wopen(pfad.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                          _S_IREAD | _S_IWRITE);
#else
        int fd = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
        if (fd >= 0) return {pfad, fd};
        if (errno != EEXIST || versuch >= 100)
            throw std::system_error(errno, std::generic_category());
    }
}

} // namespace

void speichere(const std::string& pfad, const Ergebnisse& ergebnisse,
               const erkennung::Einstellungen& einstellungen) {
    std::string klein = pfad;
    for (char& c : klein)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::size_t punkt = klein.rfind('.');
    const std::string endung = punkt == std::string::npos ? klein : klein.substr(punkt + 1);

    // Built whole before anything is opened: a failure here leaves the disk as it was.
    const std::string text = endung == "csv"    ? als_csv(ergebnisse, einstellungen)
                             : endung == "json" ? als_json(ergebnisse, einstellungen)
                                                : als_html(ergebnisse, einstellungen);

    const std::filesystem::path ziel = video::als_pfad(pfad);
    const std::filesystem::path ordner =
        ziel.has_parent_path() ? ziel.parent_path() : std::filesystem::path(".");
    auto [vorlaeufig, fd] = neue_datei(ordner);
    try {
        Datei datei(fd);
        datei.schreibe(text);
        datei.schliesse();
        // Replaces the target in one step, so a reader never sees half a report.
        std::error_code fehler;
        std::filesystem::rename(vorlaeufig, ziel, fehler);
        if (fehler) throw std::system_error(fehler);
    } catch (...) {
        std::error_code egal;
        std::filesystem::remove(vorlaeufig, egal);
        throw;
    }
}

} // namespace rwt::bericht
