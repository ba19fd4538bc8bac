// The one interface to the operating system: files and folders, locks, ownership and
// attributes, the console, signals and the clock. POSIX and Win32 implementations are picked at
// build time (system/posix/, system/win32/); MemoryPlatform serves tests and fuzzing.
// Nothing outside these files includes a system header.
//
// Threads: every call comes from the program's own thread, except these, which the worker
// threads of the line reader and writer make on a file handed to them, while the program's
// thread makes no call on that file: read() and drop_cached() (the reads ahead of a message
// file), write() and write_behind() (the writes behind of a work file), and sync() on a work
// file (its syncs behind, on a thread of their own while the writes go on, where
// syncs_beside_writes()), and sync() of a complete work file and sync_folder() of a folder
// held by hold_folder() (a run's commits in flight). An implementation keeps them free of
// shared state, or guards it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace telka {

// What a file is: enough to tell that it is still the same, unchanged.
struct FileIdentity {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    std::uint64_t size = 0;
    std::int64_t mtime_sec = 0;
    std::int64_t mtime_nsec = 0;
    std::int64_t ctime_sec = 0;  // the status change, which no user can set back (0 where unknown)
    std::int64_t ctime_nsec = 0;
    std::uint64_t nlink = 0;
    std::uint32_t mode = 0;  // permission bits (07777)
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    bool symlink = false;
    bool folder = false;
    bool regular = false;
    bool read_only = false;  // no write permission bit, or a read-only attribute

    bool same_file(const FileIdentity& o) const { return dev == o.dev && ino == o.ino; }
    bool same_content(const FileIdentity& o) const {
        return same_file(o) && size == o.size && mtime_sec == o.mtime_sec && mtime_nsec == o.mtime_nsec &&
               ctime_sec == o.ctime_sec && ctime_nsec == o.ctime_nsec;
    }
    // Time stamps without a sub-second part (FAT, exFAT, ext4 with small inodes, some network
    // file systems): an edit within the same second keeps them, and only the content tells.
    bool whole_second_times() const { return mtime_nsec == 0 && ctime_nsec == 0; }
};

// The outcome of a call: what went wrong, in the system's words, and the kind that callers act on.
// A kind that is telka's finding rather than the system's comes without words: status_text()
// (status_text.h) gives them.
struct Status {
    // fixed: immutable or append-only; io: an input/output error, after which the call may or
    // may not have taken effect (a network file system whose reply was lost); is_folder and
    // not_regular: a name to be read as a file that is a folder, or a device, FIFO or socket;
    // unsupported: a step the file system cannot take (renaming an open file)
    enum Code { ok, not_found, exists, busy, not_permitted, fixed, io, is_folder, not_regular, unsupported, other };
    Status() = default;
    Status(Code c, std::string why) : code(c), reason(std::move(why)) {}

    Code code = ok;
    std::string reason;
    // Of a file that other programs hold open (a sharing violation on Windows), where the
    // system was asked who: their names, "name (process id)"; empty where it does not say.
    std::optional<std::vector<std::string>> holders;
    explicit operator bool() const { return code == ok; }
};

// What copy_attributes() could not give a file's replacement: the system's reason, and which
// part it was. lost_text() (status_text.h) words it.
struct LostAttribute {
    // attributes: the extended attributes as a whole; attribute: the one named; owner: the
    // account named (Windows); group, permissions, auditing: those of its security descriptor;
    // streams: the alternate data streams as a whole, stream: the one named; basic_info: the
    // attributes and creation time, compression, encryption (Windows)
    enum Part {
        attributes, attribute, owner, group, permissions, auditing,
        streams, stream, basic_info, compression, encryption
    };
    Part part = attributes;
    std::string name;
    Status why;
    // without it the file is not replaced: told as the reason, not as a warning
    bool refused = false;
};

class Encoding;

using Handle = int;  // an open file; -1: none
inline constexpr Handle kNoHandle = -1;
// As the folder of a name-based call: the name is taken as it stands, from the current folder.
inline constexpr Handle kCurrentFolder = -100;

enum class StdStream { in, out, err };

inline constexpr int kNoWatch = -1;  // of Platform::watch_names
inline constexpr std::size_t kGuardedFiles = 18;  // of Platform::remove_on_signal

// A thread started by Platform::start_thread; destroying it waits for its job to return.
class Thread {
public:
    virtual ~Thread() = default;
};

class Platform {
public:
    virtual ~Platform() = default;

    // The folder that names beginning with `prefix` are in (the part of a path before
    // name_offset(); empty: the current folder), held open so that every later call of the run
    // is made in it, whatever is renamed meanwhile.
    virtual Handle open_folder(const std::string& prefix, Status& st) = 0;
    // Where the last component of a path begins: the path up to it is a folder's prefix.
    virtual std::size_t name_offset(const std::string& path) = 0;

