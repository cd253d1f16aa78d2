// The remedy texts of every cause and the records built from them.
#include "rwt/behebung/behebung.h"

#include "rwt/analyse/anzeige.h"
#include "rwt/basis/bildraten.h"
#include "rwt/basis/text.h"
#include "rwt/basis/zahlen.h"

#include <utf8proc.h>

#include <algorithm>
#include <cmath>

namespace rwt::behebung {

using analyse::zahl;
using erkennung::Auswertung;
using erkennung::Muster;
using erkennung::Stelle;
using sprache::n_;
using sprache::t;

namespace {

using Platzhalter = std::vector<std::pair<std::string_view, sprache::Wert>>;

// Pattern causes.
constexpr std::string_view SPRUNG =
    n_("Im Schnittprojekt zu {tc} springen (betroffen ist der Bereich {bereich}) und den Clip "
       "dort auswählen; Rechtsklick → Im Projekt anzeigen (Reveal in Project).");

// Used by verdopplung, for a doubling that runs through the whole file. The placeholder names in
// braces must match the keys of the werte list there, in translations as well.
constexpr std::string_view VERDOPPLUNG_TITEL = n_("Verdoppelte Bilder ({quelle} → {ziel} fps)");
constexpr std::string_view VERDOPPLUNG_URSACHE = n_(
    "Jedes Bild steht zweimal da: Material mit {quelle} fps in einer Sequenz bzw. Ausgabe mit "
    "{ziel} fps (z. B. 25p in 50p). Gleichmäßig verdoppelt ruckelt das nicht – es sind nur keine "
    "echten {ziel} Bilder pro Sekunde. Oft ist das so gewollt.");
constexpr std::string_view VERDOPPLUNG_PR2 = n_(
    "Ist {ziel}p nur das Lieferformat, ist nichts zu tun. Darf in {quelle} fps geliefert werden: "
    "Sequenz → Sequenzeinstellungen → Zeitbasis (Timebase) auf {quelle} stellen und so ausgeben.");
// Ends in a colon and a space because verdopplung appends the shared step _OPTISCHER_FLUSS
// directly, with no separator of its own.
constexpr std::string_view VERDOPPLUNG_PR3 = n_("Sind echte {ziel} Bilder pro Sekunde verlangt: ");
constexpr std::string_view VERDOPPLUNG_AE1 =
    n_("Echte {ziel} Bilder pro Sekunde im After-Effects-Projekt: ");

constexpr std::string_view BILDRATE_TITEL = n_("Bildratenwandlung {quelle} → {ziel} fps");
// Chosen when the rounded number of missing pictures is exactly 1.0, as for 24 fps in 25. It is a
// text of its own because the sentence needs the singular.
constexpr std::string_view BILDRATE_URSACHE_EIN = n_(
    "Ein Clip mit {quelle} fps liegt in einer Sequenz mit {ziel} fps – oder wurde so ausgegeben. "
    "Weil dem Material pro Sekunde rund ein Bild fehlt, wiederholt das Schnittprogramm "
    "regelmäßig ein Bild (Frame-Sampling, die Voreinstellung in Premiere Pro und After Effects). "
    "Hier etwa alle {abstand} Frames, im Bereich {bereich}.");
// The plural form, for more than one missing picture per second: 25 fps in 30 gives {anzahl} = 5.
constexpr std::string_view BILDRATE_URSACHE = n_(
    "Ein Clip mit {quelle} fps liegt in einer Sequenz mit {ziel} fps – oder wurde so ausgegeben. "
    "Weil dem Material pro Sekunde rund {anzahl} Bilder fehlen, wiederholt das Schnittprogramm "
    "regelmäßig ein Bild (Frame-Sampling, die Voreinstellung in Premiere Pro und After Effects). "
    "Hier etwa alle {abstand} Frames, im Bereich {bereich}.");
// Less than one picture a second is missing: say how often one is.
constexpr std::string_view BILDRATE_URSACHE_SELTEN = n_(
    "Ein Clip mit {quelle} fps liegt in einer Sequenz mit {ziel} fps – oder wurde so ausgegeben. "
    "Weil dem Material etwa alle {sekunden} Sekunden ein Bild fehlt, wiederholt das "
    "Schnittprogramm regelmäßig ein Bild (Frame-Sampling, die Voreinstellung in Premiere Pro und "
    "After Effects). Hier etwa alle {abstand} Frames, im Bereich {bereich}.");
// Joins the candidate rates inside {quelle}. A measured 24 fps lies within the tolerance of both
// 23.976 and 24, so both are named.
constexpr std::string_view BILDRATE_ODER = n_(" oder ");
// Follows BILDRATE_INTERPRETIEREN directly, which is why that text ends in a space.
constexpr std::string_view BILDRATE_TEMPO =
    n_("Der Clip läuft dabei ca. {prozent} % schneller und wird entsprechend kürzer – Schnitt "
       "und Ton danach prüfen.");
// The leading space separates it from BILDRATE_TEMPO, to which it is appended as it stands.
constexpr std::string_view BILDRATE_PAL =
    n_(" Bei 23,976/24 → 25 fps ist das der im Fernsehen übliche PAL-Speed-up.");
constexpr std::string_view BILDRATE_INTERPRETIEREN = n_(
    "Am saubersten, wenn eine kleine Tempoänderung in Ordnung ist: Rechtsklick auf den Clip im "
    "Projektfenster → Ändern → Filmmaterial interpretieren (Modify → Interpret Footage) → „Diese "
    "Framerate annehmen“ (Assume this frame rate): {ziel}. Jedes Bild erscheint dann genau "
    "einmal, ohne errechnete Zwischenbilder. ");
constexpr std::string_view BILDRATE_LAENGE = n_("Muss die Länge bleiben (Ton, Musik, Sprache): ");
// Also used by _fuer_sprungmuster, where the source rate is the higher one. The wording must
// therefore not say which of the two rates is larger.
constexpr std::string_view BILDRATE_PR2 =
    n_("Bildrate prüfen: Spalte „Medien-Framerate“ (Media Frame Rate) im Projektfenster gegen "
       "Sequenz → Sequenzeinstellungen → Zeitbasis (Timebase). Ein Clip mit {quelle} fps in der "
       "{ziel}-fps-Sequenz bestätigt die Ursache.");
constexpr std::string_view BILDRATE_AE1 = n_(
    "Liegt der Clip in einem After-Effects-Projekt: Footage im Projektfenster auswählen → Datei → "
    "Footage interpretieren → Hauptfootage (File → Interpret Footage → Main) → „Angleichen an "
    "Framerate“ (Conform to frame rate): {ziel}. Wirkung wie in Premiere: jedes Bild genau "
    "einmal, der Clip wird kürzer.");
constexpr std::string_view BILDRATE_AE2 = n_("Länge beibehalten: ");

constexpr std::string_view TEMPO_TITEL = n_("Verlangsamter Clip (ca. {prozent} % Geschwindigkeit)");
// {bilder} is the measured source rate to one decimal and {prozent} that rate as a share of the
// file's. 12.5 different pictures at 25 fps read as 50 %.
constexpr std::string_view TEMPO_URSACHE = n_(
    "Im Bereich {bereich} zeigt das Bild nur rund {bilder} verschiedene Bilder pro Sekunde bei "
    "{ziel} fps – das passt zu keiner üblichen Bildrate. Das spricht für einen verlangsamten Clip "
    "(bei {ziel}-fps-Material etwa {prozent} % Geschwindigkeit) oder für Material mit anderer "
    "Bildrate, das zusätzlich im Tempo geändert wurde. Das Schnittprogramm füllt die fehlende "
    "Zeit, indem es regelmäßig ein Bild wiederholt (Frame-Sampling) – hier etwa alle {abstand} "
    "Frames.");
constexpr std::string_view TEMPO_PR2 = n_(
    "Rechtsklick → Geschwindigkeit/Dauer (Speed/Duration): Steht dort weniger als 100 % – auch "
    "95 % oder 99 % –, ist das die Ursache. Ebenso eine Zeitneuzuordnung (Time Remapping) in den "
    "Effekteinstellungen prüfen.");
constexpr std::string_view TEMPO_PR3 =
    n_("Ungewollt verlangsamt: auf 100 % zurücksetzen und die Länge im Schnitt anpassen.");
// Left open at the end: tempo completes it with _OPTISCHER_FLUSS, just as TEMPO_AE2 is completed
// with _PIXEL_BEWEGUNG.
constexpr std::string_view TEMPO_PR4 = n_("Gewollt (Zeitlupe, Lücke gefüllt): ");
constexpr std::string_view TEMPO_PR5 =
    n_("Außerdem prüfen, ob die Bildrate des Clips zur Sequenz passt (Spalte „Medien-Framerate“ "
       "gegen Sequenz → Sequenzeinstellungen → Zeitbasis).");
constexpr std::string_view TEMPO_AE1 =
    n_("Im After-Effects-Projekt: Ist die Ebene im Tempo geändert (Spalte „Dehnung“/Stretch "
       "nicht 100 % oder Zeitverzerrung aktiv)? Ungewollt → zurücksetzen.");
constexpr std::string_view TEMPO_AE2 = n_("Gewollt: ");

// Spot causes.
constexpr std::string_view SCHWARZ_TITEL = n_("Schwarzbild (meist gewollt)");
constexpr std::string_view SCHWARZ_URSACHE =
    n_("Stehendes Schwarz – meist eine gewollte Schwarzblende oder Schwarz am Anfang bzw. Ende.");
// {ort} is the text of _orte and can hold several timecodes, so the sentence has to read well with
// a list too.
constexpr std::string_view SCHWARZ_PR1 =
    n_("Nur wenn ungewollt: In der Sequenz zu {ort} springen und nach einer Lücke, einem "
       "Schwarzfilm oder einer ausgeblendeten Spur suchen; schließen bzw. durch Material "
       "ersetzen.");
constexpr std::string_view SCHWARZ_AE1 =
    n_("Nur wenn ungewollt: In der Komposition bei {ort} nach einer leeren Stelle (keine Ebene) "
       "oder einer schwarzen Ebene suchen.");

constexpr std::string_view STANDBILD_TITEL = n_("Standbild (meist gewollt)");
constexpr std::string_view STANDBILD_URSACHE = n_(
    "Das Bild steht über mehrere Frames: ein Foto, eine stehende Grafik, eine ruhige Einstellung "
    "oder ein gesetztes Frame-Haltesegment. Meist gewollt – ein Fehler nur, wenn hier eigentlich "
    "Bewegung sein sollte.");
constexpr std::string_view STANDBILD_PR1 =
    n_("Nur wenn ungewollt: In der Sequenz zu {ort} springen und prüfen, ob dort ein "
       "Frame-Haltesegment (Frame Hold) oder ein Standbild liegt.");
constexpr std::string_view STANDBILD_PR2 =
    n_("Durch das laufende Originalmaterial ersetzen: Clip mit „Übereinstimmender Frame“ (Match "
       "Frame, Taste F) im Quellmonitor öffnen, passenden Bereich markieren und über die Stelle "
       "legen (Überschreiben).");
constexpr std::string_view STANDBILD_AE1 =
    n_("Nur wenn ungewollt: Ebene prüfen – „Frame fixieren“ (Ebene → Zeit → Frame fixieren / "
       "Freeze Frame) oder Halte-Keyframes in der Zeitverzerrung? Entfernen bzw. "
       "Originalmaterial einsetzen.");

constexpr std::string_view SCHNITT_TITEL_ANFANG = n_("Wiederholung am Anfang einer Einstellung");
constexpr std::string_view SCHNITT_TITEL_ENDE = n_("Wiederholung am Ende einer Einstellung");
// Only the first sentence of the cause; _fuer_stelle appends SCHNITT_URSACHE, which is common to
// both sides and brings its own leading space.
constexpr std::string_view SCHNITT_URSACHE_ANFANG =
    n_("Ein Bild am Anfang der Einstellung steht doppelt.");
constexpr std::string_view SCHNITT_URSACHE_ENDE =
    n_("Ein Bild am Ende der Einstellung steht doppelt.");
constexpr std::string_view SCHNITT_URSACHE = n_(
    " Typisch: Das Material ist dort zu Ende – ein Clip oder eine Blende braucht mehr Bilder, als "
    "die Quelle hat, und Premiere füllt mit wiederholten Frames (in der Zeitleiste an "
    "schraffierten Übergängen zu erkennen). Auch ein Frame-Haltesegment oder ein um ein Bild "
    "verrutschter Schnitt kann dahinterstecken.");
constexpr std::string_view SCHNITT_PR1 =
    n_("In der Sequenz zu {ort} springen und den Schnitt Frame für Frame ansehen (Pfeiltasten).");
constexpr std::string_view SCHNITT_PR2 = n_(
    "Übergang mit schraffierten Diagonalen: Er nutzt wiederholte Frames. Übergang verkürzen oder "
    "verschieben (Ausrichtung „Beginnt am Schnitt“ bzw. „Endet am Schnitt“ – Start/End at Cut), "
    "damit er nur vorhandenes Material nutzt.");
// The step on trimming comes once for each side because the clip is shortened at a different end;
// the two steps before it serve both sides.
constexpr std::string_view SCHNITT_PR3_ANFANG =
    n_("Sonst den Clip am Anfang um die wiederholten Frames kürzen (Trimmen) bzw. ein "
       "Frame-Haltesegment (Frame Hold) entfernen.");
constexpr std::string_view SCHNITT_PR3_ENDE =
    n_("Sonst den Clip am Ende um die wiederholten Frames kürzen (Trimmen) bzw. ein "
       "Frame-Haltesegment (Frame Hold) entfernen.");
constexpr std::string_view SCHNITT_AE1_ANFANG =
    n_("Im After-Effects-Projekt: Ebene am Anfang um die wiederholten Frames kürzen – In-Punkt "
       "verschieben (Alt+[, Mac: Wahltaste+[).");
constexpr std::string_view SCHNITT_AE1_ENDE =
    n_("Im After-Effects-Projekt: Ebene am Ende um die wiederholten Frames kürzen – Out-Punkt "
       "verschieben (Alt+], Mac: Wahltaste+]).");

constexpr std::string_view EINZELN_TITEL = n_("Einzelne Wiederholung");
constexpr std::string_view EINZELN_URSACHE = n_(
    "Ein Bild wiederholt sich einmalig, ohne Regelmäßigkeit. Häufige Ursachen: Aufnahme mit "
    "variabler Bildrate (Smartphone, Bildschirmaufnahme, Webcam), bei Aufnahme oder Überspielung "
    "verlorene Bilder (Dropped Frames) oder eine Tempoänderung bzw. Zeitneuzuordnung im Schnitt.");
constexpr std::string_view EINZELN_PR1 =
    n_("In der Sequenz zu {ort} springen und den Clip auswählen. Mit „Übereinstimmender Frame“ "
       "(Match Frame, Taste F) im Quellmonitor öffnen und Frame für Frame prüfen, ob die "
       "Wiederholung schon im Quellmaterial steckt.");
// Breaks off in mid-sentence; fortgesetzt joins _OPTISCHER_FLUSS to it. The partial freeze uses
// the same text, so a change here shows in both records.
constexpr std::string_view EINZELN_PR2 =
    n_("Steckt sie im Schnitt (Geschwindigkeit/Dauer nicht 100 %, Zeitneuzuordnung, "
       "Frame-Haltesegment): korrigieren bzw. ");
constexpr std::string_view EINZELN_PR3 = n_(
    "Steckt sie im Quellmaterial: Material mit variabler Bildrate vor dem Schnitt in eine feste "
    "Bildrate umwandeln (z. B. Adobe Media Encoder) und den Clip ersetzen. Bereits fehlende "
    "Bilder kann Premiere nicht ersetzen – dafür After Effects nutzen (Ausdruck). Notlösung: den "
    "doppelten Frame mit der Rasierklinge (C) herausschneiden und mit Bearbeiten → Löschen und "
    "Lücke schließen (Ripple Delete) entfernen; die Einstellung wird dadurch kürzer.");

constexpr std::string_view TEILWEISE_TITEL =
    n_("Teilweiser Freeze: Das Material unter den Grafiken wiederholt sich");
// Here the picture under the graphics repeats while the graphics run on. That is why the steps of
// this kind point to the clip below and leave the finished file alone.
constexpr std::string_view TEILWEISE_URSACHE = n_(
    "Das Bild unter den Grafiken (Bauchbinde, Laufschrift, Logo, Bild im Bild) steht für ein oder "
    "zwei Frames, während die Grafiken weiterlaufen. Die Wiederholung steckt also im Clip "
    "darunter: eine Tempoänderung oder Zeitneuzuordnung dieses Clips, ein Frame-Haltesegment oder "
    "schon das Quellmaterial (variable Bildrate, verlorene Bilder).");
constexpr std::string_view TEILWEISE_PR1 =
    n_("In der Sequenz zu {ort} springen und den Clip unter den Grafiken auswählen (die Spuren "
       "der Grafiken dafür kurz ausblenden). Mit „Übereinstimmender Frame“ (Match Frame, Taste F) "
       "im Quellmonitor öffnen und Frame für Frame prüfen, ob die Wiederholung schon im "
       "Quellmaterial steckt.");
constexpr std::string_view TEILWEISE_PR3 =
    n_("Steckt sie im Quellmaterial: Material mit variabler Bildrate vor dem Schnitt in eine "
       "feste Bildrate umwandeln (z. B. Adobe Media Encoder) und den Clip ersetzen, oder die "
       "Stelle mit anderem Material überdecken.");
constexpr std::string_view TEILWEISE_AE1 =
    n_("Im After-Effects-Projekt die Ebene unter den Grafiken prüfen: Ist sie im Tempo geändert "
       "(Spalte „Dehnung“/Stretch nicht 100 %, Zeitverzerrung aktiv) oder ein Frame fixiert? "
       "Ungewollt → zurücksetzen. Gewollt: ");
// Takes the place of the five repair steps, which fuer_art leaves out for this kind. The text
// itself gives the reader the reason.
constexpr std::string_view TEILWEISE_AE2 =
    n_("Der Ausdruck für die Zeitverzerrung hilft hier nicht: Auf die fertige Datei angewandt, "
       "würde er auch die Grafiken darüber neu berechnen und an dieser Stelle ruckeln lassen. Die "
       "Wiederholung im Projekt beheben und neu ausgeben.");

constexpr std::string_view FEHLEND_TITEL = n_("Bilder verloren oder weggetrimmt");
constexpr std::string_view FEHLEND_URSACHE =
    n_("Im laufenden Bild fehlen ein oder zwei Frames, das Bild springt. Häufige Ursachen: bei der "
       "Aufnahme verlorene Bilder (das Aufnahmegerät kam nicht mit: Bildschirmaufnahmen, "
       "Smartphones, langsame Speicherkarten) oder ein Frame, der beim Schnitt aus einer "
       "durchgehenden Einstellung herausgetrimmt wurde.");
constexpr std::string_view FEHLEND_PR1 =
    n_("In der Sequenz zu {ort} springen und die Stelle Frame für Frame ansehen (Pfeiltasten): "
       "Liegt dort ein Schnitt mitten in einer durchgehenden Einstellung?");
constexpr std::string_view FEHLEND_PR2 =
    n_("Ist es ein Schnitt, wurde dort zu viel weggetrimmt: das Trimmen rückgängig machen bzw. "
       "den Clip am Schnitt mit dem Trimmwerkzeug wieder um die fehlenden Frames verlängern.");
// The example in the text works out as follows: 5 frames at 83.33 % speed last 5 / 0.8333 = 6
// frames and so cover one missing frame. For two missing frames it would be 5 / 7, about 71.43 %.
constexpr std::string_view FEHLEND_PR3 =
    n_("Fehlt der Frame schon im Material: die Lücke mit errechneten Bildern füllen. Die etwa fünf "
       "Frames vor der Stelle mit der Rasierklinge (C) abtrennen und über Geschwindigkeit/Dauer "
       "(Speed/Duration) mit „Ripple Edit, Shifting Trailing Clips“ so verlangsamen, dass sie die "
       "fehlenden Frames mit abdecken (z. B. 5 Frames auf 83,33 % für einen fehlenden Frame), dann "
       "für dieses Stück: ");
constexpr std::string_view FEHLEND_PR4 =
    n_("Hat die Quelle die Bilder noch (verloren erst bei einer Ausgabe oder Umwandlung): aus dem "
       "Original in seiner echten Bildrate neu ausgeben bzw. neu umwandeln und den Clip "
       "ersetzen.");
constexpr std::string_view FEHLEND_AE1 = n_(
    "Im After-Effects-Projekt: Zeitverzerrung der Ebene aktivieren und um die Stelle Keyframes so "
    "setzen, dass die Frames davor etwas langsamer laufen und die fehlende Zeit überbrücken; "
    "dann ");
// Shared with _fuer_sprungmuster, since dropped frames rule out the expression there for the same
// reason. The wording has to fit a single jump and a regular pattern.
constexpr std::string_view FEHLEND_AE2 =
    n_("Der Ausdruck für die Zeitverzerrung hilft hier nicht: Er ersetzt nur doppelte Frames "
       "und lässt diese Stelle aus, denn einen Frame einzufügen würde die Länge ändern.");

constexpr std::string_view SPRUNGMUSTER_TITEL =
    n_("Bildratenwandlung durch Weglassen ({quelle} → {ziel} fps)");
// The counterpart of BILDRATE_URSACHE: here {abstand} is the spacing of the missing pictures, not
// of the repeated ones.
constexpr std::string_view SPRUNGMUSTER_URSACHE = n_(
    "Die Bildrate wurde verringert, indem regelmäßig Bilder weggelassen wurden (z. B. 30 → 25 oder "
    "60 → 50 fps): Material mit {quelle} fps in einer Sequenz bzw. Ausgabe mit {ziel} fps. Hier "
    "fehlt etwa alle {abstand} Frames ein Bild, im Bereich {bereich} – die Bewegung ruckelt "
    "gleichmäßig.");
constexpr std::string_view SPRUNGMUSTER_PR3 =
    n_("Darf in {quelle} fps geliefert werden: Sequenz → Sequenzeinstellungen → Zeitbasis "
       "(Timebase) auf {quelle} stellen und so ausgeben – dann erscheint jedes Bild.");
constexpr std::string_view SPRUNGMUSTER_PR4 =
    n_("Müssen es {ziel} fps sein: Clip in der Sequenz auswählen → Clip → Videooptionen → "
       "Zeitinterpolation (Clip → Video Options → Time Interpolation) → „Optischer Fluss“ (Optical "
       "Flow) oder „Frame-Überblendung“ (Frame Blending). Premiere errechnet dann die Bilder der "
       "Sequenz aus ihren Nachbarn, statt Bilder wegzulassen.");
// Showing each source picture once at the lower rate slows the clip down: 30 fps material taken as
// 25 runs at 25 / 30 = 83.3 % speed.
constexpr std::string_view SPRUNGMUSTER_PR5 = n_(
    "Ohne Ton oder wenn Zeitlupe passt: Rechtsklick auf den Clip im Projektfenster → Ändern → "
    "Filmmaterial interpretieren (Modify → Interpret Footage) → „Diese Framerate annehmen“ "
    "(Assume this frame rate): {ziel}. Jedes Bild erscheint dann genau einmal, der Clip läuft mit "
    "ca. {prozent} % Geschwindigkeit und wird länger.");
constexpr std::string_view SPRUNGMUSTER_AE1 = n_(
    "Liegt der Clip in einem After-Effects-Projekt: Footage im Projektfenster auswählen → Datei → "
    "Footage interpretieren → Hauptfootage (File → Interpret Footage → Main) → „Angleichen an "
    "Framerate“ (Conform to frame rate) prüfen: Dort gehört die echte Rate des Materials hin "
    "({quelle}). Damit jedes Bild erscheint, die Komposition auf {quelle} fps stellen "
    "(Komposition → Kompositionseinstellungen).");
constexpr std::string_view SPRUNGMUSTER_AE2 = n_("Bleibt die Komposition bei {ziel} fps: ");

constexpr std::string_view BLITZ_TITEL = n_("Fremdes Bild zwischen zwei Einstellungen");
// Covers a leftover of a clip as well as a black or white picture, so the steps of this kind first
// have the reader look for a clip one or two frames long.
constexpr std::string_view BLITZ_URSACHE =
    n_("Ein oder zwei Frames gehören zu keiner der beiden Einstellungen: ein Rest eines "
       "getrimmten Clips in der Zeitleiste oder ein schwarzes bzw. weißes Bild zwischen den "
       "Einstellungen.");
constexpr std::string_view BLITZ_PR1 =
    n_("In der Sequenz zu {ort} springen und weit einzoomen: Zwischen den beiden Einstellungen "
       "liegt ein Clip von ein bis zwei Frames, oft auch auf einer höheren Spur.");
constexpr std::string_view BLITZ_PR2 =
    n_("Diesen Clip auswählen und mit Bearbeiten → Löschen und Lücke schließen (Ripple Delete) "
       "entfernen – oder, wenn die Länge bleiben muss, löschen und die Nachbareinstellung mit dem "
       "Trimmwerkzeug über die Lücke verlängern.");
constexpr std::string_view BLITZ_AE1 =
    n_("Im After-Effects-Projekt: In der Komposition zu {ort} gehen und die Ebene von ein bis zwei "
       "Frames zwischen den beiden Einstellungen suchen (oder eine Ebene, deren In- oder Out-Punkt "
       "ein bis zwei Frames zu weit reicht); löschen bzw. kürzen und die Nachbarebene verlängern.");
// As with the jumps, the reader is told why the expression does not help, because this record
// carries no repair steps for the finished file.
constexpr std::string_view BLITZ_AE2 =
    n_("Der Ausdruck für die Zeitverzerrung hilft hier nicht: Er ersetzt nur doppelte Frames "
       "und lässt diese Stelle aus.");

constexpr std::string_view SCHADEN_TITEL = n_("Beschädigte Daten in der Datei");
// Tells the reader that the apparent repeats, gaps or foreign frames come from the damage. This
// matches plan, which tests for damage before it looks at patterns or kinds.
constexpr std::string_view SCHADEN_URSACHE =
    n_("Der Decoder meldet hier beschädigte Daten und hat das Bild notdürftig ergänzt: Was wie "
       "ein doppelter, fehlender oder fremder Frame aussieht, stammt aus dem Schaden der Datei, "
       "nicht aus dem Schnitt. Meist ist ein Export oder eine Kopie abgebrochen oder fehlerhaft.");
constexpr std::string_view SCHADEN_PR1 =
    n_("In der Sequenz ist an dieser Stelle ({ort}) nichts zu reparieren: die Sequenz erneut "
       "exportieren (Datei → Exportieren → Medien, File → Export → Media) und dabei auf freien "
       "Speicherplatz am Ziel achten. Wurde die Datei nur kopiert, die Kopie von der Quelle "
       "wiederholen.");
// The only compositing step of this cause. It warns against the expression, and _fuer_schaden
// accordingly leaves out the steps that mit_ae_datei would add.
constexpr std::string_view SCHADEN_AE1 =
    n_("Den Ausdruck für die Zeitverzerrung hier nicht verwenden: Er würde die beschädigten "
       "Bilder weiterverarbeiten. Die Komposition erneut ausgeben (Datei → Exportieren → Zur "
       "Adobe Media Encoder-Warteschlange hinzufügen) bzw. die Datei erneut kopieren.");

// A step joined to the end of another that continues its sentence ("… correct it, or select
// …"). English starts it in lower case; German keeps the capital, because the shared steps
// begin with a noun ("Clip", "Ebene"), which German always capitalises.
std::string fortgesetzt(std::string anfang, std::string schritt) {
    // Only the first letter changes, so names later in the step keep their capitals. The caller's
    // first part must already end in a space, since none is inserted.
    if (sprache::englisch()) schritt = _klein_anfang(schritt);
    return anfang + schritt;
}

// The After Effects steps of a cause followed by the five repair steps.
std::vector<std::string> mit_ae_datei(std::vector<std::string> schritte) {
    // _ae_datei returns a fresh vector that lives until the loop ends, so its strings can be moved
    // out. The steps of the cause stay in front, and the repair steps follow in their own order.
    for (std::string& schritt : _ae_datei())
        schritte.push_back(std::move(schritt));
    return schritte;
}

// Builds the record for a file doubled throughout, such as 25 fps in 50. The first editing step
// arrives ready-made as sprung, because only _fuer_muster knows the timecodes. The lists of spots
// and timecodes stay empty until plan fills them.
Behebung verdopplung(const Muster& mu, const std::string& ziel, std::string sprung) {
    // Rounding to three decimals lets _fps_text recognise a measured rate: its table has keys such
    // as 23.976, which are compared exactly.
    const Platzhalter werte{{"quelle", _fps_text(gerundet(mu.quell_fps, 3))}, {"ziel", ziel}};
    return {"verdopplung",
            t(VERDOPPLUNG_TITEL, werte),
            t(VERDOPPLUNG_URSACHE, werte),
            {std::move(sprung), t(VERDOPPLUNG_PR2, werte),
             t(VERDOPPLUNG_PR3, werte) + t(_OPTISCHER_FLUSS), t(_NEU_AUSGEBEN)},
            mit_ae_datei({t(VERDOPPLUNG_AE1, werte) + t(_PIXEL_BEWEGUNG)}),
            {},
            {}};
}

// Builds the record for a lower source rate brought up to the file's by repeating pictures.
// kandidaten must not be empty: it supplies the rates named in {quelle}. The figures are worked
// out from the measured rate mu.quell_fps instead, so they do not depend on which candidate is
// right.
Behebung bildrate(const Muster& mu, double fps, const std::vector<double>& kandidaten,
                  const std::string& ziel, const std::string& bereich, std::string sprung) {
    std::string quelle;
    for (double rate : kandidaten) {
        if (!quelle.empty()) quelle += t(BILDRATE_ODER);
        quelle += _fps_text(rate);
    }
    // How much faster the clip runs when each picture is shown once: 24 fps taken as 25 gives 25 /
    // 24 - 1, about 4.2 %.
    double prozent = (fps / mu.quell_fps - 1.0) * 100.0;
    // The rounding also makes the later comparison with 1.0 work: 25 - 23.976 = 1.024 becomes 1.0
    // and gets the singular text.
    double anzahl = gerundet(fps - mu.quell_fps, 1);
    // Seconds per missing picture; a source rate at or above the file's own leaves only the
    // spacing of the repeats to go by.
    double sekunden = fps > mu.quell_fps ? 1.0 / (fps - mu.quell_fps) : mu.abstand / fps;
    // From ten seconds up a decimal adds nothing. 29.97 fps in 30 lacks 0.03 pictures per second,
    // which is one every 33.4 seconds and is shown as 33.
    sekunden = sekunden >= 10.0 ? ganz_gerundet(sekunden) : gerundet(sekunden, 1);
    // One list of values serves the texts of this record; each text names only the placeholders it
    // needs.
    const Platzhalter werte{{"quelle", quelle},
                            {"ziel", ziel},
                            {"bereich", bereich},
                            {"abstand", zahl(gerundet(mu.abstand, 1))},
                            {"anzahl", zahl(anzahl)},
                            {"sekunden", zahl(sekunden)},
                            {"prozent", zahl(gerundet(prozent, 1))}};

    std::string tempo = t(BILDRATE_TEMPO, werte);
    // The exact comparisons hold because the candidates come from STANDARDRATEN, whose values are
    // already rounded to three decimals. A single other candidate is enough to drop the PAL
    // remark.
    bool pal = fps == 25.0 && std::all_of(kandidaten.begin(), kandidaten.end(),
                                          [](double r) { return r == 23.976 || r == 24.0; });
    if (pal) tempo += t(BILDRATE_PAL);
    // The tempo remark, with the PAL sentence if there is one, becomes part of this step, so the
    // reader sees the cost of the remedy next to it.
    std::string interpretieren = t(BILDRATE_INTERPRETIEREN, werte) + tempo;
    std::string laenge = t(BILDRATE_LAENGE) + t(_OPTISCHER_FLUSS);
    // A small speed-up is best taken as it is; a large one changes the edit too much, and from
    // half again as fast (a 2:3 cadence) taking it as it is no longer a remedy at all.
    bool klein = prozent <= 5.0;
    std::vector<std::string> premiere{std::move(sprung), t(BILDRATE_PR2, werte)};
    if (prozent >= 50.0) {
        premiere.push_back(std::move(laenge));
    } else {
        // Both remedies are offered and only their order changes. 24 in 25 fps is 4.2 % faster, so
        // reinterpreting the clip comes first; 25 in 30 is 20 % faster, so keeping the length
        // comes first. 24 in 60 would be 150 % faster and has already taken the branch above.
        premiere.push_back(klein ? interpretieren : laenge);
        premiere.push_back(klein ? laenge : interpretieren);
    }
    premiere.push_back(t(_NEU_AUSGEBEN));
    // Decided on the rounded count: 1.0 takes the singular text and 5.0 the plural. 29.97 in 30
    // fps rounds to 0.0 and takes the text that gives seconds per picture, where a count would
    // read as zero.
    std::string_view ursache = anzahl == 1.0  ? BILDRATE_URSACHE_EIN
                               : anzahl < 1.0 ? BILDRATE_URSACHE_SELTEN
                                              : BILDRATE_URSACHE;

    return {"bildrate",
            t(BILDRATE_TITEL, werte),
            t(ursache, werte),
            std::move(premiere),
            mit_ae_datei({t(BILDRATE_AE1, werte), t(BILDRATE_AE2) + t(_PIXEL_BEWEGUNG)}),
            {},
            {}};
}

// Builds the record for repeats that match no usual rate, and for a doubling confined to part of
// the file. It names a clip speed instead of a source rate: 12.5 pictures per second at 25 fps
// become 50 %.
Behebung tempo(const Muster& mu, double fps, const std::string& ziel, const std::string& bereich,
               std::string sprung) {
    const Platzhalter werte{{"bereich", bereich},
                            {"ziel", ziel},
                            {"abstand", zahl(gerundet(mu.abstand, 1))},
                            {"bilder", zahl(gerundet(mu.quell_fps, 1))},
                            {"prozent", zahl(ganz_gerundet(mu.quell_fps / fps * 100.0))}};
    return {"tempo",
            t(TEMPO_TITEL, werte),
            t(TEMPO_URSACHE, werte),
            {std::move(sprung), t(TEMPO_PR2), t(TEMPO_PR3), t(TEMPO_PR4) + t(_OPTISCHER_FLUSS),
             t(TEMPO_PR5), t(_NEU_AUSGEBEN)},
            mit_ae_datei({t(TEMPO_AE1), t(TEMPO_AE2) + t(_PIXEL_BEWEGUNG)}),
            {},
            {}};
}
} // namespace

// Builds the record for a rate lowered by dropping pictures; plan comes here when
// analyse::muster_aus_spruengen says so. It makes its own jump step and range text, as it does not
// pass through _fuer_muster.
Behebung _fuer_sprungmuster(const Muster& mu, double fps, const TcFunktion& tc) {
    const std::string von = tc(mu.von);
    const std::string bereich = von + "–" + tc(mu.bis);
    const Platzhalter werte{{"quelle", _fps_text(gerundet(mu.quell_fps, 3))},
                            {"ziel", _fps_text(gerundet(fps, 3))},
                            {"bereich", bereich},
                            {"abstand", zahl(gerundet(mu.abstand, 1))},
                            {"prozent", zahl(gerundet(fps / mu.quell_fps * 100.0, 1))}};
    // No repair steps for the finished file: the expression cannot bring dropped frames back.
    return {"sprungmuster",
            t(SPRUNGMUSTER_TITEL, werte),
            t(SPRUNGMUSTER_URSACHE, werte),
            {t(SPRUNG, {{"tc", von}, {"bereich", bereich}}), t(BILDRATE_PR2, werte),
             t(SPRUNGMUSTER_PR3, werte), t(SPRUNGMUSTER_PR4, werte), t(SPRUNGMUSTER_PR5, werte),
             t(_NEU_AUSGEBEN)},
            {t(SPRUNGMUSTER_AE1, werte), t(SPRUNGMUSTER_AE2, werte) + t(_PIXEL_BEWEGUNG),
             t(FEHLEND_AE2)},
            {},
            {}};
}

// Translates on each call rather than keeping the result, so the note follows the language in use
// at that moment.
std::string hinweis_timecode() {
    return t(HINWEIS_TIMECODE);
}

// Builds a new list on each call, in the order of _AE_DATEI. Callers own the strings and may move
// them, as mit_ae_datei does.
std::vector<std::string> _ae_datei() {
    std::vector<std::string> schritte;
    schritte.reserve(_AE_DATEI.size());
    for (std::string_view schritt : _AE_DATEI)
        schritte.push_back(t(schritt));
    return schritte;
}

// The rates a source is matched against: the program's list cut down to 12 to 60 fps, both ends
// included, and rounded to three decimals. The name hides rwt::STANDARDRATEN within this
// namespace, so the full list has to be written with its qualifier.
const std::vector<double> STANDARDRATEN = [] {
    std::vector<double> raten;
    for (double rate : rwt::STANDARDRATEN)
        if (rate >= 12.0 && rate <= 60.0) raten.push_back(gerundet(rate, 3));
    return raten;
}();

// Pairs a rounded rate with its text, but only where rounding changes the value. 30000/1001 =
// 29.97003 gets the key 29.97 and the text 29.97, while 25 is left out and goes through zahl. The
// keys must be rounded like the values passed to _fps_text, because the lookup compares for
// equality.
const std::vector<std::pair<double, std::string>> _RATEN_TEXT = [] {
    std::vector<std::pair<double, std::string>> texte;
    for (double rate : rwt::STANDARDRATEN)
        if (rate >= 12.0 && rate <= 60.0 && gerundet(rate, 3) != rate) // the NTSC rates
            texte.emplace_back(gerundet(rate, 3), ohne_nachnullen(fest(rate, 3)));
    return texte;
}();

// Puts the first character in lower case and leaves the rest alone. It works on a whole code
// point, not a byte, so a two-byte letter such as "Ü" becomes "ü" and is not torn apart.
std::string _klein_anfang(std::string_view text) {
    utf8proc_int32_t zeichen = 0;
    const utf8proc_ssize_t laenge =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                         static_cast<utf8proc_ssize_t>(text.size()), &zeichen);
    if (laenge <= 0) return std::string(text); // empty or invalid UTF-8 at the start: leave it
    // Four bytes are the longest UTF-8 form of a code point, and utf8proc_encode_char needs room
    // for that many.
    utf8proc_uint8_t klein[4];
    const utf8proc_ssize_t neu = utf8proc_encode_char(utf8proc_tolower(zeichen), klein);
    // The lower-case letter may take a different number of bytes from the original. Hence neu
    // limits what is copied from the buffer and laenge what is skipped in the text.
    return std::string(reinterpret_cast<const char*>(klein), static_cast<std::size_t>(neu)) +
           std::string(text.substr(static_cast<std::size_t>(laenge)));
}

