// The work file of a run and the safe replacement of the message file by it: created
// exclusively and locked for the whole run, so that a second run refuses; never a file that the
// run did not create, so that a leftover or a file of the user's at its name is left alone;
// installed only when complete, durable, still the run's own file under its name, and when the
// message file is still the file that was read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/digest.h"
#include "files/folder.h"
#include "system/platform.h"
#include "console/warnings.h"

namespace telka {

class CommitQueue;

class WorkFile {
public:
    WorkFile() = default;
    // Refuses a message file that could not be replaced as a whole (a symbolic link, a file
    // with other names (hard links), a file its user may not write, an immutable or append-only
    // file), then creates the work file exclusively and locks it. Whatever has its name already
    // ends the run (status 1) and is left alone: a live run's work file, a leftover, a file of
    // the user's, a link or a folder. So does a message file whose owner the new file could not
    // be given. `read` is what the message file's reader has open: the file that commit()
    // replaces only if it is still so. Until then the message file is held open too, so that
    // (on Windows, which shares it with readers only) no other program writes it meanwhile.
    // What goes wrong without ending the run (after the rename, or a work file that cannot be
    // removed or is left in place) goes to `warnings`.
    static WorkFile begin(Platform& platform, const FolderName& work, const FolderName& message,
                          const FileIdentity& read, Warnings& warnings);

    // The work file of a small file of telka's own that may not exist yet (the decks of
    // --spread=keep): created and locked as begin() does, for a whole run, so that a second run
    // refuses. commit() renames it over `target` only if that is still the file that replaces()
    // was given (null, or never called: still nothing); the new file keeps its owner and its
    // private mode.
    static WorkFile begin_own(Platform& platform, const FolderName& work, const FolderName& target,
                              Warnings& warnings);
    void replaces(const FileIdentity* was) {
        absent_ = was == nullptr;
        if (was) read_ = checked_ = *was;
    }

    WorkFile(WorkFile&& other) noexcept;
    WorkFile& operator=(WorkFile&& other) noexcept;
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    ~WorkFile();  // a work file never installed is removed, if its name is still this file's

    bool active() const { return h_ != kNoHandle; }
    // On a network file system (Platform::network_file_system) commit() reads the work file
    // and the message file again: the message file's reader keeps its digest for that.
    bool checks_content() const { return network_; }
    Handle handle() const { return h_; }

    // Takes room for about `bytes` on the disk at once (Platform::reserve), for a file large
    // enough to gain by it; commit() gives back what was not used.
    void reserve(std::uint64_t bytes);

    // Gives the complete work file the message file's owner, group, attributes and mode, syncs
    // it, and renames it over the message file if that is still the file that was read, with the
    // links and permissions it had at begin() (and, where its time stamps are whole seconds,
    // still holds the bytes `content` describes), and if the work file's name is still this
    // file's; then syncs the folder. A failure before the rename ends the run with the message
    // file unchanged; what fails after it is a warning, since the new text is in place.
    // With `queue`, where it can wait there, the sync and all after it are done there, once
    // later files are under way: what the rename and the folder's sync tell is told in turn.
    void commit(const Digest& content, CommitQueue* queue = nullptr);

    // When the complete work file holds the very bytes that were read (`written` == `content`),
    // nothing is replaced: the message file keeps its number and times, and the work file goes
    // as a failed run's does, unsynced. True then; false, and nothing done, when they differ.
    // A message file changed meanwhile ends the run as commit() does.
    bool drop_if_same(const Digest& content, const Digest& written);

private:
    friend class CommitQueue;
    static std::string folder_not_synced(const FolderName& message, const Status& st);
    void create(const FolderName& work);
    void take_owner_and_group();
    FileIdentity last_look();
    void keep_owner_group_and_mode(const FileIdentity& now, std::vector<std::string>& warnings);
    void make_durable();
    void still_ours_by_number();
    void still_ours(Digest& written);
    void install(std::vector<std::string>& warnings, const Digest* content = nullptr);
    void synced(std::vector<std::string>& warnings);
    void commit_own();
    void remove();
    void hold();
    void let_go();
    bool unchanged(const FileIdentity& now) const;
    void still_as_read(const Digest& content);
    std::string renamed_in_place(Platform& p, const Digest& written);

    Platform* platform_ = nullptr;
    Warnings* warnings_ = nullptr;
    FolderName name_;
    FolderName message_;
    FileIdentity read_;     // the message file as its reader has it open
    FileIdentity checked_;  // the message file's name as it was judged replaceable
    Handle h_ = kNoHandle;
    Handle held_ = kNoHandle;  // the message file
    bool reserved_ = false;
    bool left_said_ = false;  // a message has said that the work file's name is left as it is
    bool network_ = false;    // its numbers may be given by the path: content is compared too
    bool own_ = false;      // begin_own(): a file of telka's own
    bool absent_ = false;   // and nothing had its name
};

}  // namespace telka
