#pragma once
// The few file calls that differ between POSIX and Windows, over a plain file descriptor. Each
// returns a negative value (or -1) and leaves the reason in errno when it fails.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace rwt::dateisystem {

// Creates a file that must not exist yet, for writing in binary; the descriptor or -1.
int erzeuge_neu(const std::filesystem::path& pfad);
// Writes at most `anzahl` bytes; the number written or a negative value.
long long schreibe_teil(int fd, const char* daten, std::size_t anzahl);
// Flushes the file to the disk; 0 or -1.
int auf_platte(int fd);
// Closes the descriptor; 0 or -1.
int schliesse(int fd);
// Opens a regular file for appending, creating it when it does not exist (links are followed);
// the descriptor or -1. Anything else in its place (a pipe, a device, a folder) is refused
// without waiting and, where it can be told before, without being opened at all.
int haenge_an(const std::filesystem::path& pfad);

// The whole content of a small regular file, for files that come from outside and are read
// whole (the settings). Nothing when the path names anything but a regular file (a pipe, a
// device, a folder; links are followed), when the file holds more than `hoechstens` bytes or
// when it cannot be read. Never waits for a writer: a pipe put in the file's place is not read.
std::optional<std::string> lies_klein(const std::filesystem::path& pfad, std::size_t hoechstens);

// What the system knows a file by: two paths name the same file exactly when these are equal.
struct Kennung {
    std::uint64_t geraet = 0; // device, or volume serial number
    std::uint64_t nummer = 0; // inode, or file index
    bool operator==(const Kennung&) const = default;
};
// The identity of the file a path names (links followed); nothing when it cannot be asked.
std::optional<Kennung> kennung(const std::filesystem::path& pfad);

// A file as it was at one moment: the same file with the same size and modification time. A
// file that is replaced, written to or touched gets another Fassung.
struct Fassung {
    Kennung kennung;
    std::uint64_t groesse = 0;
    std::int64_t geaendert = 0; // modification time as the system counts it (ns, or 100 ns)
    bool operator==(const Fassung&) const = default;
};
// The present Fassung of the file a path names (links followed); nothing when it cannot be asked.
std::optional<Fassung> fassung(const std::filesystem::path& pfad);

} // namespace rwt::dateisystem
