#pragma once
// The settings file of the window: what it remembers between runs.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace rwt::oberflaeche {

enum class Typ { text, wahrheitswert };

// Keys of the settings file and their value types, in the order of the file.
inline constexpr std::array<std::pair<std::string_view, Typ>, 6> _EINSTELLUNGEN = {{
    {"fenster", Typ::text},
    {"empfindlichkeit", Typ::text},
    {"standbilder_zeigen", Typ::wahrheitswert},
    {"ordner", Typ::text},
    {"bericht_ordner", Typ::text},
    {"sprache", Typ::text},
}};

using Einstellungswert = std::variant<std::string, bool>;

// The settings as an ordered map: read entries keep their place, new keys follow in the order
// in which they were first set.
class Gespeichert {
public:
    using Eintrag = std::pair<std::string, Einstellungswert>;

    // The text of a key, absent when the key is missing or holds no text.
    std::optional<std::string> text(std::string_view schluessel) const;
    // The truth value of a key, absent when the key is missing or holds no truth value.
    std::optional<bool> wahr(std::string_view schluessel) const;
    void setze(std::string_view schluessel, Einstellungswert wert);

    const std::vector<Eintrag>& eintraege() const { return eintraege_; }
    bool leer() const { return eintraege_.empty(); }

    friend bool operator==(const Gespeichert&, const Gespeichert&) = default;

private:
    const Einstellungswert* finde(std::string_view schluessel) const;
    std::vector<Eintrag> eintraege_;
};

// The settings file of the core (EINSTELLUNGSDATEI in the data folder).
std::filesystem::path _einstellungsdatei();

// The valid entries of the settings file in their order; empty when the file is missing, not a
// small regular file (read through the core's lies_einstellungsdatei, which never waits on a
// pipe), unreadable, not UTF-8, not JSON or not an object. Never fails.
Gespeichert _lies_einstellungen();

// The settings as the file holds them: one JSON object, two-space indentation, non-ASCII
// characters as they are, no line break after the closing brace.
std::string _einstellungstext(const Gespeichert& daten);

// Writes the settings file (creating the data folder); failures are ignored, since the settings
// of one run are not worth an error message.
void _schreibe_einstellungen(const Gespeichert& daten);

} // namespace rwt::oberflaeche
