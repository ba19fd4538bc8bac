// The platform's attributes of files on Windows: the alternate data streams, attributes,
// creation time and security descriptor of a file onto its replacement, and the read-only file.
#include "system/win32/win32.h"

#include <vector>

namespace telka::win32 {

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

bool Win32Platform::may_write(Handle folder, const std::string& leaf, Status& st) {
    DWORD attrs = ::GetFileAttributesW(system_name(in(folder, leaf)).c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_READONLY)) return true;
    st = {Status::not_permitted, ""};  // the caller words it: the file is read-only
    return false;
}

bool Win32Platform::set_owner(Handle, std::uint32_t, std::uint32_t, Status&) { return true; }

bool Win32Platform::set_group(Handle, std::uint32_t, Status&) { return true; }

// Its alternate data streams, attributes and creation time, then its security descriptor
// (last: the permissions may keep this run from opening the streams). Every refusal is put
// in `lost`.
bool Win32Platform::copy_attributes(Handle folder, const std::string& from, Handle to, std::vector<LostAttribute>& lost,
                                    Status&) {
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

bool Win32Platform::set_mode(Handle, std::uint32_t, Status&) { return true; }

// Owners are not kept here (set_owner does nothing), so a name is never asked for.
std::string Win32Platform::user_name(std::uint32_t uid) { return "user " + std::to_string(uid); }

std::string Win32Platform::group_name(std::uint32_t gid) { return "group " + std::to_string(gid); }

// A folder's rights are its ACL, not mode bits: no file is judged by its owner's number.
std::optional<std::uint32_t> Win32Platform::running_user() { return std::nullopt; }

}  // namespace telka::win32
