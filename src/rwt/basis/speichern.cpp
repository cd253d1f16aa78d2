#include "rwt/basis/speichern.h"

#include "rwt/basis/abbruch.h"
#include "rwt/basis/dateisystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>
#include <utility>

namespace rwt {

namespace {

std::string deutsch(Schreibfehler) {
    return "Ziel ist keine normale Datei";
}

std::atomic<std::string (*)(Schreibfehler)> worte{&deutsch};

class Schreibfehlerart : public std::error_category {
public:
    const char* name() const noexcept override { return "rwt.schreiben"; }
    std::string message(int wert) const override {
        return worte.load()(static_cast<Schreibfehler>(wert));
    }
};

// An open file descriptor, closed on every path.
class Datei {
public:
    explicit Datei(int fd) : fd_(fd) {}
    Datei(const Datei&) = delete;
    Datei& operator=(const Datei&) = delete;
    ~Datei() {
        if (fd_ >= 0) schliesse_still();
    }

    void schreibe(std::string_view text) {
        while (!text.empty()) {
            const std::size_t stueck = std::min<std::size_t>(text.size(), 1u << 30);
            const long long n = dateisystem::schreibe_teil(fd_, text.data(), stueck);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw std::system_error(errno, std::generic_category());
            }
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Flushes to the disk and closes; an error of either step is the write's error.
    void schliesse() {
        int fehler = dateisystem::auf_platte(fd_) == 0 ? 0 : errno;
        if (schliesse_still() != 0 && fehler == 0) fehler = errno;
        if (fehler != 0) throw std::system_error(fehler, std::generic_category());
    }

private:
    int schliesse_still() {
        const int fd = fd_;
        fd_ = -1;
        return dateisystem::schliesse(fd);
    }

    int fd_;
};

// Creates a new, hidden file beside the target; its name is the returned path.
std::pair<std::filesystem::path, int> neue_datei(const std::filesystem::path& ordner) {
    std::random_device zufall;
    for (int versuch = 0;; ++versuch) {
        char name[40];
        std::snprintf(name, sizeof name, ".rwt-%08x.tmp", static_cast<unsigned>(zufall()));
        std::filesystem::path pfad = ordner / name;
        // Registered in the same step, so that an end by a signal removes it.
        abbruch::Schritt schritt;
        const int fd = dateisystem::erzeuge_neu(pfad);
        if (fd >= 0) {
            schritt.angelegt(pfad);
            return {pfad, fd};
        }
        if (errno != EEXIST || versuch >= 100)
            throw std::system_error(errno, std::generic_category());
    }
}

// The file a path names: a symbolic link is followed (link by link, so that a dangling link
// names the file it would create), so that writing replaces the target and leaves the link.
std::filesystem::path endziel(std::filesystem::path pfad) {
    for (int schritt = 0;; ++schritt) {
        std::error_code fehler;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(pfad, fehler)))
            return pfad;
        if (schritt >= 40)
            throw std::system_error(std::make_error_code(std::errc::too_many_symbolic_link_levels));
        std::filesystem::path weiter = std::filesystem::read_symlink(pfad, fehler);
        if (fehler) throw std::system_error(fehler);
        pfad = weiter.is_absolute() ? weiter : pfad.parent_path() / weiter;
    }
}

// Refuses a target that exists and is no regular file. A link in the target's place (one that
// took it since its links were followed) is replaced itself, which harms nothing; a target the
// system cannot say anything about is left to the steps that write, which name the reason.
void pruefe_ziel(const std::filesystem::path& ziel) {
    std::error_code fehler;
    const std::filesystem::file_status art = std::filesystem::symlink_status(ziel, fehler);
    if (fehler || !std::filesystem::exists(art) || std::filesystem::is_regular_file(art) ||
        std::filesystem::is_symlink(art))
        return;
    throw std::system_error(Schreibfehler::keine_normale_datei, ziel.string());
}

} // namespace

std::error_code make_error_code(Schreibfehler fehler) noexcept {
    static const Schreibfehlerart art;
    return {static_cast<int>(fehler), art};
}

