#ifdef _WIN32
#include "rwt/basis/dateisystem.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace rwt::dateisystem {

int erzeuge_neu(const std::filesystem::path& pfad) {
    return ::_wopen(pfad.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

long long schreibe_teil(int fd, const char* daten, std::size_t anzahl) {
    return ::_write(fd, daten, static_cast<unsigned>(anzahl));
}

int auf_platte(int fd) {
    return ::_commit(fd);
}

int schliesse(int fd) {
    return ::_close(fd);
}

} // namespace rwt::dateisystem
#endif
