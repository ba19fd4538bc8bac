// What the Windows platform's files give each other: names between Shift-JIS and UTF-16, the
// system's errors as a Status, and the platform itself, whose calls are defined by concept
// (files.cpp, folders.cpp, attributes.cpp, signals.cpp, platform.cpp).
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
#include "system/system_encoding.h"
#include "system/windows_console.h"
#include "system/windows_replace.h"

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

// A scanner, an indexer or a backup holds a file for moments: a call that meets one of them
// tries again for up to this long before it gives up.
constexpr DWORD kRetryPauseMs = 50;
constexpr DWORD kRetryTotalMs = 2000;
// SetFileInformationByHandle's class for FILE_RENAME_INFO with flags (Windows 10 1607 on);
// the headers name it only for a newer target.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplace = 0x1;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
constexpr DWORD kRenamePosix = 0x2;    // FILE_RENAME_FLAG_POSIX_SEMANTICS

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

// A failure of a call on `path`; a file that others held until the retries ran out says by whom.
bool gave_up(Status& st, DWORD err, const std::wstring& path);
// Marks an open file (with DELETE access) for removal when its last handle closes.
bool delete_on_close(HANDLE h);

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
    std::string error_text(unsigned long err) override { return win32::error_text(err); }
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

class Win32Platform final : public Platform {
public:
    // platform.cpp
    Win32Platform();
    std::unique_ptr<Thread> start_thread(std::function<void()>) override;
    void local_time(int& hour, int& minute, int& second) override;
    Encoding& encoding() override;

    // files.cpp
    Handle open_read(Handle folder, const std::string& leaf, Status& st) override;
    long long read(Handle h, char* buf, std::size_t n, Status& st) override;
    long long read_at(Handle h, char* buf, std::size_t n, std::uint64_t offset, Status& st) override;
    bool rewind(Handle h, Status& st) override;
    bool identity_of_open(Handle h, FileIdentity& id, Status& st) override;
    Handle create_new(Handle folder, const std::string& leaf, Status& st) override;
    Handle open_to_lock(Handle folder, const std::string& leaf, Status& st) override;
    bool try_lock(Handle, Status&) override;
    bool write(Handle h, const char* data, std::size_t n, Status& st) override;
    void write_behind(Handle, std::uint64_t, std::uint64_t) override;
    bool syncs_beside_writes() override;
    void reserve(Handle, std::uint64_t) override;
    void trim(Handle) override;
    void drop_cached(Handle, std::uint64_t, std::uint64_t) override;
    bool sync(Handle h, Status& st) override;
    bool close(Handle h, Status& st) override;
    bool names_escape_unicode() const override;
    bool is_terminal(StdStream s) override;
    Handle standard(StdStream s) override;
    bool identity_of_name(Handle folder, const std::string& leaf, FileIdentity& id, Status& st) override;
    bool remove_open(Handle h, Handle, const std::string&, Status& st) override;
    bool rename_over(Handle h, Handle folder, const std::string&, const std::string& to, Status& st) override;
    bool renames_by_handle() const override;

    // folders.cpp
    Handle open_folder(const std::string& prefix, Status& st) override;
    std::size_t name_offset(const std::string& path) override;
    bool list_folder(Handle folder, std::vector<std::string>& names, Status& st) override;
    bool sync_folder(Handle, Status&) override;

    // attributes.cpp
    bool may_write(Handle folder, const std::string& leaf, Status& st) override;
    bool set_owner(Handle, std::uint32_t, std::uint32_t, Status&) override;
    bool set_group(Handle, std::uint32_t, Status&) override;
    bool copy_attributes(Handle folder, const std::string& from, Handle to, std::vector<LostAttribute>& lost,
                         Status&) override;
    bool set_mode(Handle, std::uint32_t, Status&) override;
    std::string user_name(std::uint32_t uid) override;
    std::string group_name(std::uint32_t gid) override;
    std::optional<std::uint32_t> running_user() override;

    // signals.cpp
    void remove_on_signal(Handle, const std::string&, Handle h) override;
    void keep_on_signal(Handle h) override;
    void hold_signals(bool hold) override;
    void remove_pending();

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

// The platform whose work file the console's Ctrl-C handler removes: the handler runs in a
// thread of its own and is given nothing, so this is the one thing here that is process-wide.
extern Win32Platform* signalled;

}  // namespace telka::win32
