/*
 * Keeps a small file system in maps: a path leads to a shared File, and a handle is an index into
 * a table of Open records that point at such a File. A call turns folder and name into one path
 * string, finds the File, and then works through the handle. As names and handles share the File,
 * removing, renaming or replacing a name leaves open handles on the old contents. Time is a
 * counter that steps with changes, so runs repeat. The mutex is recursive because some locked
 * calls use others, as remove_open does with remove and close.
 */
#include "system/testing/platform_memory.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "system/system_encoding.h"

namespace telka {

namespace {

// The result is always false, so a bool method can fail with "return set(...)"; methods that give
// a handle put ", kNoHandle" after it, and the comma drops the false.
bool set(Status& st, Status::Code code, std::string reason) {
    st.code = code;
    st.reason = std::move(reason);
    return false;
}

}  // namespace

// The first three slots must be the standard streams in this order, since standard() hands out 0,
// 1 and 2 and write() tells output from error by the number.
MemoryPlatform::MemoryPlatform() : encoding_(system_encoding()) {
    for (int i = 0; i < 3; ++i) {
        Open o;
        o.std_stream = true;
        o.writing = i > 0;
        handles_.push_back(std::make_unique<Open>(std::move(o)));
    }
}

// Puts a new File under the path even where one exists: the number and times are fresh, while hard
// links and open handles to the earlier File keep that one.
void MemoryPlatform::put(const std::string& path, std::string bytes, std::uint32_t mode) {
    auto f = std::make_shared<File>();
    f->bytes = std::move(bytes);
    f->mode = mode;
    f->uid = f->gid = uid;
    f->ino = next_ino_++;
    f->mtime = f->ctime = clock_++;
    files_[path] = f;
}

void MemoryPlatform::put_folder(const std::string& path) {
    put(path, "", 0755);
    files_[path]->folder = true;
}

void MemoryPlatform::put_link(const std::string& path, const std::string& target) {
    put(path, "", 0777);
    files_[path]->link_target = target;
}

// Both names share one File, so a write through either shows in both and identity_of counts two
// links. An unknown `existing` makes at() throw before the new name is entered, as the right side
// of an assignment is evaluated first.
void MemoryPlatform::link(const std::string& existing, const std::string& path) { files_[path] = files_.at(existing); }

std::vector<std::string> MemoryPlatform::paths() const {
    std::vector<std::string> p;
    for (const auto& [path, file] : files_) p.push_back(path);
    return p;
}

// Closed handles leave a null slot behind, which is skipped; folders held open count like files.
std::size_t MemoryPlatform::open_handles() const {
    std::size_t n = 0;
    for (const auto& h : handles_) n += h && !h->std_stream;
    return n;
}

namespace {

// A worker thread for the reads ahead and writes behind, where a test asks for them.
class MemoryThread final : public Thread {
public:
    explicit MemoryThread(std::function<void()> job) : thread_(std::move(job)) {}
    // Waits for the job to end. Don't destroy the thread while holding the platform's mutex: a job
    // that calls the platform would wait for the mutex, and this join for the job.
    ~MemoryThread() override { thread_.join(); }

private:
    std::thread thread_;
};

}  // namespace

std::unique_ptr<Thread> MemoryPlatform::start_thread(std::function<void()> job) {
    {
        // The lock covers only the look at the flag and is released before the thread is made.
        const auto held = hold();
        if (!threads) return nullptr;
    }
    return std::make_unique<MemoryThread>(std::move(job));
}

// Gives null and fills the status for a number out of range or already closed. The sign is tested
// before the cast, which would turn a negative number into a huge index.
MemoryPlatform::Open* MemoryPlatform::handle(Handle h, Status& st) {
    if (h < 0 || static_cast<std::size_t>(h) >= handles_.size() || !handles_[static_cast<std::size_t>(h)]) {
        set(st, Status::other, "bad handle");
        return nullptr;
    }
    return handles_[static_cast<std::size_t>(h)].get();
}

Handle MemoryPlatform::add(Open open) {
    // Slots are appended and not reused, so a closed handle's number stays bad instead of meaning
    // a later file. The Open is on the heap, so pointers from handle() outlast growth of the
    // vector.
    handles_.push_back(std::make_unique<Open>(std::move(open)));
    return static_cast<Handle>(handles_.size() - 1);
}

FileIdentity MemoryPlatform::identity_of(const File& f) const {
    FileIdentity id;
    id.dev = 1;
    id.ino = f.ino;
    id.size = f.bytes.size();
    id.mtime_sec = f.mtime;
    id.ctime_sec = f.ctime;
    // With whole_second_times off the sub-second part is a constant 1; what tells two writes apart
    // is the clock, which goes into the seconds.
    id.mtime_nsec = id.ctime_nsec = whole_second_times ? 0 : 1;
    id.mode = f.mode;
    id.uid = f.uid;
    id.gid = f.gid;
    id.symlink = !f.link_target.empty();
    id.folder = f.folder;
    id.regular = !id.symlink && !f.folder;
    // Read-only means that no write bit is set for owner, group or others: 0444 is, 0644 is not,
    // as 0644 & 0222 leaves 0200.
    id.read_only = (f.mode & 0222) == 0;
    // The link count is the number of paths that lead to this very File, so a file removed while
    // open has 0.
    for (const auto& [path, file] : files_) id.nlink += file.get() == &f;
    return id;
}

// The prefix and name are joined as they are, so a folder's prefix must bring its own slash:
// "msgs/" and "TELKA.CFG" give "msgs/TELKA.CFG".
std::string MemoryPlatform::path_in(Handle folder, const std::string& name) {
    if (folder == kCurrentFolder) return name;
    Status st;
    Open* o = handle(folder, st);
    // The literal is in two pieces because a hex escape takes in all the hex digits after it, and
    // "bad" begins with three.
    return o && o->folder ? o->path + name : "\x01" "bad folder/" + name;
}

// Doesn't look whether the folder exists. The record has a prefix but no File, so such a handle
// serves to resolve names, not to read or write.
Handle MemoryPlatform::open_folder(const std::string& prefix, Status&) {
    const auto held = hold();
    Open o;
    o.path = prefix;
    o.folder = true;
    return add(std::move(o));
}

// For "msgs/TELKA.CFG" the slash is at 4 and the name starts at 5; without a slash the whole path
// is the name.
std::size_t MemoryPlatform::name_offset(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

Handle MemoryPlatform::open_read(Handle folder, const std::string& name, Status& st) {
    const auto held = hold();
    const std::string path = path_in(folder, name);
    // Links are followed by looking up the target as a full path, not relative to the link's
    // folder: "msgs/a" pointing to "b" leads to "b", not "msgs/b". A target that doesn't exist
    // ends as not_found.
    auto it = files_.find(path);
    while (it != files_.end() && !it->second->link_target.empty()) it = files_.find(it->second->link_target);
    if (it == files_.end()) return set(st, Status::not_found, "No such file or directory"), kNoHandle;
    if (it->second->folder) return set(st, Status::is_folder, ""), kNoHandle;
    return add({it->second, path, 0, false, false});
}

long long MemoryPlatform::read(Handle h, char* buf, std::size_t n, Status& st) {
    const auto held = hold();
    Open* o = handle(h, st);
    if (!o) return -1;
    if (o->std_stream) return 0;  // telka reads no standard input
    const std::string& bytes = o->file->bytes;
    const std::size_t size = bytes.size();
    // A position at or past the end gives 0, which is end of file; testing it first keeps the
    // subtraction from wrapping. With 10 bytes, position 8 and n = 4, two bytes are read, and the
    // next call gives 0.
    std::size_t k = o->pos >= size ? 0 : std::min<std::size_t>(n, size - o->pos);
    if (k) std::memcpy(buf, bytes.data() + o->pos, k);
    o->pos += k;
    return static_cast<long long>(k);
}

// Reads like read() but from the given offset, and leaves the handle's own position alone.
long long MemoryPlatform::read_at(Handle h, char* buf, std::size_t n, std::uint64_t offset, Status& st) {
    const auto held = hold();
    Open* o = handle(h, st);
    if (!o) return -1;
    const std::string& bytes = o->file->bytes;
    std::size_t k = offset >= bytes.size() ? 0 : std::min<std::size_t>(n, bytes.size() - offset);
    if (k) std::memcpy(buf, bytes.data() + offset, k);
    return static_cast<long long>(k);
}

bool MemoryPlatform::rewind(Handle h, Status& st) {
    const auto held = hold();
    Open* o = handle(h, st);
    if (!o) return false;
    o->pos = 0;
    return true;
}

bool MemoryPlatform::identity_of_open(Handle h, FileIdentity& id, Status& st) {
    const auto held = hold();
    Open* o = handle(h, st);
    if (!o) return false;
    // Tested before the missing File, because a standard stream has none either and would be
    // reported as a folder.
    if (o->std_stream) return set(st, Status::other, "a console");
    // its folders are names only, with no times that would tell a change
    if (!o->file) return set(st, Status::unsupported, "a folder");
    id = identity_of(*o->file);
    return true;
}

Handle MemoryPlatform::create_new(Handle folder, const std::string& name, Status& st) {
    const auto held = hold();
    const std::string path = path_in(folder, name);
    // Any entry counts, links and folders too. The test must come before put(), which would
    // replace the entry.
    if (files_.count(path)) return set(st, Status::exists, "File exists"), kNoHandle;
    put(path, "", 0600);
    if (new_file_group) files_[path]->gid = *new_file_group;
    return add({files_[path], path, 0, true, false});
}

// Unlike open_read, a symbolic link is refused instead of followed, so the lock is on the file of
// that very name.
Handle MemoryPlatform::open_to_lock(Handle folder, const std::string& name, Status& st) {
    const auto held = hold();
    const std::string path = path_in(folder, name);
    auto it = files_.find(path);
    if (it == files_.end()) return set(st, Status::not_found, "No such file or directory"), kNoHandle;
    if (!it->second->link_target.empty()) return set(st, Status::other, "Too many levels of symbolic links"), kNoHandle;
    return add({it->second, path, 0, false, false});
}

// Never waits: a lock held by another handle gives busy at once, and a repeat by the holder
// succeeds. Locks belong to the File, so two hard links compete for one lock and a rename doesn't
// shed it.
bool MemoryPlatform::try_lock(Handle h, Status& st) {
    const auto held = hold();
    Open* o = handle(h, st);
    if (!o) return false;
    auto it = locks_.find(o->file.get());
    if (it != locks_.end() && it->second != h) return set(st, Status::busy, "Resource temporarily unavailable");
    locks_[o->file.get()] = h;
    return true;
}

bool MemoryPlatform::write(Handle h, const char* data, std::size_t n, Status& st) {
    const auto held = hold();
    Open* o = handle(h, st);
    if (!o) return false;
    if (o->std_stream) {
        (h == 1 ? out : err).append(data, n);
        console.append(data, n);
        return true;
    }
    std::string& bytes = o->file->bytes;
    // Grows the file only where the write passes its end: 5 bytes, position 3 and n = 4 make it 7,
    // with the first 3 kept.
    if (bytes.size() < o->pos + n) bytes.resize(o->pos + n);
    std::memcpy(bytes.data() + o->pos, data, n);
    o->pos += n;
    o->file->mtime = o->file->ctime = clock_++;
    return true;
}

// Written bytes are in the File already, so only a bad handle can fail here.
bool MemoryPlatform::sync(Handle h, Status& st) {
    const auto held = hold();
    return handle(h, st) != nullptr;
}

bool MemoryPlatform::close(Handle h, Status& st) {
    const auto held = hold();
    Open* o = handle(h, st);
    if (!o) return false;
    if (!o->std_stream) {
        // Only the handle that holds the lock gives it up. This comes before the reset, which may
        // free the File whose address is the key. Standard streams stay open, and closing them
        // succeeds.
        auto it = locks_.find(o->file.get());
        if (it != locks_.end() && it->second == h) locks_.erase(it);
        handles_[static_cast<std::size_t>(h)].reset();
    }
    return true;
}

bool MemoryPlatform::drop_inherited_acl(Handle h, Status& st) {
    const auto held = hold();
    Open* o = handle(h, st);
    if (!o) return false;
    o->file->attributes.erase("system.posix_acl_access");
    return true;
}

bool MemoryPlatform::flush_close(Handle h, Status& st) {
    const auto held = hold();
    return handle(h, st) != nullptr;
}

Handle MemoryPlatform::standard(StdStream s) {
    const auto held = hold();
    return s == StdStream::in ? 0 : s == StdStream::out ? 1 : 2;
}

// Describes the entry itself, so a symbolic link is reported as a link, where open_read would
// follow it.
bool MemoryPlatform::identity_of_name(Handle folder, const std::string& name, FileIdentity& id, Status& st) {
    const auto held = hold();
    std::string path = path_in(folder, name);
    // "." is the folder itself: its entry where it was put, else a folder of the user's
    if (path == "." || path.ends_with("/.")) {
        // Cuts the "/." off, so "msgs/." becomes "msgs", and "." becomes the empty path. With no
        // entry there, a made-up folder is described, with number and times 0.
        path.resize(path.size() > 1 ? path.size() - 2 : 0);
        if (!files_.count(path)) {
            File here;
            here.folder = true;
            here.mode = 0755;
            here.uid = here.gid = uid;
            id = identity_of(here);
            return true;
        }
    }
    auto it = files_.find(path);
    if (it == files_.end()) return set(st, Status::not_found, "No such file or directory");
    id = identity_of(*it->second);
    // Only the reported number changes, not the File's, so identity_of_open still gives the real
    // one.
    if (numbers_per_look) id.ino = 1000000 + next_ino_++;
    return true;
}

bool MemoryPlatform::remove(const std::string& path, Status& st) {
    const auto held = hold();
    if (!files_.erase(path)) return set(st, Status::not_found, "No such file or directory");
    return true;
}

// The handle is closed even where the removal fails; the result and status tell of the removal
// alone.
bool MemoryPlatform::remove_open(Handle h, Handle folder, const std::string& name, Status& st) {
    const auto held = hold();
    bool ok = remove(path_in(folder, name), st);
    Status ignored;
    close(h, ignored);
    return ok;
}

bool MemoryPlatform::rename_over(Handle, Handle folder, const std::string& from_name, const std::string& to_name,
                                 Status& st) {
    const auto held = hold();
    const std::string from = path_in(folder, from_name), to = path_in(folder, to_name);
    // Tested before the source is looked up, so an immutable target is reported even when `from`
    // is missing too.
    if (files_.count(to) && files_[to]->immutable) return set(st, Status::not_permitted, "Operation not permitted");
    auto it = files_.find(from);
    if (it == files_.end()) return set(st, Status::not_found, "No such file or directory");
    // The File itself moves: its number, times, attributes, lock and open handles go with it to
    // the new name.
    files_[to] = it->second;
    files_.erase(from);
    return true;
}

// A missing file may be written. Immutable is tested first and has its own code, fixed, apart from
// the plain lack of permission; the mode bits play no part.
bool MemoryPlatform::may_write(Handle folder, const std::string& name, Status& st) {
    const auto held = hold();
    const std::string path = path_in(folder, name);
    auto it = files_.find(path);
    if (it != files_.end() && it->second->immutable)
        return set(st, Status::fixed, "the file is immutable or append-only");
    if (it == files_.end() || it->second->writable) return true;
    st = {Status::not_permitted, "Permission denied"};
    return false;
}

bool MemoryPlatform::list_folder(Handle handle, std::vector<std::string>& names, Status&) {
    const auto held = hold();
    const std::string folder = path_in(handle, "");
    for (const auto& [path, file] : files_) {
        // For the prefix "msgs/", "msgs/TELKA.CFG" gives "TELKA.CFG", while "msgs/a/b" leaves
        // "a/b" and is skipped as deeper. The current folder has an empty prefix, so it lists the
        // paths without a slash. Names are added to what the caller's list holds.
        if (path.rfind(folder, 0) != 0) continue;
        std::string rest = path.substr(folder.size());
        if (!rest.empty() && rest.find('/') == std::string::npos) names.push_back(rest);
    }
    return true;
}

bool MemoryPlatform::set_owner(Handle h, std::uint32_t new_uid, std::uint32_t new_gid, Status& st) {
    const auto held = hold();
    Open* o = handle(h, st);
    if (!o) return false;
    // an ordinary user's one group is the one of their number
    if (!is_root && (new_uid != uid || new_gid != uid))
        return set(st, Status::not_permitted, "Operation not permitted");
    o->file->uid = new_uid;
    o->file->gid = new_gid;
    // A change of owner moves only ctime; mtime stays, as the contents did not change.
    o->file->ctime = clock_++;
    return true;
}

bool MemoryPlatform::set_group(Handle h, std::uint32_t new_gid, Status& st) {
    const auto held = hold();
    Open* o = handle(h, st);
    if (!o) return false;
    // An ordinary user may give the file to the group of their own number or to one in `groups`;
    // root to any.
    if (!is_root && new_gid != uid && std::find(groups.begin(), groups.end(), new_gid) == groups.end())
        return set(st, Status::not_permitted, "Operation not permitted");
    o->file->gid = new_gid;
    o->file->ctime = clock_++;
    return true;
}

std::string MemoryPlatform::group_name(std::uint32_t group) {
    auto it = group_names.find(group);
    return it != group_names.end() ? it->second : "group " + std::to_string(group);
}

std::string MemoryPlatform::user_name(std::uint32_t user) {
    auto it = user_names.find(user);
    return it != user_names.end() ? it->second : "user " + std::to_string(user);
}

bool MemoryPlatform::copy_attributes(Handle folder, const std::string& from_name, Handle to,
                                     std::vector<LostAttribute>& lost, Status& st) {
    const auto held = hold();
    const std::string from = path_in(folder, from_name);
    Open* o = handle(to, st);
    // a failure here stands for what Windows cannot keep (a stream, the permissions): no replace
    if (!o) return false;
    auto it = files_.find(from);
    // No old file means nothing to carry over, which is a success.
    if (it == files_.end()) return true;
    if (!attributes_supported && !it->second->attributes.empty()) {
        LostAttribute all;
        all.why.code = Status::other;
        all.why.reason = "Operation not supported";
        // One entry stands for all the attributes, and the call still succeeds: the caller learns
        // of the loss from `lost`, not from the result.
        lost.push_back(std::move(all));
        return true;
    }
    // Replaces the whole set, so attributes the new file already had are gone.
    o->file->attributes = it->second->attributes;
    return true;
}

bool MemoryPlatform::set_mode(Handle h, std::uint32_t mode, Status& st) {
    const auto held = hold();
    Open* o = handle(h, st);
    if (!o) return false;
    o->file->mode = mode;
    return true;
}

void MemoryPlatform::remove_on_signal(Handle folder, const std::string& name, Handle h) {
    const auto held = hold();
    // Guarding a handle again moves it to the end, where guarded() looks, and drops its earlier
    // leave_on_signal. It also comes before the count, so a repeat with two files guarded doesn't
    // throw.
    std::erase_if(guarded_, [h](const auto& g) { return g.first == h; });
    left_.erase(h);
    if (guarded_.size() >= 2) throw std::logic_error("a third file guarded against signals");
    guarded_.emplace_back(h, path_in(folder, name));
}

void MemoryPlatform::keep_on_signal(Handle h) {
    const auto held = hold();
    std::erase_if(guarded_, [h](const auto& g) { return g.first == h; });
    left_.erase(h);
}

// Has an effect only on a handle that is guarded at the time; for others nothing is recorded.
void MemoryPlatform::leave_on_signal(Handle h, const std::string& said) {
    const auto held = hold();
    for (const auto& g : guarded_)
        if (g.first == h) left_[h] = said;
}

std::string MemoryPlatform::left_on_signal() const {
    if (guarded_.empty()) return {};
    const auto it = left_.find(guarded_.back().first);
    return it == left_.end() ? std::string() : it->second;
}

const std::string& MemoryPlatform::guarded() const {
    // The result is a reference, so the empty case needs a string that outlives the call.
    static const std::string none;
    return guarded_.empty() ? none : guarded_.back().second;
}

void MemoryPlatform::hold_signals(bool on) {
    const auto held = hold();
    // A count, not a flag, so holds can nest: on, on, off leaves 1, still held.
    held_ += on ? 1 : -1;
}

void MemoryPlatform::local_time(int& hour, int& minute, int& second) {
    const auto held = hold();
    hour = time_hour;
    minute = time_minute;
    second = time_second;
}

}  // namespace telka
