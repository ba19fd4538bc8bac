// How large the line reader's and writer's buffers are, and how much one read asks for: a test
// or fuzz target makes them small, so that ordinary inputs cross buffer boundaries and reads
// come back short, as from NFS, FUSE or a pipe.
#pragma once

#include <cstddef>
#include <cstdint>

namespace telka {

inline constexpr std::size_t kBufferSize = 1024 * 1024;

// A durable file is synced on a thread of its own while it is written, each time at most this
// many bytes more are written: its disk's cache is then emptied during the run, not all of it
// at the final sync. A work file expected to be smaller than four times this is synced every
// quarter of its size, but never more often than every kSyncBehindLeast bytes.
inline constexpr std::uint64_t kSyncBehind = 32 * 1024 * 1024;
inline constexpr std::uint64_t kSyncBehindLeast = 4 * 1024 * 1024;

// A line longer than this (and than any text a profile compares lines with) is never a command,
// marker or end line: the scan takes it in pieces of about this size, whatever its length.
inline constexpr std::size_t kLongestLine = 64 * 1024;

// A run of several files syncs this many work files at once at most, while it writes the next.
inline constexpr std::size_t kFilesInFlight = 16;

struct BufferTuning {
    std::size_t buffer_size = kBufferSize;
    std::size_t read_limit = 0;  // the most one read asks for; 0: the whole buffer
    std::uint64_t sync_behind = kSyncBehind;  // 0: no syncs behind
    std::size_t longest_line = kLongestLine;  // see LineReader::hand_out_long_lines
    std::size_t files_in_flight = kFilesInFlight;  // see CommitQueue; 0: each file done before the next
};

}  // namespace telka
