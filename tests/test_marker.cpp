// Markers for the editing programs: a small reader per format reads back what is written, so
// every check compares the marker as an editing program would place it with the listing.
#include "hilfen/clip.h"
#include "hilfen/ergebnisse.h"
#include "hilfen/programm.h"
#include "hilfen/sprache_zurueck.h"
#include "hilfen/szenen.h"

#include "rwt/analyse/anzeige.h"
#include "rwt/basis/utf8.h"
#include "rwt/bericht/marker.h"
#include "rwt/timecode/timecode.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;
using namespace rwt;
using bericht::MarkerFarbe;
using testhilfe::gemessen;
using testhilfe::stelle;

namespace {

// The marker files of a run as the program makes them: the format its table names for the
// path's extension, written through bericht::ausgaben.
std::vector<bericht::Ausgabedatei> markerdateien(const std::string& pfad,
                                                 const bericht::Ergebnisse& ergebnisse,
                                                 const erkennung::Einstellungen& einstellungen,
                                                 const std::optional<std::string>& start = {}) {
    const bericht::Ausgabeformat* format =
        bericht::format_nach_endung(pfad, bericht::Gattung::marker);
    if (!format) throw std::invalid_argument("no marker format for " + pfad);
    return bericht::ausgaben(*format, pfad, {ergebnisse, einstellungen, {}, start});
}

// The one marker file of a run of one file.
std::string markertext(const std::string& pfad, const bericht::Ergebnisse& ergebnisse,
                       const erkennung::Einstellungen& einstellungen) {
    const std::vector<bericht::Ausgabedatei> dateien =
        markerdateien(pfad, ergebnisse, einstellungen);
    if (dateien.size() != 1) throw std::logic_error("not one marker file: " + pfad);
    return dateien[0].text;
}

// A marker as read back from a file.
struct Gelesen {
    std::size_t datei = 0;   // which file (sequence, project) of the document, from 0
    std::string tc;          // where the editing program puts it, as a timecode
    std::int64_t frame = -1; // frames from the clip's first frame (-1: the format does not say)
    std::int64_t frames = 0;
    std::string name;
    std::string farbe; // "rot", "gelb", "blau", "lila", "tuerkis"
    std::string kommentar;
};

std::vector<std::string> zeilen(const std::string& text) {
    std::vector<std::string> liste;
    std::istringstream strom(text);
    for (std::string z; std::getline(strom, z);) {
        if (!z.empty() && z.back() == '\r') z.pop_back();
        liste.push_back(z);
    }
    return liste;
}

std::string farbname(std::string_view wort) {
    if (wort == "ResolveColorRed" || wort == "red") return "rot";
    if (wort == "ResolveColorYellow" || wort == "yellow") return "gelb";
    if (wort == "ResolveColorBlue" || wort == "blue") return "blau";
    if (wort == "ResolveColorPurple" || wort == "magenta") return "lila";
    if (wort == "ResolveColorCyan" || wort == "cyan") return "tuerkis";
    return "?" + std::string(wort);
}

std::vector<Gelesen> lies_edl(const std::string& text) {
    std::vector<Gelesen> liste;
    const std::vector<std::string> z = zeilen(text);
    for (std::size_t i = 0; i < z.size(); ++i) {
        const std::string& ereignis = z[i];
        if (ereignis.size() < 3 || !std::isdigit(static_cast<unsigned char>(ereignis[0]))) continue;
        // The fixed columns: source in and out, record in and out.
        EXPECT_EQ(ereignis.size(), 76u) << ereignis;
        EXPECT_EQ(ereignis.substr(3, 26), "  001      V     C        ") << ereignis;
        Gelesen g;
        g.tc = ereignis.substr(53, 11);
        EXPECT_EQ(ereignis.substr(29, 11), g.tc);
        EXPECT_EQ(ereignis.substr(41, 11), ereignis.substr(65, 11));
        EXPECT_LT(i + 1, z.size());
        if (i + 1 >= z.size()) break;
        const std::string& m = z[i + 1];
        // The note first, then the fields, as the editing programs write a marker line.
        const std::size_t c = m.find(" |C:"), n = m.find(" |M:"), d = m.find(" |D:");
        EXPECT_TRUE(c < n && n < d && d != std::string::npos) << m;
        if (!(c < n && n < d && d != std::string::npos)) continue;
        g.kommentar = m.substr(0, c);
        EXPECT_FALSE(!g.kommentar.empty() &&
                     std::isdigit(static_cast<unsigned char>(g.kommentar[0])))
            << m;
        g.farbe = farbname(m.substr(c + 4, n - c - 4));
        g.name = m.substr(n + 4, d - n - 4);
        g.frames = std::stoll(m.substr(d + 4));
        liste.push_back(g);
    }
    return liste;
}

std::vector<Gelesen> lies_locator(const std::string& text) {
    std::vector<Gelesen> liste;
    for (const std::string& z : zeilen(text)) {
        std::vector<std::string> f;
        std::istringstream strom(z);
        for (std::string feld; std::getline(strom, feld, '\t');)
            f.push_back(feld);
        EXPECT_EQ(f.size(), 6u) << z;
        if (f.size() != 6) continue;
        EXPECT_EQ(f[0], "Ruckelwacht");
        EXPECT_EQ(f[2], "V1");
        Gelesen g;
        g.tc = f[1];
        g.farbe = farbname(f[3]);
        const std::size_t doppelpunkt = f[4].find(": ");
        g.name = f[4].substr(0, doppelpunkt);
        g.kommentar = doppelpunkt == std::string::npos ? "" : f[4].substr(doppelpunkt + 2);
        g.frames = std::stoll(f[5]);
        liste.push_back(g);
    }
    return liste;
}

// ---- a small XML reader: enough for what the writers produce ----

std::string entschluesselt(std::string text) {
    const std::pair<std::string, std::string> zeichen[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#x27;", "'"}, {"&amp;", "&"}};
    std::string ergebnis;
    for (std::size_t i = 0; i < text.size();) {
        bool ersetzt = false;
        for (const auto& [ref, roh] : zeichen)
            if (text.compare(i, ref.size(), ref) == 0) {
                ergebnis += roh;
                i += ref.size();
                ersetzt = true;
                break;
            }
        if (!ersetzt) ergebnis += text[i++];
    }
    return ergebnis;
}

// The parts of `text` from each `anfang` to the following `ende`.
std::vector<std::string> bloecke(const std::string& text, const std::string& anfang,
                                 const std::string& ende) {
    std::vector<std::string> liste;
    for (std::size_t a = text.find(anfang); a != std::string::npos; a = text.find(anfang, a + 1)) {
        const std::size_t e = text.find(ende, a);
        if (e == std::string::npos) break;
        liste.push_back(text.substr(a, e + ende.size() - a));
    }
    return liste;
}

std::string element(const std::string& text, const std::string& name) {
    const std::size_t a = text.find("<" + name + ">");
    if (a == std::string::npos) return "?";
    const std::size_t inhalt = a + name.size() + 2;
    return entschluesselt(text.substr(inhalt, text.find("</" + name + ">", inhalt) - inhalt));
}

std::string attribut(const std::string& text, const std::string& name) {
    const std::size_t a = text.find(" " + name + "=\"");
    if (a == std::string::npos) return "";
    const std::size_t wert = a + name.size() + 3;
    return entschluesselt(text.substr(wert, text.find('"', wert) - wert));
}

std::vector<Gelesen> lies_xmeml(const std::string& text) {
    std::vector<Gelesen> liste;
    const std::vector<std::string> sequenzen = bloecke(text, "<sequence ", "</sequence>");
    for (std::size_t i = 0; i < sequenzen.size(); ++i) {
        const std::string& s = sequenzen[i];
        // The sequence's own timecode comes before its media.
        const std::string kopf = s.substr(0, s.find("<media>"));
        const std::string tc = element(kopf, "timecode");
        const std::int64_t basis = std::stoll(element(tc, "timebase"));
        const bool drop = element(tc, "displayformat") == "DF";
        const std::int64_t start = std::stoll(element(tc, "frame"));
        EXPECT_EQ(timecode::frames_zu_tc(start, basis, drop), element(tc, "string"));
        for (const std::string& m :
             bloecke(s.substr(s.find("</media>")), "<marker>", "</marker>")) {
            Gelesen g;
            g.datei = i;
            g.frame = std::stoll(element(m, "in"));
            g.frames = std::stoll(element(m, "out")) - g.frame;
            g.tc = timecode::frames_zu_tc(start + g.frame, basis, drop);
            g.name = element(m, "name");
            g.kommentar = element(m, "comment");
            const std::string rgb =
                element(m, "red") + "," + element(m, "green") + "," + element(m, "blue");
            g.farbe = rgb == "255,0,0"     ? "rot"
                      : rgb == "255,255,0" ? "gelb"
                      : rgb == "0,128,255" ? "blau"
                      : rgb == "128,0,255" ? "lila"
                      : rgb == "0,255,255" ? "tuerkis"
                                           : "?" + rgb;
            liste.push_back(g);
        }
    }
    return liste;
}

// "a/bs" or "0s" as a fraction.
std::pair<std::int64_t, std::int64_t> sekunden(const std::string& zeit) {
    EXPECT_TRUE(zeit.ends_with("s")) << zeit;
    const std::size_t strich = zeit.find('/');
    if (strich == std::string::npos) return {std::stoll(zeit), 1};
    return {std::stoll(zeit.substr(0, strich)), std::stoll(zeit.substr(strich + 1))};
}

// Whole frames in a time at a frame duration; a time between frames fails the test.
std::int64_t in_frames(const std::string& zeit, const std::string& dauer) {
    const auto [z, n] = sekunden(zeit);
    const auto [dz, dn] = sekunden(dauer);
    EXPECT_EQ((z * dn) % (n * dz), 0) << zeit << " / " << dauer;
    return z * dn / (n * dz);
}

std::vector<Gelesen> lies_fcpxml(const std::string& text) {
    std::vector<Gelesen> liste;
    std::map<std::string, std::string> frame_dauer;
    for (const std::string& f : bloecke(text, "<format ", "/>"))
        frame_dauer[attribut(f, "id")] = attribut(f, "frameDuration");
    const std::vector<std::string> projekte = bloecke(text, "<project ", "</project>");
    for (std::size_t i = 0; i < projekte.size(); ++i) {
        const std::string& p = projekte[i];
        const std::string sequenz = p.substr(p.find("<sequence "));
        const std::string dauer = frame_dauer[attribut(sequenz, "format")];
        const auto [dz, dn] = sekunden(dauer);
        const std::int64_t basis = (dn + dz / 2) / dz; // frames of a timecode second
        const bool drop = attribut(sequenz, "tcFormat") == "DF";
        const std::int64_t tc_start = in_frames(attribut(sequenz, "tcStart"), dauer);
        const std::string clip = bloecke(p, "<asset-clip ", ">").at(0);
        const std::int64_t clip_start = in_frames(attribut(clip, "start"), dauer);
        EXPECT_EQ(in_frames(attribut(clip, "offset"), dauer), tc_start);
        for (const std::string& m : bloecke(p, "<marker ", "/>")) {
            Gelesen g;
            g.datei = i;
            // A marker counts in the clip's time; the clip lies at the sequence's start.
            g.frame = in_frames(attribut(m, "start"), dauer) - clip_start;
            g.frames = in_frames(attribut(m, "duration"), dauer);
            g.tc = timecode::frames_zu_tc(tc_start + g.frame, basis, drop);
            g.name = attribut(m, "value");
            g.kommentar = attribut(m, "note");
            g.farbe = attribut(m, "completed") == "0" ? "rot" : "blau";
            liste.push_back(g);
        }
    }
    return liste;
}

std::string farbe(MarkerFarbe f) {
    switch (f) {
    case MarkerFarbe::gelb:
        return "gelb";
    case MarkerFarbe::blau:
        return "blau";
    case MarkerFarbe::lila:
        return "lila";
    case MarkerFarbe::tuerkis:
        return "tuerkis";
    case MarkerFarbe::rot:
        break;
    }
    return "rot";
}

bool xmllint_da() {
    return std::system("xmllint --version >/dev/null 2>&1") == 0;
}

// Whether xmllint finds the file well-formed.
bool wohlgeformt(const std::string& pfad) {
    return std::system(("xmllint --noout '" + pfad + "' 2>/dev/null").c_str()) == 0;
}

std::string ordner(const std::string& name) {
    const std::string pfad = testhilfe::testordner() + "/marker-" + name;
    fs::create_directories(pfad);
    return pfad;
}

void schreibe(const std::string& pfad, const std::string& text) {
    std::ofstream(pfad, std::ios::binary) << text;
}

struct MarkerSprache : testhilfe::SpracheZurueck {};

} // namespace

TEST(Marker, FormatNachEndung) {
    using bericht::Gattung;
    // Path, kind, expected key ("" for none).
    const std::vector<std::tuple<std::string, Gattung, std::string>> faelle = {
        {"a.edl", Gattung::marker, "edl"},   {"a.EDL", Gattung::marker, "edl"},
        {"a.xml", Gattung::marker, "xml"},   {"/x/a.FcpXml", Gattung::marker, "fcpxml"},
        {"a.txt", Gattung::marker, "txt"},   {"a", Gattung::marker, ""},
        {"a.html", Gattung::marker, ""},     {"edl", Gattung::marker, ""},
        {"a.edl.bak", Gattung::marker, ""},  {"a.fcpxmld", Gattung::marker, ""},
        {"r.HTM", Gattung::bericht, "html"}, {"r.html", Gattung::bericht, "html"},
        {"r.csv", Gattung::bericht, "csv"},  {"r.Json", Gattung::bericht, "json"},
        {"r.edl", Gattung::bericht, ""},     {"r.txt", Gattung::bericht, ""},
    };
    for (const auto& [pfad, gattung, schluessel] : faelle) {
        const bericht::Ausgabeformat* f = bericht::format_nach_endung(pfad, gattung);
        EXPECT_EQ(f ? std::string(f->schluessel) : "", schluessel) << pfad;
    }
    // Each extension names one format, whatever the kind, and each format has its writer.
    std::set<std::string_view> endungen;
    for (const bericht::Ausgabeformat& f : bericht::ausgabeformate()) {
        EXPECT_NE(f.schreibe, nullptr) << f.schluessel;
        for (std::string_view e : f.endungen)
            EXPECT_TRUE(e.empty() || endungen.insert(e).second) << e;
    }
    EXPECT_EQ(bericht::endungen_text(Gattung::marker), ".xml, .fcpxml, .edl, .txt");
}

// Every rate and start timecode an editor meets: each marker of every format lands on the
// listing's timecode, across a minute that drops frame numbers and across missing frames.
TEST_F(MarkerSprache, JederMarkerAufDemTimecodeDerListe) {
    sprache::setze("de");
    struct Rate {
        Bruch fps;
        bool drop;
    };
    const Rate raten[] = {{Bruch(25), false},
                          {Bruch(30000, 1001), true},
                          {Bruch(50), false},
                          {Bruch(60000, 1001), true},
                          {Bruch(24000, 1001), false}};
    const std::vector<std::string> starts = {"00:00:00:00", "01:00:00:00", "00:59:59:29"};
    const erkennung::Einstellungen mit_standbildern{"normal", true};

    for (const Rate& rate : raten) {
        for (std::string start : starts) {
            if (rate.drop) start[8] = ';';
            SCOPED_TRACE(std::to_string(rate.fps.zaehler) + "/" + std::to_string(rate.fps.nenner) +
                         " " + start);
            // Spots at the first frames, at the first and the tenth minute, in a pattern and
            // a still; three frames are missing after position 100.
            const std::int64_t minute = timecode::nominal_fps(rate.fps) * 60;
            auto e = gemessen("/filme/clip.mov", 20 * minute,
                              {stelle(0, 1), stelle(3, 4), stelle(minute - 3, minute - 2),
                               stelle(minute - 1, minute, erkennung::Art::doppelt, 0.4, true, 1),
                               stelle(10 * minute - 1, 10 * minute + 1)},
                              {stelle(5 * minute, 5 * minute + 40, erkennung::Art::standbild)},
                              rate.fps);
            e = testhilfe::umgebaut(e, [&](video::Messung& m) {
                m.info.start_tc = start;
                for (std::size_t i = 101; i < m.frame_nr.size(); ++i)
                    m.frame_nr[i] += 3;
            });
            const analyse::StandPtr s = e->stand();
            ASSERT_EQ(s->tc_basis().drop_frame, rate.drop);
            const std::vector<erkennung::Stelle> liste = s->stellen(true);
            const std::vector<bericht::Marker> marker = bericht::marker_der_datei(*s, true);
            ASSERT_EQ(marker.size(), liste.size());
            // The first frame shows the start timecode itself, where its frames field is in range.
            if (timecode::nominal_fps(rate.fps) > 29) {
                EXPECT_EQ(marker[0].tc, start);
            }
            for (std::size_t i = 0; i < liste.size(); ++i) {
                EXPECT_EQ(marker[i].tc, s->tc(liste[i].start));
                EXPECT_EQ(marker[i].frame, s->frame_nr(liste[i].start));
            }

            const bericht::Ergebnisse ergebnisse{e};
            const std::pair<std::string, std::vector<Gelesen>> gelesen[] = {
                {"edl", lies_edl(bericht::als_edl(*s, true))},
                {"xml", lies_xmeml(bericht::als_xmeml(ergebnisse, mit_standbildern))},
                {"fcpxml", lies_fcpxml(bericht::als_fcpxml(ergebnisse, mit_standbildern))},
                {"txt", lies_locator(markertext("/m.txt", ergebnisse, mit_standbildern))}};
            for (const auto& [format, lesung] : gelesen) {
                ASSERT_EQ(lesung.size(), marker.size()) << format;
                for (std::size_t i = 0; i < marker.size(); ++i) {
                    EXPECT_EQ(lesung[i].tc, s->tc(liste[i].start)) << format << " " << i;
                    EXPECT_EQ(lesung[i].frames, liste[i].frames()) << format << " " << i;
                    if (lesung[i].frame >= 0) {
                        EXPECT_EQ(lesung[i].frame, s->frame_nr(liste[i].start)) << format;
                    }
                }
            }
        }
    }
}

TEST_F(MarkerSprache, NameFarbeUndKommentarNachArt) {
    sprache::setze("de");
    auto e = gemessen(
        "/filme/clip.mov", 400,
        {stelle(10, 11, erkennung::Art::doppelt, 0.25, true, 1),
         stelle(50, 52, erkennung::Art::freeze, 1.5), testhilfe::sprung(300, 2, 1),
         testhilfe::blitz(350, 351)},
        {stelle(100, 160, erkennung::Art::standbild), stelle(200, 230, erkennung::Art::schwarz)});
    const analyse::StandPtr s = e->stand();
    std::vector<bericht::Marker> m = bericht::marker_der_datei(*s, true);
    ASSERT_EQ(m.size(), 6u);
    EXPECT_EQ(m[0].name, "Doppelter Frame 1");
    EXPECT_EQ(farbe(m[0].farbe), "gelb");
    EXPECT_TRUE(m[0].kommentar.ends_with(" · Abweichung 0,25 · bit-identisch")) << m[0].kommentar;
    EXPECT_EQ(m[1].name, "Freeze 2");
    EXPECT_EQ(farbe(m[1].farbe), "rot");
    EXPECT_TRUE(m[1].kommentar.ends_with(" · Abweichung 1,5")) << m[1].kommentar;
    EXPECT_EQ(m[1].frames, 3);
    EXPECT_EQ(m[1].tc_ende, "00:00:02:03"); // just after its last frame
    EXPECT_EQ(m[2].name, "Standbild 3");
    EXPECT_EQ(m[3].name, "Schwarzbild 4");
    EXPECT_EQ(farbe(m[2].farbe), "blau");
    EXPECT_EQ(farbe(m[3].farbe), "blau");
    // The comment begins with the probable cause, as the listing names it.
    EXPECT_FALSE(m[2].kommentar.starts_with("Abweichung")) << m[2].kommentar;
    // A jump keeps its colour in a pattern, is as long as the report's spot (the frames missing
    // there, from its frame on) and says how much is gone; a flash frame names its cause alone.
    EXPECT_EQ(m[4].name, "Fehlender Frame 5");
    EXPECT_EQ(farbe(m[4].farbe), "lila");
    EXPECT_EQ(m[4].frames, 2);
    EXPECT_EQ(m[4].tc_ende, "00:00:12:02");
    EXPECT_EQ(m[4].kommentar, "Bilder verloren oder weggetrimmt · 2 Frames fehlen");
    EXPECT_EQ(m[5].name, "Flash-Frame 6");
    EXPECT_EQ(farbe(m[5].farbe), "tuerkis");
    EXPECT_EQ(m[5].frames, 2);
    EXPECT_EQ(m[5].kommentar, "Fremdes Bild zwischen zwei Einstellungen");

    // Without stills listed, the stills are no markers and the spots keep their numbers.
    m = bericht::marker_der_datei(*s, false);
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[1].name, "Freeze 2");