// Looks for the exact value among the rounded keys; any other rate is formatted by zahl. A caller
// with a measured rate should round it to three decimals first, or 23.97602 would miss the entry
// 23.976.
std::string _fps_text(double rate) {
    for (const auto& [schluessel, text] : _RATEN_TEXT)
        if (rate == schluessel) return sprache::dezimal(text);
    return zahl(rate);
}

// Sorts its own copy and joins consecutive numbers into ranges: 5, 1, 2, 3 becomes "1–3, 5". Two
// neighbours also form a range, and an empty list gives an empty text.
std::string nummern_text(std::vector<std::int64_t> nummern) {
    std::sort(nummern.begin(), nummern.end());
    std::string text;
    for (std::size_t i = 0; i < nummern.size();) {
        std::size_t j = i;
        // Moves j to the last number of the run that starts at i. The condition asks for a step of
        // exactly 1, so an equal number ends the run and is listed again.
        while (j + 1 < nummern.size() && nummern[j + 1] == nummern[j] + 1)
            ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(nummern[i]);
        if (j > i) text += "–" + std::to_string(nummern[j]);
        // Goes on behind the run, which is why the for statement has no increment.
        i = j + 1;
    }
    return text;
}

// Only a count of exactly one takes the singular. The number of spots decides, not the look of the
// text: "1–3" stands for three spots and gets the plural.
std::string stellen_text(const std::vector<std::int64_t>& nummern) {
    return t(nummern.size() == 1 ? n_("Stelle {nummern}") : n_("Stellen {nummern}"),
             {{"nummern", nummern_text(nummern)}});
}

