#include "driver/names.h"

#include <algorithm>

#include "support/console.h"
#include "support/normalise.h"
#include "support/text.h"

namespace telka {

RunNames run_derive_names(std::string_view argument) {
    // The second byte of a Shift-JIS character is never a separator, though "表" ends in 0x5C.
    // A name in UTF-8 (on Linux) is read byte by byte: none of its bytes beyond ASCII is one.
    const bool sjis = !utf8_multibyte(argument);
    std::size_t p = 0;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        if (sjis && is_sjis_lead(static_cast<unsigned char>(argument[i]))) {
            ++i;
            continue;
        }
        if (argument[i] == ':' || argument[i] == '\\' || argument[i] == '/') p = i + 1;
    }

    RunNames names;
    names.dir_prefix = text_left(argument, p);
    names.file_name = text_mid(argument, p + 1, -1);
    text_upper(names.file_name);
    std::erase(names.file_name, ' ');
    std::size_t q = text_instr(names.file_name, ".");
    names.profile_name = q ? text_left(names.file_name, q - 1) : names.file_name;
    return names;
}

std::string message_path_of(const RunNames& names) { return names.dir_prefix + names.file_name; }

std::string work_path_of(const RunNames& names) { return names.dir_prefix + names.profile_name + ".TMP"; }

}  // namespace telka