    sprache::setze("en");
    m = bericht::marker_der_datei(*s, true);
    EXPECT_EQ(m[0].name, "Duplicate frame 1");
    EXPECT_TRUE(m[0].kommentar.ends_with(" · Difference 0.25 · bit-identical")) << m[0].kommentar;
    EXPECT_EQ(m[2].name, "Still 3");

    // The same in every format, the comment too.
    const bericht::Ergebnisse ergebnisse{e};
    const erkennung::Einstellungen mit{"normal", true};
    // The plain-text formats join the parts with an ASCII separator.
    const std::pair<std::vector<Gelesen>, bool> lesungen[] = {
        {lies_edl(bericht::als_edl(*s, true)), true},
        {lies_xmeml(bericht::als_xmeml(ergebnisse, mit)), false},
        {lies_fcpxml(bericht::als_fcpxml(ergebnisse, mit)), false},
        {lies_locator(markertext("/m.txt", ergebnisse, mit)), true}};
    EXPECT_EQ(m[0].kommentar_ascii, "Single repeat - Difference 0.25 - bit-identical");
    for (const auto& [lesung, ascii] : lesungen) {
        ASSERT_EQ(lesung.size(), m.size());
        for (std::size_t i = 0; i < m.size(); ++i) {
            EXPECT_EQ(lesung[i].name, m[i].name);
            EXPECT_EQ(lesung[i].kommentar, ascii ? m[i].kommentar_ascii : m[i].kommentar);
        }
    }
}

