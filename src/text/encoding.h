// Conversions between Shift-JIS (code page 932) and UTF-8: for a UTF-8 console, and for a file
// name typed in UTF-8. A platform owns one, of the system's converters (system_encoding.h).
#pragma once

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

}  // namespace telka
