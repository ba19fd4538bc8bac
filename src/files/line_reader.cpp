#include "files/line_reader.h"

#include <algorithm>
#include <new>

#include "text/sjis.h"
#include "console/fatal.h"
#include "console/i18n.h"
#include "console/status_text.h"

namespace telka {

namespace {

constexpr char kCtrlZ = 0x1A;

// Appends bytes to the line, leaving out every CR.
void append_without_cr(line_reader_detail::SpillBuffer& line, const char* p, std::size_t len) {
    while (len > 0) {
        const void* cr = std::memchr(p, '\r', len);
        std::size_t run = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - p) : len;
        line.append(p, run);
        if (!cr) return;
        p += run + 1;
        len -= run + 1;
    }
}

// The offset of the first Ctrl-Z in what a read of n bytes got, or n (0 for a failed read).
std::size_t ctrl_z_offset(const char* buf, long long n) {
    if (n <= 0) return 0;
    const void* z = std::memchr(buf, kCtrlZ, static_cast<std::size_t>(n));
    return z ? static_cast<std::size_t>(static_cast<const char*>(z) - buf) : static_cast<std::size_t>(n);
}

// The offset of the first byte c of buf[0..n), or n.
std::size_t offset_of(const char* buf, std::size_t n, char c) {
    const void* at = n ? std::memchr(buf, c, n) : nullptr;
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - buf) : n;
}

// Besides the first Ctrl-Z, which a buffer's checks look for.
struct Sought {
    bool nul = false;
    bool esc = false;
};

// What the checks of a buffer just read look for, found in one place: on the thread that read
// it ahead, each search is a pass over the buffer that the scan's thread does not make.
line_reader_detail::Found found_in(const char* buf, long long n, const Sought& sought) {
    const std::size_t z = ctrl_z_offset(buf, n);
    return {z, sought.nul ? offset_of(buf, z, '\0') : z, sought.esc ? offset_of(buf, z, '\x1B') : z};
}

// A read buffer, with room for the searches that may look past whole lines.
std::unique_ptr<char[]> new_buffer(std::size_t size) {
    std::unique_ptr<char[]> b(new char[size + byte_search::kWholeLinesSlack]);
    std::memset(b.get() + size, 0, byte_search::kWholeLinesSlack);
    return b;
}

}  // namespace

namespace line_reader_detail {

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

}  // namespace line_reader_detail

LineReader LineReader::open(Platform& platform, Handle folder, const std::string& name, const std::string& path,
                            const BufferTuning& tuning) {
    Status st;
    Handle h = platform.open_read(folder, name, st);
    return of_open(platform, h, st, true, path, tuning);
}

LineReader LineReader::of_open(Platform& platform, Handle h, Status st, bool owns, const std::string& path,
                               const BufferTuning& tuning) {
    // the old program's line is for a missing file; one that is there but cannot be read is told as such
    if (h == kNoHandle && st.code == Status::not_found)
        throw Fatal::file_not_found(path, program_message(format(_("%s: %s\n"), {path, status_text(st)})));
    if (h == kNoHandle) fail(kExitFile, format(_("%s: %s"), {path, status_text(st)}));
    // A small file needs no large buffer; one that grows meanwhile only takes more reads.
    BufferTuning sized = tuning;
    FileIdentity id;
    const bool sized_ok = platform.identity_of_open(h, id, st);
    if (sized_ok && id.size < sized.buffer_size)
        sized.buffer_size = std::max<std::size_t>(static_cast<std::size_t>(id.size) + 1, 4096);
    if (sized.read_limit > sized.buffer_size) sized.read_limit = sized.buffer_size;
    LineReader reader(platform, h, path, owns, sized);
    reader.sized_ = sized_ok && id.regular;
    reader.size_at_open_ = id.size;
    return reader;
}

