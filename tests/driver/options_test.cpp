#include "driver/options.h"

#include <vector>

#include <gtest/gtest.h>

#include "test_util.h"

namespace telka {
namespace {

Options parse(std::vector<const char*> args) {
    args.insert(args.begin(), "telka");
    return parse_options(static_cast<int>(args.size()), args.data());
}

TEST(Options, FileAndFlagsInAnyOrder) {
    Options o = parse({"hob.txt", "-n", "--seed", "7", "--verbose"});
    EXPECT_EQ(o.files, (std::vector<std::string>{"hob.txt"}));
    EXPECT_TRUE(o.dry_run);
    EXPECT_TRUE(o.verbose);
    EXPECT_EQ(o.seed, 7);
    o = parse({"--seed=65535", "--check", "a", "-q", "", "b"});
    EXPECT_EQ(o.files, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.seed, 65535);
    EXPECT_TRUE(o.check);
    o = parse({"-nv", "-h", "-V"});
    EXPECT_TRUE(o.dry_run && o.verbose && o.help && o.version);
    EXPECT_TRUE(o.files.empty());
}

TEST(Options, DoubleDashEndsOptions) {
    Options o = parse({"--", "-x.txt", "--quiet"});
    EXPECT_EQ(o.files, (std::vector<std::string>{"-x.txt", "--quiet"}));
    EXPECT_FALSE(o.quiet);
    o = parse({"-", "--dry-run"});
    EXPECT_EQ(o.files, (std::vector<std::string>{"-"}));
}

TEST(Options, BadOnesAreRefusedWithStatus2) {
    const std::vector<std::vector<const char*>> bad = {
        {"--seed"}, {"--seed", "x"}, {"--seed", "65536"}, {"--seed=-1"}, {"--seed="},
        {"--seed", "1.5"}, {"--frobnicate"}, {"-x"}, {"-nz"},
    };
    for (const auto& args : bad) {
        Fatal f = testing::expect_fatal([&] { parse(args); }, kExitInput);
        EXPECT_EQ(f.stream, Stream::err);
        EXPECT_NE(f.text.find("telka: "), std::string::npos);
        EXPECT_NE(f.text.find(kSynopsis), std::string::npos);
        EXPECT_TRUE(f.text.ends_with("Try 'telka --help'.\n")) << f.text;
    }
}

}  // namespace
}  // namespace telka
