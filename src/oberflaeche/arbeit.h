#pragma once
// What the window shares with its background threads, and the bodies of those threads. Nothing
// here touches a widget: the threads report only through the message queue.
#include "oberflaeche/meldungen.h"
#include "oberflaeche/schlange.h"
#include "rwt/erkennung/erkennung.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace rwt::oberflaeche {

// Held by the window and by every thread it starts, so that a window closed while a thread still
// runs leaves that thread nothing dangling.
struct Geteilt {
    Schlange<Meldung> meldungen;
    Schlange<ZeilenId> auftraege;
    Schlange<VorschauAuftrag> vorschau_auftraege;
    std::atomic<bool> abbruch{false};
    // A row removed while it is analysed: only its analysis stops, the next file follows.
    std::atomic<ZeilenId> abbruch_zeile{0};
    std::atomic<bool> beendet{false};
    // The analysis keeps the pictures of likely spots as it decodes; off, every preview is read
    // from the file (the tests reach that path so).
    std::atomic<bool> bilder_vorhalten{true};
    // Written only by the user-interface thread, always under the lock; the analysis thread
    // reads it under the lock.
    std::map<ZeilenId, std::string> pfade;
    std::mutex pfade_sperre;

    // Marks an analysis thread as started; it marks its own end after its last message.
    void arbeit_beginnt();
    void arbeit_endet();
    // Waits until no analysis thread runs, at most `hoechstens`; true when none runs.
    bool warte_auf_arbeit(std::chrono::milliseconds hoechstens);

private:
    std::mutex arbeit_sperre_;
    std::condition_variable arbeit_zu_ende_;
    int arbeiten_ = 0;
};

// The body of the analysis thread: analyses the queued rows one after another with the given
// settings until the queue is empty or `abbruch` is set; sends `ende` last, however it ends.
void arbeite(Geteilt& geteilt, const erkennung::Einstellungen& einstellungen);

// The body of the preview thread: loads the pictures of each job until `beendet` is set.
void vorschau_schleife(Geteilt& geteilt);

// The body of a report thread: loads the missing pictures of the report's results, one result
// after another, telling how far it got, then hands the report back as the message `bericht`. A
// failure ends the loading and is logged; the report is then written with the pictures loaded
// so far. Set, `abbruch` cancels the report; once the window is closing it stops loading, since
// nobody writes the report any more.
void bericht_vorbereiten(Geteilt& geteilt, meldung::Bericht bericht,
                         std::shared_ptr<std::atomic<bool>> abbruch);

} // namespace rwt::oberflaeche
