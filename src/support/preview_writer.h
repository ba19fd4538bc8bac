// The text of a dry run as a person reads it on a UTF-8 terminal: the Shift-JIS bytes the
// rewrite would write, converted to UTF-8 on their way to another writer. A character split
// between two buffers waits for its second byte. A terminal ends each line with CR LF itself, so
// a line's CR LF goes to it as LF alone.
#pragma once

#include <string>
#include <string_view>

#include "support/encoding.h"
#include "support/i18n.h"
#include "support/line_writer.h"
#include "support/sjis.h"

namespace telka {

// CR LF to LF in `text`; a CR at its end stays, for the LF that may follow in the next part.
inline std::string lf_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') out += text[i];
    return out;
}

class PreviewWriter final : public LineWriter {
public:
    PreviewWriter(LineWriter& to, Encoding& encoding)
        : LineWriter(_("standard output"), kBuffer), to_(to), encoding_(encoding) {}

    void close() override {
        flush();
        if (!carry_.empty()) to_.write_bytes(encoding_.sjis_to_utf8(lf_line_ends(carry_), true));
        carry_.clear();
        to_.close();
    }

private:
    static constexpr std::size_t kBuffer = 64 * 1024;

    void write_all(const char* data, std::size_t len) override {
        std::string text = std::move(carry_);
        text.append(data, len);
        std::size_t end = 0;
        while (end < text.size()) {
            const bool lead = is_sjis_lead(static_cast<unsigned char>(text[end]));
            if ((lead || text[end] == '\r') && end + 1 == text.size()) break;
            end += lead ? 2 : 1;
        }
        carry_ = text.substr(end);
        to_.write_bytes(encoding_.sjis_to_utf8(lf_line_ends(std::string_view(text).substr(0, end)), true));
    }

    LineWriter& to_;
    Encoding& encoding_;
    std::string carry_;
};

}  // namespace telka
