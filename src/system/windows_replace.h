// The Windows replacement's own rules, apart from the calls they make: the rename through the
// work file's handle (POSIX semantics, else the classic rename, else the drive can do neither),
// the alternate data streams, the attributes and creation time, and an owner that cannot be
// given. win32/win32.h makes each call through WindowsCalls, a test through a stand-in,
// so that each branch runs where Windows (or Wine) would never take it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "system/platform.h"

namespace telka::windows {

// The error numbers these rules act on (winerror.h's).
inline constexpr unsigned long kInvalidFunction = 1, kAccessDenied = 5, kHandleEof = 38, kNotSupported = 50,
                               kInvalidParameter = 87, kCallNotImplemented = 120, kInvalidLevel = 124,
                               kInvalidOwner = 1307, kPrivilegeNotHeld = 1314;
// The file attributes they act on.
inline constexpr std::uint32_t kHidden = 0x2, kSystem = 0x4, kArchive = 0x20, kNormal = 0x80, kTemporary = 0x100,
                               kCompressed = 0x800, kNotContentIndexed = 0x2000, kEncrypted = 0x4000;

// The system's text for an error (Shift-JIS) without what ends it: line ends, blanks, a full
// stop, or the Japanese one ("\x81\x42"), so that " (error 2)" follows the words.
std::string system_text_trimmed(std::string text);

// A call that this system or drive does not have, as against one that failed.
bool unsupported(unsigned long err);

// The name by which a stream of `file` is opened: a name without a folder is given ".\", so that
// "A" and ":Zone.Identifier:$DATA" are not taken for the drive A:.
std::wstring stream_path(const std::wstring& file, const std::wstring& stream);

// The folder of a path's prefix ("" the current one, "B:", "dir\", "\\?\Z:\dir\") as CreateFileW
// opens it: "." is added where the system will resolve it, never to a \\?\ path, which is taken
// as it stands.
std::wstring folder_to_open(const std::wstring& prefix);

// The name the work file replaces: the message file's name as the folder spells it (its letter
// case kept, `listed`: FindFirstFileW's), where that is the file opened by `opened`; in a
// case-sensitive folder it may be another (HOB.TXT beside hob.txt), and `opened` is kept.
std::wstring rename_target(const std::wstring& opened, const std::wstring& listed,
                           const std::function<bool(const std::wstring&, const std::wstring&)>& same_file);

struct BasicInfo {
    std::int64_t creation = 0;  // 0: left as it is
    std::uint32_t attributes = 0;
};

// One Win32 call each (retried where another program may hold the file up); false with its
// error number in `err`.
class WindowsCalls {
public:
    virtual ~WindowsCalls() = default;
    // SetFileInformationByHandle on the work file: FileRenameInfoEx with POSIX semantics, or
    // the classic FileRenameInfo, replacing the target.
    virtual bool rename(bool posix, unsigned long& err) = 0;
    // FindFirstStreamW / FindNextStreamW on the old file.
    virtual bool first_stream(std::wstring& name, unsigned long& err) = 0;
    virtual bool next_stream(std::wstring& name, unsigned long& err) = 0;
    // Copies one stream, from and to these names; st says why not.
    virtual bool copy_stream(const std::wstring& from, const std::wstring& to, Status& st) = 0;
    // GetFileInformationByHandleEx(FileBasicInfo) of the old or the new file.
    virtual bool basic_info(bool of_new, BasicInfo& info, unsigned long& err) = 0;
    // FSCTL_SET_COMPRESSION on the new file.
    virtual bool set_compression(bool on, unsigned long& err) = 0;
    // SetFileInformationByHandle(FileBasicInfo) on the new file.
    virtual bool set_basic_info(const BasicInfo& info, unsigned long& err) = 0;
    // The system's text for an error, with its number; a name as messages show it.
    virtual std::string error_text(unsigned long err) = 0;
    virtual std::string name_text(const std::wstring& name) = 0;
};

enum class Renamed { done, failed, neither };
// POSIX semantics first (a reader of the old file does not stop it), the classic rename where
// the system has not got them; `neither` where the drive has neither (err: the classic's).
Renamed rename_through_handle(WindowsCalls& calls, unsigned long& err);

// The named streams of the old file (`from`) onto the work file (`to`); a file system without
// streams has none to keep. False when one cannot be kept, with the refusal put in `lost`.
bool copy_streams(WindowsCalls& calls, const std::wstring& from, const std::wstring& to,
                  std::vector<LostAttribute>& lost);

// Attributes (those one sets; compression made alike; encryption refused) and creation time;
// the times of the writing are the new file's own. False with the refusal put in `lost`.
bool copy_basic_info(WindowsCalls& calls, std::vector<LostAttribute>& lost);

// An owner that the new file could not be given (err: SetKernelObjectSecurity's, `why` its
// words), put in `lost`: a user who may not give files away keeps the file as their own and is
// told so; any other failure refuses the replacement (false).
bool owner_not_given(unsigned long err, const std::string& owner, const Status& why, std::vector<LostAttribute>& lost);

}  // namespace telka::windows
