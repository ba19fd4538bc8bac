// File channels in text mode, as objects: a LineReader drops CRs and ends the text at a Ctrl-Z;
// a LineWriter turns every LF into CR LF. Both go through large buffers. The per-line
// operations are inline because they run once for every line of a message file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "support/background_writes.h"
#include "support/platform.h"

namespace telka {

inline constexpr std::size_t kBufferSize = 1024 * 1024;

// Sizes a test or fuzz target may make small, so that ordinary inputs cross buffer boundaries
// and reads come back short, as from NFS, FUSE or a pipe.
struct ChannelTuning {
    std::size_t buffer_size = kBufferSize;
    std::size_t read_limit = 0;  // the most one read asks for; 0: the whole buffer
};

namespace channel_detail {

// A line too long for the read buffer, or split by a refill. It grows by realloc, which the C
// library can do for a large block without copying it, so a line of N bytes costs about N.
class SpillBuffer {
public:
    SpillBuffer() = default;
    SpillBuffer(SpillBuffer&& o) noexcept : data_(o.data_), size_(o.size_), cap_(o.cap_) { o.data_ = nullptr; }
    SpillBuffer(const SpillBuffer&) = delete;
    SpillBuffer& operator=(const SpillBuffer&) = delete;
    ~SpillBuffer() { std::free(data_); }

    void clear() { size_ = 0; }
    void append(const char* p, std::size_t n);
    std::string_view view() const { return {data_ ? data_ : "", size_}; }  // never a null pointer

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

// The offset of the first CR or LF in p[0..n), or n: one pass instead of a search for each.
inline std::size_t find_cr_or_lf(const char* p, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (mask) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == '\r' || p[i] == '\n') return i;
    return n;
}

// An open file and whether the channel closes it; moving it on leaves nothing to close behind.
struct OpenFile {
    Platform* platform = nullptr;
    Handle h = kNoHandle;
    bool owns = false;

    OpenFile() = default;
    OpenFile(Platform* p, Handle handle, bool own) : platform(p), h(handle), owns(own) {}
    OpenFile(OpenFile&& o) noexcept : platform(o.platform), h(o.h), owns(o.owns) { o.owns = false; o.h = kNoHandle; }
    OpenFile& operator=(OpenFile&&) = delete;
    ~OpenFile() { release(); }
    // Closes it now, if it is the channel's; false with st on a failure.
    bool release(Status* st = nullptr) {
        if (!owns || h == kNoHandle) return true;
        Status ignored;
        bool ok = platform->close(h, st ? *st : ignored);
        owns = false;
        h = kNoHandle;
        return ok;
    }
};

// Where a writer's bytes go; a durable file is pushed towards the disk as it is written.
struct FileSink {
    Platform* platform;
    Handle h;
    bool durable;
    std::uint64_t written = 0;
    std::uint64_t started = 0;  // bytes already on their way to the disk
    bool write(const char* data, std::size_t len, Status& st);
};

}  // namespace channel_detail

class LineReader {
public:
    // Reads the open file `h` (closed with the reader when `owns`); `name` is what messages say.
    LineReader(Platform& platform, Handle h, std::string name, bool owns, const ChannelTuning& tuning = {});
    // Reads nothing: the "NUL:" device.
    explicit LineReader(std::string name);
    LineReader(LineReader&&) noexcept = default;
    LineReader& operator=(LineReader&&) = delete;

    // The next line without its LF, as a view that stays valid until the next read; eof()
    // may come between, whatever it has to read.
    std::string_view read_text() {
        const char* start = buf_ + pos_;
        std::size_t avail = end_ - pos_;
        std::size_t at = channel_detail::find_cr_or_lf(start, avail);
        if (at < avail && start[at] == '\n') {
            pos_ += at + 1;
        } else if (at + 1 < avail && start[at + 1] == '\n') {
            pos_ += at + 2;
        } else {
            return read_text_slow();
        }
        had_lf_ = true;
        ++lines_done_;
        view_buf_ = buf_;
        return {start, at};
    }
    bool had_lf() const { return had_lf_; }

    // True when no further byte can be read (CRs are passed over, a Ctrl-Z counts as the end).
    bool eof() {
        if (pos_ < end_ && buf_[pos_] != '\r') return false;
        return eof_slow();
    }

    // From now on a Ctrl-Z that text follows ends the run (status 2, "PATH:LINE: a Ctrl-Z ends
    // the text here, but N bytes follow it") instead of cutting the text short; blanks, control
    // codes and more Ctrl-Zs after it are the padding of old editors and end the text quietly.
    void refuse_text_after_ctrl_z() { check_ctrl_z_ = true; }

    // The file's logical length (up to its first Ctrl-Z among the last 128 bytes) in 256-byte units.
    std::uint64_t length_units();
    // What the file is (its descriptor's identity); false for a device.
    bool identity(FileIdentity& id);
    void close();

private:
    // A read under way on the worker's thread, and what it got.
    struct Ahead {
        char* buf = nullptr;  // null: none under way
        long long n = 0;
        std::size_t ctrl_z = 0;  // the offset of the first Ctrl-Z, or n
        Status st;
        std::uint64_t offset = 0;   // where the reads ahead have come to in the file
        std::uint64_t dropped = 0;  // the cached bytes before it that are given up, from 0
    };

