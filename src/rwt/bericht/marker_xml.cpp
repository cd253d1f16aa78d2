// The two XML marker formats: the older interchange XML (one sequence per file holding the clip,
// with sequence markers) and FCPXML (the asset, a project whose spine holds the clip, and the
// markers on the clip). Every file of the run that has a measurement gets its sequence.
#include "rwt/bericht/marker.h"

#include "rwt/bericht/intern.h"
#include "rwt/produkt/produkt.h"
#include "rwt/timecode/timecode.h"
#include "rwt/video/dateien.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rwt::bericht {

namespace {

// Frames of the clip: up to the last frame number, so that missing frames keep their place.
std::int64_t clip_frames(const analyse::Stand& e) {
    const video::Messung& m = *e.messung();
    return m.frame_nr.empty() ? 0 : m.frame_nr.back() + 1;
}

std::string zahl(std::int64_t wert) {
    return std::to_string(wert);
}

// ---- interchange XML ----

// The older XML counts in whole frames of a whole time base (times 1000/1001 for the NTSC
// rates). A rate that is neither, such as 12.5 fps, is counted in a multiple of its frames that
// is whole (25 for 12.5, every frame twice), so that no marker drifts.
std::int64_t teilung(const analyse::Stand& e) {
    const Bruch& fps = e.messung()->info.fps;
    const analyse::TimecodeBasis& b = e.tc_basis();
    if (fps.nenner <= 1 || fps.zaehler <= 0 || fps == Bruch(b.fps_nominal * 1000, 1001)) return 1;
    return fps.nenner; // a reduced fraction: zaehler / nenner * nenner is whole
}

std::int64_t zeitbasis(const analyse::Stand& e) {
    const std::int64_t k = teilung(e);
    return k == 1 ? e.tc_basis().fps_nominal : e.messung()->info.fps.zaehler;
}

// The rate as the older XML writes it: the whole frames of a timecode second and whether the
// real rate is that times 1000/1001.
std::string rate(const analyse::Stand& e, const std::string& einzug) {
    const analyse::TimecodeBasis& b = e.tc_basis();
    const bool ntsc = e.messung()->info.fps == Bruch(b.fps_nominal * 1000, 1001);
    return einzug + "<rate>\n" + einzug + "  <timebase>" + zahl(zeitbasis(e)) + "</timebase>\n" +
           einzug + "  <ntsc>" + (ntsc ? "TRUE" : "FALSE") + "</ntsc>\n" + einzug + "</rate>\n";
}

std::string xml_timecode(const analyse::Stand& e, const std::string& einzug) {
    const analyse::TimecodeBasis& b = e.tc_basis();
    const std::int64_t k = teilung(e);
    return einzug + "<timecode>\n" + rate(e, einzug + "  ") + einzug + "  <string>" +
           timecode::frames_zu_tc(b.start * k, zeitbasis(e), b.drop_frame) + "</string>\n" +
           einzug + "  <frame>" + zahl(b.start * k) + "</frame>\n" + einzug + "  <displayformat>" +
           (b.drop_frame ? "DF" : "NDF") + "</displayformat>\n" + einzug + "</timecode>\n";
}

std::string xmeml_sequenz(const analyse::Stand& e, std::size_t nummer, bool standbilder) {
    const video::VideoInfo& info = e.messung()->info;
    const std::string n = std::to_string(nummer);
    const std::string name = _xml_text(e.name());
    const std::int64_t k = teilung(e);
    const std::string dauer = zahl(clip_frames(e) * k);
    std::string x;
    x += "  <sequence id=\"sequence-" + n + "\">\n";
    x += "    <name>" + name + "</name>\n";
    x += "    <duration>" + dauer + "</duration>\n";
    x += rate(e, "    ");
    x += xml_timecode(e, "    ");
    x += "    <media>\n      <video>\n        <format>\n          <samplecharacteristics>\n";
    x += rate(e, "            ");
    x += "            <width>" + zahl(info.breite) + "</width>\n";
    x += "            <height>" + zahl(info.hoehe) + "</height>\n";
    x += "          </samplecharacteristics>\n        </format>\n        <track>\n";
    // Every track says whether it is on and locked, as the editing programs' own files do;
    // some importers need both.
    x += "          <enabled>TRUE</enabled>\n          <locked>FALSE</locked>\n";
    x += "          <clipitem id=\"clipitem-" + n + "\">\n";
    x += "            <name>" + name + "</name>\n";
    x += "            <duration>" + dauer + "</duration>\n";
    x += rate(e, "            ");
    x += "            <start>0</start>\n            <end>" + dauer + "</end>\n";
    x += "            <in>0</in>\n            <out>" + dauer + "</out>\n";
    x += "            <file id=\"file-" + n + "\">\n";
    x += "              <name>" + name + "</name>\n";
    x += "              <pathurl>" + _xml_text(_datei_url(video::absoluter_pfad(e.pfad()))) +
         "</pathurl>\n";
    x += rate(e, "              ");
    x += "              <duration>" + dauer + "</duration>\n";
    x += xml_timecode(e, "              ");
    x += "              <media>\n                <video>\n"
         "                  <samplecharacteristics>\n";
    x += "                    <width>" + zahl(info.breite) + "</width>\n";
    x += "                    <height>" + zahl(info.hoehe) + "</height>\n";
    x += "                  </samplecharacteristics>\n                </video>\n"
         "              </media>\n";
    x += "            </file>\n          </clipitem>\n        </track>\n      </video>\n"
         "    </media>\n";
    for (const Marker& m : marker_der_datei(e, standbilder)) {
        const erkennung::Markerfarbnamen& farbe = erkennung::markerfarbe(m.farbe);
        x += "    <marker>\n";
        x += "      <name>" + _xml_text(m.name) + "</name>\n";
        x += "      <comment>" + _xml_text(m.kommentar) + "</comment>\n";
        x += "      <in>" + zahl(m.frame * k) + "</in>\n";
        x += "      <out>" + zahl((m.frame + m.frames) * k) + "</out>\n";
        x += "      <color>\n        <alpha>0</alpha>\n        <red>" + zahl(farbe.rot) +
             "</red>\n        <green>" + zahl(farbe.gruen) + "</green>\n        <blue>" +
             zahl(farbe.blau) + "</blue>\n      </color>\n";
        x += "      <pproColor>" + zahl(farbe.ppro) + "</pproColor>\n";
        x += "    </marker>\n";
    }
    x += "  </sequence>\n";
    return x;
}

// ---- FCPXML ----

// A time of `frames` frames as a rational number of seconds: exact at every rate.
std::string zeit(const analyse::Stand& e, std::int64_t frames) {
    const Bruch& fps = e.messung()->info.fps;
    if (frames == 0) return "0s";
    return zahl(frames * fps.nenner) + "/" + zahl(fps.zaehler) + "s";
}

struct FcpxmlDatei {
    std::string ressourcen;
    std::string projekt;
};

FcpxmlDatei fcpxml_datei(const analyse::Stand& e, std::size_t nummer, bool standbilder,
                         const std::string& projektname) {
    const video::VideoInfo& info = e.messung()->info;
    const analyse::TimecodeBasis& b = e.tc_basis();
    const std::string format_id = "r" + std::to_string(2 * nummer - 1);
    const std::string asset_id = "r" + std::to_string(2 * nummer);
    const std::string name = _xml_text(e.name());
    const std::string start = zeit(e, b.start);
    const std::string dauer = zeit(e, clip_frames(e));
    const std::string tc_format = b.drop_frame ? "DF" : "NDF";

    FcpxmlDatei d;
    d.ressourcen += "    <format id=\"" + format_id + "\" frameDuration=\"" + zeit(e, 1) +
                    "\" width=\"" + zahl(info.breite) + "\" height=\"" + zahl(info.hoehe) +
                    "\"/>\n";
    d.ressourcen += "    <asset id=\"" + asset_id + "\" name=\"" + name + "\" start=\"" + start +
                    "\" duration=\"" + dauer + "\" hasVideo=\"1\" format=\"" + format_id + "\">\n";
    d.ressourcen += "      <media-rep kind=\"original-media\" src=\"" +
                    _xml_text(_datei_url(video::absoluter_pfad(e.pfad()))) + "\"/>\n";
    d.ressourcen += "    </asset>\n";

    d.projekt += "      <project name=\"" + _xml_text(projektname) + "\">\n";
    d.projekt += "        <sequence format=\"" + format_id + "\" duration=\"" + dauer +
                 "\" tcStart=\"" + start + "\" tcFormat=\"" + tc_format + "\">\n";
    d.projekt += "          <spine>\n";
    d.projekt += "            <asset-clip ref=\"" + asset_id + "\" offset=\"" + start +
                 "\" name=\"" + name + "\" start=\"" + start + "\" duration=\"" + dauer +
                 "\" tcFormat=\"" + tc_format + "\">\n";
    for (const Marker& m : marker_der_datei(e, standbilder)) {
        // Markers on a clip count in the clip's own time, which begins at its start timecode.
        // A to-do marker shows red; a plain one blue, the colour of the stills. The format has
        // no other marker colours, so jumps and flash frames are to-dos like every fault.
        d.projekt += "              <marker start=\"" + zeit(e, b.start + m.frame) +
                     "\" duration=\"" + zeit(e, m.frames) + "\" value=\"" + _xml_text(m.name) +
                     "\" note=\"" + _xml_text(m.kommentar) + "\"" +
                     (erkennung::markerfarbe(m.farbe).aufgabe ? " completed=\"0\"" : "") + "/>\n";
    }
    d.projekt += "            </asset-clip>\n          </spine>\n        </sequence>\n";
    d.projekt += "      </project>\n";
    return d;
}

} // namespace

