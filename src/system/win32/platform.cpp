// The platform on Windows: files and folders, their streams and attributes, the console and
// Ctrl-C (names, errors, security, the command line, the encoding and the catalogue: the other
// files of this folder). Names reach it as Shift-JIS (code page 932) bytes, the encoding of the
// name rules and of TELKA.CFG, and go to the system through the wide (UTF-16) API.
#include "system/platform.h"
#include "system/signals.h"
#include "system/win32/win32.h"

#include "system/system_encoding.h"
#include "text/sjis.h"
#include "text/unicode_names.h"
#include "system/windows_replace.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <restartmanager.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace telka {

namespace {

using namespace win32;

// A scanner, an indexer or a backup holds a file for moments: a call that meets one of them
// tries again for up to this long before it gives up.
constexpr DWORD kRetryPauseMs = 50;
constexpr DWORD kRetryTotalMs = 2000;
// SetFileInformationByHandle's class for FILE_RENAME_INFO with flags (Windows 10 1607 on);
// the headers name it only for a newer target.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplace = 0x1;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
constexpr DWORD kRenamePosix = 0x2;    // FILE_RENAME_FLAG_POSIX_SEMANTICS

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

// A failure of a call on `path`; a file that others held until the retries ran out says by whom.
bool gave_up(Status& st, DWORD err, const std::wstring& path) {
    failed(st, err);
    // the Restart Manager knows a file by its full path only
    if (err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION) st.holders = holders(full_path(path));
    return false;
}

// Retries a call that another program may briefly hold up: a sharing violation, or, where
// `pending_delete`, the access denied of a name whose file is being deleted.
template <typename F>
bool patiently(F call, bool pending_delete = false) {
    for (DWORD waited = 0;; waited += kRetryPauseMs) {
        if (call()) return true;
        DWORD err = ::GetLastError();
        bool transient = err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION ||
                         (pending_delete && err == ERROR_ACCESS_DENIED);
        if (!transient || waited >= kRetryTotalMs) {
            ::SetLastError(err);
            return false;
        }
        ::Sleep(kRetryPauseMs);
    }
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

// The calls of the replacement's rules (windows_replace.h) on the work file `to`, whose old
// file is `from` (its name for its streams: `source`).
class Win32Calls final : public windows::WindowsCalls {
public:
    Win32Calls(HANDLE from, HANDLE to, const FILE_RENAME_INFO* rename, DWORD rename_size)
        : from_(from), to_(to), rename_(rename), rename_size_(rename_size) {}
    ~Win32Calls() override {
        if (find_ != INVALID_HANDLE_VALUE) ::FindClose(find_);
    }
    Win32Calls(const Win32Calls&) = delete;
    Win32Calls& operator=(const Win32Calls&) = delete;
    void streams_of(const std::wstring& source) { source_ = source; }

    bool rename(bool posix, unsigned long& err) override {
        std::vector<char> buf(reinterpret_cast<const char*>(rename_), reinterpret_cast<const char*>(rename_) + rename_size_);
        auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
        if (posix) {
            info->Flags = kRenameReplace | kRenamePosix;
        } else {
            info->Flags = 0;
            info->ReplaceIfExists = TRUE;
        }
        const auto kind = posix ? kFileRenameInfoEx : FileRenameInfo;
        return done(patiently([&] { return ::SetFileInformationByHandle(to_, kind, info, rename_size_) != 0; }, true), err);
    }
    bool first_stream(std::wstring& name, unsigned long& err) override {
        WIN32_FIND_STREAM_DATA data{};
        find_ = ::FindFirstStreamW(source_.c_str(), FindStreamInfoStandard, &data, 0);
        if (find_ == INVALID_HANDLE_VALUE) return done(false, err);
        name = data.cStreamName;
        return true;
    }
    bool next_stream(std::wstring& name, unsigned long& err) override {
        WIN32_FIND_STREAM_DATA data{};
        if (!::FindNextStreamW(find_, &data)) return done(false, err);
        name = data.cStreamName;
        return true;
    }
    bool copy_stream(const std::wstring& from, const std::wstring& to, Status& st) override;
    bool basic_info(bool of_new, windows::BasicInfo& info, unsigned long& err) override {
        FILE_BASIC_INFO got{};
        if (!::GetFileInformationByHandleEx(of_new ? to_ : from_, FileBasicInfo, &got, sizeof got)) return done(false, err);
        info.creation = got.CreationTime.QuadPart;
        info.attributes = got.FileAttributes;
        return true;
    }
    bool set_compression(bool on, unsigned long& err) override {
        USHORT compression = on ? COMPRESSION_FORMAT_DEFAULT : COMPRESSION_FORMAT_NONE;
        DWORD bytes = 0;
        return done(::DeviceIoControl(to_, FSCTL_SET_COMPRESSION, &compression, sizeof compression, nullptr, 0, &bytes,
                                      nullptr) != 0,
                    err);
    }
    bool set_basic_info(const windows::BasicInfo& info, unsigned long& err) override {
        FILE_BASIC_INFO set{};  // a time of 0 is left as it is
        set.CreationTime.QuadPart = info.creation;
        set.FileAttributes = info.attributes;
        return done(::SetFileInformationByHandle(to_, FileBasicInfo, &set, sizeof set) != 0, err);
    }
    std::string error_text(unsigned long err) override { return telka::error_text(err); }
    std::string name_text(const std::wstring& name) override { return name_bytes(name); }

private:
    static bool done(bool ok, unsigned long& err) {
        err = ok ? 0 : ::GetLastError();
        return ok;
    }
    HANDLE from_, to_;
    const FILE_RENAME_INFO* rename_;
    DWORD rename_size_;
    std::wstring source_;
    HANDLE find_ = INVALID_HANDLE_VALUE;
};

// One alternate data stream (":Zone.Identifier:$DATA") of the old file onto the work file.
bool Win32Calls::copy_stream(const std::wstring& from, const std::wstring& to, Status& st) {
    HANDLE in = INVALID_HANDLE_VALUE;
    if (!patiently([&] {
            in = ::CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
            return in != INVALID_HANDLE_VALUE;
        }))
        return gave_up(st, ::GetLastError(), from);
    HANDLE out = ::CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        failed(st);
        ::CloseHandle(in);
        return false;
    }
    std::vector<char> buf(64 * 1024);
    bool ok = true;
    for (;;) {
        DWORD got = 0, written = 0;
        if (!::ReadFile(in, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr)) {
            ok = failed(st);
            break;
        }
        if (got == 0) break;
        if (!::WriteFile(out, buf.data(), got, &written, nullptr) || written != got) {
            ok = failed(st);
            break;
        }
    }
    ::CloseHandle(in);
    ::CloseHandle(out);
    return ok;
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

class Win32Platform final : public Platform {
public:
    Win32Platform() {
        ::InitializeCriticalSection(&guard_lock_);
        signalled = this;
        for (DWORD s : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
            handles_.push_back(::GetStdHandle(s));
            sacl_.push_back(false);
        }
    }

    // Held without sharing its deletion, the folder cannot be renamed or removed while the run
    // lasts: its prefix keeps naming it, and the names below are taken as prefix + name.
    Handle open_folder(const std::string& prefix, Status& st) override {
        std::wstring name = long_form(windows::folder_to_open(wide(prefix)));
        HANDLE h = ::CreateFileW(name.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return failed(st), kNoHandle;
        Handle handle = add(h);
        remember(handle, prefix);
        return handle;
    }

    std::size_t name_offset(const std::string& path) override { return after_last_separator(path); }

    // Without write sharing: no other program changes the file while telka reads and replaces it.
    Handle open_read(Handle folder, const std::string& leaf, Status& st) override {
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

    bool rewind(Handle h, Status& st) override {
        LARGE_INTEGER zero{};
        if (!::SetFilePointerEx(get(h), zero, nullptr, FILE_BEGIN)) return failed(st);
        return true;
    }

    bool identity_of_open(Handle h, FileIdentity& id, Status& st) override {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(get(h), &info)) return failed(st);
        id = identity_of(info, reparse_tag(get(h), info.dwFileAttributes));
        return true;
    }

    // Held without sharing for the run: that is the lock between two runs. It may be given the
    // message file's owner and, where the run is privileged, its auditing entries.
    Handle create_new(Handle folder, const std::string& leaf, Status& st) override {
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
    Handle open_to_lock(Handle folder, const std::string& leaf, Status& st) override {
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

    bool try_lock(Handle, Status&) override { return true; }  // the handle shares nothing

    bool write(Handle h, const char* data, std::size_t n, Status& st) override {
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

    void write_behind(Handle, std::uint64_t, std::uint64_t) override {}
    // every call on a handle opened for synchronous I/O waits for the one before: a flush on
    // another thread would stop the writes until it is done
    bool syncs_beside_writes() override { return false; }
    void reserve(Handle, std::uint64_t) override {}
    void trim(Handle) override {}
    void drop_cached(Handle, std::uint64_t, std::uint64_t) override {}

    bool sync(Handle h, Status& st) override {
        HANDLE handle = get(h);
        if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return failed(st, ERROR_INVALID_HANDLE);
        DWORD type = ::GetFileType(handle);
        if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) return true;  // a console or pipe keeps nothing
        return ::FlushFileBuffers(handle) || failed(st);
    }

    bool close(Handle h, Status& st) override {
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

    bool names_escape_unicode() const override { return true; }

    bool is_terminal(StdStream s) override {
        DWORD mode = 0;
        return ::GetConsoleMode(get(standard(s)), &mode) != 0;
    }
    Handle standard(StdStream s) override { return s == StdStream::in ? 0 : s == StdStream::out ? 1 : 2; }

    bool identity_of_name(Handle folder, const std::string& leaf, FileIdentity& id, Status& st) override {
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

    bool remove_open(Handle h, Handle, const std::string&, Status& st) override {
        bool ok = delete_on_close(get(h)) || failed(st);
        Status ignored;
        close(h, ignored);
        return ok;
    }

    // Through the work file's handle, which is held until the rename has succeeded: with POSIX
    // semantics where the system has them (a reader that has the old file open does not stop
    // the replace), else the classic rename, for which the message file must be closed.
    bool rename_over(Handle h, Handle folder, const std::string&, const std::string& to, Status& st) override {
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

    bool renames_by_handle() const override { return true; }

    bool may_write(Handle folder, const std::string& leaf, Status& st) override {
        DWORD attrs = ::GetFileAttributesW(system_name(in(folder, leaf)).c_str());
        if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_READONLY)) return true;
        st = {Status::not_permitted, ""};  // the caller words it: the file is read-only
        return false;
    }

    bool list_folder(Handle folder, std::vector<std::string>& names, Status& st) override {
        std::wstring pattern = long_form(wide(in(folder, "")) + L"*");
        WIN32_FIND_DATAW found{};
        HANDLE find = ::FindFirstFileW(pattern.c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND || failed(st);
        do {
            names.push_back(name_bytes(found.cFileName));
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
        return true;
    }

    // No folder sync on Windows: flushing a folder needs a handle to the whole volume, which is
    // an administrator's, and NTFS journals the rename itself.
    bool sync_folder(Handle, Status&) override { return true; }

    bool set_owner(Handle, std::uint32_t, std::uint32_t, Status&) override { return true; }
    bool set_group(Handle, std::uint32_t, Status&) override { return true; }

    // Its alternate data streams, attributes and creation time, then its security descriptor
    // (last: the permissions may keep this run from opening the streams). Every refusal is put
    // in `lost`.
    bool copy_attributes(Handle folder, const std::string& from, Handle to, std::vector<LostAttribute>& lost,
                         Status&) override {
        std::wstring source = system_name(in(folder, from));
        const bool sacl = static_cast<std::size_t>(to) < sacl_.size() && sacl_[static_cast<std::size_t>(to)];
        HANDLE old_file = INVALID_HANDLE_VALUE;
        if (!patiently([&] {
                old_file = ::CreateFileW(source.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES | (sacl ? ACCESS_SYSTEM_SECURITY : 0),
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         0, nullptr);
                return old_file != INVALID_HANDLE_VALUE;
            })) {
            LostAttribute refused{LostAttribute::permissions, "", {}, true};
            gave_up(refused.why, ::GetLastError(), source);
            lost.push_back(std::move(refused));
            return false;
        }
        const std::string work = static_cast<std::size_t>(to) < paths_.size() ? paths_[static_cast<std::size_t>(to)] : "";
        Win32Calls calls(old_file, get(to), nullptr, 0);
        calls.streams_of(source);
        bool ok = windows::copy_streams(calls, source, system_name(work), lost) && windows::copy_basic_info(calls, lost) &&
                  copy_security(old_file, get(to), sacl, lost);
        ::CloseHandle(old_file);
        return ok;
    }

    bool set_mode(Handle, std::uint32_t, Status&) override { return true; }

    // Owners are not kept here (set_owner does nothing), so a name is never asked for.
    std::string user_name(std::uint32_t uid) override { return "user " + std::to_string(uid); }
    std::string group_name(std::uint32_t gid) override { return "group " + std::to_string(gid); }
    // A folder's rights are its ACL, not mode bits: no file is judged by its owner's number.
    std::optional<std::uint32_t> running_user() override { return std::nullopt; }

    // The handle itself is removed on a Ctrl-C, never whatever has its name.
    void remove_on_signal(Handle, const std::string&, Handle h) override {
        ::EnterCriticalSection(&guard_lock_);
        const HANDLE file = get(h);
        HANDLE* free = nullptr;
        for (HANDLE& p : pending_)
            if ((p == INVALID_HANDLE_VALUE || p == file) && !free) free = &p;
        if (free) *free = file;
        ::LeaveCriticalSection(&guard_lock_);
    }

    void keep_on_signal(Handle h) override {
        ::EnterCriticalSection(&guard_lock_);
        const HANDLE file = get(h);
        for (HANDLE& p : pending_)
            if (p == file) p = INVALID_HANDLE_VALUE;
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
        for (HANDLE& p : pending_) {
            if (p == INVALID_HANDLE_VALUE) continue;
            delete_on_close(p);
            ::CloseHandle(p);
            p = INVALID_HANDLE_VALUE;
        }
        ::LeaveCriticalSection(&guard_lock_);
    }

    // The path a handle was created for: a work file's, for its streams; a folder's prefix, for
    // the names taken in it.
    void remember(Handle h, const std::string& path) {
        if (paths_.size() <= static_cast<std::size_t>(h)) paths_.resize(static_cast<std::size_t>(h) + 1);
        paths_[static_cast<std::size_t>(h)] = path;
    }

private:
    std::string in(Handle folder, const std::string& name) const {
        if (folder == kCurrentFolder || folder < 0 || static_cast<std::size_t>(folder) >= paths_.size()) return name;
        return paths_[static_cast<std::size_t>(folder)] + name;
    }

    Handle add(HANDLE h) {
        for (std::size_t i = 3; i < handles_.size(); ++i) {
            if (handles_[i] == INVALID_HANDLE_VALUE) {
                handles_[i] = h;
                sacl_[i] = false;
                return static_cast<Handle>(i);
            }
        }
        handles_.push_back(h);
        sacl_.push_back(false);
        return static_cast<Handle>(handles_.size() - 1);
    }
    HANDLE get(Handle h) const {
        return h >= 0 && static_cast<std::size_t>(h) < handles_.size() ? handles_[static_cast<std::size_t>(h)]
                                                                       : INVALID_HANDLE_VALUE;
    }

    std::vector<HANDLE> handles_;
    std::vector<std::string> paths_;
    std::vector<bool> sacl_;  // the handle may write auditing entries
    std::unique_ptr<Encoding> encoding_ = system_encoding();
    // The run's work files to remove on a Ctrl-C; the lock keeps the handler from running
    // while they change hands.
    CRITICAL_SECTION guard_lock_;
    HANDLE pending_[2] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};  // the work files of a run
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

void install_signal_handlers() { ::SetConsoleCtrlHandler(on_console_event, TRUE); }

}  // namespace telka
