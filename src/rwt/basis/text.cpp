/*
 * Measures, trims, shortens and wraps UTF-8 text without cutting through a character. Whatever
 * counts or cuts characters steps through the text with one decoder, naechstes. Two units are in
 * use: wrapping and the counting functions work in code points, anzeigebreite and auf_breite in
 * terminal columns. For wrapping, woerter splits the text into words that remember the blanks
 * before them, and Zeilen fills lines with these in order.
 */
#include "rwt/basis/text.h"

#include <utf8proc.h>

#include <utility>

namespace rwt {

namespace {

// The code point at byte `i` and its length in bytes; an invalid byte counts as one character.
std::pair<utf8proc_int32_t, std::size_t> naechstes(std::string_view text, std::size_t i) {
    utf8proc_int32_t c = 0;
    utf8proc_ssize_t n =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                         static_cast<utf8proc_ssize_t>(text.size() - i), &c);
    // A length of 1 for an invalid byte keeps every loop over the text moving forward.
    if (n <= 0) return {0xFFFD, 1};
    return {c, static_cast<std::size_t>(n)};
}

// Columns on a terminal; a character utf8proc gives no width (a combining mark, a joiner) takes
// none.
std::size_t spalten(utf8proc_int32_t c) {
    const int breite = utf8proc_charwidth(c);
    return breite > 0 ? static_cast<std::size_t>(breite) : 0;
}

bool ist_buchstabe(utf8proc_int32_t c) {
    switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
        return true;
    default:
        return false;
    }
}

// Whoever cuts text must shorten laenge with it, as the line filling trusts the count.
struct Wort {
    std::size_t blanks = 0; // blanks before the word (0 after a hyphen break)
    std::string text;
    std::size_t laenge = 0; // in characters
};

// Words split at white space and, if asked, after a hyphen that follows a letter.
std::vector<Wort> woerter(std::string_view text, bool nach_bindestrich) {
    std::vector<Wort> liste;
    Wort aktuell;
    std::size_t blanks = 0;
    bool nach_buchstabe = false;
    auto abschliessen = [&] {
        if (!aktuell.text.empty()) liste.push_back(std::move(aktuell));
        aktuell = Wort{};
    };
    for (std::size_t i = 0; i < text.size();) {
        auto [c, n] = naechstes(text, i);
        std::string_view zeichen_text = text.substr(i, n);
        i += n;
        // The range is checked before the cast: U+0120 cut to one byte would be 0x20, a blank.
        if (c < 0x80 && LEERRAUM.find(static_cast<char>(c)) != std::string_view::npos) {
            abschliessen();
            ++blanks;
            nach_buchstabe = false;
            continue;
        }
        // The first character of a word takes the blanks gathered so far, and the count starts
        // again; a piece after a hyphen break therefore gets 0.
        if (aktuell.text.empty()) {
            aktuell.blanks = blanks;
            blanks = 0;
        }
        aktuell.text += zeichen_text;
        ++aktuell.laenge;
        // "E-Mail" becomes "E-" and "Mail", while "-5" and "2-3" stay whole.
        if (nach_bindestrich && c == '-' && nach_buchstabe) abschliessen();
        nach_buchstabe = ist_buchstabe(c);
    }
    abschliessen();
    return liste;
}

// Lines being filled word by word.
class Zeilen {
public:
    // The width must be at least 1: with 0, setze could place no character and would never end.
    // umbreche sees to that.
    explicit Zeilen(std::size_t breite) : breite_(breite) {}

    // Places one word, breaking lines as needed. With width 5 and "xy" on the line, the word
    // "abcdefgh" after one blank gives "xy ab", "cdefg" and "h".
    void setze(Wort wort) {
        for (;;) {
            // Blanks count only between words; at the start of a line they are dropped.
            std::size_t blanks = laenge_ > 0 ? wort.blanks : 0;
            if (laenge_ + blanks + wort.laenge <= breite_) {
                haenge_an(wort.blanks, wort.text, wort.laenge);
                return;
            }
            if (wort.laenge <= breite_) { // fits on a line of its own
                // The line is not empty here, since an empty one would have taken the word above,
                // so no blank line arises.
                umbrechen();
                continue;
            }
            // Longer than a whole line: its first part fills the rest of this one.
            std::size_t rest = laenge_ + blanks < breite_ ? breite_ - laenge_ - blanks : 0;
            if (rest > 0) {
                std::size_t b = bytes_fuer(wort.text, rest);
                haenge_an(wort.blanks, std::string_view(wort.text).substr(0, b), rest);
                wort.text.erase(0, b);
                wort.laenge -= rest;
            }
            wort.blanks = 0;
            umbrechen();
        }
    }

