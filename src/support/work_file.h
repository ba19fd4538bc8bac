// The work file of a run and the safe replacement of the message file by it: created
// exclusively and locked for the whole run, so that a second run refuses while a killed run's
// leftover is replaced; installed only when complete, durable, and when the message file is
// still the file that was read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/platform.h"
#include "support/warnings.h"

namespace telka {

class WorkFile {
public:
    WorkFile() = default;
    // Refuses a message file that could not be replaced as a whole (a symbolic link, a file
    // with other names (hard links), a file its user may not write), then creates the work file
    // `path` exclusively and locks it. A leftover of a run that is no longer alive is removed
    // first; a live run's work file ends this run (status 1). `read` is what the message file's
    // reader has open: the file that commit() replaces only if it is still so. Until then the
    // message file is held open too, so that (on Windows, which shares it with readers only)
    // no other program writes it meanwhile: on a FAT drive, whose times have two seconds'
    // resolution, a same-size edit would pass the check for changes. What goes wrong without
    // ending the run (after the rename, or a work file that cannot be removed) goes to `warnings`.
    static WorkFile begin(Platform& platform, const std::string& path, const std::string& message_path,
                          const FileIdentity& read, Warnings& warnings);

    WorkFile(WorkFile&& other) noexcept;
    WorkFile& operator=(WorkFile&& other) noexcept;
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    ~WorkFile();  // a work file never installed is removed

    bool active() const { return h_ != kNoHandle; }
    Handle handle() const { return h_; }

    // Takes room for about `bytes` on the disk at once (Platform::reserve), for a file large
    // enough to gain by it; commit() gives back what was not used.
    void reserve(std::uint64_t bytes);

    // Gives the complete work file the message file's owner, group, attributes and mode, syncs
    // it, and renames it over the message file if that is still the file that was read, with the
    // links and permissions it had at begin(); then syncs the folder. A failure before the rename
    // ends the run with the message file unchanged; what fails after it is a warning, since the
    // new text is in place.
    void commit();

private:
    void remove();
    void hold();
    void let_go();
    bool unchanged(const FileIdentity& now) const;

    Platform* platform_ = nullptr;
    Warnings* warnings_ = nullptr;
    std::string path_;
    std::string message_path_;
    FileIdentity read_;     // the message file as its reader has it open
    FileIdentity checked_;  // the message file's name as it was judged replaceable
    Handle h_ = kNoHandle;
    Handle held_ = kNoHandle;  // the message file
    bool reserved_ = false;
};

}  // namespace telka
