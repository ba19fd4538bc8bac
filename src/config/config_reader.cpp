#include "config/config_reader.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <set>
#include <string_view>

#include "config/config_file.h"
#include "config/config_text.h"
#include "console/console.h"
#include "console/fatal.h"
#include "files/folder.h"
#include "console/i18n.h"
#include "text/random.h"
#include "text/text.h"

namespace telka {

namespace {

// "00" to "20": the numbers of blocks and entries.
std::string two_digits(int i) { return {static_cast<char>('0' + i / 10 % 10), static_cast<char>('0' + i % 10)}; }

template <std::size_t N>
std::array<std::string, N + 1> headers(const char* prefix) {
    std::array<std::string, N + 1> h;
    for (std::size_t i = 1; i <= N; ++i) h[i] = prefix + two_digits(static_cast<int>(i));
    return h;
}

// The profile-level keywords, in the letter case that counts.
bool is_keyword(const std::string& upper) {
    if (upper == "DEF_SIGN" || upper == "END") return true;
    auto numbered = [&](const char* stem, int most) {
        std::string_view u = upper;
        std::size_t n = std::string_view(stem).size();
        if (u.size() != n + 2 || !u.starts_with(stem)) return false;
        if (u[n] < '0' || u[n] > '9' || u[n + 1] < '0' || u[n + 1] > '9') return false;
        int value = (u[n] - '0') * 10 + (u[n + 1] - '0');
        return value >= 1 && value <= most;
    };
    return numbered("SIGN_", 20) || numbered("BOARD_", 20) || numbered("LINE_", 10);
}

// A line that is meant as a keyword but is not one: a known stem, then nothing, or "_" or a
// blank, then only digits, or END. So SIGN_1, SIGN_25, BOARD_21, LINE_11, SIGNEND, SIGN END,
// BOARD_EDN are; "Signature:" and "LINES" are not.
bool looks_like_keyword(std::string_view upper) {
    while (!upper.empty() && (upper.front() == ' ' || upper.front() == '\t')) upper.remove_prefix(1);
    for (std::string_view stem : {"DEF_SIGN", "DEFSIGN", "DEF SIGN", "SIGN", "BOARD", "LINE"}) {
        if (!upper.starts_with(stem)) continue;
        std::string_view rest = upper.substr(stem.size());
        if (!rest.empty() && (rest.front() == '_' || rest.front() == ' ')) rest.remove_prefix(1);
        if (rest.find_first_not_of("0123456789") == std::string_view::npos) return true;
        // a misspelt end: the letters of END in another order or one of them missing
        if (rest.size() <= 3 && rest.find_first_not_of("END") == std::string_view::npos) return true;
    }
    return false;
}

// The keyword that a line meant as one stands for, as looks_like_keyword() sees them: SIGN_1 is
// SIGN_01, SIGNEND is SIGN_END, DEF SIGN is DEF_SIGN; empty for none (SIGN_25). `text`: the
// line stands where text may, so an end needs all three letters of END ("SIGNED" is a word).
std::string resembled_keyword(std::string_view upper, bool text = false) {
    while (!upper.empty() && (upper.front() == ' ' || upper.front() == '\t')) upper.remove_prefix(1);
    for (std::string_view stem : {"DEF_SIGN", "DEFSIGN", "DEF SIGN", "SIGN", "BOARD", "LINE"}) {
        if (!upper.starts_with(stem)) continue;
        std::string_view rest = upper.substr(stem.size());
        if (!rest.empty() && (rest.front() == '_' || rest.front() == ' ')) rest.remove_prefix(1);
        const bool def = stem.starts_with("DEF");
        if (def) return rest.empty() ? "DEF_SIGN" : "";
        if (!rest.empty() && rest.find_first_not_of("0123456789") == std::string_view::npos) {
            const std::size_t digits = rest.find_first_not_of('0') == std::string_view::npos ? 1 : rest.size() - rest.find_first_not_of('0');
            if (digits > 2) return "";
            const int value = std::stoi(std::string(rest));
            const int most = stem == "LINE" ? SignatureTables::kExcludes : SignatureTables::kSigns;
            if (value < 1 || value > most) return "";
            return std::string(stem) + "_" + two_digits(value);
        }
        if (!rest.empty() && rest.size() <= 3 && rest.find_first_not_of("END") == std::string_view::npos &&
            (!text || (rest.size() == 3 && rest.find('E') != rest.npos && rest.find('N') != rest.npos &&
                       rest.find('D') != rest.npos)))
            return std::string(stem) + "_END";
    }
    return "";
}

// Where a Shift-JIS name has a blank at its edge: -1 at its start, 1 at its end (a full-width
// one: trailing ASCII blanks are trimmed before a name is stored), 0 nowhere.
int blank_at_edge(std::string_view name) {
    if (name.starts_with(' ') || name.starts_with('\t') || name.starts_with("\x81\x40")) return -1;
    std::size_t i = 0, last = std::string_view::npos;
    while (i < name.size()) {
        auto b = static_cast<unsigned char>(name[i]);
        last = i;
        i += ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < name.size() ? 2 : 1;
    }
    return last != std::string_view::npos && name.substr(last) == "\x81\x40" ? 1 : 0;
}

class ConfigReader {
public:
    ConfigReader(ConfigLines& in, std::string path, std::string profile_name, SignatureTables& tables,
                 const Console* console, std::vector<Warning>& found, std::vector<LostBoard>& lost)
        : in_(in), path_(std::move(path)), profile_(std::move(profile_name)), t_(tables), console_(console),
          found_(found), lost_(lost) {}

