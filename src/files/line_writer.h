// Writes lines in text mode: each line gets CR LF. Lines are gathered in a large buffer, and a
// full buffer goes where the kind of writer sends it: FileWriter to a file (a work file from
// a thread of its own), DiscardingWriter nowhere. The per-line operations are inline because
// they run once for every line of a message file.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/background_writes.h"
#include "files/buffer_tuning.h"
#include "text/digest.h"
#include "files/open_file.h"
#include "system/platform.h"

namespace telka {

class LineWriter {
public:
    virtual ~LineWriter() = default;
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // The text, which holds no LF (as every line a reader hands out), and CR LF.
    void write_text(std::string_view text) {
        if (!put_line(text)) write_text_slow(text);
    }
    // Bytes as they are, their line ends included, and CR LF after them: lines copied whole
    // and the text of one more.
    void write_with_line_end(std::string_view bytes) {
        if (!put_line(bytes)) write_text_slow(bytes);
    }
    // The same for bytes that may be read kPadding bytes past their end, as a line reader's
    // whole lines may: a short copy is then a few wide moves instead of a call.
    void write_padded_with_line_end(std::string_view bytes) {
        const std::size_t len = bytes.size();
#if defined(__SSE2__)
        if (len <= 128 && len + 2 <= cap_ - pos_) {
            char* to = buf_.get() + pos_;
            for (std::size_t i = 0; i < len; i += 16)  // past len only into the buffer's padding
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i)));
            to[len] = '\r';
            to[len + 1] = '\n';
            pos_ += len + 2;
            return;
        }
#endif
        write_with_line_end(bytes);
    }
    static constexpr std::size_t kPadding = 16;
    // The same without the line end: lines copied whole.
    void write_padded(std::string_view bytes) {
        const std::size_t len = bytes.size();
#if defined(__SSE2__)
        if (len <= 128 && len <= cap_ - pos_) {
            char* to = buf_.get() + pos_;
            for (std::size_t i = 0; i < len; i += 16)  // past len only into the buffer's padding
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i)));
            pos_ += len;
            return;
        }
#endif
        write_bytes(bytes);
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
    // Writes what the buffer holds.
    void flush();
    // Flushes, and ends what the writer writes to; a failure ends the run.
    virtual void close() { flush(); }

protected:
    LineWriter(std::string name, std::size_t buffer_size)
        : name_(std::move(name)), cap_(buffer_size), buf_(new_buffer(cap_)) {}

    // A buffer of `size` bytes, and the padding that a padded copy may write after them.
    static std::unique_ptr<char[]> new_buffer(std::size_t size) { return std::unique_ptr<char[]>(new char[size + kPadding]); }
    LineWriter(LineWriter&&) noexcept = default;

    // A full buffer, pos_ bytes of it: written now unless the writer does better.
    virtual void pass_on() { flush(); }
    // Writes data[0, len) now, after whatever was passed on before it.
    virtual void write_all(const char* data, std::size_t len) = 0;

    std::string name_;  // what messages say
    std::size_t cap_;
    std::unique_ptr<char[]> buf_;
    std::size_t pos_ = 0;
    bool failed_ = false;  // a write failed: nothing more is written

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
    void write_text_slow(std::string_view text);
    void put(const char* data, std::size_t len);
};

// How a file writer holds its file.
struct FileWriting {
    bool owns = false;  // closed with the writer
    // A durable file (a work file, to be synced) is pushed towards the disk as it is written,
    // and once it has filled a buffer it is written on a thread of its own, where the platform
    // gives one.
    bool durable = false;
};

namespace line_writer_detail {

// Where a file writer's bytes go; a durable file is pushed towards the disk as it is written,
// and synced now and then on a thread of its own, which never holds the writes up.
struct FileSink {
    FileSink(Platform* platform, Handle h, const FileWriting& writing, std::uint64_t sync_behind)
        : platform(platform), h(h), durable(writing.durable), sync_behind(sync_behind) {}

    Platform* platform;
    Handle h;
    bool durable;
    std::uint64_t sync_behind;
    std::uint64_t written = 0;
    std::uint64_t started = 0;  // bytes already on their way to the disk
    std::uint64_t synced = 0;   // bytes written when the last sync behind began
    Digest digest;              // of a durable file's bytes, on the thread that writes them
    bool write(const char* data, std::size_t len, Status& st);
    // From now on a durable file is synced behind its writes, where the platform lets them go
    // on meanwhile. Called on the program's thread, before any write goes to another.
    void start_syncs();
    // Waits for the sync under way; false, with its status, when one of them failed: the file's
    // final sync cannot be trusted then, since the system reports a failed write-back only once.
    bool end_syncs(Status& st);

private:
    void sync_behind_now();

    bool sync_failed_ = false;  // both set on the syncer's thread, read after its wait
    Status sync_failure_;
    std::unique_ptr<Worker> syncer_;  // last: stopped before the rest goes
};

}  // namespace line_writer_detail

class FileWriter final : public LineWriter {
public:
    // Writes to the open file `h`, as `writing` says.
    FileWriter(Platform& platform, Handle h, std::string name, const FileWriting& writing = {},
               const BufferTuning& tuning = {});
    // Destroyed without close(), it drops unwritten output: the run is ending on a failure.
    FileWriter(FileWriter&&) noexcept = default;
    ~FileWriter() override = default;

    void close() override;
    // What a durable file was given, in order; after close().
    const Digest& digest() const { return sink_->digest; }

private:
    void pass_on() override;
    void write_all(const char* data, std::size_t len) override;
    [[noreturn]] void write_failed(const Status& st);

    OpenFile file_;
    bool behind_tried_ = false;
    std::unique_ptr<char[]> spare_;  // the buffer being written behind, once writes go behind
    std::unique_ptr<line_writer_detail::FileSink> sink_;  // on the heap: the writing thread holds it
    std::unique_ptr<BackgroundWrites> behind_;            // last: stopped before the buffers go
};

}  // namespace telka
