// The platform on Windows. Names reach it as Shift-JIS (code page 932) bytes, the encoding of
// the name rules and of TELKA.CFG, and go to the system through the wide (UTF-16) API.
#include "support/platform.h"
#include "support/signals.h"

#include "support/encoding.h"

#include "support/mo_catalog.h"
#include "support/sjis.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace telka {

namespace {

constexpr UINT kShiftJis = 932;

std::wstring wide(std::string_view sjis) {
    if (sjis.empty()) return {};
    int n = ::MultiByteToWideChar(kShiftJis, 0, sjis.data(), static_cast<int>(sjis.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(kShiftJis, 0, sjis.data(), static_cast<int>(sjis.size()), w.data(), n);
    return w;
}

// False when a character has no Shift-JIS form (no best-fit guesses: they would name another file).
bool narrow(std::wstring_view w, std::string& out, UINT code_page = kShiftJis) {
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

bool failed(Status& st, DWORD err = ::GetLastError()) {
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: st.code = Status::not_found; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: st.code = Status::exists; break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: st.code = Status::busy; break;
    default: st.code = Status::other; break;
    }
    wchar_t* text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, err, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<LPWSTR>(&text), 0,
                     nullptr);
    std::string reason;
    if (text) {
        narrow(text, reason);
        ::LocalFree(text);
    }
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
    st.reason = reason.empty() ? "error " + std::to_string(err) : reason;
    return false;
}

std::int64_t file_time(const FILETIME& t) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
    FileIdentity id;
    id.dev = info.dwVolumeSerialNumber;
    id.ino = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    id.mtime_sec = file_time(info.ftLastWriteTime) / 10000000;
    id.mtime_nsec = file_time(info.ftLastWriteTime) % 10000000 * 100;
    id.nlink = info.nNumberOfLinks;
    id.symlink = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    id.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    id.regular = !id.symlink && !id.folder;
    id.read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    id.mode = id.read_only ? 0444 : 0644;
    return id;
}

class Win32Platform;
// The platform whose work file the console's Ctrl-C handler removes: the handler runs in a
// thread of its own and is given nothing, so this is the one thing here that is process-wide.
Win32Platform* signalled = nullptr;

// Marks an open file (with DELETE access) for removal when its last handle closes.
bool delete_on_close(HANDLE h) {
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0;
}

BOOL WINAPI on_console_event(DWORD);

// A call that antivirus or an indexer may briefly hold up (a sharing violation) is tried this
// many times more, this long apart: about a second in all.
constexpr int kRetries = 20;
constexpr DWORD kRetryPauseMs = 50;

template <typename F>
bool patiently(F call) {
    for (int i = 0;; ++i) {
        if (call()) return true;
        DWORD err = ::GetLastError();
        if ((err != ERROR_SHARING_VIOLATION && err != ERROR_ACCESS_DENIED && err != ERROR_LOCK_VIOLATION) ||
            i == kRetries) {
            ::SetLastError(err);
            return false;
        }
        ::Sleep(kRetryPauseMs);
    }
}

class Win32Platform final : public Platform {
public:
    Win32Platform() {
        ::InitializeCriticalSection(&guard_lock_);
        signalled = this;
        handles_.push_back(::GetStdHandle(STD_INPUT_HANDLE));
        handles_.push_back(::GetStdHandle(STD_OUTPUT_HANDLE));
        handles_.push_back(::GetStdHandle(STD_ERROR_HANDLE));
    }

