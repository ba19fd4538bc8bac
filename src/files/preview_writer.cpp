#include "files/preview_writer.h"

#include <cstdio>

namespace telka {

namespace {

void quote_byte(std::string& out, char c) {
    char esc[8];
    std::snprintf(esc, sizeof esc, "\\x%02X", static_cast<unsigned char>(c));
    out += esc;
}

}  // namespace

std::size_t quote_for_terminal(std::string_view text, const TerminalQuoting& quoting, std::string& out) {
    std::size_t i = 0;
    // a character's judgement looks up to three bytes on: near the end of a part it waits for
    // the rest
    while (i < text.size() && (quoting.whole || i + 3 <= text.size())) {
        const TerminalChar ch = terminal_char(text, i, quoting.utf8);
        const char c = text[i];
        if (!ch.control || c == '\t' || c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            out.append(text.substr(i, ch.len));
        } else {
            for (std::size_t k = 0; k < ch.len; ++k) quote_byte(out, text[i + k]);
        }
        i += ch.len;
    }
    return i;
}

std::string terminal_text(std::string_view sjis, Encoding& encoding, bool utf8) {
    std::string out;
    out.reserve(sjis.size() + 16);
    if (!utf8) {
        quote_for_terminal(sjis, {.utf8 = false, .whole = true}, out);
        return out;
    }
    // The converter leaves the ASCII controls where they were and shows a byte that begins no
    // character as \xNN; what it makes of the rest is quoted as any text for a UTF-8 terminal.
    const std::string converted = encoding.sjis_to_utf8(lf_line_ends(sjis), true);
    quote_for_terminal(converted, {.utf8 = true, .whole = true}, out);
    return out;
}

void PreviewWriter::write_all(const char* data, std::size_t len) {
    std::string text = std::move(carry_);
    text.append(data, len);
    std::size_t end = 0;
    if (utf8_) {
        // a double-byte character, or a CR and the LF after it, waits whole for the next part
        while (end < text.size()) {
            const bool lead = is_sjis_lead(static_cast<unsigned char>(text[end]));
            if ((lead || text[end] == '\r') && end + 1 == text.size()) break;
            end += lead ? 2 : 1;
        }
        to_.write_bytes(terminal_text(std::string_view(text).substr(0, end), encoding_, true));
    } else {
        std::string out;
        end = quote_for_terminal(text, {.utf8 = false, .whole = false}, out);
        to_.write_bytes(out);
    }
    carry_ = text.substr(end);
}

}  // namespace telka
