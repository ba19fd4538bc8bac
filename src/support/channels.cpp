#include "support/channels.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fatal.h"
#include "support/work_file.h"

namespace telka {

using channel_detail::ChannelStream;
using channel_detail::chan_stream;
using channel_detail::channel_table;
using channel_detail::fill;
using channel_detail::put;

namespace {

constexpr char kCtrlZ = 0x1A;

[[noreturn]] void open_failed(std::string_view mode, const std::string& name, std::string_view reason) {
    bool reading = !mode.empty() && (mode[0] == 'r' || mode[0] == 'a');
    std::string text = reading ? "File not found --- " : "File can not created --- ";
    text += name;
    text += '\n';
    std::string diagnostic = "telka: " + name + ": " + std::string(reason) + "\n";
    throw Fatal(std::move(text), false, Stream::err, kExitFile, std::move(diagnostic));
}

void write_all(ChannelStream& s, const char* data, std::size_t len) {
    while (len > 0) {
        ssize_t n = ::write(s.fd, data, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            s.ended = true;
            s.pos = 0;
            fail_errno(kExitFile, s.name + ": write failed", err);
        }
        data += n;
        len -= static_cast<std::size_t>(n);
        s.written += static_cast<std::uint64_t>(n);
    }
#ifdef SYNC_FILE_RANGE_WRITE
    // A file that will be synced starts its way to the disk while the rest is produced, so
    // that the final sync has little left to wait for.
    constexpr std::uint64_t kWriteBehind = 4 * 1024 * 1024;
    if (s.durable && s.written - s.started >= kWriteBehind) {
        ::sync_file_range(s.fd, static_cast<off_t>(s.started), static_cast<off_t>(s.written - s.started),
                          SYNC_FILE_RANGE_WRITE);
        s.started = s.written;
    }
#endif
}

void flush(ChannelStream& s) {
    if (!s.writing || s.ended) return;
    std::size_t waiting = s.pos;
    s.pos = 0;
    if (waiting > 0 && !s.discard) write_all(s, s.buf, waiting);
}

// Appends bytes to the line, leaving out every CR.
void append_without_cr(channel_detail::SpillBuffer& line, const char* p, std::size_t len) {
    while (len > 0) {
        const void* cr = std::memchr(p, '\r', len);
        std::size_t run = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - p) : len;
        line.append(p, run);
        if (!cr) return;
        p += run + 1;
        len -= run + 1;
    }
}

}  // namespace

namespace channel_detail {

ChannelStreamTable channel_table;

void SpillBuffer::append(const char* p, std::size_t n) {
    if (n == 0) return;
    if (n > cap_ - size_) {
        std::size_t cap = std::max(size_ + n, cap_ ? cap_ * 2 : std::size_t{256});
        char* grown = static_cast<char*>(std::realloc(data_, cap));
        if (!grown) throw std::bad_alloc();
        data_ = grown;
        cap_ = cap;
    }
    std::memcpy(data_ + size_, p, n);
    size_ += n;
}

ChannelStream::~ChannelStream() {
    if (owns_fd && fd >= 0) ::close(fd);
}

void put(ChannelStream& s, const char* data, std::size_t len) {
    if (s.discard || s.ended || len == 0) return;
    if (len > s.cap - s.pos) {
        flush(s);
        if (len >= s.cap) {
            write_all(s, data, len);
            return;
        }
    }
    std::memcpy(s.buf + s.pos, data, len);
    s.pos += len;
}

// Reads what follows a Ctrl-Z at offset z of the buffer to the file's end: padding (bytes 0x00
// to 0x20) is what old editors leave there, anything else is text that must not be dropped.
void check_after_ctrl_z(ChannelStream& s, std::size_t z, std::size_t got) {
    std::uint64_t after = got - z - 1;
    bool text = false;
    auto scan = [&](const char* p, std::size_t n) {
        for (std::size_t i = 0; i < n && !text; ++i) text = static_cast<unsigned char>(p[i]) > 0x20;
    };
    scan(s.buf + z + 1, got - z - 1);
    std::unique_ptr<char[]> rest(new char[s.cap]);
    for (;;) {
        ssize_t n = ::read(s.fd, rest.get(), s.read_limit);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail_errno(kExitFile, s.name + ": read failed", errno);
        if (n == 0) break;
        if (!text) scan(rest.get(), static_cast<std::size_t>(n));
        after += static_cast<std::uint64_t>(n);
    }
    if (!text) return;
    std::uint64_t line = s.lines_done + 1 + static_cast<std::uint64_t>(std::count(s.buf, s.buf + z, '\n'));
    throw Fatal(s.name + ":" + std::to_string(line) + ": a Ctrl-Z ends the text here, but " + std::to_string(after) +
                    " bytes follow it\n",
                false, Stream::err, kExitInput);
}

// A Ctrl-Z ends the data where it stands. The buffer that holds the last view is left alone.
bool fill(ChannelStream& s) {
    if (s.ended || s.writing) return false;
    if (s.buf == s.view_buf) {
        if (!s.bufs[1]) s.bufs[1].reset(new char[s.cap]);
        s.buf = s.buf == s.bufs[0].get() ? s.bufs[1].get() : s.bufs[0].get();
    }
    for (;;) {
        ssize_t n = ::read(s.fd, s.buf, s.read_limit);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            s.ended = true;
            s.pos = s.end = 0;
            fail_errno(kExitFile, s.name + ": read failed", err);
        }
        s.pos = 0;
        s.end = static_cast<std::size_t>(n);
        if (const void* z = std::memchr(s.buf, kCtrlZ, s.end)) {
            s.end = static_cast<std::size_t>(static_cast<const char*>(z) - s.buf);
            s.ended = true;
            if (s.check_ctrl_z) check_after_ctrl_z(s, s.end, static_cast<std::size_t>(n));
        }
        if (n == 0) s.ended = true;
        if (s.end > 0) return true;
        if (s.ended) return false;
    }
}

