#pragma once
// Current language (German or English), its choice at start and the translation of texts.
#include <chrono>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rwt::sprache {

// Code → the language's own name, in menu order.
inline constexpr std::pair<std::string_view, std::string_view> SPRACHEN[] = {{"de", "Deutsch"},
                                                                             {"en", "English"}};

// A value for a placeholder, in its plain text form.
struct Wert {
    std::string text;
    Wert(std::string_view s) : text(s) {}
    Wert(const char* s) : text(s) {}
    Wert(const std::string& s) : text(s) {}
    template <std::integral Z>
    requires(!std::same_as<Z, bool> && !std::same_as<Z, char>) Wert(Z z)
        : text(std::to_string(z)) {}
};

using Werte = std::initializer_list<std::pair<std::string_view, Wert>>;

void setze(std::string_view code);
bool gewaehlt();
std::string aktuell();
bool englisch();

// Text in the current language; placeholders are filled only when values are given.
std::string t(std::string_view text, Werte werte = {});
std::string t(std::string_view text, const std::vector<std::pair<std::string_view, Wert>>& werte);
// Singular text when anzahl is exactly 1, else plural; always fills {n}.
std::string tn(std::int64_t anzahl, std::string_view einzahl, std::string_view mehrzahl,
               Werte werte = {});
// Marks a German text stored in data; it is translated when shown.
constexpr std::string_view n_(std::string_view text) {
    return text;
}

std::string dezimal(std::string_view text);
std::string datum(std::optional<std::chrono::year_month_day> tag);

std::string systemsprache();
std::optional<std::string> gespeichert();
std::string waehle(std::optional<std::string> ausdruecklich = std::nullopt);

// Language code from a locale value or a line of the macOS language list.
std::optional<std::string> _von_code(std::string_view text);

} // namespace rwt::sprache
