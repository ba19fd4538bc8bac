// Reads a text file line by line in text mode: CRs are dropped and a Ctrl-Z ends the text.
// The file is read through large buffers, and one that fills them is read ahead on a worker
// thread while the caller scans. A line is handed out as a view that stays valid until the
// next read. The per-line operations are inline because they run once for every line.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/background_writes.h"
#include "text/byte_search.h"
#include "files/buffer_tuning.h"
#include "files/open_file.h"
#include "files/text_refusals.h"
#include "text/digest.h"
#include "text/encoding_guess.h"
#include "console/fatal.h"
#include "system/platform.h"

namespace telka {

namespace line_reader_detail {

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
    void truncate(std::size_t n) { size_ = n < size_ ? n : size_; }
    void append(const char* p, std::size_t n);
    std::string_view view() const { return {data_ ? data_ : "", size_}; }  // never a null pointer

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

// Where a buffer just read has its first Ctrl-Z (its data end there), and the first NUL byte and
// ESC before that; each is that end when there is none or it was not looked for.
struct Found {
    std::size_t ctrl_z = 0;
    std::size_t nul = 0;
    std::size_t esc = 0;
};

}  // namespace line_reader_detail

class LineReader {
public:
    // Opens the file `name` in `folder` (Platform::open_folder) for reading; messages call it
    // `shown`. A failure ends the run with status 1 ("File not found").
    static LineReader open(Platform& platform, Handle folder, const std::string& name, const std::string& shown,
                           const BufferTuning& tuning = {});
    // The same for a file that open_read() gave `h` (kNoHandle: it failed as `st` says, and the
    // run ends as open() ends it), closed with the reader when `owns`.
    static LineReader of_open(Platform& platform, Handle h, Status st, bool owns, const std::string& shown,
                              const BufferTuning& tuning = {});
    // Reads the open file `h` (closed with the reader when `owns`); `name` is what messages say.
    LineReader(Platform& platform, Handle h, std::string name, bool owns, const BufferTuning& tuning = {});
    LineReader(LineReader&&) noexcept = default;
    LineReader& operator=(LineReader&&) = delete;

    // The next line without its LF, as a view that stays valid until the next read; eof()
    // may come between, whatever it has to read.
    std::string_view read_text() {
        if (goes_on_) return read_text_slow();
        const char* start = buf_ + pos_;
        std::size_t avail = end_ - pos_;
        std::size_t at = byte_search::find_cr_or_lf(start, avail);
        if (at < avail && start[at] == '\n') {
            pos_ += at + 1;
        } else if (at + 1 < avail && start[at + 1] == '\n') {
            pos_ += at + 2;
        } else {
            return read_text_slow();
        }
        if (refusals_.armed(Refusal::other_encodings)) check_line(start, at);
        ++lines_done_;
        view_buf_ = buf_;
        return {start, at};
    }

    // For a caller that walks many lines at once: the lines that the buffer holds whole from
    // where reading stands, as the file has them (each with its LF, CRs and all), and that
    // many more bytes readable after them (kWholeLinesSlack). Empty when the next line is not
    // whole here; read it with read_text(). Valid until the next read.
    std::string_view whole_lines() const {
        return pos_ < whole_end_ && !goes_on_ ? std::string_view(buf_ + pos_, whole_end_ - pos_) : std::string_view();
    }
    // The first `bytes` of whole_lines(), which end with an LF and hold `lines` lines, are read.
    // A line of them that is not plain (see find_line_end) must be read with read_text().
    // A line of whole_lines() with a byte of 0x80 or above (LineEnd::high), after `before` lines
    // of them: checked as read_text() checks the lines it hands out.
    void check_taken_line(std::string_view text, std::uint64_t before) {
        if (!refusals_.armed(Refusal::other_encodings)) return;
        const std::size_t at = byte_search::first_high_byte(text.data(), text.size());
        if (lines_done_ + before == 0 || judge_.wants(text, at))
            check_high_line(text.data(), text.size(), at, lines_done_ + before);
    }
    void take_lines(std::size_t bytes, std::uint64_t lines) {
        pos_ += bytes;
        lines_done_ += lines;
        view_buf_ = buf_;
    }