    // `begun` is set to the line that begins the profile as soon as it is found. False: the
    // file holds no such profile, and `missing` says so, with the profiles it holds.
    bool search(int& begun, std::string& missing);
    // The same search for every name of `wanted` at once, to the file's end: where each is found
    // first, and the profiles that a missing one is told with.
    void index(const std::set<std::string>& wanted, ConfigMemo& memo);
    // What search() does once the profile's name is found at `place` (the lines are read from
    // there on); a missing profile (no place) is told in `missing` as search() tells it, with
    // the profiles that index() listed.
    bool read_from(const ConfigMemo::Place* place, const ConfigMemo& memo, int& begun, std::string& missing);
    // Each profile in turn, as the names that search() lists begin them.
    void each(const std::function<void(const SignatureTables&)>& fn);
    // Every profile name of the file, for a listing: searched for one that no line can name.
    std::vector<ProfileName> all_profiles() {
        all_ = true;
        profile_ = "\n";
        int begun = 0;
        std::string missing;
        search(begun, missing);
        return std::move(all_names_);
    }

private:
    bool profile_name_here(bool& name_due, bool& in_board);
    void note_name(bool& name_due, bool& in_board);
    void config_parse_profile();
    void config_parse_signs();
    void parse_board(int nn);
    void parse_exclusion(int nn);

    // Reads the next line into current_ with its trailing blanks removed; `upper_` is the
    // upper-cased copy that the block ends are compared with. Only a short line can be one,
    // so a long line gets no copy: "\n", which no trimmed line equals, stands in for it.
    void next_line() {
        current_.assign(text_rtrim_view(in_.read_text()));  // one copy of a long line
        ++line_no_;
        if (in_.cut()) cut_line(current_.size());
        if (lost_what_) lost_board();
        if (current_.size() <= kLongestEnd) {
            upper_ = current_;
            text_upper(upper_);
        } else {
            upper_.assign(1, '\n');
        }
    }
    static constexpr std::size_t kLongestEnd = 9;  // BOARD_END
    bool at_end() { return in_.eof(); }

    // A slip read before the failure is named as its likely cause.
    [[noreturn]] void error(int number, int line, const std::string& what) {
        std::string diagnostic = program_message(telka::shown(path_) + ":" + std::to_string(line) + ": " + what);
        if (first_slip_)
            diagnostic += program_message(
                format(_("%s:%s: the likely cause: %s\n"), {path_, std::to_string(first_slip_), first_slip_text_}));
        fail_with(number, std::move(diagnostic));
    }
    [[noreturn]] void fail_with(int number, std::string diagnostic) {
        throw Fatal::bad_config(number, std::move(diagnostic));
    }
    std::string no_profile() const;

    // Configuration text in a message, as the console shows it.
    std::string shown(const std::string& config_text) const {
        return console_ ? console_->encode(config_text, true) : config_text;
    }
    void warn(ConfigWarning::Kind kind, int line, const std::string& what) {
        found_.push_back({kind, line, format(_("%s:%s: warning: %s"), {path_, std::to_string(line), what})});
    }
    // A line of the profile too long to keep whole.
    void cut_line(std::size_t kept) {
        if (!profile_line_) return;  // only the profile's own lines count
        warn(ConfigWarning::long_line, line_no_,
             format(_("this line is longer than %s bytes, more than a signature, a name or a marker can use; only "
                      "its first %s bytes are read"),
                    {std::to_string(kLongestConfigLine), std::to_string(kept)}));
    }
    void check_header(int nn, int entry, int previous_entry, int previous_lines);
    void check_like_keyword(const std::string& block);
    // A BOARD_nn header that does not begin its block: the board it meant is named by the
    // entry header after it, if one follows.
    void lose_board(int line, std::string (*what)(const std::string& name, const std::string& how),
                    std::string how) {
        lost_line_ = line;
        lost_what_ = what;
        lost_how_ = std::move(how);
    }
    void lost_board();
    void check_sign_line(int nn, int j);
    void check_board_name(int nn, int line);
    void check_entry_zero(int nn, int line);
    void check_entry_line(int nn, int e, int j);
    void slip(const std::string& what);
    void finish_warnings();

