// The HTML report opened in a real browser (headless Chromium): what a reader sees.
#include "hilfen/clip.h"
#include "hilfen/ergebnisse.h"
#include "hilfen/programm.h"
#include "rwt/bericht/bericht.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

using namespace rwt;
namespace fs = std::filesystem;
using testhilfe::stelle;

namespace {

constexpr const char* CHROMIUM = "/usr/bin/chromium";

// Collects script errors from the very start, then, once everything has loaded, what the page
// shows, and what a print request changes; the answer lands in a pre element of the dumped DOM.
constexpr std::string_view FEHLER_SAMMELN =
    "<script>window.fehler = []; addEventListener('error', e => fehler.push(String(e.message)));"
    "</script>";
constexpr std::string_view PRUEFEN = R"(<script>
addEventListener('load', () => {
  const details = [...document.querySelectorAll('details')];
  const vorher = details.filter(d => d.open).length;
  dispatchEvent(new Event('beforeprint'));
  const ergebnis = {
    fehler: window.fehler,
    diagramme: [...document.querySelectorAll('svg.diagramm')].map(s => {
      const r = s.getBoundingClientRect(); return [r.width, r.height]; }),
    bilder: [...document.querySelectorAll('img.vorschau')].map(b => b.complete ? b.naturalWidth : 0),
    details: details.length,
    offen_vorher: vorher,
    offen_nachher: details.filter(d => d.open).length,
    hintergrund: getComputedStyle(document.body).backgroundColor,
    seitenbreite: document.documentElement.scrollWidth,
    fensterbreite: innerWidth,
    marken: [...document.querySelectorAll('.marke')].map(m => {
      const r = m.getBoundingClientRect(), k = m.closest('.karte').getBoundingClientRect();
      return {innen: r.left >= k.left && r.right <= k.right, hoehe: r.height,
              druck: getComputedStyle(m).printColorAdjust}; }),
    diagramm_druck: [...document.querySelectorAll('svg.diagramm')].map(
      s => getComputedStyle(s).printColorAdjust),
    uebersicht_laeuft_ueber: (k => k.scrollWidth > k.clientWidth)(document.querySelector('.karte')),
  };
  const pre = document.createElement('pre');
  pre.id = 'pruefung';
  pre.textContent = JSON.stringify(ergebnis);
  document.body.appendChild(pre);
});
</script>)";

// Opens the page in a fresh profile and returns what the probe found.
nlohmann::json im_browser(const std::string& seite, const std::string& name,
                          std::vector<std::string> zusatz) {
    const std::string ordner = testhilfe::testordner() + "/browser-" + name;
    fs::remove_all(ordner);
    fs::create_directories(ordner);
    std::string html = seite;
    html.insert(html.find("<head>") + 6, FEHLER_SAMMELN);
    html.insert(html.rfind("</body>"), PRUEFEN);
    std::ofstream(ordner + "/bericht.html", std::ios::binary) << html;

    // The test folder's path holds no quote, so single quotes keep every argument whole.
    std::string befehl = std::string("timeout 120 ") + CHROMIUM +
                         " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
                         " --disable-background-networking --disable-component-update"
                         " --disable-sync --virtual-time-budget=5000 --dump-dom '--user-data-dir=" +
                         ordner + "/profil'";
    for (const std::string& argument : zusatz)
        befehl += " '" + argument + "'";
    befehl += " 'file://" + ordner + "/bericht.html' >'" + ordner + "/dom.html' 2>'" + ordner +
              "/chromium.log' </dev/null";
    const int code = std::system(befehl.c_str());
    EXPECT_EQ(code, 0) << testhilfe::lies_datei(ordner + "/chromium.log");
    const std::string dom = testhilfe::lies_datei(ordner + "/dom.html");
    const std::string anfang = "<pre id=\"pruefung\">";
    const std::size_t von = dom.find(anfang);
    if (von == std::string::npos) {
        ADD_FAILURE() << "no probe result in the dumped page";
        return nullptr;
    }
    const std::size_t bis = dom.find("</pre>", von);
    return nlohmann::json::parse(dom.substr(von + anfang.size(), bis - von - anfang.size()));
}

} // namespace