// Each kind keeps a colour of its own in every format that has colours, as its editing program
// names them; FCPXML knows only to-do markers (red) and plain ones (blue).
TEST_F(MarkerSprache, JedeArtHatIhreFarbeInJedemFormat) {
    sprache::setze("en");
    auto e = gemessen("/filme/clip.mov", 400,
                      {stelle(10, 11), stelle(50, 51, erkennung::Art::doppelt, 0.4, false, 1),
                       testhilfe::sprung(300, 1), testhilfe::blitz(350, 350)},
                      {stelle(100, 160, erkennung::Art::standbild)});
    const std::vector<std::string> erwartet{"rot", "gelb", "blau", "lila", "tuerkis"};
    std::vector<std::string> farben;
    for (const bericht::Marker& m : bericht::marker_der_datei(*e->stand(), true))
        farben.push_back(farbe(m.farbe));
    EXPECT_EQ(farben, erwartet);

    const bericht::Ergebnisse ergebnisse{e};
    const erkennung::Einstellungen mit{"normal", true};
    const std::string xml = bericht::als_xmeml(ergebnisse, mit);
    for (const auto& [format, lesung] :
         {std::pair{"edl", lies_edl(bericht::als_edl(*e->stand(), true))},
          std::pair{"xml", lies_xmeml(xml)},
          std::pair{"txt", lies_locator(markertext("/m.txt", ergebnisse, mit))}}) {
        std::vector<std::string> gelesen;
        for (const Gelesen& g : lesung)
            gelesen.push_back(g.farbe);
        EXPECT_EQ(gelesen, erwartet) << format;
    }
    // Premiere takes its own swatches: red, yellow, blue, purple and cyan.
    std::vector<std::string> swatches;
    for (const std::string& m : bloecke(xml, "<marker>", "</marker>"))
        swatches.push_back(element(m, "pproColor"));
    EXPECT_EQ(swatches, (std::vector<std::string>{"4281740498", "4281049552", "4294741314",
                                                  "4289825711", "4292277273"}));
    std::vector<std::string> fcp;
    for (const Gelesen& g : lies_fcpxml(bericht::als_fcpxml(ergebnisse, mit)))
        fcp.push_back(g.farbe);
    EXPECT_EQ(fcp, (std::vector<std::string>{"rot", "rot", "blau", "rot", "rot"}));
}

