#pragma once
// Product constants and the per-user data folder.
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

// The user's home folder ($HOME, else the password database, else the current folder).
std::string heimordner();

} // namespace rwt
