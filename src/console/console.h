// The console: the program's own texts are Shift-JIS; a UTF-8 terminal gets them in UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/fatal.h"
#include "system/platform.h"

namespace telka {

struct Console {
    bool utf8 = false;        // the locale's character set is UTF-8
    bool c_locale = false;    // no locale is named, or C or POSIX: it says nothing of the terminal's encoding
    bool out_to_err = false;  // standard output is reserved for a file's bytes
    bool mute = false;        // its texts go nowhere, whatever it is attached to
    bool crlf = false;        // each LF of a text goes out as CR LF, as on MS-DOS (Windows)
    bool out_is_all = false;  // standard output holds all that the run makes (--check, --help)
    // Standard error is a message file, which must get nothing: its texts go to standard output
    // instead, or with `silent` (standard output is one too) nowhere.
    bool err_to_out = false;
    bool silent = false;

    // The console encoding from the names of the environment's locale (LC_ALL, then LC_CTYPE,
    // then LANG: the first that is set and not empty), without loading any locale data, so
    // that a locale the C library does not have still gets the encoding its name says.
    static Console from_locale_names(const char* lc_all, const char* lc_ctype, const char* lang);

    // In the C or POSIX locale (LANG unset, as under cron, in containers, over ssh) a name typed
    // in UTF-8 is taken as UTF-8, as most tools of the system take it, and tells the terminal's
    // encoding: the texts are then UTF-8 too, so that no line holds two encodings.
    void follow_typed_names(int argc, const char* const* argv);

    // Where the texts go, and the converters they go through; given by the run. Until then the
    // texts go nowhere, and stay Shift-JIS.
    void attach(Platform& platform) {
        if (!mute) platform_ = &platform;
    }

    // Shift-JIS text as the terminal wants it. ASCII is the same in both, and needs no converter.
    std::string encode(std::string_view sjis, bool escape_invalid = false) const;
    // A Shift-JIS text of a file as a message shows it: encoded, its invalid bytes as \xNN, and
    // its controls quoted as shown() quotes them.
    std::string shown(std::string_view sjis) const;

    void write(Stream stream, std::string_view sjis) { write_raw(stream, encode(sjis)); }
    // A fixed text whose UTF-8 form is known beforehand.
    void write(Stream stream, std::string_view sjis, std::string_view utf8) { write_raw(stream, this->utf8 ? utf8 : sjis); }
    // Standard output is buffered; standard error is written at once.
    void write_raw(Stream stream, std::string_view bytes);

    // Writes what standard output holds: empty, or the reason a write failed.
    std::string flush_out();

    // Texts kept back, each as it would have gone out then (to standard output's buffer, or at
    // once to a stream), for a file of a run whose earlier files are not done yet.
    struct Kept {
        enum To { out, now_out, now_err };
        std::vector<std::pair<To, std::string>> texts;
    };
    // From now on the texts go into `kept` (null: out again).
    void keep_in(Kept* kept) { kept_ = kept; }
    Kept* kept_in() const { return kept_; }
    // Sends out what was kept, as it would have gone out then.
    void write_kept(Kept& kept);

private:
    void put(Kept::To to, std::string_view bytes);

    Kept* kept_ = nullptr;
    Platform* platform_ = nullptr;
    std::string out_;
    std::string out_failure_;
};

}  // namespace telka
