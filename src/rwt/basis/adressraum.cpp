#include "rwt/basis/adressraum.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#endif

namespace rwt {

bool adressraum_sparen() {
#if defined(__linux__) && defined(__GLIBC__)
    rlimit grenze{};
    if (getrlimit(RLIMIT_AS, &grenze) != 0 || grenze.rlim_cur == RLIM_INFINITY) return false;
    // Threads then share the main arena's lock; under such a limit reaching the end matters
    // more than the allocations of parallel decoders.
    mallopt(M_ARENA_MAX, 1);
    pthread_attr_t art;
    if (pthread_attr_init(&art) != 0) return true;
    std::size_t stapel = 0;
    if (pthread_attr_getstacksize(&art, &stapel) == 0 && stapel > SPARSAMER_STAPEL &&
        pthread_attr_setstacksize(&art, SPARSAMER_STAPEL) == 0)
        (void)pthread_setattr_default_np(&art);
    pthread_attr_destroy(&art);
    return true;
#else
    return false;
#endif
}

} // namespace rwt
