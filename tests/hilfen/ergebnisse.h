#pragma once
// Hand-built file results for the report tests and benchmarks: a measured file of steady motion
// with the given spots, an unreadable file, and preview pictures as a real preview would be stored.
#include "rwt/analyse/analyse.h"
#include "rwt/png/png.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace testhilfe {

// A spot; stills get art Standbild unless `art` says otherwise.
inline rwt::erkennung::Stelle stelle(std::int64_t start, std::int64_t ende,
                                     rwt::erkennung::Art art = rwt::erkennung::Art::freeze,
                                     double abweichung = 0.5, bool bit_identisch = false,
                                     std::int64_t muster = 0) {
    return {start, ende,  abweichung, bit_identisch, art == rwt::erkennung::Art::schwarz,
            art,   muster};
}

// A jump seen at `position` after `fehlend` missing frames, and a flash frame of start … ende.
inline rwt::erkennung::Stelle sprung(std::int64_t position, std::int64_t fehlend,
                                     std::int64_t muster = 0) {
    rwt::erkennung::Stelle g = stelle(position, position, rwt::erkennung::Art::sprung, 40.0);
    g.muster = muster;
    g.fehlend = fehlend;
    return g;
}
inline rwt::erkennung::Stelle blitz(std::int64_t start, std::int64_t ende) {
    return stelle(start, ende, rwt::erkennung::Art::blitz, 60.0);
}

// A 1920×1080 H.264 file of `frames` frames at `fps`: change 10 everywhere (infinite at 0), the
// repeats of each spot at its deviation, threshold 4, one cut at 0. A jump or a flash frame
// changes by its deviation where it begins (and a flash where it ends), and repeats nothing.
inline rwt::analyse::ErgebnisPtr gemessen(std::string pfad, std::int64_t frames,
                                          std::vector<rwt::erkennung::Stelle> gruppen,
                                          std::vector<rwt::erkennung::Stelle> standbilder = {},
                                          rwt::Bruch fps = rwt::Bruch(25)) {
    rwt::video::Messung m;
    m.info.breite = 1920;
    m.info.hoehe = 1080;
    m.info.fps = fps;
    m.info.codec = "h264";
    m.info.pixelformat = "yuv420p";
    m.info.bittiefe = 8;
    m.sekunden = 1.23456;
    const auto n = static_cast<std::size_t>(frames);
    m.aenderung.assign(n, 10.0);
    if (n > 0) m.aenderung[0] = std::numeric_limits<double>::infinity();
    m.frame_nr.resize(n);
    std::iota(m.frame_nr.begin(), m.frame_nr.end(), 0);

    rwt::erkennung::Auswertung a;
    a.wiederholt.assign(n, false);
    a.schwelle.assign(n, 4.0);
    if (n > 0) a.schwelle[0] = 0.0;
    a.schnitte = std::vector<bool>(n, false);
    if (n > 0) (*a.schnitte)[0] = true;
    for (const rwt::erkennung::Stelle& g : gruppen)
        if (g.art == rwt::erkennung::Art::sprung || g.art == rwt::erkennung::Art::blitz)
            for (std::int64_t p : {g.start, g.art == rwt::erkennung::Art::blitz ? g.ende + 1 : -1})
                if (p > 0 && p < frames) m.aenderung[static_cast<std::size_t>(p)] = g.abweichung;
    for (const auto* liste : {&gruppen, &standbilder})
        for (const rwt::erkennung::Stelle& g : *liste)
            for (std::int64_t p = g.start + 1; p <= g.start + g.wiederholungen() && p < frames;
                 ++p) {
                m.aenderung[static_cast<std::size_t>(p)] = g.bit_identisch ? 0.0 : g.abweichung;
                a.wiederholt[static_cast<std::size_t>(p)] = true;
            }
    a.gruppen = std::move(gruppen);
    a.standbilder = std::move(standbilder);
    auto e = std::make_shared<rwt::analyse::DateiErgebnis>(
        std::move(pfad), std::make_shared<const rwt::video::Messung>(std::move(m)));
    e->setze_auswertung(std::make_shared<const rwt::erkennung::Auswertung>(std::move(a)));
    return e;
}

// The same result with its measurement changed: a result's measurement is fixed once it exists,
// so the change is made on a copy before the new result shares it.
inline rwt::analyse::ErgebnisPtr
umgebaut(const rwt::analyse::ErgebnisPtr& e,
         const std::function<void(rwt::video::Messung&)>& aendern) {
    rwt::video::Messung m = *e->messung;
    aendern(m);
    auto neu = std::make_shared<rwt::analyse::DateiErgebnis>(
        e->pfad, std::make_shared<const rwt::video::Messung>(std::move(m)), e->fehler);
    neu->setze_auswertung(e->stand()->auswertung());
    std::map<std::int64_t, std::vector<std::uint8_t>> bilder;
    for (const auto& [position, bild] : e->vorschau_alle())
        bilder.emplace(position, *bild);
    neu->fuege_vorschau_hinzu(std::move(bilder));
    return neu;
}

// A file that could not be read.
inline rwt::analyse::ErgebnisPtr unlesbar(std::string pfad, std::string fehler) {
    return std::make_shared<rwt::analyse::DateiErgebnis>(std::move(pfad), nullptr,
                                                         std::move(fehler));
}

// PNG bytes of a stored preview: an unfiltered RGB picture with a gradient and a mark per number.
inline rwt::png::Bytes vorschaubild(int nummer, std::size_t breite = 320, std::size_t hoehe = 180) {
    rwt::png::Bild bild{hoehe, breite, 3, {}};
    bild.daten.resize(hoehe * breite * 3);
    for (std::size_t y = 0; y < hoehe; ++y)
        for (std::size_t x = 0; x < breite; ++x) {
            std::uint8_t* p = &bild.daten[(y * breite + x) * 3];
            p[0] = static_cast<std::uint8_t>(x * 255 / breite);
            p[1] = static_cast<std::uint8_t>(y * 255 / hoehe);
            p[2] = static_cast<std::uint8_t>(
                (x / 16 + y / 16 + static_cast<std::size_t>(nummer)) % 2 ? 200 : 40);
        }
    return rwt::png::kodiere(bild);
}

} // namespace testhilfe