    Handle open_read(const std::string& path, Status& st) override {
        HANDLE h = ::CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD err = ::GetLastError();
            DWORD attrs = ::GetFileAttributesW(wide(path).c_str());
            if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
                st.code = Status::other;
                st.reason = "is a directory";
                return kNoHandle;
            }
            return failed(st, err), kNoHandle;
        }
        if (::GetFileType(h) != FILE_TYPE_DISK) {
            ::CloseHandle(h);
            st.code = Status::other;
            st.reason = "not a regular file";
            return kNoHandle;
        }
        return add(h);
    }

    long long read(Handle h, char* buf, std::size_t n, Status& st) override {
        DWORD got = 0;
        if (!::ReadFile(get(h), buf, static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30)), &got, nullptr)) {
            if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
            return failed(st), -1;
        }
        return got;
    }

    long long read_at(Handle h, char* buf, std::size_t n, std::uint64_t offset, Status& st) override {
        // a positioned read moves a synchronous handle's position: it is put back
        LARGE_INTEGER zero{}, here{};
        if (!::SetFilePointerEx(get(h), zero, &here, FILE_CURRENT)) return failed(st), -1;
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        BOOL ok = ::ReadFile(get(h), buf, static_cast<DWORD>(n), &got, &at);
        DWORD err = ::GetLastError();
        ::SetFilePointerEx(get(h), here, nullptr, FILE_BEGIN);
        if (!ok) return err == ERROR_HANDLE_EOF ? 0 : (failed(st, err), -1);
        return got;
    }

    bool identity_of_open(Handle h, FileIdentity& id, Status& st) override {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(get(h), &info)) return failed(st);
        id = identity_of(info);
        return true;
    }

    // Held without sharing for the run: that is the lock between two runs.
    Handle create_new(const std::string& path, Status& st) override {
        HANDLE h = ::CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return failed(st), kNoHandle;
        Handle handle = add(h);
        remember(handle, path);
        return handle;
    }

    Handle open_truncate(const std::string& path, Status& st) override {
        HANDLE h = ::CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return failed(st), kNoHandle;
        return add(h);
    }

    // Without sharing too: a live run's work file gives a sharing violation (busy).
    Handle open_to_lock(const std::string& path, Status& st) override {
        HANDLE h = ::CreateFileW(wide(path).c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) return failed(st), kNoHandle;
        return add(h);
    }

    bool try_lock(Handle, Status&) override { return true; }  // the handle shares nothing

    bool write(Handle h, const char* data, std::size_t n, Status& st) override {
        HANDLE handle = get(h);
        DWORD mode = 0;
        if (h <= 2 && ::GetConsoleMode(handle, &mode)) {
            // a console window shows the text rightly whatever its code page
            std::wstring w = wide(std::string_view(data, n));
            DWORD done = 0;
            return ::WriteConsoleW(handle, w.data(), static_cast<DWORD>(w.size()), &done, nullptr) || failed(st);
        }
        while (n > 0) {
            DWORD done = 0;
            if (!::WriteFile(handle, data, static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30)), &done, nullptr))
                return failed(st);
            data += done;
            n -= done;
        }
        return true;
    }

    void write_behind(Handle, std::uint64_t, std::uint64_t) override {}
    void reserve(Handle, std::uint64_t) override {}
    void trim(Handle) override {}
    void drop_cached(Handle, std::uint64_t, std::uint64_t) override {}

    bool sync(Handle h, Status& st) override {
        if (::FlushFileBuffers(get(h))) return true;
        DWORD err = ::GetLastError();
        return err == ERROR_INVALID_HANDLE || err == ERROR_INVALID_FUNCTION || failed(st, err);  // a console or pipe
    }

    bool close(Handle h, Status& st) override {
        if (h <= 2) return true;
        HANDLE handle = get(h);
        handles_[static_cast<std::size_t>(h)] = INVALID_HANDLE_VALUE;
        remember(h, "");
        return ::CloseHandle(handle) || failed(st);
    }

    Handle standard(StdStream s) override { return s == StdStream::in ? 0 : s == StdStream::out ? 1 : 2; }

    bool identity_of_name(const std::string& path, FileIdentity& id, Status& st) override {
        HANDLE h = ::CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD err = ::GetLastError();
            if (err != ERROR_SHARING_VIOLATION) return failed(st, err);
            // held without sharing (a live run's work file): it exists all the same
            WIN32_FILE_ATTRIBUTE_DATA data{};
            if (!::GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) return failed(st);
            id = FileIdentity();
            id.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            id.regular = !id.folder;
            id.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            return true;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        bool ok = ::GetFileInformationByHandle(h, &info) != 0;
        if (!ok) failed(st);
        ::CloseHandle(h);
        if (ok) id = identity_of(info);
        return ok;
    }

    bool remove(const std::string& path, Status& st) override {
        return patiently([&] { return ::DeleteFileW(wide(path).c_str()) != 0; }) || failed(st);
    }

    bool remove_open(Handle h, const std::string&, Status& st) override {
        bool ok = delete_on_close(get(h)) || failed(st);
        Status ignored;
        close(h, ignored);
        return ok;
    }

    bool rename_over(Handle h, const std::string& from, const std::string& to, Status& st) override {
        // The message file keeps its name as it is on disk, its letter case included.
        std::wstring target = wide(to);
        WIN32_FIND_DATAW found{};
        HANDLE find = ::FindFirstFileW(target.c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            ::FindClose(find);
            std::size_t cut = target.find_last_of(L"\\/:");
            target = (cut == std::wstring::npos ? L"" : target.substr(0, cut + 1)) + found.cFileName;
        }
        wchar_t full[MAX_PATH * 4];
        DWORD len = ::GetFullPathNameW(target.c_str(), static_cast<DWORD>(std::size(full)), full, nullptr);
        if (len == 0 || len >= std::size(full)) return failed(st);
        std::vector<char> buf(sizeof(FILE_RENAME_INFO) + len * sizeof(wchar_t));
        auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
        info->ReplaceIfExists = TRUE;
        info->RootDirectory = nullptr;
        info->FileNameLength = len * sizeof(wchar_t);
        std::memcpy(info->FileName, full, len * sizeof(wchar_t));
        if (patiently([&] {
                return ::SetFileInformationByHandle(get(h), FileRenameInfo, info, static_cast<DWORD>(buf.size())) != 0;
            }))
            return true;
        DWORD err = ::GetLastError();
        if (err != ERROR_INVALID_PARAMETER && err != ERROR_CALL_NOT_IMPLEMENTED && err != ERROR_NOT_SUPPORTED)
            return failed(st, err);
        // a file system without renames through a handle: by name, once the handle is closed
        Status ignored;
        ::FlushFileBuffers(get(h));
        close(h, ignored);
        std::wstring source = wide(from);
        return patiently([&] {
                   return ::MoveFileExW(source.c_str(), full, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
               }) ||
               failed(st);
    }

    bool may_write(const std::string& path, Status& st) override {
        DWORD attrs = ::GetFileAttributesW(wide(path).c_str());
        if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_READONLY)) return true;
        st = {Status::not_permitted, "the file has the read-only attribute"};
        return false;
    }

    bool list_folder(const std::string& folder, std::vector<std::string>& names, Status& st) override {
        std::wstring pattern = wide(folder) + L"*";
        WIN32_FIND_DATAW found{};
        HANDLE find = ::FindFirstFileW(pattern.c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND || failed(st);
        do {
            std::string name;
            if (narrow(found.cFileName, name)) names.push_back(name);  // a name Shift-JIS cannot hold is no match
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
        return true;
    }

    std::string folder_of(const std::string& path) override {
        std::size_t p = after_last_separator(path);
        return p == 0 ? "." : path.substr(0, p);
    }

    // NTFS keeps its own journal of names; a folder cannot be flushed through the API here.
    bool sync_folder(const std::string&, Status&) override { return true; }

    bool set_owner(Handle, std::uint32_t, std::uint32_t, Status&) override { return true; }
    bool set_group(Handle, std::uint32_t, Status&) override { return true; }

    void copy_attributes(const std::string& from, Handle to, std::vector<std::string>& warnings) override {
        DWORD attrs = ::GetFileAttributesW(wide(from).c_str());
        if (attrs == INVALID_FILE_ATTRIBUTES) return;
        FILE_BASIC_INFO info{};
        if (!::GetFileInformationByHandleEx(get(to), FileBasicInfo, &info, sizeof info)) return;
        info.FileAttributes = attrs & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        if (!::SetFileInformationByHandle(get(to), FileBasicInfo, &info, sizeof info)) {
            Status st;
            failed(st);
            warnings.push_back("its attributes are not kept: " + st.reason);
        }
    }

    bool set_mode(Handle, std::uint32_t, Status&) override { return true; }

    void remove_on_signal(const std::string& path) override {
        ::EnterCriticalSection(&guard_lock_);
        pending_ = INVALID_HANDLE_VALUE;
        for (std::size_t i = 3; i < handles_.size(); ++i)
            if (paths_.size() > i && paths_[i] == path) pending_ = handles_[i];
        ::LeaveCriticalSection(&guard_lock_);
    }

    void keep_on_signal() override {
        ::EnterCriticalSection(&guard_lock_);
        pending_ = INVALID_HANDLE_VALUE;
        ::LeaveCriticalSection(&guard_lock_);
    }

    void hold_signals(bool hold) override {
        if (hold) ::EnterCriticalSection(&guard_lock_);
        else ::LeaveCriticalSection(&guard_lock_);
    }

    // One thread: the console's Ctrl-C handler already runs beside the program's.
    std::unique_ptr<Thread> start_thread(std::function<void()>) override { return nullptr; }

    void local_time(int& hour, int& minute, int& second) override {
        SYSTEMTIME t{};
        ::GetLocalTime(&t);
        hour = t.wHour;
        minute = t.wMinute;
        second = t.wSecond;
    }

    Encoding& encoding() override { return *encoding_; }

    // What a Ctrl-C does: the work file goes, whatever the program's thread is doing, unless it
    // holds the signals back.
    void remove_pending() {
        ::EnterCriticalSection(&guard_lock_);
        if (pending_ != INVALID_HANDLE_VALUE) {
            delete_on_close(pending_);
            ::CloseHandle(pending_);
            pending_ = INVALID_HANDLE_VALUE;
        }
        ::LeaveCriticalSection(&guard_lock_);
    }

    // The path a handle was created for, so that remove_on_signal() finds the work file's handle.
    void remember(Handle h, const std::string& path) {
        if (paths_.size() <= static_cast<std::size_t>(h)) paths_.resize(static_cast<std::size_t>(h) + 1);
        paths_[static_cast<std::size_t>(h)] = path;
    }

private:
    Handle add(HANDLE h) {
        for (std::size_t i = 3; i < handles_.size(); ++i) {
            if (handles_[i] == INVALID_HANDLE_VALUE) {
                handles_[i] = h;
                return static_cast<Handle>(i);
            }
        }
        handles_.push_back(h);
        return static_cast<Handle>(handles_.size() - 1);
    }
    HANDLE get(Handle h) const {
        return h >= 0 && static_cast<std::size_t>(h) < handles_.size() ? handles_[static_cast<std::size_t>(h)]
                                                                       : INVALID_HANDLE_VALUE;
    }

    std::vector<HANDLE> handles_;
    std::vector<std::string> paths_;
    std::unique_ptr<Encoding> encoding_ = system_encoding();
    // The run's one work file to remove on a Ctrl-C; the lock keeps the handler from running
    // while it changes hands.
    CRITICAL_SECTION guard_lock_;
    HANDLE pending_ = INVALID_HANDLE_VALUE;
};

BOOL WINAPI on_console_event(DWORD) {
    if (signalled) signalled->remove_pending();
    // ended here, with the status Windows gives an interrupted program: never a success
    ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace

Platform& system_platform() {
    static Win32Platform platform;
    return platform;
}

void open_missing_standard_streams() {
    const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (DWORD std : which) {
        HANDLE h = ::GetStdHandle(std);
        if (h != nullptr && h != INVALID_HANDLE_VALUE) continue;
        HANDLE nul = ::CreateFileW(L"NUL", std == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (nul != INVALID_HANDLE_VALUE) ::SetStdHandle(std, nul);
    }
}

void install_signal_handlers() { ::SetConsoleCtrlHandler(on_console_event, TRUE); }

namespace {

// Windows' own converters for code page 932; they keep no state.
class CodePageEncoding final : public Encoding {
public:
    std::string sjis_to_utf8(std::string_view sjis, bool escape_invalid) override {
        std::string out;
        for (std::size_t i = 0; i < sjis.size();) {
            auto b = static_cast<unsigned char>(sjis[i]);
            std::size_t len = is_sjis_lead(b) && i + 1 < sjis.size() ? 2 : 1;
            wchar_t w[2];
            int n = ::MultiByteToWideChar(kShiftJis, MB_ERR_INVALID_CHARS, sjis.data() + i, static_cast<int>(len), w, 2);
            std::string piece;
            if (n > 0 && narrow(std::wstring_view(w, static_cast<std::size_t>(n)), piece, CP_UTF8)) {
                out += piece;
                i += len;
                continue;
            }
            if (escape_invalid) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\x%02X", b);
                out += esc;
            } else {
                out += static_cast<char>(b);
            }
            ++i;
        }
        return out;
    }

    bool utf8_to_sjis(std::string_view utf8, std::string& sjis) override {
        if (utf8.empty()) return sjis.clear(), true;
        int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
        if (n <= 0) return false;
        std::wstring w(static_cast<std::size_t>(n), L'\0');
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
        return narrow(w, sjis);
    }
};

}  // namespace

std::unique_ptr<Encoding> system_encoding() { return std::make_unique<CodePageEncoding>(); }

bool wide_to_sjis(const wchar_t* text, std::string& sjis) { return narrow(text ? text : L"", sjis); }

namespace {

MoCatalog& catalogue() {
    static MoCatalog mo;
    return mo;
}

// The variables that gettext reads decide where one is set; else the user's UI language.
bool wants_japanese() {
    for (const wchar_t* name : {L"LANGUAGE", L"LC_ALL", L"LC_MESSAGES", L"LANG"}) {
        wchar_t value[64];
        DWORD n = ::GetEnvironmentVariableW(name, value, 64);
        if (n > 0 && n < 64) return n >= 2 && value[0] == L'j' && value[1] == L'a';
    }
    return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

}  // namespace

// The catalogue ships beside telka.exe, in locale\ja\LC_MESSAGES\telka.mo.
void catalogue_open(bool) {
    if (!wants_japanese()) return;
    wchar_t exe[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    std::wstring path(exe, n);
    path.erase(path.find_last_of(L"\\/") + 1);
    path += L"locale\\ja\\LC_MESSAGES\\telka.mo";
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    std::string bytes;
    LARGE_INTEGER size;
    if (::GetFileSizeEx(h, &size) && size.QuadPart > 0 && size.QuadPart < (1 << 24)) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD got = 0;
        if (!::ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) || got != bytes.size())
            bytes.clear();
    }
    ::CloseHandle(h);
    catalogue().load(std::move(bytes));
}

const char* catalogue_text(const char* msgid) {
    const char* text = catalogue().find(msgid);
    return text ? text : msgid;
}

const char* catalogue_plural(const char* singular, const char* plural, unsigned long n) {
    const char* text = catalogue().find_plural(singular, n);
    return text ? text : n == 1 ? singular : plural;
}

}  // namespace telka