    // Every `name` below is in `folder`, a handle from open_folder() or kCurrentFolder.

    // An existing regular file, for reading; a folder, device, socket or FIFO is refused.
    virtual Handle open_read(Handle folder, const std::string& name, Status& st) = 0;
    // Up to n bytes; 0 at the end; -1 on an error.
    virtual long long read(Handle h, char* buf, std::size_t n, Status& st) = 0;
    virtual long long read_at(Handle h, char* buf, std::size_t n, std::uint64_t offset, Status& st) = 0;
    // Puts read() of the open file back at its start, for another pass over the file it is.
    virtual bool rewind(Handle h, Status& st) = 0;
    virtual bool identity_of_open(Handle h, FileIdentity& id, Status& st) = 0;

    // A new file, private to its owner, failing (exists) if the name is taken by anything, a
    // link included. While it is open it can be locked against other runs.
    virtual Handle create_new(Handle folder, const std::string& name, Status& st) = 0;
    // An existing file (never through a link), to see by its lock whether a live run holds it.
    virtual Handle open_to_lock(Handle folder, const std::string& name, Status& st) = 0;
    // Takes the run's exclusive lock; busy when another live process holds it.
    virtual bool try_lock(Handle h, Status& st) = 0;
    // All n bytes, or false.
    virtual bool write(Handle h, const char* data, std::size_t n, Status& st) = 0;
    // Starts the bytes written so far on their way to the disk (nothing where there is no way).
    virtual void write_behind(Handle h, std::uint64_t from, std::uint64_t length) = 0;
    // Reserves room for about `bytes` on the disk without changing the file's size, so that
    // writing it allocates nothing; trim() gives back what was not used. Both are hints: a
    // file system without them just goes on.
    virtual void reserve(Handle h, std::uint64_t bytes) = 0;
    virtual void trim(Handle h) = 0;
    // A hint that the cached bytes of a file read so far will not be wanted again.
    virtual void drop_cached(Handle h, std::uint64_t from, std::uint64_t length) = 0;
    virtual bool sync(Handle h, Status& st) = 0;
    // Whether sync() of a file on one thread leaves write() of it on another going. Where it
    // would hold them up, a file is synced only when its writes are done.
    virtual bool syncs_beside_writes() = 0;
    virtual bool close(Handle h, Status& st) = 0;
    // Reports a write error that the file system keeps for the close (network and FUSE file
    // systems flush there, and may not implement sync) by closing a duplicate of `h`, which
    // stays open and locked. Where a close tells nothing that sync did not, true.
    virtual bool flush_close(Handle, Status&) { return true; }
    virtual Handle standard(StdStream s) = 0;
    // True when the stream is a terminal (a console window), which a person reads.
    virtual bool is_terminal(StdStream) { return false; }
    // True where a name's characters that Shift-JIS cannot hold come as escapes in it
    // (unicode_names.h): Windows, whose names are UTF-16.
    virtual bool names_escape_unicode() const { return false; }

    // What has the name (a link itself, not its target).
    virtual bool identity_of_name(Handle folder, const std::string& name, FileIdentity& id, Status& st) = 0;
    // Removes the file `h` that this run holds open (and locked) under `name`, and closes it.
    // The caller has made sure that the name is still the file's.
    virtual bool remove_open(Handle h, Handle folder, const std::string& name, Status& st) = 0;
    // Renames the open file `h`, named `from`, over `to` in one step; unsupported where the file
    // system cannot rename a file that is open.
    virtual bool rename_over(Handle h, Handle folder, const std::string& from, const std::string& to, Status& st) = 0;
    // True where rename_over() renames the open file `h` itself, by its handle (Windows): then
    // nothing put at `from` meanwhile can take its place. By name (POSIX), another file can.
    virtual bool renames_by_handle() const { return false; }
    // True unless the user may not write the file: then not_permitted (permissions, a read-only
    // file system) or fixed (immutable or append-only). A file whose permission cannot be asked
    // counts as writable.
    virtual bool may_write(Handle folder, const std::string& name, Status& st) = 0;
    // The names in a folder; false when it cannot be read.
    virtual bool list_folder(Handle folder, std::vector<std::string>& names, Status& st) = 0;
    virtual bool sync_folder(Handle folder, Status& st) = 0;
    // Another handle to the open folder `folder`, for calls made after that one is closed (a
    // file's rename and the folder's sync, done once later files are under way); kNoHandle
    // where the platform gives none: then each file is done before the next.
    virtual Handle hold_folder(Handle, Status& st) {
        st = {Status::unsupported, ""};
        return kNoHandle;
    }
    // From now on the names made, removed or renamed in the open folder are noted, whatever
    // handle reaches it later: a watch, or kNoWatch where the system cannot keep one.
    virtual int watch_names(Handle) { return kNoWatch; }
    // The names noted since the watch began or since the last call; false when the system lost
    // count, or the folder itself went or moved: then anything may have changed.
    virtual bool names_touched(int, std::vector<std::string>&) { return false; }
    virtual void unwatch(int) {}
    // True where the folder's file system may give a file's number by its path and keep a
    // file's size in a cache (FUSE, NFS, SMB, 9p and the like): there only the content tells
    // that a file is still the one written or read.
    virtual bool network_file_system(Handle) { return false; }

