// The parts of the window that background threads use: the error log and the queues.
#ifdef RWT_MIT_FENSTER
#include "hilfen/umgebung.h"
#include "oberflaeche/protokoll.h"
#include "oberflaeche/schlange.h"

#include <gtest/gtest.h>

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

TEST(NebenlaeufigFehlerprotokoll, EintraegeVerschiedenerThreadsMischenSichNie) {
    const std::filesystem::path ordner =
        std::filesystem::temp_directory_path() /
        ("rwt_protokoll_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + std::to_string(reinterpret_cast<std::uintptr_t>(&ordner)));
    std::filesystem::remove_all(ordner);
    testhilfe::Umgebung umgebung;
    umgebung.setze("RWT_DATENORDNER", ordner.string());

    constexpr int THREADS = 4, JE_THREAD = 40;
    std::vector<std::thread> schreiber;
    for (int t = 0; t < THREADS; ++t) {
        schreiber.emplace_back([t] {
            for (int i = 0; i < JE_THREAD; ++i)
                _protokolliere("Art" + std::to_string(t), std::string(200, 'a' + t),
                               {"Thread " + std::to_string(t), "Eintrag " + std::to_string(i)});
        });
    }
    for (std::thread& s : schreiber)
        s.join();

    std::ifstream ein(fehlerprotokoll(), std::ios::binary);
    std::ostringstream inhalt;
    inhalt << ein.rdbuf();
    // Every entry whole: head, trace of one thread, its own kind and message.
    const std::regex eintrag("\n=== [^\n]*\nVerlauf \\(außen zuerst\\):\n  Thread (\\d)\n"
                             "  Eintrag (\\d+)\nArt(\\d): ([a-d]{200})\n");
    const std::string text = inhalt.str();
    std::set<std::string> gesehen;
    std::size_t gelesen = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), eintrag);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        EXPECT_EQ(static_cast<std::size_t>(m.position()), gelesen) << "torn entry";
        EXPECT_EQ(m[1], m[3]);
        EXPECT_EQ(m[4].str(), std::string(200, static_cast<char>('a' + std::stoi(m[1]))));
        gesehen.insert(m[1].str() + "/" + m[2].str());
        gelesen = static_cast<std::size_t>(m.position() + m.length());
    }
    EXPECT_EQ(gelesen, text.size());
    EXPECT_EQ(gesehen.size(), static_cast<std::size_t>(THREADS * JE_THREAD));
    std::filesystem::remove_all(ordner);
}

TEST(NebenlaeufigSchlange, JederEintragKommtGenauEinmalUndJeErzeugerInOrdnung) {
    Schlange<std::pair<int, int>> schlange;
    constexpr int ERZEUGER = 3, JE = 2000;
    std::vector<std::thread> erzeuger;
    for (int e = 0; e < ERZEUGER; ++e)
        erzeuger.emplace_back([&, e] {
            for (int i = 0; i < JE; ++i)
                schlange.lege({e, i});
        });
    std::vector<int> naechster(ERZEUGER, 0);
    int erhalten = 0;
    while (erhalten < ERZEUGER * JE) {
        // Batches as the window's poll takes them, and single blocking takes between.
        std::vector<std::pair<int, int>> teil = schlange.hole(500);
        if (teil.empty()) teil.push_back(schlange.warte());
        for (const auto& [e, i] : teil) {
            EXPECT_EQ(i, naechster[e]);
            naechster[e] = i + 1;
            ++erhalten;
        }
    }
    for (std::thread& e : erzeuger)
        e.join();
    EXPECT_TRUE(schlange.leer());
    EXPECT_FALSE(schlange.nimm().has_value());
}

} // namespace
#endif
