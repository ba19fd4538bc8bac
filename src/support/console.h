// The console: the program's own texts are Shift-JIS; a UTF-8 terminal gets them in UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "support/fatal.h"

namespace telka {

// Shift-JIS (code page 932) to UTF-8. A byte that does not begin a valid character is shown
// as \xNN when escape_invalid, else passed through unchanged.
std::string sjis_to_utf8(std::string_view sjis, bool escape_invalid);

struct Console {
    bool utf8 = false;        // the locale's character set is UTF-8
    bool out_to_err = false;  // standard output is reserved for a file's bytes

    // Reads the locale of the environment (setlocale must have run).
    static Console from_locale();

    // Shift-JIS text as the terminal wants it.
    std::string encode(std::string_view sjis, bool escape_invalid = false) const;

    void write(Stream stream, std::string_view sjis) const { write_raw(stream, encode(sjis)); }
    void write_raw(Stream stream, std::string_view bytes) const;

    // Flushes standard output: 0, or the error number of a failed write.
    int flush_out() const;

    // Flushes both streams; false when standard output could not be written.
    bool finish() const;
};

}  // namespace telka
