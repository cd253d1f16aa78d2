#pragma once
// The option parser of rwt.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rwt::kommandozeile {

// The parsed command line; each field is named after its long option.
struct Optionen {
    std::vector<std::string> pfade;
    std::string empfindlichkeit = "normal";
    bool standbilder = false;
    // Report paths as typed, by the format's key ("html"); an option given twice keeps the last.
    std::map<std::string, std::string> berichte;
    std::vector<std::string> marker;         // marker files, in the order given
    std::optional<std::string> marker_start; // timeline start of EDL and locator markers
    bool beheben = false;
    bool ruhig = false;
    std::optional<int> jobs; // absent: chosen from the processors
    bool gui = false;
    bool lizenzen = false;
    std::optional<std::string> sprache;
};

// A parse that ends the run: help, version or a usage error, with its text (no line break at
// the end), the stream it belongs on and the exit code.
struct Ende {
    std::string text;
    bool fehlerstrom = false;
    int code = 0;
};

class Parser {
public:
    enum class Art { hilfe, version, schalter, wert };

    struct Option {
        std::string kurz; // "-e", or empty
        std::string lang; // "--empfindlichkeit", or empty
        Art art = Art::schalter;
        std::string argumentname;         // shown for a value without a choice list
        std::vector<std::string> auswahl; // allowed values, empty for any
        std::string hilfetext;
        std::function<void(Optionen&, const std::string&)> setze = {};
        // Why a value is refused, beyond the choice list; nothing when it will do.
        std::optional<std::string> (*pruefe)(const std::string&) = nullptr;
    };

    Parser(std::string programm, std::string pfadname, std::string pfadhilfe,
           std::string beschreibung, std::string schluss, std::string version,
           std::vector<Option> optionen);

    std::variant<Optionen, Ende> parse(const std::vector<std::string>& argumente) const;
    std::string aufruf() const;
    std::string hilfe() const;

private:
    Ende fehler(const std::string& meldung) const;

    std::string programm_;
    std::string pfadname_;
    std::string pfadhilfe_;
    std::string beschreibung_;
    std::string schluss_;
    std::string version_;
    std::vector<Option> optionen_;
};

// The parser of rwt in the current language; build it only after the language has been chosen.
Parser _parser();

} // namespace rwt::kommandozeile
