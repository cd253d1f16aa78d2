/*
 * Holds one process-wide language flag, German unless English is set, and turns German source
 * texts into the current language. waehle picks the code at start from several sources in order of
 * priority and hands it to setze, which stores the flag. After that, t and tn look the German text
 * up in the English table when needed and then fill in the placeholders, while dezimal and datum
 * read the same flag for number and date forms. Texts produced before the choice come out in
 * German.
 */
#include "rwt/sprache/sprache.h"

#include "rwt/basis/speichern.h"
#include "rwt/basis/text.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/englisch.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#ifdef __APPLE__
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
extern char** environ;
#endif
#ifdef _WIN32
#include <windows.h>
#endif

namespace rwt::sprache {

namespace {

// Chosen once on the main thread before other threads start; only read afterwards.
std::atomic<bool> ist_englisch{false};
std::atomic<bool> ist_gewaehlt{false};

std::string umgebung(const char* name) {
    const char* wert = std::getenv(name);
    return wert ? std::string(wert) : std::string();
}

// Fills {name} placeholders in a single pass, so braces inside an inserted value are not expanded
// again. With n = 3, "{n} Dateien" becomes "3 Dateien". If a name occurs twice in the list, its
// first entry wins.
template <typename Liste> std::string fuelle(std::string_view text, const Liste& werte) {
    std::string ergebnis;
    ergebnis.reserve(text.size() + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '{') {
            std::size_t ende = text.find('}', i + 1);
            if (ende != std::string_view::npos) {
                std::string_view name = text.substr(i + 1, ende - i - 1);
                bool ersetzt = false;
                for (const auto& [schluessel, wert] : werte) {
                    if (schluessel == name) {
                        ergebnis += wert.text;
                        ersetzt = true;
                        break;
                    }
                }
                if (ersetzt) {
                    i = ende + 1;
                    continue;
                }
            }
        }
        // Also reached for a brace without a partner or with an unknown name: it is copied as it
        // stands and the scan goes on right behind it.
        ergebnis += text[i++];
    }
    return ergebnis;
}

// The result may be a view of the argument itself, so it must not outlive the caller's text. A
// text without an English entry stays German.
std::string_view uebersetzt(std::string_view text) {
    if (!ist_englisch.load(std::memory_order_relaxed)) return text;
    const auto& tabelle = englisch::TEXTE();
    auto it = tabelle.find(text);
    return it == tabelle.end() ? text : it->second;
}

#ifdef __APPLE__
// Output of /usr/bin/defaults read -g AppleLanguages, or nothing after 5 seconds or a failure.
std::optional<std::string> apple_sprachen() {
    int rohr[2];
    if (pipe(rohr) != 0) return std::nullopt;
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_adddup2(&aktionen, rohr[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&aktionen, rohr[0]);
    posix_spawn_file_actions_addopen(&aktionen, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"/usr/bin/defaults", "read", "-g", "AppleLanguages", nullptr};
    pid_t kind = 0;
    int rc = posix_spawn(&kind, argv[0], &aktionen, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&aktionen);
    // The parent has to give up its copy of the write end, otherwise read would never report the
    // end of the output.
    close(rohr[1]);
    if (rc != 0) {
        close(rohr[0]);
        return std::nullopt;
    }
    std::string ausgabe;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    bool zeit_um = false;
    for (;;) {
        timespec jetzt{};
        clock_gettime(CLOCK_MONOTONIC, &jetzt);
        long vergangen =
            (jetzt.tv_sec - start.tv_sec) * 1000 + (jetzt.tv_nsec - start.tv_nsec) / 1000000;
        if (vergangen >= 5000) {
            zeit_um = true;
            break;
        }
        pollfd p{rohr[0], POLLIN, 0};
        // A timeout or an interrupted wait goes back to the top, where the monotonic clock alone
        // decides whether the 5 seconds are over.
        if (poll(&p, 1, static_cast<int>(5000 - vergangen)) <= 0) continue;
        char puffer[4096];
        ssize_t n = read(rohr[0], puffer, sizeof puffer);
        if (n <= 0) break;
        ausgabe.append(puffer, static_cast<std::size_t>(n));
    }
    close(rohr[0]);
    // After a timeout the child must be killed first, or waitpid could block on it; waitpid then
    // also reaps it so that no zombie remains.
    if (zeit_um) kill(kind, SIGKILL);
    int status = 0;
    waitpid(kind, &status, 0);
    if (zeit_um || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return ausgabe;
}
#endif

// The atomic writer's refusal, which basis cannot word itself (it has only the one).
std::string schreibfehler_worte(Schreibfehler) {
    return t("Ziel ist keine normale Datei");
}

} // namespace

void setze(std::string_view code) {
    // Any code other than exactly "en" selects German.
    ist_englisch = (code == "en");
    setze_schreibfehler_worte(&schreibfehler_worte);
}

// Becomes true through waehle only; a direct call of setze leaves it unchanged.
bool gewaehlt() {
    return ist_gewaehlt;
}

std::string aktuell() {
    return ist_englisch ? "en" : "de";
}

bool englisch() {
    return ist_englisch;
}

std::string t(std::string_view text, Werte werte) {
    std::string_view form = uebersetzt(text);
    if (werte.size() == 0) return std::string(form);
    return fuelle(form, werte);
}

std::string t(std::string_view text, const std::vector<std::pair<std::string_view, Wert>>& werte) {
    std::string_view form = uebersetzt(text);
    if (werte.empty()) return std::string(form);
    return fuelle(form, werte);
}

std::string tn(std::int64_t anzahl, std::string_view einzahl, std::string_view mehrzahl,
               Werte werte) {
    std::vector<std::pair<std::string_view, Wert>> alle(werte.begin(), werte.end());
    // Appended last, so a value named "n" that the caller passes itself takes precedence in
    // fuelle.
    alle.emplace_back("n", Wert(anzahl));
    return t(anzahl == 1 ? einzahl : mehrzahl, alle);
}

// Replaces every point, so the text must be a plain number without grouping: "1.5" becomes "1,5"
// in German.
std::string dezimal(std::string_view text) {
    std::string ergebnis(text);
    if (!englisch())
        for (char& c : ergebnis)
            if (c == '.') c = ',';
    return ergebnis;
}

std::string datum(std::optional<std::chrono::year_month_day> tag) {
    if (!tag) return {};
    char puffer[32];
    int j = static_cast<int>(tag->year());
    unsigned m = static_cast<unsigned>(tag->month());
    unsigned d = static_cast<unsigned>(tag->day());
    if (englisch())
        std::snprintf(puffer, sizeof puffer, "%04d-%02u-%02u", j, m, d);
    else
        std::snprintf(puffer, sizeof puffer, "%02u.%02u.%04d", d, m, j);
    return puffer;
}

// Reads only the first two letters after blanks and an optional quote: "de_DE.UTF-8" gives "de",
// "fr_FR" gives "en" like any other foreign language. Empty text and the locale "C" give nothing,
// so the caller can ask its next source.
std::optional<std::string> _von_code(std::string_view text) {
    std::size_t i = text.find_first_not_of(LEERRAUM);
    if (i == std::string_view::npos) return std::nullopt;
    if (i < text.size() && text[i] == '"') ++i;
    if (i + 2 > text.size()) return std::nullopt;
    auto buchstabe = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!buchstabe(text[i]) || !buchstabe(text[i + 1])) return std::nullopt;
    std::string zwei = klein_ascii(text.substr(i, 2));
    // The locale name "POSIX" names no language.
    if (zwei == "po") return std::nullopt;
    return zwei == "de" ? "de" : "en";
}

std::string systemsprache() {
#if defined(__APPLE__)
    if (auto ausgabe = apple_sprachen()) {
        std::istringstream zeilen(*ausgabe);
        std::string zeile;
        while (std::getline(zeilen, zeile)) {
            std::string_view kern = getrimmt(zeile);
            if (kern.empty()) continue;
            if (kern == "(" || kern == ")") continue;
            // Only the first entry of the list, the most preferred language, counts; if it yields
            // no code, the environment variables below decide.
            if (auto code = _von_code(zeile)) return *code;
            break;
        }
    }
#elif defined(_WIN32)
    LANGID id = GetUserDefaultUILanguage();
    // The low ten bits hold the primary language without the region, so Austrian German (0x0C07)
    // also gives 7.
    return (id & 1023) == 7 ? "de" : "en";
#endif
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
        if (auto code = _von_code(umgebung(name))) return *code;
    return "en";
}

std::optional<std::string> gespeichert() {
    const std::optional<std::string> inhalt = lies_einstellungsdatei();
    if (!inhalt) return std::nullopt;
    // With exceptions turned off, broken JSON yields a discarded value, which is treated like a
    // missing setting.
    nlohmann::json daten = nlohmann::json::parse(*inhalt, nullptr, false);
    if (daten.is_discarded() || !daten.is_object()) return std::nullopt;
    auto it = daten.find("sprache");
    if (it == daten.end() || !it->is_string()) return std::nullopt;
    const std::string& code = it->get_ref<const std::string&>();
    if (code == "de" || code == "en") return code;
    return std::nullopt;
}

// Each source is asked only if those before it gave an empty code: argument, RWT_SPRACHE, saved
// setting, system. The returned code is the language now in effect, which can differ from the one
// requested, since "fr" ends up as "de".
std::string waehle(std::optional<std::string> ausdruecklich) {
    std::string code;
    if (ausdruecklich && !ausdruecklich->empty()) code = *ausdruecklich;
    if (code.empty()) code = umgebung("RWT_SPRACHE");
    if (code.empty()) code = gespeichert().value_or("");
    if (code.empty()) code = systemsprache();
    setze(code);
    ist_gewaehlt = true;
    return aktuell();
}

} // namespace rwt::sprache
