// The parts of the window that background threads use: the error log, the queues, and the
// bodies of the analysis and preview threads.
#ifdef RWT_MIT_FENSTER
#include "hilfen/clip.h"
#include "hilfen/umgebung.h"
#include "oberflaeche/arbeit.h"
#include "oberflaeche/protokoll.h"
#include "oberflaeche/schlange.h"

extern "C" {
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rwt::oberflaeche;
namespace ereignis = rwt::lauf::ereignis;

// Several threads write through _protokolliere() at once. Afterwards the file must read as an
// unbroken run of whole entries, which the loop below checks by matching entry after entry without
// a gap.
TEST(NebenlaeufigFehlerprotokoll, EintraegeVerschiedenerThreadsMischenSichNie) {
    // Only the address of ordner is used in its own initializer, not its value, so this is well
    // defined. Address and seed together make up the varying part of the folder name.
    const std::filesystem::path ordner =
        std::filesystem::temp_directory_path() /
        ("rwt_protokoll_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + std::to_string(reinterpret_cast<std::uintptr_t>(&ordner)));
    // Entries left behind by an earlier run with the same name would be read as if this run had
    // written them.
    std::filesystem::remove_all(ordner);
    testhilfe::Umgebung umgebung;
    umgebung.setze("RWT_DATENORDNER", ordner.string());

    // 4 × 40 gives 160 entries. The pattern below takes one digit for the thread and the letters a
    // to d for the message, so more than four threads need a wider pattern.
    constexpr int THREADS = 4, JE_THREAD = 40;
    std::vector<std::thread> schreiber;
    for (int t = 0; t < THREADS; ++t) {
        // The loop variable t is captured by value, because it goes on changing while the thread
        // runs.
        schreiber.emplace_back([t] {
            for (int i = 0; i < JE_THREAD; ++i)
                _protokolliere("Art" + std::to_string(t), std::string(200, 'a' + t),
                               {"Thread " + std::to_string(t), "Eintrag " + std::to_string(i)});
        });
    }
    // Joining first makes sure that no entry is still being written when the file is read.
    for (std::thread& s : schreiber)
        s.join();

    // Binary mode leaves the line ends as they were written, so match positions are byte
    // positions.
    std::ifstream ein(fehlerprotokoll(), std::ios::binary);
    std::ostringstream inhalt;
    inhalt << ein.rdbuf();
    // Every entry whole: head, trace of one thread, its own kind and message.
    const std::regex eintrag("\n=== [^\n]*\nVerlauf \\(außen zuerst\\):\n  Thread (\\d)\n"
                             "  Eintrag (\\d+)\nArt(\\d): ([a-d]{200})\n");
    const std::string text = inhalt.str();
    std::set<std::string> gesehen;
    // This is the end of the last match. The search silently skips text that does not fit, so each
    // entry must begin exactly here; a torn one leaves a gap and fails the position check.
    std::size_t gelesen = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), eintrag);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        EXPECT_EQ(static_cast<std::size_t>(m.position()), gelesen) << "torn entry";
        EXPECT_EQ(m[1], m[3]);
        // Kind and message are tied to the same thread: thread 2 writes "Art2" and 200 times the
        // letter c. A mix of two threads breaks one of the two comparisons.
        EXPECT_EQ(m[4].str(), std::string(200, static_cast<char>('a' + std::stoi(m[1]))));
        gesehen.insert(m[1].str() + "/" + m[2].str());
        gelesen = static_cast<std::size_t>(m.position() + m.length());
    }
    // Catches a remainder after the last whole entry, which the loop never gets to see.
    EXPECT_EQ(gelesen, text.size());
    // Counts distinct pairs such as "2/17", so a lost entry leaves the set below 160.
    EXPECT_EQ(gesehen.size(), static_cast<std::size_t>(THREADS * JE_THREAD));
    std::filesystem::remove_all(ordner);
}

