#pragma once
// Writing a whole file so that a reader never sees half of it and a failure leaves any earlier
// file as it was: reports, and the window's settings.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

namespace rwt {

// The writer's own refusal, thrown as a std::system_error with this code: the target, once its
// links are followed, is no regular file (a device, a pipe, a folder). Renaming over it would put
// a plain file in its place, in the place of /dev/null even when the program runs as root.
enum class Schreibfehler { keine_normale_datei = 1 };
std::error_code make_error_code(Schreibfehler fehler) noexcept;

// The words of the refusals in the user's language, which basis does not know: the language unit
// gives them once; until then they are German.
void setze_schreibfehler_worte(std::string (*worte)(Schreibfehler fehler));

// Writes `inhalt` to a new hidden file beside `ziel`, flushes it to the disk and then renames it
// over `ziel` in one step. When `ziel` is a symbolic link, its target is written (the new file
// beside the target) and the link stays; a replaced file keeps its permission bits. A target that
// is no regular file is refused before anything is written (Schreibfehler::keine_normale_datei).
// On failure the new file is removed and std::system_error is thrown with the platform's error;
// `ziel` stays untouched.
void schreibe_atomar(const std::filesystem::path& ziel, std::string_view inhalt);

// Several files written as one set, so that an end by a signal leaves either all earlier files or
// all new ones: each is written whole to a hidden file beside its target first (as
// schreibe_atomar does), and only `ersetze_alle` renames them over their targets, in one step that
// such an end waits for. The temporary files that were not renamed go away with the set.
class Dateisatz {
public:
    Dateisatz() = default;
    Dateisatz(const Dateisatz&) = delete;
    Dateisatz& operator=(const Dateisatz&) = delete;
    ~Dateisatz();

    // Writes `inhalt` for `ziel`; the target is not touched yet. On failure nothing of it stays
    // and std::system_error is thrown as by schreibe_atomar; the set goes on without it.
    void dazu(const std::filesystem::path& ziel, std::string_view inhalt);

    // Renames every file written over its target, in the order they were added; returns the
    // failure of each (empty where it worked). A file that fails leaves its target untouched.
    std::vector<std::error_code> ersetze_alle();

private:
    struct Vorlaeufig {
        std::filesystem::path datei, ziel;
    };
    std::vector<Vorlaeufig> dateien_;
};

} // namespace rwt

template <> struct std::is_error_code_enum<rwt::Schreibfehler> : std::true_type {};
