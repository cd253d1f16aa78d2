// Preview pictures: the wanted frames are found again by their recorded timestamps (or counted
// from the start where those are ambiguous), so the measurement never has to keep pictures.
#include "rwt/video/vorschau.h"

#include "rwt/basis/pfad.h"
#include "rwt/basis/zahlen.h"
#include "rwt/sprache/sprache.h"
#include "rwt/video/bildquelle.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace rwt::video {

namespace {

// Larger previews are a caller's mistake; the bound keeps every conversion to int defined.
constexpr double GROESSTE_SEITE = 1 << 16;

// Whether a key frame lies at one of the positions after `von` up to `bis`; a position the series
// does not cover counts as one.
bool keyframe_zwischen(const Messung& m, std::size_t von, std::size_t bis) {
    for (std::size_t p = von + 1; p <= bis; ++p)
        if (p >= m.keyframe.size() || m.keyframe[p]) return true;
    return false;
}

enum class Treffer { bild, verpasst, keins };

// Decodes on to the first frame whose timestamp is at least `ziel`; frames without a timestamp
// are passed over. With `erstes_pruefen`, a first timestamped frame already beyond `ziel`, or a
// stream that ends before any, means that decoding did not start early enough. A packet that
// fails on the way leaves the target without a picture.
Treffer dekodiere_bis(Bildquelle& quelle, std::int64_t ziel, bool erstes_pruefen) {
    const std::int64_t fehler_vorher = quelle.fehlerhafte_pakete();
    while (quelle.naechstes()) {
        if (quelle.fehlerhafte_pakete() != fehler_vorher) return Treffer::keins;
        const std::int64_t pts = quelle.bild()->pts;
        if (pts == AV_NOPTS_VALUE) continue;
        if (pts >= ziel) return erstes_pruefen && pts > ziel ? Treffer::verpasst : Treffer::bild;
        erstes_pruefen = false;
    }
    return erstes_pruefen && quelle.fehlerhafte_pakete() == fehler_vorher ? Treffer::verpasst
                                                                          : Treffer::keins;
}

// Seeks back from `ziel` and decodes to it. Containers without an index (MPEG-TS) seek by
// searching timestamps and may land behind a key frame; the decoder then begins at the next key
// frame, past the target, or at none before the end. The seek point then moves back in growing
// steps, at the latest to before the stream's first frame.
Treffer suche(Bildquelle& quelle, std::int64_t ziel, std::int64_t anfang, std::int64_t sekunde) {
    std::int64_t zurueck = 0;
    for (;;) {
        std::int64_t punkt = 0;
        if (__builtin_sub_overflow(ziel, zurueck, &punkt)) punkt = INT64_MIN;
        if (!quelle.springe(punkt)) return Treffer::keins;
        const bool am_anfang = punkt < anfang || punkt == INT64_MIN || zurueck == INT64_MAX;
        const Treffer t = dekodiere_bis(quelle, ziel, !am_anfang);
        if (t != Treffer::verpasst) return t;
        zurueck = zurueck == 0 ? sekunde : zurueck > INT64_MAX / 2 ? INT64_MAX : zurueck * 2;
    }
}

// Positions by their timestamps, each found by seeking, or by decoding on from the one before.
void durch_suchen(const Messung& m, const std::vector<std::size_t>& gewollt, Bildquelle& quelle,
                  Vorschaugroesse groesse, Vorschaubilder& bilder) {
    const std::int64_t anfang = *std::min_element(m.pts.begin(), m.pts.end());
    const std::int64_t sekunde =
        std::max<std::int64_t>(1, av_rescale_q(1, {1, 1}, quelle.stream()->time_base));
    // Decoding goes on from the previous picture instead of seeking when no key frame lies in
    // between: a seek would only land on the same key frame and decode the same frames again.
    constexpr std::size_t KEINS = std::numeric_limits<std::size_t>::max();
    std::size_t zuletzt = KEINS;
    std::int64_t zuletzt_pts = 0;
    for (std::size_t p : gewollt) {
        if (quelle.abgebrochen()) return;
        const std::int64_t ziel = m.pts[p];
        const bool weiter =
            zuletzt != KEINS && ziel > zuletzt_pts && !keyframe_zwischen(m, zuletzt, p);
        zuletzt = KEINS;
        const Treffer t =
            weiter ? dekodiere_bis(quelle, ziel, false) : suche(quelle, ziel, anfang, sekunde);
        if (t != Treffer::bild) continue;
        bilder[static_cast<std::int64_t>(p)] = _als_png(quelle.bild(), groesse);
        zuletzt = p;
        zuletzt_pts = quelle.bild()->pts;
    }
}

// Positions counted frame by frame from the start, for streams whose timestamps do not name each
// frame alone.
void in_einem_durchgang(const std::vector<std::size_t>& gewollt, Bildquelle& quelle,
                        Vorschaugroesse groesse, Vorschaubilder& bilder) {
    auto naechstes = gewollt.begin();
    for (std::size_t position = 0; naechstes != gewollt.end(); ++position) {
        if (quelle.abgebrochen()) return;
        // A failing packet ends the pass: later frames could no longer be matched to their
        // positions.
        if (!quelle.naechstes() || quelle.fehlerhafte_pakete() != 0) return;
        if (position == *naechstes) {
            bilder[static_cast<std::int64_t>(position)] = _als_png(quelle.bild(), groesse);
            ++naechstes;
        }
    }
}

// Whether every frame's timestamp names it alone: each one present and later than the one before.
// Where timestamps are missing, repeat or go back (two files joined end to end start counting
// again), a seek to a timestamp may land in the wrong place, so positions are counted instead.
bool zeitstempel_eindeutig(const Messung& m) {
    for (std::size_t p = 0; p < m.pts.size(); ++p)
        if (m.pts[p] == -1 || (p > 0 && m.pts[p] <= m.pts[p - 1])) return false;
    return true;
}

// The wanted positions inside the measurement, ascending and each once.
std::vector<std::size_t> gewollte_positionen(const Messung& messung,
                                             const std::vector<std::int64_t>& positionen) {
    const auto anzahl = static_cast<std::int64_t>(std::min(messung.anzahl(), messung.pts.size()));
    std::vector<std::size_t> gewollt;
    for (std::int64_t p : positionen)
        if (p >= 0 && p < anzahl) gewollt.push_back(static_cast<std::size_t>(p));
    std::sort(gewollt.begin(), gewollt.end());
    gewollt.erase(std::unique(gewollt.begin(), gewollt.end()), gewollt.end());
    return gewollt;
}

// Positions and timestamps of a measurement hold only for the file it measured.
void pruefe_fassung(const Messung& m) {
    if (m.fassung && dateisystem::fassung(als_pfad(m.info.pfad)) != m.fassung)
        throw DateiVeraendert();
}

// A failure of the scaler on a format it reads is its memory running out (rc ENOMEM, or no
// context at all: rc 0).
[[noreturn]] void nicht_umrechenbar(const AVFrame* bild, int rc = AVERROR(EINVAL)) {
    if (rc == AVERROR(ENOMEM) ||
        (rc == 0 && sws_isSupportedInput(static_cast<AVPixelFormat>(bild->format))))
        throw Ressourcenmangel(Ressourcenmangel::Art::arbeitsspeicher);
    throw VideoFehler(sprache::t("Bild lässt sich nicht nach RGB umrechnen ({bild})",
                                 {{"bild", _bildart(bild)}}));
}

// The frame's own colour range and matrix, where it declares them, instead of the scaler's
// assumption of limited-range BT.601.
void farben_des_bildes(SwsContext* skalierer, const AVFrame* bild) {
    int* umkehr = nullptr;
    int* tabelle = nullptr;
    int quellbereich = 0, zielbereich = 0, helligkeit = 0, kontrast = 0, saettigung = 0;
    if (sws_getColorspaceDetails(skalierer, &umkehr, &quellbereich, &tabelle, &zielbereich,
                                 &helligkeit, &kontrast, &saettigung) < 0)
        return;
    const int* matrix = umkehr;
    if (bild->colorspace != AVCOL_SPC_UNSPECIFIED && bild->colorspace != AVCOL_SPC_RGB)
        matrix = sws_getCoefficients(bild->colorspace);
    if (bild->color_range == AVCOL_RANGE_JPEG) quellbereich = 1;
    sws_setColorspaceDetails(skalierer, matrix, quellbereich, tabelle, zielbereich, helligkeit,
                             kontrast, saettigung);
}

} // namespace

