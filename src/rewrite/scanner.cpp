#include "rewrite/scanner.h"

#include <string_view>

#include "rewrite/signature.h"
#include "rewrite/split_words.h"
#include "support/fatal.h"
#include "support/sjis.h"
#include "support/random.h"

namespace telka {

namespace {

std::vector<std::string> upper_cased(const std::string* first, int count) {
    std::vector<std::string> names(static_cast<std::size_t>(count) + 1);
    for (int i = 1; i <= count; ++i) {
        names[static_cast<std::size_t>(i)] = first[i];
        text_upper(names[static_cast<std::size_t>(i)]);
    }
    return names;
}

// The first of names[1..] equal to target, or 0.
int find_name(const std::vector<std::string>& names, const std::string& target) {
    for (std::size_t i = 1; i < names.size(); ++i)
        if (names[i] == target) return static_cast<int>(i);
    return 0;
}

// The board a command line addresses, or empty. Only the bytes that count are upper-cased: the
// first two give the command as the whole line's upper-casing would, and so does a field,
// because ";" is never the first byte of a double-byte character.
std::string target_of(std::string_view line) {
    if (line.size() < 2 || (line[0] != 'D' && line[0] != 'd')) return {};  // most lines
    const std::array<char, 2> c = text_upper_first2(line);
    if (c[0] != 'D') return {};
    if (c[1] == 'M') return "_mail_";
    std::size_t field;
    if (c[1] == 'W' || c[1] == 'R') field = 2;
    else if (c[1] == 'J') field = 4;
    else return {};
    std::string target(msg_split_word(line, field));
    text_upper(target);
    return target;
}

// A byte-order mark says the file is not Shift-JIS: UTF-16 would lose its NUL bytes to the
// trim, and a UTF-8 mark would hide the first command line.
void refuse_other_encoding(const std::string& message_path, std::string_view first_line) {
    const char* what = nullptr;
    if (first_line.starts_with("\xFF\xFE") || first_line.starts_with("\xFE\xFF"))
        what = "a UTF-16 byte-order mark (a \"Unicode\" text)";
    else if (first_line.starts_with("\xEF\xBB\xBF"))
        what = "a UTF-8 byte-order mark";
    if (what)
        throw Fatal(message_path + ": the file begins with " + what + "; telka reads Shift-JIS text\n", false,
                    Stream::err, kExitInput);
}

[[noreturn]] void unended_body(const std::string& message_path, std::uint64_t command_line, const std::string& target) {
    std::string diagnostic = message_path + ":" + std::to_string(command_line) + ": the message to " + target +
                             " begun here has no end line (/ES) before the end of the file\n";
    throw Fatal(" --- error ---\n", false, Stream::out, kExitInput, std::move(diagnostic));
}

}  // namespace

std::uint64_t msg_count_markers(const SignatureTables& tables, LineReader& in) {
    std::uint64_t markers = 0;
    if (!tables.marker_line.empty())
        while (!in.eof()) markers += text_rtrim_view(in.read_text()) == tables.marker_line;
    return markers;
}

ScanCounts msg_scan(const SignatureTables& tables, LineReader& in, LineWriter& out, Random& rng,
                    const ReplacementSink& sink) {
    const std::string& message_path = in.name();
    ScanCounts counts;
    in.refuse_text_after_ctrl_z();
    rnd_uniform(rng);

    const auto boards = upper_cased(tables.board_name.data(), tables.board_count);
    const auto excluded = upper_cased(tables.exclude_list.data(), tables.exclude_count);
    const std::string_view marker = tables.marker_line;
    const PreparedSignatures signatures = msg_prepare_signatures(tables);
    std::string target;
    std::uint64_t line_no = 0;

    for (;;) {
        rnd_uniform(rng);
        std::string_view line = text_rtrim_view(in.read_text());
        if (++line_no == 1) refuse_other_encoding(message_path, line);
        out.write_text(line);
        if (in.eof()) break;  // the last line is never taken as a command

        target = target_of(line);
        if (target.empty()) continue;
        if (find_name(excluded, target)) {
            ++counts.messages_excluded;
            continue;
        }
        ++counts.messages_followed;
        const std::uint64_t command_line = line_no;

        bool file_ended = false;
        for (;;) {
            rnd_uniform(rng);
            line = text_rtrim_view(in.read_text());
            ++line_no;
            if (line == "/ES" || line == "/es") {
                out.write_text(line);
                file_ended = in.eof();
                break;
            }
            if (in.eof()) unended_body(message_path, command_line, target);
            if (line != marker) {
                out.write_text(line);
                continue;
            }
            int board = find_name(boards, target);
            int entry = board ? msg_emit_board_signature(signatures, board, out, rng)
                              : msg_emit_general_signature(signatures, out, rng);
            ++counts.markers_replaced;
            if (sink) {
                const std::string& written = board ? signatures.board[static_cast<std::size_t>(board)][static_cast<std::size_t>(entry)]
                                                   : signatures.general[static_cast<std::size_t>(entry)];
                sink({line_no, target, board, entry, written.empty()});
            }
        }
        if (file_ended) break;
    }

    return counts;
}

}  // namespace telka
