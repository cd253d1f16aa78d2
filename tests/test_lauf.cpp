// The run layer: the cancel tree, and a run's events when something is cancelled at each stage.
#include "hilfen/clip.h"
#include "rwt/lauf/abbruch.h"
#include "rwt/lauf/lauf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace rwt::lauf;

// Builds wurzel > lauf > {a, b} with vorschau below a. Cancelling a must reach a and vorschau and
// leave b and lauf alone; cancelling wurzel then reaches b two levels further down.
TEST(Abbruch, EinKnotenSiehtSeineVorfahrenNieSeineGeschwister) {
    const AbbruchPtr wurzel = Abbruch::wurzel();
    const AbbruchPtr lauf = wurzel->kind();
    const AbbruchPtr a = lauf->kind(), b = lauf->kind();
    const AbbruchPtr vorschau = a->kind();
    // Taken before the cancel, so the callable has to look at the tree when it is called; a value
    // copied at this point would still say false below.
    const auto frage = vorschau->frage();
    a->abbrechen();
    EXPECT_TRUE(a->abgebrochen());
    EXPECT_TRUE(vorschau->abgebrochen());
    EXPECT_TRUE(frage());
    EXPECT_FALSE(b->abgebrochen());
    EXPECT_FALSE(lauf->abgebrochen());
    wurzel->abbrechen();
    EXPECT_TRUE(b->abgebrochen());
    // A node made below a cancelled one starts cancelled.
    EXPECT_TRUE(lauf->kind()->abgebrochen());
}

// Returns the path of a test clip and draws it only if the file is not there yet, so the tests
// here share lauf-a.mkv and its siblings. The name alone decides: a different frame count for an
// existing file has no effect. The count must be above 30, or the second repeat is never drawn.
std::string clip(const std::string& name, int frames) {
    const std::string pfad = testhilfe::testordner() + "/" + name;
    if (!std::filesystem::exists(pfad))
        testhilfe::schreibe_clip(pfad, {}, frames, [](int i, AVFrame* bild) {
            // Two repeats, so that a result has pictures to load.
            testhilfe::male_bewegung(i == 12 || i == 30 ? i - 1 : i, bild);
        });
    return pfad;
}

// Which node is cancelled, and when.
enum class Wen { wurzel, lauf, zweiter_auftrag };
// With vor_dem_start the node is cancelled before fuehre_aus is called; with erster_fortschritt
// the receiver cancels it from inside the run.
enum class Wann { vor_dem_start, erster_fortschritt };

// One row of the table: which node is cancelled at which moment, and the complete event log in
// order. Progress events trigger the cancel but are not logged.
struct Fall {
    const char* name;
    Wen wen;
    Wann wann;
    // Read only with erster_fortschritt; the rows with vor_dem_start hold a 0 that has no effect.
    AuftragId bei_auftrag; // whose first progress cancels
    std::vector<std::string> erwartet;
};

