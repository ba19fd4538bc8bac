// A platform that hands every call to another one: the base of a platform that changes a few
// calls of another (FaultPlatform, a test's stand-in for one odd answer) and passes the rest on.
#pragma once

#include "system/platform.h"

namespace telka {

// Forwards the calls overridden here to the platform held in base_, with the same arguments, and
// hands back its result. The only state is that reference: handles, locks and watches belong to
// the wrapped platform, so a handle got through the wrapper can also be used on the base directly.
// A subclass overrides the calls it wants to change and reaches the plain ones through base().
// Calls that the wrapped platform makes on itself do not come back through the wrapper:
// PosixPlatform::sync_folder, for one, uses its own open_folder, whatever a subclass puts in place
// of that method.
class PlatformWrapper : public Platform {
public:
    // The platform is borrowed, not owned: it must outlive the wrapper.
    explicit PlatformWrapper(Platform& base) : base_(base) {}
    // An override that wants the plain behaviour must call base().read(...), say; calling its own
    // read(...) would recurse without end.
    Platform& base() { return base_; }

    Handle open_folder(const std::string& prefix, Status& st) override { return base_.open_folder(prefix, st); }
    std::size_t name_offset(const std::string& path) override { return base_.name_offset(path); }
    Handle open_read(Handle folder, const std::string& name, Status& st) override {
        return base_.open_read(folder, name, st);
    }
    long long read(Handle h, char* buf, std::size_t n, Status& st) override { return base_.read(h, buf, n, st); }
    long long read_at(Handle h, char* buf, std::size_t n, std::uint64_t offset, Status& st) override {
        return base_.read_at(h, buf, n, offset, st);
    }
    bool rewind(Handle h, Status& st) override { return base_.rewind(h, st); }
    bool identity_of_open(Handle h, FileIdentity& id, Status& st) override { return base_.identity_of_open(h, id, st); }
    Handle create_new(Handle folder, const std::string& name, Status& st) override {
        return base_.create_new(folder, name, st);
    }
    Handle open_to_lock(Handle folder, const std::string& name, Status& st) override {
        return base_.open_to_lock(folder, name, st);
    }
    bool try_lock(Handle h, Status& st) override { return base_.try_lock(h, st); }
    bool write(Handle h, const char* data, std::size_t n, Status& st) override { return base_.write(h, data, n, st); }
    void write_behind(Handle h, std::uint64_t from, std::uint64_t length) override {
        base_.write_behind(h, from, length);
    }
    void reserve(Handle h, std::uint64_t bytes) override { base_.reserve(h, bytes); }
    bool syncs_beside_writes() override { return base_.syncs_beside_writes(); }
    void trim(Handle h) override { base_.trim(h); }
    void drop_cached(Handle h, std::uint64_t from, std::uint64_t length) override { base_.drop_cached(h, from, length); }
    bool sync(Handle h, Status& st) override { return base_.sync(h, st); }
    bool close(Handle h, Status& st) override { return base_.close(h, st); }
    // Forwarded apart from close: the POSIX version closes a duplicate by itself, so an override
    // of close does not see it. To imitate a failure in both, override both.
    bool flush_close(Handle h, Status& st) override { return base_.flush_close(h, st); }
    bool names_escape_unicode() const override { return base_.names_escape_unicode(); }
    bool network_file_system(Handle folder) override { return base_.network_file_system(folder); }
    bool drop_inherited_acl(Handle h, Status& st) override { return base_.drop_inherited_acl(h, st); }
    Handle standard(StdStream s) override { return base_.standard(s); }
    bool is_terminal(StdStream s) override { return base_.is_terminal(s); }
    bool identity_of_name(Handle folder, const std::string& name, FileIdentity& id, Status& st) override {
        return base_.identity_of_name(folder, name, id, st);
    }
    // The POSIX version closes h itself, without going through close, so a subclass that counts
    // open handles must count this call too.
    bool remove_open(Handle h, Handle folder, const std::string& name, Status& st) override {
        return base_.remove_open(h, folder, name, st);
    }
    bool rename_over(Handle h, Handle folder, const std::string& from, const std::string& to, Status& st) override {
        return base_.rename_over(h, folder, from, to, st);
    }
    bool renames_by_handle() const override { return base_.renames_by_handle(); }
    bool may_write(Handle folder, const std::string& name, Status& st) override {
        return base_.may_write(folder, name, st);
    }
    bool list_folder(Handle folder, std::vector<std::string>& names, Status& st) override {
        return base_.list_folder(folder, names, st);
    }
    bool sync_folder(Handle folder, Status& st) override { return base_.sync_folder(folder, st); }
    Handle hold_folder(Handle folder, Status& st) override { return base_.hold_folder(folder, st); }
    // The number returned means something only to the platform that gave it. An override that
    // makes up a watch must therefore also override names_touched and unwatch.
    int watch_names(Handle folder) override { return base_.watch_names(folder); }
    // On POSIX, false means that names may be incomplete, though those read so far have been
    // appended.
    bool names_touched(int watch, std::vector<std::string>& names) override { return base_.names_touched(watch, names); }
    void unwatch(int watch) override { base_.unwatch(watch); }
    bool set_owner(Handle h, std::uint32_t uid, std::uint32_t gid, Status& st) override {
        return base_.set_owner(h, uid, gid, st);
    }
    bool set_group(Handle h, std::uint32_t gid, Status& st) override { return base_.set_group(h, gid, st); }
    // The POSIX version reports a loss by adding to lost and still returns true, so an override
    // that imitates a loss should do the same.
    bool copy_attributes(Handle folder, const std::string& from, Handle to, std::vector<LostAttribute>& lost,
                         Status& st) override {
        return base_.copy_attributes(folder, from, to, lost, st);
    }
    std::string user_name(std::uint32_t uid) override { return base_.user_name(uid); }
    std::string group_name(std::uint32_t gid) override { return base_.group_name(gid); }
    std::optional<std::uint32_t> running_user() override { return base_.running_user(); }
    bool set_mode(Handle h, std::uint32_t mode, Status& st) override { return base_.set_mode(h, mode, st); }
    void remove_on_signal(Handle folder, const std::string& name, Handle h) override {
        base_.remove_on_signal(folder, name, h);
    }
    void keep_on_signal(Handle h) override { base_.keep_on_signal(h); }
    void leave_on_signal(Handle h, const std::string& said) override { base_.leave_on_signal(h, said); }
    void hold_signals(bool hold) override { base_.hold_signals(hold); }
    // job is this method's own copy, so it can be moved on; an override that still needs it must
    // use it before handing it over.
    std::unique_ptr<Thread> start_thread(std::function<void()> job) override {
        return base_.start_thread(std::move(job));
    }
    void local_time(int& hour, int& minute, int& second) override { base_.local_time(hour, minute, second); }
    Encoding& encoding() override { return base_.encoding(); }

private:
    // Being a reference, it cannot be aimed at another platform later, and it leaves the class
    // without a default assignment operator.
    Platform& base_;
};

}  // namespace telka