TEST(NebenlaeufigSchlange, JederEintragKommtGenauEinmalUndJeErzeugerInOrdnung) {
    Schlange<std::pair<int, int>> schlange;
    constexpr int ERZEUGER = 3, JE = 2000;
    std::vector<std::thread> erzeuger;
    for (int e = 0; e < ERZEUGER; ++e)
        erzeuger.emplace_back([&, e] {
            // The producer number e is a copy for each thread, while the queue is shared by
            // reference. Each producer lays its numbers in rising order, which is what the
            // consumer checks.
            for (int i = 0; i < JE; ++i)
                schlange.lege({e, i});
        });
    // For each producer, the number that must come next. After {1, 0} and {1, 1}, naechster[1] is
    // 2. Entries of different producers may interleave freely.
    std::vector<int> naechster(ERZEUGER, 0);
    int erhalten = 0;
    // The loop ends by count, at 3 × 2000 = 6000, and not on an empty queue, since the queue can
    // run empty while the producers are still busy.
    while (erhalten < ERZEUGER * JE) {
        // Batches as the window's poll takes them, and single blocking takes between.
        std::vector<std::pair<int, int>> teil = schlange.hole(500);
        // Fewer than 6000 have arrived at this point, so at least one entry is still to come and
        // the blocking take has something to wait for.
        if (teil.empty()) teil.push_back(schlange.warte());
        for (const auto& [e, i] : teil) {
            EXPECT_EQ(i, naechster[e]);
            // Set from the received number instead of counted up, so one gap reports one failure
            // and not one for each entry after it.
            naechster[e] = i + 1;
            ++erhalten;
        }
    }
    for (std::thread& e : erzeuger)
        e.join();
    // The producers have ended, so nothing can be added any more and a surplus or doubled entry
    // would show here.
    EXPECT_TRUE(schlange.leer());
    EXPECT_FALSE(schlange.nimm().has_value());
}

// Messages of one run, sorted by row: (kind, row) in the order they came.
std::vector<std::pair<std::string, ZeilenId>> arten(std::vector<Meldung> meldungen) {
    // Taken in order of arrival, so the tests can compare whole lists, order included.
    std::vector<std::pair<std::string, ZeilenId>> liste;
    for (const Meldung& m : meldungen) {
        std::visit(
            [&](const auto& inhalt) {
                using T = std::decay_t<decltype(inhalt)>;
                // A kind without a branch, such as Fortschritt, adds nothing, so the lists do not
                // depend on how often progress is reported. Fertig and Abgebrochen each split into
                // two words by their content, and Ende, which belongs to no row, is entered as row
                // 0.
                if constexpr (std::is_same_v<T, ereignis::Beginn>)
                    liste.emplace_back("start", inhalt.auftrag);
                else if constexpr (std::is_same_v<T, ereignis::Fertig>)
                    liste.emplace_back(inhalt.ergebnis->fehler.empty() ? "fertig" : "fehler",
                                       inhalt.auftrag);
                else if constexpr (std::is_same_v<T, ereignis::Abgebrochen>)
                    liste.emplace_back(inhalt.begonnen ? "abgebrochen" : "ausgelassen",
                                       inhalt.auftrag);
                else if constexpr (std::is_same_v<T, ereignis::Ende>)
                    liste.emplace_back(inhalt.abgebrochen ? "ende abgebrochen" : "ende", 0);
                else if constexpr (std::is_same_v<T, meldung::Vorschau>)
                    liste.emplace_back("vorschau", inhalt.zeile);
            },
            m);
    }
    return liste;
}

// The clip is written only when it does not exist yet, so tests can share one. A name must
// therefore go with the same frame count everywhere, as neben-a.mkv does with 20.
std::string clip(const std::string& name, int frames) {
    const std::string pfad = testhilfe::testordner() + "/" + name;
    if (!std::filesystem::exists(pfad))
        testhilfe::schreibe_clip(pfad, {}, frames, testhilfe::male_bewegung);
    return pfad;
}

// Everything the analysis thread sends, until its last message.
std::vector<Meldung> bis_zum_ende(Geteilt& g) {
    // Returns only after an Ende, which is the last element of the list. Call it only while an
    // Ende is still to come, because warte() blocks.
    std::vector<Meldung> alle;
    for (;;) {
        alle.push_back(g.meldungen.warte());
        if (std::holds_alternative<ereignis::Ende>(alle.back())) return alle;
    }
}

