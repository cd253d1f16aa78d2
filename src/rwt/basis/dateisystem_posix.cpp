#ifndef _WIN32
#include "rwt/basis/dateisystem.h"

#include <fcntl.h>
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

} // namespace rwt::dateisystem
#endif
