#include "rewrite/scanner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rewrite/signature.h"
#include "rewrite/split_words.h"
#include "rewrite/text_problems.h"
#include "text/byte_search.h"
#include "console/fatal.h"
#include "console/i18n.h"
#include "text/sjis.h"
#include "text/random.h"

namespace telka {

namespace {

// The names 1..count, upper-cased, at their numbers.
template <typename NameOf>
std::vector<std::string> upper_cased(int count, NameOf name_of) {
    std::vector<std::string> names(static_cast<std::size_t>(count) + 1);
    for (int i = 1; i <= count; ++i) {
        names[static_cast<std::size_t>(i)] = name_of(static_cast<std::size_t>(i));
        text_upper(names[static_cast<std::size_t>(i)]);
    }
    return names;
}

// The first of names[1..] equal to target, or 0.
int find_name(const std::vector<std::string>& names, std::string_view target) {
    for (std::size_t i = 1; i < names.size(); ++i)
        if (names[i] == target) return static_cast<int>(i);
    return 0;
}

// Whether the field, upper-cased as text_upper() does, is the (upper-cased) name: compared as it
// is upper-cased, without a copy.
bool same_upper(std::string_view field, const std::string& name) {
    const std::size_t n = field.size();
    if (n != name.size()) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(field[i]);
        if (is_upper_lead(b)) {
            if (name[i] != field[i] || (i + 1 < n && name[i + 1] != field[i + 1])) return false;
            ++i;
        } else if (static_cast<char>(b >= 'a' && b <= 'z' ? b - 0x20 : b) != name[i]) {
            return false;
        }
    }
    return true;
}

// The first of names[1..] that the field upper-cased is, or 0.
int find_upper(const std::vector<std::string>& names, std::string_view field) {
    for (std::size_t i = 1; i < names.size(); ++i)
        if (same_upper(field, names[i])) return static_cast<int>(i);
    return 0;
}

// The field of a command line that names its board, as it stands in the line; empty when the
// line is no command, and "_mail_" for a mail. Only the bytes that count are upper-cased: the
// first two give the command as the whole line's upper-casing would, and so does a field,
// because ";" is never the first byte of a double-byte character.
// `padded`: the line may be read 16 bytes past its end.
std::string_view target_field(std::string_view line, bool& mail, bool padded) {
    mail = false;
    if (line.size() < 2 || (line[0] != 'D' && line[0] != 'd')) return {};  // most lines
    const std::array<char, 2> c = text_upper_first2(line);
    if (c[0] != 'D') return {};
    if (c[1] == 'M') {
        mail = true;
        return "_mail_";
    }
    const int field = c[1] == 'W' || c[1] == 'R' ? 2 : c[1] == 'J' ? 4 : 0;
    if (!field) return {};
    return padded ? msg_split_word_padded(line, field) : msg_split_word(line, field);
}

[[noreturn]] void unended_body(const std::string& message_path, std::uint64_t command_line, const std::string& target) {
    std::string diagnostic =
        format(_("%s:%s: the message to %s begun here has no end line (/ES) before the end of the file\n"),
               {message_path, std::to_string(command_line), target});
    throw Fatal::unended_body(program_message(diagnostic));
}

}  // namespace

std::uint64_t msg_count_markers(const SignatureTables& tables, LineReader& in) {
    std::uint64_t markers = 0;
    if (!tables.marker_line.empty())
        while (!in.eof()) markers += text_rtrim_view(in.read_text()) == tables.marker_line;
    return markers;
}