void LineReader::check_whole() {
    if (!sized_ || !file_.platform || file_.h == kNoHandle) return;
    FileIdentity now;
    Status st;
    if (!file_.platform->identity_of_open(file_.h, now, st))
        fail(kExitFile, format(_("%s: cannot read its size: %s"), {name_, status_text(st)}));
    std::string what;
    if (at_end_ && got_ < size_at_open_ && now.size == size_at_open_)
        what = format(_("the read ended at %s of %s bytes"), {std::to_string(got_), std::to_string(size_at_open_)});
    else if (now.size != size_at_open_ || (at_end_ && got_ != size_at_open_))
        what = format(_("its size changed from %s to %s bytes while telka read it"),
                      {std::to_string(size_at_open_), std::to_string(now.size)});
    if (!what.empty()) throw Fatal::file_failure(program_message(format(_("%s: %s; it is left unchanged\n"), {name_, what})));
}

LineReader::LineReader(Platform& platform, Handle h, std::string name, bool owns, const BufferTuning& tuning)
    : file_(&platform, h, owns), name_(std::move(name)), cap_(tuning.buffer_size),
      read_limit_(tuning.read_limit ? std::min(tuning.read_limit, tuning.buffer_size) : tuning.buffer_size),
      bufs_{new_buffer(cap_), nullptr, nullptr}, buf_(bufs_[0].get()), judge_(platform.encoding()),
      tuned_longest_(std::max<std::size_t>(tuning.longest_line, 3)) {}

void LineReader::close() {
    worker_.reset();  // a read under way ends before its file is closed
    file_.release();
    // and the buffers go now, not with the reader: a dry run reads the file again meanwhile
    for (auto& b : bufs_) b.reset();
    buf_ = nullptr;
    view_buf_ = nullptr;
    pos_ = end_ = whole_end_ = 0;
    ended_ = true;
}

// Reads what follows a Ctrl-Z at offset z of the buffer to the file's end: padding (bytes 0x00
// to 0x20) is what old editors leave there, anything else is text that must not be dropped.
void LineReader::check_after_ctrl_z(std::size_t z, std::size_t got) {
    std::uint64_t after = got - z - 1;
    bool text = text_after_ctrl_z(buf_ + z + 1, got - z - 1);
    std::unique_ptr<char[]> rest(new char[cap_]);
    for (;;) {
        Status st;
        long long n = file_.platform->read(file_.h, rest.get(), read_limit_, st);
        if (n < 0) fail(kExitFile, format(_("%s: read failed: %s"), {name_, status_text(st)}));
        if (n == 0) {
            at_end_ = true;
            break;
        }
        got_ += static_cast<std::uint64_t>(n);
        if (keep_digest_) digest_->add(rest.get(), static_cast<std::size_t>(n));
        if (!text) text = text_after_ctrl_z(rest.get(), static_cast<std::size_t>(n));
        after += static_cast<std::uint64_t>(n);
    }
    if (!text) return;
    std::uint64_t line = lines_done_ + 1 + static_cast<std::uint64_t>(std::count(buf_, buf_ + z, '\n'));
    refused({TextProblem::Kind::text_after_ctrl_z, line, after});
}

char* LineReader::free_buffer(const char* besides) {
    for (auto& b : bufs_)
        if (b && b.get() != view_buf_ && b.get() != besides) return b.get();
    for (auto& b : bufs_) {
        if (!b) {
            b = new_buffer(cap_);
            return b.get();
        }
    }
    return nullptr;  // never: two of the three are taken at most
}

// The next buffer is read on the worker's thread while this one is scanned.
void LineReader::read_ahead() {
    if (!worker_) {
        if (ahead_tried_ || !file_.owns || start_) return;  // the console is read only when asked
        ahead_tried_ = true;
        worker_ = Worker::start(*file_.platform);
        if (!worker_) return;
        ahead_ = std::make_unique<Ahead>();
        ahead_->offset = read_here_;  // and the first drop takes what this thread read too
    }
    Ahead* a = ahead_.get();
    a->buf = free_buffer(buf_);
    // the digest too is taken on the worker's thread, in the order of the reads
    Digest* const digest = keep_digest_ ? digest_.get() : nullptr;
    worker_->post([a, platform = file_.platform, h = file_.h, limit = read_limit_, give_up = give_up_pages_, digest] {
        a->n = platform->read(h, a->buf, limit, a->st);
        if (a->n > 0 && digest) digest->add(a->buf, static_cast<std::size_t>(a->n));
        if (a->n > 0 && give_up) {
            a->offset += static_cast<std::uint64_t>(a->n);
            platform->drop_cached(h, a->dropped, a->offset - a->dropped);
            a->dropped = a->offset;
        }
        // both searched for: the checks may begin while the read is under way
        a->found = found_in(a->buf, a->n, {.nul = true, .esc = true});
    });
}

