// Names between Shift-JIS and UTF-16, and the system's errors, for the Windows platform's files.
#include "system/win32/win32.h"

#include "text/unicode_names.h"
#include "system/windows_replace.h"

namespace telka::win32 {

namespace {

// The first call only measures and the second fills. With flags 0, bytes that code page 932 does
// not define are replaced instead of failing the call. Empty input returns early, as the system
// call takes a length of 0 for an error.
std::wstring wide_run(std::string_view sjis) {
    if (sjis.empty()) return {};
    int n = ::MultiByteToWideChar(kShiftJis, 0, sjis.data(), static_cast<int>(sjis.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(kShiftJis, 0, sjis.data(), static_cast<int>(sjis.size()), w.data(), n);
    return w;
}

}  // namespace

// Turns the text between escapes over in whole runs, so that two-byte characters stay together,
// and puts each escape's character in between.
std::wstring wide(std::string_view sjis) {
    std::wstring w;
    std::size_t from = 0;
    for (std::size_t i = 0; i < sjis.size(); ++i) {
        char32_t c = unicode_escape_at(sjis, i);
        if (!c) continue;
        w += wide_run(sjis.substr(from, i - from));
        // UTF-16 writes a character beyond 0xFFFF as two halves: 0x1F600 less 0x10000 is 0xF600,
        // which gives 0xD83D and 0xDE00.
        if (c >= 0x10000) {
            w += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            w += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            w += static_cast<wchar_t>(c);
        }
        i += kUnicodeEscapeLength - 1;
        from = i + 1;
    }
    return w + wide_run(sjis.substr(from));
}

// False when some character has no form in the code page; `out` then holds the text with the
// default character in its place. Best-fit lookalikes are ruled out, since they would quietly turn
// one name into another. For UTF-8 the system demands a null `used`.
bool narrow(std::wstring_view w, std::string& out, UINT code_page) {
    out.clear();
    if (w.empty()) return true;
    BOOL used_default = FALSE;
    BOOL* used = code_page == CP_UTF8 ? nullptr : &used_default;
    DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    int n = ::WideCharToMultiByte(code_page, flags, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, used);
    out.assign(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(code_page, flags, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, used);
    return !used_default;
}

// The way back from wide(): a name that converts whole is returned at once, and only otherwise is
// it taken character by character, escaping those that code page 932 cannot hold.
std::string name_bytes(std::wstring_view w) {
    std::string out;
    if (narrow(w, out) && out.find(static_cast<char>(kUnicodeMark)) == std::string::npos) return out;
    out.clear();
    for (std::size_t i = 0; i < w.size();) {
        // A surrogate pair is taken as one character; a half without its partner goes alone.
        std::size_t len = w[i] >= 0xD800 && w[i] <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 &&
                                  w[i + 1] <= 0xDFFF
                              ? 2
                              : 1;
        std::string piece;
        // 0xFF is the mark; code page 932 gives it to a character of the private use area
        if (narrow(w.substr(i, len), piece) && piece.find(static_cast<char>(kUnicodeMark)) == std::string::npos) {
            out += piece;
        } else {
            char32_t c = len == 2 ? 0x10000 + ((static_cast<char32_t>(w[i]) - 0xD800) << 10) +
                                        (static_cast<char32_t>(w[i + 1]) - 0xDC00)
                                  : static_cast<char32_t>(w[i]);
            out += unicode_escape(c);
        }
        i += len;
    }
    return out;
}

// Empty on failure. A call that fits returns the length without the final null, so less than `n`;
// otherwise it returns the size needed, and the loop tries again, as the current folder may have
// changed in between.
std::wstring full_path(const std::wstring& path) {
    DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    while (n > 0) {
        std::wstring full(n, L'\0');
        DWORD got = ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
        if (got == 0) break;
        if (got < n) return full.substr(0, got);
        n = got;
    }
    return {};
}

// The full path's length decides, as a short relative name may stand for a long path. The prefix
// turns off the system's own path parsing, so it needs a full path: \\server\share\a becomes
// \\?\UNC\server\share\a.
std::wstring long_form(const std::wstring& path) {
    if (path.size() >= 4 && path.compare(0, 4, L"\\\\?\\") == 0) return path;
    std::wstring full = full_path(path);
    if (full.size() < kLongPath) return path;
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring system_name(const std::string& sjis) { return long_form(wide(sjis)); }

std::string error_text(DWORD err) {
    wchar_t* text = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    // English is tried only where the first choice has no message.
    for (DWORD language : {DWORD(MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)),
                           DWORD(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US))}) {
        if (::FormatMessageW(flags, nullptr, err, language, reinterpret_cast<LPWSTR>(&text), 0, nullptr)) break;
        text = nullptr;
    }
    std::string reason;
    if (text) {
        narrow(text, reason);
        ::LocalFree(text);
    }
    reason = windows::system_text_trimmed(reason);
    return (reason.empty() ? "error" : reason) + " (error " + std::to_string(err) + ")";
}

// Returns false in every case, so that callers can end with `return failed(st)` or `||
// failed(st)`.
bool failed(Status& st, DWORD err) {
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:  // a name no file can have ("H*.TXT"): none is there
        st.code = Status::not_found;
        break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: st.code = Status::exists; break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: st.code = Status::busy; break;
    default: st.code = Status::other; break;
    }
    st.reason = error_text(err);
    return false;
}

}  // namespace telka::win32
