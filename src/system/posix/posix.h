// What the POSIX platform's files give each other: the platform itself, whose calls are defined
// by concept (files.cpp, folders.cpp, attributes.cpp, signals.cpp, platform.cpp), and the
// system's errors as a Status.
#pragma once

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>

#include "system/platform.h"
#include "system/system_encoding.h"

namespace telka::posix {

// The work file that a signal which ends the process removes first: `fd`, under `name` in the
// folder `folder` (a descriptor, or AT_FDCWD), and only while that name is still the file's.
void guard_on_signal(int folder, const std::string& name, int fd);
void unguard_on_signal(int fd);
// From now on that signal leaves it, and writes `said` to standard error.
void leave_on_signal(int fd, const std::string& said);
// Holds back the signals that end the process (nested calls count).
void hold_signals(bool hold);
// The user's locale and telka's catalogue, looked up once, before the first text that they
// translate (telka's own or strerror's) is made, on whichever thread asks first.
void catalogue_ready();

bool failed(Status& st, int err = errno);

inline int at(Handle folder) { return folder == kCurrentFolder ? AT_FDCWD : folder; }

class PosixPlatform final : public Platform {
public:
    // files.cpp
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
    bool syncs_beside_writes() override;
    void reserve(Handle h, std::uint64_t bytes) override;
    void drop_cached(Handle h, std::uint64_t from, std::uint64_t length) override;
    void trim(Handle h) override;
    bool sync(Handle h, Status& st) override;
    bool close(Handle h, Status& st) override;
    bool flush_close(Handle h, Status& st) override;
    bool is_terminal(StdStream s) override;
    Handle standard(StdStream s) override;
    bool identity_of_name(Handle folder, const std::string& name, FileIdentity& id, Status& st) override;
    bool remove_open(Handle h, Handle folder, const std::string& name, Status& st) override;
    bool rename_over(Handle, Handle folder, const std::string& from, const std::string& to, Status& st) override;

    // folders.cpp
    Handle open_folder(const std::string& prefix, Status& st) override;
    std::size_t name_offset(const std::string& path) override;
    bool list_folder(Handle folder, std::vector<std::string>& names, Status& st) override;
    int watch_names(Handle folder) override;
    bool names_touched(int watch, std::vector<std::string>& names) override;
    void unwatch(int watch) override;
    bool sync_folder(Handle folder, Status& st) override;
    Handle hold_folder(Handle folder, Status& st) override;
    bool network_file_system(Handle folder) override;

    // attributes.cpp
    bool may_write(Handle folder, const std::string& name, Status& st) override;
    bool set_owner(Handle h, std::uint32_t uid, std::uint32_t gid, Status& st) override;
    bool set_group(Handle h, std::uint32_t gid, Status& st) override;
    bool copy_attributes(Handle folder, const std::string& from_name, Handle to, std::vector<LostAttribute>& lost,
                         Status&) override;
    static LostAttribute lost_now(LostAttribute::Part part, const std::string& name = {});
    static void copy_attributes_of(int from, int to, std::vector<LostAttribute>& lost);
    bool drop_inherited_acl(Handle h, Status& st) override;
    bool set_mode(Handle h, std::uint32_t mode, Status& st) override;
    std::string user_name(std::uint32_t uid) override;
    std::string group_name(std::uint32_t gid) override;
    std::optional<std::uint32_t> running_user() override;

    // signals.cpp
    void remove_on_signal(Handle folder, const std::string& name, Handle h) override;
    void keep_on_signal(Handle h) override;
    void leave_on_signal(Handle h, const std::string& said) override;
    void hold_signals(bool hold) override;

    // platform.cpp
    std::unique_ptr<Thread> start_thread(std::function<void()> job) override;
    void local_time(int& hour, int& minute, int& second) override;
    Encoding& encoding() override;

private:
    std::unique_ptr<Encoding> encoding_ = system_encoding();
};

}  // namespace telka::posix