    std::string_view read_text_slow();
    bool eof_slow();
    bool fill();
    void read_ahead();
    char* free_buffer(const char* besides);
    void check_after_ctrl_z(std::size_t z, std::size_t got);

    channel_detail::OpenFile file_;
    std::string name_;
    std::size_t cap_;
    std::size_t read_limit_;
    // Three buffers: a refill never goes into the one that holds the line last handed out as a
    // view, however many refills eof() needs to pass a run of CRs, nor into the one being read.
    std::unique_ptr<char[]> bufs_[3];
    char* buf_;
    const char* view_buf_ = nullptr;  // the buffer the last view points into; null: none or spill
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    bool had_lf_ = false;
    bool check_ctrl_z_ = false;
    bool ahead_tried_ = false;
    std::uint64_t fills_ = 0;
    std::uint64_t read_here_ = 0;  // bytes read on this thread, before the reads ahead began
    std::uint64_t lines_done_ = 0;  // LFs handed out, for the line of a Ctrl-Z
    channel_detail::SpillBuffer spill_;
    std::unique_ptr<Ahead> ahead_;    // on the heap: the worker's thread fills it
    std::unique_ptr<Worker> worker_;  // last: stopped before the buffers go
};

class LineWriter {
public:
    // Writes to the open file `h`, closed with the writer when `owns`. A `durable` file (a work
    // file, to be synced) is pushed towards the disk as it is written, and once it has filled a
    // buffer it is written on a thread of its own, where the platform gives one.
    LineWriter(Platform& platform, Handle h, std::string name, bool owns, bool durable,
               const ChannelTuning& tuning = {});
    // Discards what is written: the "NUL:" device.
    explicit LineWriter(std::string name);
    // Destroyed without close(), it drops unwritten output: the run is ending on a failure.
    LineWriter(LineWriter&&) noexcept = default;
    LineWriter& operator=(LineWriter&&) = delete;

    // The text and CR LF; an LF inside the text becomes CR LF too.
    void write_line(std::string_view text) {
        if (!(text.size() && std::memchr(text.data(), '\n', text.size())) && put_line(text)) return;
        write_line_slow(text);
    }
    // The same for a text that holds no LF, as every line a reader hands out.
    void write_text(std::string_view text) {
        if (!put_line(text)) write_line_slow(text);
    }
    // Bytes as they are, their line ends included.
    void write_bytes(std::string_view bytes) {
        if (bytes.size() <= cap_ - pos_) {
            if (!bytes.empty()) std::memcpy(buf_.get() + pos_, bytes.data(), bytes.size());
            pos_ += bytes.size();
            return;
        }
        put(bytes.data(), bytes.size());
    }
    void flush();
    // Flushes and closes; a failure ends the run.
    void close();

private:
    bool put_line(std::string_view text) {
        std::size_t len = text.size();
        if (len + 2 > cap_ - pos_) return false;
        if (len) std::memcpy(buf_.get() + pos_, text.data(), len);  // an empty view may hold no pointer
        buf_[pos_ + len] = '\r';
        buf_[pos_ + len + 1] = '\n';
        pos_ += len + 2;
        return true;
    }
    void write_line_slow(std::string_view text);
    void put(const char* data, std::size_t len);
    void pass_on();
    void write_all(const char* data, std::size_t len);
    [[noreturn]] void write_failed(const Status& st);

    channel_detail::OpenFile file_;
    bool discard_ = false;
    bool failed_ = false;
    bool behind_tried_ = false;
    std::string name_;
    std::size_t cap_;
    std::unique_ptr<char[]> buf_;
    std::unique_ptr<char[]> spare_;  // the buffer being written behind, once writes go behind
    std::size_t pos_ = 0;
    std::unique_ptr<channel_detail::FileSink> sink_;  // on the heap: the writing thread holds it
    std::unique_ptr<BackgroundWrites> behind_;        // last: stopped before the buffers go
};

// Opens a channel by name. "SCRN:", "CON:" and "KYBD:" are the console (standard input or
// output), "LPT1:" the printer (absent here), and "NUL:" a device that reads as empty and
// discards what is written; any other name is a file. A failed open ends the run with status 1.
LineReader chan_open_read(Platform& platform, std::string_view name, const ChannelTuning& tuning = {});
LineWriter chan_open_write(Platform& platform, std::string_view name);

// The channel operations under their old names.
inline std::string_view chan_read_text(LineReader& in) { return in.read_text(); }
inline bool chan_eof(LineReader& in) { return in.eof(); }
// The next whole line, up to and including its LF; the empty text once the data is exhausted.
void chan_read_line(LineReader& in, std::string& line);
inline std::uint64_t chan_length(LineReader& in) { return in.length_units(); }
inline void chan_write_line(LineWriter& out, std::string_view text) { out.write_line(text); }
inline void chan_write_text(LineWriter& out, std::string_view text) { out.write_text(text); }
inline void chan_close(LineReader& in) { in.close(); }
inline void chan_close(LineWriter& out) { out.close(); }

// 0 when the named file was deleted, -1 when not.
int file_delete(Platform& platform, const std::string& name);

}  // namespace telka
