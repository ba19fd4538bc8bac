// The messages of telka's own, in the user's language through GNU gettext (the "telka" domain),
// in the console's encoding. The old program's fixed texts never go through it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace telka {

class Encoding;

// Opens the catalogue for the user's language; the texts come out in UTF-8 or, for a
// Shift-JIS console, in Shift-JIS. Until then (and in tests) every text is its English self.
// `encoding` converts them, and must outlive the run.
void i18n_start(bool console_utf8, Encoding& encoding);

const char* translate(const char* msgid);
const char* translate_plural(const char* singular, const char* plural, unsigned long n);

// A pattern with its "%s" filled in from args in turn; a translation that orders them otherwise
// writes "%2$s". "%%" is a "%". Each arg is shown as shown() gives it.
std::string format(std::string_view pattern, std::initializer_list<std::string_view> args);

// Every message of telka's own, in the one form that the GNU coding standards give a program
// that is not interactive: "telka: " and `text` (which begins with "FILE: " or "FILE:LINE: "
// where it is about one), ended by one line end.
std::string program_message(std::string_view text);

// A name or text from the command line, the file system or a file, as a message shows it: its
// controls quoted as coreutils quotes them (\n, \t, \033, each byte of a C1 control or of a
// bidirectional one as \302\233), so that it can neither move the cursor, set the window's title,
// show itself as another name nor split a message in two. Other characters stay. The bytes are
// read as the console's encoding has them (UTF-8, or Shift-JIS), the one i18n_start() was given
// (UTF-8 until then).
std::string shown(std::string_view text);
std::string shown(std::string_view text, bool utf8);

// One character of a text as a terminal reads it, and whether it is a control that no terminal
// may be given raw: C0 but for what `keep` names, DEL, C1 (U+0080 to U+009F, in UTF-8), the
// bidirectional marks, embeddings, overrides and isolates (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069, in UTF-8), and a byte of 0x80 to 0x9F that begins no character, which
// a terminal may take as C1. With utf8 false the text is Shift-JIS, and the UTF-8 forms of these
// controls are still controls: a terminal under the C locale may well read UTF-8.
struct TerminalChar {
    std::size_t len = 1;
    bool control = false;
};
TerminalChar terminal_char(std::string_view text, std::size_t at, bool utf8);
// How many bytes at the end of the text might begin a control that terminal_char() would find
// with more bytes after them (a UTF-8 sequence cut short), from 0 to 2.
std::size_t terminal_char_cut(std::string_view text);

}  // namespace telka

#define _(text) ::telka::translate(text)
// Marks a text to translate where it is defined; _() translates it where it is shown.
#define N_(text) (text)
#define P_(singular, plural, n) ::telka::translate_plural(singular, plural, n)
