/*
 * Checks how parse_options turns an argument array into an Options value, which command lines it
 * refuses and with what text, and which arguments leave_options_unexpanded withholds from wildcard
 * expansion. Accepted command lines go through the parse helper and are compared field by field.
 * Refused ones run inside testing::expect_fatal, whose returned Fatal gives the text and stream to
 * examine. The larger groups are tables of rows, so a new case is usually one more row.
 */
#include "driver/options.h"

#include <vector>

#include <gtest/gtest.h>

#include "test_util.h"

namespace telka {
namespace {

// The list is taken by value because the program's name is inserted at index 0, ahead of the
// arguments under test: {"a"} arrives as a count of 2 with "a" at index 1. No null pointer ends
// the array, so the count alone bounds it, and the array is gone once the helper returns.
Options parse(std::vector<const char*> args, bool posixly_correct = false) {
    args.insert(args.begin(), "telka");
    return parse_options(static_cast<int>(args.size()), args.data(), posixly_correct);
}

TEST(Options, FileAndFlagsInAnyOrder) {
    Options o = parse({"hob.txt", "-n", "--seed", "7", "--verbose"});
    EXPECT_EQ(o.files, (std::vector<std::string>{"hob.txt"}));
    EXPECT_TRUE(o.dry_run);
    EXPECT_TRUE(o.verbose);
    EXPECT_EQ(o.seed, 7);
    // 65535 is the highest seed accepted; 65536 is refused further down. The empty argument counts
    // as an operand and keeps its place between "a" and "b".
    o = parse({"--seed=65535", "--check", "a", "-q", "", "b"});
    EXPECT_EQ(o.files, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.seed, 65535);
    EXPECT_TRUE(o.check);
    EXPECT_FALSE(o.spread);
    o = parse({"-v", "--spread", "a", "--seed", "3", "-n"});
    EXPECT_TRUE(o.spread && o.verbose && o.dry_run);
    // Short options may share one dash, and a command line without any operand still parses.
    o = parse({"-nv", "-h", "-V"});
    EXPECT_TRUE(o.dry_run && o.verbose && o.help && o.version);
    EXPECT_TRUE(o.files.empty());
}

TEST(Options, DoubleDashEndsOptions) {
    // The first "--" is consumed and does not appear among the files.
    Options o = parse({"--", "-x.txt", "--quiet"});
    EXPECT_EQ(o.files, (std::vector<std::string>{"-x.txt", "--quiet"}));
    EXPECT_FALSE(o.quiet);
}

// With POSIXLY_CORRECT set, as getopt: the first operand ends the options.
TEST(Options, PosixlyCorrectEndsOptionsAtTheFirstOperand) {
    Options o = parse({"-q", "hob.txt", "-n", "--seed", "7"}, true);
    // "--seed" and "7" both land in the files, so no seed is set.
    EXPECT_EQ(o.files, (std::vector<std::string>{"hob.txt", "-n", "--seed", "7"}));
    EXPECT_TRUE(o.quiet);
    EXPECT_FALSE(o.dry_run);
    EXPECT_FALSE(o.seed);
    o = parse({"--seed", "7", "-n", "hob.txt", "-v"}, true);
    EXPECT_EQ(o.seed, 7) << "an option's value is no operand";
    EXPECT_TRUE(o.dry_run);
    EXPECT_FALSE(o.verbose);
    EXPECT_EQ(o.files, (std::vector<std::string>{"hob.txt", "-v"}));
}

// A seed is its value, whatever zeros lead it.
TEST(Options, SeedTakesAnyNumberOfLeadingZeros) {
    // Leading zeros do not make a number octal: "0100" is 100, not 64. Nor does length count, as
    // the 13 characters of "0000000065535" are still within range.
    const struct {
        const char* typed;
        int seed;
    } cases[] = {{"0", 0}, {"00000000", 0}, {"000003", 3}, {"00003", 3}, {"0000000065535", 65535}, {"0100", 100}};
    for (const auto& c : cases) EXPECT_EQ(parse({"--seed", c.typed, "a"}).seed, c.seed) << c.typed;
    // Zeros do not hide a value that is too large: "065536" is one above the limit.
    for (const char* bad : {"065536", "0000100000", "00x"})
        testing::expect_fatal([&] { parse({"--seed", bad, "a"}); }, kExitInput);
}

// getopt_long's rules: an exact name, or a beginning only one option has
TEST(Options, LongOptionsMayBeShortened) {
    EXPECT_TRUE(parse({"--chec", "a"}).check);
    EXPECT_TRUE(parse({"--ch", "a"}).check);
    EXPECT_TRUE(parse({"--dry", "a"}).dry_run);
    EXPECT_TRUE(parse({"--verb", "a"}).verbose);
    EXPECT_TRUE(parse({"--vers"}).version);
    EXPECT_TRUE(parse({"--h"}).help);
    EXPECT_TRUE(parse({"--q", "a"}).quiet);
    EXPECT_EQ(parse({"--se", "12", "a"}).seed, 12);
    EXPECT_EQ(parse({"--se=13", "a"}).seed, 13);  // "--s" was enough before --spread came
    EXPECT_TRUE(parse({"--sp", "a"}).spread);
    EXPECT_FALSE(parse({"--sp", "a"}).keep_decks);
    // Plain --spread leaves keep_decks off; the value "keep" turns it on, after the shortened name
    // too.
    EXPECT_TRUE(parse({"--sp=keep", "a"}).keep_decks && parse({"--spread=keep", "a"}).spread);
    EXPECT_EQ(parse({"--seed=14", "a"}).seed, 14);
}

TEST(Options, RefusalsSayWhatIsWrong) {
    // The text is matched as a beginning. A row ending in a newline fixes the whole first line,
    // while the others leave the rest of it open. For "--v=1" the message names '--v' without its
    // value, and for "-nz" it names the letter that failed, not the group.
    const struct {
        std::vector<const char*> args;
        const char* says;
    } cases[] = {
        {{"--ver"}, "telka: option '--ver' is ambiguous; possibilities: '--verbose' '--version'\n"},
        {{"--v=1"}, "telka: option '--v' is ambiguous; possibilities: '--verbose' '--version'\n"},
        {{"--s=13", "a"}, "telka: option '--s' is ambiguous; possibilities: '--seed' '--spread'\n"},
        {{"--spread=1", "a"}, "telka: --spread takes no value but 'keep' (--spread=keep), not '1'\n"},
        {{"--spread=", "a"}, "telka: --spread takes no value but 'keep' (--spread=keep), not ''\n"},
        {{"--check=yes", "a"}, "telka: option '--check' doesn't allow an argument\n"},
        {{"--chex", "a"}, "telka: unrecognized option '--chex'\n"},
        {{"--checks", "a"}, "telka: unrecognized option '--checks'\n"},
        {{"-x", "a"}, "telka: invalid option -- 'x'\n"},
        {{"-nz", "a"}, "telka: invalid option -- 'z'\n"},
        {{"-"}, "telka: '-' names no file: telka reads no standard input (a file named - is ./-)\n"},
        {{"a", "--", "-"}, "telka: '-' names no file"},
        {{"--check", "-n", "a"}, "telka: --check and --dry-run cannot be used together"},
        {{"-n", "--chec", "a"}, "telka: --check and --dry-run cannot be used together"},
    };
    for (const auto& c : cases) {
        Fatal f = testing::expect_fatal([&] { parse(c.args); }, kExitInput);
        EXPECT_TRUE(f.text.starts_with(c.says)) << f.text;
        EXPECT_TRUE(f.text.ends_with("Try 'telka --help'.\n")) << f.text;
    }
}

TEST(Options, BadOnesAreRefusedWithStatus2) {
    // A missing value, an empty one and one out of range are all refused, as is a value given to
    // --help.
    const std::vector<std::vector<const char*>> bad = {
        {"--seed"}, {"--seed", "x"}, {"--seed", "65536"}, {"--seed=-1"}, {"--seed="},
        {"--seed", "1.5"}, {"--frobnicate"}, {"-x"}, {"-nz"}, {"--ver"}, {"--help=1"}, {"-"},
    };
    for (const auto& args : bad) {
        Fatal f = testing::expect_fatal([&] { parse(args); }, kExitInput);
        EXPECT_EQ(f.stream, Stream::err);
        EXPECT_NE(f.text.find("telka: "), std::string::npos);
        // The synopsis must appear somewhere in the text, and the hint to try --help must close
        // it.
        EXPECT_NE(f.text.find(kSynopsis()), std::string::npos);
        EXPECT_TRUE(f.text.ends_with("Try 'telka --help'.\n")) << f.text;
    }
}

TEST(Options, AnOptionsWildcardsAreNotExpandedUpToDoubleDash) {
    // expanded[i] is the wildcard flag that typed[i] should have after the call, so both lists
    // need the same length.
    struct Case { std::vector<TypedArgument> typed; std::vector<bool> expanded; };
    // In the second row "-n*" loses its flag although it follows the operand "H*.TXT": an operand
    // does not end the options here, only "--" does.
    const Case cases[] = {
        // the program's name is none of the operands
        {{{L"t*.exe", true}, {L"*.TXT", true}}, {false, true}},
        {{{L"telka", false}, {L"-*", true}, {L"--s*", true}, {L"H*.TXT", true}, {L"-n*", true}},
         {false, false, false, true, false}},
        // "--" ends the options; another "--" after it is an operand
        {{{L"telka", false}, {L"--", false}, {L"-*.TXT", true}, {L"--", false}, {L"--*", true}},
         {false, false, true, false, true}},
        // "-" alone is no option
        {{{L"telka", false}, {L"-", false}, {L"-?", true}, {L"?", true}}, {false, false, false, true}},
        // an operand that was not typed with a wildcard stays unflagged
        {{{L"telka", false}, {L"--", false}, {L"\"*.TXT\"", false}}, {false, false, false}},
    };
    for (const Case& c : cases) {
        // The call changes its argument in place, so it works on a copy and the row keeps the
        // texts to compare with.
        std::vector<TypedArgument> typed = c.typed;
        leave_options_unexpanded(typed);
        std::vector<bool> expanded;
        for (std::size_t i = 0; i < typed.size(); ++i) {
            expanded.push_back(typed[i].wildcard);
            EXPECT_EQ(typed[i].text, c.typed[i].text) << "case " << (&c - cases);
        }
        // Lists of different lengths compare unequal, so this also catches an argument added or
        // dropped.
        EXPECT_EQ(expanded, c.expanded) << "case " << (&c - cases);
    }
}

}  // namespace
}  // namespace telka
