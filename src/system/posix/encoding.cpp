// Shift-JIS and UTF-8 on POSIX: iconv's CP932.
#include "system/system_encoding.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include <iconv.h>

namespace telka {

namespace {

// Converts text between CP932 and UTF-8 with two iconv converters, each opened by the first call
// that needs it and kept until the object is destroyed. Each call resets its converter first,
// since an earlier one may have stopped midway. Towards UTF-8, bad bytes are shown and passed
// over; towards CP932, the first one ends the conversion with false. The converters are shared
// without a lock, so calls in one direction must not overlap.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

class IconvEncoding final : public Encoding {
public:
    IconvEncoding() = default;
    // A copy would close the same converters a second time.
    IconvEncoding(const IconvEncoding&) = delete;
    IconvEncoding& operator=(const IconvEncoding&) = delete;
    ~IconvEncoding() override {
        if (to_utf8_ != kNoConverter) ::iconv_close(to_utf8_);
        if (to_sjis_ != kNoConverter) ::iconv_close(to_sjis_);
    }

    std::string sjis_to_utf8(std::string_view sjis, bool escape_invalid) override {
        // One converter for the run, opened when first wanted: a run may show millions of lines.
        if (to_utf8_ == kNoConverter) to_utf8_ = ::iconv_open("UTF-8", "CP932");
        iconv_t cd = to_utf8_;
        if (cd == kNoConverter) return std::string(sjis);
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        // Two-byte kanji become three bytes: 100 bytes in give 150 out. Half-width katakana
        // triple, and the string then grows.
        out.reserve(sjis.size() * 3 / 2 + 16);
        char* in = const_cast<char*>(sjis.data());
        std::size_t in_left = sjis.size();
        char chunk[1024];
        while (in_left > 0) {
            char* o = chunk;
            std::size_t o_left = sizeof chunk;
            std::size_t rc = ::iconv(cd, &in, &in_left, &o, &o_left);
            out.append(chunk, static_cast<std::size_t>(o - chunk));
            // E2BIG only means that chunk is full; in already points past what was converted.
            if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
            // an invalid or truncated character: show its first byte and go on after it
            if (escape_invalid) {
                char esc[8];
                // Without the cast, a signed char 0x81 would print as FFFFFF81.
                std::snprintf(esc, sizeof esc, "\\x%02X", static_cast<unsigned char>(*in));
                out += esc;
            } else {
                out += *in;
            }
            ++in;
            --in_left;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

    bool utf8_to_sjis(std::string_view utf8, std::string& sjis) override {
        if (to_sjis_ == kNoConverter) to_sjis_ = ::iconv_open("CP932", "UTF-8");
        iconv_t cd = to_sjis_;
        if (cd == kNoConverter) return false;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        sjis.assign(utf8.size() + 16, '\0');
        char* in = const_cast<char*>(utf8.data());
        std::size_t in_left = utf8.size();
        char* out = sjis.data();
        std::size_t out_left = sjis.size();
        bool ok = ::iconv(cd, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) && in_left == 0;
        // Six bytes holding two kanji get 22 bytes of room; four are used, 18 are left, and the
        // size becomes 4. After a failure the converted beginning stays.
        sjis.resize(sjis.size() - out_left);
        return ok;
    }

private:
    iconv_t to_utf8_ = kNoConverter;
    iconv_t to_sjis_ = kNoConverter;
};

}  // namespace

std::unique_ptr<Encoding> system_encoding() { return std::make_unique<IconvEncoding>(); }
}  // namespace telka
