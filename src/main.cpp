// Entry point: the packaged desktop application opens its window, everything else runs the
// command-line driver. Only this file knows which window (if any) the build has, so that the
// command-line library stays free of the toolkit. On Linux `rwt` is built from it as a library
// that the small starter `rwt` loads (starter.cpp); elsewhere it is the program itself.
#include "kommandozeile/kommandozeile.h"
#include "rwt/basis/abbruch.h"
#include "rwt/basis/adressraum.h"
#include "rwt/basis/standardstroeme.h"

#ifdef RWT_MIT_FENSTER
#include "oberflaeche/start.h"
#include "rwt/sprache/sprache.h"
#endif

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
// <windows.h> must come before <shellapi.h>, which uses its types; the blank line and this
// comment keep the formatter from sorting them into one block.
#include <windows.h>

#include <shellapi.h>
#endif

// Set to 1 when building the application bundle that a user opens from the desktop.
#ifndef RWT_PAKET
#define RWT_PAKET 0
#endif
// Set to 1 when built as the library that the starter loads.
#ifndef RWT_GELADEN
#define RWT_GELADEN 0
#endif

namespace {

#ifdef _WIN32
// argv holds the ANSI code page there, which cannot hold every file name: the wide command line
// is converted instead.
std::vector<std::string> prozessargumente(int, char**) {
    std::vector<std::string> argumente;
    int anzahl = 0;
    LPWSTR* breit = CommandLineToArgvW(GetCommandLineW(), &anzahl);
    for (int i = 1; breit && i < anzahl; ++i) {
        int laenge = WideCharToMultiByte(CP_UTF8, 0, breit[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(laenge > 0 ? static_cast<std::size_t>(laenge) : 1, '\0');
        WideCharToMultiByte(CP_UTF8, 0, breit[i], -1, text.data(), laenge, nullptr, nullptr);
        text.resize(text.size() - 1);
        argumente.push_back(std::move(text));
    }
    if (breit) LocalFree(breit);
    return argumente;
}
#else
// The process arguments after the program name, as UTF-8 texts.
std::vector<std::string> prozessargumente(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}
#endif

// Drops the process serial number that macOS adds when it launches an application bundle.
std::vector<std::string> ohne_prozessnummer(std::vector<std::string> argumente) {
    std::erase_if(argumente, [](const std::string& a) { return a.starts_with("-psn_"); });
    return argumente;
}

// What the packaged application hands to its window: options are ignored there.
std::vector<std::string> nur_pfade(std::vector<std::string> argumente) {
    std::erase_if(argumente, [](const std::string& a) { return a.starts_with('-'); });
    return argumente;
}

// The window of this build; the command-line build has none and says so.
rwt::kommandozeile::FensterOeffner fenster() {
#ifdef RWT_MIT_FENSTER
    return [](const std::vector<std::string>& pfade, const std::optional<std::string>& sprache) {
        // The language the command line chose carries over; otherwise the window chooses.
        if (sprache && !rwt::sprache::gewaehlt()) rwt::sprache::waehle(*sprache);
#if defined(__unix__) && !defined(__APPLE__)
        if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
            !std::getenv("WAYLAND_DISPLAY"))
            return rwt::kommandozeile::ohne_bildschirm();
#endif
        rwt::oberflaeche::starte(pfade);
        return 0;
    };
#else
    return rwt::kommandozeile::ohne_fenster;
#endif
}

int programm(int argc, char** argv) {
    // Before anything opens a descriptor: a stream the caller closed must not lend its number to
    // the signal pipe, a video or a report.
    rwt::besetze_standardstroeme();
    // Before the first thread, whose stack and arena would be reserved at full size.
    rwt::adressraum_sparen();
    std::vector<std::string> argumente = ohne_prozessnummer(prozessargumente(argc, argv));
    const rwt::kommandozeile::FensterOeffner oeffne_fenster = fenster();
    // The window chooses its language itself there; nothing has been chosen yet.
    if constexpr (RWT_PAKET) return oeffne_fenster(nur_pfade(std::move(argumente)), std::nullopt);
    // Ctrl+C or a kill at any moment of a command-line run: no temporary report file stays
    // behind, and the run says that it was cancelled and ends with 2.
    rwt::abbruch::bei_signal_beenden(
        [argumente](std::string_view signal) {
            rwt::kommandozeile::abgebrochen(signal, argumente);
        },
        2);
    return rwt::kommandozeile::main(argumente, oeffne_fenster);
}

} // namespace

#if RWT_GELADEN
// Called by the starter `rwt` (starter.cpp) once it holds SIGINT and SIGTERM back.
extern "C" __attribute__((visibility("default"))) int rwt_programm(int argc, char** argv) {
    return programm(argc, argv);
}
#else
int main(int argc, char** argv) {
    return programm(argc, argv);
}
#endif
