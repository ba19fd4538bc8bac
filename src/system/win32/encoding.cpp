// Shift-JIS and UTF-8 on Windows: code page 932.
#include "system/system_encoding.h"
#include "text/sjis.h"
#include "system/win32/win32.h"

#include <cstdio>
#include <memory>

namespace telka {

namespace {

using namespace win32;

// Windows' own converters for code page 932; they keep no state.
class CodePageEncoding final : public Encoding {
public:
    std::string sjis_to_utf8(std::string_view sjis, bool escape_invalid) override {
        std::string out;
        for (std::size_t i = 0; i < sjis.size();) {
            auto b = static_cast<unsigned char>(sjis[i]);
            std::size_t len = is_sjis_lead(b) && i + 1 < sjis.size() ? 2 : 1;
            wchar_t w[2];
            int n = ::MultiByteToWideChar(kShiftJis, MB_ERR_INVALID_CHARS, sjis.data() + i, static_cast<int>(len), w, 2);
            std::string piece;
            if (n > 0 && narrow(std::wstring_view(w, static_cast<std::size_t>(n)), piece, CP_UTF8)) {
                out += piece;
                i += len;
                continue;
            }
            if (escape_invalid) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\x%02X", b);
                out += esc;
            } else {
                out += static_cast<char>(b);
            }
            ++i;
        }
        return out;
    }

    bool utf8_to_sjis(std::string_view utf8, std::string& sjis) override {
        if (utf8.empty()) return sjis.clear(), true;
        int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
        if (n <= 0) return false;
        std::wstring w(static_cast<std::size_t>(n), L'\0');
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
        // The characters that UTF-8 text from elsewhere writes in their JIS form take their code
        // page 932 form, as glibc's CP932 converter does, so that a text converts alike on both.
        for (wchar_t& c : w) {
            switch (c) {
            case 0x301C: c = 0xFF5E; break;  // WAVE DASH
            case 0x2016: c = 0x2225; break;  // DOUBLE VERTICAL LINE
            case 0x2212: c = 0xFF0D; break;  // MINUS SIGN
            case 0x2014: c = 0x2015; break;  // EM DASH
            case 0x00A2: c = 0xFFE0; break;  // CENT SIGN
            case 0x00A3: c = 0xFFE1; break;  // POUND SIGN
            case 0x00AC: c = 0xFFE2; break;  // NOT SIGN
            case 0x00A5: c = L'\\'; break;   // YEN SIGN: 0x5C, which Japanese fonts show as the yen
            case 0x203E: c = L'~'; break;    // OVERLINE
            default: break;
            }
        }
        return narrow(w, sjis);
    }
};

}  // namespace

std::unique_ptr<Encoding> system_encoding() { return std::make_unique<CodePageEncoding>(); }

}  // namespace telka
