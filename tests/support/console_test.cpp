#include "support/console.h"

#include <gtest/gtest.h>

#include "driver/banner.h"
#include "support/encoding.h"

namespace telka {
namespace {

// The banner goes out in UTF-8 without the converter: its stored form must be the converter's.
TEST(Console, TheBannerInUtf8IsTheConvertersOwn) {
    EXPECT_EQ(system_platform().encoding().sjis_to_utf8(kBanner, false), kBannerUtf8);
}

// ASCII goes out unconverted: the converter must give back every ASCII byte as it is,
// the backslash and the tilde among them.
TEST(Console, AsciiNeedsNoConverter) {
    std::string ascii;
    for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
    EXPECT_EQ(system_platform().encoding().sjis_to_utf8(ascii, true), ascii);
    Console utf8 = Console::from_locale_names("", "", "ja_JP.UTF-8");
    utf8.attach(system_platform());
    EXPECT_EQ(utf8.encode(ascii), ascii);
    EXPECT_EQ(utf8.encode("\x95\x5C.TXT"), "\xE8\xA1\xA8.TXT");  // 表.TXT
}

}  // namespace
}  // namespace telka
