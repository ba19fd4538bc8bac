// Numbered file channels in text mode: CRs are dropped and a Ctrl-Z ends the text on reading,
// every LF goes out as CR LF on writing. Channel 1 holds the file being read, channel 2 the one
// being written. Reads and writes go through large buffers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace telka {

inline constexpr int kChannelCount = 20;

// Modes: "r" an existing regular file; "w" create or truncate; "wx" create a new file, failing
// if the name is taken by anything (a symbolic link included). "SCRN:", "CON:" and "KYBD:" open
// the console ("CON": standard input or output), "LPT1:" the printer ("PRN", absent here), and
// "NUL:" a device that discards what is written and reads as empty. A failed open ends the run
// with status 1.
void chan_open(int n, std::string_view name, std::string_view mode);

// Writes to a file that is open already and stays open after chan_close (a work file, which
// holds its lock until it is installed); its writing is pushed towards the disk as it goes.
void chan_open_fd(int n, int fd, std::string_view name);

// What the file open on channel n is (fstat of its descriptor), for the write-back's check that
// it did not change; false for a device.
struct FileIdentity;
bool chan_identity(int n, FileIdentity& id);

// From now on a Ctrl-Z that text follows ends the run (status 2, "PATH:LINE: a Ctrl-Z ends the
// text here, but N bytes follow it") instead of cutting the text short; blanks, control codes
// and more Ctrl-Zs after it are the padding of old editors and still end the text quietly.
void chan_refuse_text_after_ctrl_z(int n);

// The next whole line, up to and including its LF; the empty text once the data is exhausted.
void chan_read_line(int n, std::string& line);

// The same line without its LF, without copying when it can: the view stays valid until the
// next read of the channel (chan_eof may come between).
inline std::string_view chan_read_text(int n);

// True when no further byte can be read (CRs are passed over, a Ctrl-Z counts as the end);
// also for an empty slot and for a channel opened for writing.
inline bool chan_eof(int n);

// The file's logical length (up to its first Ctrl-Z among the last 128 bytes) in 256-byte units.
std::uint64_t chan_length(int n);

// Writes the text and a line end.
inline void chan_write_line(int n, std::string_view text);

// The same for a text that holds no LF, as every line from chan_read_text: the search for LFs
// to turn into CR LF, a cost on every line, is left out.
inline void chan_write_text(int n, std::string_view text);

// Flushes and closes; a failed flush or close of a writing channel ends the run.
void chan_close(int n);

// Closes every channel, dropping unwritten output: for a run that is ending on a failure.
void chan_close_all();

// 0 when the named file was deleted, -1 when not.
int file_delete(std::string_view name);

}  // namespace telka

#include "support/channel_stream.h"
