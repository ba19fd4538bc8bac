/*
 * Passes platform calls on to a base platform, first putting each through one gate that counts it,
 * logs it, tells the hook and decides whether it fails instead. An injected failure in a call that
 * reports a status normally returns before the base is reached; closing is the exception, since
 * the handle must still be given up. Successful opens record a path for the new handle, and later
 * calls look it up to say what they are made on. The counts, log and handle tables are shared
 * between threads under one mutex, which is not held while the base does its work.
 */
#include "system/testing/platform_fault.h"

namespace telka {

// The lock is held to the end, so counting, logging and the hook's verdict form one step and the
// log's order matches the counts. It has to be recursive: `name` usually leads to path_in or
// name_of, which lock it again on the same thread. While on_call waits, a call from another thread
// waits here too.
bool FaultPlatform::hit(const char* op, const std::function<std::string()>& name, Status& st) {
    const std::lock_guard<std::recursive_mutex> held(mutex_);
    auto it = calls.find(op);
    // Looked up before inserting, because a found op then needs no std::string made for its key.
    if (it == calls.end()) it = calls.emplace(op, 0).first;
    // Counted per op whatever the file, and also when the call then fails.
    const long n = ++it->second;
    auto from = fail_from_.find(op);
    // what the call is made on costs a string: made only where something asks for it
    std::string what;
    // A plain fail_at needs only the number, so it does not ask for the name.
    if (keep_log || on_call || (from != fail_from_.end() && !from->second.what.empty())) what = name();
    if (keep_log) log.push_back(what.empty() ? std::string(op) : std::string(op) + " " + what);
    bool fail = on_call && on_call(op, what, n);
    Status::Code code = Status::other;
    // Only the exact number matches: after fail_at("write", 3), writes 1 and 2 pass, 3 fails and 4
    // passes again. This is looked up after the hook has run, so a fault the hook sets for this
    // very call still counts.
    if (auto at = fail_at_.find(op); at != fail_at_.end() && at->second.first == n) {
        fail = true;
        code = at->second.second;
    }
    // n counts every call of the op, not only those made on `what`. With fail_from("write", 3,
    // "HOB.TMP"), a third write to another file passes, and a fourth to HOB.TMP fails. Where
    // fail_at matches as well, the code given here wins.
    if (from != fail_from_.end() && n >= from->second.n && (from->second.what.empty() || from->second.what == what)) {
        fail = true;
        code = from->second.code;
    }
    if (!fail) return false;
    ++failures;
    st.code = code;
    st.reason = code == Status::io ? std::string("Input/output error") : "injected failure of " + std::string(op);
    return true;
}

// The folder's prefix is joined to the name as it stands, so it must bring its own separator. An
// empty name yields the prefix alone, which is how the calls on a folder name it.
std::string FaultPlatform::path_in(Handle folder, const std::string& name) {
    if (folder == kCurrentFolder) return name;
    const std::lock_guard<std::recursive_mutex> held(mutex_);
    auto it = names_.find(folder);
    return (it == names_.end() ? std::string("?/") : it->second) + name;
}

// The standard handles are asked of the base first, as they were not opened here and have no entry
// in names_.
std::string FaultPlatform::name_of(Handle h) {
    if (h == base().standard(StdStream::out)) return "stdout";
    if (h == base().standard(StdStream::err)) return "stderr";
    if (h == base().standard(StdStream::in)) return "stdin";
    const std::lock_guard<std::recursive_mutex> held(mutex_);
    auto it = names_.find(h);
    return it == names_.end() ? std::string("?") : it->second;
}

// Every open passes its result through here; a failed one leaves no entry. Assigning replaces
// whatever an earlier handle of the same value left behind.
Handle FaultPlatform::opened(Handle h, std::string path) {
    if (h != kNoHandle) {
        const std::lock_guard<std::recursive_mutex> held(mutex_);
        names_[h] = std::move(path);
    }
    return h;
}

void FaultPlatform::closed(Handle h) {
    const std::lock_guard<std::recursive_mutex> held(mutex_);
    names_.erase(h);
    read_.erase(h);
}

Handle FaultPlatform::open_folder(const std::string& prefix, Status& st) {
    if (hit("open_folder", [&] { return prefix; }, st)) return kNoHandle;
    return opened(PlatformWrapper::open_folder(prefix, st), prefix);
}

Handle FaultPlatform::open_read(Handle folder, const std::string& name, Status& st) {
    if (hit("open_read", [&] { return path_in(folder, name); }, st)) return kNoHandle;
    return opened(PlatformWrapper::open_read(folder, name, st), path_in(folder, name));
}

long long FaultPlatform::read(Handle h, char* buf, std::size_t n, Status& st) {
    if (hit("read", [&] { return name_of(h); }, st)) return -1;
    if (read_size && n > read_size) n = read_size;
    // Bytes are counted only while end_early is set; what was read before that does not count
    // towards it.
    if (!end_early) return PlatformWrapper::read(h, buf, n, st);
    std::uint64_t done;
    {
        const std::lock_guard<std::recursive_mutex> held(mutex_);
        done = read_[h];
    }
    // An early end looks like an ordinary end of file: 0, with st left alone. With end_early 10
    // and read_size 4, a long file gives 4, 4 and 2 bytes, then 0. The check also keeps the
    // subtraction below from wrapping.
    if (done >= end_early) return 0;
    if (n > end_early - done) n = static_cast<std::size_t>(end_early - done);
    const long long got = PlatformWrapper::read(h, buf, n, st);
    if (got > 0) {
        const std::lock_guard<std::recursive_mutex> held(mutex_);
        read_[h] += static_cast<std::uint64_t>(got);
    }
    return got;
}

long long FaultPlatform::read_at(Handle h, char* buf, std::size_t n, std::uint64_t offset, Status& st) {
    if (hit("read_at", [&] { return name_of(h); }, st)) return -1;
    return PlatformWrapper::read_at(h, buf, read_size && n > read_size ? read_size : n, offset, st);
}

bool FaultPlatform::rewind(Handle h, Status& st) {
    if (hit("rewind", [&] { return name_of(h); }, st)) return false;
    {
        const std::lock_guard<std::recursive_mutex> held(mutex_);
        // Back at the start, the handle may again give end_early bytes.
        read_.erase(h);
    }
    return PlatformWrapper::rewind(h, st);
}

// The && stops at an injected failure, so the base never sees the call and `id` stays as it was.
// The other one-line calls work alike.
bool FaultPlatform::identity_of_open(Handle h, FileIdentity& id, Status& st) {
    return !hit("identity_of_open", [&] { return name_of(h); }, st) && PlatformWrapper::identity_of_open(h, id, st);
}

Handle FaultPlatform::create_new(Handle folder, const std::string& name, Status& st) {
    const std::string path = path_in(folder, name);
    if (hit("create_new", [&] { return path; }, st)) return kNoHandle;
    return opened(PlatformWrapper::create_new(folder, name, st), path);
}

Handle FaultPlatform::open_to_lock(Handle folder, const std::string& name, Status& st) {
    const std::string path = path_in(folder, name);
    if (hit("open_to_lock", [&] { return path; }, st)) return kNoHandle;
    return opened(PlatformWrapper::open_to_lock(folder, name, st), path);
}

bool FaultPlatform::try_lock(Handle h, Status& st) { return !hit("try_lock", [&] { return name_of(h); }, st) && PlatformWrapper::try_lock(h, st); }

bool FaultPlatform::write(Handle h, const char* data, std::size_t n, Status& st) {
    return !hit("write", [&] { return name_of(h); }, st) && PlatformWrapper::write(h, data, n, st);
}

// A hint that fails is one not given.
void FaultPlatform::write_behind(Handle h, std::uint64_t from, std::uint64_t length) {
    if (!hit("write_behind", [&] { return name_of(h); })) PlatformWrapper::write_behind(h, from, length);
}

void FaultPlatform::reserve(Handle h, std::uint64_t bytes) {
    if (!hit("reserve", [&] { return name_of(h); })) PlatformWrapper::reserve(h, bytes);
}

void FaultPlatform::trim(Handle h) {
    if (!hit("trim", [&] { return name_of(h); })) PlatformWrapper::trim(h);
}

void FaultPlatform::drop_cached(Handle h, std::uint64_t from, std::uint64_t length) {
    if (!hit("drop_cached", [&] { return name_of(h); })) PlatformWrapper::drop_cached(h, from, length);
}

bool FaultPlatform::sync(Handle h, Status& st) { return !hit("sync", [&] { return name_of(h); }, st) && PlatformWrapper::sync(h, st); }

// A close that fails still lets the handle go, as close(2) does.
bool FaultPlatform::close(Handle h, Status& st) {
    const bool fail = hit("close", [&] { return name_of(h); }, st);
    // Forgotten before the real close: once that is done, another thread may open a file and get
    // the same handle value, and its new entry would be erased instead.
    closed(h);
    Status ignored;
    // The base's close stands first so that it runs even when a failure is injected; its own
    // status then goes to `ignored`, keeping the injected one in st.
    return PlatformWrapper::close(h, fail ? ignored : st) && !fail;
}

bool FaultPlatform::flush_close(Handle h, Status& st) {
    return !hit("flush_close", [&] { return name_of(h); }, st) && PlatformWrapper::flush_close(h, st);
}

bool FaultPlatform::drop_inherited_acl(Handle h, Status& st) {
    return !hit("drop_inherited_acl", [&] { return name_of(h); }, st) && PlatformWrapper::drop_inherited_acl(h, st);
}

bool FaultPlatform::identity_of_name(Handle folder, const std::string& name, FileIdentity& id, Status& st) {
    return !hit("identity_of_name", [&] { return path_in(folder, name); }, st) && PlatformWrapper::identity_of_name(folder, name, id, st);
}

// The file is closed whether or not its removal fails.
bool FaultPlatform::remove_open(Handle h, Handle folder, const std::string& name, Status& st) {
    const bool fail = hit("remove_open", [&] { return path_in(folder, name); }, st);
    closed(h);
    if (!fail) return PlatformWrapper::remove_open(h, folder, name, st);
    Status ignored;
    // Only the handle is given up; the file keeps its name, as after a removal that failed.
    PlatformWrapper::close(h, ignored);
    return false;
}

bool FaultPlatform::rename_over(Handle h, Handle folder, const std::string& from, const std::string& to, Status& st) {
    // Both paths form one string, so a fail_from aimed at a rename must give both, as in "HOB.TMP
    // HOB.TXT".
    return !hit("rename_over", [&] { return path_in(folder, from) + " " + path_in(folder, to); }, st) &&
           PlatformWrapper::rename_over(h, folder, from, to, st);
}

bool FaultPlatform::may_write(Handle folder, const std::string& name, Status& st) {
    return !hit("may_write", [&] { return path_in(folder, name); }, st) && PlatformWrapper::may_write(folder, name, st);
}

bool FaultPlatform::list_folder(Handle folder, std::vector<std::string>& names, Status& st) {
    return !hit("list_folder", [&] { return path_in(folder, ""); }, st) && PlatformWrapper::list_folder(folder, names, st);
}

bool FaultPlatform::sync_folder(Handle folder, Status& st) {
    return !hit("sync_folder", [&] {
        std::string prefix = path_in(folder, "");
        // The current folder has an empty prefix; "." lets the log and a fail_from name it.
        return prefix.empty() ? std::string(".") : prefix;
    }, st) && PlatformWrapper::sync_folder(folder, st);
}

Handle FaultPlatform::hold_folder(Handle folder, Status& st) {
    if (hit("hold_folder", [&] { return path_in(folder, ""); }, st)) return kNoHandle;
    // The new handle gets the same prefix, so names made through it read as they do through
    // `folder`.
    return opened(PlatformWrapper::hold_folder(folder, st), path_in(folder, ""));
}

bool FaultPlatform::set_owner(Handle h, std::uint32_t uid, std::uint32_t gid, Status& st) {
    return !hit("set_owner", [&] { return name_of(h); }, st) && PlatformWrapper::set_owner(h, uid, gid, st);
}

bool FaultPlatform::set_group(Handle h, std::uint32_t gid, Status& st) {
    return !hit("set_group", [&] { return name_of(h); }, st) && PlatformWrapper::set_group(h, gid, st);
}

bool FaultPlatform::copy_attributes(Handle folder, const std::string& from, Handle to,
                                    std::vector<LostAttribute>& lost, Status& st) {
    return !hit("copy_attributes", [&] { return path_in(folder, from) + " " + name_of(to); }, st) &&
           PlatformWrapper::copy_attributes(folder, from, to, lost, st);
}

bool FaultPlatform::set_mode(Handle h, std::uint32_t mode, Status& st) {
    return !hit("set_mode", [&] { return name_of(h); }, st) && PlatformWrapper::set_mode(h, mode, st);
}

// The calls below cannot fail; they are recorded, and the hook may pause at them.
void FaultPlatform::remove_on_signal(Handle folder, const std::string& name, Handle h) {
    // The verdict is dropped: the call goes on to the base even where a fault was set for it.
    hit("remove_on_signal", [&] { return path_in(folder, name); });
    PlatformWrapper::remove_on_signal(folder, name, h);
}

void FaultPlatform::keep_on_signal(Handle h) {
    hit("keep_on_signal", [&] { return ""; });
    PlatformWrapper::keep_on_signal(h);
}

void FaultPlatform::leave_on_signal(Handle h, const std::string& said) {
    hit("leave_on_signal", [&] { return ""; });
    PlatformWrapper::leave_on_signal(h, said);
}

void FaultPlatform::hold_signals(bool hold) {
    hit("hold_signals", [&] { return hold ? "on" : "off"; });
    PlatformWrapper::hold_signals(hold);
}

// A thread that cannot be started leaves the work on the caller's thread.
std::unique_ptr<Thread> FaultPlatform::start_thread(std::function<void()> job) {
    if (hit("start_thread", [&] { return ""; })) return nullptr;
    return PlatformWrapper::start_thread(std::move(job));
}

void FaultPlatform::local_time(int& hour, int& minute, int& second) {
    hit("local_time", [&] { return ""; });
    PlatformWrapper::local_time(hour, minute, second);
}

}  // namespace telka
