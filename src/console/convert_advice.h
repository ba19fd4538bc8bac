// How to make a file of another encoding Shift-JIS, in the terms of the system telka runs on:
// iconv on Unix, Notepad's "ANSI" encoding or PowerShell on Windows, where iconv is no tool at hand.
#pragma once

#include <string>

namespace telka {

enum class ForeignText { utf8, utf16_marked, utf16le, utf16be, euc_jp, iso2022_jp };

#ifdef _WIN32
inline constexpr bool kWindowsAdvice = true;
#else
inline constexpr bool kWindowsAdvice = false;
#endif

// The end of a refusal's message, after "telka reads Shift-JIS text; ": what to do with the file.
std::string convert_advice(ForeignText text, bool windows = kWindowsAdvice);

}  // namespace telka
