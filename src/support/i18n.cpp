#include "support/i18n.h"

#include <map>
#include <mutex>

#include "support/encoding.h"
#include "support/platform.h"

namespace telka {

namespace {

bool console_utf8 = true;
Encoding* converter = nullptr;

// A catalogue's UTF-8 text converted once for a Shift-JIS console; the pointers stay valid.
const char* in_console_encoding(const char* english, const char* text) {
    if (text == english || console_utf8) return text;
    static std::mutex lock;
    static std::map<const char*, std::string> converted;
    std::lock_guard<std::mutex> hold(lock);
    auto it = converted.find(text);
    if (it != converted.end()) return it->second.c_str();
    std::string sjis;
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
    return in_console_encoding(n == 1 ? singular : plural, text);
}

std::string program_message(std::string_view text) {
    std::string line = "telka: ";
    line += text;
    if (!line.ends_with('\n')) line += '\n';
    return line;
}

std::string shown(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7F) {
            out += c;
            continue;
        }
        static const char kLetters[] = "abtnvfr";  // 0x07 to 0x0D
        out += '\\';
        if (b >= 0x07 && b <= 0x0D) {
            out += kLetters[b - 0x07];
        } else {
            out += static_cast<char>('0' + (b >> 6));
            out += static_cast<char>('0' + ((b >> 3) & 7));
            out += static_cast<char>('0' + (b & 7));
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
        if (pattern[j] >= '1' && pattern[j] <= '9' && j + 2 < pattern.size() && pattern[j + 1] == '$') {
            arg = static_cast<std::size_t>(pattern[j] - '1');
            j += 2;
        }
        if (pattern[j] == 's') {
            if (arg < args.size()) out += shown(args.begin()[arg]);
            next = arg + 1;
            i = j;
        } else if (pattern[j] == '%') {
            out += '%';
            i = j;
        } else {
            out += '%';
        }
    }
    return out;
}

}  // namespace telka
