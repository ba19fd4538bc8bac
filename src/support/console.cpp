#include "support/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <iconv.h>
#include <langinfo.h>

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

Console Console::from_locale() {
    Console console;
    const char* codeset = ::nl_langinfo(CODESET);
    console.utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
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
