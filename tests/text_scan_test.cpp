/*
 * Checks the text scanning helpers against reference behaviour. take_float is compared with the C
 * library's " %f" conversion on fixed edge cases and on random decimals, take_word is tried on
 * mixed white space, and strd on whole-pattern matches. take_float and take_word read from the
 * front of a string_view and shrink it by what they consume, so each test measures consumption as
 * the length the view lost.
 */
#include "pdb_reader.h"
#include "text_scan.h"
#include "tiltpair.h"

#include <bit>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

// What " %f" followed by %n reads from `text`, as the C library does it.
struct scanned {
    bool ok;
    float value;
    std::size_t consumed;
};

scanned scan_with_sscanf(const std::string& text)
{
    float value = -1.0f;
    int consumed = 0;
    // %n is not counted in sscanf's return value, so 1 means the float converted; on failure
    // consumed stays 0 and value stays -1.
    const bool ok = std::sscanf(text.c_str(), " %f%n", &value, &consumed) == 1;
    return {ok, value, static_cast<std::size_t>(consumed)};
}

} // namespace

// The fast reading of plain decimals must give what "%f" gives, bit for bit,
// and stop where it stops; everything else goes to the C library.
TEST(TakeFloat, ReadsExactlyAsScanfDoes)
{
    const char* cases[] = {
        "12.345", "-12.345", "   7.000  8", "\t-0.000", "5.", ".5", "-.5", "0.1",
        "100.523-200.125", "1.5+2.5", "1.2.3", "1e5", "1E-3x", "-1.5e+2", "1e", "1e+",
        "+1.25", "+", "-", ".", "-.", "0x1p3", "0x", "inf", "-infinity", "nan", "nan(123)",
        "abc", "", "   ", "1234567890123456789012345678901234567890", "1e39", "1e-50",
        "0.000000000000000000000000000000000000000000001", "16777217", "0.30000001192092896",
        "3.4028235677973366e38", "12.5abc", "9999.999", "-0", "00012.5000",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const scanned expected = scan_with_sscanf(text);
        std::string_view rest = text;
        float value = -1.0f;
        const bool ok = take_float(rest, value);
        ASSERT_EQ(ok, expected.ok);
        // When both refuse the text, neither the value nor the remaining view is compared.
        if (!ok)
            continue;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(expected.value));
        // Consumption is the original length minus what remains: "   7.000  8" leaves "  8", so 11
        // - 3 = 8, which matches %n's count including the leading blanks.
        EXPECT_EQ(std::string(text).size() - rest.size(), expected.consumed);
    }
}

// Plain decimals of every length and number of decimals, as coordinates
// and result values are written: the fast reading must round as "%f" does.
TEST(TakeFloat, RandomDecimalsReadAsScanfDoes)
{
    // The seed is fixed, so a failing text printed in the message can be produced again.
    std::mt19937_64 random(20261212);
    for (int i = 0; i < 200000; ++i) {
        std::string text = random() % 2 ? "-" : "";
        const int before = static_cast<int>(random() % 9);
        const int after = static_cast<int>(random() % 12);
        for (int d = 0; d < before; ++d)
            text += static_cast<char>('0' + random() % 10);
        // With no digits before the point, a point and one digit are forced (before 0 and after 0
        // gives ".7"), so the text always holds a digit; with digits before and none after, no
        // point is written.
        if (after > 0 || before == 0)
            text += '.';
        for (int d = 0; d < after || (before == 0 && d == 0); ++d)
            text += static_cast<char>('0' + random() % 10);
        const scanned expected = scan_with_sscanf(text);
        std::string_view rest = text;
        float value = 0.0f;
        ASSERT_TRUE(take_float(rest, value)) << text;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(expected.value)) << text;
        // Every generated text is a complete number, so all of it must be consumed.
        ASSERT_TRUE(rest.empty()) << text;
    }
}

TEST(TakeFloat, LeavesValueUnchangedWhenNothingReads)
{
    std::string_view rest = "  x1.0";
    float value = 42.0f;
    // Blanks followed by a non-number must fail without writing to the output argument.
    EXPECT_FALSE(take_float(rest, value));
    EXPECT_EQ(value, 42.0f);
}

TEST(TakeWord, TakesRunsBetweenWhiteSpace)
{
    std::string_view rest = " \t52A\r  -1.0\v\fx";
    EXPECT_EQ(take_word(rest), "52A");
    EXPECT_EQ(take_word(rest), "-1.0");
    EXPECT_EQ(take_word(rest), "x");
    // Once only white space or nothing remains, an empty word comes back and the view is left
    // empty.
    EXPECT_EQ(take_word(rest), "");
    EXPECT_TRUE(rest.empty());
}

TEST(Strd, FindsTheFirstWholeOccurrence)
{
    struct {
        const char* string;
        const char* pattern;
        int expected;
    } cases[] = {
        {"HETATM", "ATOM", -1},
        {"ATOM  ", "ATOM", 0},
        {" ATOM ", "ATOM", 1},
        {"ATO", "ATOM", -1},
        {" CA ", " C ", -1},
        {" C  ", " C ", 0},
        {" N  ", " N ", 0},
        {" ND1", " N ", -1},
        {"anything", "", -1},
        {"", "", -1},
        {"", "x", -1},
        {"-list", "-l", 0},
        {"x-l", "-l", 1},
        {"A!", "!", 1},
        {"aaab", "aab", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.string) + " / " + c.pattern);
        // -1 means no occurrence, and an empty pattern counts as none; a match must hold the whole
        // pattern, so " C " does not match " CA ".
        EXPECT_EQ(strd(c.string, c.pattern), c.expected);
    }
}
