#include "rwt/video/dateien.h"

#include "rwt/basis/dateisystem.h"
#include "rwt/basis/text.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <system_error>
#include <unordered_set>

namespace rwt::video {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char TRENNER = '\\';
bool ist_trenner(char c) {
    return c == '/' || c == '\\';
}
#else
constexpr char TRENNER = '/';
bool ist_trenner(char c) {
    return c == '/';
}
#endif

bool nur_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// NFC of the text; a text that is not valid UTF-8 stays as it is (file names may be any bytes).
std::string nfc(std::string_view text) {
    if (nur_ascii(text)) return std::string(text);
    utf8proc_uint8_t* roh = nullptr;
    utf8proc_ssize_t laenge =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                     static_cast<utf8proc_ssize_t>(text.size()), &roh,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> ergebnis(roh, &std::free);
    if (laenge < 0) return std::string(text);
    return std::string(reinterpret_cast<const char*>(ergebnis.get()),
                       static_cast<std::size_t>(laenge));
}

// Unicode lower case (simple mappings) in NFC; bytes that are not valid UTF-8 are kept.
std::string klein(std::string_view text) {
    if (nur_ascii(text)) return klein_ascii(text);
    const std::string zusammengesetzt = nfc(text);
    std::string ergebnis;
    ergebnis.reserve(zusammengesetzt.size());
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(zusammengesetzt.data());
    auto rest = static_cast<utf8proc_ssize_t>(zusammengesetzt.size());
    while (rest > 0) {
        utf8proc_int32_t zeichen = 0;
        utf8proc_ssize_t n = utf8proc_iterate(p, rest, &zeichen);
        if (n <= 0) {
            ergebnis += static_cast<char>(*p);
            ++p;
            --rest;
            continue;
        }
        utf8proc_uint8_t puffer[4];
        utf8proc_ssize_t m = utf8proc_encode_char(utf8proc_tolower(zeichen), puffer);
        ergebnis.append(reinterpret_cast<const char*>(puffer), static_cast<std::size_t>(m));
        p += n;
        rest -= n;
    }
    return nfc(ergebnis);
}

std::string_view letzter_teil(std::string_view pfad) {
    for (std::size_t i = pfad.size(); i > 0; --i)
        if (ist_trenner(pfad[i - 1])) return pfad.substr(i);
    return pfad;
}

// Takes the name already in lower case.
bool hat_videoendung(std::string_view name_klein) {
    return std::any_of(VIDEO_ENDUNGEN.begin(), VIDEO_ENDUNGEN.end(),
                       [&](std::string_view endung) { return name_klein.ends_with(endung); });
}

std::string verbinde(const std::string& ordner, const std::string& name) {
    if (!ordner.empty() && ist_trenner(ordner.back())) return ordner + name;
    return ordner + TRENNER + name;
}

class Sammlung {
public:
    explicit Sammlung(std::vector<UnlesbarerOrdner>* unlesbar) : unlesbar_(unlesbar) {}

    void nimm(const std::string& pfad) {
        if (schluessel_.insert(pfad_schluessel(pfad)).second) dateien_.push_back(pfad);
    }

    // Depth-first with an explicit stack, so that no tree is too deep to walk.
    void durchsuche(const std::string& wurzel) {
        std::vector<std::string> offen{wurzel};
        while (!offen.empty()) {
            std::string ordner = std::move(offen.back());
            offen.pop_back();
            Inhalt inhalt;
            if (const std::error_code fehler = liste(ordner, inhalt)) {
                melde_unlesbar(ordner, fehler);
                continue;
            }
            for (const auto& [schluessel, name] : inhalt.dateien)
                if (hat_videoendung(schluessel) || nicht_unterstuetztes_format(schluessel))
                    nimm(verbinde(ordner, name));
            // Pushed in reverse so that the first sub-folder is walked next.
            for (auto it = inhalt.ordner.rbegin(); it != inhalt.ordner.rend(); ++it)
                offen.push_back(verbinde(ordner, *it));
        }
    }

    std::vector<std::string> ergebnis() && { return std::move(dateien_); }

private:
    struct Inhalt {
        std::vector<std::pair<std::string, std::string>> dateien; // (NFC lower-case name, name)
        std::vector<std::string> ordner;
    };

    // A folder reached twice (given twice, or given inside another one) is said once.
    void melde_unlesbar(const std::string& ordner, const std::error_code& fehler) {
        if (unlesbar_ && gemeldet_.insert(pfad_schluessel(ordner)).second)
            unlesbar_->push_back({ordner, fehler.message()});
    }