// A Ctrl-Z ends the data where it stands. The buffer that holds the last view is left alone.
bool LineReader::fill() {
    if (ended_) return false;
    for (;;) {
        Status st;
        long long n;
        line_reader_detail::Found found;
        const bool from_ahead = ahead_ && ahead_->buf;
        if (from_ahead) {
            worker_->wait();
            buf_ = ahead_->buf;
            ahead_->buf = nullptr;
            n = ahead_->n;
            found = ahead_->found;
            st = std::move(ahead_->st);
        } else {
            buf_ = free_buffer(nullptr);
            n = start_ ? file_.platform->read_at(file_.h, buf_, read_limit_, start_ + read_here_, st)
                       : file_.platform->read(file_.h, buf_, read_limit_, st);
            if (n > 0) read_here_ += static_cast<std::uint64_t>(n);
            found = found_in(buf_, n, {.nul = refusals_.armed(Refusal::nul_bytes), .esc = refusals_.judges_encoding()});
        }
        const std::size_t z = found.ctrl_z;
        if (n < 0) {
            ended_ = true;
            pos_ = end_ = whole_end_ = 0;
            fail(kExitFile, format(_("%s: read failed: %s"), {name_, status_text(st)}));
        }
        if (keep_digest_ && n > 0 && !from_ahead) digest_->add(buf_, static_cast<std::size_t>(n));
        buf_offset_ = start_ + got_;
        if (n > 0) got_ += static_cast<std::uint64_t>(n);
        else at_end_ = true;
        pos_ = 0;
        end_ = z;
        whole_end_ = z;
        // what follows a Ctrl-Z is padding, zeros included
        if (refusals_.armed(Refusal::nul_bytes) && found.nul < z) nul_byte(buf_ + found.nul, static_cast<std::size_t>(n));
        while (whole_end_ > 0 && buf_[whole_end_ - 1] != '\n') --whole_end_;
        if (refusals_.judges_encoding()) check_escapes(z, found.esc);
        if (z < static_cast<std::size_t>(n)) {
            ended_ = true;
            if (refusals_.armed(Refusal::text_after_ctrl_z)) check_after_ctrl_z(end_, static_cast<std::size_t>(n));
        }
        if (n == 0) ended_ = true;
        // a read that filled the buffer is likely to be followed by more
        if (!ended_ && (++fills_ > 1 || static_cast<std::size_t>(n) == read_limit_)) read_ahead();
        if (end_ > 0) return true;
        if (ended_) return false;
    }
}

