#include "oberflaeche/einstellungen.h"

#include "rwt/basis/speichern.h"
#include "rwt/erkennung/erkennung.h"
#include "rwt/produkt/produkt.h"
#include "rwt/sprache/sprache.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <system_error>

namespace rwt::oberflaeche {

namespace fs = std::filesystem;

namespace {

std::optional<Typ> typ_von(std::string_view schluessel) {
    for (const auto& [name, typ] : _EINSTELLUNGEN)
        if (name == schluessel) return typ;
    return std::nullopt;
}

bool ist_stufe(std::string_view wert) {
    return std::any_of(erkennung::EMPFINDLICHKEITEN.begin(), erkennung::EMPFINDLICHKEITEN.end(),
                       [&](const erkennung::Empfindlichkeit& e) { return e.schluessel == wert; });
}

bool ist_sprache(std::string_view wert) {
    return std::any_of(std::begin(sprache::SPRACHEN), std::end(sprache::SPRACHEN),
                       [&](const auto& s) { return s.first == wert; });
}

// A value of the file as the key's type demands it, or nothing.
std::optional<Einstellungswert> gueltig(std::string_view schluessel,
                                        const nlohmann::ordered_json& wert) {
    const std::optional<Typ> typ = typ_von(schluessel);
    if (!typ) return std::nullopt;
    if (*typ == Typ::wahrheitswert) {
        if (!wert.is_boolean()) return std::nullopt;
        return wert.get<bool>();
    }
    if (!wert.is_string()) return std::nullopt;
    const std::string& text = wert.get_ref<const std::string&>();
    if (schluessel == "empfindlichkeit" && !ist_stufe(text)) return std::nullopt;
    if (schluessel == "sprache" && !ist_sprache(text)) return std::nullopt;
    return text;
}

} // namespace

const Einstellungswert* Gespeichert::finde(std::string_view schluessel) const {
    for (const Eintrag& e : eintraege_)
        if (e.first == schluessel) return &e.second;
    return nullptr;
}

std::optional<std::string> Gespeichert::text(std::string_view schluessel) const {
    const Einstellungswert* wert = finde(schluessel);
    if (!wert || !std::holds_alternative<std::string>(*wert)) return std::nullopt;
    return std::get<std::string>(*wert);
}

std::optional<bool> Gespeichert::wahr(std::string_view schluessel) const {
    const Einstellungswert* wert = finde(schluessel);
    if (!wert || !std::holds_alternative<bool>(*wert)) return std::nullopt;
    return std::get<bool>(*wert);
}

void Gespeichert::setze(std::string_view schluessel, Einstellungswert wert) {
    for (Eintrag& e : eintraege_) {
        if (e.first == schluessel) {
            e.second = std::move(wert);
            return;
        }
    }
    eintraege_.emplace_back(std::string(schluessel), std::move(wert));
}

fs::path _einstellungsdatei() {
    return einstellungsdatei();
}

Gespeichert _lies_einstellungen() {
    // The core's reader: a pipe or a device at the file's place gives the defaults at once
    // instead of holding up the window's start.
    const std::optional<std::string> inhalt = lies_einstellungsdatei();
    if (!inhalt) return {};
    // Invalid UTF-8 and invalid JSON both come back as a discarded value.
    const auto daten = nlohmann::ordered_json::parse(*inhalt, nullptr, false);
    if (daten.is_discarded() || !daten.is_object()) return {};
    Gespeichert ergebnis;
    for (const auto& [schluessel, wert] : daten.items())
        if (auto g = gueltig(schluessel, wert)) ergebnis.setze(schluessel, std::move(*g));
    return ergebnis;
}

std::string _einstellungstext(const Gespeichert& daten) {
    nlohmann::ordered_json objekt = nlohmann::ordered_json::object();
    for (const auto& [schluessel, wert] : daten.eintraege()) {
        if (const bool* wahr = std::get_if<bool>(&wert))
            objekt[schluessel] = *wahr;
        else
            objekt[schluessel] = std::get<std::string>(wert);
    }
    // A folder name that is not UTF-8 cannot be written as JSON text; it loses those bytes
    // instead of losing every setting.
    return objekt.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void _schreibe_einstellungen(const Gespeichert& daten) {
    const fs::path datei = _einstellungsdatei();
    std::error_code fehler;
    fs::create_directories(datei.parent_path(), fehler);
    try {
        schreibe_atomar(datei, _einstellungstext(daten));
    } catch (const std::system_error&) {
        // The settings of this run are lost; the window goes on.
    }
}

} // namespace rwt::oberflaeche