// Runs the same three jobs once per row on a fresh cancel tree. Cancelling job 1 at its first
// progress, for example, must give "beginn 1", "abgebrochen 1", while jobs 0 and 2 still finish
// and the end is a plain "ende". Only a cancel on wurzel or lauf makes it "ende abgebrochen".
TEST(Lauf, AbbruchAnJederStelleEndetJedenAuftragMitGenauEinemWort) {
    const std::vector<Fall> faelle = {
        {"vor dem Start",
         Wen::wurzel,
         Wann::vor_dem_start,
         0,
         {"ausgelassen 0", "ausgelassen 1", "ausgelassen 2", "ende abgebrochen"}},
        {"während der Messung",
         Wen::lauf,
         Wann::erster_fortschritt,
         0,
         {"beginn 0", "abgebrochen 0", "ausgelassen 1", "ausgelassen 2", "ende abgebrochen"}},
        {"ein Auftrag von dreien",
         Wen::zweiter_auftrag,
         Wann::erster_fortschritt,
         1,
         {"beginn 0", "fertig 0", "beginn 1", "abgebrochen 1", "beginn 2", "fertig 2", "ende"}},
        {"ein Auftrag vor seinem Beginn",
         Wen::zweiter_auftrag,
         Wann::vor_dem_start,
         0,
         {"beginn 0", "fertig 0", "ausgelassen 1", "beginn 2", "fertig 2", "ende"}},
        {"beenden während der Messung",
         Wen::wurzel,
         Wann::erster_fortschritt,
         2,
         {"beginn 0", "fertig 0", "beginn 1", "fertig 1", "beginn 2", "abgebrochen 2",
          "ende abgebrochen"}},
    };
    // The order fixes the job ids: the clip at index i becomes job i, which is what the numbers in
    // the expected logs refer to.
    const std::vector<std::string> pfade = {clip("lauf-a.mkv", 40), clip("lauf-b.mkv", 40),
                                            clip("lauf-c.mkv", 40)};
    for (const Fall& fall : faelle) {
        const AbbruchPtr wurzel = Abbruch::wurzel();
        const AbbruchPtr lauf = wurzel->kind();
        // Every job gets a node of its own below lauf, so one job can be cancelled without its
        // neighbours, and cancelling lauf or wurzel still reaches them all.
        std::vector<Auftrag> auftraege;
        for (std::size_t i = 0; i < pfade.size(); ++i)
            auftraege.push_back({static_cast<AuftragId>(i), pfade[i], lauf->kind()});
        // Index 1 is the second job, the one the expected logs call 1.
        const AbbruchPtr ziel = fall.wen == Wen::wurzel ? wurzel
                                : fall.wen == Wen::lauf ? lauf
                                                        : auftraege[1].abbruch;
        if (fall.wann == Wann::vor_dem_start) ziel->abbrechen();

        // Guards the two lists, so that they stay whole even if events come in from more than one
        // thread.
        std::mutex sperre;
        std::vector<std::string> gesehen;
        // Keeps the finished results beyond the run, because their pictures are checked only after
        // fuehre_aus has returned.
        std::vector<rwt::analyse::ErgebnisPtr> ergebnisse;
        fuehre_aus(auftraege, {.einstellungen = {}, .vorschau = true}, *lauf, [&](Ereignis e) {
            const std::lock_guard<std::mutex> halt(sperre);
            // std::visit does not compile unless every alternative of the event is handled, so a
            // new kind of event has to be given a place here.
            std::visit(
                Ueberladen{[&](const ereignis::Beginn& b) {
                               gesehen.push_back("beginn " + std::to_string(b.auftrag));
                           },
                           [&](const ereignis::Fortschritt& f) {
                               // Later progress of the same job cancels again, so abbrechen has to
                               // bear being called on a node that is already cancelled.
                               if (fall.wann == Wann::erster_fortschritt &&
                                   f.auftrag == fall.bei_auftrag)
                                   ziel->abbrechen();
                           },
                           [&](const ereignis::Fertig& f) {
                               gesehen.push_back("fertig " + std::to_string(f.auftrag));
                               ergebnisse.push_back(f.ergebnis);
                           },
                           [&](const ereignis::Abgebrochen& a) {
                               // The same event covers both outcomes: begonnen tells a job stopped
                               // midway from one that never started and so has no "beginn" line
                               // before it.
                               gesehen.push_back((a.begonnen ? "abgebrochen " : "ausgelassen ") +
                                                 std::to_string(a.auftrag));
                           },
                           [&](const ereignis::Ende& ende) {
                               gesehen.push_back(ende.abgebrochen ? "ende abgebrochen" : "ende");
                           }},
                e);
        });
        // Compares the whole list, so a missing, doubled or misplaced event fails as well.
        EXPECT_EQ(gesehen, fall.erwartet) << fall.name;
        // A job that finished went through its stages: its spots have their pictures.
        for (const auto& ergebnis : ergebnisse) {
            // Without this check an empty list of spots would let the loop below pass without
            // testing a picture. The repeated frames in the clip are there to provide the spots.
            ASSERT_FALSE(ergebnis->stand()->stellen().empty()) << fall.name;
            for (const auto& stelle : ergebnis->stand()->stellen())
                EXPECT_TRUE(ergebnis->hat_vorschau(stelle.start)) << fall.name;
        }
    }
}

