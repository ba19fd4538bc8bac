// The streams behind the channels. The per-line operations are inline here because they run
// once for every line of a message file; everything that makes a system call is out of line.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace telka::channel_detail {

inline constexpr std::size_t kBufferSize = 128 * 1024;

struct ChannelStream {
    int fd = -1;
    bool owns_fd = true;
    bool writing = false;
    bool discard = false;
    bool ended = false;     // no more data will come: the end, a Ctrl-Z, or a failure already reported
    std::string name;
    // Reading alternates between two buffers, so that a line handed out as a view stays valid
    // while chan_eof refills the other one.
    std::unique_ptr<char[]> bufs[2] = {std::unique_ptr<char[]>(new char[kBufferSize]), nullptr};
    char* buf = bufs[0].get();
    std::size_t pos = 0;    // reading: next byte; writing: bytes waiting
    std::size_t end = 0;    // reading: end of the data in buf (a Ctrl-Z cuts it)
    std::string spill;      // a line that could not be handed out from the buffer as it stands

    ~ChannelStream();
};

using ChannelStreamTable = std::array<std::unique_ptr<ChannelStream>, 21>;
extern ChannelStreamTable channel_table;

inline ChannelStream* chan_stream(int n) {
    return n >= 0 && n <= 20 ? channel_table[static_cast<std::size_t>(n)].get() : nullptr;
}

bool fill(ChannelStream& s);
void put(ChannelStream& s, const char* data, std::size_t len);
std::string_view read_text_slow(ChannelStream& s, bool& had_lf);
bool eof_slow(ChannelStream& s);
void write_line_slow(ChannelStream& s, std::string_view text);

// The usual line lies whole in the buffer with at most one CR, right before its LF.
inline std::string_view read_text(ChannelStream& s, bool& had_lf) {
    const char* start = s.buf + s.pos;
    if (const void* lf = std::memchr(start, '\n', s.end - s.pos)) {
        std::size_t len = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
        std::size_t text = len > 0 && start[len - 1] == '\r' ? len - 1 : len;
        if (!std::memchr(start, '\r', text)) {
            s.pos += len + 1;
            had_lf = true;
            return {start, text};
        }
    }
    return read_text_slow(s, had_lf);
}

}  // namespace telka::channel_detail

namespace telka {

inline std::string_view chan_read_text(int n) {
    channel_detail::ChannelStream* s = channel_detail::chan_stream(n);
    if (!s || s->writing) return {};
    bool had_lf;
    return channel_detail::read_text(*s, had_lf);
}

inline bool chan_eof(int n) {
    channel_detail::ChannelStream* s = channel_detail::chan_stream(n);
    if (!s || s->writing) return true;
    if (s->pos < s->end && s->buf[s->pos] != '\r') return false;
    return channel_detail::eof_slow(*s);
}

inline void chan_write_line(int n, std::string_view text) {
    channel_detail::ChannelStream* s = channel_detail::chan_stream(n);
    if (!s || !s->writing || s->discard || s->ended) return;
    std::size_t len = text.size();
    if (len + 2 <= channel_detail::kBufferSize - s->pos && !(len && std::memchr(text.data(), '\n', len))) {
        std::memcpy(s->buf + s->pos, text.data(), len);
        s->buf[s->pos + len] = '\r';
        s->buf[s->pos + len + 1] = '\n';
        s->pos += len + 2;
        return;
    }
    channel_detail::write_line_slow(*s, text);
}

}  // namespace telka