// File names may hold anything: the XML stays well-formed and the EDL keeps one event per spot.
TEST_F(MarkerSprache, FeindlicheNamenBleibenWohlgeformt) {
    sprache::setze("de");
    const std::string hier = ordner("feindlich");
    const bericht::Ergebnisse liste{
        gemessen(hier + "/\"zitat\" & <b>\n'zeile'.mov", 100, {stelle(10, 11), stelle(20, 22)}),
        gemessen(hier + "/\xff\xfe kaputt \x01\x1b[31m|M:x.mov", 100, {stelle(30, 31)}),
        testhilfe::unlesbar(hier + "/<weg>.mov", "x")};
    const erkennung::Einstellungen einstellungen;

    const std::string xml = bericht::als_xmeml(liste, einstellungen);
    const std::string fcpxml = bericht::als_fcpxml(liste, einstellungen);
    for (const std::string* text : {&xml, &fcpxml}) {
        EXPECT_EQ(gueltiges_utf8(*text), *text);
        for (const char* roh : {"<b>", "\"zitat\"", "\x01", "\x1b", "<weg>"})
            EXPECT_EQ(text->find(roh), std::string::npos) << roh;
    }
    EXPECT_EQ(lies_xmeml(xml).size(), 3u);
    EXPECT_EQ(lies_fcpxml(fcpxml).size(), 3u);
    // The path is kept byte for byte in the file URL.
    EXPECT_NE(xml.find("/%22zitat%22%20%26%20%3Cb%3E%0A%27zeile%27.mov</pathurl>"),
              std::string::npos);
    EXPECT_NE(fcpxml.find("/%FF%FE%20kaputt%20%01%1B%5B31m%7CM%3Ax.mov\"/>"), std::string::npos);

    ASSERT_TRUE(xmllint_da()) << "xmllint (libxml2-utils) is missing: scripts/einrichten.sh";
    schreibe(hier + "/m.xml", xml);
    schreibe(hier + "/m.fcpxml", fcpxml);
    EXPECT_TRUE(wohlgeformt(hier + "/m.xml"));
    EXPECT_TRUE(wohlgeformt(hier + "/m.fcpxml"));
    // The reader's check is no formality: a broken file is found.
    schreibe(hier + "/kaputt.xml", "<a><b></a>");
    EXPECT_FALSE(wohlgeformt(hier + "/kaputt.xml"));

    // One EDL per measured file, each one event per spot; its title stays one line.
    const std::vector<bericht::Ausgabedatei> edls =
        markerdateien(hier + "/m.edl", liste, einstellungen);
    ASSERT_EQ(edls.size(), 2u);
    EXPECT_EQ(edls[0].pfad, hier + "/m_1.edl");
    EXPECT_EQ(edls[1].pfad, hier + "/m_2.edl");
    EXPECT_EQ(lies_edl(edls[0].text).size(), 2u);
    EXPECT_EQ(lies_edl(edls[1].text).size(), 1u);
    for (const bericht::Ausgabedatei& d : edls) {
        const std::vector<std::string> z = zeilen(d.text);
        ASSERT_GE(z.size(), 2u);
        EXPECT_TRUE(z[0].starts_with("TITLE: ")) << z[0];
        EXPECT_EQ(z[1], "FCM: NON-DROP FRAME");
        EXPECT_EQ(gueltiges_utf8(d.text), d.text);
        // Only the marker lines speak of marker fields.
        for (const std::string& zeile : z)
            if (zeile.find(" |C:") == std::string::npos) {
                EXPECT_EQ(zeile.find("|M:"), std::string::npos) << zeile;
            }
    }
    const std::vector<bericht::Ausgabedatei> locator =
        markerdateien(hier + "/m.txt", liste, einstellungen);
    ASSERT_EQ(locator.size(), 2u);
    EXPECT_EQ(lies_locator(locator[1].text).size(), 1u);
}

