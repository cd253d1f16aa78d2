// What the program writes goes only into regular files: a device, a pipe or a link to either in
// the place of a report, a marker file or the error log stays what it is.
#ifndef _WIN32
#include "hilfen/clip.h"
#include "hilfen/programm.h"
#include "hilfen/umgebung.h"
#include "rwt/basis/speichern.h"
#include "rwt/sprache/sprache.h"
#ifdef RWT_MIT_FENSTER
#include "oberflaeche/protokoll.h"
#endif

extern "C" {
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path neuer_ordner(const std::string& name) {
    const fs::path ordner = fs::path(testhilfe::testordner()) / name;
    fs::remove_all(ordner);
    fs::create_directories(ordner);
    return ordner;
}

bool ist_zeichengeraet(const fs::path& pfad) {
    struct stat info {};
    return ::stat(pfad.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

bool ist_pipe(const fs::path& pfad) {
    struct stat info {};
    return ::lstat(pfad.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// A device like /dev/null to write at. With the right to make one, a node of its own in `ordner`,
// so that a writer that replaced it would harm no device of the system; without that right
// /dev/null itself, whose folder such a writer cannot write to anyway.
fs::path nullgeraet(const fs::path& ordner) {
    const fs::path eigenes = ordner / "null";
    if (::mknod(eigenes.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return eigenes;
    return "/dev/null";
}

// The names in a folder, to see that no temporary file stayed behind.
std::vector<std::string> namen(const fs::path& ordner) {
    std::vector<std::string> liste;
    for (const fs::directory_entry& e : fs::directory_iterator(ordner))
        liste.push_back(e.path().filename().string());
    std::sort(liste.begin(), liste.end());
    return liste;
}

// The writer refuses a pipe and a device, named directly or through a link, with its own reason,
// and leaves them as they were; a link to a regular file is still written through.
TEST(Schreibziel, NurNormaleDateienWerdenErsetzt) {
    const fs::path ordner = neuer_ordner("schreibziel-atomar");
    ASSERT_EQ(::mkfifo((ordner / "pipe.csv").c_str(), 0600), 0);
    fs::create_symlink(ordner / "pipe.csv", ordner / "zur-pipe.csv");
    fs::create_directory(ordner / "ordner.csv");

    auto verweigert = [](const fs::path& pfad) {
        try {
            rwt::schreibe_atomar(pfad, "Bericht");
        } catch (const std::system_error& fehler) {
            return fehler.code() == rwt::Schreibfehler::keine_normale_datei;
        }
        return false;
    };
    // The pipe first: a writer that replaced it is caught before it gets near a device.
    ASSERT_TRUE(verweigert(ordner / "pipe.csv"));
    EXPECT_TRUE(verweigert(ordner / "zur-pipe.csv"));
    EXPECT_TRUE(verweigert(ordner / "ordner.csv"));
    EXPECT_TRUE(ist_pipe(ordner / "pipe.csv"));
    EXPECT_TRUE(fs::is_directory(ordner / "ordner.csv"));

    const fs::path geraet = nullgeraet(ordner);
    fs::create_symlink(geraet, ordner / "zum-geraet.csv");
    EXPECT_TRUE(verweigert(geraet));
    EXPECT_TRUE(verweigert(ordner / "zum-geraet.csv"));
    EXPECT_TRUE(ist_zeichengeraet(geraet));
    EXPECT_TRUE(ist_zeichengeraet("/dev/null"));

    std::ofstream(ordner / "echt.csv") << "alt";
    fs::create_symlink(ordner / "echt.csv", ordner / "zur-datei.csv");
    rwt::schreibe_atomar(ordner / "zur-datei.csv", "neu");
    EXPECT_EQ(testhilfe::lies_datei((ordner / "echt.csv").string()), "neu");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(ordner / "zur-datei.csv")));

    std::vector<std::string> erwartet{"echt.csv",       "ordner.csv",    "pipe.csv",
                                      "zum-geraet.csv", "zur-datei.csv", "zur-pipe.csv"};
    if (geraet.parent_path() == ordner) erwartet.insert(erwartet.begin() + 1, "null");
    EXPECT_EQ(namen(ordner), erwartet);
}

// The reason is said in the user's language.
TEST(Schreibziel, DerGrundInDerSpracheDesNutzers) {
    const std::error_code code = rwt::Schreibfehler::keine_normale_datei;
    rwt::sprache::setze("en");
    EXPECT_EQ(code.message(), "Target is not a regular file");
    rwt::sprache::setze("de");
    EXPECT_EQ(code.message(), "Ziel ist keine normale Datei");
}

// A 12-frame clip for the command line to analyse.
std::string kleiner_clip(const fs::path& ordner) {
    const std::string pfad = (ordner / "klein.mkv").string();
    av_log_set_level(AV_LOG_ERROR);
    testhilfe::schreibe_clip(pfad, {}, 12, testhilfe::male_bewegung);
    return pfad;
}

// On the command line a report or marker file at a device or a pipe is not saved, says why and
// makes the exit code 2; the device stays a device and the other reports are written.
TEST(Schreibziel, KommandozeileMeldetGeraeteUndPipes) {
    const fs::path ordner = neuer_ordner("schreibziel-rwt");
    const std::string clip = kleiner_clip(ordner);
    ASSERT_EQ(::mkfifo((ordner / "pipe.json").c_str(), 0600), 0);
    const fs::path geraet = nullgeraet(ordner);
    fs::create_symlink(geraet, ordner / "geraet.html");
    fs::create_symlink(geraet, ordner / "marken.xml");

    struct Fall {
        std::string sprache, grund;
    };
    for (const Fall& f :
         {Fall{"de", "Ziel ist keine normale Datei"}, Fall{"en", "Target is not a regular file"}}) {
        SCOPED_TRACE(f.sprache);
        fs::remove(ordner / "echt.csv");
        const testhilfe::Lauf lauf = testhilfe::rwt_starten(
            {"-q", "--json", (ordner / "pipe.json").string(), "--html",
             (ordner / "geraet.html").string(), "--csv", (ordner / "echt.csv").string(), "--marker",
             (ordner / "marken.xml").string(), clip},
            f.sprache);
        EXPECT_EQ(lauf.code, 2) << lauf.fehler;
        for (const char* name : {"pipe.json", "geraet.html", "marken.xml"})
            EXPECT_NE(lauf.fehler.find((ordner / name).string() + " (" + f.grund + ")"),
                      std::string::npos)
                << name << "\n"
                << lauf.fehler;
        EXPECT_TRUE(ist_pipe(ordner / "pipe.json"));
        EXPECT_TRUE(ist_zeichengeraet(geraet));
        EXPECT_TRUE(ist_zeichengeraet("/dev/null"));
        EXPECT_TRUE(fs::is_regular_file(ordner / "echt.csv"));
    }
}

#ifdef RWT_MIT_FENSTER
// The error log in the place of a pipe: the entry is not written into it, and logging does not
// wait for a reader while it holds the lock that every thread's logging needs.
TEST(Schreibziel, FehlerprotokollAlsPipe) {
    using namespace std::chrono_literals;
    const fs::path ordner = neuer_ordner("schreibziel-protokoll");
    testhilfe::Umgebung umgebung;
    umgebung.setze("RWT_DATENORDNER", ordner.string());
    const fs::path log = rwt::oberflaeche::fehlerprotokoll();
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);

    // Without a reader: a writer that waited would be set free by the reader opened below.
    auto schreiben = std::async(std::launch::async,
                                [] { rwt::oberflaeche::_protokolliere("Art", "ohne Leser", {}); });
    const bool gewartet = schreiben.wait_for(2s) == std::future_status::timeout;
    const int leser = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(leser, 0);
    schreiben.wait();
    EXPECT_FALSE(gewartet) << "logging waited for a reader of the pipe";

    // With a reader: nothing reaches it either.
    rwt::oberflaeche::_protokolliere("Art", "mit Leser", {});
    char puffer[256];
    EXPECT_LE(::read(leser, puffer, sizeof puffer), 0);
    ::close(leser);
    EXPECT_TRUE(ist_pipe(log));

    // A link to a regular file is still written through.
    fs::remove(log);
    std::ofstream(ordner / "echt.log") << "alt\n";
    fs::create_symlink(ordner / "echt.log", log);
    rwt::oberflaeche::_protokolliere("Art", "echt", {});
    EXPECT_NE(testhilfe::lies_datei((ordner / "echt.log").string()).find("Art: echt\n"),
              std::string::npos);
}
#endif

} // namespace
#endif
