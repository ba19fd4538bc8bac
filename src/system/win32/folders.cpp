// The platform's folders on Windows: opening and listing them.
#include "system/win32/win32.h"

#include "text/sjis.h"

namespace telka::win32 {

// Held without sharing its deletion, the folder cannot be renamed or removed while the run
// lasts: its prefix keeps naming it, and the names below are taken as prefix + name.
Handle Win32Platform::open_folder(const std::string& prefix, Status& st) {
    std::wstring name = long_form(windows::folder_to_open(wide(prefix)));
    HANDLE h = ::CreateFileW(name.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failed(st), kNoHandle;
    Handle handle = add(h);
    remember(handle, prefix);
    return handle;
}

std::size_t Win32Platform::name_offset(const std::string& path) { return after_last_separator(path); }

bool Win32Platform::list_folder(Handle folder, std::vector<std::string>& names, Status& st) {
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
bool Win32Platform::sync_folder(Handle, Status&) { return true; }

}  // namespace telka::win32
