/*
 * Sends one file's bytes to standard output in reads of up to 65536 bytes. A plain copy writes
 * each read at once, while a terminal copy gathers the whole text first and converts it in one go,
 * so that no two-byte character is split between reads.
 */
#include "files/files.h"

#include <memory>

#include "text/encoding.h"
#include "console/fatal.h"
#include "console/i18n.h"
#include "files/preview_writer.h"
#include "console/status_text.h"

namespace telka {

void file_copy_to_stdout(Platform& platform, Handle folder, const std::string& name, const std::string& path,
                         const StdoutCopy& copy) {
    Status st;
    Handle h = platform.open_read(folder, name, st);
    if (h == kNoHandle) fail(kExitFile, shown(path) + ": " + status_text(st));
    constexpr std::size_t kChunk = 65536;
    std::unique_ptr<char[]> buf(new char[kChunk]);
    Handle out = platform.standard(StdStream::out);
    std::string text;
    FileIdentity opened;
    // Where no size can be had, the check after the loop is skipped. Only a shortfall is refused:
    // 70000 bytes here and 65536 copied fails, while a file that grew meanwhile passes.
    const bool sized = platform.identity_of_open(h, opened, st);
    std::uint64_t copied = 0;
    for (;;) {
        long long n = platform.read(h, buf.get(), kChunk, st);
        if (n < 0) {
            platform.close(h, st);
            fail(kExitFile, format(_("%s: read failed: %s"), {path, status_text(st)}));
        }
        if (n == 0) break;
        copied += static_cast<std::uint64_t>(n);
        if (copy.to_terminal) {
            text.append(buf.get(), static_cast<std::size_t>(n));
            continue;
        }
        if (!platform.write(out, buf.get(), static_cast<std::size_t>(n), st)) {
            platform.close(h, st);
            fail(kExitFile, format(_("standard output: write failed: %s"), {status_text(st)}));
        }
    }
    // Closed before the size check, so that the failures below have no handle to release. By then
    // a plain copy is already out, but a terminal copy has written nothing.
    platform.close(h, st);
    // a read that ended early would show a part of the file as all of it
    if (sized && copied < opened.size)
        throw Fatal::file_failure(program_message(format(_("%s: %s; it is left unchanged\n"),
                                         {path, format(_("the read ended at %s of %s bytes"),
                                                       {std::to_string(copied), std::to_string(opened.size)})})));
    if (!copy.to_terminal) return;
    text = terminal_text(text, platform.encoding(), copy.utf8);
    if (!platform.write(out, text.data(), text.size(), st))
        fail(kExitFile, format(_("standard output: write failed: %s"), {status_text(st)}));
}

}  // namespace telka
