#include "rwt/basis/standardstroeme.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#endif

namespace rwt {

void besetze_standardstroeme() {
#ifndef _WIN32
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is taken, so with the ones below already filled this is `fd`.
        const int neu = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (neu >= 0 && neu != fd) {
            ::dup2(neu, fd);
            ::close(neu);
        }
    }
#endif
}

} // namespace rwt
