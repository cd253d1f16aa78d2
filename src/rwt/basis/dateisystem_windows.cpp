/*
 * Implements the file calls of dateisystem.h with the means of Windows. New files are written
 * through the C runtime's descriptors, while appending and reading open a Win32 handle first, so
 * that the kind of the opened file itself can be checked. Both identity queries go through one
 * helper that opens the path, asks for its file information and closes it again. Nothing is kept
 * between calls; a returned descriptor belongs to the caller until schliesse.
 */
#ifdef _WIN32
#include "rwt/basis/dateisystem.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace rwt::dateisystem {

int erzeuge_neu(const std::filesystem::path& pfad) {
    // _O_EXCL makes an existing name fail with EEXIST, on which neue_datei in speichern.cpp tries
    // another name. _O_BINARY keeps line feeds from being written as CR LF.
    return ::_wopen(pfad.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

long long schreibe_teil(int fd, const char* daten, std::size_t anzahl) {
    // _write takes an unsigned count; Datei::schreibe passes at most 1 << 30 bytes at a time, so
    // the cast loses nothing there.
    return ::_write(fd, daten, static_cast<unsigned>(anzahl));
}

int auf_platte(int fd) {
    return ::_commit(fd);
}

int schliesse(int fd) {
    return ::_close(fd);
}

int haenge_an(const std::filesystem::path& pfad) {
    HANDLE datei = ::CreateFileW(pfad.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (datei == INVALID_HANDLE_VALUE) return -1;
    // A named pipe or a device (NUL, CON) in the file's place is no log.
    if (::GetFileType(datei) != FILE_TYPE_DISK) {
        ::CloseHandle(datei);
        errno = EINVAL;
        return -1;
    }
    // On success the descriptor owns the handle and closing it closes both; on failure the handle
    // still belongs to this function.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(datei), _O_APPEND | _O_BINARY);
    if (fd < 0) ::CloseHandle(datei);
    return fd;
}

std::optional<std::string> lies_klein(const std::filesystem::path& pfad, std::size_t hoechstens) {
    HANDLE datei = ::CreateFileW(pfad.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (datei == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> inhalt;
    LARGE_INTEGER groesse{};
    if (::GetFileType(datei) == FILE_TYPE_DISK && ::GetFileSizeEx(datei, &groesse) &&
        groesse.QuadPart >= 0 && static_cast<unsigned long long>(groesse.QuadPart) <= hoechstens) {
        // One byte more than the size: with a limit of 100, a file of 100 bytes that has grown
        // since gives 101 bytes read and is refused.
        std::string puffer(static_cast<std::size_t>(groesse.QuadPart) + 1, '\0');
        DWORD gelesen = 0;
        if (::ReadFile(datei, puffer.data(), static_cast<DWORD>(puffer.size()), &gelesen,
                       nullptr) &&
            gelesen <= hoechstens) {
            puffer.resize(gelesen);
            inhalt = std::move(puffer);
        }
    }
    ::CloseHandle(datei);
    return inhalt;
}

namespace {

// What the system says about the file a path names; opened for no access at all: enough to ask,
// and folders open too.
std::optional<BY_HANDLE_FILE_INFORMATION> auskunft(const std::filesystem::path& pfad) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder.
    HANDLE datei =
        ::CreateFileW(pfad.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (datei == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool gelesen = ::GetFileInformationByHandle(datei, &info) != 0;
    ::CloseHandle(datei);
    if (!gelesen) return std::nullopt;
    return info;
}

std::uint64_t zusammen(DWORD hoch, DWORD tief) {
    // Widened before the shift, as a DWORD has only 32 bits: hoch 1 and tief 2 give 4294967298.
    return (static_cast<std::uint64_t>(hoch) << 32) | tief;
}

} // namespace

std::optional<Kennung> kennung(const std::filesystem::path& pfad) {
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = auskunft(pfad);
    if (!info) return std::nullopt;
    return Kennung{info->dwVolumeSerialNumber, zusammen(info->nFileIndexHigh, info->nFileIndexLow)};
}

std::optional<Fassung> fassung(const std::filesystem::path& pfad) {
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = auskunft(pfad);
    if (!info) return std::nullopt;
    return Fassung{
        {info->dwVolumeSerialNumber, zusammen(info->nFileIndexHigh, info->nFileIndexLow)},
        zusammen(info->nFileSizeHigh, info->nFileSizeLow),
        static_cast<std::int64_t>(
            zusammen(info->ftLastWriteTime.dwHighDateTime, info->ftLastWriteTime.dwLowDateTime))};
}

} // namespace rwt::dateisystem
#endif
