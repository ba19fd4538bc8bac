// The console: the program's own texts are Shift-JIS; a UTF-8 terminal gets them in UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "support/fatal.h"

namespace telka {

// Shift-JIS (code page 932) to UTF-8. A byte that does not begin a valid character is shown
// as \xNN when escape_invalid, else passed through unchanged.
std::string sjis_to_utf8(std::string_view sjis, bool escape_invalid);

// True when the text is valid UTF-8 and holds at least one character beyond ASCII: the mark of
// a UTF-8 text, which Shift-JIS Japanese almost never is.
bool utf8_multibyte(std::string_view text);
// -1: not valid UTF-8; 0: ASCII only; 1: valid UTF-8 beyond ASCII.
int utf8_kind(std::string_view text);

// UTF-8 to Shift-JIS (code page 932); false when a character has no Shift-JIS form.
bool utf8_to_sjis(std::string_view utf8, std::string& sjis);

struct Console {
    bool utf8 = false;        // the locale's character set is UTF-8
    bool out_to_err = false;  // standard output is reserved for a file's bytes

    // The console encoding from the names of the environment's locale (LC_ALL, then LC_CTYPE,
    // then LANG: the first that is set and not empty), without loading any locale data, so
    // that a locale the C library does not have still gets the encoding its name says.
    static Console from_locale_names(const char* lc_all, const char* lc_ctype, const char* lang);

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
