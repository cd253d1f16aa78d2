#pragma once
// One run over files, for every front: each file is a job that goes through its stages (measure
// and evaluate, then the pictures a report needs), several at once in the order of the files,
// and tells how it goes as one stream of events keyed by job.
#include "rwt/analyse/analyse.h"
#include "rwt/erkennung/erkennung.h"
#include "rwt/lauf/abbruch.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace rwt::lauf {

// Chosen by the front (a row of the window, a file's place on the command line); the run only
// hands it back.
using AuftragId = std::int64_t;

struct Auftrag {
    AuftragId id;
    std::string pfad;
    // Cancels this job alone; below the run's node. Left empty, the run makes one.
    AbbruchPtr abbruch = {};
};

namespace ereignis {
// The job's file is being measured: for the first time, or again after the system ran short.
struct Beginn {
    AuftragId auftrag;
    bool erneut;
};
struct Fortschritt {
    AuftragId auftrag;
    std::int64_t position;
    std::int64_t gesamt;
};
// The job's result stands (a file that cannot be read is a result with its error, too).
struct Fertig {
    AuftragId auftrag;
    analyse::ErgebnisPtr ergebnis;
};
// The job was cancelled: while it ran, or before it began (then it sent nothing else).
struct Abgebrochen {
    AuftragId auftrag;
    bool begonnen;
};
// The run has ended; the last event of a run, however it ended.
struct Ende {
    bool abgebrochen;
};
} // namespace ereignis

using Ereignis = std::variant<ereignis::Beginn, ereignis::Fortschritt, ereignis::Fertig,
                              ereignis::Abgebrochen, ereignis::Ende>;
// Handlers of each kind of event in one, for std::visit.
template <typename... Fn> struct Ueberladen : Fn... { using Fn::operator()...; };

// Called on the threads of the run, several at once: it must take care of its own locking.
using Empfaenger = std::function<void(Ereignis)>;

struct Laufoptionen {
    erkennung::Einstellungen einstellungen;
    // Files at once (see der_reihe_nach).
    int jobs = 1;
    // Keep the pictures of likely spots while the frames are decoded anyway.
    bool bilder_vorhalten = false;
    // Load the pictures of the shown spots before a job is done (a report shows them).
    bool vorschau = false;
    // What becomes of a job whose stages threw something unexpected; without it the failure ends
    // the run and is thrown again to the caller of fuehre_aus.
    std::function<analyse::ErgebnisPtr(const std::string& pfad, std::exception_ptr)> bei_ausnahme =
        {};
};

// Runs the jobs, up to `optionen.jobs` at once taken in their order, with the system's lack
// handled as der_reihe_nach does. Every job sends Beginn (again for each new attempt) and
// Fortschritt, then exactly one Fertig or Abgebrochen; Ende comes last. `lauf` cancels the whole
// run: no job begins any more and the running ones stop within a packet.
void fuehre_aus(std::vector<Auftrag> auftraege, const Laufoptionen& optionen, const Abbruch& lauf,
                const Empfaenger& melde);

// How loading a result's pictures went.
struct Vorschaustand {
    std::string fehler; // why pictures could not be loaded; empty when all went well
    bool abgebrochen = false;
};

// The preview stage: loads the missing pictures of the result's shown spots at the standard size
// (see analyse::lade_vorschau), or stops when `abbruch` says so.
Vorschaustand lade_vorschau(analyse::DateiErgebnis& ergebnis, bool standbilder,
                            const Abbruch& abbruch);

// The pictures of a report: loads those of each result in turn, telling before each how many of
// all are done; a failure is passed to `bei_fehler` and the next result follows. False when
// `abbruch` stopped it.
bool lade_berichtsbilder(const std::vector<analyse::ErgebnisPtr>& ergebnisse, bool standbilder,
                         const Abbruch& abbruch,
                         const std::function<void(int fertig, int gesamt)>& stand,
                         const std::function<void(const analyse::DateiErgebnis&,
                                                  const std::string& fehler)>& bei_fehler);

} // namespace rwt::lauf