// Where the editing programs' own files look different from a plain reading of the formats.
TEST_F(MarkerSprache, WieDieSchnittprogrammeSieSchreiben) {
    sprache::setze("en");
    const erkennung::Einstellungen e{"normal", false};
    // Premiere's red swatch, and every track on and unlocked.
    const bericht::Ergebnisse eine{testhilfe::gemessen("/a/clip.mov", 50, {stelle(10, 11)})};
    const std::string xml = bericht::als_xmeml(eine, e);
    EXPECT_NE(xml.find("<pproColor>4281740498</pproColor>"), std::string::npos);
    EXPECT_NE(xml.find("<track>\n          <enabled>TRUE</enabled>\n          <locked>FALSE</"
                       "locked>"),
              std::string::npos);

    // 12.5 fps: counted in a time base of 25, every frame twice, so no marker drifts.
    const bericht::Ergebnisse halb{
        testhilfe::gemessen("/a/halb.mov", 7500, {stelle(7000, 7001)}, {}, Bruch(25, 2))};
    const std::string xml_halb = bericht::als_xmeml(halb, e);
    EXPECT_NE(xml_halb.find("<timebase>25</timebase>"), std::string::npos);
    EXPECT_EQ(xml_halb.find("<timebase>12</timebase>"), std::string::npos);
    const std::vector<Gelesen> gelesen = lies_xmeml(xml_halb);
    ASSERT_EQ(gelesen.size(), 1u);
    EXPECT_NE(xml_halb.find("<in>14000</in>"), std::string::npos) << xml_halb;
    EXPECT_NE(xml_halb.find("<duration>15000</duration>"), std::string::npos);

    // Same-named files from two cards: projects of their own name in the one event.
    const bericht::Ergebnisse karten{testhilfe::gemessen("/karte1/A001.mp4", 50, {stelle(5, 6)}),
                                     testhilfe::gemessen("/karte2/A001.mp4", 50, {stelle(5, 6)})};
    const std::string fcpxml = bericht::als_fcpxml(karten, e);
    EXPECT_NE(fcpxml.find("<project name=\"karte1/A001.mp4\">"), std::string::npos) << fcpxml;
    EXPECT_NE(fcpxml.find("<project name=\"karte2/A001.mp4\">"), std::string::npos);

    // A marker line: the note first, ASCII-separated; a long title cut at 70 characters with the
    // whole name in a note of its own.
    const std::string lang(120, 'x');
    auto lange = testhilfe::gemessen("/a/" + lang + ".mov", 50, {stelle(10, 11)});
    const std::vector<std::string> z = zeilen(bericht::als_edl(*lange->stand(), false));
    ASSERT_GE(z.size(), 5u);
    EXPECT_EQ(z[0].size(), std::string("TITLE: ").size() + 70) << z[0];
    EXPECT_TRUE(z[0].ends_with("...")) << z[0];
    EXPECT_TRUE(z[4].starts_with("Single repeat - Difference 0.5 - " + lang +
                                 ".mov |C:ResolveColorRed |M:"))
        << z[4];
}

