#ifndef _WIN32
#include "rwt/basis/dateisystem.h"

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rwt::dateisystem {

int erzeuge_neu(const std::filesystem::path& pfad) {
    return ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

long long schreibe_teil(int fd, const char* daten, std::size_t anzahl) {
    return ::write(fd, daten, anzahl);
}

int auf_platte(int fd) {
    return ::fsync(fd);
}

int schliesse(int fd) {
    return ::close(fd);
}

int haenge_an(const std::filesystem::path& pfad) {
    // Asked before opening, as opening a device can do something of its own; asked again on the
    // open file in case the name changed in between. Without waiting, a pipe in the file's place
    // that has no reader fails at once, and one with a reader is refused by its kind.
    struct stat info {};
    if (::stat(pfad.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::open(pfad.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

std::optional<std::string> lies_klein(const std::filesystem::path& pfad, std::size_t hoechstens) {
    // Asked before opening, so that no device or pipe is even opened; asked again on the open
    // file, which is what is read, in case the name changed in between. Opening without waiting
    // keeps a pipe that took the name meanwhile from blocking the start.
    struct stat info {};
    if (::stat(pfad.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const int fd = ::open(pfad.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> inhalt;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uintmax_t>(info.st_size) <= hoechstens) {
        // Reads one byte beyond the limit, so that a file that grew meanwhile is caught too.
        std::string puffer(static_cast<std::size_t>(info.st_size) + 1, '\0');
        std::size_t gelesen = 0;
        for (;;) {
            if (gelesen == puffer.size()) {
                if (puffer.size() > hoechstens) break;
                puffer.resize(std::min(hoechstens + 1, puffer.size() * 2));
            }
            const ssize_t n = ::read(fd, puffer.data() + gelesen, puffer.size() - gelesen);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            if (n == 0) {
                puffer.resize(gelesen);
                inhalt = std::move(puffer);
                break;
            }
            gelesen += static_cast<std::size_t>(n);
        }
        if (inhalt && inhalt->size() > hoechstens) inhalt.reset();
    }
    ::close(fd);
    return inhalt;
}

std::optional<Kennung> kennung(const std::filesystem::path& pfad) {
    struct stat info {};
    if (::stat(pfad.c_str(), &info) != 0) return std::nullopt;
    return Kennung{static_cast<std::uint64_t>(info.st_dev),
                   static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<Fassung> fassung(const std::filesystem::path& pfad) {
    struct stat info {};
    if (::stat(pfad.c_str(), &info) != 0) return std::nullopt;
    return Fassung{
        {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
        static_cast<std::uint64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

} // namespace rwt::dateisystem
#endif
