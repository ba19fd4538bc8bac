// The work file of a run and the safe replacement of the message file by it: created
// exclusively and locked for the whole run, so that a second run refuses while a killed run's
// leftover is replaced; installed only when complete, durable, and when the message file is
// still the file that was read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace telka {

// What a file was when it was read: enough to tell that it is still the same, unchanged.
struct FileIdentity {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    std::uint64_t size = 0;
    std::int64_t mtime_sec = 0;
    std::int64_t mtime_nsec = 0;
    std::uint64_t nlink = 0;
    std::uint32_t mode = 0;  // type and permission bits
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    bool symlink = false;

    bool same_file(const FileIdentity& o) const { return dev == o.dev && ino == o.ino; }
    bool same_content(const FileIdentity& o) const {
        return same_file(o) && size == o.size && mtime_sec == o.mtime_sec && mtime_nsec == o.mtime_nsec;
    }
};

// The identity of the entry `path` names (a symbolic link itself, not its target); false when
// there is none, with errno set.
bool file_identity(const std::string& path, FileIdentity& id);

// The same for an open descriptor.
bool file_identity_of_fd(int fd, FileIdentity& id);

// Refuses, before anything is written, a message file that could not be replaced as a whole:
// a symbolic link, a file with other names (hard links), a file its user may not write.
void check_replaceable(const std::string& message_path, const FileIdentity& id);

class WorkFile {
public:
    WorkFile() = default;
    // Creates the work file exclusively and locks it. A leftover of a run that is no longer
    // alive is removed first; a live run's work file ends this run (status 1).
    static WorkFile begin(const std::string& path);

    WorkFile(WorkFile&& other) noexcept;
    WorkFile& operator=(WorkFile&& other) noexcept;
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    ~WorkFile();  // a work file never installed is removed

    bool active() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Gives the complete work file the message file's owner, group, attributes and mode, syncs
    // it, and renames it over the message file if that is still the file `read` describes;
    // then syncs the folder. A failure before the rename ends the run with the message file
    // unchanged; what fails after it is returned as warnings, since the new text is in place.
    std::vector<std::string> commit(const std::string& message_path, const FileIdentity& read);

private:
    void remove();

    std::string path_;
    int fd_ = -1;
};

// Signals whose default action ends the process remove the work file first; SIGPIPE is
// ignored, so that a closed pipe is a write failure. For the program's entry only.
void install_signal_handlers();

}  // namespace telka
