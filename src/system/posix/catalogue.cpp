// The catalogue of messages on POSIX: GNU gettext's.
#include "system/platform.h"
#include "system/posix/posix.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include <libintl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace telka {

namespace {

// TELKA_LOCALEDIR; else the catalogues beside the executable, in a build tree (locale/) or an
// install moved elsewhere (../share/locale from bin/); else those of the installed prefix.
std::string catalogue_folder() {
    const char* dir = std::getenv("TELKA_LOCALEDIR");
    if (dir && *dir) return dir;
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof exe) {
        std::string folder(exe, static_cast<std::size_t>(n));
        folder.erase(folder.find_last_of('/') + 1);
        for (const char* beside : {"locale", TELKA_LOCALEDIR_FROM_BINDIR}) {
            struct stat st;
            if (::stat((folder + beside).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return folder + beside;
        }
    }
    return TELKA_INSTALLED_LOCALEDIR;
}

}  // namespace

namespace {

bool utf8_console = true;
std::once_flag opened;

}  // namespace

// The locale and the catalogue are looked up when the first text is asked for: most runs print
// none, and the look-up reads several files. The environment they come from stays as it was.
void catalogue_open(bool console_utf8) { utf8_console = console_utf8; }

namespace posix {

void catalogue_ready() {
    std::call_once(opened, [] {
        // LC_MESSAGES alone: the rest of the program reads bytes, whatever the locale says of them
        if (!::setlocale(LC_MESSAGES, "")) return;
        ::bindtextdomain("telka", catalogue_folder().c_str());
        ::bind_textdomain_codeset("telka", "UTF-8");
        // the system's error texts (strerror), translated too, in the console's encoding
        ::bind_textdomain_codeset("libc", utf8_console ? "UTF-8" : "CP932");
    });
}

}  // namespace posix

const char* catalogue_text(const char* msgid) {
    posix::catalogue_ready();
    return ::dgettext("telka", msgid);
}

const char* catalogue_plural(const char* singular, const char* plural, unsigned long n) {
    posix::catalogue_ready();
    return ::dngettext("telka", singular, plural, n);
}
}  // namespace telka
