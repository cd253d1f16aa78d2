#include "kommandozeile/stapel.h"

#include "kommandozeile/konsole.h"
#include "rwt/basis/text.h"
#include "rwt/basis/utf8.h"
#include "rwt/basis/zahlen.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <numeric>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace rwt::kommandozeile {

int nutzbare_kerne() {
#ifdef _WIN32
    DWORD_PTR prozess = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &prozess, &system) && prozess != 0) {
        int anzahl = 0;
        for (; prozess != 0; prozess &= prozess - 1)
            ++anzahl;
        return anzahl;
    }
#elif defined(__linux__)
    cpu_set_t satz;
    CPU_ZERO(&satz);
    if (sched_getaffinity(0, sizeof satz, &satz) == 0) return std::max(1, CPU_COUNT(&satz));
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int _standard_jobs(int kerne) {
    return std::clamp(kerne, 1, 4);
}

int standard_jobs() {
    return _standard_jobs(nutzbare_kerne());
}

void der_reihe_nach(std::size_t anzahl, int jobs, const std::function<void(std::size_t)>& arbeit,
                    const std::function<void(std::size_t)>& fertig,
                    const std::function<bool(std::size_t)>& mangel) {
    const std::size_t faeden = std::min(anzahl, static_cast<std::size_t>(std::max(jobs, 1)));
    if (faeden <= 1) {
        for (std::size_t i = 0; i < anzahl; ++i) {
            arbeit(i);
            fertig(i);
        }
        return;
    }

    std::mutex sperre;
    std::condition_variable geaendert; // an index is done, or a thread may take one
    std::size_t naechste = 0;
    bool aufhoeren = false;
    std::vector<char> erledigt(anzahl, 0);
    std::vector<std::exception_ptr> fehler(anzahl);
    std::size_t laufend = 0;     // indices whose work runs now
    std::size_t grenze = faeden; // indices at once
    std::size_t wartend = 0;     // indices waiting to run again; they go before new ones
    std::uint64_t abgeschlossen = 0;
    std::uint64_t begonnen = 0; // attempts started, so that one can tell whether it ran alone

    auto arbeiter = [&] {
        std::unique_lock<std::mutex> halt(sperre);
        for (;;) {
            geaendert.wait(halt, [&] {
                return aufhoeren || naechste >= anzahl || (wartend == 0 && laufend < grenze);
            });
            if (aufhoeren || naechste >= anzahl) return;
            const std::size_t i = naechste++;
            ++laufend;
            for (;;) {
                const bool allein_begonnen = laufend == 1;
                const std::uint64_t nummer = ++begonnen;
                halt.unlock();
                std::exception_ptr f;
                bool nochmal = false;
                try {
                    arbeit(i);
                    nochmal = mangel && mangel(i);
                } catch (...) {
                    f = std::current_exception();
                }
                halt.lock();
                --laufend;
                // A lack stands only where this work had the system to itself from its start to
                // its end: one that began beside others, even if they all ended before it ran
                // short, may have been starved by them.
                const bool allein = allein_begonnen && begonnen == nummer;
                if (nochmal && !aufhoeren && !allein) {
                    // The system gave out with this many at once: the others go on, this one
                    // waits for one of them to end, and no more run at once than ran beside it.
                    grenze = std::max<std::size_t>(1, laufend);
                    if (laufend > 0) {
                        ++wartend;
                        const std::uint64_t bisher = abgeschlossen;
                        geaendert.wait(halt, [&] {
                            return aufhoeren || laufend == 0 ||
                                   (abgeschlossen != bisher && laufend < grenze);
                        });
                        --wartend;
                    }
                    if (!aufhoeren) {
                        ++laufend;
                        continue;
                    }
                }
                erledigt[i] = 1;
                fehler[i] = f;
                if (f) aufhoeren = true;
                ++abgeschlossen;
                break;
            }
            geaendert.notify_all();
        }
    };

    std::vector<std::thread> threads;
    // On every way out: no new index, and every thread has ended before the state goes away.
    struct Zusammenfuehren {
        std::vector<std::thread>& threads;
        std::mutex& sperre;
        std::condition_variable& geaendert;
        bool& aufhoeren;
        ~Zusammenfuehren() {
            {
                const std::lock_guard<std::mutex> halt(sperre);
                aufhoeren = true;
            }
            geaendert.notify_all();
            for (std::thread& t : threads)
                t.join();
        }
    } zusammenfuehren{threads, sperre, geaendert, aufhoeren};

    // A system that refuses more threads gets the batch on those it gave, or on this one.
    try {
        while (threads.size() < faeden)
            threads.emplace_back(arbeiter);
    } catch (const std::system_error&) {
        if (threads.empty()) {
            for (std::size_t i = 0; i < anzahl; ++i) {
                arbeit(i);
                fertig(i);
            }
            return;
        }
    }

    for (std::size_t i = 0; i < anzahl; ++i) {
        std::exception_ptr f;
        {
            std::unique_lock<std::mutex> halt(sperre);
            geaendert.wait(halt, [&] { return erledigt[i] != 0; });
            f = fehler[i];
        }
        if (f) std::rethrow_exception(f);
        fertig(i);
    }
}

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
