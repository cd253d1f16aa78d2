#pragma once
// The few file calls that differ between POSIX and Windows, over a plain file descriptor. Each
// returns a negative value (or -1) and leaves the reason in errno when it fails.
#include <cstddef>
#include <filesystem>

namespace rwt::dateisystem {

// Creates a file that must not exist yet, for writing in binary; the descriptor or -1.
int erzeuge_neu(const std::filesystem::path& pfad);
// Writes at most `anzahl` bytes; the number written or a negative value.
long long schreibe_teil(int fd, const char* daten, std::size_t anzahl);
// Flushes the file to the disk; 0 or -1.
int auf_platte(int fd);
// Closes the descriptor; 0 or -1.
int schliesse(int fd);

} // namespace rwt::dateisystem