std::string als_xmeml(const Ergebnisse& ergebnisse, const erkennung::Einstellungen& einstellungen) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xmeml>\n"
                    "<xmeml version=\"4\">\n";
    std::size_t nummer = 0;
    for (const analyse::StandPtr& e : intern::staende(ergebnisse))
        if (e->messung()) x += xmeml_sequenz(*e, ++nummer, einstellungen.standbilder_zeigen);
    return x + "</xmeml>\n";
}

std::string als_fcpxml(const Ergebnisse& ergebnisse,
                       const erkennung::Einstellungen& einstellungen) {
    std::string ressourcen;
    std::string projekte;
    std::size_t nummer = 0;
    // Projects of one event need names of their own: camera cards repeat file names.
    std::vector<analyse::StandPtr> staende;
    std::vector<std::string> pfade;
    for (const analyse::StandPtr& e : intern::staende(ergebnisse))
        if (e->messung()) {
            staende.push_back(e);
            pfade.push_back(e->pfad());
        }
    const std::vector<std::string> namen = video::anzeigenamen(pfade);
    for (std::size_t i = 0; i < staende.size(); ++i) {
        const analyse::StandPtr& e = staende[i];
        const FcpxmlDatei d =
            fcpxml_datei(*e, ++nummer, einstellungen.standbilder_zeigen, namen[i]);
        ressourcen += d.ressourcen;
        projekte += d.projekt;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n"
           "<fcpxml version=\"1.9\">\n  <resources>\n" +
           ressourcen + "  </resources>\n  <library>\n    <event name=\"" + _xml_text(NAME) +
           "\">\n" + projekte + "    </event>\n  </library>\n</fcpxml>\n";
}

} // namespace rwt::bericht
