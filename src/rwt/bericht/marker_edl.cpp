// The marker EDL: one CMX 3600 event per spot in the fixed columns, each followed by the marker
// comment line that an editing program reads as a timeline marker, its note in front.
#include "rwt/bericht/marker.h"

#include "rwt/basis/utf8.h"

#include <cstdio>

namespace rwt::bericht {

namespace {

// One line of text for the EDL: no control characters, and no "|", which separates the fields
// of a marker comment line.
std::string einzeilig(std::string_view roh) {
    std::string text = ohne_steuerzeichen(roh);
    for (char& c : text)
        if (c == '|') c = '/';
    return text;
}

// The note of a marker line: one line without "|", and not beginning with a digit, which a
// reader would take for the start of an event.
std::string notiz(std::string_view roh) {
    std::string text = einzeilig(roh);
    if (!text.empty() && text.front() >= '0' && text.front() <= '9') text.insert(0, "- ");
    return text;
}

// The title of the format holds 70 characters; a longer name is cut with an ASCII ellipsis at a
// character boundary.
constexpr std::size_t TITEL_HOECHSTENS = 70;

std::string titel(std::string_view roh) {
    std::string text = einzeilig(roh);
    if (text.size() <= TITEL_HOECHSTENS) return text;
    std::size_t ende = TITEL_HOECHSTENS - 3;
    while (ende > 0 && (static_cast<unsigned char>(text[ende]) & 0xC0) == 0x80)
        --ende;
    return text.substr(0, ende) + "...";
}

} // namespace

std::string als_edl(const analyse::Stand& e, bool standbilder,
                    const std::optional<std::string>& zeitleisten_start) {
    constexpr std::string_view zeilenende = "\r\n";
    const std::string name = einzeilig(e.name());
    const std::string kopf = titel(name);
    std::string text = "TITLE: " + kopf + std::string(zeilenende);
    const bool drop = e.messung() && e.tc_basis().drop_frame;
    text += drop ? "FCM: DROP FRAME" : "FCM: NON-DROP FRAME";
    text += zeilenende;
    std::int64_t ereignis = 0;
    for (const Marker& m : marker_der_datei(e, standbilder, zeitleisten_start)) {
        // Event 1-3, reel 6-13, channel 15-20, transition 21-24, its length 26-28, then source
        // in and out and record in and out from column 30, each 11 wide with one blank between.
        char zeile[160];
        std::snprintf(zeile, sizeof zeile, "%03lld  %-8s %-6s%-4s %3s %s %s %s %s",
                      static_cast<long long>(++ereignis), "001", "V", "C", "", m.tc.c_str(),
                      m.tc_ende.c_str(), m.tc.c_str(), m.tc_ende.c_str());
        text += zeilenende;
        text += zeile;
        text += zeilenende;
        // The marker line as the editing programs write it: the note first, then the fields. A
        // shortened title leaves the whole name to the first note.
        std::string note = m.kommentar_ascii;
        if (ereignis == 1 && kopf != name) note += " - " + name;
        text += notiz(note) + " |C:" + std::string(erkennung::markerfarbe(m.farbe).edl) +
                " |M:" + einzeilig(m.name) + " |D:" + std::to_string(m.frames) +
                std::string(zeilenende);
    }
    return text;
}

} // namespace rwt::bericht
