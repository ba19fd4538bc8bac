/*
 * Turns message ids into text in the console's encoding and makes outside text fit to show on a
 * terminal. i18n_start() sets the encoding and the converter that the other functions share, so it
 * comes before the first translation. translate() and translate_plural() fetch from the catalogue
 * and convert for a Shift-JIS console. format() fills a pattern and sends its arguments through
 * shown(), which walks the text with terminal_char() and writes the controls as escapes.
 */
#include "console/i18n.h"

#include <map>
#include <mutex>

#include "text/encoding.h"
#include "system/platform.h"
#include "text/sjis.h"

namespace telka {

namespace {

bool console_utf8 = true;
Encoding* converter = nullptr;

// A catalogue's UTF-8 text converted once for a Shift-JIS console; the pointers stay valid.
const char* in_console_encoding(const char* english, const char* text) {
    // gettext hands back the pointer it was given when it has no translation, so comparing
    // addresses is enough to spot the English text.
    if (text == english || console_utf8) return text;
    static std::mutex lock;
    // Keyed by the address of the catalogue's text, not by its words. A map's nodes do not move
    // when others are added, so a c_str() handed out earlier stays good.
    static std::map<const char*, std::string> converted;
    std::lock_guard<std::mutex> hold(lock);
    auto it = converted.find(text);
    if (it != converted.end()) return it->second.c_str();
    std::string sjis;
    // A failed conversion is not stored: the English goes out, and the next call tries again.
    if (!converter || !converter->utf8_to_sjis(text, sjis)) return english;
    return converted.emplace(text, std::move(sjis)).first->second.c_str();
}

}  // namespace

void i18n_start(bool utf8, Encoding& encoding) {
    console_utf8 = utf8;
    converter = &encoding;
    catalogue_open(utf8);
}

const char* translate(const char* msgid) { return in_console_encoding(msgid, catalogue_text(msgid)); }

const char* translate_plural(const char* singular, const char* plural, unsigned long n) {
    const char* text = catalogue_plural(singular, plural, n);
    if (text == singular || text == plural) return text;
    // The first argument is what comes back if the conversion fails, so it has to be the English
    // form that fits n.
    return in_console_encoding(n == 1 ? singular : plural, text);
}

std::string program_message(std::string_view text) {
    std::string line = "telka: ";
    line += text;
    if (!line.ends_with('\n')) line += '\n';
    return line;
}

namespace {

// The code point of a valid UTF-8 sequence of two or three bytes at `at` (the controls are all
// there), and its length; 0 when none begins there.
char32_t utf8_at(std::string_view text, std::size_t at, std::size_t& len) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const std::size_t left = text.size() - at;
    if (left >= 2 && b(0) >= 0xC2 && b(0) <= 0xDF && (b(1) & 0xC0) == 0x80) {
        len = 2;
        return static_cast<char32_t>((b(0) & 0x1F) << 6 | (b(1) & 0x3F));
    }
    if (left >= 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80) {
        const auto c = static_cast<char32_t>((b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F));
        // Refuses overlong forms and surrogates: without this E0 82 80 would decode to 0x80 and
        // pass for the control U+0080.
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return 0;
        len = 3;
        return c;
    }
    return 0;
}

constexpr bool is_control_point(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// The length of a valid four-byte UTF-8 sequence at `at`, or 0.
std::size_t utf8_four_at(std::string_view text, std::size_t at) {
    if (text.size() - at < 4) return 0;
    const auto b0 = static_cast<unsigned char>(text[at]);
    const auto b1 = static_cast<unsigned char>(text[at + 1]);
    // F0 with a second byte below 90 is overlong, and F4 with one above 8F lies beyond U+10FFFF.
    if (b0 < 0xF0 || b0 > 0xF4 || (b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 > 0x8F)) return 0;
    for (std::size_t i = 1; i < 4; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
    return 4;
}

}  // namespace

TerminalChar terminal_char(std::string_view text, std::size_t at, bool utf8) {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x20 || b == 0x7F) return {1, true};
    if (b < 0x80) return {1, false};
    std::size_t len = 0;
    // Tried for both encodings and before the Shift-JIS pairs, so C2 85 is one control of two
    // bytes even when utf8 is false.
    const char32_t c = utf8_at(text, at, len);
    if (c && is_control_point(c)) return {len, true};
    if (utf8) {
        if (c) return {len, false};
        if (std::size_t four = utf8_four_at(text, at)) return {four, false};
        return {1, b <= 0x9F};  // a stray byte
    }
    // A lead byte without its trail falls through and counts alone: 81 at the end of the text is
    // then a control, E0 is not.
    if (is_sjis_lead(b) && at + 1 < text.size() && is_sjis_trail(static_cast<unsigned char>(text[at + 1])))
        return {2, false};
    return {1, b <= 0x9F};
}

std::size_t terminal_char_cut(std::string_view text) {
    // C2 or D8 and their second byte, E2 and up to two more: the first bytes of the controls
    const std::size_t n = text.size();
    const auto at = [&](std::size_t back) { return static_cast<unsigned char>(text[n - back]); };
    // E2 80 begins U+200E to U+202E and E2 81 begins U+2066 to U+2069. A text ending in E2 80
    // gives 2, so a caller can hold both bytes back until more arrive.
    if (n >= 2 && at(2) == 0xE2 && (at(1) == 0x80 || at(1) == 0x81)) return 2;
    if (n >= 1 && (at(1) == 0xC2 || at(1) == 0xD8 || at(1) == 0xE2)) return 1;
    return 0;
}

std::string shown(std::string_view text) { return shown(text, console_utf8); }

std::string shown(std::string_view text, bool utf8) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const TerminalChar ch = terminal_char(text, i, utf8);
        if (!ch.control) {
            out.append(text.substr(i, ch.len));
            i += ch.len;
            continue;
        }
        // Escapes a control byte by byte and moves i past it, which is why the outer loop has no
        // step of its own.
        for (std::size_t end = i + ch.len; i < end; ++i) {
            const auto b = static_cast<unsigned char>(text[i]);
            static const char kLetters[] = "abtnvfr";  // 0x07 to 0x0D
            out += '\\';
            if (b >= 0x07 && b <= 0x0D) {
                out += kLetters[b - 0x07];
            } else {
                // Three octal digits, so that a digit after the escape cannot be read as part of
                // it: 0x1B is 27, which gives 0, 3, 3 and thus \033.
                out += static_cast<char>('0' + (b >> 6));
                out += static_cast<char>('0' + ((b >> 3) & 7));
                out += static_cast<char>('0' + (b & 7));
            }
        }
    }
    return out;
}

std::string format(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        std::size_t arg = next, j = i + 1;
        // For "%2$s" arg becomes 1 and j moves on to the "s". The size test makes sure that there
        // is a character after the "$".
        if (pattern[j] >= '1' && pattern[j] <= '9' && j + 2 < pattern.size() && pattern[j + 1] == '$') {
            arg = static_cast<std::size_t>(pattern[j] - '1');
            j += 2;
        }
        if (pattern[j] == 's') {
            // A placeholder without an argument puts out nothing. A backslash is no control, so a
            // formatted text passed on as an argument is not escaped twice.
            if (arg < args.size()) out += shown(args.begin()[arg]);
            next = arg + 1;
            i = j;
        } else if (pattern[j] == '%') {
            out += '%';
            i = j;
        } else {
            // An unknown letter after "%" is not consumed: the loop copies it next, so "%d" comes
            // out as it stands.
            out += '%';
        }
    }
    return out;
}

}  // namespace telka
