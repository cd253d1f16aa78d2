#include "kommandozeile/stapel.h"

#include "kommandozeile/konsole.h"
#include "rwt/basis/text.h"
#include "rwt/basis/utf8.h"
#include "rwt/basis/zahlen.h"

#include <algorithm>
#include <numeric>

namespace rwt::kommandozeile {

Gesamtfortschritt::Gesamtfortschritt(std::size_t dateien)
    : erledigt_(dateien, false), dateien_(dateien) {}

video::Fortschritt Gesamtfortschritt::beginne(std::size_t index, const std::string& name) {
    {
        const std::lock_guard<std::mutex> halt(zustand_);
        if (index < erledigt_.size() && erledigt_[index]) {
            erledigt_[index] = false;
            --fertig_;
        }
        const auto stelle = std::find_if(laufend_.begin(), laufend_.end(),
                                         [&](const Laufend& l) { return l.index > index; });
        laufend_.insert(stelle, Laufend{index, steuerzeichen_sichtbar(name)});
    }
    zeichne();
    return [this, index](std::int64_t position, std::int64_t gesamt) {
        {
            const std::lock_guard<std::mutex> halt(zustand_);
            for (Laufend& l : laufend_)
                if (l.index == index) {
                    l.position = position;
                    l.gesamt = gesamt;
                }
        }
        zeichne();
    };
}

void Gesamtfortschritt::beende(std::size_t index) {
    {
        const std::lock_guard<std::mutex> halt(zustand_);
        std::erase_if(laufend_, [&](const Laufend& l) { return l.index == index; });
        if (index >= erledigt_.size() || !erledigt_[index]) ++fertig_;
        if (index < erledigt_.size()) erledigt_[index] = true;
    }
    zeichne();
}

void Gesamtfortschritt::drucke_dazwischen(const std::function<void()>& drucke) {
    const std::lock_guard<std::mutex> halt(zeichnen_);
    fortschrittszeile_weg();
    gezeigt_.clear();
    drucke();
    std::string neu;
    {
        const std::lock_guard<std::mutex> zustand(zustand_);
        if (fertig_ >= dateien_) return;
        neu = text();
    }
    gezeigt_ = neu;
    fortschrittszeile("\r" + neu);
}

std::string Gesamtfortschritt::text() const {
    double summe = static_cast<double>(fertig_);
    std::vector<std::string> namen;
    for (const Laufend& l : laufend_) {
        if (l.gesamt > 0)
            summe += std::min(1.0, static_cast<double>(l.position) / static_cast<double>(l.gesamt));
        namen.push_back(l.name);
    }
    const double anteil = dateien_ > 0 ? std::min(1.0, summe / static_cast<double>(dateien_)) : 1;
    return _gesamtzeile(fertig_, dateien_, namen, static_cast<long>(ganz_gerundet(anteil * 100.0)));
}

void Gesamtfortschritt::zeichne() {
    // A listing being printed, or another thread drawing, keeps this one from waiting: the
    // next report, or the end of the listing, draws the line again.
    std::unique_lock<std::mutex> halt(zeichnen_, std::try_to_lock);
    if (!halt) return;
    std::string neu;
    {
        const std::lock_guard<std::mutex> zustand(zustand_);
        neu = text();
    }
    if (neu == gezeigt_) return;
    gezeigt_ = neu;
    fortschrittszeile("\r" + neu);
}

namespace {

// Columns, not characters: a CJK or emoji name takes two per character, and a line one column
// too wide wraps, so that every redraw leaves a stale line behind.
constexpr std::size_t ZEILE = 72;       // as wide as the line of a single file
constexpr std::size_t NAME_MINDEST = 8; // a name narrower than this says too little

} // namespace

std::string _gesamtzeile(std::size_t fertig, std::size_t dateien,
                         const std::vector<std::string>& namen, long prozent) {
    const std::string zaehler = std::to_string(fertig) + "/" + std::to_string(dateien);
    std::string prozenttext = std::to_string(prozent) + "%";
    if (prozenttext.size() < 4) prozenttext.insert(0, 4 - prozenttext.size(), ' ');
    // "  " zaehler "  " names " … " percent "   "
    const std::size_t fest = 2 + zaehler.size() + 2 + 3 + prozenttext.size() + 3;
    const std::size_t platz = ZEILE > fest ? ZEILE - fest : 0;

    // Room for each name once the separators (", ") and the count of names left out are taken.
    auto frei_fuer = [&](std::size_t gezeigt, const std::string& rest) {
        const std::size_t trenner = 2 * (gezeigt - 1) + rest.size();
        return platz > trenner ? platz - trenner : 0;
    };
    std::size_t gezeigt = namen.size();
    std::string rest;
    while (gezeigt > 1 && frei_fuer(gezeigt, rest) / gezeigt < NAME_MINDEST) {
        --gezeigt;
        rest = " +" + std::to_string(namen.size() - gezeigt);
    }

    // Short names keep their length; what they leave is shared among the longer ones.
    std::vector<std::size_t> reihenfolge(gezeigt), zuteilung(gezeigt);
    std::iota(reihenfolge.begin(), reihenfolge.end(), std::size_t{0});
    std::stable_sort(reihenfolge.begin(), reihenfolge.end(), [&](std::size_t a, std::size_t b) {
        return anzeigebreite(namen[a]) < anzeigebreite(namen[b]);
    });
    std::size_t frei = gezeigt > 0 ? frei_fuer(gezeigt, rest) : 0;
    for (std::size_t k = 0; k < gezeigt; ++k) {
        const std::size_t i = reihenfolge[k];
        zuteilung[i] = std::min(anzeigebreite(namen[i]), frei / (gezeigt - k));
        frei -= zuteilung[i];
    }

    std::string zeile = "  " + zaehler;
    for (std::size_t i = 0; i < gezeigt; ++i)
        zeile += (i == 0 ? "  " : ", ") + auf_breite(namen[i], zuteilung[i]);
    zeile += rest;
    return zeile + " \u2026 " + prozenttext + "   ";
}

} // namespace rwt::kommandozeile
