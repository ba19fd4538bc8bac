// The platform's files on Windows: opening, reading, writing, syncing, renaming and removing
// them, and the standard streams. Names reach it as Shift-JIS (code page 932) bytes, the
// encoding of the name rules and of TELKA.CFG, and go to the system through the wide (UTF-16) API.
#include "system/win32/win32.h"

#include "text/unicode_names.h"

#include <restartmanager.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace telka::win32 {

namespace {

// The programs that have a file open, as far as the Restart Manager tells: none where it
// does not say.
std::vector<std::string> holders(const std::wstring& path) {
    std::vector<std::string> names;
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (::RmStartSession(&session, 0, key) != ERROR_SUCCESS) return names;
    LPCWSTR files[] = {path.c_str()};
    if (::RmRegisterResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
        std::vector<RM_PROCESS_INFO> apps(4);
        UINT needed = 0, count = static_cast<UINT>(apps.size());
        DWORD reasons = 0, r;
        while ((r = ::RmGetList(session, &needed, &count, apps.data(), &reasons)) == ERROR_MORE_DATA) {
            apps.resize(needed);
            count = needed;
        }
        for (UINT i = 0; r == ERROR_SUCCESS && i < count; ++i)
            names.push_back(name_bytes(apps[i].strAppName) + " (" + std::to_string(apps[i].Process.dwProcessId) + ")");
    }
    ::RmEndSession(session);
    return names;
}

// Turns on a privilege the user holds (an administrator's); false when the user has not got it.
bool enable_privilege(const wchar_t* name) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool ok = ::LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid) &&
              ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
              ::GetLastError() == ERROR_SUCCESS;
    ::CloseHandle(token);
    return ok;
}

// May this run copy auditing entries (the SACL)? Asked once; an administrator may also give
// the new file another owner.
bool may_copy_sacl() {
    static const bool privileged = [] {
        enable_privilege(L"SeRestorePrivilege");
        return enable_privilege(L"SeSecurityPrivilege");
    }();
    return privileged;
}

std::int64_t file_time(const FILETIME& t) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

// Only symbolic links and junctions are links; other reparse points (cloud placeholders,
// deduplicated files) are files.
bool is_link(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT);
}

DWORD reparse_tag(HANDLE h, DWORD attributes) {
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return 0;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    // a tag that cannot be read is taken for a link: refused rather than followed
    if (!::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return IO_REPARSE_TAG_SYMLINK;
    return tag.ReparseTag;
}

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info, DWORD tag) {
    FileIdentity id;
    id.dev = info.dwVolumeSerialNumber;
    id.ino = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    id.mtime_sec = file_time(info.ftLastWriteTime) / 10000000;
    id.mtime_nsec = file_time(info.ftLastWriteTime) % 10000000 * 100;
    id.nlink = info.nNumberOfLinks;
    id.symlink = is_link(info.dwFileAttributes, tag);
    id.folder = !id.symlink && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    id.regular = !id.symlink && !id.folder;
    id.read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    id.mode = id.read_only ? 0444 : 0644;
    return id;
}


// Do two names name one file (by volume and file id)?
bool same_file(const std::wstring& a, const std::wstring& b) {
    auto id = [](const std::wstring& name, BY_HANDLE_FILE_INFORMATION& info) {
        HANDLE h = ::CreateFileW(long_form(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                 nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        bool ok = ::GetFileInformationByHandle(h, &info) != 0;
        ::CloseHandle(h);
        return ok;
    };
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    return id(a, x) && id(b, y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

}  // namespace

bool gave_up(Status& st, DWORD err, const std::wstring& path) {
    failed(st, err);
    // the Restart Manager knows a file by its full path only
    if (err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION) st.holders = holders(full_path(path));
    return false;
}

bool delete_on_close(HANDLE h) {
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0;
}

// Without write sharing: no other program changes the file while telka reads and replaces it.
Handle Win32Platform::open_read(Handle folder, const std::string& leaf, Status& st) {
    std::wstring name = system_name(in(folder, leaf));
    HANDLE h = INVALID_HANDLE_VALUE;
    if (!patiently([&] {
            h = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
            return h != INVALID_HANDLE_VALUE;
        })) {
        DWORD err = ::GetLastError();
        DWORD attrs = ::GetFileAttributesW(name.c_str());
        if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
            st = {Status::is_folder, ""};
            return kNoHandle;
        }
        return gave_up(st, err, name), kNoHandle;
    }
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        st = {Status::not_regular, ""};
        return kNoHandle;
    }
    return add(h);
}

long long Win32Platform::read(Handle h, char* buf, std::size_t n, Status& st) {
    DWORD got = 0;
    if (!::ReadFile(get(h), buf, static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30)), &got, nullptr)) {
        if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
        return failed(st), -1;
    }
    return got;
}

