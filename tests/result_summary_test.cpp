/*
 * Tests how result files are read back and summarized. read_lines feeds a text line by line to a
 * result_reader and then calls finish; its entries go to summarize, and summary_block turns the
 * result into text. The tests cover means with population deviations, n/a when there are no
 * entries, earlier summary blocks being skipped, what counts as a value line, bit-exact agreement
 * with sscanf, files that end inside a group, and the exact nine lines of a summary block.
 */
#include "result_summary.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <vector>
#include <string>

namespace {

// Splits on line feeds and drops them. A final line without a feed is still passed, because end
// becomes text.size(). A trailing feed adds no empty line, because the loop stops once begin
// reaches the size. finish is called after the last line, so a group the file cuts short can still
// give an entry.
result_reader read_lines(const std::string& text)
{
    result_reader reader;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        reader.add_line(std::string_view(text).substr(begin, end - begin));
        begin = end + 1;
    }
    reader.finish();
    return reader;
}

// One result block shaped as the program writes it: a File line, a value line built from the
// already formatted fields, and an empty line.
std::string block(const char* angle, const char* distance)
{
    return std::string("File x.pdb: 1 9 20 29 A\nAngle ") + angle + "   Distance " + distance + "\n\n";
}

// The value line of the summary block for the result file `text`.
std::string summary_values(const std::string& text)
{
    // The summary's value line is the first line that starts with "Angle" after a line feed. It is
    // returned with its own line feed, which is why one is added to the found position.
    const std::string summary = summary_block(summarize(read_lines(text).entries()));
    const std::size_t start = summary.find("\nAngle") + 1;
    return summary.substr(start, summary.find('\n', start) + 1 - start);
}

} // namespace

// Population deviations divide by the count, not by count minus one. Angles 10 and 30 have mean 20
// and deviations of 10 each, so sqrt((100+100)/2) = 10. Distances 6 and 10 give 8 +/- 2.
TEST(Summary, MeansAndPopulationDeviations)
{
    struct {
        std::string results;
        const char* values;
    } cases[] = {
        {block("  12.500", "   7.250"),
         "Angle   12.500 +/-    0.000   Distance    7.250 +/-    0.000\n"},
        {block("  10.000", "   6.000") + block("  30.000", "  10.000"),
         "Angle   20.000 +/-   10.000   Distance    8.000 +/-    2.000\n"},
        // A value line edited to more decimals is read with all of them.
        {block("  10.0004", "   6.000") + block("  10.0004", "   6.000"),
         "Angle   10.000 +/-    0.000   Distance    6.000 +/-    0.000\n"},
        {"", "Angle      n/a +/-      n/a   Distance      n/a +/-      n/a\n"},
        {"stray text\nno numbers here\n\n", "Angle      n/a +/-      n/a   Distance      n/a +/-      n/a\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.results);
        EXPECT_EQ(summary_values(c.results), c.values);
    }
}

// The summary block written after the first run must add no entries, so only three are read.
// Angles 10, 30 and 20 give mean 20 and sqrt((100+100+0)/3) = 8.165. Distances 6, 10 and 8 give
// sqrt(8/3) = 1.633.
TEST(Summary, EarlierSummaryBlocksAreNoEntries)
{
    const std::string first_run = block("  10.000", "   6.000") + block("  30.000", "  10.000");
    const std::string with_summary = first_run + summary_block(summarize(read_lines(first_run).entries()));
    const result_reader reader = read_lines(with_summary + block("  20.000", "   8.000"));
    ASSERT_EQ(reader.entries().size(), 3u);
    EXPECT_EQ(reader.entries()[2].angle, 20.0f);
    EXPECT_EQ(summary_values(with_summary + block("  20.000", "   8.000")),
              "Angle   20.000 +/-    8.165   Distance    8.000 +/-    1.633\n");
}

// Each case puts the line after a File line. "x 1 y 2" counts, so the words themselves are not
// checked. The Average header has words but no numbers.
TEST(Summary, ValueLineNeedsAWordNumberWordNumber)
{
    struct {
        const char* line;
        bool entry;
    } cases[] = {
        {"Angle   10.000   Distance    6.000", true},
        {"x 1 y 2", true},
        {"Angle   10.000", false},
        {"Angle   10.000   Distance", false},
        {"Angle   ten   Distance    6.000", false},
        {"", false},
        {"Average             Std dev                          Std dev ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(read_lines(std::string("File\n") + c.line + "\n\n").entries().size(), c.entry ? 1u : 0u);
    }
}

// Value lines as the program writes them are read by a shortcut; it must give
// exactly what "%*s %f %*s %f" gives, for every value of the format.
TEST(Summary, ValueLinesReadAsScanfReadsThem)
{
    // The fixed seed makes every run repeatable. Every seventh angle is divided by 1000 so that
    // small values with leading zeros occur. Every fifth distance is -0.0004, which %8.3f prints
    // with a minus sign and zero digits.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> values(-9999.9994, 9999.9994);
    std::string results;
    std::vector<std::pair<float, float>> expected;
    for (int i = 0; i < 20000; ++i) {
        const double angle = i % 7 == 0 ? values(random) / 1000.0 : values(random);
        const double distance = i % 5 == 0 ? -0.0004 : values(random);
        char line[128];
        std::snprintf(line, sizeof line, "Angle %8.3f   Distance %8.3f", angle, distance);
        float a = 0.0f;
        float d = 0.0f;
        ASSERT_EQ(std::sscanf(line, "%*s %f %*s %f", &a, &d), 2);
        expected.emplace_back(a, d);
        results += std::string("File x.pdb: 1 2 3 4 \n") + line + "\n\n";
    }
    const result_reader reader = read_lines(results);
    ASSERT_EQ(reader.entries().size(), expected.size());
    // Comparing bit patterns instead of float values tells -0.0 apart from 0.0, so the shortcut
    // has to keep the sign exactly as sscanf does.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(reader.entries()[i].angle),
                  std::bit_cast<std::uint32_t>(expected[i].first)) << i;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(reader.entries()[i].distance),
                  std::bit_cast<std::uint32_t>(expected[i].second)) << i;
    }
}

// The first case ends with a value line that has no File line before it. The second ends without
// the empty line that closes a block. finish still yields an entry in both.
TEST(Summary, FileEndingInsideAGroup)
{
    // Ending after the first line of a group, that line is read as values.
    EXPECT_EQ(read_lines(block("1.0", "2.0") + "Angle 3.0 Distance 4.0").entries().size(), 2u);
    // Ending after the second line, the second line is read.
    EXPECT_EQ(read_lines(block("1.0", "2.0") + "File\nAngle 3.0 Distance 4.0").entries().size(), 2u);
}

// Nine lines: 60 underscores, an empty line, the header, the values, an empty line, 72
// underscores, an empty line, the note, and an empty line.
TEST(Summary, BlockHasNineLines)
{
    const std::string summary = summary_block(summarize(read_lines(block("10.0", "6.0")).entries()));
    EXPECT_EQ(summary,
              std::string(60, '_') + "\n" + "\n" +
                  "Average             Std dev                          Std dev \n" +
                  "Angle   10.000 +/-    0.000   Distance    6.000 +/-    0.000\n" + "\n" +
                  std::string(72, '_') + "\n" + "\n" +
                  "Values will be invalid if output file was not empty at start of program.\n" + "\n");
}