    // From now on a line that is longer than `longest` bytes (or the tuning's longest_line, if
    // that is more) without its trailing blanks is handed out in pieces, so that no line needs
    // more memory than that and a buffer: read_text() gives each piece in turn, and
    // line_goes_on() tells that more of the line follows. The pieces hold every byte of the line
    // but its CRs and its trailing blanks (bytes of 0x20 or less), which are dropped, however many
    // pieces they span; a shorter line comes whole, as before. The checks see every byte as
    // they do in a whole line.
    void hand_out_long_lines(std::size_t longest) { longest_ = std::max(longest, tuned_longest_); }
    bool line_goes_on() const { return goes_on_; }

    // True when no further byte can be read (CRs are passed over, a Ctrl-Z counts as the end).
    bool eof() {
        if (pos_ < end_ && buf_[pos_] != '\r') return false;
        return eof_slow();
    }

    // From now on the texts of `what` (see Refusal) end the run with what `word` makes of each
    // (it words those armed before too), where they were read as lines. The encoding of the
    // whole is judged when eof() first finds the end, or at the line that makes it certain.
    // Call it before the first read.
    void refuse(Refusal what, WordTextProblem word) { refusals_.arm(what, word); }

    // The file is read once and then replaced: the system's cached pages of it go as the reads
    // ahead go, not all at once when it is replaced. Without this they stay, for a file that
    // is read again (a dry run reads it twice).
    void give_up_cached_pages() { give_up_pages_ = true; }
    // From now on every byte read is added to digest(), in the order of the file.
    void keep_digest() { keep_digest_ = true; }
    const Digest& digest() const { return *digest_; }

    // From now on the CRs that end a line alone are only counted, and dropped as before.
    void count_lone_crs() { refusals_.count_lone_crs(); }
    std::uint64_t lone_crs() const { return lone_crs_; }
    // The line of the first of them, from 1; 0: none.
    std::uint64_t first_lone_cr_line() const { return first_lone_cr_line_; }
    // The text is Shift-JIS whatever it looks like: only a byte-order mark is refused.
    void take_as_shift_jis() { refusals_.take_as_shift_jis(); }
    // Once the whole text is read and judged Shift-JIS: the first line that the file leaves in
    // doubt, with no Shift-JIS character anywhere: UTF-8 of two-byte characters (kind utf8), or
    // a line that is neither UTF-8 nor CP932 (kind not_sjis: Latin-1, CP1252). Line 0: none.
    TextProblem encoding_doubt() const {
        if (!refusals_.judges_encoding()) return {TextProblem::Kind::utf8, 0};
        if (const std::uint64_t l = judge_.doubtful_two_byte_line()) return {TextProblem::Kind::utf8, l};
        return {TextProblem::Kind::not_sjis, judge_.doubtful_single_byte_line()};
    }

    // Before the first read: the reading begins `offset` bytes into the file, in small reads
    // and without a read ahead, for a few lines taken from a place found before (text after a
    // Ctrl-Z is not refused then).
    void start_at(std::uint64_t offset) {
        start_ = offset;
        if (read_limit_ > kStartedReadLimit) read_limit_ = kStartedReadLimit;
    }
    // Where in the file the next line begins.
    std::uint64_t offset() const { return buf_offset_ + pos_; }

    // The file's logical length (up to its first Ctrl-Z among the last 128 bytes) in 256-byte units.
    std::uint64_t length_units();
    // What the open file is (its handle's identity, not its name's); st says why not.
    bool identity(FileIdentity& id);
    bool identity(FileIdentity& id, Status& st);
    // The name that messages about the file say.
    const std::string& name() const { return name_; }
    // Ends the run (status 1) unless the reads came to the file's end after as many bytes as
    // it had when it was opened, and it still has that many: a read that ends early (a network
    // or FUSE file system under error, a file cut short by another program) or a file that
    // changes its size meanwhile would have a part of it dropped.
    void check_whole();
    // Closes the file and gives back the buffers: nothing more is read.
    void close();

private:
    // A read under way on the worker's thread, and what it got.
    struct Ahead {
        char* buf = nullptr;  // null: none under way
        long long n = 0;
        line_reader_detail::Found found;
        Status st;
        std::uint64_t offset = 0;   // where the reads ahead have come to in the file
        std::uint64_t dropped = 0;  // the cached bytes before it that are given up, from 0
    };