// A spot across midnight: the event ends on the day's last frame, its length stays whole.
TEST_F(MarkerSprache, UeberMitternachtEndetDasEreignisAmLetztenFrameDesTages) {
    sprache::setze("en");
    auto e = testhilfe::umgebaut(testhilfe::gemessen("/a/nacht.mov", 100, {stelle(3, 8)}),
                                 [](video::Messung& m) { m.info.start_tc = "23:59:59:20"; });
    const std::vector<Gelesen> gelesen = lies_edl(bericht::als_edl(*e->stand(), false));
    ASSERT_EQ(gelesen.size(), 1u);
    EXPECT_EQ(gelesen[0].tc, "23:59:59:23");
    EXPECT_EQ(gelesen[0].frames, 6);
    const std::string text = bericht::als_edl(*e->stand(), false);
    EXPECT_NE(text.find("23:59:59:23 23:59:59:24 23:59:59:23 23:59:59:24"), std::string::npos)
        << text;
}

TEST(Marker, EineDateiLaufOhneNummerUndEndungWieGetippt) {
    const bericht::Ergebnisse eine{gemessen("/a.mov", 50, {stelle(10, 11)})};
    auto d = markerdateien("/x/Marker.EDL", eine, {});
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].pfad, "/x/Marker.EDL");
    const bericht::Ergebnisse zwei{gemessen("/a.mov", 50, {}), gemessen("/b.mov", 50, {})};
    EXPECT_EQ(bericht::format_nach_endung("/x.y/Marker", bericht::Gattung::marker), nullptr);
    d = markerdateien("/x.y/m.EDL", zwei, {});
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].pfad, "/x.y/m_2.EDL");
    // A file without spots gets no EDL, only the reason; the numbering stays by its place.
    EXPECT_TRUE(d[0].text.empty());
    EXPECT_EQ(d[0].ausgelassen, "keine Stellen");
    EXPECT_EQ(markerdateien("/x.y/m.xml", zwei, {}).size(), 1u);
}

