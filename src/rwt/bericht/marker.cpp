// Markers of a run: the spots as markers, the choice of format and files, the locator list, and
// the text and URL forms the XML formats share.
#include "rwt/bericht/marker.h"

#include "rwt/analyse/anzeige.h"
#include "rwt/basis/speichern.h"
#include "rwt/basis/text.h"
#include "rwt/basis/utf8.h"
#include "rwt/bericht/intern.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/sprache.h"
#include "rwt/timecode/timecode.h"
#include "rwt/video/dateien.h"

#include <algorithm>

namespace rwt::bericht {

using erkennung::Stelle;
using sprache::t;

namespace {

MarkerFarbe farbe(const Stelle& g) {
    const erkennung::Aussehen& aussehen = erkennung::eintrag(g.art).aussehen;
    return g.muster != 0 ? aussehen.marker_im_muster : aussehen.marker;
}

// The count at which the file's first frame stands: its own start timecode, or the timeline
// start read in the file's rate and counting.
std::int64_t anfangszaehlung(const analyse::Stand& e, const std::optional<std::string>& start) {
    const analyse::TimecodeBasis& b = e.tc_basis();
    if (!start) return timecode::in_einem_tag(b.start, b.fps_nominal, b.drop_frame);
    std::string text = *start;
    // "01:00:00:00" on a drop-frame file names the same label as "01:00:00;00".
    if (b.drop_frame && text.size() == 11) text[8] = ';';
    return timecode::in_einem_tag(timecode::tc_zu_frames(text, b.fps_nominal).frames, b.fps_nominal,
                                  b.drop_frame);
}

// The timecode `versatz` frames after a position, counted from `anfang` as the listing counts.
// An end that would pass midnight stays on the day's last frame: a record out before its in is
// refused by the editing programs, and the marker's length is given in frames beside it.
std::string tc_nach(const analyse::Stand& e, std::int64_t anfang, std::int64_t position,
                    std::int64_t versatz) {
    const analyse::TimecodeBasis& b = e.tc_basis();
    const std::int64_t tag = timecode::frames_je_tag(b.fps_nominal, b.drop_frame);
    const std::int64_t hier = timecode::in_einem_tag(
        anfang + timecode::in_einem_tag(e.frame_nr(position), b.fps_nominal, b.drop_frame),
        b.fps_nominal, b.drop_frame);
    return timecode::frames_zu_tc(std::min(hier + versatz, tag - 1), b.fps_nominal, b.drop_frame);
}

// Where the file name of a path begins.
std::size_t name_anfang(std::string_view pfad) {
#ifdef _WIN32
    const std::size_t trenner = pfad.find_last_of("/\\");
#else
    const std::size_t trenner = pfad.rfind('/');
#endif
    return trenner == std::string_view::npos ? 0 : trenner + 1;
}

// marker.edl with number 2 → marker_2.edl; the extension keeps its case as typed.
std::string mit_nummer(const std::string& pfad, std::size_t nummer) {
    const std::size_t punkt = pfad.rfind('.');
    const std::size_t teil =
        punkt == std::string::npos || punkt < name_anfang(pfad) ? pfad.size() : punkt;
    return pfad.substr(0, teil) + "_" + std::to_string(nummer) + pfad.substr(teil);
}

// One field of a tab-separated line: valid UTF-8 without control characters, so that a file name
// or text can never split the line or its fields.
std::string feld(std::string_view roh) {
    return ohne_steuerzeichen(roh);
}

} // namespace

std::string _locatorliste(const analyse::Stand& e, bool standbilder,
                          const std::optional<std::string>& start) {
    std::string text;
    for (const Marker& m : marker_der_datei(e, standbilder, start)) {
        text += feld(NAME) + "\t" + m.tc + "\tV1\t" +
                std::string(erkennung::markerfarbe(m.farbe).locator) + "\t" +
                feld(m.name + ": " + m.kommentar_ascii) + "\t" + std::to_string(m.frames) + "\n";
    }
    return text;
}

std::vector<Marker> marker_der_datei(const analyse::Stand& e, bool standbilder,
                                     const std::optional<std::string>& zeitleisten_start) {
    std::vector<Marker> liste;
    if (!e.messung() || !e.auswertung()) return liste;
    const std::int64_t anfang = anfangszaehlung(e, zeitleisten_start);
    // The causes are planned over the listed spots, as the listing plans them.
    const behebung::Stellenanzeige anzeige = behebung::stellenanzeige(e, standbilder);
    for (const analyse::Anzeigestelle& s : anzeige.stellen) {
        const Stelle& g = s.gruppe;
        Marker m;
        m.nr = s.nummer;
        m.frame = e.frame_nr(g.start);
        // The marker is as long as the spot in the listing and the reports: a jump from its
        // frame on, as many frames as are missing there.
        m.frames = analyse::frames_der_stelle(g);
        m.tc = zeitleisten_start ? tc_nach(e, anfang, g.start, 0) : s.start_tc;
        m.tc_ende = tc_nach(e, anfang, g.start, m.frames);
        m.name = analyse::art_name(g.art) + " " + std::to_string(s.nummer);
        std::vector<std::string> teile;
        if (!s.ursache.empty()) teile.push_back(s.ursache);
        // A deviation measures a repeat; a jump says how much is gone, a flash frame nothing more.
        switch (erkennung::eintrag(g.art).mass) {
        case erkennung::Mass::fehlend:
            teile.push_back(sprache::tn(g.fehlend, "{n} Frame fehlt", "{n} Frames fehlen"));
            break;
        case erkennung::Mass::abweichung:
            teile.push_back(t("Abweichung {wert}", {{"wert", s.abweichung}}));
            break;
        case erkennung::Mass::keines:
            break;
        }
        if (g.bit_identisch) teile.push_back(t("bit-identisch"));
        // The plain-text formats are read in a system code page as often as in UTF-8, so their
        // separator is ASCII; the names stay as they are.
        for (std::size_t i = 0; i < teile.size(); ++i) {
            m.kommentar += (i ? " · " : "") + teile[i];
            m.kommentar_ascii += (i ? " - " : "") + teile[i];
        }
        m.farbe = farbe(g);
        liste.push_back(std::move(m));
    }
    return liste;
}

bool zeitleisten_start_gueltig(std::string_view tc) {
    if (tc.size() != 11 || tc[2] != ':' || tc[5] != ':' || (tc[8] != ':' && tc[8] != ';'))
        return false;
    const int grenzen[] = {24, 60, 60, 60};
    for (std::size_t feld = 0; feld < 4; ++feld) {
        const char a = tc[3 * feld], b = tc[3 * feld + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9') return false;
        if ((a - '0') * 10 + (b - '0') >= grenzen[feld]) return false;
    }
    return true;
}

std::vector<Ausgabedatei> _je_video(const std::string& pfad, const Auftrag& auftrag,
                                    Dateitext text) {
    // An EDL is one timeline and a locator list is placed by timecode alone on whatever is open:
    // two files in one would put their markers on top of each other.
    const bool standbilder = auftrag.einstellungen.standbilder_zeigen;
    std::vector<Ausgabedatei> dateien;
    const std::vector<analyse::StandPtr> staende = intern::staende(auftrag.ergebnisse);
    for (std::size_t i = 0; i < staende.size(); ++i) {
        const analyse::Stand& e = *staende[i];
        if (!e.messung()) continue;
        std::string ziel = staende.size() > 1 ? mit_nummer(pfad, i + 1) : pfad;
        if (!timecode::smpte_rate(e.messung()->info.fps)) {
            dateien.push_back({std::move(ziel),
                               {},
                               t("{fps} fps hat keinen SMPTE-Timecode",
                                 {{"fps", timecode::fps_text(e.messung()->info.fps)}})});
            continue;
        }
        if (!e.auswertung() || e.stellen(standbilder).empty()) {
            dateien.push_back({std::move(ziel), {}, t("keine Stellen")});
            continue;
        }
        dateien.push_back({std::move(ziel), text(e, standbilder, auftrag.zeitleisten_start), {}});
    }
    return dateien;
}

std::string _xml_text(std::string_view roh) {
    // XML 1.0 allows neither control characters but tab and line breaks (which attributes would
    // turn into blanks anyway) nor U+FFFE and U+FFFF.
    std::string text = ohne_steuerzeichen(roh);
    for (std::string_view verboten : {"\xEF\xBF\xBE", "\xEF\xBF\xBF"})
        for (std::size_t i; (i = text.find(verboten)) != std::string::npos;)
            text.replace(i, verboten.size(), "\xEF\xBF\xBD");
    return intern::zeichenreferenzen(text);
}

std::string _datei_url(std::string_view absoluter_pfad) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string pfad(absoluter_pfad);
#ifdef _WIN32
    for (char& c : pfad)
        if (c == '\\') c = '/';
    if (!pfad.starts_with("/")) pfad.insert(0, "/"); // C:/x → /C:/x
#endif
    std::string url = "file://";
    for (const char c : pfad) {
        const auto b = static_cast<unsigned char>(c);
        const bool frei = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                          (b >= '0' && b <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                          c == '/';
#ifdef _WIN32
        if (c == ':') {
            url += c;
            continue;
        }
#endif
        if (frei) {
            url += c;
        } else {
            url += '%';
            url += hex[b >> 4];
            url += hex[b & 15];
        }
    }
    return url;
}

} // namespace rwt::bericht