TEST(BerichtImBrowser, LaedtZeigtDiagrammeUndBilderUndOeffnetVorDemDrucken) {
    if (!fs::exists(CHROMIUM)) GTEST_SKIP() << "Chromium is not installed";
    auto a = testhilfe::gemessen(
        "/filme/<b>&\"a\".mov", 2000,
        {stelle(200, 201), stelle(900, 902, erkennung::Art::freeze, 0.0, true)},
        {stelle(1500, 1600, erkennung::Art::standbild, std::numeric_limits<double>::infinity())});
    a->fuege_vorschau_hinzu({{200, testhilfe::vorschaubild(1)},
                             {900, testhilfe::vorschaubild(2)},
                             {1500, testhilfe::vorschaubild(3)}});
    auto b = testhilfe::gemessen("/filme/b.mov", 40, {});
    const std::string seite = bericht::als_html(
        {a, b, testhilfe::unlesbar("/filme/kaputt.mp4", "leer")}, {"normal", true});

    const nlohmann::json hell = im_browser(seite, "hell", {"--window-size=900,900"});
    ASSERT_FALSE(hell.is_null());
    EXPECT_EQ(hell["fehler"], nlohmann::json::array());
    ASSERT_EQ(hell["diagramme"].size(), 2u);
    for (const auto& groesse : hell["diagramme"]) {
        EXPECT_GT(groesse[0].get<double>(), 800);
        EXPECT_EQ(groesse[1].get<double>(), 170);
    }
    // Every preview decodes, at half the stored width.
    EXPECT_EQ(hell["bilder"], (nlohmann::json{160, 160, 160}));
    EXPECT_EQ(hell["details"], 3); // two causes and the expression
    EXPECT_EQ(hell["offen_vorher"], 0);
    EXPECT_EQ(hell["offen_nachher"], 3);
    EXPECT_EQ(hell["hintergrund"], "rgb(246, 247, 249)");
    EXPECT_LE(hell["seitenbreite"].get<int>(), hell["fensterbreite"].get<int>());

    // Dark scheme on a narrow screen: the dark colours apply, and the spot table scrolls inside
    // its card instead of widening the page.
    const nlohmann::json dunkel =
        im_browser(seite, "dunkel", {"--force-dark-mode", "--window-size=600,900"});
    ASSERT_FALSE(dunkel.is_null());
    EXPECT_EQ(dunkel["fehler"], nlohmann::json::array());
    EXPECT_EQ(dunkel["hintergrund"], "rgb(21, 24, 29)");
    EXPECT_LE(dunkel["seitenbreite"].get<int>(), dunkel["fensterbreite"].get<int>());
    EXPECT_EQ(dunkel["bilder"], (nlohmann::json{160, 160, 160}));
}

TEST(BerichtImBrowser, MarkenBrechenUmUndDruckenIhreFarbe) {
    if (!fs::exists(CHROMIUM)) GTEST_SKIP() << "Chromium is not installed";
    std::string fehler;
    for (int i = 0; i < 12; ++i)
        fehler += "Die Datei lässt sich nicht lesen ";
    fehler += "/ein/sehr/langer/pfad/" + std::string(150, 'x') + ".mp4";
    const std::string seite =
        bericht::als_html({testhilfe::gemessen("/filme/a.mov", 100, {stelle(20, 21)}),
                           testhilfe::gemessen("/filme/b.mov", 40, {}),
                           testhilfe::unlesbar("/filme/kaputt.mp4", fehler)},
                          {"normal", false});
    const nlohmann::json seite_schmal = im_browser(seite, "marken", {"--window-size=600,900"});
    ASSERT_FALSE(seite_schmal.is_null());
    EXPECT_EQ(seite_schmal["fehler"], nlohmann::json::array());
    // Every badge stays inside its card (the long one wraps instead of being cut off), the
    // summary needs no scrolling, and badges and charts keep their colours when printed.
    const auto& marken = seite_schmal["marken"];
    ASSERT_EQ(marken.size(), 6u); // three in the summary, one per file card
    double kurz = marken[0]["hoehe"].get<double>();
    for (const auto& marke : marken) {
        EXPECT_TRUE(marke["innen"].get<bool>()) << marke;
        EXPECT_EQ(marke["druck"], "exact") << marke;
    }
    EXPECT_GT(marken[2]["hoehe"].get<double>(), 3 * kurz) << marken;
    EXPECT_GT(marken[5]["hoehe"].get<double>(), 3 * kurz) << marken;
    EXPECT_FALSE(seite_schmal["uebersicht_laeuft_ueber"].get<bool>());
    EXPECT_EQ(seite_schmal["diagramm_druck"], (nlohmann::json{"exact", "exact"}));
    EXPECT_LE(seite_schmal["seitenbreite"].get<int>(), seite_schmal["fensterbreite"].get<int>());
}