long long Win32Platform::read_at(Handle h, char* buf, std::size_t n, std::uint64_t offset, Status& st) {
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

bool Win32Platform::rewind(Handle h, Status& st) {
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(get(h), zero, nullptr, FILE_BEGIN)) return failed(st);
    return true;
}

bool Win32Platform::identity_of_open(Handle h, FileIdentity& id, Status& st) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(get(h), &info)) return failed(st);
    id = identity_of(info, reparse_tag(get(h), info.dwFileAttributes));
    return true;
}

// Held without sharing for the run: that is the lock between two runs. It may be given the
// message file's owner and, where the run is privileged, its auditing entries.
Handle Win32Platform::create_new(Handle folder, const std::string& leaf, Status& st) {
    const std::string path = in(folder, leaf);
    std::wstring name = system_name(path);
    const bool sacl = may_copy_sacl();
    DWORD access = GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC | WRITE_OWNER | (sacl ? ACCESS_SYSTEM_SECURITY : 0);
    auto create = [&] {
        return ::CreateFileW(name.c_str(), access, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE h = create();
    if (h == INVALID_HANDLE_VALUE) {
        DWORD err = ::GetLastError();
        if (err == ERROR_ACCESS_DENIED || err == ERROR_PRIVILEGE_NOT_HELD) {
            access = GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC;  // the owner always has these
            h = create();
        }
        // a leftover just removed may still be on its way out while another program holds it
        if (h == INVALID_HANDLE_VALUE && !patiently([&] { return (h = create()) != INVALID_HANDLE_VALUE; }, true))
            return gave_up(st, ::GetLastError(), name), kNoHandle;
    }
    Handle handle = add(h);
    remember(handle, path);
    sacl_[static_cast<std::size_t>(handle)] = (access & ACCESS_SYSTEM_SECURITY) != 0;
    return handle;
}

// Without sharing too: a live run's work file gives a sharing violation (busy) once the
// retries have given it time to be a passing scanner's instead.
Handle Win32Platform::open_to_lock(Handle folder, const std::string& leaf, Status& st) {
    std::wstring name = system_name(in(folder, leaf));
    HANDLE h = INVALID_HANDLE_VALUE;
    if (!patiently([&] {
            h = ::CreateFileW(name.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            return h != INVALID_HANDLE_VALUE;
        }))
        return failed(st), kNoHandle;
    return add(h);
}

bool Win32Platform::try_lock(Handle, Status&) { return true; }  // the handle shares nothing

bool Win32Platform::write(Handle h, const char* data, std::size_t n, Status& st) {
    HANDLE handle = get(h);
    DWORD mode = 0;
    if (h <= 2 && ::GetConsoleMode(handle, &mode)) {
        // a console window shows the text rightly whatever its code page
        std::wstring w = console_safe(wide(std::string_view(data, n)));
        DWORD done = 0;
        return ::WriteConsoleW(handle, w.data(), static_cast<DWORD>(w.size()), &done, nullptr) || failed(st);
    }
    std::string shown;
    if (h == 2 && std::memchr(data, kUnicodeMark, n)) {
        // redirected Shift-JIS has no form for what a name's escape stands for: "?", as
        // Windows' own tools write it (standard output may be a dry run's bytes, kept as read)
        std::string_view text(data, n);
        for (std::size_t i = 0; i < n; ++i) {
            if (unicode_escape_at(text, i)) {
                shown += '?';
                i += kUnicodeEscapeLength - 1;
            } else {
                shown += text[i];
            }
        }
        data = shown.data();
        n = shown.size();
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

void Win32Platform::write_behind(Handle, std::uint64_t, std::uint64_t) {}

// every call on a handle opened for synchronous I/O waits for the one before: a flush on
// another thread would stop the writes until it is done
bool Win32Platform::syncs_beside_writes() { return false; }

void Win32Platform::reserve(Handle, std::uint64_t) {}

void Win32Platform::trim(Handle) {}

void Win32Platform::drop_cached(Handle, std::uint64_t, std::uint64_t) {}

bool Win32Platform::sync(Handle h, Status& st) {
    HANDLE handle = get(h);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return failed(st, ERROR_INVALID_HANDLE);
    DWORD type = ::GetFileType(handle);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) return true;  // a console or pipe keeps nothing
    return ::FlushFileBuffers(handle) || failed(st);
}

bool Win32Platform::close(Handle h, Status& st) {
    if (h <= 2) return true;
    HANDLE handle = get(h);
    // a closed handle is no file to remove on a Ctrl-C (remove_open closes before the guard ends)
    ::EnterCriticalSection(&guard_lock_);
    for (HANDLE& p : pending_)
        if (p == handle) p = INVALID_HANDLE_VALUE;
    ::LeaveCriticalSection(&guard_lock_);
    handles_[static_cast<std::size_t>(h)] = INVALID_HANDLE_VALUE;
    remember(h, "");
    return ::CloseHandle(handle) || failed(st);
}

bool Win32Platform::names_escape_unicode() const { return true; }

bool Win32Platform::is_terminal(StdStream s) {
    DWORD mode = 0;
    return ::GetConsoleMode(get(standard(s)), &mode) != 0;
}

Handle Win32Platform::standard(StdStream s) { return s == StdStream::in ? 0 : s == StdStream::out ? 1 : 2; }

bool Win32Platform::identity_of_name(Handle folder, const std::string& leaf, FileIdentity& id, Status& st) {
    std::wstring name = system_name(in(folder, leaf));
    HANDLE h = ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD err = ::GetLastError();
        if (err != ERROR_SHARING_VIOLATION) return failed(st, err);
        // held without sharing (a live run's work file): it exists all the same
        WIN32_FIND_DATAW data{};
        HANDLE find = ::FindFirstFileW(name.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return failed(st);
        ::FindClose(find);
        id = FileIdentity();
        id.symlink = is_link(data.dwFileAttributes, data.dwReserved0);
        id.folder = !id.symlink && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        id.regular = !id.symlink && !id.folder;
        id.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    bool ok = ::GetFileInformationByHandle(h, &info) != 0;
    if (!ok) failed(st);
    else id = identity_of(info, reparse_tag(h, info.dwFileAttributes));
    ::CloseHandle(h);
    return ok;
}

bool Win32Platform::remove_open(Handle h, Handle, const std::string&, Status& st) {
    bool ok = delete_on_close(get(h)) || failed(st);
    Status ignored;
    close(h, ignored);
    return ok;
}

// Through the work file's handle, which is held until the rename has succeeded: with POSIX
// semantics where the system has them (a reader that has the old file open does not stop
// the replace), else the classic rename, for which the message file must be closed.
bool Win32Platform::rename_over(Handle h, Handle folder, const std::string&, const std::string& to, Status& st) {
    // The message file keeps its name as it is on disk, its letter case included: the name
    // the folder gives for it, where that is the file read (in a case-sensitive folder,
    // HOB.TXT and hob.txt are two files).
    std::wstring target = wide(in(folder, to));
    WIN32_FIND_DATAW found{};
    HANDLE find = ::FindFirstFileW(long_form(target).c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        ::FindClose(find);
        target = windows::rename_target(target, found.cFileName, same_file);
    }
    std::wstring full = full_path(target);
    if (full.empty()) return failed(st);
    if (full.size() >= kLongPath) full = long_form(full);
    const std::size_t bytes = full.size() * sizeof(wchar_t);
    std::vector<char> buf(offsetof(FILE_RENAME_INFO, FileName) + bytes + sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(info->FileName, full.data(), bytes);
    Win32Calls calls(INVALID_HANDLE_VALUE, get(h), info, static_cast<DWORD>(buf.size()));
    unsigned long err = 0;
    switch (windows::rename_through_handle(calls, err)) {
    case windows::Renamed::done: return true;
    case windows::Renamed::neither:
        failed(st, err);
        st.code = Status::unsupported;
        return false;
    case windows::Renamed::failed: break;
    }
    return gave_up(st, err, full);
}

bool Win32Platform::renames_by_handle() const { return true; }

}  // namespace telka::win32

namespace telka {

bool open_missing_standard_streams() {
    bool output_closed = false;
    const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (DWORD std : which) {
        HANDLE h = ::GetStdHandle(std);
        if (h != nullptr && h != INVALID_HANDLE_VALUE) continue;
        if (std == STD_OUTPUT_HANDLE) output_closed = true;
        HANDLE nul = ::CreateFileW(L"NUL", std == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (nul != INVALID_HANDLE_VALUE) ::SetStdHandle(std, nul);
    }
    return output_closed;
}

}  // namespace telka
