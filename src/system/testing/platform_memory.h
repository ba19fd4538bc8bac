// A platform held in memory, for tests and fuzzing: files are byte strings under their path.
// Faults, short reads and the record of calls are FaultPlatform's, over this one. It gives no
// worker thread unless asked, so that "the Nth call" is repeatable; with `threads` the reads
// ahead and writes behind run as on Linux.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "text/encoding.h"
#include "system/platform.h"

namespace telka {

class MemoryPlatform final : public Platform {
public:
    struct File {
        std::string bytes;
        std::uint32_t mode = 0644;
        std::uint32_t uid = 1000;
        std::uint32_t gid = 1000;
        bool folder = false;
        std::string link_target;  // not empty: a symbolic link
        std::map<std::string, std::string> attributes;
        std::uint64_t ino = 0;
        std::int64_t mtime = 0;
        std::int64_t ctime = 0;
        bool writable = true;  // may the user write it
        bool immutable = false;  // immutable or append-only: no one may replace it
    };

    MemoryPlatform();

    // Files by path, exactly as the program names them ("HOB.TXT", "msgs/TELKA.CFG").
    void put(const std::string& path, std::string bytes, std::uint32_t mode = 0644);
    void put_folder(const std::string& path);
    void put_link(const std::string& path, const std::string& target);
    void link(const std::string& existing, const std::string& path);  // a hard link
    bool has(const std::string& path) const { return files_.count(path) > 0; }
    File& file(const std::string& path) { return *files_.at(path); }
    std::string bytes(const std::string& path) const { return files_.count(path) ? files_.at(path)->bytes : ""; }
    std::vector<std::string> paths() const;
    // Takes a file away by its path, as another program would.
    bool remove(const std::string& path, Status& st);

    // Every look at a name gives its file a new number, as some FUSE file systems do.
    bool numbers_per_look = false;
    // Worker threads are started (start_thread); every call is then made under one lock.
    bool threads = false;
    // What the process wrote to its standard output and error.
    std::string out, err;
    std::string console;  // standard output and error as one terminal shows them, in their order
    std::uint32_t uid = 1000;      // the user the run is, for ownership
    bool is_root = false;          // may give files away
    int time_hour = 7, time_minute = 5, time_second = 9;
    bool attributes_supported = true;
    // Time stamps of whole seconds, as on FAT: no sub-second part to tell two writes apart.
    bool whole_second_times = false;
    std::map<std::uint32_t, std::string> user_names;
    std::map<std::uint32_t, std::string> group_names;
    // Groups the user is in, beside the one of their number.
    std::vector<std::uint32_t> groups;
    // The group a new file takes (its folder's, where that is set-group-ID); else the user's.
    std::optional<std::uint32_t> new_file_group;

    Handle open_folder(const std::string& prefix, Status& st) override;
    std::size_t name_offset(const std::string& path) override;
    Handle open_read(Handle folder, const std::string& name, Status& st) override;
    long long read(Handle h, char* buf, std::size_t n, Status& st) override;
    long long read_at(Handle h, char* buf, std::size_t n, std::uint64_t offset, Status& st) override;
    bool rewind(Handle h, Status& st) override;
    bool identity_of_open(Handle h, FileIdentity& id, Status& st) override;
    Handle create_new(Handle folder, const std::string& name, Status& st) override;
    Handle open_to_lock(Handle folder, const std::string& name, Status& st) override;
    bool try_lock(Handle h, Status& st) override;
    bool write(Handle h, const char* data, std::size_t n, Status& st) override;
    void write_behind(Handle, std::uint64_t, std::uint64_t) override {}
    bool syncs_beside_writes() override { return true; }
    void reserve(Handle, std::uint64_t) override {}
    void trim(Handle) override {}
    void drop_cached(Handle, std::uint64_t, std::uint64_t) override {}
    bool sync(Handle h, Status& st) override;
    bool close(Handle h, Status& st) override;
    bool flush_close(Handle h, Status& st) override;
    Handle standard(StdStream s) override;
    bool identity_of_name(Handle folder, const std::string& name, FileIdentity& id, Status& st) override;
    bool is_terminal(StdStream s) override { return s == StdStream::out && stdout_terminal; }
    bool stdout_terminal = false;  // a test's stand-in for a terminal on standard output
    bool names_escape_unicode() const override { return windows_names; }
    bool windows_names = false;  // names carry Windows' characters beyond Shift-JIS as escapes
    bool remove_open(Handle h, Handle folder, const std::string& name, Status& st) override;
    bool rename_over(Handle h, Handle folder, const std::string& from, const std::string& to, Status& st) override;
    bool may_write(Handle folder, const std::string& name, Status& st) override;
    bool list_folder(Handle folder, std::vector<std::string>& names, Status& st) override;
    bool sync_folder(Handle, Status&) override { return true; }
    bool network_file_system(Handle) override { return network; }
    // The folders are on a network file system (network_file_system()).
    bool network = false;
    bool set_owner(Handle h, std::uint32_t uid, std::uint32_t gid, Status& st) override;
    bool set_group(Handle h, std::uint32_t gid, Status& st) override;
    bool copy_attributes(Handle folder, const std::string& from, Handle to, std::vector<LostAttribute>& lost,
                         Status& st) override;
    bool drop_inherited_acl(Handle h, Status& st) override;
    std::string user_name(std::uint32_t uid) override;
    std::string group_name(std::uint32_t gid) override;
    std::optional<std::uint32_t> running_user() override { return is_root ? 0 : uid; }
    bool set_mode(Handle h, std::uint32_t mode, Status& st) override;
    void remove_on_signal(Handle folder, const std::string& name, Handle h) override;
    void keep_on_signal(Handle h) override;
    void leave_on_signal(Handle h, const std::string& said) override;
    void hold_signals(bool hold) override;
    std::unique_ptr<Thread> start_thread(std::function<void()> job) override;
    void local_time(int& hour, int& minute, int& second) override;
    // The system's own converters: what is converted is the same on every platform.
    Encoding& encoding() override { return *encoding_; }

    // The path a signal would remove now (the last guarded, of several), or empty.
    const std::string& guarded() const;
    std::size_t guarded_count() const { return guarded_.size(); }
    // What a signal would write of it instead (leave_on_signal), or empty: it would remove it.
    std::string left_on_signal() const;
    int signals_held() const { return held_; }
    // Handles still open, the standard ones aside.
    std::size_t open_handles() const;

private:
    struct Open {
        std::shared_ptr<File> file;
        std::string path;
        std::uint64_t pos = 0;
        bool writing = false;
        bool std_stream = false;
        bool folder = false;  // a folder held open: `path` is its prefix
    };

    // The path of `name` in `folder`.
    std::string path_in(Handle folder, const std::string& name);

    Open* handle(Handle h, Status& st);
    FileIdentity identity_of(const File& f) const;
    Handle add(Open open);

    std::map<std::string, std::shared_ptr<File>> files_;
    std::vector<std::unique_ptr<Open>> handles_;
    std::map<const File*, Handle> locks_;
    std::unique_lock<std::recursive_mutex> hold() { return std::unique_lock<std::recursive_mutex>(mutex_); }

    std::recursive_mutex mutex_;
    std::uint64_t next_ino_ = 1;
    std::int64_t clock_ = 1;
    std::vector<std::pair<Handle, std::string>> guarded_;
    std::map<Handle, std::string> left_;  // of guarded_, those a signal leaves, with what it says
    int held_ = 0;
    std::unique_ptr<Encoding> encoding_;
};

}  // namespace telka
