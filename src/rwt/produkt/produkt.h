#pragma once
// Product constants and the per-user data folder.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rwt {

inline constexpr std::string_view NAME = "Ruckelwacht";
extern const std::string_view VERSION;
extern const std::string_view COPYRIGHT;
extern const std::string_view PRODUKTSEITE;
extern const std::string_view WEBSEITE;
extern const std::string_view EMAIL;
extern const std::string_view SUPPORT;

// The folder that holds the window's settings and error log. Never fails; not created here.
std::string datenordner();

// The settings file in the data folder, and the most of it that is read: a few hundred bytes
// are written, and a file far larger is no settings file of this program.
inline constexpr std::string_view EINSTELLUNGSDATEI = "einstellungen.json";
inline constexpr std::size_t EINSTELLUNGEN_HOECHSTENS = std::size_t{1} << 20;

// Where the settings file lies: EINSTELLUNGSDATEI in the data folder.
std::filesystem::path einstellungsdatei();
// What the settings file holds, for everyone who reads it (the language choice, the window).
// Only a regular file (links followed) of at most EINSTELLUNGEN_HOECHSTENS bytes counts: a pipe
// or a device in its place is neither waited for nor read without end. Nothing when the file is
// missing, something else or unreadable, so that the reader falls back to its defaults.
std::optional<std::string> lies_einstellungsdatei();

// The user's home folder ($HOME, else the password database, else the current folder).
std::string heimordner();

} // namespace rwt
