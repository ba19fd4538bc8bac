// A file's security descriptor onto its replacement, on Windows.
#include "system/win32/win32.h"

#include "system/windows_replace.h"

#include <aclapi.h>
#include <sddl.h>

namespace telka::win32 {

namespace {

// The account a SID names ("BUILTIN\Administrators"), or the SID itself.
std::string account_name(PSID sid) {
    wchar_t name[256], domain[256];
    DWORD name_size = 256, domain_size = 256;
    SID_NAME_USE use;
    if (::LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use))
        return name_bytes(domain_size ? std::wstring(domain) + L"\\" + name : std::wstring(name));
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text)) return "?";
    std::string shown = name_bytes(text);
    ::LocalFree(text);
    return shown;
}

// A part of it that cannot be kept, which refuses the replacement.
bool refuse(std::vector<LostAttribute>& lost, LostAttribute::Part part, DWORD err = ::GetLastError()) {
    LostAttribute refused{part, "", {}, true};
    failed(refused.why, err);
    lost.push_back(std::move(refused));
    return false;
}

}  // namespace

// The security descriptor, written as it was (inherited entries and their protection
// included): the owner where the user may give the file to it, the group, the permissions
// (DACL), and the auditing entries (SACL) where the run is privileged. A file system without
// permissions (FAT, exFAT) has none to keep.
bool copy_security(HANDLE from, HANDLE to, bool sacl, std::vector<LostAttribute>& lost) {
    DWORD volume_flags = 0;
    if (::GetVolumeInformationByHandleW(to, nullptr, 0, nullptr, nullptr, &volume_flags, nullptr, 0) &&
        !(volume_flags & FILE_PERSISTENT_ACLS))
        return true;
    SECURITY_INFORMATION wanted = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                  (sacl ? SACL_SECURITY_INFORMATION : 0);
    PSID owner = nullptr, group = nullptr, my_owner = nullptr, my_group = nullptr;
    PACL dacl = nullptr, audit = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr, mine = nullptr;
    DWORD err = ::GetSecurityInfo(from, SE_FILE_OBJECT, wanted, &owner, &group, &dacl, &audit, &sd);
    if (err != ERROR_SUCCESS) return windows::unsupported(err) || refuse(lost, LostAttribute::permissions, err);
    err = ::GetSecurityInfo(to, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, &my_owner,
                            &my_group, nullptr, nullptr, &mine);
    bool ok = err == ERROR_SUCCESS || refuse(lost, LostAttribute::permissions, err);
    if (ok && owner && my_owner && !::EqualSid(owner, my_owner) &&
        !::SetKernelObjectSecurity(to, OWNER_SECURITY_INFORMATION, sd)) {
        err = ::GetLastError();
        Status why;
        failed(why, err);
        ok = windows::owner_not_given(err, account_name(owner), why, lost);
    }
    if (ok && group && my_group && !::EqualSid(group, my_group) &&
        !::SetKernelObjectSecurity(to, GROUP_SECURITY_INFORMATION, sd))
        ok = refuse(lost, LostAttribute::group);
    if (ok && !::SetKernelObjectSecurity(to, DACL_SECURITY_INFORMATION, sd))
        ok = refuse(lost, LostAttribute::permissions);
    if (ok && sacl && !::SetKernelObjectSecurity(to, SACL_SECURITY_INFORMATION, sd))
        ok = refuse(lost, LostAttribute::auditing);
    ::LocalFree(sd);
    if (mine) ::LocalFree(mine);
    return ok;
}

}  // namespace telka::win32
