// Faults injected into any platform, the real one or the in-memory one: a call made to fail at
// its Nth use or from then on, reads cut to a chosen size, a hook told of every call, and the
// record of the calls in order. An op is the name of the Platform method ("read",
// "rename_over", "identity_of_name"); a call is made on a path (the folder's prefix and the
// name, as the program names it), on "stdout" or "stderr", or on nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "system/platform_wrapper.h"

namespace telka {

class FaultPlatform final : public PlatformWrapper {
public:
    explicit FaultPlatform(Platform& base) : PlatformWrapper(base) {}

    // The Nth call (1-based) of `op` fails with `code` (Status::io says "Input/output error",
    // any other "injected failure of OP"); each op may have one such call.
    void fail_at(const std::string& op, long n, Status::Code code = Status::other) { fail_at_[op] = {n, code}; }
    // The Nth call of `op` and every one after it fail, as on a disk that has become full; with
    // `what`, only those of them that are made on it.
    void fail_from(const std::string& op, long n, const std::string& what = "", Status::Code code = Status::other) {
        fail_from_[op] = {n, what, code};
    }
    // Every read and read_at asks for at most this many bytes (0: as many as the caller does).
    std::size_t read_size = 0;
    // The reads of a handle end after this many bytes, as on a network file system under error
    // (0: at the file's end).
    std::uint64_t end_early = 0;
    // Told of every call before it is passed on: the op, what it is made on, and which call of
    // the op it is (1-based); true makes it fail. A test's pause point, or a fault of its own.
    std::function<bool(const std::string& op, const std::string& what, long n)> on_call;
    // How often each op was called, and every call in order ("sync HOB.TMP",
    // "rename_over HOB.TMP HOB.TXT").
    std::map<std::string, long, std::less<>> calls;
    std::vector<std::string> log;
    bool keep_log = true;
    long failures = 0;  // how many calls were made to fail

    Handle open_folder(const std::string& prefix, Status& st) override;
    Handle open_read(Handle folder, const std::string& name, Status& st) override;
    long long read(Handle h, char* buf, std::size_t n, Status& st) override;
    long long read_at(Handle h, char* buf, std::size_t n, std::uint64_t offset, Status& st) override;
    bool rewind(Handle h, Status& st) override;
    bool identity_of_open(Handle h, FileIdentity& id, Status& st) override;
    Handle create_new(Handle folder, const std::string& name, Status& st) override;
    Handle open_to_lock(Handle folder, const std::string& name, Status& st) override;
    bool try_lock(Handle h, Status& st) override;
    bool write(Handle h, const char* data, std::size_t n, Status& st) override;
    void write_behind(Handle h, std::uint64_t from, std::uint64_t length) override;
    void reserve(Handle h, std::uint64_t bytes) override;
    void trim(Handle h) override;
    void drop_cached(Handle h, std::uint64_t from, std::uint64_t length) override;
    bool sync(Handle h, Status& st) override;
    bool close(Handle h, Status& st) override;
    bool flush_close(Handle h, Status& st) override;
    bool drop_inherited_acl(Handle h, Status& st) override;
    bool identity_of_name(Handle folder, const std::string& name, FileIdentity& id, Status& st) override;
    bool remove_open(Handle h, Handle folder, const std::string& name, Status& st) override;
    bool rename_over(Handle h, Handle folder, const std::string& from, const std::string& to, Status& st) override;
    bool may_write(Handle folder, const std::string& name, Status& st) override;
    bool list_folder(Handle folder, std::vector<std::string>& names, Status& st) override;
    bool sync_folder(Handle folder, Status& st) override;
    Handle hold_folder(Handle folder, Status& st) override;
    bool set_owner(Handle h, std::uint32_t uid, std::uint32_t gid, Status& st) override;
    bool set_group(Handle h, std::uint32_t gid, Status& st) override;
    bool copy_attributes(Handle folder, const std::string& from, Handle to, std::vector<LostAttribute>& lost,
                         Status& st) override;
    bool set_mode(Handle h, std::uint32_t mode, Status& st) override;
    void remove_on_signal(Handle folder, const std::string& name, Handle h) override;
    void keep_on_signal(Handle h) override;
    void leave_on_signal(Handle h, const std::string& said) override;
    void hold_signals(bool hold) override;
    std::unique_ptr<Thread> start_thread(std::function<void()> job) override;
    void local_time(int& hour, int& minute, int& second) override;

private:
    struct From {
        long n;
        std::string what;
        Status::Code code;
    };

    // Counts and records the call, made on what `name` gives; true (st set) when it is to fail.
    bool hit(const char* op, const std::function<std::string()>& name, Status& st);
    bool hit(const char* op, const std::function<std::string()>& name) {
        Status ignored;
        return hit(op, name, ignored);
    }
    std::string path_in(Handle folder, const std::string& name);
    std::string name_of(Handle h);
    Handle opened(Handle h, std::string path);
    void closed(Handle h);

    std::recursive_mutex mutex_;  // the reads ahead and writes behind call from worker threads
    std::map<std::string, std::pair<long, Status::Code>, std::less<>> fail_at_;
    std::map<std::string, From, std::less<>> fail_from_;
    std::map<Handle, std::string> names_;  // of the handles opened through this platform
    std::map<Handle, std::uint64_t> read_;  // the bytes read so far, for end_early
};

}  // namespace telka