    ConfigLines& in_;
    std::string path_;
    std::string profile_;
    SignatureTables& t_;
    const Console* console_;
    std::vector<Warning>& found_;
    std::vector<LostBoard>& lost_;
    int lost_line_ = 0;
    std::string (*lost_what_)(const std::string&, const std::string&) = nullptr;
    std::string lost_how_;
    std::string current_;
    std::string upper_;
    int line_no_ = 0;
    int profile_line_ = 0;
    std::vector<std::string> profiles_;  // the names that profiles of the file begin with
    bool all_ = false;                   // all of them, with their lines
    std::vector<ProfileName> all_names_;
    static constexpr std::size_t kListBytes = 1500;  // of them: about a screenful
    std::size_t listed_bytes_ = 0;
    std::uint64_t profiles_more_ = 0;  // the names beyond those
    bool def_sign_ = false;
    int marker_line_no_ = 0;
    int first_slip_ = 0;  // the line of the first keyword read as a signature line
    std::string first_slip_text_;
    int sign_without_end_ = 0;  // the SIGN_nn block that ended after its third line
    bool dropping_ = false;     // its lines beyond the third, up to its SIGN_END

    const std::array<std::string, 21> sign_headers_ = headers<20>("SIGN_");
    const std::array<std::string, 21> board_headers_ = headers<20>("BOARD_");
    const std::array<std::string, 11> line_headers_ = headers<10>("LINE_");
};

bool ConfigReader::search(int& begun, std::string& missing) {
    // For the list of what the file holds: a name never holds a blank (blanks are taken out of
    // the file's name), so a comment above a profile is not taken for one.
    bool name_due = true;  // at the file's start, and after a profile's END
    bool in_board = false;
    for (;;) {
        next_line();
        note_name(name_due, in_board);
        if (at_end()) {
            if (current_ == profile_)
                error(1, line_no_, format(_("the profile %s is named only on the file's last line"), {profile_}));
            missing = no_profile();
            return false;
        }
        if (current_ == profile_) {
            profile_line_ = begun = line_no_;
            config_parse_profile();
            finish_warnings();
            return true;
        }
    }
}

// Whether the line just read, upper-cased, is where a profile's name stands: at the file's
// start or after a profile's END (`name_due`), and never a keyword or a text with a blank.
bool ConfigReader::profile_name_here(bool& name_due, bool& in_board) {
    text_upper(current_);
    const bool keyword = is_keyword(current_);
    if (name_due && keyword && current_ != "END") name_due = false;  // a profile whose name was not seen
    if (name_due && !keyword && !current_.empty() && current_.find(' ') == std::string::npos) {
        name_due = false;
        return true;
    }
    if (keyword && current_.starts_with("BOARD_")) {
        in_board = true;
    } else if (current_ == "BOARD_END") {
        in_board = false;
    } else if (current_ == "END" && !in_board) {
        name_due = true;
    }
    return false;
}

// The line just read, for the list of the profiles the file holds.
void ConfigReader::note_name(bool& name_due, bool& in_board) {
    if (!profile_name_here(name_due, in_board)) return;
    // a screenful of them is kept for the list, and the rest only counted
    if (all_) {
        all_names_.push_back({current_, line_no_});
    } else if (listed_bytes_ < kListBytes) {
        listed_bytes_ += current_.size() + 2;
        profiles_.push_back(current_);
    } else {
        ++profiles_more_;
    }
}

void ConfigReader::index(const std::set<std::string>& wanted, ConfigMemo& memo) {
    bool name_due = true, in_board = false;
    for (;;) {
        next_line();
        note_name(name_due, in_board);
        const bool last = at_end();
        if (wanted.count(current_) && !memo.places.count(current_))
            memo.places[current_] = {line_no_, in_.offset(), last};
        if (last) break;
    }
    memo.listed = profiles_;
    memo.more = profiles_more_;
}

bool ConfigReader::read_from(const ConfigMemo::Place* place, const ConfigMemo& memo, int& begun,
                             std::string& missing) {
    if (!place) {
        profiles_ = memo.listed;
        profiles_more_ = memo.more;
        missing = no_profile();
        return false;
    }
    line_no_ = place->line;
    if (place->last) error(1, line_no_, format(_("the profile %s is named only on the file's last line"), {profile_}));
    profile_line_ = begun = line_no_;
    config_parse_profile();
    finish_warnings();
    return true;
}

void ConfigReader::each(const std::function<void(const SignatureTables&)>& fn) {
    bool name_due = true, in_board = false;
    while (!at_end()) {
        next_line();
        if (!profile_name_here(name_due, in_board)) continue;
        if (at_end()) return;
        t_ = SignatureTables{};
        profile_line_ = line_no_;
        profile_ = current_;
        sign_without_end_ = 0;
        dropping_ = false;
        config_parse_profile();
        fn(t_);
        name_due = true;  // the profile was read to its END
    }
}

std::string ConfigReader::no_profile() const {
    std::string list;
    for (const std::string& name : profiles_) list += (list.empty() ? "" : _(", ")) + shown(name);
    if (profiles_more_)
        list += format(P_(", and %s more", ", and %s more", static_cast<unsigned long>(profiles_more_)),
                       {std::to_string(profiles_more_)});
    std::string diagnostic =
        profiles_.empty()
            ? format(_("%s: no profile %s (it holds none); the profile is the message file's name without its "
                       "extension\n"),
                     {path_, shown(profile_)})
            : format(_("%s: no profile %s (profiles: %s); the profile is the message file's name without its "
                       "extension\n"),
                     {path_, shown(profile_), list});
    return program_message(diagnostic);
}

void ConfigReader::finish_warnings() {
    if (!def_sign_)
        warn(ConfigWarning::no_marker, profile_line_,
             format(_("the profile %s has no DEF_SIGN line, so its marker line is empty: every blank line in a "
                      "message body becomes a signature"),
                    {shown(profile_)}));
    else if (t_.marker_line.empty())
        warn(ConfigWarning::no_marker, marker_line_no_,
             _("the marker line after DEF_SIGN is empty: every blank line in a message body becomes a signature"));
    bool general = false;
    for (int k = 1; k <= std::max(t_.sign_count, 1); ++k)
        general |= !signature_is_empty(t_.sign_table[static_cast<std::size_t>(k)]);
    if (!general)
        warn(ConfigWarning::no_general, profile_line_,
             format(_("the profile %s has no general signature with a line, so a marker line that falls back to them "
                      "(in a mail, or in a message to a board without signatures of its own) is deleted"),
                    {shown(profile_)}));
}

// A signature line that is a keyword, or an entry header, means that the block before it
// lacks its end line: the keyword is taken as text, and the block it begins is lost.
void ConfigReader::slip(const std::string& what) {
    if (!first_slip_) {
        first_slip_ = line_no_;
        first_slip_text_ = what;
    }
    warn(ConfigWarning::keyword_as_line, line_no_, what);
}

namespace {

std::string read_as_line(const std::string& name, const std::string& how) {
    return format(_("board %s was read as %s"), {name, how});
}

std::string passed_over(const std::string& name, const std::string& how) {
    return format(_("board %s was passed over, as \"%s\" is not a keyword"), {name, how});
}

}  // namespace

// A board that a slip lost: the name after the number of the header that follows it.
void ConfigReader::lost_board() {
    auto digit = [&](std::size_t i) { return current_.size() > i && current_[i] >= '0' && current_[i] <= '9'; };
    if (digit(0) && digit(1) && current_.size() > 2) {
        std::string name = current_.substr(2), upper = name;
        text_upper(upper);
        lost_.push_back({upper, lost_line_, lost_what_(shown(name), lost_how_)});
    }
    lost_what_ = nullptr;
}

// A signature line that is almost a keyword: the block before it lacks its end line, or the
// keyword is misspelt; either way it is text now.
void ConfigReader::check_like_keyword(const std::string& block) {
    // "Line 2" is text: a slip is one word
    if (upper_.size() > 12 || upper_.find_first_of(" \t") != std::string::npos) return;
    const std::string meant = resembled_keyword(upper_, true);
    if (meant.empty()) return;
    slip(format(_("\"%s\" is read as a signature line of %s; did you mean %s?"), {shown(current_), block, meant}));
}

void ConfigReader::check_sign_line(int nn, int j) {
    const std::string& block = sign_headers_[static_cast<std::size_t>(nn)];
    if (!is_keyword(upper_) && upper_ != "BOARD_END" && upper_ != "LINE_END") return check_like_keyword(block);
    // only as a block's last line, and written in upper case, does it begin its block
    if (upper_.starts_with("BOARD_") && upper_ != "BOARD_END" && (j < SignatureTables::kLines || current_ != upper_))
        lose_board(line_no_, read_as_line, format(_("line %s of %s"), {std::to_string(j), block}));
    slip(format(_("%s is read as line %s of %s; a signature of fewer than three lines ends with SIGN_END"),
                {shown(current_), std::to_string(j), block}));
}

void ConfigReader::check_entry_line(int nn, int e, int j) {
    bool header = current_.size() >= 2 && current_[0] >= '0' && current_[0] <= '9' && current_[1] >= '0' &&
                  current_[1] <= '9';
    if (header) {  // of this board: the same name after the number
        std::string name = text_mid(current_, 3, -1), board = t_.boards[static_cast<std::size_t>(nn)].name;
        text_upper(name);
        text_upper(board);
        header = name == board;
    }
    if (!header && !is_keyword(upper_) && upper_ != "BOARD_END" && upper_ != "SIGN_END" && upper_ != "LINE_END")
        return check_like_keyword(format(_("entry %s of %s"), {two_digits(e), board_headers_[static_cast<std::size_t>(nn)]}));
    if (is_keyword(upper_) && upper_.starts_with("BOARD_"))
        lose_board(line_no_, read_as_line,
                   format(_("line %s of entry %s of %s"),
                          {std::to_string(j), two_digits(e), board_headers_[static_cast<std::size_t>(nn)]}));
    slip(format(_("%s is read as line %s of entry %s of %s; an entry of fewer than three lines ends with END"),
                {shown(current_), std::to_string(j), two_digits(e), board_headers_[static_cast<std::size_t>(nn)]}));
}

// One profile-level line per pass. A block recognised by one check reads its own lines, and
// the checks after it look at the line that ended the block.
void ConfigReader::config_parse_profile() {
    for (;;) {
        next_line();
        text_upper(current_);
        const bool block_end = current_ == "SIGN_END" || current_ == "BOARD_END" || current_ == "LINE_END";
        if (sign_without_end_ && !block_end && !current_.empty() && !is_keyword(current_)) {
            if (!dropping_)
                warn(ConfigWarning::dropped_line, line_no_,
                     format(_("%s has a fourth line, which is dropped: a signature has at most three"),
                            {sign_headers_[static_cast<std::size_t>(sign_without_end_)]}));
            dropping_ = true;  // and so are the lines after it, up to its SIGN_END
            continue;
        }
        if (block_end && !(sign_without_end_ && current_ == "SIGN_END"))
            warn(ConfigWarning::not_a_keyword, line_no_, format(_("%s here ends no block, and is ignored"), {current_}));
        else if (!block_end && !is_keyword(current_) && looks_like_keyword(current_)) {
            const std::string meant = resembled_keyword(current_);
            if (meant.empty())
                warn(ConfigWarning::not_a_keyword, line_no_,
                     format(_("\"%s\" looks like a keyword but is not one, and is ignored (the keywords are DEF_SIGN, "
                              "SIGN_01 to SIGN_20, BOARD_01 to BOARD_20 and LINE_01 to LINE_10, with two-digit numbers)"),
                            {shown(current_)}));
            else
                warn(ConfigWarning::not_a_keyword, line_no_,
                     format(_("\"%s\" is not a keyword, and is ignored; did you mean %s?"), {shown(current_), meant}));
            if (meant.starts_with("BOARD_") && meant != "BOARD_END") lose_board(line_no_, passed_over, current_);
        }
        dropping_ = false;
        sign_without_end_ = 0;
        if (current_ == "END") return;
        if (at_end())
            error(2, profile_line_, format(_("the profile %s begun here has no END line"), {profile_}));
        if (current_ == "DEF_SIGN") {
            t_.marker_line.assign(text_rtrim_view(in_.read_text()));
            ++line_no_;
            if (in_.cut()) cut_line(t_.marker_line.size());
            def_sign_ = true;
            marker_line_no_ = line_no_;
        }
        config_parse_signs();
        for (int nn = 1; nn <= SignatureTables::kBoards; ++nn)
            if (current_ == board_headers_[static_cast<std::size_t>(nn)]) parse_board(nn);
        for (int nn = 1; nn <= SignatureTables::kExcludes; ++nn)
            if (current_ == line_headers_[static_cast<std::size_t>(nn)]) parse_exclusion(nn);
    }
}

void ConfigReader::config_parse_signs() {
    for (int nn = 1; nn <= SignatureTables::kSigns; ++nn) {
        if (current_ != sign_headers_[static_cast<std::size_t>(nn)]) continue;
        int begun = line_no_;
        t_.sign_count = nn;
        sign_without_end_ = nn;
        for (int j = 1; j <= SignatureTables::kLines; ++j) {
            next_line();
            if (at_end())
                error(3, begun, format(_("%s block begun here is not closed before the end of the file"),
                                       {sign_headers_[static_cast<std::size_t>(nn)]}));
            if (upper_ == "SIGN_END") {
                sign_without_end_ = 0;
                break;
            }
            t_.sign_table[static_cast<std::size_t>(nn)][static_cast<std::size_t>(j)] = current_;
            check_sign_line(nn, j);
        }
    }
}

void ConfigReader::parse_board(int nn) {
    const std::string& header = board_headers_[static_cast<std::size_t>(nn)];
    t_.board_count = nn;
    int previous_entry = -1, previous_lines = 0;  // the entry before, and its lines without END
    int name_line = 0;                            // the header that gave the board its name
    int zero_line = 0;                            // the last header of entry 00
    for (;;) {
        next_line();  // an entry header or BOARD_END; the end of the file is found one line later
        if (upper_ == "BOARD_END") {
            if (name_line) check_board_name(nn, name_line);
            if (zero_line) check_entry_zero(nn, zero_line);
            return;
        }
        int entry_line = line_no_;
        name_line = line_no_;
        std::string& name = t_.boards[static_cast<std::size_t>(nn)].name;
        std::string before = name, after = text_mid(current_, 3, -1);
        text_upper(before);
        std::string after_upper = after;
        text_upper(after_upper);
        if (!before.empty() && before != after_upper)  // its messages lose the board
            lost_.push_back({before, line_no_,
                             format(_("board %s was renamed %s by line %s"), {shown(name), shown(after), std::to_string(line_no_)})});
        name = std::move(after);
        std::string number = text_left(current_, 2);
        text_upper(number);
        int e = text_val(number);
        if (e < 0 || e > SignatureTables::kEntries)
            error(4, entry_line, format(_("entry number %s of %s is outside 0 to 20"), {std::to_string(e), header}));
        check_header(nn, e, previous_entry, previous_lines);
        if (number == "00") zero_line = line_no_;
        t_.boards[static_cast<std::size_t>(nn)].entry_count = e;
        previous_entry = e;
        previous_lines = 0;
        for (int j = 1; j <= SignatureTables::kLines; ++j) {
            next_line();
            if (at_end())
                error(4, entry_line, format(_("entry %s of %s begun here is not closed before the end of the file"),
                                            {two_digits(e), header}));
            if (upper_ == "END") break;
            t_.boards[static_cast<std::size_t>(nn)].entry[static_cast<std::size_t>(e)][static_cast<std::size_t>(j)] = current_;
            previous_lines = j;
            check_entry_line(nn, e, j);
        }
    }
}

// An entry header is two digits and the board's name. Anything else where one is due is read
// as one all the same: it gives the board its name, so it spoils every entry before it.
void ConfigReader::check_header(int nn, int entry, int previous_entry, int previous_lines) {
    const std::string& header = board_headers_[static_cast<std::size_t>(nn)];
    auto digit = [&](std::size_t i) { return current_.size() > i && current_[i] >= '0' && current_[i] <= '9'; };
    if (digit(0) && digit(1)) return;
    const std::string number = two_digits(entry), name = shown(t_.boards[static_cast<std::size_t>(nn)].name);
    if (upper_ == "END" && previous_lines == SignatureTables::kLines)
        warn(ConfigWarning::spoiled_board, line_no_,
             format(_("%s: entry %s ended after its third line, so this END is taken for an entry header: it is read "
                      "as the header of entry %s with the board name \"%s\", which spoils the board's entries (a "
                      "third line needs no END)"),
                    {header, two_digits(previous_entry), number, name}));
    else if (digit(0))
        warn(ConfigWarning::spoiled_board, line_no_,
             format(_("%s: the entry number of this header is not two digits; it is read as the header of entry %s "
                      "with the board name \"%s\""),
                    {header, number, name}));
    else
        warn(ConfigWarning::spoiled_board, line_no_,
             format(_("%s: an entry header (two digits, then the board's name) is due here, but this line is not "
                      "one; it is read as the header of entry %s with the board name \"%s\", which spoils the "
                      "board's entries (a board block has no room for comments or blank lines)"),
                    {header, number, name}));
}

// Entries are drawn from 01 on: an entry 00 is stored for nothing, and as the last one it
// leaves the board a count of 0, so that only entry 01 is drawn.
void ConfigReader::check_entry_zero(int nn, int line) {
    const std::string& header = board_headers_[static_cast<std::size_t>(nn)];
    if (t_.boards[static_cast<std::size_t>(nn)].entry_count == 0)
        warn(ConfigWarning::entry_zero, line,
             format(_("%s: entry 00 is never drawn (entries are numbered from 01), and as the board's last entry it "
                      "makes the count 0, so that only entry 01 is ever drawn"),
                    {header}));
    else
        warn(ConfigWarning::entry_zero, line,
             format(_("%s: entry 00 is never drawn: entries are numbered from 01"), {header}));
}

// Only a command line with the same blank in its board field matches such a name.
void ConfigReader::check_board_name(int nn, int line) {
    const std::string& name = t_.boards[static_cast<std::size_t>(nn)].name;
    const int edge = blank_at_edge(name);
    if (!edge) return;
    warn(ConfigWarning::blank_in_name, line,
         format(edge < 0 ? _("%s: the board name \"%s\" begins with a blank, so it matches only a command line whose "
                             "board field begins with the same blank; write the name right after the entry number")
                         : _("%s: the board name \"%s\" ends with a full-width blank, so it matches only a command line "
                             "whose board field ends with the same blank"),
                {board_headers_[static_cast<std::size_t>(nn)], shown(name)}));
}

void ConfigReader::parse_exclusion(int nn) {
    int begun = line_no_;
    t_.exclude_count = nn;
    for (;;) {
        next_line();
        text_upper(current_);
        if (at_end())
            error(5, begun, format(_("%s block begun here is not closed before the end of the file"),
                                   {line_headers_[static_cast<std::size_t>(nn)]}));
        if (current_ == "LINE_END") return;
        t_.exclude_list[static_cast<std::size_t>(nn)] = current_;
    }
}

}  // namespace

namespace {
// config_read's work, which it guards against running out of memory: the profile from what the
// memo holds of the file, or from the file read whole.
void read_profile(ConfigFile& file, Random& rng, const std::string& profile_name, ConfigRead& into,
                  const Console* console, Warnings* warnings, const OwnerQuery& message_owner, ConfigMemo* memo);
}  // namespace

void config_read(ConfigFile& file, Random& rng, const std::string& profile_name, ConfigRead& into,
                 const Console* console, Warnings* warnings, const OwnerQuery& message_owner, ConfigMemo* memo) {
    into.path = file.path();
    try {
        read_profile(file, rng, profile_name, into, console, warnings, message_owner,
                     memo && memo->used && !file.platform().network_file_system(file.folder().handle) ? memo : nullptr);
    } catch (const std::bad_alloc&) {
        throw Fatal::file_failure(program_message(format(_("%s: out of memory while reading it\n"), {into.path})));
    }
}

namespace {

// A file whose times tell every change of it.
bool memorable(const FileIdentity& id) { return id.regular && !id.whole_second_times(); }

// TELKA.CFG read again for the memo: its lines from `offset`, when it is still the file `judged`.
std::optional<ConfigLines> reopen_same(ConfigFile& file, const FileIdentity& judged, bool utf8,
                                       std::uint64_t offset = 0) {
    LineReader again = file.lines();
    if (FileIdentity now; !again.identity(now) || !now.same_content(judged)) return std::nullopt;
    return ConfigLines(std::move(again), utf8, file.platform().encoding(), offset);
}

// Fills the memo from TELKA.CFG as it was judged; a failure on the way leaves it empty, and the
// file is read as if there were none.
void remember(ConfigFile& file, const FileIdentity& judged, const ConfigRead& read, const std::string& profile_name,
              const Console* console, ConfigMemo& memo) {
    const std::string& path = file.path();
    const bool utf8 = read.utf8;
    memo.known = false;
    memo.places.clear();
    if (!memorable(judged)) return;
    try {
        std::optional<ConfigLines> lines = reopen_same(file, judged, utf8);
        if (!lines) return;
        SignatureTables unused;
        std::vector<Warning> none;
        std::vector<LostBoard> lost;
        ConfigReader(*lines, path, profile_name, unused, console, none, lost).index(memo.wanted, memo);
        lines->close();
    } catch (const Fatal&) {
        memo.places.clear();
        return;
    }
    memo.read = judged;
    memo.utf8 = utf8;
    memo.either_way = read.either_way;
    memo.reading = read.reading;
    memo.known = true;
}

// Whether one of the names made, removed or renamed is TELKA.CFG in some letter case.
bool any_config_name(const std::vector<std::string>& touched) {
    for (std::string name : touched) {
        text_upper(name);
        if (name == "TELKA.CFG") return true;
    }
    return false;
}

// What config_open says of the names of TELKA.CFG in the folder, from the names listed for an
// earlier file while the folder provably holds the same: where the system watches its names,
// while none of them was touched; elsewhere, while its times are unchanged (a file made, removed
// or renamed in it changes them, the run's own work files too).
void memo_names(Platform& platform, const Folder& folder, const std::string& path, ConfigMemo& memo,
                std::vector<Warning>& found) {
    FileIdentity now;
    Status st;
    const bool known = folder.held == folder.prefix.size() && platform.identity_of_open(folder.handle, now, st) &&
                       now.folder && !now.whole_second_times();
    bool lost = false;  // the watch no longer tells
    if (known && memo.names_known && now.same_file(memo.folder)) {
        bool same = false;
        if (memo.watch != kNoWatch) {
            std::vector<std::string> touched;
            lost = !platform.names_touched(memo.watch, touched);
            same = !lost && !any_config_name(touched);
        } else {
            same = now.same_content(memo.folder);
        }
        if (same) {
            memo.folder = now;
            config_names_warning(folder, path, memo.names, found);
            return;
        }
    }
    // watched afresh, before it is listed, so that nothing done meanwhile goes unseen
    if (memo.watch != kNoWatch && (lost || !known || !now.same_file(memo.folder))) {
        platform.unwatch(memo.watch);
        memo.watch = kNoWatch;
    }
    // worth it where the listings it saves take far longer than the milliseconds it may cost
    constexpr std::size_t kWatchedListings = 250000;  // names listed, about 0.2 microseconds each
    if (known && memo.watch == kNoWatch && memo.entries * memo.files >= kWatchedListings) {
        memo.watcher = &platform;
        memo.watch = platform.watch_names(folder.handle);
    }
    std::vector<std::string> names;
    const bool listed = config_names_in(platform, folder, names, &memo.entries);
    if (listed) config_names_warning(folder, path, names, found);
    memo.names_known = known && listed;
    memo.folder = now;
    memo.names = std::move(names);
}

void read_profile(ConfigFile& file, Random& rng, const std::string& profile_name, ConfigRead& into,
                  const Console* console, Warnings* warnings, const OwnerQuery& message_owner, ConfigMemo* memo) {
    Platform& platform = file.platform();
    const Folder& folder = file.folder();
    std::vector<Warning> found;  // told in the order of their lines once the profile is read
    auto tell = [&] {
        if (!warnings) return;
        std::stable_sort(found.begin(), found.end(), [](const Warning& a, const Warning& b) { return a.line < b.line; });
        for (Warning& w : found) warnings->add(std::move(w));
    };
    // what an earlier file read of the same file, in place of its two passes
    if (memo && memo->known && memo->wanted.count(profile_name) && memo->reading.as_shift_jis == into.reading.as_shift_jis &&
        memo->reading.as_utf8 == into.reading.as_utf8) {
        const auto at = memo->places.find(profile_name);
        const ConfigMemo::Place* place = at == memo->places.end() ? nullptr : &at->second;
        if (std::optional<ConfigLines> lines =
                reopen_same(file, memo->read, memo->utf8, place ? place->offset : 0)) {
            config_refuse_foreign(platform, folder, into.path, memo->read, message_owner);
            rnd_uniform(rng);  // as the first pass draws
            into.utf8 = memo->utf8;
            into.either_way = memo->either_way;
            memo_names(platform, folder, into.path, *memo, found);
            try {
                ConfigReader(*lines, into.path, profile_name, into.tables, console, found, into.lost_boards)
                    .read_from(place, *memo, into.profile_line, into.no_profile);
            } catch (const Fatal&) {
                tell();
                throw;
            }
            lines->close();
            tell();
            return;
        }
    }
    FileIdentity judged;
    ConfigLines source =
        config_open(file, rng, into.reading, into.utf8, into.either_way, found, message_owner, &judged);
    try {
        ConfigReader(source, into.path, profile_name, into.tables, console, found, into.lost_boards)
            .search(into.profile_line, into.no_profile);
    } catch (const Fatal&) {
        tell();  // what was found before the failure, for a check to list
        throw;
    }
    source.close();
    tell();
    if (memo) remember(file, judged, into, profile_name, console, *memo);
}

}  // namespace

bool config_each_profile(ConfigFile& file, const ConfigReading& reading,
                         const std::function<void(const SignatureTables&)>& each) {
    try {
        Random unused;
        bool utf8 = false;
        std::vector<Warning> found;
        bool either_way = false;
        ConfigLines source = config_open(file, unused, reading, utf8, either_way, found);
        SignatureTables tables;
        std::vector<LostBoard> lost;
        ConfigReader(source, file.path(), "", tables, nullptr, found, lost).each(each);
        source.close();
        return true;
    } catch (const Fatal&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::vector<ProfileName> config_profiles(Platform& platform, const Folder& folder, std::string& path,
                                         const Console* console) {
    ConfigFile file(platform, folder);
    path = file.path();
    Random rng;  // drawn from as a run's reading draws, for nothing
    std::vector<Warning> found;
    bool utf8 = false;
    try {
        bool either_way = false;
        ConfigLines source = config_open(file, rng, ConfigReading{}, utf8, either_way, found);
        SignatureTables tables;
        std::vector<LostBoard> lost;
        std::vector<ProfileName> names = ConfigReader(source, path, "", tables, console, found, lost).all_profiles();
        source.close();
        return names;
    } catch (const std::bad_alloc&) {
        throw Fatal::file_failure(program_message(format(_("%s: out of memory while reading it\n"), {path})));
    }
}

SignatureTables config_load(Platform& platform, Random& rng, const Folder& folder,
                            const std::string& profile_name, const Console* console,
                            Warnings* warnings) {
    ConfigRead read;
    ConfigFile file(platform, folder);
    config_read(file, rng, profile_name, read, console, warnings);
    if (!read.no_profile.empty()) throw missing_profile(read);
    return std::move(read.tables);
}

Fatal missing_profile(const ConfigRead& read) { return Fatal::bad_config(1, read.no_profile); }

}  // namespace telka
