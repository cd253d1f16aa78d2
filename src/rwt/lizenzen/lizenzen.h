#pragma once
// The notices of the shipped open-source components: names, versions, licences and licence
// texts, formed from what the running build really contains.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rwt::lizenzen {

// One shipped component.
struct Bestandteil {
    std::string name;   // component name and version
    std::string lizenz; // licence name or SPDX expression
    std::string url;    // project address
    std::vector<std::string> hinweise;
};

// One licence text with its title.
struct Lizenztext {
    std::string titel;
    std::string text;
};

// The whole notice in the current language: lines joined by line feeds, with a final line feed.
std::string text();
// The same with the licence agreement and licence texts taken from another resource folder.
std::string text(const std::filesystem::path& ressourcen);

// The shipped components, in their fixed order.
std::vector<Bestandteil> bestandteile();

// The licence texts of the shipped components from the program's resource folder.
std::vector<Lizenztext> lizenztexte();
std::vector<Lizenztext> lizenztexte(const std::filesystem::path& ressourcen);

// The FFmpeg entry from the licence and configuration strings that libavcodec reports.
Bestandteil _ffmpeg();
// The same for given strings.
Bestandteil _ffmpeg(std::string_view lizenz, std::string_view konfiguration);

// SPDX form of a GNU licence phrase such as "GPL version 2 or later"; other texts unchanged.
std::string _spdx(std::string_view text);

// A text file as UTF-8 (invalid bytes replaced) without surrounding white space; absent when
// missing, unreadable or empty.
std::optional<std::string> _lies(const std::filesystem::path& pfad);

} // namespace rwt::lizenzen