    // The visible plain files and sub-folders of one folder in walking order; the system's
    // error when the folder cannot be listed.
    static std::error_code liste(const std::string& ordner, Inhalt& inhalt) {
        std::error_code fehler;
        fs::directory_iterator it(als_pfad(ordner), fehler);
        if (fehler) return fehler;
        for (const fs::directory_iterator ende; it != ende;) {
            const fs::directory_entry& eintrag = *it;
            std::string name = als_text(eintrag.path().filename());
            if (!name.starts_with('.')) {
                std::error_code egal;
                // A link to a folder is neither entered nor taken; a link to a file is a file.
                if (eintrag.is_symlink(egal)) {
                    if (eintrag.is_regular_file(egal))
                        inhalt.dateien.emplace_back(klein(name), std::move(name));
                } else if (eintrag.is_directory(egal)) {
                    inhalt.ordner.push_back(std::move(name));
                } else if (eintrag.is_regular_file(egal)) {
                    inhalt.dateien.emplace_back(klein(name), std::move(name));
                }
            }
            it.increment(fehler);
            if (fehler) return fehler;
        }
        std::stable_sort(inhalt.dateien.begin(), inhalt.dateien.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::sort(inhalt.ordner.begin(), inhalt.ordner.end());
        return {};
    }

    std::vector<std::string> dateien_;
    std::unordered_set<std::string> schluessel_;
    std::vector<UnlesbarerOrdner>* unlesbar_;
    std::unordered_set<std::string> gemeldet_;
};

} // namespace

std::optional<std::string_view> nicht_unterstuetztes_format(std::string_view pfad) {
    const std::string_view name = letzter_teil(pfad);
    const std::size_t punkt = name.rfind('.');
    if (punkt == std::string_view::npos) return std::nullopt;
    const std::string endung = klein(name.substr(punkt));
    for (const auto& [schluessel, format] : NICHT_UNTERSTUETZT)
        if (endung == schluessel) return format;
    return std::nullopt;
}

std::string anzeigename(std::string_view pfad) {
    return nfc(letzter_teil(pfad));
}

namespace {

// The parent folders of a path, nearest first, in NFC; empty components left out.
std::vector<std::string> ordner_rueckwaerts(std::string_view pfad) {
    std::vector<std::string> ordner;
    std::size_t ende = pfad.size() - letzter_teil(pfad).size();
    while (ende > 0) {
        std::size_t anfang = ende - 1; // the separator before the name or the last folder
        while (anfang > 0 && !ist_trenner(pfad[anfang - 1]))
            --anfang;
        if (anfang < ende - 1) ordner.push_back(nfc(pfad.substr(anfang, ende - 1 - anfang)));
        ende = anfang;
    }
    return ordner;
}

// Whether the nearest `tiefe` folders of `a` are also the nearest ones of `b`.
bool endet_gleich(const std::vector<std::string>& a, const std::vector<std::string>& b,
                  std::size_t tiefe) {
    return b.size() >= tiefe &&
           std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(tiefe), b.begin());
}

} // namespace

std::vector<std::string> anzeigenamen(const std::vector<std::string>& pfade) {
    std::vector<std::string> namen;
    namen.reserve(pfade.size());
    std::map<std::string, std::vector<std::size_t>> gleichnamig;
    for (std::size_t i = 0; i < pfade.size(); ++i) {
        namen.push_back(anzeigename(pfade[i]));
        gleichnamig[namen.back()].push_back(i);
    }
    for (const auto& [name, stellen] : gleichnamig) {
        if (stellen.size() < 2) continue;
        std::vector<std::vector<std::string>> ordner;
        ordner.reserve(stellen.size());
        for (std::size_t i : stellen)
            ordner.push_back(ordner_rueckwaerts(pfade[i]));
        for (std::size_t k = 0; k < stellen.size(); ++k) {
            std::optional<std::size_t> tiefe;
            for (std::size_t d = 1; d <= ordner[k].size() && !tiefe; ++d) {
                bool eindeutig = true;
                for (std::size_t m = 0; m < stellen.size() && eindeutig; ++m)
                    eindeutig = m == k || !endet_gleich(ordner[k], ordner[m], d);
                if (eindeutig) tiefe = d;
            }
            std::string& text = namen[stellen[k]];
            if (!tiefe) {
                text = nfc(pfade[stellen[k]]);
                continue;
            }
            text.clear();
            for (std::size_t d = *tiefe; d > 0; --d)
                text += ordner[k][d - 1] + TRENNER;
            text += name;
        }
    }
    return namen;
}

bool ist_videodatei(std::string_view pfad) {
    std::string_view name = letzter_teil(pfad);
    return !name.starts_with('.') && hat_videoendung(klein(name));
}

std::string absoluter_pfad(std::string_view pfad) {
    fs::path p = als_pfad(pfad);
    std::error_code fehler;
    if (fs::path absolut = fs::absolute(p, fehler); !fehler) p = std::move(absolut);
    p = p.lexically_normal();
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    return als_text(p);
}

std::string pfad_schluessel(std::string_view pfad) {
    // The system knows best whether two names lead to one file: through links, ".." after a
    // link, and names that differ only in their Unicode form (two files on most systems, one
    // where the file system itself normalises). The "*" cannot begin an absolute path.
    if (const std::optional<dateisystem::Kennung> k = dateisystem::kennung(als_pfad(pfad))) {
        // Appended rather than added: g++ 12 warns falsely on "*" + a temporary string.
        std::string schluessel = "*";
        schluessel += std::to_string(k->geraet);
        schluessel += ':';
        return schluessel += std::to_string(k->nummer);
    }
    std::string schluessel = absoluter_pfad(pfad);
#ifdef _WIN32
    schluessel = klein(schluessel);
    std::replace(schluessel.begin(), schluessel.end(), '/', '\\');
#endif
    return nfc(schluessel);
}

std::vector<std::string> sammle_videos(const std::vector<std::string>& pfade,
                                       std::vector<std::string>* fehlend,
                                       std::vector<UnlesbarerOrdner>* unlesbar) {
    Sammlung sammlung(unlesbar);
    for (const std::string& pfad : pfade) {
        std::error_code fehler;
        fs::file_status art = fs::status(als_pfad(pfad), fehler);
        if (fs::is_directory(art))
            sammlung.durchsuche(pfad);
        else if (fs::is_regular_file(art))
            sammlung.nimm(pfad);
        else if (fehlend)
            fehlend->push_back(pfad);
    }
    return std::move(sammlung).ergebnis();
}

} // namespace rwt::video
