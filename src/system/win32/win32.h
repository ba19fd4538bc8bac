// What the Windows platform's files give each other: names between Shift-JIS and UTF-16, and
// the system's errors as a Status.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "system/platform.h"
#include "system/windows_console.h"

namespace telka::win32 {

constexpr UINT kShiftJis = 932;
// Paths from this length on go to the system in their \\?\ form, which has no MAX_PATH limit.
constexpr std::size_t kLongPath = MAX_PATH - 12;

// Shift-JIS, with the escapes of the characters it cannot hold (unicode_names.h) as those.
std::wstring wide(std::string_view sjis);
using windows::console_safe;
// False when a character has no Shift-JIS form (no best-fit guesses: they would name another file).
bool narrow(std::wstring_view w, std::string& out, UINT code_page = kShiftJis);
// A name in Shift-JIS, each character that Shift-JIS cannot hold as its escape.
std::string name_bytes(std::wstring_view w);
// The full path, as long as it is.
std::wstring full_path(const std::wstring& path);
std::wstring long_form(const std::wstring& path);
// A name for the wide API.
std::wstring system_name(const std::string& sjis);

// The system's text for an error, in the user's language where Windows has it, with its number.
std::string error_text(DWORD err);
bool failed(Status& st, DWORD err = ::GetLastError());

// security.cpp: the security descriptor of `from` onto `to`.
// False where a part that cannot be kept refuses the replacement (in `lost`).
bool copy_security(HANDLE from, HANDLE to, bool sacl, std::vector<LostAttribute>& lost);

}  // namespace telka::win32
