#pragma once
// Pieces the report writers share; not part of the unit's interface.
#include "rwt/analyse/analyse.h"
#include "rwt/basis/zahlen.h"
#include "rwt/behebung/behebung.h"
#include "rwt/bericht/bericht.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace rwt::bericht::intern {

using rwt::fest;
using rwt::gerundet;

// Local calendar time of a moment.
std::tm lokal(Zeitpunkt zeitpunkt);

// One snapshot per file, taken once before a report is built, so that a re-evaluation meanwhile
// never mixes two evaluations into one report.
std::vector<analyse::StandPtr> staende(const Ergebnisse& ergebnisse);

// The causes of one file planned once over a spot list, and each spot's record.
class Ursachen {
public:
    Ursachen(const analyse::Stand& e, const std::vector<erkennung::FreezeGruppe>& stellen);
    Ursachen(const Ursachen&) = delete; // the map points into the plan
    Ursachen& operator=(const Ursachen&) = delete;

    const std::vector<behebung::Behebung>& plan() const { return plan_; }
    // The record of a spot of the list, or null when it has none.
    const behebung::Behebung* von(const erkennung::FreezeGruppe& stelle) const;

private:
    std::vector<behebung::Behebung> plan_;
    std::map<std::int64_t, const behebung::Behebung*> je_stelle_;
};

} // namespace rwt::bericht::intern