// The picture stages on their own: a preview for a file no longer shown, and quitting while a
// report's pictures load.
TEST(Lauf, BilderHoerenAufWennIhrKnotenAbgebrochenWird) {
    // Measures only. The result has no pictures until lade_vorschau or lade_berichtsbilder adds
    // them, which the EXPECT_FALSE checks rely on.
    const auto gemessen = [](const std::string& name) {
        return rwt::analyse::analysiere(clip(name, 40), {});
    };
    {
        const auto ergebnis = gemessen("lauf-a.mkv");
        const AbbruchPtr weg = Abbruch::wurzel();
        weg->abbrechen();
        // The node is already cancelled at the call, so the stage must report that and load no
        // picture at all.
        const Vorschaustand stand = lade_vorschau(*ergebnis, false, *weg);
        EXPECT_TRUE(stand.abgebrochen);
        for (const auto& stelle : ergebnis->stand()->stellen())
            EXPECT_FALSE(ergebnis->hat_vorschau(stelle.start));
        // Loads into the same result under a fresh node: a cancelled attempt must not spoil a
        // later one. The temporary root lives until the call has returned.
        const Vorschaustand geladen = lade_vorschau(*ergebnis, false, *Abbruch::wurzel());
        EXPECT_FALSE(geladen.abgebrochen);
        EXPECT_EQ(geladen.fehler, "");
        for (const auto& stelle : ergebnis->stand()->stellen())
            EXPECT_TRUE(ergebnis->hat_vorschau(stelle.start));
    }
    {
        const std::vector<rwt::analyse::ErgebnisPtr> bericht = {gemessen("lauf-b.mkv"),
                                                                gemessen("lauf-c.mkv")};
        // The loader gets only the child laden, while the callback cancels its parent, so the stop
        // has to come down through the tree.
        const AbbruchPtr beenden = Abbruch::wurzel();
        const AbbruchPtr laden = beenden->kind();
        std::vector<int> staende;
        // Progress is told as 0 before the first file and 1 after it. The cancel at 1 keeps the
        // second file from loading, so 2 is never told and the return value is false.
        const bool fertig = lade_berichtsbilder(
            bericht, false, *laden,
            [&](int erledigt, int gesamt) {
                staende.push_back(erledigt);
                EXPECT_EQ(gesamt, 2);
                if (erledigt == 1) beenden->abbrechen();
            },
            [](const rwt::analyse::DateiErgebnis&, const std::string& fehler) {
                // Being cancelled is not a failure, so the error callback must stay silent.
                ADD_FAILURE() << fehler;
            });
        EXPECT_FALSE(fertig);
        EXPECT_EQ(staende, (std::vector<int>{0, 1}));
        for (const auto& stelle : bericht[0]->stand()->stellen())
            EXPECT_TRUE(bericht[0]->hat_vorschau(stelle.start));
        for (const auto& stelle : bericht[1]->stand()->stellen())
            EXPECT_FALSE(bericht[1]->hat_vorschau(stelle.start));
    }
}

} // namespace

namespace {

// A failure the run cannot turn into a result ends it: it reaches the caller, and the receiver
// has heard the run's end all the same, even where it fails on that too.
TEST(Lauf, FehlerEndetDenLaufUndDasEndeWirdGesagt) {
    const AbbruchPtr lauf = Abbruch::wurzel();
    std::vector<std::string> gesehen;
    // The first finished job throws runtime_error and Ende then throws logic_error. Neither type
    // derives from the other, so EXPECT_THROW shows which of the two came out of fuehre_aus.
    EXPECT_THROW(fuehre_aus({{0, clip("lauf-a.mkv", 40)}, {1, clip("lauf-b.mkv", 40)}},
                            {.einstellungen = {}}, *lauf,
                            [&](Ereignis e) {
                                if (std::holds_alternative<ereignis::Fertig>(e))
                                    throw std::runtime_error("Ausgabe gescheitert");
                                if (std::holds_alternative<ereignis::Ende>(e)) {
                                    gesehen.push_back("ende");
                                    // Must not replace the failure that ended the run.
                                    throw std::logic_error("auch das Ende scheitert");
                                }
                            }),
                 std::runtime_error);
    // One entry only: with a second job still waiting, the end is told once.
    EXPECT_EQ(gesehen, std::vector<std::string>{"ende"});
}

} // namespace
