#include "config/config_file.h"

#include <string_view>

#include "config/config_text.h"
#include "config/config_warnings.h"
#include "text/encoding.h"
#include "console/fatal.h"
#include "console/i18n.h"
#include "console/status_text.h"
#include "files/line_reader.h"
#include "text/text.h"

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
    if (config_names_in(platform, folder, names)) config_names_warning(folder, path, names, found);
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

void config_refuse_foreign(Platform& platform, const Folder& folder, const std::string& path, const FileIdentity& cfg,
                           const OwnerQuery& message_owner) {
    refuse_foreign(platform, folder, path, cfg, message_owner);
}

bool config_names_in(Platform& platform, const Folder& folder, std::vector<std::string>& names, std::size_t* entries) {
    std::vector<std::string> all;
    Status st;
    names.clear();
    if (!file_list(platform, folder, all, st)) return false;  // then there is nothing to say
    if (entries) *entries = all.size();
    for (std::string& name : all) {
        std::string upper = name;
        text_upper(upper);
        if (upper == "TELKA.CFG") names.push_back(std::move(name));
    }
    return true;
}

void config_names_warning(const Folder& folder, const std::string& path, const std::vector<std::string>& names,
                          std::vector<Warning>& found) {
    std::string read = path.substr(folder.prefix.size()), others;
    // a folder that ignores letter case lists one, whatever name it was opened by
    if (names.size() < 2) return;
    for (const std::string& name : names)
        if (name != read) others += (others.empty() ? "" : _(", ")) + name;
    found.push_back({ConfigWarning::config_names, 0,
                     format(_("%s: warning: this folder also holds %s, whose name differs only in letter case; "
                              "telka reads %s"),
                            {path, others, read})});
}

ConfigFile::ConfigFile(Platform& platform, const Folder& folder) : platform_(&platform), folder_(folder) {
    FoundFile found = file_find_open(platform, folder, "TELKA.CFG", "TELKA.CFG", Blanks::matter);
    path_ = folder.path(found.entry);
    h_ = found.h;
    failure_ = std::move(found.failure);
}

ConfigFile::ConfigFile(ConfigFile&& o) noexcept
    : platform_(o.platform_), folder_(std::move(o.folder_)), path_(std::move(o.path_)), h_(o.h_),
      failure_(std::move(o.failure_)), read_(o.read_) {
    o.h_ = kNoHandle;
}

ConfigFile::~ConfigFile() { release(); }

void ConfigFile::release() {
    Status ignored;
    if (h_ != kNoHandle) platform_->close(h_, ignored);
    h_ = kNoHandle;
    failure_ = {Status::other, "closed"};
}

LineReader ConfigFile::lines(const BufferTuning& tuning) {
    Status st = failure_;
    if (h_ != kNoHandle && read_ && !platform_->rewind(h_, st))
        fail(kExitFile, format(_("%s: read failed: %s"), {path_, status_text(st)}));
    read_ = true;
    return LineReader::of_open(*platform_, h_, st, false, path_, tuning);
}

ConfigLines config_open(ConfigFile& file, Random& rng, const ConfigReading& reading, bool& utf8, bool& either_way,
                        std::vector<Warning>& found, const OwnerQuery& message_owner, FileIdentity* judged_out) {
    Platform& platform = file.platform();
    const Folder& folder = file.folder();
    const std::string& path = file.path();
    LineReader first = file.lines();
    // judged as it is opened, not by its name, which another user may give another file meanwhile
    if (FileIdentity opened; first.identity(opened)) refuse_foreign(platform, folder, path, opened, message_owner);
    rnd_uniform(rng);  // its value is thrown away, but every later draw depends on it
    first.count_lone_crs();
    first.refuse(Refusal::nul_bytes, config_text_problem);  // a file of zeros would otherwise be one line as long as the file
    FileIdentity judged;
    const bool known = first.identity(judged);
    if (judged_out) *judged_out = known ? judged : FileIdentity{};
    ConfigEncodingJudgement judgement(platform.encoding());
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
        refuse(text_problem_text(path, {TextProblem::Kind::lone_cr, first.first_lone_cr_line()}));
    utf8 = judgement.decide(path);
    either_way = judgement.either_way();
    if (either_way && reading.as_utf8) utf8 = true;
    LineReader second = file.lines();
    if (FileIdentity now; known && second.identity(now) && !now.same_content(judged))
        fail(kExitFile, format(_("%s: the file changed while telka read it; run telka again"), {path}));
    names_in_other_case(platform, folder, path, found);
    return ConfigLines(std::move(second), utf8, platform.encoding());
}

}  // namespace telka