// Timeline start: EDL and locator markers count from it by the spot's place in the file, at the
// file's own rate and counting; a rate SMPTE timecode cannot count gets no EDL or locator list.
TEST_F(MarkerSprache, ZeitleistenStartUndRatenOhneTimecode) {
    sprache::setze("de");
    struct Fall {
        Bruch fps;
        std::string eigener_start; // the file's own start timecode, empty for none
        std::string start;         // --marker-start
        std::string erwartet;      // the first marker's timecode
    };
    const Fall faelle[] = {
        {Bruch(25), "", "01:00:00:00", "01:00:00:10"},
        {Bruch(25), "10:00:00:00", "01:00:00:00", "01:00:00:10"},
        {Bruch(30000, 1001), "", "01:00:00:00", "01:00:00:10"},
        {Bruch(30000, 1001), "00:10:00;00", "01:00:00:00", "01:00:00;10"},
        {Bruch(24000, 1001), "", "00:59:59:20", "01:00:00:06"},
    };
    for (const Fall& f : faelle) {
        auto e = gemessen("/a/ohne.mov", 100, {stelle(10, 11)}, {}, f.fps);
        if (!f.eigener_start.empty())
            e = testhilfe::umgebaut(e,
                                    [&](video::Messung& m) { m.info.start_tc = f.eigener_start; });
        const bericht::Ergebnisse liste{e};
        for (const char* name : {"/m.edl", "/m.txt"}) {
            const auto d = markerdateien(name, liste, {}, f.start);
            ASSERT_EQ(d.size(), 1u);
            const auto gelesen =
                std::string(name) == "/m.edl" ? lies_edl(d[0].text) : lies_locator(d[0].text);
            ASSERT_EQ(gelesen.size(), 1u) << name;
            EXPECT_EQ(gelesen[0].tc, f.erwartet) << name << " " << f.start;
        }
        // Without the option the file's own timecode stays.
        const auto eigen = lies_edl(markerdateien("/m.edl", liste, {})[0].text);
        ASSERT_EQ(eigen.size(), 1u);
        EXPECT_EQ(eigen[0].tc, e->stand()->tc(10));
    }
    const bericht::Ergebnisse halb{
        gemessen("/a/halb.mov", 100, {stelle(10, 11)}, {}, Bruch(25, 2))};
    for (const char* name : {"/m.edl", "/m.txt"}) {
        const auto d = markerdateien(name, halb, {});
        ASSERT_EQ(d.size(), 1u);
        EXPECT_TRUE(d[0].text.empty());
        EXPECT_EQ(d[0].ausgelassen, "12,5 fps hat keinen SMPTE-Timecode");
    }
    for (const char* gut : {"01:00:00:00", "23:59:59;29", "00:00:00:00"})
        EXPECT_TRUE(bericht::zeitleisten_start_gueltig(gut)) << gut;
    for (const char* schlecht :
         {"24:00:00:00", "1:00:00:00", "01:60:00:00", "01:00:00:60", "01:00:00", "01-00-00-00", ""})
        EXPECT_FALSE(bericht::zeitleisten_start_gueltig(schlecht)) << schlecht;
}

// --- rwt writes the markers after the last file ---

namespace {

// 30000/1001 fps with the start timecode 00:00:59;29, ffv1: frame 30 repeats once, frame 55
// twice; the next frame after the start is 00:01:00;02, since that minute drops two numbers.
std::string ruckelclip(const std::string& hier) {
    const std::string pfad = hier + "/ruckel.mov";
    testhilfe::ClipOptionen o;
    o.breite = 160;
    o.hoehe = 96;
    o.fps = {30000, 1001};
    o.stream_tags = {{"timecode", "00:00:59;29"}};
    av_log_set_level(AV_LOG_ERROR);
    testhilfe::schreibe_clip(pfad, o, 80, [](int i, AVFrame* bild) {
        int quelle = i;
        if (i == 31) quelle = 30;
        if (i == 56 || i == 57) quelle = 55;
        testhilfe::male_kamerafahrt(quelle, bild);
    });
    return pfad;
}

} // namespace

