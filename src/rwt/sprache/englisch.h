#pragma once
// English forms of every user-visible text, keyed by the exact German text.
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rwt::englisch {

// Every German/English pair as written, in table order.
const std::vector<std::pair<std::string_view, std::string_view>>& TEXTE_ZEILEN();
// The translation table: German text → English text.
const std::unordered_map<std::string_view, std::string_view>& TEXTE();

} // namespace rwt::englisch
