// The one way a run ends early: thrown where the condition is met, reported once at the top.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace telka {

enum class Stream { out, err };

// Exit statuses that mean something to a caller.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFile = 1;   // a file could not be opened, read, written or replaced
inline constexpr int kExitInput = 2;  // bad command line, configuration or message file
inline constexpr int kExitWarned = 3;  // --check warned of mistakes in a profile that loads

struct Fatal : std::exception {
    std::string text;          // what the console shows
    bool encoded = false;      // text is one of the old program's Shift-JIS texts
    Stream stream = Stream::err;
    int status = kExitFile;
    std::string diagnostic;    // further lines of telka's own for standard error, or empty

    // The old program's endings, each with its fixed text, and why in telka's words (whole
    // lines for standard error).
    // "File not found --- PATH" (status 1): the file `path` is not there.
    static Fatal file_not_found(const std::string& path, std::string diagnostic);
    // "File can not created --- PATH" (status 1): the work file `path` cannot be made.
    static Fatal not_created(const std::string& path, std::string diagnostic);
    // The numbered "bad configuration" text on standard output (status 2).
    static Fatal bad_config(int number, std::string diagnostic);
    // " --- error ---" on standard output (status 2): a message body without its end line.
    static Fatal unended_body(std::string diagnostic);

    // telka's own endings: `text`, whole, on standard error.
    static Fatal file_failure(std::string text);  // status 1: a file could not be read, written or replaced
    static Fatal bad_input(std::string text);     // status 2: the command line or the message file

    const char* what() const noexcept override { return text.c_str(); }

private:
    Fatal(std::string text_, bool encoded_, Stream stream_, int status_, std::string diagnostic_ = {})
        : text(std::move(text_)), encoded(encoded_), stream(stream_), status(status_),
          diagnostic(std::move(diagnostic_)) {}
};

// err(3) in spirit: "telka: <message>\n" on standard error, with that status.
[[noreturn]] void fail(int status, std::string_view message);

}  // namespace telka