std::string_view LineReader::read_text_slow() {
    view_buf_ = nullptr;  // the caller's last line is given up; this one is built in spill
    spill_.clear();
    if (!goes_on_) {
        cr_pending_ = false;  // the buffer before ended with a CR: what follows it is here
        long_line_ = judging_ = high_seen_ = false;
        before_high_ = 0;
    }
    goes_on_ = false;
    if (pos_ == end_ && !fill()) return long_line_ ? end_of_line() : spill_.view();
    for (;;) {
        const char* start = buf_ + pos_;
        std::size_t avail = end_ - pos_;
        const void* lf = std::memchr(start, '\n', avail);
        std::size_t seg = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) : avail;
        if (long_line_) {
            std::size_t text = seg;  // up to the segment's last byte that is no blank
            while (text > 0 && static_cast<unsigned char>(start[text - 1]) <= 0x20) --text;
            // blanks held back before more text: given back first, a piece at a time
            if (text > 0 && blanks_held()) {
                give_back_blanks(longest_ > spill_.view().size() ? longest_ - spill_.view().size() : 0);
                if (blanks_held()) return piece_of_line(spill_.view().size());
            }
            if (refusals_.armed(Refusal::lone_cr)) check_crs(start, seg, lf != nullptr, cr_pending_);
            append_without_cr(spill_, start, text);
            hold_blanks(start + text, seg - text, buf_offset_ + pos_ + text);
            if (lf) {
                pos_ += seg + 1;
                const std::string_view last = end_of_line();
                ++lines_done_;
                return last;
            }
            pos_ = end_;
            if (spill_.view().size() > longest_) return piece_of_line(spill_.view().size());
            if (!fill()) return end_of_line();
            continue;
        }
        if (longest_ && spill_.view().size() + seg > longest_) {
            // Longer than any line that counts: from now on its trailing blanks are held back,
            // and what it holds is handed out once that is longer too. The segment is taken so.
            const std::string_view so_far = spill_.view();
            std::size_t text = so_far.size();
            while (text > 0 && static_cast<unsigned char>(so_far[text - 1]) <= 0x20) --text;
            long_line_ = true;
            pieces_ = 0;
            blanks_.clear();
            blanks_at_ = 0;
            hold_blanks(so_far.data() + text, so_far.size() - text, kNoOffset);
            spill_.truncate(text);
            continue;
        }
        if (refusals_.armed(Refusal::lone_cr)) check_crs(start, seg, lf != nullptr, cr_pending_);
        append_without_cr(spill_, start, seg);
        if (lf) {
            pos_ += seg + 1;
            if (refusals_.armed(Refusal::other_encodings)) check_line(spill_.view().data(), spill_.view().size());
            ++lines_done_;
            return spill_.view();
        }
        pos_ = end_;
        if (!fill()) break;  // a CR just before the end of the text ends the last line
    }
    if (refusals_.armed(Refusal::other_encodings)) check_line(spill_.view().data(), spill_.view().size());
    return spill_.view();
}

// The first `size` bytes of spill_, a piece of a line that goes on.
std::string_view LineReader::piece_of_line(std::size_t size) {
    spill_.truncate(size);
    goes_on_ = true;
    judge_piece(spill_.view());
    ++pieces_;
    return spill_.view();
}

// The last piece of a long line: its trailing blanks held back are dropped.
std::string_view LineReader::end_of_line() {
    blanks_.clear();
    blanks_at_ = 0;
    blanks_in_file_ = 0;
    judge_piece(spill_.view());
    if (judging_ && refusals_.judges_encoding() &&
        (lines_done_ == 0 || judge_.wants({high_start_, high_start_n_}, 0))) {
        judge_.end_line(lines_done_ + 1);
        if (judge_.surely_utf8()) refuse_utf8();
    }
    judging_ = false;
    return spill_.view();
}

// The encoding is judged by the line from its first byte of 0x80 or above, and the byte before
// it (a letter there glues a Latin letter to a word), a piece at a time, unless the judgement
// needs none of them.
void LineReader::judge_piece(std::string_view piece) {
    if (!refusals_.armed(Refusal::other_encodings)) return;
    if (judging_) {
        if (high_start_n_ < 2 && !piece.empty()) high_start_[high_start_n_++] = piece[0];
        judge_.add_piece(piece);
        return;
    }
    if (high_seen_) return;
    const std::size_t at = byte_search::first_high_byte(piece.data(), piece.size());
    if (at == piece.size()) {
        if (!piece.empty()) before_high_ = piece.back();
        return;
    }
    high_seen_ = true;
    // the first line's mark is looked for at its start
    const std::uint64_t before = lines_done_;
    if (before == 0 && pieces_ == 0) refuse_byte_order_mark(piece);
    if (!refusals_.judges_encoding()) return;
    if (before > 0 && at + 1 < piece.size() && !judge_.wants(piece, at)) return;
    judging_ = true;
    high_start_n_ = std::min<std::size_t>(piece.size() - at, 2);
    std::memcpy(high_start_, piece.data() + at, high_start_n_);
    judge_.begin_line(at > 0 ? piece[at - 1] : before_high_);
    judge_.add_piece(piece.substr(at));
}

