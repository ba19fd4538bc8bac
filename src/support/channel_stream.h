// The streams behind the channels (included by channels.h, not on its own). The per-line operations are inline here because they run
// once for every line of a message file; everything that makes a system call is out of line.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace telka::channel_detail {

inline constexpr std::size_t kBufferSize = 128 * 1024;

// Sizes a test or fuzz target may make small, so that ordinary inputs cross buffer boundaries
// and reads come back short, as from NFS, FUSE or a pipe. Read when a channel is opened.
struct Tuning {
    std::size_t buffer_size = kBufferSize;
    std::size_t read_limit = 0;  // the most one read asks for; 0: the whole buffer
};
inline Tuning tuning;

// A line too long for the read buffer, or split by a refill. It grows by realloc, which the C
// library can do for a large block without copying it, so a line of N bytes costs about N.
class SpillBuffer {
public:
    SpillBuffer() = default;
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

struct ChannelStream {
    int fd = -1;
    bool owns_fd = true;
    bool writing = false;
    bool discard = false;
    bool ended = false;     // no more data will come: the end, a Ctrl-Z, or a failure already reported
    std::string name;
    std::size_t cap = tuning.buffer_size;
    std::size_t read_limit = tuning.read_limit ? tuning.read_limit : cap;
    // Reading uses two buffers: a refill never goes into the one that holds the line last
    // handed out as a view, however many refills chan_eof needs to pass a run of CRs.
    std::unique_ptr<char[]> bufs[2] = {std::unique_ptr<char[]>(new char[cap]), nullptr};
    char* buf = bufs[0].get();
    const char* view_buf = nullptr;  // the buffer the last view points into; null: none or spill
    bool check_ctrl_z = false;  // text after a Ctrl-Z is an error, not something to drop
    std::uint64_t lines_done = 0;  // LFs handed out, for the line of a Ctrl-Z
    std::size_t pos = 0;    // reading: next byte; writing: bytes waiting
    std::size_t end = 0;    // reading: end of the data in buf (a Ctrl-Z cuts it)
    SpillBuffer spill;      // a line that could not be handed out from the buffer as it stands
    bool durable = false;   // a work file, to be synced: its writing is pushed out as it goes
    std::uint64_t written = 0;
    std::uint64_t started = 0;  // bytes already on their way to the disk

    ~ChannelStream();
};

using ChannelStreamTable = std::array<std::unique_ptr<ChannelStream>, kChannelCount + 1>;
extern ChannelStreamTable channel_table;

inline ChannelStream* chan_stream(int n) {
    return n >= 0 && n <= kChannelCount ? channel_table[static_cast<std::size_t>(n)].get() : nullptr;
}

bool fill(ChannelStream& s);
void put(ChannelStream& s, const char* data, std::size_t len);
std::string_view read_text_slow(ChannelStream& s, bool& had_lf);
bool eof_slow(ChannelStream& s);
void write_line_slow(ChannelStream& s, std::string_view text);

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

// The usual line lies whole in the buffer and ends in LF or CR LF, with no other CR.
inline std::string_view read_text(ChannelStream& s, bool& had_lf) {
    const char* start = s.buf + s.pos;
    std::size_t avail = s.end - s.pos;
    std::size_t at = find_cr_or_lf(start, avail);
    if (at < avail && start[at] == '\n') {
        s.pos += at + 1;
    } else if (at + 1 < avail && start[at + 1] == '\n') {
        s.pos += at + 2;
    } else {
        return read_text_slow(s, had_lf);
    }
    had_lf = true;
    ++s.lines_done;
    s.view_buf = s.buf;
    return {start, at};
}

}  // namespace telka::channel_detail

namespace telka {

inline std::string_view chan_read_text(int n) {
    channel_detail::ChannelStream* s = channel_detail::chan_stream(n);
    if (!s || s->writing) return "";
    bool had_lf;
    return channel_detail::read_text(*s, had_lf);
}

inline bool chan_eof(int n) {
    channel_detail::ChannelStream* s = channel_detail::chan_stream(n);
    if (!s || s->writing) return true;
    if (s->pos < s->end && s->buf[s->pos] != '\r') return false;
    return channel_detail::eof_slow(*s);
}

namespace channel_detail {
// Copies the text and CR LF into the buffer when they fit; false when they do not.
inline bool put_line(ChannelStream& s, std::string_view text) {
    std::size_t len = text.size();
    if (len + 2 > s.cap - s.pos) return false;
    if (len) std::memcpy(s.buf + s.pos, text.data(), len);  // an empty view may hold no pointer
    s.buf[s.pos + len] = '\r';
    s.buf[s.pos + len + 1] = '\n';
    s.pos += len + 2;
    return true;
}
}  // namespace channel_detail

inline void chan_write_line(int n, std::string_view text) {
    channel_detail::ChannelStream* s = channel_detail::chan_stream(n);
    if (!s || !s->writing || s->discard || s->ended) return;
    if (!(text.size() && std::memchr(text.data(), '\n', text.size())) && channel_detail::put_line(*s, text)) return;
    channel_detail::write_line_slow(*s, text);
}

inline void chan_write_text(int n, std::string_view text) {
    channel_detail::ChannelStream* s = channel_detail::chan_stream(n);
    if (!s || !s->writing || s->discard || s->ended) return;
    if (!channel_detail::put_line(*s, text)) channel_detail::write_line_slow(*s, text);
}

}  // namespace telka
