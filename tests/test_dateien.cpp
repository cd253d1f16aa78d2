#include "hilfen/clip.h"
#include "rwt/video/dateien.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace rwt::video;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test below the test binary's temporary folder.
struct Baum : ::testing::Test {
    std::string wurzel;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        wurzel = testhilfe::testordner() + "/" + info->test_suite_name() + "-" + info->name();
        fs::remove_all(wurzel);
        fs::create_directories(wurzel);
    }

    // Creates an empty file (and its folders); returns its path.
    std::string datei(const std::string& relativ) const {
        std::string pfad = wurzel + "/" + relativ;
        fs::create_directories(fs::path(pfad).parent_path());
        std::ofstream{pfad};
        return pfad;
    }
    std::string ordner(const std::string& relativ) const {
        fs::create_directories(wurzel + "/" + relativ);
        return wurzel + "/" + relativ;
    }
    void link(const std::string& ziel, const std::string& relativ) const {
        fs::create_symlink(ziel, wurzel + "/" + relativ);
    }
    // The paths relative to the root, for readable comparisons.
    std::vector<std::string> relativ(const std::vector<std::string>& pfade) const {
        std::vector<std::string> ergebnis;
        for (const std::string& p : pfade)
            ergebnis.push_back(p.starts_with(wurzel + "/") ? p.substr(wurzel.size() + 1) : p);
        return ergebnis;
    }
};

