/*
 * Supplies the product constants from configuration macros and works out where the user's data
 * folder and settings file lie. The folder is determined anew on each call: an environment
 * override wins, else the product name is appended to the platform's application data folder,
 * which may itself depend on the home folder. The settings file is then read through a size limit.
 */
#include "rwt/produkt/produkt.h"

#include "produkt_konfig.h"
#include "rwt/basis/dateisystem.h"
#include "rwt/basis/pfad.h"

#include <cstdlib>
#include <filesystem>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace rwt {

const std::string_view VERSION = RWT_KONFIG_VERSION;
const std::string_view COPYRIGHT = RWT_KONFIG_COPYRIGHT;
const std::string_view PRODUKTSEITE = RWT_KONFIG_PRODUKTSEITE;
const std::string_view WEBSEITE = RWT_KONFIG_WEBSEITE;
const std::string_view EMAIL = RWT_KONFIG_EMAIL;
const std::string_view SUPPORT = RWT_KONFIG_EMAIL;

namespace {

// Unset and empty variables both give empty text, so callers need just one test for their
// fallback.
std::string umgebung(const char* name) {
    const char* wert = std::getenv(name);
    return wert ? std::string(wert) : std::string();
}

std::string anhaengen(const std::string& ordner, std::string_view teil) {
    return als_text(als_pfad(ordner) / als_pfad(teil));
}

} // namespace

std::string heimordner() {
#ifdef _WIN32
    std::string h = umgebung("USERPROFILE");
    if (!h.empty()) return h;
#else
    std::string h = umgebung("HOME");
    if (!h.empty()) return h;
    // Reached when HOME is unset or empty; the result is copied out of storage that getpwuid may
    // reuse.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
#endif
    // With an error code, current_path does not throw on failure but gives an empty path.
    std::error_code fehler;
    return std::filesystem::current_path(fehler).string();
}

namespace {

// The platform's folder for per-user application data.
#if defined(__APPLE__)
std::string anwendungsdaten() {
    return anhaengen(heimordner(), "Library/Application Support");
}
#elif defined(_WIN32)
std::string anwendungsdaten() {
    std::string basis = umgebung("APPDATA");
    return basis.empty() ? heimordner() : basis;
}
#else
std::string anwendungsdaten() {
    std::string basis = umgebung("XDG_CONFIG_HOME");
    return basis.empty() ? anhaengen(heimordner(), ".config") : basis;
}
#endif

} // namespace

std::string datenordner() {
    // The override is taken as it stands, without NAME appended.
    if (std::string eigener = umgebung("RWT_DATENORDNER"); !eigener.empty()) return eigener;
    return anhaengen(anwendungsdaten(), NAME);
}

std::filesystem::path einstellungsdatei() {
    return als_pfad(datenordner()) / als_pfad(EINSTELLUNGSDATEI);
}

std::optional<std::string> lies_einstellungsdatei() {
    return dateisystem::lies_klein(einstellungsdatei(), EINSTELLUNGEN_HOECHSTENS);
}

} // namespace rwt
