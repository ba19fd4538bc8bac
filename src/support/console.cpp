#include "support/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <iconv.h>

namespace telka {

std::string sjis_to_utf8(std::string_view sjis, bool escape_invalid) {
    iconv_t cd = ::iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(sjis);
    std::string out;
    out.reserve(sjis.size() * 3 / 2 + 16);
    char* in = const_cast<char*>(sjis.data());
    std::size_t in_left = sjis.size();
    char chunk[1024];
    while (in_left > 0) {
        char* o = chunk;
        std::size_t o_left = sizeof chunk;
        std::size_t rc = ::iconv(cd, &in, &in_left, &o, &o_left);
        out.append(chunk, static_cast<std::size_t>(o - chunk));
        if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // an invalid or truncated character: show its first byte and go on after it
        if (escape_invalid) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", static_cast<unsigned char>(*in));
            out += esc;
        } else {
            out += *in;
        }
        ++in;
        --in_left;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    ::iconv_close(cd);
    return out;
}

bool utf8_multibyte(std::string_view text) { return utf8_kind(text) > 0; }

int utf8_kind(std::string_view text) {
    bool multibyte = false;
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > text.size() || (len == 2 && b < 0xC2)) return -1;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return -1;
        multibyte |= len > 1;
        i += len;
    }
    return multibyte ? 1 : 0;
}

bool utf8_to_sjis(std::string_view utf8, std::string& sjis) {
    iconv_t cd = ::iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    sjis.assign(utf8.size() + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    char* out = sjis.data();
    std::size_t out_left = sjis.size();
    bool ok = ::iconv(cd, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) && in_left == 0;
    ::iconv_close(cd);
    sjis.resize(sjis.size() - out_left);
    return ok;
}

Console Console::from_locale_names(const char* lc_all, const char* lc_ctype, const char* lang) {
    const char* name = "";
    for (const char* candidate : {lc_all, lc_ctype, lang}) {
        if (candidate && *candidate) {
            name = candidate;
            break;
        }
    }
    std::string codeset(name);
    std::size_t dot = codeset.find('.');
    codeset = dot == std::string::npos ? "" : codeset.substr(dot + 1, codeset.find('@', dot) - dot - 1);
    for (char& c : codeset) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    Console console;
    console.utf8 = codeset == "utf-8" || codeset == "utf8";
    return console;
}

std::string Console::encode(std::string_view sjis, bool escape_invalid) const {
    return utf8 ? sjis_to_utf8(sjis, escape_invalid) : std::string(sjis);
}

void Console::write_raw(Stream stream, std::string_view bytes) const {
    std::FILE* f = (stream == Stream::err || out_to_err) ? stderr : stdout;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
}

int Console::flush_out() const {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    return errno ? errno : EIO;
}

bool Console::finish() const {
    bool ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
    std::fflush(stderr);
    return ok;
}

}  // namespace telka
