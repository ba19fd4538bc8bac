#include "support/work_file.h"

#include "support/fatal.h"
#include "support/i18n.h"
#include "support/signals.h"

namespace telka {

namespace {

constexpr std::uint32_t kSetUid = 04000;
constexpr std::uint32_t kSetGid = 02000;

[[noreturn]] void not_created(const std::string& path, const std::string& reason) {
    throw Fatal::not_created(path, format(_("telka: %s: %s\n"), {path, reason}));
}

[[noreturn]] void live_run(const std::string& path) {
    not_created(path, _("another telka run is using this work file (for this message file, or another of the same "
                        "profile); run telka again when it has finished"));
}

// Nothing was to be created here, so the old program's "File can not created" line is not shown.
[[noreturn]] void not_replaced(const std::string& message_path, const std::string& reason) {
    throw Fatal::file_failure(format(_("telka: %s: %s; it is left unchanged\n"), {message_path, reason}));
}

// True when `h`, which this run has locked, is still the file that `path` names.
bool still_named(Platform& p, Handle h, const std::string& path) {
    FileIdentity held, named;
    Status st;
    return p.identity_of_open(h, held, st) && p.identity_of_name(path, named, st) && held.same_file(named);
}

// Takes the lock, or false when a live run holds it.
bool lock(Platform& p, Handle h, const std::string& path) {
    Status st;
    if (p.try_lock(h, st)) return true;
    if (st.code == Status::busy) return false;
    p.close(h, st);
    not_created(path, format(_("cannot lock the work file: %s"), {st.reason}));
}

// Whatever holds the work file's name: a link is removed, a leftover of a dead run is removed
// under its lock, a live run's file ends the run.
void clear_leftover(Platform& p, const std::string& path) {
    FileIdentity id;
    Status st;
    if (!p.identity_of_name(path, id, st)) {
        if (st.code == Status::not_found) return;
        not_created(path, st.reason);
    }
    auto remove_it = [&] {
        Status rm;
        if (!p.remove(path, rm) && rm.code != Status::not_found)
            not_created(path, format(_("cannot remove the old work file: %s"), {rm.reason}));
    };
    if (id.symlink) return remove_it();  // never a work file: the link goes, its target stays
    if (id.folder) not_created(path, _("the work file's name is taken by a folder"));
    if (!id.regular) not_created(path, _("the work file's name is taken by something that is not a file"));
    Handle h = p.open_to_lock(path, st);
    if (h == kNoHandle) {
        if (st.code == Status::not_found) return;
        if (st.code == Status::busy) live_run(path);  // held open without sharing
        not_created(path, format(_("cannot open the old work file: %s"), {st.reason}));
    }
    if (!lock(p, h, path)) {
        p.close(h, st);
        live_run(path);
    }
    // Under its lock the file is ours to judge; it may have been replaced by another run's
    // meanwhile, which the caller's next attempt will meet.
    bool ours = still_named(p, h, path);
    p.close(h, st);
    if (ours) remove_it();
}

// A message file that could not be replaced as a whole is refused before anything is written.
void check_replaceable(Platform& platform, const std::string& message_path, const FileIdentity& id) {
    if (id.symlink) not_replaced(message_path, _("is a symbolic link; run telka on the file it points to"));
    if (id.nlink > 1)
        not_replaced(message_path,
                     format(_("has %s links (hard links); replacing it would leave the other names with the old text"),
                            {std::to_string(id.nlink)}));
    Status st;
    if (id.read_only) not_replaced(message_path, _("the file is read-only"));
    if (!platform.may_write(message_path, st))
        not_replaced(message_path, st.code == Status::not_permitted ? _("the file is read-only") : st.reason);
}

}  // namespace

WorkFile WorkFile::begin(Platform& p, const std::string& path, const std::string& message_path,
                         const FileIdentity& read, Warnings& warnings) {
    WorkFile work;
    work.platform_ = &p;
    work.warnings_ = &warnings;
    work.message_path_ = message_path;
    work.read_ = read;
    Status looked;
    if (!p.identity_of_name(message_path, work.checked_, looked)) not_replaced(message_path, looked.reason);
    check_replaceable(p, message_path, work.checked_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        Status st;
        {
            // guarded from its creation on, so that no interrupt falls between it and its guard
            SignalsHeld held(p);
            Handle h = p.create_new(path, st);
            if (h != kNoHandle) {
                work.path_ = path;
                work.h_ = h;
                p.remove_on_signal(path);
            } else if (st.code != Status::exists) {
                throw Fatal::not_created(path, format(_("telka: cannot create the work file %s: %s\n"), {path, st.reason}));
            }
        }
        if (work.active()) {
            // Another run may have taken the fresh file for a leftover: it holds the lock and
            // removes it, and this run must not go on with a file that has no name.
            bool locked = lock(p, work.h_, path);
            if (locked && still_named(p, work.h_, path)) {
                work.hold();
                return work;
            }
            p.keep_on_signal();
            p.close(work.h_, st);
            work.h_ = kNoHandle;
            if (!locked) live_run(path);
            continue;
        }
        clear_leftover(p, path);
    }
    not_created(path, _("the work file's name keeps being taken; is another program using it?"));
}

WorkFile::WorkFile(WorkFile&& other) noexcept
    : platform_(other.platform_), warnings_(other.warnings_), path_(std::move(other.path_)), message_path_(std::move(other.message_path_)),
      read_(other.read_), checked_(other.checked_), h_(other.h_), held_(other.held_), reserved_(other.reserved_) {
    other.h_ = kNoHandle;
    other.held_ = kNoHandle;
}

WorkFile& WorkFile::operator=(WorkFile&& other) noexcept {
    if (this != &other) {
        remove();
        platform_ = other.platform_;
        warnings_ = other.warnings_;
        path_ = std::move(other.path_);
        message_path_ = std::move(other.message_path_);
        read_ = other.read_;
        checked_ = other.checked_;
        h_ = other.h_;
        held_ = other.held_;
        reserved_ = other.reserved_;
        other.h_ = kNoHandle;
        other.held_ = kNoHandle;
    }
    return *this;
}

WorkFile::~WorkFile() { remove(); }

void WorkFile::reserve(std::uint64_t bytes) {
    // a file of a buffer or two is written in a write or two: nothing to gain, two calls to pay
    if (!active() || bytes < 2 * 1024 * 1024) return;
    platform_->reserve(h_, bytes);
    reserved_ = true;
}

void WorkFile::hold() {
    Platform& p = *platform_;
    Status st;
    held_ = p.open_read(message_path_, st);
    if (held_ == kNoHandle) not_replaced(message_path_, st.reason);
    FileIdentity now;
    if (!p.identity_of_open(held_, now, st) || !now.same_file(read_))
        not_replaced(message_path_, _("the file changed while telka ran; run telka again"));
}

void WorkFile::let_go() {
    if (held_ == kNoHandle) return;
    Status ignored;
    platform_->close(held_, ignored);
    held_ = kNoHandle;
}

void WorkFile::remove() {
    let_go();
    if (h_ == kNoHandle) return;
    Status st;
    {
        SignalsHeld held(*platform_);
        if (!platform_->remove_open(h_, path_, st) && st.code != Status::not_found) {
            // told at once: this runs while a failure unwinds
            std::string text = format(_("telka: %s: cannot remove the work file: %s\n"), {path_, st.reason});
            if (!text.empty() && text.back() == '\n') text.pop_back();
            warnings_->add({Warning::file, 0, std::move(text)});
        }
        platform_->keep_on_signal();
    }
    h_ = kNoHandle;
}

// Anything that begin() judged, or the text that was read, is changed: an editor's save, an
// append, a new hard link or a chmod since then.
bool WorkFile::unchanged(const FileIdentity& now) const {
    return now.same_content(read_) && now.nlink == checked_.nlink && now.mode == checked_.mode &&
           now.read_only == checked_.read_only;
}

void WorkFile::commit() {
    Platform& p = *platform_;
    const std::string& message_path = message_path_;
    std::vector<std::string> warnings;  // told once the new text is in place, and only then
    Status st;
    FileIdentity now;
    if (!p.identity_of_name(message_path, now, st)) not_replaced(message_path, st.reason);
    if (!unchanged(now)) not_replaced(message_path, "the file changed while telka ran; run telka again");

    // Owner and group first (changing them clears the set-id bits), then the attributes, the
    // mode last. A set-id bit whose owner or group could not be kept is dropped.
    std::uint32_t mode = now.mode;
    FileIdentity mine;
    if (!p.identity_of_open(h_, mine, st)) fail(kExitFile, path_ + ": " + st.reason);
    if (mine.uid != now.uid || mine.gid != now.gid) {
        if (!p.set_owner(h_, now.uid, now.gid, st)) {
            if (st.code != Status::not_permitted)
                fail(kExitFile, format(_("%s: cannot set the owner: %s"), {path_, st.reason}));
            mode &= ~kSetUid;
            if (!p.set_group(h_, now.gid, st)) {
                if (st.code != Status::not_permitted)
                    fail(kExitFile, format(_("%s: cannot set the group: %s"), {path_, st.reason}));
                mode &= ~kSetGid;
            }
        }
    }
    std::vector<std::string> attributes;
    if (!p.copy_attributes(message_path, h_, attributes, st)) not_replaced(message_path, st.reason);
    for (const std::string& a : attributes) warnings.push_back(format(_("telka: %s: %s"), {message_path, a}));
    if (!p.set_mode(h_, mode, st)) fail(kExitFile, format(_("%s: cannot set permissions: %s"), {path_, st.reason}));
    if (reserved_) p.trim(h_);
    if (!p.sync(h_, st)) fail(kExitFile, format(_("%s: sync failed: %s"), {path_, st.reason}));

    {
        SignalsHeld held(p);
        let_go();  // a rename that is not POSIX-like cannot replace a file that is open
        // The last look: an editor's save or an append since the scan would be lost.
        if (!p.identity_of_name(message_path, now, st) || !unchanged(now))
            not_replaced(message_path, _("the file changed while telka ran; run telka again"));
        if (!p.rename_over(h_, path_, message_path, st)) not_replaced(message_path, st.reason);
        p.keep_on_signal();
        p.close(h_, st);  // the lock goes with it
        h_ = kNoHandle;
    }

    std::string folder = p.folder_of(message_path);
    if (!p.sync_folder(folder, st))
        warnings.push_back(format(_("telka: %s: sync failed: %s (the new text is in place)"), {folder, st.reason}));
    for (std::string& w : warnings) warnings_->add({Warning::file, 0, std::move(w)});
}

}  // namespace telka
