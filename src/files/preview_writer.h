// The text of a dry run as a person reads it on a terminal: the Shift-JIS bytes the rewrite would
// write, on their way to another writer, with every control of the text quoted as \xNN so that
// the text can neither move the cursor nor set the window's title. A UTF-8 terminal gets them
// converted to UTF-8, a byte that begins no character shown as \xNN too; a terminal ends each
// line with CR LF itself, so a line's CR LF goes to it as LF alone. A Shift-JIS console gets the
// bytes as they are but for the controls. A character split between two buffers waits for the
// rest of it.
#pragma once

#include <string>
#include <string_view>

#include "text/encoding.h"
#include "console/i18n.h"
#include "files/line_writer.h"
#include "text/sjis.h"

namespace telka {

// CR LF to LF in `text`; a CR at its end stays, for the LF that may follow in the next part.
inline std::string lf_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') out += text[i];
    return out;
}

// How quote_for_terminal() takes a text.
struct TerminalQuoting {
    bool utf8 = false;   // the text is for a UTF-8 terminal, else for a Shift-JIS one
    bool whole = false;  // the text is all there is: no character of it waits for the next part
};

// Of a text for a terminal: the bytes of `text` up to where a character may be cut short (all of
// it when `whole`), with their controls quoted, appended to `out`. A tab and the line ends (LF,
// CR LF) are no controls here. The bytes taken.
std::size_t quote_for_terminal(std::string_view text, const TerminalQuoting& quoting, std::string& out);

// A whole Shift-JIS text as a terminal is shown it (see above).
std::string terminal_text(std::string_view sjis, Encoding& encoding, bool utf8);

class PreviewWriter final : public LineWriter {
public:
    PreviewWriter(LineWriter& to, Encoding& encoding, bool utf8 = true)
        : LineWriter(_("standard output"), kBuffer), to_(to), encoding_(encoding), utf8_(utf8) {}

    void close() override {
        flush();
        if (!carry_.empty()) to_.write_bytes(terminal_text(carry_, encoding_, utf8_));
        carry_.clear();
        to_.close();
    }

private:
    static constexpr std::size_t kBuffer = 64 * 1024;

    void write_all(const char* data, std::size_t len) override;

    LineWriter& to_;
    Encoding& encoding_;
    const bool utf8_;
    std::string carry_;
};

}  // namespace telka
