// Conversions between Shift-JIS (code page 932) and UTF-8 with the system's own converters:
// for a UTF-8 console, and for a file name typed in UTF-8. A platform owns one.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace telka {

class Encoding {
public:
    virtual ~Encoding() = default;
    // A byte that does not begin a valid character is shown as \xNN when escape_invalid, else
    // passed through.
    virtual std::string sjis_to_utf8(std::string_view sjis, bool escape_invalid) = 0;
    // False when a character has no Shift-JIS form.
    virtual bool utf8_to_sjis(std::string_view utf8, std::string& sjis) = 0;
};

// The system's converters (iconv's CP932, or Windows' code page 932), for a platform to own.
std::unique_ptr<Encoding> system_encoding();

// Windows: an argument, as the system hands it over in UTF-16, in Shift-JIS; a character that
// Shift-JIS cannot hold comes as its escape (unicode_names.h).
std::string name_in_sjis(const std::wstring& name);

}  // namespace telka
