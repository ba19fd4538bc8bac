#include "files/work_file.h"

#include <memory>
#include <new>
#include <optional>

#include "console/fatal.h"
#include "files/commit_queue.h"
#include "console/i18n.h"
#include "system/signals.h"
#include "console/status_text.h"

namespace telka {

namespace {

constexpr std::uint32_t kSetUid = 04000;

[[noreturn]] void not_created(const std::string& path, const std::string& reason) {
    throw Fatal::not_created(path, program_message(format(_("%s: %s\n"), {path, reason})));
}

[[noreturn]] void live_run(const std::string& path, bool own) {
    if (own)
        not_created(path, _("another telka run is keeping the decks of --spread=keep in this folder; run telka again "
                            "when it has finished"));
    not_created(path, _("another telka run is using this work file (for this message file, or another of the same "
                        "profile); run telka again when it has finished"));
}

// Whatever has the work file's name and no live run holds: never removed, for it may be the
// user's, and a run that took a fresh file for a leftover would delete another run's work. The
// old program's "File can not created" line is true of a folder only: a file it would have
// written over. On a network file system the lock does not reach the runs of other computers.
[[noreturn]] void name_taken(const std::string& path, bool folder, bool network) {
    std::string why = program_message(
        format(network ? _("%s exists: a run that did not finish left it, it is a file of yours, or it is the work "
                           "file of a run on another computer, which telka cannot see on a network file system; telka "
                           "leaves it alone. Look at it, make sure that no run uses it, remove it, and run telka again\n")
                       : _("%s exists: a run that did not finish left it, or it is a file of yours; telka "
                           "leaves it alone. Look at it, remove it, and run telka again\n"),
               {path}));
    if (folder) throw Fatal::not_created(path, std::move(why));
    throw Fatal::file_failure(std::move(why));
}

// Nothing was to be created here, so the old program's "File can not created" line is not shown.
[[noreturn]] void not_replaced(const std::string& message_path, const std::string& reason) {
    throw Fatal::file_failure(program_message(format(_("%s: %s; it is left unchanged\n"), {message_path, reason})));
}

std::string replaced_meanwhile(const std::string& work_path) {
    return format(_("the work file %s was removed or replaced while telka ran"), {work_path});
}

// Something has the work file's name, and the file system says that it is not the file written:
// another's, or telka's own on a file system whose numbers change from one look to the next.
std::string not_confirmed(const std::string& work_path) {
    return format(_("the file named %s is not the work file telka wrote (another was put there, or the file "
                    "system gives its files new numbers); telka leaves it there: look at it, and remove it"),
                  {work_path});
}

// What a signal says of the work file where it leaves it: where numbers may be given by the
// path, nothing that a signal's handler can do tells that the name is still the file written.
std::string left_by_signal(const std::string& work_path) {
    return program_message(format(_("%s: ended by a signal; the work file is left in place, as on a network file "
                                    "system telka cannot tell at once that the file of that name is still its own: "
                                    "look at it, and remove it\n"),
                                  {work_path}));
}

// no: nothing has the name; other: another file has it, as far as the file system tells.
enum class Named { yes, no, other, unknown };

// Whether `h`, which this run created, is still the file that the name refers to; unknown
// (with st) when either could not be looked at.
// The name is looked at first: where nothing has it, that is all there is to say, even when the
// file held can no longer be asked (a network file system's stale handle after a rename).
Named still_named(Platform& p, Handle h, const FolderName& name, Status& st) {
    FileIdentity held, named;
    if (!p.identity_of_name(name.folder, name.name, named, st))
        return st.code == Status::not_found ? Named::no : Named::unknown;
    if (!p.identity_of_open(h, held, st)) return Named::unknown;
    return held.same_file(named) ? Named::yes : Named::other;
}

// Takes the lock, or false when a live run holds it.
bool lock(Platform& p, Handle h, const std::string& path) {
    Status st;
    if (p.try_lock(h, st)) return true;
    if (st.code == Status::busy) return false;
    not_created(path, format(_("cannot lock the work file: %s"), {status_text(st)}));
}

// The work file's name is taken: a live run's file, or anything else, which is left alone.
// Returns only when the name has come free meanwhile.
void refuse_taken_name(Platform& p, const FolderName& work, bool own) {
    FileIdentity id;
    Status st;
    if (!p.identity_of_name(work.folder, work.name, id, st)) {
        if (st.code == Status::not_found) return;
        not_created(work.path, status_text(st));
    }
    const bool network = p.network_file_system(work.folder);
    if (!id.regular) name_taken(work.path, id.folder, network);  // a link is never followed, a folder never entered
    Handle h = p.open_to_lock(work.folder, work.name, st);
    if (h == kNoHandle) {
        if (st.code == Status::not_found) return;
        if (st.code == Status::busy) live_run(work.path, own);  // held open without sharing
        not_created(work.path, format(_("cannot open the existing work file: %s"), {status_text(st)}));
    }
    bool free = lock(p, h, work.path);
    p.close(h, st);
    if (!free) live_run(work.path, own);
    name_taken(work.path, false, network);
}

// The new file would be of the group `mine` instead of the message file's `kept`, and its members
// would have the file's group permissions: refused, as a file of another owner is.
[[noreturn]] void group_not_kept(Platform& p, const std::string& message_path, std::uint32_t kept, std::uint32_t mine) {
    const std::string group = p.group_name(kept);
    throw Fatal::file_failure(program_message(
        format(_("%s belongs to the group %s, which telka cannot give the rewritten file, as you are not in it: the "
                 "file would go to the group %s, with the file's group permissions; it is left unchanged. Give it a "
                 "group of yours (chgrp GROUP %s), or have root run telka on it\n"),
               {message_path, group, p.group_name(mine), message_path})));
}

// A message file that could not be replaced as a whole is refused before anything is written.
void check_replaceable(Platform& platform, const FolderName& message, const FileIdentity& id) {
    if (id.symlink) not_replaced(message.path, _("is a symbolic link; run telka on the file it points to"));
    if (id.nlink > 1)
        not_replaced(message.path,
                     format(_("has %s links (hard links); replacing it would leave the other names with the old text"),
                            {std::to_string(id.nlink)}));
    Status st;
    if (id.read_only) not_replaced(message.path, _("the file is read-only"));
    if (!platform.may_write(message.folder, message.name, st)) {
        if (st.code == Status::fixed)
            not_replaced(message.path, _("the file is immutable or append-only (chattr +i or +a); telka cannot "
                                         "replace it"));
        not_replaced(message.path, st.code == Status::not_permitted ? _("the file is read-only") : status_text(st));
    }
}

// The bytes the message file holds now, as a digest, or false when it cannot be read.
bool digest_of_open(Platform& p, Handle h, Digest& digest, Status& st) {
    constexpr std::size_t kChunk = 1024 * 1024;
    std::unique_ptr<char[]> buf(new char[kChunk]);
    for (std::uint64_t at = 0;;) {
        long long n = p.read_at(h, buf.get(), kChunk, at, st);
        if (n < 0) return false;
        if (n == 0) return true;
        digest.add(buf.get(), static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
}

bool digest_of(Platform& p, const FolderName& file, Digest& digest, Status& st) {
    constexpr std::size_t kChunk = 1024 * 1024;
    std::unique_ptr<char[]> buf(new char[kChunk]);  // before the open, which it would leak
    Handle h = p.open_read(file.folder, file.name, st);
    if (h == kNoHandle) return false;
    for (;;) {
        long long n = p.read(h, buf.get(), kChunk, st);
        if (n < 0) {
            Status ignored;
            p.close(h, ignored);
            return false;
        }
        if (n == 0) break;
        digest.add(buf.get(), static_cast<std::size_t>(n));
    }
    Status ignored;
    p.close(h, ignored);
    return true;
}

// Whether the file named `name` holds what the open file `h` holds: yes, other, or unknown (with
// st) when either cannot be read. For a failure's unwinding: it throws nothing.
Named same_content(Platform& p, Handle h, const FolderName& name, Status& st) {
    try {
        Digest held, named;
        if (!digest_of_open(p, h, held, st) || !digest_of(p, name, named, st)) return Named::unknown;
        return held == named ? Named::yes : Named::other;
    } catch (const std::bad_alloc&) {
        st = {Status::other, _("out of memory")};
        return Named::unknown;
    }
}


}  // namespace

// The work file itself: created exclusively, guarded against signals, locked, and checked to be
// the file that has its name.
void WorkFile::create(const FolderName& work_name) {
    Platform& p = *platform_;
    const std::string left = network_ ? left_by_signal(work_name.path) : std::string();
    for (int attempt = 0; attempt < 100 && !active(); ++attempt) {
        Status st;
        {
            // guarded from its creation on, so that no interrupt falls between it and its guard
            SignalsHeld held(p);
            Handle h = p.create_new(work_name.folder, work_name.name, st);
            if (h != kNoHandle) {
                name_ = work_name;
                h_ = h;
                p.remove_on_signal(work_name.folder, work_name.name, h);
                if (network_) p.leave_on_signal(h, left);
            } else if (st.code != Status::exists) {
                throw Fatal::not_created(work_name.path, program_message(format(_("cannot create the work file %s: %s\n"),
                                                                {work_name.path, status_text(st)})));
            }
        }
        if (!active()) refuse_taken_name(p, work_name, own_);
    }
    if (!active())
        not_created(work_name.path, _("the work file's name keeps being taken; is another program using it?"));

    // A run that meets the fresh file before it is locked takes it for a leftover and refuses;
    // it never removes it. Only a live run's lock or another program replaces it here.
    if (!lock(p, h_, work_name.path)) live_run(work_name.path, own_);
    Status st;
    Named named = still_named(p, h_, work_name, st);
    if (named == Named::no) not_created(work_name.path, replaced_meanwhile(work_name.path));
    if (named == Named::other) {
        left_said_ = true;
        not_created(work_name.path, not_confirmed(work_name.path));
    }
    if (named == Named::unknown) not_created(work_name.path, status_text(st));
    // A folder's default ACL would let others into the new text; the old file's ACL, if it had
    // one, is copied at the end.
    if (!p.drop_inherited_acl(h_, st))
        not_created(work_name.path, format(_("cannot remove the access ACL that it took from the folder's default "
                                             "ACL: %s"),
                                           {status_text(st)}));
}

WorkFile WorkFile::begin(Platform& p, const FolderName& work_name, const FolderName& message,
                         const FileIdentity& read, Warnings& warnings) {
    WorkFile work;
    work.platform_ = &p;
    work.warnings_ = &warnings;
    work.message_ = message;
    work.read_ = read;
    work.network_ = p.network_file_system(message.folder);
    Status looked;
    if (!p.identity_of_name(message.folder, message.name, work.checked_, looked))
        not_replaced(message.path, status_text(looked));
    check_replaceable(p, message, work.checked_);
    work.create(work_name);
    work.take_owner_and_group();
    work.hold();
    return work;
}

// A file that another user owns cannot be given back to them by an ordinary user: refused
// before anything is written, rather than taken from them. Nor is a group given a file it had
// no access to: in a set-group-ID folder of another group, or for a file of a group that its
// user is not in, the new file's group would be another.
void WorkFile::take_owner_and_group() {
    Platform& p = *platform_;
    Status st;
    FileIdentity mine;
    if (!p.identity_of_open(h_, mine, st)) not_created(name_.path, status_text(st));
    if (mine.uid != read_.uid && !p.set_owner(h_, read_.uid, mine.gid, st)) {
        if (st.code != Status::not_permitted)
            not_created(name_.path, format(_("cannot set the owner: %s"), {status_text(st)}));
        const std::string owner = p.user_name(read_.uid);
        throw Fatal::file_failure(program_message(format(_("%s belongs to %s; telka cannot give the rewritten file back to %s; "
                                           "it is left unchanged\n"),
                                         {message_.path, owner, owner})));
    }
    if (mine.gid != read_.gid && !p.set_group(h_, read_.gid, st)) {
        if (st.code != Status::not_permitted)
            not_created(name_.path, format(_("cannot set the group: %s"), {status_text(st)}));
        group_not_kept(p, message_.path, read_.gid, mine.gid);
    }
}

WorkFile WorkFile::begin_own(Platform& p, const FolderName& work_name, const FolderName& target,
                             Warnings& warnings) {
    WorkFile work;
    work.platform_ = &p;
    work.warnings_ = &warnings;
    work.message_ = target;
    work.own_ = true;
    work.absent_ = true;
    work.network_ = p.network_file_system(target.folder);
    work.create(work_name);
    return work;
}

WorkFile::WorkFile(WorkFile&& other) noexcept
    : platform_(other.platform_), warnings_(other.warnings_), name_(std::move(other.name_)), message_(std::move(other.message_)),
      read_(other.read_), checked_(other.checked_), h_(other.h_), held_(other.held_), reserved_(other.reserved_),
      left_said_(other.left_said_), network_(other.network_), own_(other.own_), absent_(other.absent_) {
    other.h_ = kNoHandle;
    other.held_ = kNoHandle;
}

WorkFile& WorkFile::operator=(WorkFile&& other) noexcept {
    if (this != &other) {
        remove();
        platform_ = other.platform_;
        warnings_ = other.warnings_;
        name_ = std::move(other.name_);
        message_ = std::move(other.message_);
        read_ = other.read_;
        checked_ = other.checked_;
        h_ = other.h_;
        held_ = other.held_;
        reserved_ = other.reserved_;
        left_said_ = other.left_said_;
        network_ = other.network_;
        own_ = other.own_;
        absent_ = other.absent_;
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
    held_ = p.open_read(message_.folder, message_.name, st);
    if (held_ == kNoHandle) not_replaced(message_.path, status_text(st));
    FileIdentity now;
    if (!p.identity_of_open(held_, now, st)) not_replaced(message_.path, status_text(st));
    if (!now.same_file(read_)) not_replaced(message_.path, _("the file changed while telka ran; run telka again"));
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
    Platform& p = *platform_;
    Status st;
    std::string said;  // told at once: this runs while a failure unwinds
    {
        // A signal would remove the file by its number: held until it is gone. Where a number
        // may be given by the path, a signal leaves the file instead (create()), so the reading
        // of its content, as long as the file, does not hold up a Ctrl-C; only the removal
        // itself is held, so that what the signal says is true.
        std::optional<SignalsHeld> held;
        if (!network_) held.emplace(p);
        // a name said to be left is never removed, whatever number it shows
        Named named = left_said_ ? Named::other : still_named(p, h_, name_, st);
        // where a number may be given by the path, only the content tells that it is this run's
        if (named == Named::yes && network_) named = same_content(p, h_, name_, st);
        if (!held) held.emplace(p);
        if (named == Named::yes) {
            if (!p.remove_open(h_, name_.folder, name_.name, st) && st.code != Status::not_found)
                said = format(_("%s: cannot remove the work file: %s\n"), {name_.path, status_text(st)});
        } else {
            // whatever has the name now is not this run's to remove
            Status ignored;
            p.close(h_, ignored);
            if (named == Named::other && !left_said_)
                said = format(_("%s: %s\n"), {name_.path, not_confirmed(name_.path)});
            if (named == Named::unknown)
                said = format(_("%s: the work file is left in place, as telka could not check that it was "
                                "its own (%s); look at it and remove it\n"),
                              {name_.path, status_text(st)});
        }
        p.keep_on_signal(h_);
    }
    h_ = kNoHandle;
    if (!said.empty()) {
        if (said.back() == '\n') said.pop_back();
        warnings_->add({Warning::file, 0, std::move(said)});
    }
}

// Anything that begin() judged, or the text that was read, is changed: an editor's save, an
// append, a new hard link, a chmod or a chattr since then.
bool WorkFile::unchanged(const FileIdentity& now) const {
    return now.same_content(read_) && now.nlink == checked_.nlink && now.mode == checked_.mode &&
           now.read_only == checked_.read_only;
}

// After the rename: what the message file's name has, if it is not the file written (by its
// number, or where numbers may be given by the path, by its content `written`), told; else empty.
// A name that cannot be looked at now is taken to be right: the rename was the file's own.
std::string WorkFile::renamed_in_place(Platform& p, const Digest& written) {
    if (p.renames_by_handle()) return {};
    Status st;
    FileIdentity held, named;
    if (!p.identity_of_name(message_.folder, message_.name, named, st)) return {};
    bool ours;
    if (network_) {
        Digest now;
        if (!digest_of(p, message_, now, st)) return {};
        ours = now == written;
    } else {
        if (!p.identity_of_open(h_, held, st)) return {};
        ours = held.same_file(named);
    }
    if (ours) return {};
    return format(_("%s: another file was put at %s just before the rename, and was renamed in its place: %s now holds "
                    "that file (%s bytes, owned by %s), and neither its old text nor the new one; telka's new text "
                    "may be elsewhere in the folder, under another name: look at the folder\n"),
                  {message_.path, name_.path, message_.path, std::to_string(named.size), p.user_name(named.uid)});
}

// The last look: an editor's save or an append since the scan would be lost. Where the times
// are whole seconds, a same-size edit within the second keeps them, and on a network file system
// a cached size hides an append made elsewhere: there the bytes tell.
void WorkFile::still_as_read(const Digest& content) {
    Platform& p = *platform_;
    Status st;
    FileIdentity now;
    if (!p.identity_of_name(message_.folder, message_.name, now, st)) not_replaced(message_.path, status_text(st));
    if (!unchanged(now)) not_replaced(message_.path, _("the file changed while telka ran; run telka again"));
    if (read_.whole_second_times() || network_) {
        Digest again;
        if (!digest_of(p, message_, again, st))
            not_replaced(message_.path, format(_("cannot read it again: %s"), {status_text(st)}));
        if (!(again == content)) not_replaced(message_.path, _("the file changed while telka ran; run telka again"));
    }
}

bool WorkFile::drop_if_same(const Digest& content, const Digest& written) {
    if (!(written == content)) return false;
    // an edit since the scan is kept, but the run did not see it: said, as commit() says it
    still_as_read(content);
    remove();
    return true;
}

void WorkFile::commit(const Digest& content, CommitQueue* queue) {
    if (own_) return commit_own();
    std::vector<std::string> warnings;  // told once the new text is in place, and only then
    const FileIdentity now = last_look();
    keep_owner_group_and_mode(now, warnings);
    if (queue && queue->take(*this, content, warnings)) return;  // the rest once its sync is done
    make_durable();
    let_go();  // a rename that is not POSIX-like cannot replace a file that is open
    install(warnings, &content);
    synced(warnings);
    for (std::string& w : warnings) warnings_->add({Warning::file, 0, std::move(w)});
}

// The message file's name as it is before the new file takes the old one's owner and mode:
// anything that begin() judged, or the text that was read, changed since ends the run.
FileIdentity WorkFile::last_look() {
    Status st;
    FileIdentity now;
    if (!platform_->identity_of_name(message_.folder, message_.name, now, st)) not_replaced(message_.path, status_text(st));
    if (!unchanged(now)) not_replaced(message_.path, _("the file changed while telka ran; run telka again"));
    return now;
}

// Owner and group first (changing them clears the set-id bits), then the attributes, the
// mode last. A set-user-ID bit whose owner could not be kept is dropped; an attribute that
// could not be kept is a warning for after the rename, or refuses it.
void WorkFile::keep_owner_group_and_mode(const FileIdentity& now, std::vector<std::string>& warnings) {
    Platform& p = *platform_;
    const FolderName& message = message_;
    Status st;
    std::uint32_t mode = now.mode;
    FileIdentity mine;
    if (!p.identity_of_open(h_, mine, st)) fail(kExitFile, shown(name_.path) + ": " + status_text(st));
    bool group_kept = mine.gid == now.gid;
    if (mine.uid != now.uid) {
        if (!p.set_owner(h_, now.uid, now.gid, st)) {
            if (st.code != Status::not_permitted)
                fail(kExitFile, format(_("%s: cannot set the owner: %s"), {name_.path, status_text(st)}));
            mode &= ~kSetUid;
        } else {
            group_kept = true;
        }
    }
    if (!group_kept && !p.set_group(h_, now.gid, st)) {
        if (st.code != Status::not_permitted)
            fail(kExitFile, format(_("%s: cannot set the group: %s"), {name_.path, status_text(st)}));
        group_not_kept(p, message.path, now.gid, mine.gid);
    }
    std::vector<LostAttribute> lost;
    const bool copied = p.copy_attributes(message.folder, message.name, h_, lost, st);
    for (const LostAttribute& a : lost) {
        if (a.refused) not_replaced(message.path, lost_text(a));
        warnings.push_back(format(_("%s: %s"), {message.path, lost_text(a)}));
    }
    if (!copied) not_replaced(message.path, status_text(st));
    if (!p.set_mode(h_, mode, st))
        fail(kExitFile, format(_("%s: cannot set permissions: %s"), {name_.path, status_text(st)}));
}

// The complete work file on the disk, room not used given back.
void WorkFile::make_durable() {
    Platform& p = *platform_;
    Status st;
    if (reserved_) p.trim(h_);
    if (!p.sync(h_, st)) fail(kExitFile, format(_("%s: sync failed: %s"), {name_.path, status_text(st)}));
    // a file system that writes at the close says only there that the text did not arrive
    if (!p.flush_close(h_, st)) fail(kExitFile, format(_("%s: close failed: %s"), {name_.path, status_text(st)}));
}

// The work file's name is still the file written, as far as the numbers tell.
void WorkFile::still_ours_by_number() {
    Status st;
    Named named = still_named(*platform_, h_, name_, st);
    if (named == Named::no) not_replaced(message_.path, replaced_meanwhile(name_.path));
    if (named == Named::other) {
        left_said_ = true;
        not_replaced(message_.path, not_confirmed(name_.path));
    }
    if (named == Named::unknown)
        not_replaced(message_.path, format(_("cannot check that the work file %s is still telka's: %s"),
                                           {name_.path, status_text(st)}));
}

// The work file's name is still the file written; where a number may be given by the path, a
// file put at the name has the same one, so the bytes tell, and `written` gets them.
void WorkFile::still_ours(Digest& written) {
    Platform& p = *platform_;
    const FolderName& message = message_;
    Status st;
    still_ours_by_number();
    if (network_) {
        Digest named_now;
        if (!digest_of_open(p, h_, written, st) || !digest_of(p, name_, named_now, st))
            not_replaced(message.path, format(_("cannot read the work file %s again: %s"), {name_.path, status_text(st)}));
        if (!(written == named_now)) {
            left_said_ = true;
            not_replaced(message.path, not_confirmed(name_.path));
        }
    }
}

// The last steps: the message file still as read (with `content`; else its caller looked), the
// work file's name still the file written (still_ours), or another file is installed; then the
// rename, with the signals held, so that the work file's guard goes with its name. Where a signal
// leaves the work file, the reads of both files, as long as the files, let it through: it ends
// the run with the message file unchanged. The looks by number are then made again once held,
// as close to the rename as before.
void WorkFile::install(std::vector<std::string>& warnings, const Digest* content) {
    Platform& p = *platform_;
    const FolderName& message = message_;
    Status st;
    std::optional<SignalsHeld> held;
    if (!network_) held.emplace(p);
    if (content) still_as_read(*content);
    Digest written;
    still_ours(written);
    if (!held) {
        held.emplace(p);
        if (content) last_look();
        still_ours_by_number();
    }
    if (!p.rename_over(h_, message.folder, name_.name, message.name, st)) {
        // the rename may have been made, and only its answer lost
        if (st.code == Status::io)
            throw Fatal::file_failure(program_message(format(
                _("%s: the rename failed: %s; telka cannot tell whether it holds the old text or the new: look "
                  "at %s\n"),
                {message.path, status_text(st), message.path})));
        not_replaced(message.path, st.code == Status::unsupported
                                       ? format(_("this drive cannot rename an open file: %s"), {status_text(st)})
                                       : status_text(st));
    }
    p.keep_on_signal(h_);
    // the name is the message file's now: a signal would leave both as they are, and need not
    // wait for the reading below
    if (network_) held.reset();
    // A file put at the work file's name after the last look was renamed in its place: the
    // run says so rather than claim the new text is there.
    std::string put_there = renamed_in_place(p, written);
    if (!put_there.empty()) {
        p.close(h_, st);
        h_ = kNoHandle;
        throw Fatal::file_failure(program_message(std::move(put_there)));
    }
    // the lock goes with it; the text was flushed before, so a failure now loses nothing
    if (!p.close(h_, st))
        warnings.push_back(format(_("%s: close failed: %s (the new text is in place)"), {message.path, status_text(st)}));
    h_ = kNoHandle;
}

void WorkFile::synced(std::vector<std::string>& warnings) {
    Status st;
    if (!platform_->sync_folder(message_.folder, st)) warnings.push_back(folder_not_synced(message_, st));
}

std::string WorkFile::folder_not_synced(const FolderName& message, const Status& st) {
    std::string prefix = message.path.substr(0, message.path.size() - message.name.size());
    if (prefix.size() > 1 && (prefix.back() == '/' || prefix.back() == '\\')) prefix.pop_back();
    return format(_("%s: sync failed: %s (the new text is in place)"),
                  {prefix.empty() ? std::string(".") : prefix, status_text(st)});
}

void WorkFile::commit_own() {
    Platform& p = *platform_;
    std::vector<std::string> warnings;
    Status st;
    if (!p.sync(h_, st)) fail(kExitFile, format(_("%s: sync failed: %s"), {name_.path, status_text(st)}));
    if (!p.flush_close(h_, st)) fail(kExitFile, format(_("%s: close failed: %s"), {name_.path, status_text(st)}));
    {
        SignalsHeld held(p);
        // still what was read, or still nothing: a file put there meanwhile is not this run's
        FileIdentity now;
        const bool there = p.identity_of_name(message_.folder, message_.name, now, st);
        if (!there && st.code != Status::not_found) not_replaced(message_.path, status_text(st));
        if (there == absent_ || (there && !(now.same_content(read_) && now.nlink == read_.nlink)))
            not_replaced(message_.path, _("the file changed while telka ran; run telka again"));
        install(warnings);
    }
    synced(warnings);
    for (std::string& w : warnings) warnings_->add({Warning::file, 0, std::move(w)});
}

}  // namespace telka