std::string_view read_text_slow(ChannelStream& s, bool& had_lf) {
    had_lf = false;
    s.view_buf = nullptr;  // the caller's last line is given up; this one is built in spill
    s.spill.clear();
    if (s.pos == s.end && !fill(s)) return s.spill.view();
    for (;;) {
        const char* start = s.buf + s.pos;
        std::size_t avail = s.end - s.pos;
        const void* lf = std::memchr(start, '\n', avail);
        std::size_t seg = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) : avail;
        append_without_cr(s.spill, start, seg);
        if (lf) {
            s.pos += seg + 1;
            had_lf = true;
            ++s.lines_done;
            return s.spill.view();
        }
        s.pos = s.end;
        if (!fill(s)) return s.spill.view();
    }
}

bool eof_slow(ChannelStream& s) {
    for (;;) {
        while (s.pos < s.end) {
            if (s.buf[s.pos] != '\r') return false;
            ++s.pos;
        }
        if (!fill(s)) return true;
    }
}

void write_line_slow(ChannelStream& s, std::string_view text) {
    static constexpr char kLineEnd[] = "\r\n";
    const char* p = text.data();
    std::size_t len = text.size();
    while (const void* lf = len ? std::memchr(p, '\n', len) : nullptr) {
        std::size_t run = static_cast<std::size_t>(static_cast<const char*>(lf) - p);
        put(s, p, run);
        put(s, kLineEnd, 2);
        p += run + 1;
        len -= run + 1;
    }
    put(s, p, len);
    put(s, kLineEnd, 2);
}

}  // namespace channel_detail