TEST(NebenlaeufigArbeiter, DateiNachDateiUndEntfernteWerdenUebersprungen) {
    av_log_set_level(AV_LOG_QUIET);
    auto g = std::make_shared<Geteilt>();
    // Cancelling works down a tree: beenden is above the run, and the run is above each row.
    // Cancelling one row leaves its siblings and the run alone.
    const rwt::lauf::AbbruchPtr lauf = g->beenden->kind();
    std::vector<rwt::lauf::Auftrag> auftraege = {{1, clip("neben-a.mkv", 20)},
                                                 {2, clip("neben-b.mkv", 20)},
                                                 {3, testhilfe::testordner() + "/fehlt-ganz.mkv"},
                                                 {4, clip("neben-c.mkv", 20)}};
    for (rwt::lauf::Auftrag& a : auftraege)
        a.abbruch = lauf->kind();
    // The thread gets its own copy of the jobs, but the copied pointer leads to the same object,
    // so cancelling through this one reaches the worker.
    const rwt::lauf::AbbruchPtr zwei = auftraege[1].abbruch;
    // Announced here, before the thread exists, so a later warte_auf_arbeit() cannot run ahead of
    // the announcement.
    g->arbeit_beginnt();
    std::thread arbeiter([g, lauf, auftraege] { arbeite(*g, {}, auftraege, *lauf); });
    // The user removes row 2 while the thread may be working on it.
    zwei->abbrechen();
    const auto liste = arten(bis_zum_ende(*g));
    arbeiter.join();
    // The thread has been joined, so a wait of zero is enough: this asks for the state and does
    // not wait for it.
    EXPECT_TRUE(g->warte_auf_arbeit(std::chrono::milliseconds(0)));
    // Row 2 is skipped with a word, stopped, or was already done: never half.
    std::vector<std::pair<std::string, ZeilenId>> ohne_zwei, zwei_allein;
    for (const auto& eintrag : liste)
        (eintrag.second != 2 ? ohne_zwei : zwei_allein).push_back(eintrag);
    // The missing file of row 3 begins and ends with an error without holding up row 4. The end is
    // a plain "ende", because a row was cancelled and not the run.
    const std::vector<std::pair<std::string, ZeilenId>> erwartet = {
        {"start", 1}, {"fertig", 1}, {"start", 3}, {"fehler", 3},
        {"start", 4}, {"fertig", 4}, {"ende", 0}};
    EXPECT_EQ(ohne_zwei, erwartet);
    using Zeilen = std::vector<std::pair<std::string, ZeilenId>>;
    EXPECT_TRUE(zwei_allein == (Zeilen{{"ausgelassen", 2}}) ||
                zwei_allein == (Zeilen{{"start", 2}, {"abgebrochen", 2}}) ||
                zwei_allein == (Zeilen{{"start", 2}, {"fertig", 2}}))
        << ::testing::PrintToString(zwei_allein);
}

TEST(NebenlaeufigArbeiter, AbbruchWirktWaehrendDerMessungUndDerRestBeginntNicht) {
    av_log_set_level(AV_LOG_QUIET);
    auto g = std::make_shared<Geteilt>();
    const rwt::lauf::AbbruchPtr lauf = g->beenden->kind();
    g->arbeit_beginnt();
    // Nobody joins this thread, so it holds its own share of g, which stays alive for as long as
    // the thread uses it.
    std::thread([g, lauf] {
        // The clips are made on this thread before the call begins. The first is long, so that
        // plenty of measuring is left when the cancel arrives after the first progress.
        arbeite(*g, {}, {{1, clip("neben-lang.mkv", 10000)}, {2, clip("neben-a.mkv", 20)}}, *lauf);
    }).detach();
    // Cancel as soon as the first progress arrives, as the window's button does.
    std::vector<Meldung> alle;
    for (;;) {
        alle.push_back(g->meldungen.warte());
        if (std::holds_alternative<ereignis::Fortschritt>(alle.back())) break;
    }
    lauf->abbrechen();
    // The start of row 1 came before the progress message and is already in the list; the rest is
    // appended behind it to keep the order.
    for (Meldung& m : bis_zum_ende(*g))
        alle.push_back(std::move(m));
    // Stands in for a join, which a detached thread does not allow, and gives up after five
    // seconds.
    EXPECT_TRUE(g->warte_auf_arbeit(std::chrono::seconds(5)));
    const auto liste = arten(std::move(alle));
    const std::vector<std::pair<std::string, ZeilenId>> erwartet = {
        {"start", 1}, {"abgebrochen", 1}, {"ausgelassen", 2}, {"ende abgebrochen", 0}};
    EXPECT_EQ(liste, erwartet);
}

