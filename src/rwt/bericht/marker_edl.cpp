// The marker EDL: one CMX 3600 event per spot in the fixed columns, each followed by the marker
// comment line that an editing program reads as a timeline marker, and a note with the comment.
#include "rwt/bericht/marker.h"

#include "rwt/basis/utf8.h"

#include <cstdio>

namespace rwt::bericht {

namespace {

const char* edl_farbe(MarkerFarbe f) {
    switch (f) {
    case MarkerFarbe::gelb:
        return "ResolveColorYellow";
    case MarkerFarbe::blau:
        return "ResolveColorBlue";
    case MarkerFarbe::rot:
        break;
    }
    return "ResolveColorRed";
}

// One line of text for the EDL: no control characters, and no "|", which separates the fields
// of a marker comment line.
std::string einzeilig(std::string_view roh) {
    std::string text = ohne_steuerzeichen(roh);
    for (char& c : text)
        if (c == '|') c = '/';
    return text;
}

} // namespace

std::string als_edl(const analyse::Stand& e, bool standbilder) {
    constexpr std::string_view zeilenende = "\r\n";
    std::string text = "TITLE: " + einzeilig(e.name()) + std::string(zeilenende);
    const bool drop = e.messung() && e.tc_basis().drop_frame;
    text += drop ? "FCM: DROP FRAME" : "FCM: NON-DROP FRAME";
    text += zeilenende;
    std::int64_t ereignis = 0;
    for (const Marker& m : marker_der_datei(e, standbilder)) {
        // Event 1-3, reel 6-13, channel 15-20, transition 21-24, its length 26-28, then source
        // in and out and record in and out from column 30, each 11 wide with one blank between.
        char zeile[160];
        std::snprintf(zeile, sizeof zeile, "%03lld  %-8s %-6s%-4s %3s %s %s %s %s",
                      static_cast<long long>(++ereignis), "001", "V", "C", "", m.tc.c_str(),
                      m.tc_ende.c_str(), m.tc.c_str(), m.tc_ende.c_str());
        text += zeilenende;
        text += zeile;
        text += zeilenende;
        text += " |C:" + std::string(edl_farbe(m.farbe)) + " |M:" + einzeilig(m.name) +
                " |D:" + std::to_string(m.frames) + std::string(zeilenende);
        text += "* " + einzeilig(m.kommentar) + std::string(zeilenende);
    }
    return text;
}

} // namespace rwt::bericht
