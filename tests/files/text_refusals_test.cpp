/*
 * Checks the functions that look at raw bytes for signs of an encoding or a layout the text may
 * not have. The tests for marks, NULs and Ctrl-Z padding hand over all the bytes in one call and
 * compare the answer. Those for lone CRs and escapes call in a loop, in text order, with state
 * that lives from one piece to the next and starts afresh for each way of cutting.
 */
#include "files/text_refusals.h"

#include <algorithm>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace telka {
namespace {

using Kind = TextProblem::Kind;

TEST(TextRefusals, ByteOrderMarksAtTheStart) {
    // A hex escape takes in every hex digit after it, so a literal is split where a letter such as
    // a or D follows the mark.
    const struct {
        std::string first;
        std::optional<Kind> mark;
    } cases[] = {
        {"\xFF\xFE" "a", Kind::utf16_mark}, {"\xFE\xFF", Kind::utf16_mark}, {"\xEF\xBB\xBF" "DW", Kind::utf8_mark},
        {"\xEF\xBB", std::nullopt},      // cut short: no mark
        {"\xEF\xBF\xBB", std::nullopt}, {"a\xFF\xFE", std::nullopt}, {"", std::nullopt},
        {"\x82\xA0", std::nullopt},     // Shift-JIS
    };
    for (const auto& c : cases) EXPECT_EQ(byte_order_mark(c.first), c.mark) << testing::PrintToString(c.first);
}

TEST(TextRefusals, ANulByteIsToldAsTheUtf16TextAroundIt) {
    // The lengths are given because a string built from the bare literal would end at its first
    // NUL.
    const std::string le("D\0W\0;\0\n\0x\0", 10), be("\0D\0W\0;\0\n\0x", 10);
    const struct {
        std::string bytes;
        std::uint64_t offset;  // of the bytes in the file
        Kind kind;
    } cases[] = {
        {le, 0, Kind::utf16le},
        {be, 0, Kind::utf16be},
        {"\xFF\xFE" + le, 0, Kind::utf16_mark},
        {"\xFF\xFE" + le, 2, Kind::utf16le},  // a mark is one only at the file's start
        {"x" + le, 1, Kind::utf16le},         // the units begin at the file's even offsets
        {std::string(64, '\0'), 0, Kind::nul_byte},
        {std::string("DW;CHAT\r\nab\0cd\r\n", 16), 0, Kind::nul_byte},  // one stray NUL
        {std::string("D\0W\0;\0x\0", 8), 0, Kind::nul_byte},          // no line end among the units
    };
    for (const auto& c : cases) {
        // The first NUL's place in the file is c.offset + nul. For "x" + le it is 1 + 2 = 3, odd
        // as in le alone (0 + 1), so both are little-endian; in be it is 0, which is even.
        const std::size_t nul = c.bytes.find('\0');
        EXPECT_EQ(nul_byte_kind(c.bytes.data(), c.bytes.size(), c.bytes.data() + nul, c.offset), c.kind)
            << testing::PrintToString(c.bytes) << " at " << c.offset;
    }
}

TEST(TextRefusals, OnlyPaddingMayFollowACtrlZ) {
    // Eight characters are written out; the length of 9 takes in the literal's closing NUL as
    // well.
    const std::string padding("\0\t \x1A\x1A\r\n\x1F", 9);
    EXPECT_FALSE(text_after_ctrl_z(padding.data(), padding.size()));
    EXPECT_FALSE(text_after_ctrl_z("", 0));
    // \x80 is negative where char is signed, so comparing it as such with a space would pass it
    // off as padding.
    for (const std::string text : {"!", "\x7F", "\x80", " \x1A" "a"})
        EXPECT_TRUE(text_after_ctrl_z(text.data(), text.size())) << testing::PrintToString(text);
}

// Lone CRs counted over a line given in pieces of every size: the same count however it is cut.
TEST(TextRefusals, LoneCrsOfALineInPiecesOfAnySize) {
    const struct {
        std::string line;  // without its LF
        bool lf_follows;
        std::size_t lone;
    } cases[] = {
        {"abc", true, 0},          {"abc\r", true, 0},         {"abc\r\r\r", true, 0},
        {"abc\r", false, 0},       // the end of the text
        {"a\rb", true, 1},         {"a\r\r\rb", true, 1},      {"\ra\rb\r", true, 2},
        {"\r\r", false, 0},        {"x\ry\rz", false, 2},
    };
    for (const auto& c : cases) {
        for (std::size_t piece = 1; piece <= c.line.size(); ++piece) {
            // A piece ending in a CR cannot settle whether that CR is lone: in "a\rb" cut into
            // single bytes, only the b decides it. The flag carries this over, and must not leak
            // into the next cutting.
            bool pending = false;
            std::size_t lone = 0;
            for (std::size_t at = 0; at < c.line.size(); at += piece) {
                const std::size_t n = std::min(piece, c.line.size() - at);
                // Only the last piece touches the LF. Told of it earlier, a CR at the end of a
                // middle piece would pass for part of the line end.
                lone += lone_crs_in(c.line.data() + at, n, c.lf_follows && at + n == c.line.size(), pending);
            }
            EXPECT_EQ(lone, c.lone) << testing::PrintToString(c.line) << " in pieces of " << piece;
        }
    }
}

// Each escape of ISO-2022-JP, however the buffers cut it, is found, and the LFs before it
// counted in the buffer that completes it.
TEST(TextRefusals, EscapesAcrossBuffersOfAnySize) {
    for (const std::string escape : {"\x1B$B", "\x1B$@", "\x1B(B", "\x1B(J", "\x1B(I"}) {
        const std::string text = "DW;CHAT\nab\n" + escape + "x\n";
        for (std::size_t size = 1; size <= text.size(); ++size) {
            EscapeWatch watch;
            std::uint64_t lfs_before = 0;
            // No buffer starts at text.size(), so that value means not found yet.
            std::size_t found_in = text.size();
            for (std::size_t at = 0; at < text.size() && found_in == text.size(); at += size) {
                const std::string_view buffer = std::string_view(text).substr(at, size);
                std::uint64_t lfs = 0;
                // A buffer without an ESC is passed too, with its size as the position, since it
                // may hold the rest of an escape begun before.
                if (watch.find(buffer, buffer.find('\x1B') == std::string_view::npos ? buffer.size() : buffer.find('\x1B'),
                               lfs)) {
                    found_in = at;
                    lfs_before += lfs;
                } else {
                    lfs_before += static_cast<std::uint64_t>(std::count(buffer.begin(), buffer.end(), '\n'));
                }
            }
            ASSERT_LT(found_in, text.size()) << testing::PrintToString(escape) << " in buffers of " << size;
            // The escape starts at 11, after two lines of 8 and 3 bytes, and ends at 13. With
            // buffers of 4 that gives 13 / 4 * 4 = 12, though the ESC itself is in the buffer at
            // 8.
            EXPECT_EQ(found_in, (11 + 2) / size * size) << "the buffer with the escape's last byte";
            EXPECT_EQ(lfs_before, 2u) << testing::PrintToString(escape) << " in buffers of " << size;
        }
    }
    for (const std::string near : {"\x1B$A", "\x1B(C", "\x1B", "$B", "\x1B\x1B"}) {
        EscapeWatch watch;
        std::uint64_t lfs = 0;
        const std::string text = "a\n" + near + "\n";
        // Single bytes leave any match to what the watch remembers between calls.
        for (char c : text) EXPECT_FALSE(watch.find(std::string_view(&c, 1), 0, lfs)) << testing::PrintToString(near);
    }
}

}  // namespace
}  // namespace telka