// Blanks of a long line, CRs left out, held back as runs; `offset`, where p is in the file. A
// line may hold any number of blanks between its text, and runs of one byte each would take
// more memory than the line: beyond kHeldRuns runs, those of a regular file are only counted,
// and read again from where they began when text follows them.
void LineReader::hold_blanks(const char* p, std::size_t n, std::uint64_t offset) {
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == '\r') continue;
        if (blanks_in_file_) {
            ++blanks_in_file_;
        } else if (blanks_at_ < blanks_.size() && blanks_.back().first == p[i]) {
            ++blanks_.back().second;
        } else if (blanks_.size() - blanks_at_ >= kHeldRuns && offset != kNoOffset && sized_) {
            blanks_in_file_ = 1;
            blanks_from_ = offset + i;
        } else {
            blanks_.emplace_back(p[i], 1);
        }
    }
}

// Up to `most` bytes of the blanks held back, into spill_.
void LineReader::give_back_blanks(std::size_t most) {
    char run[256];
    while (blanks_at_ < blanks_.size() && most > 0) {
        auto& [c, count] = blanks_[blanks_at_];
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>({count, most, sizeof run}));
        std::memset(run, c, n);
        spill_.append(run, n);
        count -= n;
        most -= n;
        if (count == 0) ++blanks_at_;
    }
    if (blanks_at_ == blanks_.size()) {
        blanks_.clear();
        blanks_at_ = 0;
    }
    // a read ahead under way ends first: on Windows a positioned read moves the handle's position
    if (blanks_.empty() && blanks_in_file_ > 0 && most > 0 && worker_) worker_->wait();
    while (blanks_.empty() && blanks_in_file_ > 0 && most > 0) {
        Status st;
        const long long n = file_.platform->read_at(file_.h, run, sizeof run, blanks_from_, st);
        if (n < 0) fail(kExitFile, format(_("%s: read failed: %s"), {name_, status_text(st)}));
        if (n == 0) fail(kExitFile, format(_("%s: read failed: %s"), {name_, _("the file became shorter while telka read it")}));
        std::size_t i = 0;
        for (; i < static_cast<std::size_t>(n) && blanks_in_file_ > 0 && most > 0; ++i) {
            if (run[i] == '\r') continue;
            spill_.append(run + i, 1);
            --blanks_in_file_;
            --most;
        }
        blanks_from_ += i;
    }
}

// p[0..n) is a piece of one line (see lone_crs_in).
void LineReader::check_crs(const char* p, std::size_t n, bool lf_follows, bool& cr_pending) {
    if (const std::size_t lone = lone_crs_in(p, n, lf_follows, cr_pending)) lone_cr(p, n, lone);
}

