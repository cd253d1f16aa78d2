/*
 * Turns arbitrary bytes into valid UTF-8 and, on top of that, replaces or escapes characters that
 * would act instead of show. The validation is a single forward pass; je_zeichen runs it first and
 * then hands over one character at a time, so the callbacks of the two filters can rely on
 * complete, well-formed sequences. A callback decides about its character alone, and no state
 * survives a call.
 */
#include "rwt/basis/utf8.h"

#include <optional>
#include <string>

namespace rwt {

namespace {

constexpr std::string_view ERSATZ = "\xEF\xBF\xBD";

} // namespace

std::string gueltiges_utf8(std::string_view roh) {
    std::string aus;
    aus.reserve(roh.size());
    std::size_t i = 0;
    while (i < roh.size()) {
        const auto b = static_cast<unsigned char>(roh[i]);
        if (b < 0x80) {
            aus += roh[i++];
            continue;
        }
        std::size_t laenge = 0;
        unsigned char unten = 0x80, oben = 0xBF; // allowed range of the second byte
        // C0 and C1 could only begin overlong forms, so together with stray continuation bytes and
        // F5 to FF they reach the last branch and are replaced singly.
        if (b >= 0xC2 && b <= 0xDF) {
            laenge = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            laenge = 3;
            if (b == 0xE0) unten = 0xA0; // no overlong forms
            if (b == 0xED) oben = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            laenge = 4;
            if (b == 0xF0) unten = 0x90;
            if (b == 0xF4) oben = 0x8F; // nothing above U+10FFFF
        } else {
            aus += ERSATZ;
            ++i;
            continue;
        }
        // j stops at the first byte that does not fit or at the end of the text. For E2 82 41 it
        // stops at 41: E2 82 becomes one U+FFFD, and 41 is read afresh as "A".
        std::size_t j = i + 1;
        for (; j < roh.size() && j - i < laenge; ++j) {
            const auto c = static_cast<unsigned char>(roh[j]);
            const bool passt = (j == i + 1) ? (c >= unten && c <= oben) : (c >= 0x80 && c <= 0xBF);
            if (!passt) break;
        }
        if (j - i == laenge)
            aus.append(roh.substr(i, laenge));
        else
            aus += ERSATZ;
        i = j;
    }
    return aus;
}

namespace {

// The valid UTF-8 form of `roh`, character by character: `ersetze` gives the text in place of a
// character, or nothing to keep it.
template <typename Ersetze> std::string je_zeichen(std::string_view roh, Ersetze ersetze) {
    // The views given to the callback point into this copy, so it must live until the loop ends.
    const std::string text = gueltiges_utf8(roh);
    std::string aus;
    aus.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte alone gives the length because the text is already valid.
        const std::size_t laenge = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        const std::string_view zeichen = std::string_view(text).substr(i, laenge);
        i += laenge;
        if (const std::optional<std::string> statt = ersetze(zeichen))
            aus += *statt;
        else
            aus += zeichen;
    }
    return aus;
}

} // namespace

std::string ohne_steuerzeichen(std::string_view roh) {
    return je_zeichen(roh, [](std::string_view zeichen) -> std::optional<std::string> {
        const auto b = static_cast<unsigned char>(zeichen[0]);
        const auto zweites = zeichen.size() > 1 ? static_cast<unsigned char>(zeichen[1]) : 0u;
        const bool steuer = b < 0x20 || b == 0x7F ||                    // C0 and DEL
                            (b == 0xC2 && zweites <= 0x9F) ||           // C1: U+0080–U+009F
                            zeichen == "\u2028" || zeichen == "\u2029"; // line/paragraph separator
        if (steuer) return std::string(ERSATZ);
        return std::nullopt;
    });
}

std::string steuerzeichen_sichtbar(std::string_view roh, std::string_view bleiben) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    return je_zeichen(roh, [bleiben](std::string_view zeichen) -> std::optional<std::string> {
        const auto b = static_cast<unsigned char>(zeichen[0]);
        const std::size_t laenge = zeichen.size();
        // A control listed in `bleiben` skips this branch, keeps `punkt` at 0 below and so comes
        // back unchanged.
        if (laenge == 1 && (b < 0x20 || b == 0x7F) && bleiben.find(zeichen[0]) == bleiben.npos) {
            if (b == '\n') return "\\n";
            if (b == '\t') return "\\t";
            if (b == '\r') return "\\r";
            return std::string{'\\', 'x', HEX[b >> 4], HEX[b & 15]};
        }
        // The code point of a character of two or three bytes; all that are escaped have one.
        auto folgebyte = [&](std::size_t k) {
            return char32_t{static_cast<unsigned char>(zeichen[k])} & 0x3F;
        };
        // Stays 0 for one and four bytes, which matches none of the hidden ranges.
        char32_t punkt = 0;
        if (laenge == 2) punkt = (char32_t{b} & 0x1F) << 6 | folgebyte(1);
        // E2 80 AE gives 0x2000 | 0 | 0x2E = U+202E.
        if (laenge == 3) punkt = (char32_t{b} & 0x0F) << 12 | folgebyte(1) << 6 | folgebyte(2);
        const bool verbergen = (punkt >= 0x80 && punkt <= 0x9F) || punkt == 0x061C ||
                               punkt == 0x200E || punkt == 0x200F ||
                               (punkt >= 0x2028 && punkt <= 0x202E) ||
                               (punkt >= 0x2066 && punkt <= 0x2069);
        if (!verbergen) return std::nullopt;
        std::string statt = "\\u";
        for (int stelle = 12; stelle >= 0; stelle -= 4)
            statt += HEX[(punkt >> stelle) & 15];
        return statt;
    });
}

} // namespace rwt