void chan_open(int n, std::string_view name_given, std::string_view mode) {
    std::string name(name_given);
    // Only these names are devices: a file of the user's that is called CON stays a file.
    bool device = true;
    if (name == "SCRN:" || name == "CON:" || name == "KYBD:") name = "CON";
    else if (name == "LPT1:") name = "PRN";
    else if (name == "NUL:") name = "NUL";
    else device = false;

    auto s = std::make_unique<ChannelStream>();
    s->name = name;
    std::string_view m = mode;
    bool exclusive = m.find('x') != std::string_view::npos;
    if (m.empty() || (m[0] != 'r' && m[0] != 'w')) open_failed(mode, name, "unsupported open mode");
    s->writing = m[0] == 'w';

    if (device && name == "CON") {
        s->fd = s->writing ? STDOUT_FILENO : STDIN_FILENO;
        s->name = s->writing ? "standard output" : "standard input";
        s->owns_fd = false;
    } else if (device && name == "NUL") {
        s->discard = true;
        s->ended = !s->writing;
    } else if (device && name == "PRN") {
        open_failed(mode, name, "no printer on this system");
    } else if (!s->writing) {
        // O_NONBLOCK keeps a FIFO from hanging the open; only regular files are read.
        s->fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (s->fd < 0) open_failed(mode, name, std::strerror(errno));
        struct stat st{};
        if (::fstat(s->fd, &st) != 0) open_failed(mode, name, std::strerror(errno));
        if (S_ISDIR(st.st_mode)) open_failed(mode, name, "is a directory");
        if (!S_ISREG(st.st_mode)) open_failed(mode, name, "not a regular file");
        ::fcntl(s->fd, F_SETFL, ::fcntl(s->fd, F_GETFL) & ~O_NONBLOCK);
    } else {
        int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY;
        flags |= exclusive ? (O_EXCL | O_NOFOLLOW) : O_TRUNC;
        s->fd = ::open(name.c_str(), flags, exclusive ? 0600 : 0666);
        if (s->fd < 0) open_failed(mode, name, std::strerror(errno));
    }
    channel_table[static_cast<std::size_t>(n)] = std::move(s);
}


void chan_read_line(int n, std::string& line) {
    line.clear();
    ChannelStream* s = chan_stream(n);
    if (!s || s->writing) return;
    bool had_lf;
    std::string_view text = channel_detail::read_text(*s, had_lf);
    line.reserve(text.size() + 1);  // the LF must not make a long line grow again
    line.assign(text.data(), text.size());
    if (had_lf) line += '\n';
}


void chan_open_fd(int n, int fd, std::string_view name) {
    auto s = std::make_unique<ChannelStream>();
    s->name = name;
    s->fd = fd;
    s->owns_fd = false;
    s->writing = true;
    s->durable = true;
    channel_table[static_cast<std::size_t>(n)] = std::move(s);
}

bool chan_identity(int n, FileIdentity& id) {
    ChannelStream* s = chan_stream(n);
    if (!s || s->fd < 0) return false;
    return file_identity_of_fd(s->fd, id);
}

void chan_refuse_text_after_ctrl_z(int n) {
    if (ChannelStream* s = chan_stream(n)) s->check_ctrl_z = true;
}

std::uint64_t chan_length(int n) {
    ChannelStream* s = chan_stream(n);
    if (!s || s->fd < 0) return 0;
    struct stat st{};
    if (::fstat(s->fd, &st) != 0) fail_errno(kExitFile, s->name + ": cannot read its size", errno);
    if (!S_ISREG(st.st_mode)) return 0;
    auto size = static_cast<std::uint64_t>(st.st_size);
    std::uint64_t logical = size;
    if (!s->writing) {
        char tail[128];
        std::uint64_t from = size > sizeof tail ? size - sizeof tail : 0;
        std::size_t want = static_cast<std::size_t>(size - from), got = 0;
        while (got < want) {  // a read may come back short
            ssize_t n = ::pread(s->fd, tail + got, want - got, static_cast<off_t>(from + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail_errno(kExitFile, s->name + ": read failed", errno);
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got > 0) {
            const void* z = std::memchr(tail, kCtrlZ, got);
            if (z) logical = from + static_cast<std::uint64_t>(static_cast<const char*>(z) - tail);
        }
    }
    return logical / 256;
}


void chan_close(int n) {
    ChannelStream* s = chan_stream(n);
    if (!s) return;
    std::unique_ptr<ChannelStream> owned = std::move(channel_table[static_cast<std::size_t>(n)]);
    flush(*owned);
    if (owned->owns_fd && owned->fd >= 0) {
        int fd = owned->fd;
        owned->fd = -1;
        if (::close(fd) != 0 && owned->writing) fail_errno(kExitFile, owned->name + ": close failed", errno);
    }
}

void chan_close_all() {
    // What is still buffered belongs to a run that failed: it is dropped, not written.
    for (auto& slot : channel_table) slot.reset();
}

int file_delete(std::string_view name) {
    return ::unlink(std::string(name).c_str()) == 0 ? 0 : -1;
}

}  // namespace telka