TEST(NebenlaeufigVorschau, BilderKommenWaehrendDieOberflaecheNeuAuswertet) {
    av_log_set_level(AV_LOG_QUIET);
    const std::string pfad = testhilfe::testordner() + "/neben-stellen.mkv";
    if (!std::filesystem::exists(pfad))
        testhilfe::schreibe_clip(pfad, {}, 60, [](int i, AVFrame* bild) {
            // Pictures 20 and 40 are drawn as 19 and 39 again, so the clip has two repeated
            // pictures. The checks below need at least one place to be found.
            testhilfe::male_bewegung(i == 20 || i == 40 ? i - 1 : i, bild);
        });
    rwt::analyse::ErgebnisPtr e = rwt::analyse::analysiere(pfad, {});
    ASSERT_FALSE(e->stand()->stellen().empty());
    auto g = std::make_shared<Geteilt>();
    std::thread vorschau([g] { vorschau_schleife(*g); });
    g->vorschau_auftraege.lege({7, e, false, g->beenden->kind()});
    // Meanwhile the user-interface thread switches the sensitivity back and forth and looks
    // for the pictures.
    bool angekommen = false;
    // Gives up after 2000 rounds, which is at least 10 seconds of sleeping.
    for (int i = 0; !angekommen && i < 2000; ++i) {
        // Odd rounds use "hoch" and even ones "normal". The loop can end on either, so the check
        // after it needs the pictures for whichever evaluation stands at that moment.
        e->neu_auswerten({i % 2 ? "hoch" : "normal", false});
        for (const auto& stelle : e->stand()->stellen())
            (void)e->hat_vorschau(stelle.start);
        if (auto m = g->meldungen.nimm()) {
            ASSERT_TRUE(std::holds_alternative<meldung::Vorschau>(*m));
            EXPECT_EQ(std::get<meldung::Vorschau>(*m).zeile, 7);
            angekommen = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_TRUE(angekommen);
    for (const auto& stelle : e->stand()->stellen())
        EXPECT_TRUE(e->hat_vorschau(stelle.start)) << stelle.start;
    // A load for a file no longer shown is cancelled, and says so.
    const rwt::lauf::AbbruchPtr weg = g->beenden->kind();
    // Cancelled before the job is queued, so the outcome does not depend on how fast the thread
    // is.
    weg->abbrechen();
    g->vorschau_auftraege.lege({8, e, false, weg});
    const Meldung abgebrochen = g->meldungen.warte();
    ASSERT_TRUE(std::holds_alternative<meldung::Vorschau>(abgebrochen));
    EXPECT_EQ(std::get<meldung::Vorschau>(abgebrochen).zeile, 8);
    EXPECT_TRUE(std::get<meldung::Vorschau>(abgebrochen).stand.abgebrochen);
    // Closing: quitting and a wake-up end the thread.
    g->beenden->abbrechen();
    // The order matters: with the wake-up first, the thread could take this entry before quitting
    // is set and go back to waiting. The entry brings no message, as the last check confirms.
    g->vorschau_auftraege.lege({0, nullptr, false, nullptr});
    vorschau.join();
    EXPECT_TRUE(g->meldungen.leer());
}

TEST(NebenlaeufigBericht, BilderDesBerichtsWaehrendVorschauUndNeuerAuswertung) {
    av_log_set_level(AV_LOG_QUIET);
    const std::string pfad = testhilfe::testordner() + "/neben-bericht.mkv";
    if (!std::filesystem::exists(pfad))
        testhilfe::schreibe_clip(pfad, {}, 60, [](int i, AVFrame* bild) {
            testhilfe::male_bewegung(i == 20 || i == 40 ? i - 1 : i, bild);
        });
    rwt::analyse::ErgebnisPtr e = rwt::analyse::analysiere(pfad, {});
    ASSERT_FALSE(e->stand()->stellen().empty());
    // A result without an analysis, only with an error text. The report must cope with it and
    // still list it, hence the two results expected below.
    const auto kaputt =
        std::make_shared<rwt::analyse::DateiErgebnis>("kaputt.mp4", nullptr, "Datei ist leer");
    auto g = std::make_shared<Geteilt>();
    // The preview thread works on the same result as the report thread, as when the user saves
    // a report right after selecting the file.
    std::thread vorschau([g] { vorschau_schleife(*g); });
    g->vorschau_auftraege.lege({3, e, false, g->beenden->kind()});
    std::thread bericht([g, e, kaputt] {
        // The temporary token lives until the end of the whole call, so passing it by reference
        // holds.
        bericht_vorbereiten(*g, meldung::Bericht{"x.html", {e, kaputt}, {"normal", false}},
                            *g->beenden->kind());
    });
    std::optional<meldung::Bericht> fertig;
    for (int i = 0; !fertig && i < 2000; ++i) {
        e->neu_auswerten({i % 2 ? "hoch" : "normal", false});
        for (const auto& stelle : e->stand()->stellen())
            (void)e->hat_vorschau(stelle.start);
        // Empties the queue in each round. The preview's own messages arrive here as well and are
        // dropped.
        while (auto m = g->meldungen.nimm())
            if (auto* b = std::get_if<meldung::Bericht>(&*m)) fertig = std::move(*b);
        if (!fertig) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    bericht.join();
    ASSERT_TRUE(fertig);
    EXPECT_EQ(fertig->pfad, "x.html");
    ASSERT_EQ(fertig->ergebnisse.size(), 2u);
    // The loop may have stopped on "hoch", but the report was ordered for "normal", so the
    // pictures are checked for that evaluation.
    e->neu_auswerten({"normal", false});
    for (const auto& stelle : e->stand()->stellen())
        EXPECT_TRUE(e->hat_vorschau(stelle.start)) << stelle.start;

    ASSERT_FALSE(fertig->abgebrochen);

    // A cancelled report, and any report once the window is closing, loads nothing and still
    // ends with its message, which says it was cancelled.
    const auto ohne_bilder = [&](const rwt::lauf::Abbruch& abbruch) {
        // A fresh analysis is needed, because e already holds pictures and would hide whether this
        // call loaded some.
        rwt::analyse::ErgebnisPtr neu = rwt::analyse::analysiere(pfad, {});
        bericht_vorbereiten(*g, meldung::Bericht{"y.html", {neu}, {"normal", false}}, abbruch);
        for (const auto& stelle : neu->stand()->stellen())
            EXPECT_FALSE(neu->hat_vorschau(stelle.start)) << stelle.start;
        // Stays empty if no message comes, which is a different failure from a message saying
        // false.
        std::optional<bool> gemeldet;
        while (auto m = g->meldungen.nimm())
            if (auto* b = std::get_if<meldung::Bericht>(&*m)) gemeldet = b->abgebrochen;
        EXPECT_EQ(gemeldet, std::optional<bool>(true));
    };
    const rwt::lauf::AbbruchPtr escape = g->beenden->kind();
    escape->abbrechen();
    ohne_bilder(*escape);
    // Taken before quitting and never cancelled itself, so the second call shows that cancelling
    // beenden reaches its children.
    const rwt::lauf::AbbruchPtr offen = g->beenden->kind();
    g->beenden->abbrechen();
    g->vorschau_auftraege.lege({0, nullptr, false, nullptr});
    vorschau.join();
    ohne_bilder(*offen);
}

} // namespace
#endif