    // Of a file being written: not_permitted when the user may not give it away.
    virtual bool set_owner(Handle h, std::uint32_t uid, std::uint32_t gid, Status& st) = 0;
    virtual bool set_group(Handle h, std::uint32_t gid, Status& st) = 0;
    // Copies the extended attributes (ACLs among them) of `from`, or on Windows its alternate
    // data streams, attributes, creation time and security descriptor. What is lost goes to
    // `lost`; false when the replacement must not go on: a loss in `lost` that is refused, or
    // what st says.
    virtual bool copy_attributes(Handle folder, const std::string& from, Handle to, std::vector<LostAttribute>& lost,
                                 Status& st) = 0;
    // Of a new file: removes the access ACL that it took from its folder's default ACL, so that
    // its permissions are its mode bits alone until copy_attributes() gives it the old file's.
    // True where it has none, or the system has no such thing.
    virtual bool drop_inherited_acl(Handle, Status&) { return true; }
    // The login name of a user, or "user N" where there is none.
    virtual std::string user_name(std::uint32_t uid) = 0;
    // The name of a group, or "group N" where there is none.
    virtual std::string group_name(std::uint32_t gid) = 0;
    // The user the run acts as (the effective user), whose files a folder's files are judged
    // against; none where files are not owned by numbers (Windows, whose folders' rights are ACLs).
    virtual std::optional<std::uint32_t> running_user() = 0;
    virtual bool set_mode(Handle h, std::uint32_t mode, Status& st) = 0;

    // From now on a signal that ends the process removes the open file `h` first (a work file
    // of the run's), under `name` and only while that name is still the file's; keep_on_signal(h)
    // ends that, once the file is gone or in its place. kGuardedFiles at most are guarded at
    // once: the work files of the message files in flight and that of the decks kept beside
    // TELKA.CFG (two, where hold_folder() gives no handle: the run has one file in flight).
    virtual void remove_on_signal(Handle folder, const std::string& name, Handle h) = 0;
    virtual void keep_on_signal(Handle h) = 0;
    // Where numbers may be given by the path (network_file_system), nothing that a signal's
    // handler can do proves that the name is still the file `h` guarded so: there a signal leaves
    // it, and writes `said` (a whole message, its line end included) to standard error instead.
    // Windows removes the handle itself, whatever has the name, and needs none of it.
    virtual void leave_on_signal(Handle h, const std::string& said) {
        (void)h;
        (void)said;
    }
    // Holds back the signals that end the process (nested calls count).
    virtual void hold_signals(bool hold) = 0;
    // Runs `job` on a thread of its own, to which no signal is delivered: the caller's thread
    // takes them all, so its handlers and held sections stay in charge. Null where the platform
    // keeps to one thread (in memory, so that "the Nth call" stays the Nth), or has none to give.
    virtual std::unique_ptr<Thread> start_thread(std::function<void()> job) = 0;

    virtual void local_time(int& hour, int& minute, int& second) = 0;

    // The converters between Shift-JIS and UTF-8, which the platform owns.
    virtual Encoding& encoding() = 0;
};

// The platform the program runs on.
Platform& system_platform();

// Opens /dev/null (on Windows NUL) on each of the standard descriptors that is closed, so that
// no file the run opens later takes its place and receives what is meant for the console. For
// the program's entry, before anything else is opened. Tells whether standard output was one.
bool open_missing_standard_streams();

// The catalogue of telka's messages in the user's language: GNU gettext's on POSIX (LANGUAGE,
// LC_ALL, LC_MESSAGES, LANG), on Windows the same variables or else the user's UI language.
// The texts are UTF-8, or the English text itself where there is no translation; the system's
// own error texts come in the console's encoding.
void catalogue_open(bool console_utf8);
const char* catalogue_text(const char* msgid);
const char* catalogue_plural(const char* singular, const char* plural, unsigned long n);

}  // namespace telka