namespace {

static_assert(byte_search::kWholeLinesSlack >= LineWriter::kPadding, "a padded copy reads past the text");

// The state of the pass between lines, and what each kind of line does to it.
class Scan {
public:
    Scan(const SignatureTables& tables, const std::string& message_path, LineWriter& out, Random& rng,
         const ReplacementSink& sink, RunDecks::ForFile* decks, const NearMissSink& near,
         const std::vector<std::string>& watched, NameProbe* probe)
        : probe_(probe), boards_(upper_cased(tables.board_count, [&](std::size_t i) { return tables.boards[i].name; })),
          excluded_(upper_cased(tables.exclude_count, [&](std::size_t i) { return tables.exclude_list[i]; })), watched_(watched.size() + 1),
          marker_(tables.marker_line), signatures_(msg_prepare_signatures(tables)), message_path_(message_path),
          out_(out), rng_(rng), sink_(sink), decks_(decks), near_(near), near_marker_(near ? marker_ : std::string_view()) {
        std::copy(watched.begin(), watched.end(), watched_.begin() + 1);
        counts_.watched_general.resize(watched.size());
        for (const std::vector<std::string>* names : {&boards_, &excluded_})
            for (const std::string& name : *names) longest_name_ = std::max(longest_name_, name.size());
        longest_name_ = std::max(longest_name_, marker_.size());
        longest_target_ = std::max(kLongestTarget, longest_name_ + 1);
        for (std::size_t b = 0; b < placed_.size(); ++b) {
            const PreparedSignatures::Entries& entries = signatures_.of(static_cast<int>(b)).entry;
            for (std::size_t e = 0; e < entries.size(); ++e) {
                if (entries[e].empty()) continue;  // most places: {0, 0}
                placed_[b][e] = {static_cast<std::uint32_t>(padded_.size()), static_cast<std::uint32_t>(entries[e].size())};
                padded_ += entries[e];
            }
        }
        padded_.append(LineWriter::kPadding, '\0');
    }

    // The longest text that a line is compared with.
    std::size_t longest_name() const { return longest_name_; }

    const ScanCounts& counts() const { return counts_; }
    std::uint64_t line_count() const { return line_no_; }

    // A line read on its own, trimmed, and whether the text ends after it; false when the scan
    // has ended.
    // This walk takes every line that the reader must handle itself: the first (a byte-order
    // mark), the last (where the text ends is the reader's to tell), one split by a refill or
    // longer than the buffer, one with a CR that is not its end. lines() below takes the rest,
    // the bulk of a file, without a call and a copy per line. Both must make of a line the same
    // text, draw and count: the same trim (bytes of 0x20 or less), the same command, end line and
    // marker tests, one draw per line; the scan against the plain one (tests and a fuzz target)
    // holds them to it at every buffer boundary.
    bool line(std::string_view text, bool ended) {
        ++line_no_;
        if (!body_) {
            out_.write_text(text);
            if (ended) return false;  // the last line is never taken as a command
            command(text);
            return true;
        }
        if (end_line(text)) {
            out_.write_text(text);
            body_ = false;
            return !ended;
        }
        if (ended) unended_body(message_path_, command_line_, target());
        if (text == marker_) {
            replace();
            return true;
        }
        if (near_marker_.may_begin(text.data(), text.size())) near_miss(text);
        out_.write_text(text);
        return true;
    }

