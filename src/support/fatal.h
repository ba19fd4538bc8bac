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

struct Fatal : std::exception {
    std::string text;          // what the console shows
    bool encoded = false;      // text is one of the program's own Shift-JIS texts
    Stream stream = Stream::err;
    int status = kExitFile;
    std::string diagnostic;    // one further line for standard error (raw bytes), or empty
    bool profile_missing = false;  // TELKA.CFG holds no profile of the message file's name

    Fatal(std::string text_, bool encoded_, Stream stream_, int status_, std::string diagnostic_ = {})
        : text(std::move(text_)), encoded(encoded_), stream(stream_), status(status_),
          diagnostic(std::move(diagnostic_)) {}
    const char* what() const noexcept override { return text.c_str(); }
};

// err(3) in spirit: "telka: <message>\n" on standard error.
[[noreturn]] void fail(int status, std::string_view message);

}  // namespace telka
