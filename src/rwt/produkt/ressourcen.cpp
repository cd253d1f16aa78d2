/*
 * Locates the running executable through the platform's own call and derives the folder for its
 * resources from it. An empty path stands for failure throughout, so callers must expect one.
 */
#include "rwt/produkt/ressourcen.h"

#include "produkt_konfig.h"

#include <system_error>

#if defined(__APPLE__)
#include <cstdint>
#include <mach-o/dyld.h>
#include <vector>
#elif defined(_WIN32)
#include <vector>
#include <windows.h>
#endif

namespace rwt {

namespace fs = std::filesystem;

fs::path programmpfad() {
    std::error_code fehler;
#if defined(__APPLE__)
    std::uint32_t groesse = 0;
    // With no buffer this call only stores the needed size in groesse, which the second call then
    // relies on.
    _NSGetExecutablePath(nullptr, &groesse);
    std::vector<char> puffer(groesse + 1, '\0');
    if (_NSGetExecutablePath(puffer.data(), &groesse) != 0) return {};
    fs::path pfad = fs::canonical(puffer.data(), fehler);
#elif defined(_WIN32)
    std::vector<wchar_t> puffer(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, puffer.data(), static_cast<DWORD>(puffer.size()));
        if (n == 0) return {};
        // A result equal to the buffer size means the path was cut off, so the buffer doubles
        // (260, 520 and so on) until it fits.
        if (n < puffer.size()) break;
        puffer.resize(puffer.size() * 2);
    }
    fs::path pfad = fs::canonical(puffer.data(), fehler);
#else
    fs::path pfad = fs::read_symlink("/proc/self/exe", fehler);
#endif
    return fehler ? fs::path() : pfad;
}

fs::path _ressourcenordner(const fs::path& programm) {
    // Without a known program path there is no resource folder; never fall back to the current one.
    if (programm.empty()) return {};
    const fs::path ordner = programm.parent_path();
    std::error_code fehler;
    for (const fs::path& kandidat : {
             (ordner / RWT_KONFIG_RESSOURCEN).lexically_normal(),
#ifdef __APPLE__
             (ordner / ".." / "Resources").lexically_normal(),
#endif
         }) {
        // The error code overload makes a missing candidate count as false instead of throwing.
        if (fs::is_directory(kandidat, fehler)) return kandidat;
    }
    return ordner;
}

fs::path ressourcenordner() {
    static const fs::path ordner = _ressourcenordner(programmpfad());
    return ordner;
}

} // namespace rwt