    // The same for lines of LineReader::whole_lines(), as long as they are plain, but never the
    // last: whether the text ends after it is the reader's to tell. The lines that come out as
    // they went in (a CR LF end, no trailing blank) are written as one copy. The bytes and the
    // lines taken.
    // This walk exists for speed: most lines of a message file are plain and need only their
    // end found, 16 bytes at a time. It stops at the first line it cannot take as line() would
    // (not plain, or the last), and leaves it to that walk; each test below is line()'s, on the
    // bytes in place, a line with a byte of 0x80 or above is checked as read_text() checks it,
    // and the draws it skips are the one per line that msg_scan() makes there.
    std::pair<std::size_t, std::uint64_t> lines(std::string_view whole, LineReader& in) {
        const char* const first = whole.data();
        const char* const end = first + whole.size();
        const char* p = first;
        const char* unwritten = p;  // lines that come out unchanged, not yet written
        // Each line draws once; the draws of a run of lines are made at once, before the next
        // draw that counts or at the end. The counts live here, not in the object, whose
        // members the calls below might change.
        const std::uint64_t line_before = line_no_;
        std::uint64_t taken = 0, drawn = 0;
        bool body = body_;
        for (;;) {
            const byte_search::LineEnd e = byte_search::find_line_end(p);
            const char* const next = p + e.lf + 1;
            if (next == end || !e.plain) break;
            ++taken;
            const std::size_t len = e.lf - e.cr;
            if (e.high) in.check_taken_line({p, len}, taken - 1);
            const std::size_t n = e.text;
            if (!body) {
                if (n >= 2 && (p[0] | 0x20) == 'd') {
                    line_no_ = line_before + taken;
                    command({p, n}, true);
                    body = body_;
                }
            } else if (n == 3 && p[0] == '/' && ((p[1] == 'E' && p[2] == 'S') || (p[1] == 'e' && p[2] == 's'))) {
                body = body_ = false;
            } else if (n == marker_.size() && same(p, marker_.data(), n)) {
                write_unchanged(unwritten, p);
                rnd_skip(rng_, taken - drawn);
                drawn = taken;
                line_no_ = line_before + taken;
                replace();
                unwritten = p = next;
                continue;
            } else if (near_marker_.may_begin(p, n)) [[unlikely]] {
                line_no_ = line_before + taken;
                near_miss({p, n});
            }
            if (n != len || !e.cr) {  // trailing blanks, or an LF alone
                out_.write_padded_with_line_end({unwritten, static_cast<std::size_t>(p + n - unwritten)});
                unwritten = next;
            }
            p = next;
        }
        write_unchanged(unwritten, p);
        rnd_skip(rng_, taken - drawn);
        line_no_ = line_before + taken;
        return {static_cast<std::size_t>(p - first), taken};
    }

    // A line longer than any that counts (LineReader::hand_out_long_lines), `piece` its first
    // piece: copied a piece at a time. It is no end line and no marker; outside a body it may be
    // a command all the same, whose board field is gathered from the pieces as it goes (up to
    // kLongestTarget bytes, longer than any name it is compared with).
    bool long_line(std::string_view piece, LineReader& in) {
        ++line_no_;
        const bool body = body_;
        const char c0 = piece[0], c1 = piece[1];
        const std::array<char, 2> c = text_upper_first2(piece);
        const int field = c[0] != 'D' ? 0 : (c[1] == 'W' || c[1] == 'R') ? 2 : c[1] == 'J' ? 4 : c[1] == 'M' ? 1 : 0;
        int k = 1;  // the field that the bytes being read belong to
        std::string target;
        for (;;) {
            const bool last = !in.line_goes_on();
            if (last) piece = text_rtrim_view(piece);
            if (!body && field > 1 && k <= field) {
                for (char b : piece) {
                    if (b == ';') {
                        if (++k > field) break;
                    } else if (k == field && target.size() < longest_target_) {
                        target += b;
                    }
                }
            }
            if (last) {
                out_.write_text(piece);
                break;
            }
            out_.write_bytes(piece);
            piece = in.read_text();
        }
        const bool ended = in.eof();
        if (body) {
            if (ended) unended_body(message_path_, command_line_, this->target());
            return true;
        }
        if (ended) return false;
        // the command again, with its board field alone, as command() reads it
        std::string command_line{c0, c1};
        if (field == 2 || field == 4) command_line += std::string(static_cast<std::size_t>(field - 1), ';') + target;
        command(command_line);
        return true;
    }

    static constexpr std::size_t kLongestTarget = 64 * 1024;

private:
    static bool end_line(std::string_view text) { return text == "/ES" || text == "/es"; }

