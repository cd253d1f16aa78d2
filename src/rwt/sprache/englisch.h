#pragma once
// English forms of every user-visible text, keyed by the exact German text.
#ifndef RWT_EINHEIT_SPRACHE
#error                                                                                             \
    "rwt/sprache/englisch.h belongs to the unit sprache alone; other units use rwt/sprache/sprache.h (a test that needs it links rwt_sprache_pruefnaht)"
#endif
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