    std::string_view read_text_slow();
    std::string_view end_of_line();
    std::string_view piece_of_line(std::size_t size);
    void judge_piece(std::string_view piece);
    static constexpr std::uint64_t kNoOffset = ~std::uint64_t{0};
    static constexpr std::size_t kHeldRuns = 4096;
    void hold_blanks(const char* p, std::size_t n, std::uint64_t offset);
    bool blanks_held() const { return blanks_at_ < blanks_.size() || blanks_in_file_ > 0; }
    void give_back_blanks(std::size_t most);
    // Adds the line to the judgement of the encoding (and ends the run if the first line begins
    // with a byte-order mark): a line without a byte of 0x80 or above, the most of them, costs
    // one pass of wide loads.
    void check_line(const char* p, std::size_t n) {
        const std::size_t at = byte_search::first_high_byte(p, n);
        if (at < n && (lines_done_ == 0 || judge_.wants({p, n}, at))) check_high_line(p, n, at, lines_done_);
    }
    // The first byte of 0x80 or above at `at`; `before`: the lines before this one.
    void check_high_line(const char* p, std::size_t n, std::size_t at, std::uint64_t before);
    void check_escapes(std::size_t z, std::size_t first_esc);
    [[noreturn]] void refuse_utf8();
    void judge_at_end();
    void check_crs(const char* p, std::size_t n, bool lf_follows, bool& cr_pending);
    void lone_cr(const char* segment, std::size_t n, std::size_t count = 1);
    void refuse_byte_order_mark(std::string_view first_bytes);
    bool eof_slow();
    bool fill();
    void read_ahead();
    char* free_buffer(const char* besides);
    void check_after_ctrl_z(std::size_t z, std::size_t got);
    [[noreturn]] void nul_byte(const char* at, std::size_t n);
    std::string bytes_around(std::uint64_t offset, std::uint64_t& from);
    [[noreturn]] void refused(TextProblem problem) const { refusals_.refuse(name_, problem); }

    static constexpr std::size_t kStartedReadLimit = 16384;

    OpenFile file_;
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
    std::size_t whole_end_ = 0;  // just after the last LF before end_, or 0
    bool ended_ = false;
    TextRefusals refusals_;
    std::uint64_t lone_crs_ = 0;
    std::uint64_t first_lone_cr_line_ = 0;
    EncodingJudge judge_;
    EscapeWatch escapes_;
    bool give_up_pages_ = false;
    bool keep_digest_ = false;
    bool sized_ = false;              // size_at_open_ is known
    std::uint64_t size_at_open_ = 0;
    std::uint64_t got_ = 0;           // bytes read so far, on either thread
    bool at_end_ = false;             // a read has come back with nothing
    std::unique_ptr<Digest> digest_ = std::make_unique<Digest>();  // on the heap: the worker's thread adds to it
    bool ahead_tried_ = false;
    std::uint64_t fills_ = 0;
    std::uint64_t read_here_ = 0;  // bytes read on this thread, before the reads ahead began
    std::uint64_t start_ = 0;       // where the reading began in the file
    std::uint64_t lines_done_ = 0;  // LFs handed out, for the line of a Ctrl-Z
    line_reader_detail::SpillBuffer spill_;
    // A line in pieces (hand_out_long_lines).
    std::size_t longest_ = 0;         // 0: every line comes whole
    std::size_t tuned_longest_;
    bool goes_on_ = false;            // the text handed out last is a piece, and the line goes on
    bool long_line_ = false;          // the line being read is longer than longest_
    std::uint64_t pieces_ = 0;        // of it handed out
    bool cr_pending_ = false;         // the part of the line read so far ended with a CR
    // Blanks after the line's last byte so far that is not one, as runs of one byte: trailing
    // blanks unless more text follows them.
    std::vector<std::pair<char, std::uint64_t>> blanks_;
    std::size_t blanks_at_ = 0;       // the first run not yet given back
    std::uint64_t blanks_in_file_ = 0;  // after the runs: that many more, read again from the file
    std::uint64_t blanks_from_ = 0;     // where the first of them (or a CR before it) is
    std::uint64_t buf_offset_ = 0;      // where buf_ begins in the file
    bool judging_ = false;            // the line's pieces from its first byte of 0x80 or above on
    bool high_seen_ = false;          // go to the judgement of its encoding
    char high_start_[2] = {};         // that byte and the one after it
    std::size_t high_start_n_ = 0;
    char before_high_ = 0;       // the last byte of the line's pieces before its first high byte
    std::unique_ptr<Ahead> ahead_;    // on the heap: the worker's thread fills it
    std::unique_ptr<Worker> worker_;  // last: stopped before the buffers go
};

}  // namespace telka