TEST(MarkerDerKommandozeile, RundreiseGegenDenJsonBericht) {
    const std::string hier = ordner("rundreise");
    const std::string clip = ruckelclip(hier);
    const testhilfe::Lauf lauf = testhilfe::rwt_starten(
        {clip, "--json", hier + "/r.json", "--marker", hier + "/m.edl", "--marker", hier + "/m.xml",
         "--marker", hier + "/m.fcpxml", "--marker", hier + "/m.txt"});
    ASSERT_EQ(lauf.code, 1) << lauf.fehler;
    for (const char* datei : {"m.edl", "m.xml", "m.fcpxml", "m.txt"})
        EXPECT_NE(lauf.fehler.find("Marker gespeichert: " + hier + "/" + datei), std::string::npos)
            << lauf.fehler;

    const auto json = nlohmann::json::parse(testhilfe::lies_datei(hier + "/r.json"));
    const auto& freezes = json["dateien"][0]["freezes"];
    ASSERT_EQ(freezes.size(), 2u) << lauf.aus;
    EXPECT_EQ(json["dateien"][0]["video"]["start_tc"], "00:00:59;29");
    const std::pair<std::string, std::vector<Gelesen>> gelesen[] = {
        {"edl", lies_edl(testhilfe::lies_datei(hier + "/m.edl"))},
        {"xml", lies_xmeml(testhilfe::lies_datei(hier + "/m.xml"))},
        {"fcpxml", lies_fcpxml(testhilfe::lies_datei(hier + "/m.fcpxml"))},
        {"txt", lies_locator(testhilfe::lies_datei(hier + "/m.txt"))}};
    for (const auto& [format, lesung] : gelesen) {
        ASSERT_EQ(lesung.size(), freezes.size()) << format;
        for (std::size_t i = 0; i < lesung.size(); ++i) {
            const auto& f = freezes[i];
            EXPECT_EQ(lesung[i].tc, f["start_tc"]) << format;
            EXPECT_EQ(lesung[i].frames, f["frames"]) << format;
            if (lesung[i].frame >= 0) {
                EXPECT_EQ(lesung[i].frame, f["start_frame"]) << format;
            }
            EXPECT_EQ(lesung[i].name,
                      f["art"].get<std::string>() + " " + std::to_string(f["nr"].get<int>()))
                << format;
            EXPECT_EQ(lesung[i].farbe, f["muster"].is_null() ? "rot" : "gelb") << format;
            // The plain-text formats separate with ASCII, the XML formats with a middle dot.
            const std::string trenner = format == "edl" || format == "txt" ? " - " : " · ";
            EXPECT_TRUE(lesung[i].kommentar.starts_with(f["ursache"].get<std::string>() + trenner))
                << format << ": " << lesung[i].kommentar;
        }
    }
    EXPECT_TRUE(wohlgeformt(hier + "/m.xml"));
    EXPECT_TRUE(wohlgeformt(hier + "/m.fcpxml"));
    // The listing shows the same timecodes, counted across the dropped numbers.
    EXPECT_NE(lauf.aus.find(freezes[1]["start_tc"].get<std::string>()), std::string::npos);
    EXPECT_EQ(freezes[0]["start_tc"], "00:01:01;01");
    EXPECT_EQ(freezes[1]["start_tc"], "00:01:01;26");
}

TEST(MarkerDerKommandozeile, UnbekannteEndungUndFehlenderOrdnerVorDerAnalyse) {
    const std::string hier = ordner("fehler");
    const std::string clip = ruckelclip(hier);
    testhilfe::Lauf lauf = testhilfe::rwt_starten({clip, "--marker", hier + "/m.html"});
    EXPECT_EQ(lauf.code, 2);
    EXPECT_EQ(lauf.aus, ""); // nothing analysed
    EXPECT_NE(lauf.fehler.find("Unbekanntes Markerformat: " + hier + "/m.html"), std::string::npos)
        << lauf.fehler;

    lauf = testhilfe::rwt_starten({clip, "--marker", hier + "/fehlt/m.edl"}, "en");
    EXPECT_EQ(lauf.code, 2);
    EXPECT_EQ(lauf.aus, "");
    EXPECT_NE(lauf.fehler.find("The folder for the report does not exist: " + hier + "/fehlt"),
              std::string::npos)
        << lauf.fehler;

    // Two files give two EDLs; one that cannot be written (a folder has its name) is said, the
    // other is written, and the code is 2.
    const std::string zweiter = hier + "/zwei.mov";
    fs::copy_file(clip, zweiter);
    fs::create_directories(hier + "/m_2.edl");
    lauf = testhilfe::rwt_starten({clip, zweiter, "--marker", hier + "/m.edl"}, "en");
    EXPECT_EQ(lauf.code, 2);
    EXPECT_NE(lauf.fehler.find("Markers saved: " + hier + "/m_1.edl"), std::string::npos)
        << lauf.fehler;
    EXPECT_NE(lauf.fehler.find("Markers not saved: " + hier + "/m_2.edl ("), std::string::npos)
        << lauf.fehler;
    EXPECT_EQ(lies_edl(testhilfe::lies_datei(hier + "/m_1.edl")).size(), 2u);
}
