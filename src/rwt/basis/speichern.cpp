#include "rwt/basis/speichern.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace rwt {

namespace {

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
#ifdef _WIN32
            int n = ::_write(fd_, text.data(), static_cast<unsigned>(stueck));
#else
            ssize_t n = ::write(fd_, text.data(), stueck);
#endif
            if (n < 0) {
                if (errno == EINTR) continue;
                throw std::system_error(errno, std::generic_category());
            }
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Flushes to the disk and closes; an error of either step is the write's error.
    void schliesse() {
#ifdef _WIN32
        int fehler = ::_commit(fd_) == 0 ? 0 : errno;
#else
        int fehler = ::fsync(fd_) == 0 ? 0 : errno;
#endif
        if (schliesse_still() != 0 && fehler == 0) fehler = errno;
        if (fehler != 0) throw std::system_error(fehler, std::generic_category());
    }

private:
    int schliesse_still() {
        int fd = fd_;
        fd_ = -1;
#ifdef _WIN32
        return ::_close(fd);
#else
        return ::close(fd);
#endif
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
#ifdef _WIN32
        int fd = ::_wopen(pfad.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                          _S_IREAD | _S_IWRITE);
#else
        int fd = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
        if (fd >= 0) return {pfad, fd};
        if (errno != EEXIST || versuch >= 100)
            throw std::system_error(errno, std::generic_category());
    }
}

} // namespace

void schreibe_atomar(const std::filesystem::path& ziel, std::string_view inhalt) {
    const std::filesystem::path ordner =
        ziel.has_parent_path() ? ziel.parent_path() : std::filesystem::path(".");
    auto [vorlaeufig, fd] = neue_datei(ordner);
    try {
        Datei datei(fd);
        datei.schreibe(inhalt);
        datei.schliesse();
        // Replaces the target in one step, so a reader never sees half a file.
        std::error_code fehler;
        std::filesystem::rename(vorlaeufig, ziel, fehler);
        if (fehler) throw std::system_error(fehler);
    } catch (...) {
        // Only cleans up: the failure itself goes on to the caller unchanged.
        std::error_code egal;
        std::filesystem::remove(vorlaeufig, egal);
        throw;
    }
}

} // namespace rwt
