/*
 * Decides how an old file's name, streams, attributes and owner pass to the work file that
 * replaces it, reaching the system through WindowsCalls or a callback. Errors that mean a missing
 * feature are told apart from real failures by unsupported(). The copying steps stop at the first
 * part that cannot be kept, put it in the caller's lost list and return false.
 */
#include "system/windows_replace.h"

#include <utility>

#include "text/sjis.h"

namespace telka::windows {

namespace {

constexpr std::uint32_t kKeptAttributes = kArchive | kHidden | kSystem | kNotContentIndexed | kTemporary;

// A part without which the file is not replaced, in the system's words; status_text words it.
bool refuse(std::vector<LostAttribute>& lost, LostAttribute::Part part, std::string reason) {
    // The final true marks the loss as one that blocks the replacement; the fixed false below lets
    // callers return this call's result directly.
    lost.push_back({part, "", {Status::other, std::move(reason)}, true});
    return false;
}

}  // namespace

std::string system_text_trimmed(std::string text) {
    for (;;) {
        // where the last character begins, read from the front: 0x81 0x42 may be the end of
        // another character's second byte and a "B"
        std::size_t last = 0;
        // Each pass scans again from the front: in 0x83 0x42 the lead byte takes 0x42 with it, so
        // the pair is compared whole and stays.
        for (std::size_t i = 0; i < text.size(); ++i) {
            last = i;
            if (is_sjis_lead(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ++i;
        }
        // A text of nothing but blanks and stops shrinks to empty, and back() needs a character.
        if (text.empty()) return text;
        const char c = text.back();
        if (last == text.size() - 1 && (c == '\n' || c == '\r' || c == ' ' || c == '.'))
            text.pop_back();
        else if (last == text.size() - 2 && text.compare(last, 2, "\x81\x42") == 0)
            text.resize(last);
        else
            return text;
    }
}

bool unsupported(unsigned long err) {
    return err == kInvalidParameter || err == kInvalidFunction || err == kNotSupported || err == kCallNotImplemented ||
           err == kInvalidLevel;
}

std::wstring stream_path(const std::wstring& file, const std::wstring& stream) {
    // "A" with ":note:$DATA" becomes ".\A:note:$DATA"; "B:x" already has a colon and stays as it
    // is.
    const bool has_folder = file.find_first_of(L"\\/:") != std::wstring::npos;
    return (has_folder ? file : L".\\" + file) + stream;
}

std::wstring folder_to_open(const std::wstring& prefix) {
    if (prefix.compare(0, 4, L"\\\\?\\") == 0) return prefix;
    return prefix + L".";
}

std::wstring rename_target(const std::wstring& opened, const std::wstring& listed,
                           const std::function<bool(const std::wstring&, const std::wstring&)>& same_file) {
    if (listed.empty()) return opened;
    const std::size_t cut = opened.find_last_of(L"\\/:");
    const std::wstring on_disk = (cut == std::wstring::npos ? L"" : opened.substr(0, cut + 1)) + listed;
    // same_file runs only when the spellings differ: "dir\hob.txt" listed as "HOB.TXT" asks about
    // "dir\HOB.TXT".
    return on_disk != opened && same_file(on_disk, opened) ? on_disk : opened;
}

Renamed rename_through_handle(WindowsCalls& calls, unsigned long& err) {
    err = 0;
    if (calls.rename(true, err)) return Renamed::done;
    // Error 87 goes on to the classic rename; access denied (5) ends here, with err still the
    // first call's.
    if (!unsupported(err)) return Renamed::failed;
    if (calls.rename(false, err)) return Renamed::done;
    // renaming by name would mean letting go of the work file first
    return unsupported(err) ? Renamed::neither : Renamed::failed;
}

bool copy_streams(WindowsCalls& calls, const std::wstring& from, const std::wstring& to,
                  std::vector<LostAttribute>& lost) {
    std::wstring name;
    unsigned long err = 0;
    if (!calls.first_stream(name, err))
        return err == kHandleEof || unsupported(err) ||
               refuse(lost, LostAttribute::streams, calls.error_text(err));
    do {
        // In a do-while, continue goes to the condition, so next_stream still advances.
        if (name == L"::$DATA") continue;  // the file's own content
        Status st;
        if (!calls.copy_stream(stream_path(from, name), stream_path(to, name), st)) {
            // A failed copy must not enter the list with an ok status.
            if (st.code == Status::ok) st.code = Status::other;
            lost.push_back({LostAttribute::stream, calls.name_text(name), std::move(st), true});
            return false;
        }
    } while (calls.next_stream(name, err));
    // Any failure of next_stream ends the loop; only end of file (38) means that the streams ran
    // out.
    return err == kHandleEof || refuse(lost, LostAttribute::streams, calls.error_text(err));
}

bool copy_basic_info(WindowsCalls& calls, std::vector<LostAttribute>& lost) {
    BasicInfo old_info, info;
    unsigned long err = 0;
    if (!calls.basic_info(false, old_info, err) || !calls.basic_info(true, info, err))
        return refuse(lost, LostAttribute::basic_info, calls.error_text(err));
    // Old 0x820 against new 0x20 differs in 0x800, so compression is switched on by its own call
    // and 0x20 is set below.
    const std::uint32_t differ = old_info.attributes ^ info.attributes;
    if ((differ & kCompressed) && !calls.set_compression((old_info.attributes & kCompressed) != 0, err))
        return refuse(lost, LostAttribute::compression, calls.error_text(err));
    // A difference either way refuses; no call has failed here, so the error number is supplied.
    if (differ & kEncrypted) return refuse(lost, LostAttribute::encryption, calls.error_text(kNotSupported));
    BasicInfo set;
    set.creation = old_info.creation;
    set.attributes = old_info.attributes & kKeptAttributes;
    if (set.attributes == 0) set.attributes = kNormal;  // 0 would mean "leave them"
    if (!calls.set_basic_info(set, err)) return refuse(lost, LostAttribute::basic_info, calls.error_text(err));
    return true;
}

bool owner_not_given(unsigned long err, const std::string& owner, const Status& why, std::vector<LostAttribute>& lost) {
    // only an administrator may give a file to another user
    const bool refused = err != kInvalidOwner && err != kAccessDenied && err != kPrivilegeNotHeld;
    // The loss is listed in both cases: error 5 gives refused = false and returns true, error 87
    // the reverse.
    lost.push_back({LostAttribute::owner, owner, why, refused});
    return !refused;
}

}  // namespace telka::windows