// Lists at most four timecodes so that a step stays readable; with five or more an ellipsis
// follows the fourth. The full list is not lost, since plan stores it in start_tc. An empty list
// gives an empty text.
std::string _orte(const std::vector<std::string>& tcs) {
    if (tcs.size() == 1) return tcs.front();
    std::string text;
    for (std::size_t i = 0; i < tcs.size() && i < 4; ++i) {
        if (i > 0) text += ", ";
        text += tcs[i];
    }
    if (tcs.size() > 4) text += " …";
    return text;
}

// Chooses between three causes: a doubling throughout the file, a source with a usual lower rate,
// and otherwise a slowed clip. The order matters, because the last one takes whatever the first
// two do not explain. gesamt is the number of frames examined.
Behebung _fuer_muster(const Muster& mu, double fps, const TcFunktion& tc, std::int64_t gesamt) {
    std::string von = tc(mu.von);
    std::string bereich = von + "–" + tc(mu.bis);
    std::string ziel = _fps_text(fps);
    std::string sprung = t(SPRUNG, {{"tc", von}, {"bereich", bereich}});

    // A spacing between 1.75 and 2.25, limits excluded, counts as every second picture being a
    // repeat; the margin allows for an uneven measurement.
    bool verdoppelt = std::abs(mu.abstand - 2.0) < 0.25;
    // With gesamt at 0 the extent of the pattern cannot be judged, so it is taken to run through
    // the whole file.
    if (verdoppelt && (gesamt == 0 || muster_ueberall(mu, gesamt)))
        return verdopplung(mu, ziel, std::move(sprung));

    // A local doubling reads as a clip at half speed, not as a conversion.
    std::vector<double> kandidaten;
    if (!verdoppelt)
        for (double rate : STANDARDRATEN)
            if (rate < fps && std::abs(mu.quell_fps - rate) / rate <= 0.015)
                kandidaten.push_back(rate);
    if (!kandidaten.empty()) return bildrate(mu, fps, kandidaten, ziel, bereich, std::move(sprung));
    // Reached without a matching rate and also for a local doubling, whose candidates were left
    // empty on purpose. At 25 fps that doubling reads as 50 % speed.
    return tempo(mu, fps, ziel, bereich, std::move(sprung));
}

