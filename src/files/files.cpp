#include "files/files.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "text/encoding.h"
#include "console/fatal.h"
#include "console/i18n.h"
#include "files/preview_writer.h"
#include "text/sjis.h"
#include "console/status_text.h"

namespace telka {

bool file_exists(Platform& platform, const Folder& folder, const std::string& leaf) {
    FileIdentity id;
    Status st;
    return platform.identity_of_name(folder.handle, folder.name(leaf), id, st);
}

bool file_list(Platform& platform, const Folder& folder, std::vector<std::string>& names, Status& st) {
    if (folder.held == folder.prefix.size()) return platform.list_folder(folder.handle, names, st);
    // a prefix that the handle does not stand for: its folder is listed by a handle of its own
    Handle listed = platform.open_folder(folder.prefix, st);
    if (listed == kNoHandle) return false;
    const bool ok = platform.list_folder(listed, names, st);
    Status ignored;
    platform.close(listed, ignored);
    return ok;
}

std::string file_find_nocase(Platform& platform, const Folder& folder, std::string_view wanted, bool strip_blanks) {
    std::vector<std::string> names;
    Status st;
    if (!file_list(platform, folder, names, st)) return {};  // then nothing matches
    std::vector<std::string> matches;
    for (const std::string& entry : names) {
        std::string name = entry;
        text_upper(name);
        if (strip_blanks) std::erase(name, ' ');
        if (name == wanted) matches.push_back(entry);
    }
    if (matches.empty()) return {};
    return *std::min_element(matches.begin(), matches.end());
}

FoundFile file_find_open(Platform& platform, const Folder& folder, const std::string& leaf, std::string_view wanted,
                         bool strip_blanks, bool open) {
    FoundFile found;
    found.entry = leaf;
    if (open) found.h = platform.open_read(folder.handle, folder.name(leaf), found.failure);
    if (found.h != kNoHandle) return found;
    // something there that cannot be read (a folder, a dangling link, no permission) is the file
    // meant, and its open says why
    FileIdentity id;
    Status st;
    if (platform.identity_of_name(folder.handle, folder.name(leaf), id, st)) return found;
    const std::string other = file_find_nocase(platform, folder, wanted, strip_blanks);
    if (other.empty()) {
        found.missing = st.code == Status::not_found;
        return found;
    }
    found.entry = other;
    found.other = true;
    found.failure = {};
    if (open) found.h = platform.open_read(folder.handle, folder.name(other), found.failure);
    found.missing = found.h == kNoHandle && !platform.identity_of_name(folder.handle, folder.name(other), id, st) &&
                    st.code == Status::not_found;
    return found;
}

void file_copy_to_stdout(Platform& platform, Handle folder, const std::string& name, const std::string& path,
                         bool to_terminal, bool utf8) {
    Status st;
    Handle h = platform.open_read(folder, name, st);
    if (h == kNoHandle) fail(kExitFile, shown(path) + ": " + status_text(st));
    constexpr std::size_t kChunk = 65536;
    std::unique_ptr<char[]> buf(new char[kChunk]);
    Handle out = platform.standard(StdStream::out);
    std::string text;
    FileIdentity opened;
    const bool sized = platform.identity_of_open(h, opened, st);
    std::uint64_t copied = 0;
    for (;;) {
        long long n = platform.read(h, buf.get(), kChunk, st);
        if (n < 0) {
            platform.close(h, st);
            fail(kExitFile, format(_("%s: read failed: %s"), {path, status_text(st)}));
        }
        if (n == 0) break;
        copied += static_cast<std::uint64_t>(n);
        if (to_terminal) {
            text.append(buf.get(), static_cast<std::size_t>(n));
            continue;
        }
        if (!platform.write(out, buf.get(), static_cast<std::size_t>(n), st)) {
            platform.close(h, st);
            fail(kExitFile, format(_("standard output: write failed: %s"), {status_text(st)}));
        }
    }
    platform.close(h, st);
    // a read that ended early would show a part of the file as all of it
    if (sized && copied < opened.size)
        throw Fatal::file_failure(program_message(format(_("%s: %s; it is left unchanged\n"),
                                         {path, format(_("the read ended at %s of %s bytes"),
                                                       {std::to_string(copied), std::to_string(opened.size)})})));
    if (!to_terminal) return;
    text = terminal_text(text, platform.encoding(), utf8);
    if (!platform.write(out, text.data(), text.size(), st))
        fail(kExitFile, format(_("standard output: write failed: %s"), {status_text(st)}));
}

}  // namespace telka
