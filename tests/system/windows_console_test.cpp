#include "system/windows_console.h"

#include <gtest/gtest.h>

namespace telka::windows {
namespace {

// What a console window is given: C1 and bidirectional controls as the octal escapes of their
// UTF-8 bytes, as messages on Linux show them; the characters beside each range, C0 and DEL
// (quoted before this, as bytes: line ends pass) and Japanese text as they are.
TEST(ConsoleSafe, QuotesC1AndBidirectionalControlsAlone) {
    struct Case {
        std::wstring text, shown;
    };
    const Case cases[] = {
        {L"", L""},
        {L"HOB.TXT: 1 marker replaced\r\n", L"HOB.TXT: 1 marker replaced\r\n"},
        {L"a\tb\x1B[1m\x7F", L"a\tb\x1B[1m\x7F"},
        {L"\x7E\x7F\x80", L"\x7E\x7F\\302\\200"},
        {L"--x\x9B" L"1m", L"--x\\302\\2331m"},
        {L"\x9F\xA0", L"\\302\\237\xA0"},
        {L"\x061B\x061C\x061D", L"\x061B\\330\\234\x061D"},
        {L"\x200D\x200E\x200F\x2010", L"\x200D\\342\\200\\216\\342\\200\\217\x2010"},
        {L"D\x2029\x202A\x202E/NONE.TXT\x202F", L"D\x2029\\342\\200\\252\\342\\200\\256/NONE.TXT\x202F"},
        {L"\x2065\x2066\x2069\x206A", L"\x2065\\342\\201\\246\\342\\201\\251\x206A"},
        {L"\x65E5\x672C\x8A9E\x3067\x3059\x3002\xFF76\xFF85", L"\x65E5\x672C\x8A9E\x3067\x3059\x3002\xFF76\xFF85"},
        {L"\x8868\x202E\x30BD", L"\x8868\\342\\200\\256\x30BD"},
    };
    for (const Case& c : cases) EXPECT_EQ(console_safe(c.text), c.shown);
}

}  // namespace
}  // namespace telka::windows
