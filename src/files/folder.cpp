/*
 * Keeps one folder handle for a run and resolves names against it, exactly or without regard to
 * letter case. RunFolder opens the handle and lends it out in Folder and FolderName values, which
 * do not close it and so must not be used after the RunFolder is gone. The look-ups try the exact
 * name first and list the folder only when nothing has that name.
 */
#include "files/folder.h"

#include <algorithm>

#include "console/fatal.h"
#include "console/i18n.h"
#include "console/status_text.h"
#include "text/sjis.h"

namespace telka {

RunFolder::RunFolder(Platform& platform, const std::string& path, Unopened unopened)
    : platform_(platform), prefix_(path.substr(0, platform.name_offset(path))) {
    h_ = platform_.open_folder(prefix_, failure_);
    if (unopened == Unopened::ends_run) require();
}

// With "data/" held, "data/sub/" gives held 5, so a leaf "x" is passed to the calls as "sub/x". A
// prefix that does not begin with the held one gets no handle and is taken from the current
// folder.
Folder RunFolder::folder(const std::string& prefix) const {
    if (h_ == kNoHandle || prefix.compare(0, prefix_.size(), prefix_) != 0) return Folder(prefix);
    return Folder(h_, prefix, prefix_.size());
}

void RunFolder::require() const {
    if (h_ == kNoHandle)
        fail(kExitFile, shown(prefix_.empty() ? std::string(".") : prefix_) + ": " + status_text(failure_));
}

RunFolder::~RunFolder() {
    Status ignored;
    if (h_ != kNoHandle) platform_.close(h_, ignored);
}

// The path must begin with prefix_, which is cut off by length without a comparison.
FolderName RunFolder::name(const std::string& path) const {
    if (h_ == kNoHandle) return {kCurrentFolder, path, path};
    return {h_, path.substr(prefix_.size()), path};
}

bool file_exists(Platform& platform, const Folder& folder, const std::string& leaf) {
    FileIdentity id;
    Status st;
    return platform.identity_of_name(folder.handle, folder.name(leaf), id, st);
}

bool file_list(Platform& platform, const Folder& folder, std::vector<std::string>& names, Status& st) {
    // A bare current folder passes too, its held part and its prefix both being 0 long.
    if (folder.held == folder.prefix.size()) return platform.list_folder(folder.handle, names, st);
    // a prefix that the handle does not stand for: its folder is listed by a handle of its own
    Handle listed = platform.open_folder(folder.prefix, st);
    if (listed == kNoHandle) return false;
    const bool ok = platform.list_folder(listed, names, st);
    Status ignored;
    platform.close(listed, ignored);
    return ok;
}

// Only the entries are folded, so `wanted` must come upper-cased, and without blanks where those
// are ignored.
std::string file_find_nocase(Platform& platform, const Folder& folder, std::string_view wanted, Blanks blanks) {
    std::vector<std::string> names;
    Status st;
    if (!file_list(platform, folder, names, st)) return {};  // then nothing matches
    std::vector<std::string> matches;
    for (const std::string& entry : names) {
        std::string name = entry;
        text_upper(name);
        if (blanks == Blanks::ignored) std::erase(name, ' ');
        if (name == wanted) matches.push_back(entry);
    }
    if (matches.empty()) return {};
    // The smallest name as spelled on disk, so that the choice does not hang on the listing's
    // order.
    return *std::min_element(matches.begin(), matches.end());
}

FoundFile file_find_open(Platform& platform, const Folder& folder, const std::string& leaf, std::string_view wanted,
                         Blanks blanks, Find find) {
    const bool open = find == Find::and_open;
    FoundFile found;
    found.entry = leaf;
    if (open) found.h = platform.open_read(folder.handle, folder.name(leaf), found.failure);
    if (found.h != kNoHandle) return found;
    // something there that cannot be read (a folder, a dangling link, no permission) is the file
    // meant, and its open says why
    FileIdentity id;
    Status st;
    if (platform.identity_of_name(folder.handle, folder.name(leaf), id, st)) return found;
    const std::string other = file_find_nocase(platform, folder, wanted, blanks);
    if (other.empty()) {
        // Any other failure of the exact look-up leaves this false, as the file may still be
        // there.
        found.missing = st.code == Status::not_found;
        return found;
    }
    found.entry = other;
    found.other = true;
    found.failure = {};
    if (open) found.h = platform.open_read(folder.handle, folder.name(other), found.failure);
    // The entry can vanish after the listing, so it is looked up again. With Find::only nothing
    // was opened, and this look-up alone decides.
    found.missing = found.h == kNoHandle && !platform.identity_of_name(folder.handle, folder.name(other), id, st) &&
                    st.code == Status::not_found;
    return found;
}

}  // namespace telka