// Builds one record for the damaged spots together. Neither remedy touches the edit: the file is
// exported or copied again, and the five repair steps are left out because they would work on
// broken pictures.
Behebung _fuer_schaden(const std::vector<std::string>& tcs) {
    const Platzhalter ort{{"ort", _orte(tcs)}};
    return {"beschaedigt",
            t(SCHADEN_TITEL),
            t(SCHADEN_URSACHE),
            {t(SCHADEN_PR1, ort), t(_NEU_AUSGEBEN)},
            {t(SCHADEN_AE1)},
            {},
            {}};
}

namespace {

// The record of a kind with a cause of its own; none for the repeats, whose cause the side of a
// cut tells apart.
std::optional<Behebung> fuer_art(erkennung::Art art, const Platzhalter& ort) {
    // The key comes from the table of kinds, so it stays the same as the one used there. The
    // causes without a kind of their own, such as "schnitt", have theirs written out.
    const std::string schluessel(erkennung::eintrag(art).schluessel);
    // There is no default, so a compiler that checks switches over enums can point out a newly
    // added kind. Without a case of its own such a kind would end at the return below.
    switch (art) {
    // Usually intended, so the steps apply only if the black is unwanted, and repair steps for the
    // finished file are left out. The same goes for the still picture below.
    case erkennung::Art::schwarz:
        return Behebung{schluessel,
                        t(SCHWARZ_TITEL),
                        t(SCHWARZ_URSACHE),
                        {t(SCHWARZ_PR1, ort), t(_NEU_AUSGEBEN)},
                        {t(SCHWARZ_AE1, ort)},
                        {},
                        {}};
    case erkennung::Art::standbild:
        return Behebung{schluessel,
                        t(STANDBILD_TITEL),
                        t(STANDBILD_URSACHE),
                        {t(STANDBILD_PR1, ort), t(STANDBILD_PR2), t(_NEU_AUSGEBEN)},
                        {t(STANDBILD_AE1)},
                        {},
                        {}};
    // Borrows EINZELN_PR2, since a clip altered in the edit is put right in the same way whether
    // or not graphics lie above it.
    case erkennung::Art::teilweise:
        return Behebung{schluessel,
                        t(TEILWEISE_TITEL),
                        t(TEILWEISE_URSACHE),
                        {t(TEILWEISE_PR1, ort), fortgesetzt(t(EINZELN_PR2), t(_OPTISCHER_FLUSS)),
                         t(TEILWEISE_PR3), t(_NEU_AUSGEBEN)},
                        {fortgesetzt(t(TEILWEISE_AE1), t(_PIXEL_BEWEGUNG)), t(TEILWEISE_AE2)},
                        {},
                        {}};
    // Covers jumps that belong to no known pattern; plan sends those with a regular spacing to
    // _fuer_sprungmuster.
    case erkennung::Art::sprung:
        return Behebung{schluessel,
                        t(FEHLEND_TITEL),
                        t(FEHLEND_URSACHE),
                        {t(FEHLEND_PR1, ort), t(FEHLEND_PR2),
                         fortgesetzt(t(FEHLEND_PR3), t(_OPTISCHER_FLUSS)), t(FEHLEND_PR4),
                         t(_NEU_AUSGEBEN)},
                        {fortgesetzt(t(FEHLEND_AE1), t(_PIXEL_BEWEGUNG)), t(FEHLEND_AE2)},
                        {},
                        {}};
    case erkennung::Art::blitz:
        return Behebung{schluessel,
                        t(BLITZ_TITEL),
                        t(BLITZ_URSACHE),
                        {t(BLITZ_PR1, ort), t(BLITZ_PR2), t(_NEU_AUSGEBEN)},
                        {t(BLITZ_AE1, ort), t(BLITZ_AE2)},
                        {},
                        {}};
    // Named explicitly although they return nothing: for these two the caller goes on to the side
    // of the cut.
    case erkennung::Art::doppelt:
    case erkennung::Art::freeze:
        break;
    }
    return std::nullopt;
}

} // namespace

