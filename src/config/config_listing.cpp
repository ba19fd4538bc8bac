#include "config/config_listing.h"

#include "console/i18n.h"

namespace telka {

namespace {

class Listing {
public:
    explicit Listing(const Console& console) : console_(console) {}

    void line(const std::string& indent, const std::string& ascii, const std::string& config_text = {}) {
        out_ += indent + ascii + console_.shown(config_text) + "\n";
    }

    void signature(const std::string& indent, const SignatureTables::Signature& s) {
        if (signature_is_empty(s)) {
            line(indent, _("(no lines: the marker is removed)"));
            return;
        }
        for (int n = 1; n <= SignatureTables::kLines; ++n) {
            const std::string& text = s[static_cast<std::size_t>(n)];
            if (signature_line_present(text)) line(indent, "| ", text);
        }
    }

    std::string take() { return std::move(out_); }

private:
    const Console& console_;
    std::string out_;
};

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string config_listing(const SignatureTables& t, const std::string& path, const std::string& profile_name,
                           const Console& console, bool utf8, bool failed) {
    Listing out(console);
    out.line("", format(_("%s: profile "), {path}), profile_name);
    if (utf8) out.line("", format(_("%s: read as UTF-8 text, and converted to Shift-JIS (CP932)"), {path}));
    if (failed) out.line("", _("(the profile failed to load: what follows is what it gave before the failure)"));
    out.line("", _("marker line: "), quoted(t.marker_line));

    out.line("", format(_("general signatures: %s"), {std::to_string(t.sign_count)}));
    for (int k = 1; k <= t.sign_count; ++k) {
        out.line("  ", format(_("signature %s:"), {std::to_string(k)}));
        out.signature("    ", t.sign_table[static_cast<std::size_t>(k)]);
    }

    out.line("", format(_("boards: %s"), {std::to_string(t.board_count)}));
    for (int b = 1; b <= t.board_count; ++b) {
        const auto ub = static_cast<std::size_t>(b);
        int entries = t.boards[ub].entry_count;
        out.line("  ",
                 format(P_("board %s (%s entry): ", "board %s (%s entries): ", static_cast<unsigned long>(entries)),
                        {std::to_string(b), std::to_string(entries)}),
                 quoted(t.boards[ub].name));
        if (t.boards[ub].name.empty()) out.line("    ", _("(no name: this board is never chosen)"));
        for (int e = 1; e <= entries; ++e) {
            out.line("    ", format(_("entry %s:"), {std::to_string(e)}));
            out.signature("      ", t.boards[ub].entry[static_cast<std::size_t>(e)]);
        }
        if (entries == 0) {
            out.line("    ", _("(no entries: entry 1 is drawn)"));
            out.signature("      ", t.boards[ub].entry[1]);
        }
    }

    out.line("", format(_("exclusions: %s"), {std::to_string(t.exclude_count)}));
    for (int x = 1; x <= t.exclude_count; ++x)
        out.line("  ", format(_("exclusion %s: "), {std::to_string(x)}), quoted(t.exclude_list[static_cast<std::size_t>(x)]));

    Listing stored(console);
    for (int k = t.sign_count + 1; k <= SignatureTables::kSigns; ++k)
        if (!signature_is_empty(t.sign_table[static_cast<std::size_t>(k)]))
            stored.line("  ", format(_("general signature %s (the count is %s)"),
                                     {std::to_string(k), std::to_string(t.sign_count)}));
    for (int b = 1; b <= SignatureTables::kBoards; ++b) {
        const auto ub = static_cast<std::size_t>(b);
        bool board_reached = b <= t.board_count;
        for (int e = 0; e <= SignatureTables::kEntries; ++e) {
            if (signature_is_empty(t.boards[ub].entry[static_cast<std::size_t>(e)])) continue;
            int reach = t.boards[ub].entry_count == 0 ? 1 : t.boards[ub].entry_count;
            const std::string board = std::to_string(b), entry = std::to_string(e);
            if (!board_reached)
                stored.line("  ", format(_("board %s entry %s (the board count is %s)"),
                                         {board, entry, std::to_string(t.board_count)}));
            else if (e == 0)
                stored.line("  ", format(_("board %s entry %s (entry 0 is never drawn)"), {board, entry}));
            else if (e > reach)
                stored.line("  ", format(_("board %s entry %s (the board's entry count is %s)"),
                                         {board, entry, std::to_string(t.boards[ub].entry_count)}));
        }
    }
    for (int x = t.exclude_count + 1; x <= SignatureTables::kExcludes; ++x)
        if (!t.exclude_list[static_cast<std::size_t>(x)].empty())
            stored.line("  ", format(_("exclusion %s (the count is %s)"),
                                     {std::to_string(x), std::to_string(t.exclude_count)}));
    std::string result = out.take();
    std::string unreachable = stored.take();
    if (!unreachable.empty()) result += _("stored but never used:\n") + unreachable;
    return result;
}

}  // namespace telka
