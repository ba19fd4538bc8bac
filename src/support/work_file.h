// The work file of a run and the safe replacement of the message file by it: created
// exclusively and locked for the whole run, so that a second run refuses while a killed run's
// leftover is replaced; installed only when complete, durable, and when the message file is
// still the file that was read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/platform.h"

namespace telka {

// Refuses, before anything is written, a message file that could not be replaced as a whole:
// a symbolic link, a file with other names (hard links), a file its user may not write.
void check_replaceable(Platform& platform, const std::string& message_path, const FileIdentity& id);

class WorkFile {
public:
    WorkFile() = default;
    // Creates the work file exclusively and locks it. A leftover of a run that is no longer
    // alive is removed first; a live run's work file ends this run (status 1).
    static WorkFile begin(Platform& platform, const std::string& path);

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
    // it, and renames it over the message file if that is still the file `read` describes;
    // then syncs the folder. A failure before the rename ends the run with the message file
    // unchanged; what fails after it is returned as warnings, since the new text is in place.
    std::vector<std::string> commit(const std::string& message_path, const FileIdentity& read);

private:
    void remove();

    Platform* platform_ = nullptr;
    std::string path_;
    Handle h_ = kNoHandle;
    bool reserved_ = false;
};

}  // namespace telka