// Builds the record for causes other than damage and patterns. A kind with its own cause comes
// first, then the side of a cut, then the single repeat. plan passes either a kind or a side; with
// both given, the side would count only if the kind has no record.
Behebung _fuer_stelle(std::optional<erkennung::Art> art, Seite seite,
                      const std::vector<std::string>& tcs) {
    const Platzhalter ort{{"ort", _orte(tcs)}};
    if (art)
        if (std::optional<Behebung> b = fuer_art(*art, ort)) return std::move(*b);
    if (seite != Seite::keine) {
        // From here seite is anfang or ende, so a single flag picks title, first sentence,
        // trimming step and layer step together. They must agree, or the reader would trim the
        // wrong end of the clip.
        const bool anfang = seite == Seite::anfang;
        return {"schnitt",
                t(anfang ? SCHNITT_TITEL_ANFANG : SCHNITT_TITEL_ENDE),
                t(anfang ? SCHNITT_URSACHE_ANFANG : SCHNITT_URSACHE_ENDE) + t(SCHNITT_URSACHE),
                {t(SCHNITT_PR1, ort), t(SCHNITT_PR2),
                 t(anfang ? SCHNITT_PR3_ANFANG : SCHNITT_PR3_ENDE), t(_NEU_AUSGEBEN)},
                mit_ae_datei({t(anfang ? SCHNITT_AE1_ANFANG : SCHNITT_AE1_ENDE)}),
                {},
                {}};
    }
    // What is left is a repeat with no pattern, no cause of its own and no cut nearby. It has no
    // layer step to put in front, so the five repair steps stand alone.
    return {"einzeln",
            t(EINZELN_TITEL),
            t(EINZELN_URSACHE),
            {t(EINZELN_PR1, ort), fortgesetzt(t(EINZELN_PR2), t(_OPTISCHER_FLUSS)), t(EINZELN_PR3),
             t(_NEU_AUSGEBEN)},
            _ae_datei(),
            {},
            {}};
}

} // namespace rwt::behebung