// The bytes of the file around `offset`, read again whatever the reads so far were like, so that
// what is said of them does not depend on where a buffer or a short read ended; empty when the
// file cannot be read so (a pipe).
std::string LineReader::bytes_around(std::uint64_t offset, std::uint64_t& from) {
    constexpr std::size_t kBefore = 2048, kWindow = 4096;
    from = offset > kBefore ? offset - kBefore : 0;
    std::string window(kWindow, '\0');
    std::size_t got = 0;
    Status st;
    while (got < kWindow) {
        const long long n = file_.platform->read_at(file_.h, window.data() + got, kWindow - got, from + got, st);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    window.resize(got);
    return window;
}

// `at` is in the buffer just read, n bytes, of which no line is handed out yet.
void LineReader::nul_byte(const char* at, std::size_t n) {
    // a UTF-16 text with its mark is better named by it
    if (refusals_.armed(Refusal::other_encodings) && lines_done_ == 0) {
        std::string first(spill_.view().substr(0, 3));
        first.append(buf_, std::min<std::size_t>(static_cast<std::size_t>(at - buf_), 3 - first.size()));
        refuse_byte_order_mark(first);
    }
    const auto line = lines_done_ + 1 + static_cast<std::uint64_t>(std::count(static_cast<const char*>(buf_), at, '\n'));
    const std::uint64_t offset = got_ - n + static_cast<std::uint64_t>(at - buf_);
    std::uint64_t from = 0;
    const std::string around = bytes_around(offset, from);
    const bool reread = offset >= from && offset - from < around.size();
    refused({reread ? nul_byte_kind(around.data(), around.size(), around.data() + (offset - from), from)
                    : nul_byte_kind(buf_, n, at, got_ - n),
            line});
}

// p[0..n): the piece of the line being read where the CR is. A UTF-16 text is full of CRs
// followed by NUL bytes: its byte-order mark is what to name.
void LineReader::lone_cr(const char* p, std::size_t n, std::size_t count) {
    if (refusals_.only_counts_lone_crs()) {
        if (!lone_crs_) first_lone_cr_line_ = lines_done_ + 1;
        lone_crs_ += count;
        return;
    }
    if (lines_done_ == 0 && refusals_.armed(Refusal::other_encodings)) {
        std::string first(spill_.view().substr(0, 3));
        first.append(p, std::min(n, 3 - first.size()));
        refuse_byte_order_mark(first);
    }
    refused({TextProblem::Kind::lone_cr, lines_done_ + 1});
}

void LineReader::refuse_byte_order_mark(std::string_view first_bytes) {
    if (const auto mark = byte_order_mark(first_bytes)) refused({*mark, 1});
}

void LineReader::check_high_line(const char* p, std::size_t n, std::size_t at, std::uint64_t before) {
    std::string_view line(p, n);
    if (before == 0) refuse_byte_order_mark(line);
    if (!refusals_.judges_encoding()) return;
    judge_.high_line(line, at, before + 1);
    if (judge_.surely_utf8()) refuse_utf8();
}

void LineReader::refuse_utf8() {
    refused({TextProblem::Kind::utf8, judge_.first_utf8_line()});
}

// The lines are all read: what they make the file as a whole.
void LineReader::judge_at_end() {
    if (const auto problem = encoding_refusal(judge_)) refused(*problem);
}

// The escape sequences of ISO-2022-JP in buf_[0..z), which has just been read. Every line
// before the buffer is handed out.
void LineReader::check_escapes(std::size_t z, std::size_t first_esc) {
    std::uint64_t lfs = 0;
    if (escapes_.find(std::string_view(buf_, z), first_esc, lfs)) refused({TextProblem::Kind::iso2022_jp, lines_done_ + 1 + lfs});
}

// CRs between lines are passed over; a run of them that text follows ended a line by CR alone.
bool LineReader::eof_slow() {
    bool passed_cr = false;
    for (;;) {
        while (pos_ < end_) {
            if (buf_[pos_] != '\r') {
                if (passed_cr && refusals_.armed(Refusal::lone_cr) && buf_[pos_] != '\n') lone_cr(nullptr, 0);
                return false;
            }
            ++pos_;
            passed_cr = true;
        }
        if (!fill()) {
            if (refusals_.judges_encoding()) judge_at_end();
            return true;
        }
    }
}

std::uint64_t LineReader::length_units() {
    FileIdentity id;
    if (!file_.platform || file_.h == kNoHandle) return 0;
    Status st;
    if (!file_.platform->identity_of_open(file_.h, id, st))
        fail(kExitFile, format(_("%s: cannot read its size: %s"), {name_, status_text(st)}));
    if (!id.regular) return 0;
    std::uint64_t logical = id.size;
    char tail[128];
    std::uint64_t from = id.size > sizeof tail ? id.size - sizeof tail : 0;
    std::size_t want = static_cast<std::size_t>(id.size - from), got = 0;
    while (got < want) {  // a read may come back short
        long long n = file_.platform->read_at(file_.h, tail + got, want - got, from + got, st);
        if (n < 0) fail(kExitFile, format(_("%s: read failed: %s"), {name_, status_text(st)}));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (const void* z = got ? std::memchr(tail, kCtrlZ, got) : nullptr)
        logical = from + static_cast<std::uint64_t>(static_cast<const char*>(z) - tail);
    return logical / 256;
}

bool LineReader::identity(FileIdentity& id) {
    Status st;
    return identity(id, st);
}

bool LineReader::identity(FileIdentity& id, Status& st) {
    if (!file_.platform || file_.h == kNoHandle) {
        st.code = Status::other;
        st.reason = "not a file";
        return false;
    }
    return file_.platform->identity_of_open(file_.h, id, st);
}

}  // namespace telka
