#pragma once
// Finding the video files among the paths a user gives, their display names and identity keys.
#include "rwt/basis/pfad.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rwt::video {

// File-name endings of video files; also the filter of the window's file dialog.
inline constexpr std::array<std::string_view, 9> VIDEO_ENDUNGEN = {
    ".mp4", ".m4v", ".mov", ".mxf", ".mkv", ".avi", ".mts", ".m2ts", ".webm"};

// Endings of formats that cannot be read → the format's name in the error message. Such files
// are collected from folders too, so that the user is told why instead of hearing nothing.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 2> NICHT_UNTERSTUETZT = {
    {{".wmv", "WMV"}, {".asf", "WMV/ASF"}}};

// The format's name when the path ends, in any case, with one of NICHT_UNTERSTUETZT's endings.
std::optional<std::string_view> nicht_unterstuetztes_format(std::string_view pfad);

// The last component of the path (empty when it ends in a separator), in NFC.
std::string anzeigename(std::string_view pfad);

// The display names of the paths of one list, told apart where file names repeat (camera cards
// name their clips alike). A file name that no other path of the list has stands alone, as
// anzeigename gives it. Where several paths share a file name, each of them shows the nearest of
// its parent folders, as many as it needs so that no other of them ends the same way, joined by
// the system's separator:
//   /a/demo.mp4, /b/demo.mp4                              → a/demo.mp4, b/demo.mp4
//   /card1/CLIP/C0001.MP4, /card2/CLIP/C0001.MP4          → card1/CLIP/C0001.MP4, card2/CLIP/…
//   /x/a/demo.mp4, /y/a/demo.mp4, /z/b/demo.mp4           → x/a/demo.mp4, y/a/demo.mp4, b/demo.mp4
// A path that no ending of its folders tells apart (it is the end of another path of the list, or
// the same text twice) shows whole, as given. Folders are compared in NFC; empty components
// (doubled separators) do not count.
std::vector<std::string> anzeigenamen(const std::vector<std::string>& pfade);

// True when the last component is not hidden and ends, in lower case, with a video ending.
bool ist_videodatei(std::string_view pfad);

// The key by which two paths count as the same file: for a path that exists, the system's
// identity of the file it names (device and inode or their like, links followed); otherwise the
// path made absolute, normalised by text, in NFC (and case-folded on Windows).
std::string pfad_schluessel(std::string_view pfad);

// A folder whose content could not be listed (no permission, a path too long for the system),
// with the system's reason.
struct UnlesbarerOrdner {
    std::string pfad;
    std::string grund;
    bool operator==(const UnlesbarerOrdner&) const = default;
};

// The video files of the given files and folders (folders searched recursively, hidden entries
// skipped), in order and without repeats. Paths that do not exist go to `fehlend` when given;
// folders that cannot be listed are skipped and go to `unlesbar` when given, each once.
std::vector<std::string> sammle_videos(const std::vector<std::string>& pfade,
                                       std::vector<std::string>* fehlend = nullptr,
                                       std::vector<UnlesbarerOrdner>* unlesbar = nullptr);

// The path made absolute against the current folder and normalised by text (".", ".." and
// doubled separators resolved, links not followed, no separator at the end).
std::string absoluter_pfad(std::string_view pfad);

using rwt::als_pfad;
using rwt::als_text;

} // namespace rwt::video
