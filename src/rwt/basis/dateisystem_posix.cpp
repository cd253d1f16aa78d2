#ifndef _WIN32
#include "rwt/basis/dateisystem.h"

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
