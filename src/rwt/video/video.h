#pragma once
// Opening a video, its stream information and the per-frame measurement.
#include "rwt/basis/bruch.h"
#include "rwt/basis/dateisystem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rwt::video {

// Stream information of one file.
struct VideoInfo {
    std::string pfad;
    std::string name;
    int breite = 0;
    int hoehe = 0;
    Bruch fps{25};
    std::int64_t frames_geschaetzt = 0;
    double dauer = 0.0;
    std::string codec;
    std::string pixelformat = "?";
    int bittiefe = 8;
    std::string start_tc;
    bool vollbereich = false;
    Bruch pixel_seitenverhaeltnis{1};
    bool zeilensprung = false;
};

// A file that cannot be read as a video; the message is finished and translated.
class VideoFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file is no longer the one that was measured (replaced, written to, touched or gone), so
// positions and timestamps of the measurement do not hold for it.
class DateiVeraendert : public VideoFehler {
public:
    DateiVeraendert();
};

// The system could not give what reading the file needs: memory, file handles or threads. No
// property of the file, which may well be whole; the same file may read once the system has
// more to give, for instance when fewer files are read at once.
class Ressourcenmangel : public VideoFehler {
public:
    enum class Art { arbeitsspeicher, dateien, threads, voruebergehend };
    explicit Ressourcenmangel(Art art);
    Art art() const { return art_; }

private:
    Art art_;
};

// The lack that an error number of the system names: ENOMEM, EMFILE or ENFILE, and EAGAIN as
// `bei_eagain` (no threads where threads are started, a resource busy for the moment
// elsewhere); nothing for any other number.
std::optional<Ressourcenmangel::Art> mangel_art(int fehlernummer, Ressourcenmangel::Art bei_eagain);

// How many threads each decoder opened from now on may start; 0 (the start) lets the library
// choose one per processor and one more. A decoder's threads each hold pictures in flight and a
// copy of its state, so a batch that ran short of memory lowers this before it tries a file
// again; the decoded pictures are the same with any number.
void begrenze_dekoder_threads(int hoechstens);

// Keeps the video libraries' own log lines off the standard streams from now on, for fronts
// that report every failure of a file in its result; the decoder's damage is counted all the
// same.
void schweige_bibliotheken();

// Cancellation by the user.
class Abgebrochen : public std::exception {
public:
    const char* what() const noexcept override { return "abgebrochen"; }
};

// The measurement of one file; every series is indexed by position (decoding order).
struct Messung {
    VideoInfo info;
    std::vector<double> aenderung;
    std::vector<double> mittel;
    // The change of most of the picture: the block mean that three quarters of the blocks do not
    // exceed, so graphics moving over a small part of it stay out; infinite where aenderung is.
    std::vector<double> grossteil;
    // The global displacement against the previous frame, in pixels of the picture: close to 0
    // for a repeat, a fraction of a pixel and more where the camera moves; NaN where the picture
    // has too little texture to tell, infinite where aenderung is.
    std::vector<double> verschiebung;
    // The global translation against the previous frame by phase correlation, in pixels of the
    // picture (x to the right, y down), and how sure it is (0 to 1: close to 1 for a clean
    // shift or a repeat, low for a new shot, a zoom or a flat picture). NaN and 0 for the
    // first frame and after a change of form. Unlike verschiebung it does not saturate.
    std::vector<double> versatz_x;
    std::vector<double> versatz_y;
    std::vector<double> versatz_guete;
    // Local motion, tile by tile: how far the frame moved against the mean step of the frames
    // beside it, as a multiple of that step, over the tiles that move there (median factor: about
    // 1 for steady motion, 2 or 3 where frames are missing; median distance across that step;
    // share of tiles that agree with the factor; how many tiles moved). NaN (and 0 tiles) where
    // nothing moved, for the first and last frame, beside a change of form and for pictures
    // smaller than the reduced one.
    std::vector<double> kachel_faktor;
    std::vector<double> kachel_quer;
    std::vector<double> kachel_einig;
    std::vector<double> kachel_zahl;
    // The mean brightness of the frame (8-bit levels) and how much its reduced picture differs
    // from those of the one, two and three frames before, each picture's mean removed; NaN where
    // there is no such frame of the same form.
    std::vector<double> helligkeit;
    std::vector<double> abstand_1;
    std::vector<double> abstand_2;
    std::vector<double> abstand_3;
    std::vector<bool> identisch;
    std::vector<bool> schwarz;
    std::vector<bool> keyframe;
    std::vector<bool>
        intra; // coded without reference to other frames (also I pictures that are no key frame)
    std::vector<std::int64_t> frame_nr;
    std::vector<std::int64_t> pts;
    std::int64_t dekodierfehler = 0;
    // The positions of the frames the damage falls on, ascending: a frame whose packet the
    // decoder had to mend or the container marked broken, and for a packet that gave no frame
    // the frame decoded next.
    std::vector<std::int64_t> beschaedigt;
    // The container's own structure reaches beyond the end of the file: it was cut off.
    bool abgeschnitten = false;
    std::int64_t luecken = 0;
    double sekunden = 0.0;
    std::int64_t frames_erwartet = 0;
    bool erwartet_genau = false;
    // The file as it was when the measurement began; nothing when the system could not say.
    std::optional<dateisystem::Fassung> fassung;

    std::size_t anzahl() const { return aenderung.size(); }
    bool endet_vorzeitig() const;
    // Frame numbers missing among the last frames of a stream whose timestamps step evenly
    // before: the frames a decoder still owed when the file broke off.
    std::int64_t fehlt_am_ende() const;
    // Not read to its end: it ends early, was cut off or its last frames are missing.
    bool unvollstaendig() const {
        return endet_vorzeitig() || abgeschnitten || fehlt_am_ende() > 0;
    }
    // Not read as it was written: incomplete, or with damaged packets.
    bool fehlerhaft() const { return unvollstaendig() || dekodierfehler > 0; }
};

using Fortschritt = std::function<void(std::int64_t position, std::int64_t gesamt)>;
using Abbrechen = std::function<bool()>;

// The stream information of a file; throws VideoFehler, or Abgebrochen when `abbrechen` says so
// while opening waits for data.
VideoInfo lies_info(const std::string& pfad, const Abbrechen& abbrechen = nullptr);
class Bildvorrat;

// Measures every frame. `abbrechen` is asked before every packet and while a read waits;
// throws VideoFehler or Abgebrochen. With `vorrat`, it keeps the pictures of likely spots there
// at the program's preview size (see Bildvorrat).
Messung messe(const std::string& pfad, const Fortschritt& fortschritt = nullptr,
              const Abbrechen& abbrechen = nullptr, Bildvorrat* vorrat = nullptr);

} // namespace rwt::video
