#include "config/config_reader.h"

#include <array>

#include "support/channels.h"
#include "support/fatal.h"
#include "support/files.h"
#include "support/normalise.h"
#include "support/random.h"
#include "support/text.h"

namespace telka {

namespace {

constexpr int kChannel = 1;

// "ＣＦＧファイルがおかしいです:" in Shift-JIS.
constexpr char kBadConfig[] =
    "\x82" "b\x82" "e\x82" "f\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x82\xC5\x82\xB7:";

// "01" to "20", as the old program built them from the number's decimal text.
std::string two_digits(int i) {
    std::string padded = "0";
    padded += text_mid(text_str(i), 2, -1);
    return text_right(padded, 2);
}

template <std::size_t N>
std::array<std::string, N + 1> headers(const char* prefix) {
    std::array<std::string, N + 1> h;
    for (std::size_t i = 1; i <= N; ++i) h[i] = prefix + two_digits(static_cast<int>(i));
    return h;
}

class ConfigReader {
public:
    ConfigReader(std::string path, std::string profile_name, SignatureTables& tables)
        : path_(std::move(path)), profile_(std::move(profile_name)), t_(tables) {}

    void search();

private:
    void config_parse_profile();
    void config_parse_signs();
    void parse_board(int nn);
    void parse_exclusion(int nn);

    // Reads the next line into current_ with its trailing blanks removed; `upper_` is the
    // upper-cased copy that the block ends are compared with. Only a short line can be one,
    // so a long line gets no copy: "\n", which no trimmed line equals, stands in for it.
    void next_line() {
        current_.assign(text_rtrim_view(chan_read_text(kChannel)));  // one copy of a long line
        ++line_no_;
        if (current_.size() <= kLongestEnd) {
            upper_ = current_;
            text_upper(upper_);
        } else {
            upper_ = "\n";
        }
    }
    static constexpr std::size_t kLongestEnd = 9;  // BOARD_END
    bool at_end() { return chan_eof(kChannel); }

    [[noreturn]] void error(int number, int line, const std::string& what) {
        std::string text = kBadConfig + std::to_string(number) + "\n";
        std::string diagnostic = path_ + ":" + std::to_string(line) + ": " + what + "\n";
        throw Fatal(std::move(text), true, Stream::out, kExitInput, std::move(diagnostic));
    }

    std::string path_;
    std::string profile_;
    SignatureTables& t_;
    std::string current_;
    std::string upper_;
    int line_no_ = 0;
    int profile_line_ = 0;

    const std::array<std::string, 21> sign_headers_ = headers<20>("SIGN_");
    const std::array<std::string, 21> board_headers_ = headers<20>("BOARD_");
    const std::array<std::string, 11> line_headers_ = headers<10>("LINE_");
};

void ConfigReader::search() {
    for (;;) {
        next_line();
        text_upper(current_);
        if (at_end()) {
            if (current_ == profile_)
                error(1, line_no_, "the profile " + profile_ + " is named only on the file's last line");
            error(1, line_no_, "no line names the profile " + profile_);
        }
        if (current_ == profile_) {
            profile_line_ = line_no_;
            config_parse_profile();
            return;
        }
    }
}

// One profile-level line per pass. A block recognised by one check reads its own lines, and
// the checks after it look at the line that ended the block.
void ConfigReader::config_parse_profile() {
    for (;;) {
        next_line();
        text_upper(current_);
        if (current_ == "END") return;
        if (at_end())
            error(2, profile_line_, "the profile " + profile_ + " begun here has no END line");
        if (current_ == "DEF_SIGN") {
            t_.marker_line.assign(text_rtrim_view(chan_read_text(kChannel)));
            ++line_no_;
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
        for (int j = 1; j <= SignatureTables::kLines; ++j) {
            next_line();
            if (at_end())
                error(3, begun, sign_headers_[static_cast<std::size_t>(nn)] + " block begun here is not closed before the end of the file");
            if (upper_ == "SIGN_END") break;
            t_.sign_table[static_cast<std::size_t>(nn)][static_cast<std::size_t>(j)] = current_;
        }
    }
}

void ConfigReader::parse_board(int nn) {
    const std::string& header = board_headers_[static_cast<std::size_t>(nn)];
    t_.board_count = nn;
    for (;;) {
        next_line();  // an entry header or BOARD_END; the end of the file is found one line later
        if (upper_ == "BOARD_END") return;
        int entry_line = line_no_;
        t_.board_name[static_cast<std::size_t>(nn)] = text_mid(current_, 3, -1);
        std::string number = text_left(current_, 2);
        text_upper(number);
        int e = text_val(number);
        if (e < 0 || e > SignatureTables::kEntries)
            error(4, entry_line, "entry number " + std::to_string(e) + " of " + header + " is outside 0 to 20");
        t_.board_entry_count[static_cast<std::size_t>(nn)] = e;
        for (int j = 1; j <= SignatureTables::kLines; ++j) {
            next_line();
            if (at_end())
                error(4, entry_line, "entry " + two_digits(e) + " of " + header + " begun here is not closed before the end of the file");
            if (upper_ == "END") break;
            t_.board_table[static_cast<std::size_t>(nn)][static_cast<std::size_t>(e)][static_cast<std::size_t>(j)] = current_;
        }
    }
}

void ConfigReader::parse_exclusion(int nn) {
    int begun = line_no_;
    t_.exclude_count = nn;
    for (;;) {
        next_line();
        text_upper(current_);
        if (at_end())
            error(5, begun, line_headers_[static_cast<std::size_t>(nn)] + " block begun here is not closed before the end of the file");
        if (current_ == "LINE_END") return;
        t_.exclude_list[static_cast<std::size_t>(nn)] = current_;
    }
}

}  // namespace

std::string config_path(const std::string& dir_prefix) {
    std::string exact = dir_prefix + "TELKA.CFG";
    if (file_exists(exact)) return exact;
    std::string other = file_find_nocase(dir_prefix, "TELKA.CFG", false);
    return other.empty() ? exact : other;
}

SignatureTables config_load(const std::string& dir_prefix, const std::string& profile_name) {
    std::string path = config_path(dir_prefix);
    chan_open(kChannel, path, "r");
    rnd_uniform();  // its value is thrown away, but every later draw depends on it
    SignatureTables tables;
    ConfigReader(path, profile_name, tables).search();
    chan_close(kChannel);
    return tables;
}

}  // namespace telka
