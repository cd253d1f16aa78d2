// Report helpers shared by the formats, and saving a report.
#include "rwt/bericht/bericht.h"

#include "rwt/basis/speichern.h"
#include "rwt/basis/text.h"
#include "rwt/basis/utf8.h"
#include "rwt/bericht/formate.h"
#include "rwt/bericht/intern.h"
#include "rwt/sprache/sprache.h"
#include "rwt/timecode/timecode.h"
#include "rwt/video/dateien.h"

namespace rwt::bericht {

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

std::vector<analyse::StandPtr> staende(const Ergebnisse& ergebnisse) {
    std::vector<analyse::StandPtr> liste;
    liste.reserve(ergebnisse.size());
    for (const analyse::ErgebnisPtr& e : ergebnisse)
        liste.push_back(e->stand());
    return liste;
}

std::string zeichenreferenzen(std::string_view text) {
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

std::string name_html(std::string_view name) {
    return zeichenreferenzen(steuerzeichen_sichtbar(name));
}

std::string uebersprungen_text(const video::UnlesbarerOrdner& ordner) {
    // The same form as the result of a file that cannot be read.
    return t("Fehler: {fehler}", {{"fehler", t("Ordner nicht lesbar, übersprungen ({grund})",
                                               {{"grund", ordner.grund}})}});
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

std::string format_text(const analyse::Stand& e) {
    const video::VideoInfo& info = e.messung()->info;
    std::string codec = info.codec;
    for (char& c : codec)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::string text = std::to_string(info.breite) + "\u00d7" + std::to_string(info.hoehe) + " · " +
                       timecode::fps_text(info.fps) + (info.zeilensprung ? "i" : "p") + " · " +
                       codec;
    if (info.bittiefe > 8) text += " · " + std::to_string(info.bittiefe) + " bit";
    return text;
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

std::string _maskiere(std::string_view roh) {
    // Bytes that are not UTF-8 (file names may hold any) are shown as U+FFFD, control characters
    // and the marks of the writing direction as escapes; the line feeds and tabs of a text of
    // several lines stay.
    return intern::zeichenreferenzen(steuerzeichen_sichtbar(roh, "\n\t"));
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

void speichere(const std::string& pfad, const Ergebnisse& ergebnisse,
               const erkennung::Einstellungen& einstellungen, const Uebersprungen& uebersprungen) {
    const Ausgabeformat* format = format_nach_endung(pfad, Gattung::bericht);
    // Any other extension is a page: it is what a report is asked for by most.
    if (!format) format = ausgabeformate(Gattung::bericht).front();
    // Built whole before anything is opened: a failure here leaves the disk as it was.
    for (const Ausgabedatei& datei :
         ausgaben(*format, pfad, {ergebnisse, einstellungen, uebersprungen}))
        speichere(datei);
}

} // namespace rwt::bericht