void setze_schreibfehler_worte(std::string (*neu)(Schreibfehler)) {
    worte.store(neu ? neu : &deutsch);
}

namespace {

// Removes a temporary file that did not become its target.
void entferne(const std::filesystem::path& vorlaeufig) {
    abbruch::Schritt schritt;
    std::error_code egal;
    std::filesystem::remove(vorlaeufig, egal);
    schritt.erledigt(vorlaeufig);
}

// Writes `inhalt` to a new hidden file beside the file `angabe` names (its links followed) and
// returns that file and the target; the target itself is not touched.
std::pair<std::filesystem::path, std::filesystem::path>
schreibe_vorlaeufig(const std::filesystem::path& angabe, std::string_view inhalt) {
    std::filesystem::path ziel = endziel(angabe);
    // Before the temporary file: in a folder such as /dev that the user may not write to, the
    // true reason is the kind of target, not a missing permission.
    pruefe_ziel(ziel);
    const std::filesystem::path ordner =
        ziel.has_parent_path() ? ziel.parent_path() : std::filesystem::path(".");
    // A replaced file keeps its permission bits; a new one gets the usual ones of a new file.
    std::error_code keine_datei;
    const std::filesystem::file_status vorher = std::filesystem::status(ziel, keine_datei);
    auto [vorlaeufig, fd] = neue_datei(ordner);
    try {
        Datei datei(fd);
        datei.schreibe(inhalt);
        datei.schliesse();
        std::error_code fehler;
        if (std::filesystem::is_regular_file(vorher)) {
            std::filesystem::permissions(vorlaeufig, vorher.permissions(),
                                         std::filesystem::perm_options::replace, fehler);
            if (fehler) throw std::system_error(fehler);
        }
    } catch (...) {
        entferne(vorlaeufig);
        throw;
    }
    return {vorlaeufig, ziel};
}

// Replaces the target by the temporary file in one step, so a reader never sees half a file;
// the caller holds the step that an end by a signal waits for. On failure the temporary file is
// gone and the target untouched.
void ersetze(abbruch::Schritt& schritt, const std::filesystem::path& vorlaeufig,
             const std::filesystem::path& ziel) {
    try {
        pruefe_ziel(ziel);
        std::error_code fehler;
        std::filesystem::rename(vorlaeufig, ziel, fehler);
        if (fehler) throw std::system_error(fehler);
    } catch (...) {
        std::error_code egal;
        std::filesystem::remove(vorlaeufig, egal);
        schritt.erledigt(vorlaeufig);
        throw;
    }
    schritt.erledigt(vorlaeufig);
}

} // namespace

void schreibe_atomar(const std::filesystem::path& angabe, std::string_view inhalt) {
    const auto [vorlaeufig, ziel] = schreibe_vorlaeufig(angabe, inhalt);
    abbruch::Schritt schritt;
    ersetze(schritt, vorlaeufig, ziel);
}

Dateisatz::~Dateisatz() {
    for (const Vorlaeufig& v : dateien_)
        entferne(v.datei);
}

void Dateisatz::dazu(const std::filesystem::path& ziel, std::string_view inhalt) {
    // Room first: a written file must not be lost to a failing addition.
    dateien_.reserve(dateien_.size() + 1);
    auto [vorlaeufig, endgueltig] = schreibe_vorlaeufig(ziel, inhalt);
    dateien_.push_back({std::move(vorlaeufig), std::move(endgueltig)});
}

std::vector<std::error_code> Dateisatz::ersetze_alle() {
    std::vector<std::error_code> fehler(dateien_.size());
    {
        // One step for all: an end by a signal comes before the first rename or after the last.
        abbruch::Schritt schritt;
        for (std::size_t i = 0; i < dateien_.size(); ++i) {
            try {
                ersetze(schritt, dateien_[i].datei, dateien_[i].ziel);
            } catch (const std::system_error& grund) {
                fehler[i] = grund.code();
            }
        }
    }
    dateien_.clear();
    return fehler;
}

} // namespace rwt