DateiVeraendert::DateiVeraendert() : VideoFehler(sprache::t("Datei seit der Analyse verändert")) {}

Vorschaugroesse vorschau_groesse(const VideoInfo& info, int breite, std::optional<int> hoehe_max) {
    if (info.breite <= 0)
        throw std::invalid_argument(sprache::t("Vorschaugröße: Stream ohne Bildbreite"));
    const Bruch& par = info.pixel_seitenverhaeltnis;
    const double pixel = par.null() || par.nenner == 0 ? 1.0 : par.als_double();
    const double seiten = info.breite * pixel / std::max(info.hoehe, 1);
    double w = breite;
    double h = w / seiten;
    if (hoehe_max && *hoehe_max != 0 && h > *hoehe_max) {
        w = *hoehe_max * seiten;
        h = *hoehe_max;
    }
    auto gerade = [](double wert) {
        const double r = ganz_gerundet(wert / 2) * 2;
        if (!(r <= GROESSTE_SEITE))
            throw std::invalid_argument(sprache::t("Vorschaugröße zu groß"));
        return std::max(2, static_cast<int>(r));
    };
    return {gerade(w), gerade(h)};
}

png::Bild _als_rgb(const AVFrame* bild, Vorschaugroesse groesse) {
    ff::SwsPtr skalierer(sws_getContext(
        bild->width, bild->height, static_cast<AVPixelFormat>(bild->format), groesse.breite,
        groesse.hoehe, AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr));
    if (!skalierer) nicht_umrechenbar(bild, 0);
    farben_des_bildes(skalierer.get(), bild);

    const auto breite = static_cast<std::size_t>(groesse.breite);
    const auto hoehe = static_cast<std::size_t>(groesse.hoehe);
    // The scaler gets rows of an aligned length; the picture keeps only the pixels.
    const std::size_t zeile = (breite * 3 + 63) / 64 * 64;
    png::Bytes puffer(zeile * hoehe);
    std::uint8_t* ziel[4] = {puffer.data(), nullptr, nullptr, nullptr};
    const int ziel_zeile[4] = {static_cast<int>(zeile), 0, 0, 0};
    const int zeilen =
        sws_scale(skalierer.get(), bild->data, bild->linesize, 0, bild->height, ziel, ziel_zeile);
    if (zeilen != groesse.hoehe) nicht_umrechenbar(bild, zeilen < 0 ? zeilen : AVERROR(EINVAL));

    png::Bild rgb{hoehe, breite, 3, png::Bytes(hoehe * breite * 3)};
    for (std::size_t y = 0; y < hoehe; ++y)
        std::copy_n(puffer.begin() + static_cast<std::ptrdiff_t>(y * zeile), breite * 3,
                    rgb.daten.begin() + static_cast<std::ptrdiff_t>(y * breite * 3));
    return rgb;
}