    std::vector<std::string> fertig() && {
        // Text without any word leaves no line, so the result is then empty.
        if (laenge_ > 0) zeilen_.push_back(std::move(zeile_));
        return std::move(zeilen_);
    }

private:
    void umbrechen() {
        zeilen_.push_back(std::move(zeile_));
        // A moved-from string has no defined content, hence the clear.
        zeile_.clear();
        laenge_ = 0;
    }

    void haenge_an(std::size_t blanks, std::string_view wort, std::size_t wortlaenge) {
        if (laenge_ > 0) {
            zeile_.append(blanks, ' ');
            laenge_ += blanks;
        }
        zeile_ += wort;
        laenge_ += wortlaenge;
    }

    std::size_t breite_;
    std::vector<std::string> zeilen_;
    std::string zeile_;
    std::size_t laenge_ = 0;
};

} // namespace

std::string klein_ascii(std::string_view text) {
    std::string aus(text);
    for (char& c : aus)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return aus;
}

std::string_view getrimmt(std::string_view text) {
    const std::size_t anfang = text.find_first_not_of(LEERRAUM);
    // Text of white space alone ends here; substr would throw for npos.
    if (anfang == std::string_view::npos) return {};
    return text.substr(anfang, text.find_last_not_of(LEERRAUM) - anfang + 1);
}

bool nur_ziffern(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    // Empty text holds no digit and counts as false.
    return !text.empty();
}

std::string ohne_nachnullen(std::string text) {
    // Without a point the zeros belong to the number: "100" stays, while "2.500" becomes "2.5" and
    // "3.000" becomes "3".
    if (text.find('.') == std::string::npos) return text;
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

std::size_t zeichenzahl(std::string_view text) {
    std::size_t anzahl = 0;
    for (std::size_t i = 0; i < text.size(); i += naechstes(text, i).second)
        ++anzahl;
    return anzahl;
}

// Gives the whole size when the text has fewer characters than asked for, so the result always
// fits substr.
std::size_t bytes_fuer(std::string_view text, std::size_t anzahl) {
    std::size_t i = 0;
    for (; i < text.size() && anzahl > 0; --anzahl)
        i += naechstes(text, i).second;
    return i;
}

std::size_t anzeigebreite(std::string_view text) {
    std::size_t summe = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto [c, laenge] = naechstes(text, i);
        summe += spalten(c);
        i += laenge;
    }
    return summe;
}

std::string auf_breite(std::string_view text, std::size_t breite) {
    if (anzeigebreite(text) <= breite) return std::string(text);
    // Must come before the loop, where breite - 1 would wrap around to a huge number.
    if (breite == 0) return {};
    // Characters of no width join the one before them, so a mark is never cut from its letter.
    std::size_t i = 0, belegt = 0;
    while (i < text.size()) {
        const auto [c, laenge] = naechstes(text, i);
        // One column is kept for the ellipsis: "abcdefg" at width 5 becomes "abcd…". A character
        // two columns wide that no longer fits ends the text, which may then be a column short.
        if (belegt + spalten(c) > breite - 1) break;
        belegt += spalten(c);
        i += laenge;
    }
    return std::string(text.substr(0, i)) + "\u2026";
}

std::vector<std::string> umbreche(std::string_view text, std::size_t breite,
                                  bool nach_bindestrich) {
    Zeilen zeilen(breite > 0 ? breite : 1);
    for (Wort& wort : woerter(text, nach_bindestrich))
        zeilen.setze(std::move(wort));
    return std::move(zeilen).fertig();
}

} // namespace rwt
