// The catalogue of messages on Windows: telka.mo beside telka.exe, read by MoCatalog.
#include "text/mo_catalog.h"
#include "system/platform.h"
#include "system/win32/win32.h"

namespace telka {

namespace {

using namespace win32;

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
    // as long as the folder's path is: the buffer grows until the name fits
    std::wstring path(MAX_PATH, L'\0');
    DWORD n;
    while ((n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) >= path.size())
        path.resize(path.size() * 2);
    if (n == 0) return;
    path.resize(n);
    path.erase(path.find_last_of(L"\\/") + 1);
    path = long_form(path + L"locale\\ja\\LC_MESSAGES\\telka.mo");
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