png::Bytes _als_png(const AVFrame* bild, Vorschaugroesse groesse) {
    return png::kodiere(_als_rgb(bild, groesse));
}

namespace {
std::atomic<std::size_t> alle_vorraete{0};
} // namespace

Bildvorrat::Bildvorrat(Bildvorrat&& anderer) noexcept
    : groesse(anderer.groesse), bilder_(std::move(anderer.bilder_)), bytes_(anderer.bytes_) {
    anderer.bilder_.clear();
    anderer.bytes_ = 0;
}

Bildvorrat& Bildvorrat::operator=(Bildvorrat&& anderer) noexcept {
    if (this == &anderer) return *this;
    leere();
    groesse = anderer.groesse;
    bilder_ = std::move(anderer.bilder_);
    bytes_ = anderer.bytes_;
    anderer.bilder_.clear();
    anderer.bytes_ = 0;
    return *this;
}

Bildvorrat::~Bildvorrat() {
    leere();
}

void Bildvorrat::leere() {
    alle_vorraete -= bytes_;
    bytes_ = 0;
    bilder_.clear();
}

std::size_t Bildvorrat::alle_bytes() {
    return alle_vorraete.load();
}

std::optional<png::Bild> Bildvorrat::nimm(std::int64_t position) {
    const auto eintrag = bilder_.find(position);
    if (eintrag == bilder_.end()) return std::nullopt;
    png::Bild bild = std::move(eintrag->second.bild);
    bilder_.erase(eintrag);
    bytes_ -= bild.daten.size();
    alle_vorraete -= bild.daten.size();
    return bild;
}

void Bildvorrat::lege(std::int64_t position, bool zweifel, png::Bild bild) {
    const std::size_t groesse_bytes = bild.daten.size();
    if (!bilder_.emplace(position, Eintrag{std::move(bild), zweifel}).second) return;
    bytes_ += groesse_bytes;
    alle_vorraete += groesse_bytes;
}

bool Bildvorrat::raeume_fuer(bool zweifel) {
    const auto noetig =
        static_cast<std::size_t>(groesse.breite) * static_cast<std::size_t>(groesse.hoehe) * 3;
    while (bytes_ + noetig > BYTES || alle_vorraete.load() + noetig > ALLE_BYTES) {
        if (zweifel) return false;
        // The latest doubtful one: the earlier spots are the ones a report shows first.
        auto weg = std::find_if(bilder_.rbegin(), bilder_.rend(),
                                [](const auto& eintrag) { return eintrag.second.zweifel; });
        if (weg == bilder_.rend()) return false;
        (void)nimm(weg->first);
    }
    return true;
}

Vorschaubilder hole_vorschaubilder(const Messung& messung,
                                   const std::vector<std::int64_t>& positionen, int breite,
                                   std::optional<int> hoehe_max, const Abbrechen& abbrechen) {
    const std::vector<std::size_t> gewollt = gewollte_positionen(messung, positionen);
    if (gewollt.empty()) return {};
    const Vorschaugroesse groesse = vorschau_groesse(messung.info, breite, hoehe_max);

    Vorschaubilder bilder;
    try {
        // Asked before opening, so that a changed file is not read at all, and after, so that the
        // file opened is the one asked about.
        pruefe_fassung(messung);
        // The previews ask the flag once per position or frame themselves.
        Bildquelle quelle(messung.info.pfad, abbrechen, Bildquelle::Abfrage::nur_beim_warten);
        pruefe_fassung(messung);
        if (zeitstempel_eindeutig(messung))
            durch_suchen(messung, gewollt, quelle, groesse, bilder);
        else
            in_einem_durchgang(gewollt, quelle, groesse, bilder);
    } catch (const Abgebrochen&) {
        // A cancel while the container waited, like one between pictures: what is made stays.
    }
    return bilder;
}

} // namespace rwt::video
