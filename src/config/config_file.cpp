#include "config/config_file.h"

#include <string_view>

#include "config/config_text.h"
#include "config/config_warnings.h"
#include "support/encoding.h"
#include "support/fatal.h"
#include "support/i18n.h"
#include "support/line_reader.h"
#include "support/text.h"

namespace telka {

namespace {

[[noreturn]] void refuse(std::string diagnostic) {
    throw Fatal::bad_input(program_message(diagnostic));
}

// Names in one folder that differ only in letter case are two files where Linux keeps them: the
// user may be editing the one that is not read.
void names_in_other_case(Platform& platform, const Folder& folder, const std::string& path,
                         std::vector<Warning>& found) {
    std::vector<std::string> names;
    Status st;
    if (!file_list(platform, folder, names, st)) return;  // then there is nothing to say
    std::string read = path.substr(folder.prefix.size()), others;
    int count = 0;  // a folder that ignores letter case lists one, whatever name it was opened by
    for (const std::string& name : names) {
        std::string upper = name;
        text_upper(upper);
        if (upper != "TELKA.CFG") continue;
        ++count;
        if (name != read) others += (others.empty() ? "" : _(", ")) + name;
    }
    if (count > 1)
        found.push_back({ConfigWarning::config_names, 0,
                         format(_("%s: warning: this folder also holds %s, whose name differs only in letter case; "
                                  "telka reads %s"),
                                {path, others, read})});
}

// A TELKA.CFG of another user's in a folder that others may write is refused, as ssh and sudo
// refuse files that others could have written: its signatures would go into the user's file.
void refuse_foreign(Platform& platform, const Folder& folder, const std::string& path, const FileIdentity& cfg,
                    const OwnerQuery& message_owner) {
    const std::optional<std::uint32_t> me = platform.running_user();
    if (!me || cfg.uid == *me || cfg.uid == 0) return;
    FileIdentity here;
    Status st;
    // a folder that cannot be looked at was opened all the same: its file is read as before
    if (!platform.identity_of_name(folder.handle, folder.name("."), here, st) || (here.mode & 022) == 0) return;
    if (message_owner) {
        const std::optional<std::uint32_t> owner = message_owner();
        if (owner && cfg.uid == *owner) return;
    }
    refuse(format(_("%s belongs to %s, and others may write its folder, so that anyone could have put it there; "
                    "telka reads a TELKA.CFG there only if it is yours, the message file's owner's or root's. Look "
                    "at it, and keep your messages and their TELKA.CFG in a folder of your own\n"),
                  {path, platform.user_name(cfg.uid)}));
}

}  // namespace

std::string config_name(Platform& platform, const Folder& folder) {
    std::string exact = "TELKA.CFG";
    if (file_exists(platform, folder, exact)) return exact;
    std::string other = file_find_nocase(platform, folder, "TELKA.CFG", false);
    return other.empty() ? exact : other;
}

ConfigLines config_open(Platform& platform, Random& rng, const Folder& folder, const std::string& path,
                        const ConfigReading& reading, bool& utf8, bool& either_way, std::vector<Warning>& found,
                        const OwnerQuery& message_owner) {
    const std::string name = folder.name(path.substr(folder.prefix.size()));
    LineReader first = LineReader::open(platform, folder.handle, name, path);
    // judged as it is opened, not by its name, which another user may give another file meanwhile
    if (FileIdentity opened; first.identity(opened)) refuse_foreign(platform, folder, path, opened, message_owner);
    rnd_uniform(rng);  // its value is thrown away, but every later draw depends on it
    first.count_lone_crs();
    first.refuse_nul_bytes(config_text_problem);  // a file of zeros would otherwise be one line as long as the file
    FileIdentity judged;
    const bool known = first.identity(judged);
    Utf8Judgement judgement(platform.encoding());
    if (reading.as_shift_jis) judgement.take_as_shift_jis();
    std::string kept;
    bool cut;
    do judgement.add(read_kept_line(first, kept, cut), path);
    while (!first.eof());
    first.close();
    // its CRs are dropped, as they always were, and it would be one long line without a profile
    if (judgement.lines() == 1 && first.lone_crs() > 0)
        refuse(format(_("%s: its lines end with CR alone (as old Mac editors save them); telka reads CR LF or LF "
                        "line ends\n"),
                      {path}));
    // one such line would be joined to the next, and its block end or header lost
    if (first.lone_crs() > 0)
        refuse(format(_("%s:%s: a line ends with CR alone here; telka reads CR LF or LF line ends\n"),
                      {path, std::to_string(first.first_lone_cr_line())}));
    utf8 = judgement.decide(path);
    either_way = judgement.either_way();
    if (either_way && reading.as_utf8) utf8 = true;
    LineReader second = LineReader::open(platform, folder.handle, name, path);
    if (FileIdentity now; known && second.identity(now) && !now.same_content(judged))
        fail(kExitFile, format(_("%s: the file changed while telka read it; run telka again"), {path}));
    names_in_other_case(platform, folder, path, found);
    return ConfigLines(std::move(second), utf8, platform.encoding());
}

}  // namespace telka
