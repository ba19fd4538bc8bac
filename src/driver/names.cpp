#include "driver/names.h"

#include <algorithm>

#include "text/sjis.h"
#include "text/text.h"

namespace telka {

RunNames run_derive_names(std::string_view argument) {
    // a name in UTF-8 (on Linux) is no Shift-JIS
    const std::size_t p = after_last_separator(argument, !utf8_multibyte(argument));

    RunNames names;
    names.dir_prefix = text_left(argument, p);
    names.file_name = text_mid(argument, p + 1, -1);
    text_upper(names.file_name);
    std::erase(names.file_name, ' ');
    std::size_t q = text_instr(names.file_name, ".");
    names.profile_name = q ? text_left(names.file_name, q - 1) : names.file_name;
    return names;
}

std::string work_path_of(const RunNames& names) { return names.dir_prefix + names.profile_name + ".TMP"; }

}  // namespace telka
