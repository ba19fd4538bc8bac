#include "rewrite/scanner.h"

#include <string_view>

#include "rewrite/signature.h"
#include "rewrite/split_words.h"
#include "support/channels.h"
#include "support/fatal.h"
#include "support/files.h"
#include "support/normalise.h"
#include "support/random.h"

namespace telka {

namespace {

constexpr int kIn = 1;
constexpr int kOut = 2;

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

// Upper-casing only the first two bytes gives the same command as upper-casing the whole
// line; the whole line is upper-cased only when its fields are needed.
std::string command_of(const std::string& line) {
    std::string command = line.substr(0, 2);
    text_upper(command);
    return command;
}

std::string target_of(const std::string& line) {
    std::string command = command_of(line);
    if (command == "DM") return "_mail_";
    std::size_t field;
    if (command == "DW" || command == "DR") field = 2;
    else if (command == "DJ") field = 4;
    else return {};
    std::string upper = line;
    text_upper(upper);
    return msg_split_words(upper)[field];
}

[[noreturn]] void unended_body(const std::string& message_path, std::uint64_t command_line, const std::string& target) {
    std::string diagnostic = message_path + ":" + std::to_string(command_line) + ": the message to " + target +
                             " begun here has no end line (/ES) before the end of the file\n";
    throw Fatal(" --- error ---\n", false, Stream::out, kExitInput, std::move(diagnostic));
}

}  // namespace

ScanReport msg_scan(const SignatureTables& tables, const std::string& message_path, const ScanOutput& output,
                    bool record_replacements) {
    chan_open(kIn, message_path, "r");
    if (output.work_file) file_remove_stale(output.name);
    chan_open(kOut, output.name, output.work_file ? "wx" : "w");
    WorkFileGuard work_file;
    if (output.work_file) work_file = WorkFileGuard(output.name);

    ScanReport report;
    if (chan_length(kIn) == 0) {  // the work file goes with the guard
        chan_close(kIn);
        chan_close(kOut);
        report.short_file = true;
        return report;
    }
    rnd_uniform();

    const auto boards = upper_cased(tables.board_name.data(), tables.board_count);
    const auto excluded = upper_cased(tables.exclude_list.data(), tables.exclude_count);
    std::string line;
    std::string target;
    std::uint64_t line_no = 0;

    for (;;) {
        rnd_uniform();
        chan_read_line(kIn, line);
        ++line_no;
        text_rtrim(line);
        chan_write_line(kOut, line);
        if (chan_eof(kIn)) break;  // the last line is never taken as a command

        target = target_of(line);
        if (target.empty()) continue;
        if (find_name(excluded, target)) {
            ++report.messages_excluded;
            continue;
        }
        ++report.messages_followed;
        const std::uint64_t command_line = line_no;

        bool file_ended = false;
        for (;;) {
            rnd_uniform();
            chan_read_line(kIn, line);
            ++line_no;
            text_rtrim(line);
            if (line == "/ES" || line == "/es") {
                chan_write_line(kOut, line);
                file_ended = chan_eof(kIn);
                break;
            }
            if (chan_eof(kIn)) unended_body(message_path, command_line, target);
            if (line != tables.marker_line) {
                chan_write_line(kOut, line);
                continue;
            }
            int board = find_name(boards, target);
            int entry = board ? msg_emit_board_signature(tables, board) : msg_emit_general_signature(tables);
            ++report.markers_replaced;
            if (record_replacements) {
                const auto& signature = board ? tables.board_table[static_cast<std::size_t>(board)][static_cast<std::size_t>(entry)]
                                              : tables.sign_table[static_cast<std::size_t>(entry)];
                report.replacements.push_back({line_no, target, board, entry, signature_is_empty(signature)});
            }
        }
        if (file_ended) break;
    }

    chan_close(kIn);
    if (output.work_file) chan_sync(kOut);
    chan_close(kOut);
    report.work_file = std::move(work_file);
    return report;
}

}  // namespace telka