    // A marker is short: a call of memcmp would cost more than the loop.
    static bool same(const char* a, const char* b, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

    void write_unchanged(const char* from, const char* to) {
        if (to != from) out_.write_padded({from, static_cast<std::size_t>(to - from)});
    }

    // A line outside a body: a command line may begin one. Its board is found here, once for
    // all the markers of the body.
    // `padded`: the line may be read 16 bytes past its end.
    void command(std::string_view text, bool padded = false) {
        bool mail;
        const std::string_view field = target_field(text, mail, padded);
        if (field.empty()) return;
        Judged& judged = judge(field, mail);
        if (judged.excluded) {
            ++counts_.messages_excluded;
            return;
        }
        board_ = judged.board;
        current_ = &judged;  // no command is judged before the body ends
        watching_ = board_ || mail || watched_.size() == 1 ? 0 : find_upper(watched_, field);
        ++counts_.messages_followed;
        body_ = true;
        command_line_ = line_no_;
    }

    // A body line that is not the marker, but may begin like it: told when it is almost. Out of
    // line, so that the walk over the lines stays small.
    [[gnu::noinline]] void near_miss(std::string_view text) {
        NearMiss miss;
        // past the blanks of an indent, most lines that begin with one are not
        if (!near_marker_.may_be(text.data(), text.size()) || !near_marker_.check(text, miss)) return;
        miss.line = line_no_;
        ++counts_.near_misses;
        near_(miss);
    }

    // What a command field gives: excluded, or the board it names (0: none). A file of short
    // messages names a few boards again and again, so the last fields judged are kept.
    struct Judged {
        std::string field;  // as it stands in the command line
        bool mail = false;
        bool excluded = false;
        int board = 0;
        std::string shown;  // upper-cased, once a report or a diagnostic needs it
        bool shown_made = false;
    };
    // A field met again was looked for among the probe's names when it was judged: what it
    // found then is set still.
    Judged& judge(std::string_view field, bool mail) {
        const std::size_t n = field.size();
        for (Judged& known : judged_)
            if (known.field.size() == n && known.field[0] == field[0] && known.mail == mail &&
                (n > 16 ? known.field == field : same(known.field.data(), field.data(), n)))
                return known;
        if (probe_ && !mail)
            for (std::size_t i = 0; i < probe_->names.size(); ++i)
                if (same_upper(field, probe_->names[i])) probe_->seen[i] = true;
        Judged& fresh = judged_[judged_next_++ % judged_.size()];
        fresh.field.assign(field);
        fresh.mail = mail;
        fresh.shown_made = false;
        // the name of a mail is never upper-cased
        fresh.excluded = mail ? find_name(excluded_, field) : find_upper(excluded_, field);
        fresh.board = fresh.excluded ? 0 : mail ? find_name(boards_, field) : find_upper(boards_, field);
        return fresh;
    }

    // Of the body being read: the name of a mail is never upper-cased.
    const std::string& target() {
        Judged& j = *current_;
        if (!j.shown_made) {
            j.shown = j.field;
            if (!j.mail) text_upper(j.shown);
            j.shown_made = true;
        }
        return j.shown;
    }

    void replace() {
        const int board = board_;
        Dealt dealt{0, 0, 0};
        if (decks_) dealt = deal(board);
        const int entry = decks_ ? dealt.entry : emit(board);
        ++counts_.markers_replaced;
        counts_.markers_general += board == 0;
        const std::string& written = signatures_.of(board).entry[static_cast<std::size_t>(entry)];
        if (written.empty() && !counts_.markers_empty++) counts_.first_empty_line = line_no_;
        if (watching_) ++counts_.watched_general[static_cast<std::size_t>(watching_ - 1)];
        if (sink_) {
            Replacement r{line_no_, target(), board, entry, written.empty(), {}, dealt.place, dealt.size};
            r.first_line = std::string_view(written).substr(0, written.find("\r\n"));
            sink_(r);
        }
    }


    // As msg_emit_board_signature() and msg_emit_general_signature() (board 0) do: one draw,
    // and the signature drawn written, here by wide moves from padded_.
    int emit(int board) {
        const auto b = static_cast<std::size_t>(board);
        const int entry = rnd_pick(rng_, static_cast<std::int16_t>(signatures_.of(board).entry_count));
        const Placed at = placed_[b][static_cast<std::size_t>(entry)];
        out_.write_padded({padded_.data() + at.offset, at.size});
        return entry;
    }

    // The next card of the board's deck (0: the general signatures'), written.
    Dealt deal(int board) {
        const auto b = static_cast<std::size_t>(board);
        const PreparedSignatures::Board& set = signatures_.of(board);
        Deck*& deck = deck_of_[b];
        if (!deck) deck = &decks_->deck(board ? std::string_view(boards_[b]) : std::string_view(), set);
        const Dealt dealt = deck_deal(*deck, set.entry_count, rng_);
        out_.write_bytes(set.entry[static_cast<std::size_t>(dealt.entry)]);
        return dealt;
    }

    NameProbe* const probe_;
    const std::vector<std::string> boards_;
    const std::vector<std::string> excluded_;
    std::vector<std::string> watched_;  // [1..]
    const std::string_view marker_;
    const PreparedSignatures signatures_;
    // Every signature of signatures_ again, one after another in one string that may be read
    // LineWriter::kPadding bytes past each: [0] the general ones, [board] a board's.
    struct Placed {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    std::string padded_;
    std::array<std::array<Placed, SignatureTables::kEntries + 1>, SignatureTables::kBoards + 1> placed_{};
    const std::string& message_path_;
    LineWriter& out_;
    Random& rng_;
    const ReplacementSink& sink_;
    RunDecks::ForFile* const decks_;
    const NearMissSink& near_;
    const NearMarker near_marker_;  // of an empty marker without a sink: nothing is near
    std::array<Deck*, SignatureTables::kBoards + 1> deck_of_{};  // found at a table's first deal
    std::array<Judged, 8> judged_{};  // never an empty field
    std::size_t judged_next_ = 0;
    ScanCounts counts_;
    Judged* current_ = nullptr;  // the command of the body being read
    int watching_ = 0;     // the body's board among the watched ones, from 1; 0 for none
    int board_ = 0;        // its board, 0 for none
    bool body_ = false;
    std::uint64_t line_no_ = 0;
    std::uint64_t command_line_ = 0;
    std::size_t longest_name_ = 0;
    std::size_t longest_target_ = 0;
};

}  // namespace

ScanCounts msg_scan(const SignatureTables& tables, LineReader& in, LineWriter& out, Random& rng,
                    const ReplacementSink& sink, RunDecks::ForFile* decks, const NearMissSink& near,
                    const std::vector<std::string>& watched, NameProbe* probe) {
    if (probe) probe->seen.assign(probe->names.size(), false);
    // text that a rewrite as Shift-JIS would damage ends the run where it is met
    in.refuse(Refusal::text_after_ctrl_z | Refusal::lone_cr | Refusal::nul_bytes | Refusal::other_encodings,
              message_text_problem);
    rnd_uniform(rng);
    Scan scan(tables, in.name(), out, rng, sink, decks, near, watched, probe);
    // a line longer than any that counts comes in pieces: the memory a line takes is bounded
    in.hand_out_long_lines(std::max<std::size_t>(scan.longest_name(), 3));
    for (;;) {
        // the first line goes through read_text(), where a byte-order mark is looked for
        if (scan.line_count() > 0) {
            const std::string_view whole = in.whole_lines();
            if (!whole.empty()) {
                const auto [bytes, lines] = scan.lines(whole, in);
                in.take_lines(bytes, lines);
            }
        }
        rnd_uniform(rng);
        const std::string_view text = in.read_text();
        if (in.line_goes_on()) {
            if (!scan.long_line(text, in)) break;
            continue;
        }
        const std::string_view line = text_rtrim_view(text);
        if (!scan.line(line, in.eof())) break;
    }
    return scan.counts();
}

}  // namespace telka
