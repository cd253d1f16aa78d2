#pragma once
// What the window shares with its background threads, and the bodies of those threads. Nothing
// here touches a widget: the threads report only through the message queue.
#include "oberflaeche/meldungen.h"
#include "oberflaeche/schlange.h"
#include "rwt/erkennung/erkennung.h"
#include "rwt/lauf/abbruch.h"
#include "rwt/lauf/lauf.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace rwt::oberflaeche {

// Held by the window and by every thread it starts, so that a window closed while a thread still
// runs leaves that thread nothing dangling.
struct Geteilt {
    Schlange<Meldung> meldungen;
    Schlange<VorschauAuftrag> vorschau_auftraege;
    // Quitting: every run, preview and report load hangs below it.
    const lauf::AbbruchPtr beenden = lauf::Abbruch::wurzel();
    // The analysis keeps the pictures of likely spots as it decodes; off, every preview is read
    // from the file (the tests reach that path so).
    std::atomic<bool> bilder_vorhalten{true};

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

// The body of the analysis thread: runs the jobs one after another with the given settings
// under `lauf` (a node below `beenden`); its events go to the message queue, the run's end last.
// A job that fails unexpectedly is logged and becomes a result with that error.
void arbeite(Geteilt& geteilt, const erkennung::Einstellungen& einstellungen,
             std::vector<lauf::Auftrag> auftraege, const lauf::Abbruch& lauf);

// The body of the preview thread: loads the pictures of each job until quitting.
void vorschau_schleife(Geteilt& geteilt);

// The body of a report thread: loads the missing pictures of the report's results, one result
// after another, telling how far it got, then hands the report back as the message `bericht`. A
// failure of one result is logged and the next follows; the report is then written with the
// pictures loaded so far. `abbruch` (a node below `beenden`) cancels the report.
void bericht_vorbereiten(Geteilt& geteilt, meldung::Bericht bericht, const lauf::Abbruch& abbruch);

} // namespace rwt::oberflaeche
