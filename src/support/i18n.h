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
// control bytes quoted as coreutils quotes them (\n, \t, \033), so that it can neither move the
// cursor, set the window's title nor split a message in two. Shift-JIS and UTF-8 bytes stay.
std::string shown(std::string_view text);

}  // namespace telka

#define _(text) ::telka::translate(text)
// Marks a text to translate where it is defined; _() translates it where it is shown.
#define N_(text) (text)
#define P_(singular, plural, n) ::telka::translate_plural(singular, plural, n)
