/*
 * Runs rwt as a child process and returns its exit code and what it wrote. Each kind of run
 * prepares file actions for the three standard streams and gives them to starte, which builds the
 * environment, spawns the child and destroys the actions; warte then collects the child. Output
 * goes to numbered files in the test folder, or over a pseudo terminal where rwt is to see one.
 * The extra environment entries in zusatz are shared state, set before a start and cleared after
 * it, so runs must not overlap on several threads.
 */
#include "hilfen/programm.h"

#include "hilfen/clip.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace testhilfe {

namespace {

// Entries added to the environment of the next start (for rwt_gestoert).
std::vector<std::string> zusatz;

// The environment of the test with RWT_SPRACHE and an empty RWT_DATENORDNER.
std::vector<std::string> umgebung(const std::string& sprache) {
    const std::string daten = testordner() + "/daten-leer";
    std::filesystem::create_directories(daten);
    std::vector<std::string> liste;
    // Inherited values of the two variables are left out, so that the ones added below are the
    // only ones of these names from here.
    for (char** e = environ; *e; ++e) {
        std::string_view eintrag(*e);
        if (!eintrag.starts_with("RWT_SPRACHE=") && !eintrag.starts_with("RWT_DATENORDNER="))
            liste.emplace_back(eintrag);
    }
    liste.push_back("RWT_SPRACHE=" + sprache);
    liste.push_back("RWT_DATENORDNER=" + daten);
    liste.insert(liste.end(), zusatz.begin(), zusatz.end());
    return liste;
}

// The pointers lead into the strings of texte, which must stay alive and unchanged until the
// spawn. The null at the end is how argv and the environment mark their end.
std::vector<char*> zeiger(std::vector<std::string>& texte) {
    std::vector<char*> liste;
    for (std::string& t : texte)
        liste.push_back(t.data());
    liste.push_back(nullptr);
    return liste;
}

// Starts rwt with the prepared file actions; returns the child's id.
pid_t starte(const std::vector<std::string>& argumente, const std::string& sprache,
             posix_spawn_file_actions_t* aktionen) {
    // The first argument is the program's path, which also serves as the file to run; posix_spawn
    // does not search PATH.
    std::vector<std::string> args{RWT_PROGRAMM};
    args.insert(args.end(), argumente.begin(), argumente.end());
    std::vector<std::string> env = umgebung(sprache);
    std::vector<char*> argv = zeiger(args), envp = zeiger(env);
    // rwt starts with the signal state of a terminal, whatever the test runner inherited: a
    // runner started in the background has SIGINT ignored, and rwt keeps what was ignored.
    posix_spawnattr_t attribute;
    posix_spawnattr_init(&attribute);
    sigset_t standard, keine;
    sigemptyset(&standard);
    for (int s : {SIGINT, SIGTERM, SIGQUIT, SIGPIPE})
        sigaddset(&standard, s);
    sigemptyset(&keine);
    posix_spawnattr_setsigdefault(&attribute, &standard);
    posix_spawnattr_setsigmask(&attribute, &keine);
    // Without these flags the signal set and the mask stored above would be ignored.
    posix_spawnattr_setflags(&attribute, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t kind = 0;
    // The result is the error number itself, not -1 with errno.
    int rc = posix_spawn(&kind, argv[0], aktionen, &attribute, argv.data(), envp.data());
    posix_spawnattr_destroy(&attribute);
    // The actions are destroyed here whether the spawn worked or not, so a caller prepares new
    // ones for each start and does not free them.
    posix_spawn_file_actions_destroy(aktionen);
    if (rc != 0) throw std::runtime_error("posix_spawn");
    return kind;
}

// Returns the exit code, or -1 when the child was ended by a signal, when waitpid failed, or when
// WNOHANG finds it still running. fertig tells the last case from an ended child: it becomes true
// once the child has been collected.
int warte(pid_t kind, int optionen = 0, bool* fertig = nullptr) {
    int status = 0;
    pid_t r = waitpid(kind, &status, optionen);
    if (fertig) *fertig = r == kind;
    if (r != kind) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// The names come in the order the directory gives them, which is unspecified. A folder that cannot
// be opened throws.
std::vector<std::string> vorlaeufige(const std::string& ordner) {
    std::vector<std::string> namen;
    for (const std::filesystem::directory_entry& eintrag :
         std::filesystem::directory_iterator(ordner)) {
        const std::string name = eintrag.path().filename().string();
        if (name.starts_with(".rwt-")) namen.push_back(name);
    }
    return namen;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string lies_datei(const std::string& pfad) {
    std::ifstream ein(pfad, std::ios::binary);
    std::ostringstream inhalt;
    inhalt << ein.rdbuf();
    return inhalt.str();
}

namespace {

Lauf in_dateien(const std::vector<std::string>& argumente, const std::string& sprache,
                const std::string& ordner, bool zusammen) {
    // A new number for each run keeps its files apart from those of earlier runs.
    static int nummer = 0;
    const std::string basis = testordner() + "/lauf" + std::to_string(++nummer);
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&aktionen, 1, (basis + ".aus").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in the order they were added, so descriptor 1 is already the file when 2
    // becomes its duplicate. Both then share one file position, and their output lands in the
    // order it was written.
    if (zusammen)
        posix_spawn_file_actions_adddup2(&aktionen, 1, 2);
    else
        posix_spawn_file_actions_addopen(&aktionen, 2, (basis + ".fehler").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Added last, so the files above are opened from the test's own folder and rwt starts in
    // ordner.
    if (!ordner.empty()) posix_spawn_file_actions_addchdir_np(&aktionen, ordner.c_str());
    // The files are read after the child has ended, when its output is complete.
    int code = warte(starte(argumente, sprache, &aktionen));
    return {code, lies_datei(basis + ".aus"), zusammen ? "" : lies_datei(basis + ".fehler")};
}

} // namespace

Lauf rwt_starten(const std::vector<std::string>& argumente, const std::string& sprache,
                 const std::string& ordner) {
    return in_dateien(argumente, sprache, ordner, false);
}

Lauf rwt_zusammen(const std::vector<std::string>& argumente, const std::string& sprache) {
    return in_dateien(argumente, sprache, "", true);
}

namespace {

// The environment that puts the disturbing library in rwt's way.
std::vector<std::string> stoerungs_umgebung(const Stoerung& stoerung) {
    // The sanitizers' runtime wants to be loaded first; the disturbing library is plain code.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // A setting that is off still yields its variable, with nothing after the equals sign. Where 0
    // is a meaningful value the test is >= 0: lesen_ab = 0 gives "0", and -1 gives an empty value.
    auto wenn = [](bool gesetzt, const std::string& wert) {
        return gesetzt ? wert : std::string();
    };
    return {"LD_PRELOAD=" RWT_STOERER,
            "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":verify_asan_link_order=0",
            "RWT_STOERUNG_PFAD=" + stoerung.pfad,
            "RWT_STOERUNG_OEFFNEN=" + std::to_string(stoerung.oeffnen),
            "RWT_STOERUNG_LESEN_AB=" +
                wenn(stoerung.lesen_ab >= 0, std::to_string(stoerung.lesen_ab)),
            "RWT_STOERUNG_PAUSE=" + std::to_string(stoerung.pause_ms),
            "RWT_STOERUNG_OFFEN_HOECHSTENS=" +
                wenn(stoerung.offen_hoechstens > 0, std::to_string(stoerung.offen_hoechstens)),
            "RWT_STOERUNG_SPEICHER_NACH=" +
                wenn(stoerung.speicher_nach >= 0, std::to_string(stoerung.speicher_nach)),
            "RWT_STOERUNG_SPEICHER_AB=" +
                wenn(stoerung.speicher_ab > 0, std::to_string(stoerung.speicher_ab)),
            "RWT_STOERUNG_SPEICHER_EINMAL=" + wenn(stoerung.speicher_einmal, "1"),
            "RWT_STOERUNG_THREADS=" + wenn(stoerung.keine_threads, "1"),
            "RWT_STOERUNG_PROTOKOLL=" + stoerung.protokoll};
}

} // namespace

Lauf rwt_gestoert(const Stoerung& stoerung, const std::vector<std::string>& argumente,
                  const std::string& sprache) {
    // The entries apply to this one run. They are cleared on the normal path and on a throw, or
    // the next start would be disturbed as well.
    zusatz = stoerungs_umgebung(stoerung);
    Lauf lauf;
    try {
        lauf = in_dateien(argumente, sprache, "", false);
    } catch (...) {
        zusatz.clear();
        throw;
    }
    zusatz.clear();
    return lauf;
}

Lauf rwt_ausgabe_nach(Ausgabe ziel, const std::vector<std::string>& argumente,
                      const std::string& sprache) {
    static int nummer = 0;
    const std::string fehler = testordner() + "/ausgabe" + std::to_string(++nummer) + ".fehler";
    int rohr[2] = {-1, -1};
    if (ziel == Ausgabe::leser_weg) {
        if (pipe(rohr) != 0) throw std::runtime_error("pipe");
        // Closed before the spawn, so the child does not inherit a read end either. Its writes
        // then raise SIGPIPE, which starte has set back to its default action, or fail with EPIPE
        // if rwt ignores the signal.
        close(rohr[0]); // nobody will ever read
    }
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
    switch (ziel) {
    case Ausgabe::leser_weg:
        // After the copy to descriptor 1 the original number is closed, so the child holds the
        // pipe once.
        posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 1);
        posix_spawn_file_actions_addclose(&aktionen, rohr[1]);
        break;
    case Ausgabe::voll:
        // Writes to /dev/full fail with ENOSPC, like those to a full disk.
        posix_spawn_file_actions_addopen(&aktionen, 1, "/dev/full", O_WRONLY, 0);
        break;
    case Ausgabe::geschlossen:
        // With 1 free, the next file the child opens can receive that number.
        posix_spawn_file_actions_addclose(&aktionen, 1);
        break;
    }
    posix_spawn_file_actions_addopen(&aktionen, 2, fehler.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    const pid_t kind = starte(argumente, sprache, &aktionen);
    // The parent's copy of the write end is no longer needed once the child has its own. Standard
    // output is not captured in this kind of run; only the code and the error text are filled in.
    if (rohr[1] >= 0) close(rohr[1]);
    Lauf lauf;
    lauf.code = warte(kind);
    lauf.fehler = lies_datei(fehler);
    return lauf;
}

namespace {

// Standard input from /dev/null, standard output and error into `basis`.aus and .fehler.
void in_die_dateien(posix_spawn_file_actions_t& aktionen, const std::string& basis) {
    // Sets up the actions from scratch. The caller may add more before starte, which destroys
    // them.
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&aktionen, 1, (basis + ".aus").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&aktionen, 2, (basis + ".fehler").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
}

} // namespace

Lauf rwt_ohne_stroeme(unsigned zu, const std::vector<std::string>& argumente,
                      const std::string& sprache) {
    static int nummer = 0;
    const std::string basis = testordner() + "/ohne" + std::to_string(++nummer);
    posix_spawn_file_actions_t aktionen;
    in_die_dateien(aktionen, basis);
    // Opened first, so that closing never meets a descriptor the test runner did not have.
    for (int fd = 0; fd < 3; ++fd)
        if (zu & (1u << fd)) posix_spawn_file_actions_addclose(&aktionen, fd);
    // Bit fd of zu closes descriptor fd: 5 (1 + 4) closes standard input and standard error. The
    // file of a closed stream was created before the closing, so it exists and reads as empty.
    const int code = warte(starte(argumente, sprache, &aktionen));
    return {code, lies_datei(basis + ".aus"), lies_datei(basis + ".fehler")};
}

Lauf rwt_am_terminal(const std::vector<std::string>& argumente, const std::string& sprache) {
    // Signal 0 stands for none. The run then counts as already signalled, so the null bereit is
    // not called.
    return rwt_mit_signal(argumente, sprache, 0, nullptr);
}

Lauf rwt_mit_signal(const std::vector<std::string>& argumente, const std::string& sprache,
                    int signal, const std::function<bool(const std::string&)>& bereit,
                    const Stoerung* stoerung) {
    static int nummer = 0;
    const std::string aus = testordner() + "/terminal" + std::to_string(++nummer) + ".aus";
    int haupt = posix_openpt(O_RDWR | O_NOCTTY);
    // The terminal side can be opened only after it has been granted and unlocked.
    if (haupt < 0 || grantpt(haupt) != 0 || unlockpt(haupt) != 0)
        throw std::runtime_error("posix_openpt");
    // The parent keeps the terminal side open, so reading never ends before the child has
    // written; raw mode passes the bytes unchanged.
    int neben = open(ptsname(haupt), O_RDWR | O_NOCTTY);
    if (neben < 0) throw std::runtime_error("ptsname");
    termios modus{};
    tcgetattr(neben, &modus);
    cfmakeraw(&modus);
    tcsetattr(neben, TCSANOW, &modus);

    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
    // Standard output goes to a file while standard error goes to the terminal, so what is read
    // from the terminal below is the error text alone.
    posix_spawn_file_actions_addopen(&aktionen, 1, aus.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&aktionen, neben, 2);
    posix_spawn_file_actions_addclose(&aktionen, haupt);
    if (stoerung) zusatz = stoerungs_umgebung(*stoerung);
    const pid_t kind = starte(argumente, sprache, &aktionen);
    // The child has its copy of the environment by now, so the entries can go before the next
    // start.
    zusatz.clear();

    Lauf lauf;
    char puffer[4096];
    bool fertig = false;
    bool gesendet = signal == 0;
    // This limit does not end the run: after 60 seconds the signal is sent even if bereit has not
    // held.
    const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::chrono::steady_clock::time_point signal_um;
    while (true) {
        pollfd p{haupt, POLLIN, 0};
        // While the child runs, the wait of up to 10 ms paces the loop. After its end the wait is
        // 0, and the loop just collects what is still in the terminal.
        if (poll(&p, 1, fertig ? 0 : 10) > 0 && (p.revents & POLLIN)) {
            ssize_t n = read(haupt, puffer, sizeof puffer);
            if (n > 0) {
                lauf.fehler.append(puffer, static_cast<std::size_t>(n));
                // Drain at the end; while the child runs, a steady stream of progress must
                // not keep the moment for the signal from being seen.
                if (fertig) continue;
            }
        }
        if (fertig) break;
        // bereit gets the whole error text so far, not just the latest piece.
        if (!gesendet && (bereit(lauf.fehler) || std::chrono::steady_clock::now() > frist)) {
            signal_um = std::chrono::steady_clock::now();
            // The child has not been collected at this point, so its id cannot have passed to
            // another process.
            kill(kind, signal);
            gesendet = true;
        }
        // While the child runs this stores -1, which a later pass replaces. Once it has ended, the
        // loop goes round again to drain the terminal before it stops.
        lauf.code = warte(kind, WNOHANG, &fertig);
        if (fertig && signal != 0)
            lauf.sekunden_nach_signal =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - signal_um).count();
    }
    close(neben);
    close(haupt);
    lauf.aus = lies_datei(aus);
    return lauf;
}

namespace {

// Whether process `kind` holds `signal` back now; nothing once it has ended.
std::optional<bool> haelt_zurueck(pid_t kind, int signal) {
    std::ifstream status("/proc/" + std::to_string(kind) + "/status");
    std::optional<bool> gehalten;
    for (std::string zeile; std::getline(status, zeile);) {
        // Z marks a process that has ended but has not been waited for. It still has a status
        // file, so the state must be checked as well as the missing mask.
        if (zeile.starts_with("State:") && zeile.find('Z') != std::string::npos)
            return std::nullopt;
        // The mask is hexadecimal, with signal n at bit n - 1. In 4002, bit 1 is SIGINT (2) and
        // bit 14 is SIGTERM (15), so both are held back.
        if (zeile.starts_with("SigBlk:"))
            gehalten = (std::stoull(zeile.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    }
    return gehalten;
}

} // namespace

Lauf rwt_signal_beim_start(const std::vector<std::string>& argumente, const std::string& sprache,
                           int signal, bool& gehalten, const Stoerung* stoerung) {
    static int nummer = 0;
    const std::string basis = testordner() + "/beim-start" + std::to_string(++nummer);
    posix_spawn_file_actions_t aktionen;
    in_die_dateien(aktionen, basis);
    if (stoerung) zusatz = stoerungs_umgebung(*stoerung);
    const pid_t kind = starte(argumente, sprache, &aktionen);
    zusatz.clear();
    // The moment lasts as long as the libraries take to load: looked at without a real pause.
    gehalten = false;
    const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // starte passes on an empty mask, so a blocked signal is rwt's own doing. The loop also ends
    // when the child has ended or after 60 seconds; gehalten then stays false and tells the caller
    // that no signal was sent.
    while (!gehalten && std::chrono::steady_clock::now() < frist) {
        const std::optional<bool> jetzt = haelt_zurueck(kind, signal);
        if (!jetzt) break;
        gehalten = *jetzt;
        if (!gehalten) usleep(200);
    }
    // An ended child keeps its id until warte below collects it, so the signal cannot reach
    // another process.
    if (gehalten) kill(kind, signal);
    Lauf lauf;
    lauf.code = warte(kind);
    lauf.aus = lies_datei(basis + ".aus");
    lauf.fehler = lies_datei(basis + ".fehler");
    return lauf;
}

} // namespace testhilfe
