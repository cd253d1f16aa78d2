#pragma once
// Constants of the window and the few services that differ between the desktop systems.
#include "rwt/erkennung/erkennung.h"
#include "rwt/video/vorschau.h"

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace rwt::oberflaeche {

#ifdef __APPLE__
inline constexpr bool MAC = true;
#else
inline constexpr bool MAC = false;
#endif
#ifdef _WIN32
inline constexpr bool WINDOWS = true;
#else
inline constexpr bool WINDOWS = false;
#endif

// The modifier of the key bindings (the toolkit maps Control to the Command key on macOS).
inline constexpr std::string_view BEFEHL = MAC ? "Command" : "Control";

// Size of the preview area and the largest preview pictures the window asks for.
inline constexpr int VORSCHAU_BREITE = video::VORSCHAU_BREITE;
inline constexpr int VORSCHAU_HOEHE = video::VORSCHAU_HOEHE;

// The sensitivity levels in the order of the sensitivity box.
inline constexpr std::array<std::string_view, 3> STUFEN = {
    erkennung::EMPFINDLICHKEITEN[0].schluessel, erkennung::EMPFINDLICHKEITEN[1].schluessel,
    erkennung::EMPFINDLICHKEITEN[2].schluessel};

// Shown after a language choice; both languages at once, since the window keeps its language.
inline constexpr std::string_view SPRACHWECHSEL =
    "Die Sprache wechselt beim nächsten Start.\nThe language changes the next time you start "
    "{programm}.";

// What precedes the letter of a menu accelerator: "⌘" on macOS, else "Strg+" / "Ctrl+".
std::string _befehl_text();

// Shows the file in the system's file manager. `misslungen` is called later, on the thread of
// the event loop, when the command could not be started or reported a failure.
void _im_ordner_zeigen(const std::string& pfad, std::function<void()> misslungen = {});

// Opens the file in the system's default web browser by the file address of its absolute path,
// symbolic links resolved; false when no browser could be started.
bool _im_browser_oeffnen(const std::string& pfad);

// Loads the toolkit's own texts (file dialogs, standard buttons, system errors) in the program's
// language, from a "translations" folder beside the program or its data, else from the
// toolkit's own folder; once per language. False where none are found: they stay English.
bool _qt_texte_laden();

// Whether the window is shown in dark appearance; only macOS is asked.
bool _dunkelmodus(const QWidget* wurzel);

// A data file that ships with the program (the window symbol, for instance).
std::filesystem::path _programmdatei(std::string_view name);

} // namespace rwt::oberflaeche