// Runs `arbeit` in a child process that may not bypass file permissions (as root may), and
// returns the texts it hands back.
std::vector<std::string>
ohne_sonderrechte(const std::function<std::vector<std::string>()>& arbeit) {
    int rohr[2];
    if (pipe(rohr) != 0) throw std::runtime_error("pipe");
    pid_t kind = fork();
    if (kind == 0) {
        close(rohr[0]);
        __user_cap_header_struct kopf{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct rechte[2]{};
        syscall(SYS_capget, &kopf, rechte);
        for (int recht : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            rechte[recht / 32].effective &= ~(1u << (recht % 32));
        syscall(SYS_capset, &kopf, rechte);
        std::string daten;
        for (const std::string& text : arbeit())
            daten += text + '\0';
        ssize_t geschrieben = write(rohr[1], daten.data(), daten.size());
        _exit(geschrieben == static_cast<ssize_t>(daten.size()) ? 0 : 1);
    }
    close(rohr[1]);
    std::string daten;
    char puffer[4096];
    for (ssize_t n; (n = read(rohr[0], puffer, sizeof puffer)) > 0;)
        daten.append(puffer, n);
    close(rohr[0]);
    int status = 0;
    waitpid(kind, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("child failed");
    std::vector<std::string> texte;
    for (std::size_t a = 0, b; (b = daten.find('\0', a)) != std::string::npos; a = b + 1)
        texte.push_back(daten.substr(a, b - a));
    return texte;
}

} // namespace

TEST(Dateinamen, AnzeigenameIstDerLetzteTeilInNfc) {
    EXPECT_EQ(anzeigename("/a/b/clip.mp4"), "clip.mp4");
    EXPECT_EQ(anzeigename("clip.mp4"), "clip.mp4");
    EXPECT_EQ(anzeigename("/a/ordner/"), "");
    EXPECT_EQ(anzeigename("x/Cafe\u0301.mov"), "Caf\u00e9.mov");
    EXPECT_EQ(anzeigename("x/\xff\xfe.mp4"), "\xff\xfe.mp4"); // not UTF-8: left alone
}

TEST(Dateinamen, GleicheNamenMitSovielenOrdnernWieNoetig) {
    struct Fall {
        const char* name;
        std::vector<std::string> pfade;
        std::vector<std::string> erwartet;
    };
    const std::string nfd = "/b/Cafe\u0301/x.mp4", nfc = "/a/Caf\u00e9/x.mp4";
    const Fall faelle[] = {
        {"unique names stay", {"/a/x.mp4", "/b/y.mp4", "z.mov"}, {"x.mp4", "y.mp4", "z.mov"}},
        {"one folder each",
         {"/f/A/demo.mp4", "/f/B/demo.mp4", "/f/B/other.mp4"},
         {"A/demo.mp4", "B/demo.mp4", "other.mp4"}},
        {"camera cards",
         {"/media/card1/DCIM/CLIP/C0001.MP4", "/media/card2/DCIM/CLIP/C0001.MP4",
          "/media/card1/DCIM/CLIP/C0002.MP4"},
         {"card1/DCIM/CLIP/C0001.MP4", "card2/DCIM/CLIP/C0001.MP4", "C0002.MP4"}},
        {"each as deep as it needs",
         {"/x/a/demo.mp4", "/y/a/demo.mp4", "/z/b/demo.mp4"},
         {"x/a/demo.mp4", "y/a/demo.mp4", "b/demo.mp4"}},
        {"relative and absolute", {"demo.mp4", "sub/demo.mp4"}, {"demo.mp4", "sub/demo.mp4"}},
        {"the end of another path shows whole",
         {"a/demo.mp4", "/x/a/demo.mp4"},
         {"a/demo.mp4", "x/a/demo.mp4"}},
        {"doubled separators do not count",
         {"/p//A/demo.mp4", "/p/B//demo.mp4"},
         {"A/demo.mp4", "B/demo.mp4"}},
        {"the same path twice", {"/a/demo.mp4", "/a/demo.mp4"}, {"/a/demo.mp4", "/a/demo.mp4"}},
        {"folders compared and shown in NFC",
         {nfd, nfc, "/c/Caf\u00e9/x.mp4"},
         {"b/Caf\u00e9/x.mp4", "a/Caf\u00e9/x.mp4", "c/Caf\u00e9/x.mp4"}},
        {"case tells names apart", {"/a/C0001.MP4", "/b/c0001.mp4"}, {"C0001.MP4", "c0001.mp4"}},
        {"empty list", {}, {}},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(anzeigenamen(f.pfade), f.erwartet) << f.name;
}

TEST(Dateinamen, VideodateiNachEndungOhneVersteckte) {
    const std::vector<std::pair<std::string, bool>> faelle = {
        {"clip.mp4", true},        {"a/B.MOV", true},       {"x.M2TS", true},
        {"\u00c4RGER.WEBM", true}, {"\xff.mkv", true},      {"a.m4v", true},
        {"a.mxf", true},           {"a.avi", true},         {"a.mts", true},
        {".hidden.mp4", false},    {"dir/.x.mov", false},   {"notes.txt", false},
        {"clip.wmv", false},       {"clip.mp4.bak", false}, {"mp4", false},
        {".mp4", false},           {"ordner.mp4/", false},
    };
    for (const auto& [pfad, erwartet] : faelle)
        EXPECT_EQ(ist_videodatei(pfad), erwartet) << pfad;
}

TEST(Dateinamen, SchluesselIstAbsolutNormalisiertUndNfc) {
    const std::string hier = fs::current_path().string();
    EXPECT_EQ(pfad_schluessel("a/./b//../c.mp4"), hier + "/a/c.mp4");
    EXPECT_EQ(pfad_schluessel("/x/../../y.mp4"), "/y.mp4");
    EXPECT_EQ(pfad_schluessel("/v/Cafe\u0301.mp4"), pfad_schluessel("/v/Caf\u00e9.mp4"));
    // Case is kept where the file system tells cases apart.
    EXPECT_NE(pfad_schluessel("/v/A.mp4"), pfad_schluessel("/v/a.mp4"));
    EXPECT_EQ(pfad_schluessel("/v/\xff.mp4"), "/v/\xff.mp4");
    EXPECT_EQ(absoluter_pfad("/a/b/"), "/a/b");
    EXPECT_EQ(absoluter_pfad("/.."), "/");
}

TEST_F(Baum, ReihenfolgeDateienNachNameOrdnerNachCodepunkt) {
    for (const char* name :
         {"B.mp4", "a.mov", ".hidden.mp4", "notes.txt", "clip.WMV", "x.ASF", "A\u0308rger.mkv",
          "z.avi", "y.wmv.txt", "Zeta/z.mp4", "alpha/a.mp4", "alpha/unter/u.mp4", "O\u0308de/o.mp4",
          "\u00d6rtlich/o.mp4", ".cache/c.mp4", "alpha/.versteckt/v.mp4"})
        datei(name);
    ordner("leer");
    // Plain files by NFC lower-case name (Ä after z), folders by code point without
    // normalisation (O+U+0308 before Zeta, U+00D6 after alpha).
    EXPECT_EQ(relativ(sammle_videos({wurzel})),
              (std::vector<std::string>{"a.mov", "B.mp4", "clip.WMV", "x.ASF", "z.avi",
                                        "A\u0308rger.mkv", "O\u0308de/o.mp4", "Zeta/z.mp4",
                                        "alpha/a.mp4", "alpha/unter/u.mp4", "\u00d6rtlich/o.mp4"}));
}

TEST_F(Baum, VerweiseAufOrdnerWerdenNichtBetreten) {
    datei("alpha/a.mp4");
    std::string aussen = datei("aussen/ziel.mp4");
    ordner("baum");
    link(wurzel + "/alpha", "baum/zu_alpha");
    link(aussen, "baum/verweis.mp4");
    link(wurzel + "/nirgends.mp4", "baum/kaputt.mp4");
    link(wurzel + "/baum", "baum/schleife");
    EXPECT_EQ(relativ(sammle_videos({wurzel + "/baum"})),
              std::vector<std::string>{"baum/verweis.mp4"});
    // A link to a folder given by the user is walked like the folder itself.
    link(wurzel + "/alpha", "gegeben");
    EXPECT_EQ(relativ(sammle_videos({wurzel + "/gegeben"})),
              std::vector<std::string>{"gegeben/a.mp4"});
}

TEST_F(Baum, JedeDateiNurEinmalAnIhrerErstenStelle) {
    std::string b = datei("b.mp4");
    datei("a.mp4");
    std::vector<std::string> fehlend;
    auto dateien =
        sammle_videos({b, wurzel + "/", wurzel + "/./a.mp4", wurzel + "//b.mp4"}, &fehlend);
    // A folder given with a separator at the end is joined without doubling it.
    EXPECT_EQ(relativ(dateien), (std::vector<std::string>{"b.mp4", "a.mp4"}));
    EXPECT_TRUE(fehlend.empty());
    // Composed and decomposed forms of one name are two files here (the file system keeps both);
    // where the file system normalises names they are one file, and the system says so.
    datei("nf/Cafe\u0301.mp4");
    datei("nf/Caf\u00e9.mp4");
    EXPECT_EQ(sammle_videos({wurzel + "/nf"}).size(), 2u);
}

TEST_F(Baum, DasSystemSagtObZweiPfadeEineDateiSind) {
    const std::string a = datei("a.mp4");
    datei("anderswo/a.mp4"); // a different file of the same name
    link(wurzel + "/anderswo/tief", "linkdir");
    ordner("anderswo/tief");
    link(a, "verweis.mp4");
    fs::create_hard_link(a, wurzel + "/hart.mp4");
    const std::string ueber = datei("\u00dcber.mp4");    // composed
    const std::string ueber_z = datei("U\u0308ber.mp4"); // decomposed: another file
    struct Fall {
        std::vector<std::string> pfade;
        std::vector<std::string> erwartet; // relative to the root
    };
    const std::vector<Fall> faelle = {
        // ".." after a link goes up from the link's target, to a different a.mp4.
        {{a, wurzel + "/linkdir/../a.mp4"}, {"a.mp4", "linkdir/../a.mp4"}},
        {{ueber, ueber_z}, {"\u00dcber.mp4", "U\u0308ber.mp4"}},
        // Spellings of one file, a link to it and a hard link are that one file.
        {{a, wurzel + "/./a.mp4", wurzel + "//a.mp4", wurzel + "/anderswo/../a.mp4"}, {"a.mp4"}},
        {{wurzel + "/verweis.mp4", a, wurzel + "/hart.mp4"}, {"verweis.mp4"}},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(relativ(sammle_videos(f.pfade)), f.erwartet) << f.pfade.back();
    EXPECT_NE(pfad_schluessel(a), pfad_schluessel(wurzel + "/linkdir/../a.mp4"));
    EXPECT_EQ(pfad_schluessel(a), pfad_schluessel(wurzel + "/hart.mp4"));
    EXPECT_NE(pfad_schluessel(ueber), pfad_schluessel(ueber_z));
}

TEST_F(Baum, FehlendeUndSonderbareAngaben) {
    std::string notiz = datei("notes.txt");
    link(wurzel + "/nirgends", "kaputt");
    ASSERT_EQ(mkfifo((wurzel + "/rohr.mp4").c_str(), 0600), 0);
    std::vector<std::string> fehlend;
    auto dateien = sammle_videos(
        {wurzel + "/gibtsnicht.mp4", notiz, wurzel + "/kaputt", wurzel + "/rohr.mp4", "", notiz},
        &fehlend);
    // A given file is taken whatever its ending; a pipe would block when opened.
    EXPECT_EQ(dateien, std::vector<std::string>{notiz});
    EXPECT_EQ(relativ(fehlend),
              (std::vector<std::string>{"gibtsnicht.mp4", "kaputt", "rohr.mp4", ""}));
    EXPECT_TRUE(sammle_videos({wurzel + "/gibtsnicht.mp4"}).empty());
    // Inside a folder only regular files count.
    EXPECT_TRUE(sammle_videos({wurzel}).empty());
}

TEST_F(Baum, NamenMitSonderzeichen) {
    const std::vector<std::string> namen = {
        "mit leer \"und\" 'quote'.mp4", "zeilen\numbruch.mov", "\xff\xfe kaputt.mp4",
        "\u00e9\u0301\u0300.mkv",       "-strich.mp4",         "\t.mp4"};
    for (const std::string& name : namen)
        datei(name);
    std::vector<std::string> erwartet = {"\t.mp4",
                                         "-strich.mp4",
                                         "mit leer \"und\" 'quote'.mp4",
                                         "zeilen\numbruch.mov",
                                         "\u00e9\u0301\u0300.mkv",
                                         "\xff\xfe kaputt.mp4"};
    EXPECT_EQ(relativ(sammle_videos({wurzel})), erwartet);
}

TEST_F(Baum, UnlesbareOrdnerWerdenUebersprungenUndEinmalGenannt) {
    datei("a.mp4");
    datei("geheim/g.mp4");
    datei("weiter/w.mp4");
    std::string geheim = wurzel + "/geheim";
    fs::permissions(geheim, fs::perms::none);
    auto ergebnis = ohne_sonderrechte([&] {
        std::vector<std::string> fehlend;
        std::vector<UnlesbarerOrdner> unlesbar;
        // Reached twice: inside the root and given itself.
        auto dateien = sammle_videos({wurzel, geheim}, &fehlend, &unlesbar);
        dateien.push_back("fehlend:" + std::to_string(fehlend.size()));
        for (const UnlesbarerOrdner& o : unlesbar)
            dateien.push_back("unlesbar:" + o.pfad + " (" + o.grund + ")");
        return dateien;
    });
    fs::permissions(geheim, fs::perms::owner_all);
    EXPECT_EQ(relativ(ergebnis),
              (std::vector<std::string>{"a.mp4", "weiter/w.mp4", "fehlend:0",
                                        "unlesbar:" + geheim + " (Permission denied)"}));
}

// A tree deeper than the system's longest path: the folder whose path is too long is named,
// the files above it are found.
TEST_F(Baum, OrdnerMitZuLangemPfadWirdGenannt) {
    datei("oben.mp4");
    const std::string name(200, 'n');
    std::string pfad = wurzel;
    // Made and removed level by level, as no call takes the whole path.
    std::vector<int> stufen{open(wurzel.c_str(), O_RDONLY | O_DIRECTORY)};
    while (pfad.size() <= PATH_MAX && stufen.back() >= 0) {
        mkdirat(stufen.back(), name.c_str(), 0700);
        stufen.push_back(openat(stufen.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
        pfad += "/" + name;
    }
    ASSERT_GE(stufen.back(), 0);
    std::vector<UnlesbarerOrdner> unlesbar;
    EXPECT_EQ(relativ(sammle_videos({wurzel}, nullptr, &unlesbar)),
              std::vector<std::string>{"oben.mp4"});
    EXPECT_EQ(unlesbar, (std::vector<UnlesbarerOrdner>{{pfad, "File name too long"}}));
    for (std::size_t i = stufen.size() - 1; i > 0; --i) {
        close(stufen[i]);
        unlinkat(stufen[i - 1], name.c_str(), AT_REMOVEDIR);
    }
    close(stufen[0]);
}

TEST_F(Baum, SehrTieferBaum) {
    // Deeper than the common limit of 1024 open files, which a walk that keeps one listing
    // open per level would run into.
    std::vector<std::string> stufen{wurzel};
    for (int i = 0; i < 1100; ++i) {
        stufen.push_back(stufen.back() + "/d");
        fs::create_directory(stufen.back());
    }
    std::ofstream{stufen[10] + "/flach.mp4"};
    std::ofstream{stufen.back() + "/tief.mp4"};
    auto dateien = sammle_videos({wurzel});
    ASSERT_EQ(dateien.size(), 2u);
    EXPECT_EQ(dateien[0], stufen[10] + "/flach.mp4");
    EXPECT_EQ(dateien[1], stufen.back() + "/tief.mp4");
    fs::remove(stufen[10] + "/flach.mp4");
    fs::remove(stufen.back() + "/tief.mp4");
    for (std::size_t i = stufen.size() - 1; i > 0; --i)
        fs::remove(stufen[i]);
}
