// File-list mode run end to end: standard output, exit status and the
// result file.
#include "test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

// Builds the three-line group appended to the result file for each entry that gives a result. The
// first line is "File " followed by the path, a colon and the entry's remaining fields. The second
// holds the angle and distance, passed already formatted eight characters wide, such as "
// 126.855". The third line is blank.
std::string block(const std::string& first_line, const std::string& angle, const std::string& distance)
{
    return "File " + first_line + "\nAngle " + angle + "   Distance " + distance + "\n\n";
}

// Builds the trailer written after the blocks: a 60-underscore rule, the column header, the values
// line, a 72-underscore rule and the warning. The values line ends in its own line feed, so the
// extra "\n" after it leaves a blank line before the rule.
std::string summary(const std::string& values)
{
    return std::string(60, '_') + "\n\n" +
           "Average             Std dev                          Std dev \n" + values + "\n" +
           std::string(72, '_') + "\n\n" +
           "Values will be invalid if output file was not empty at start of program.\n\n";
}

// The values line the summary carries when the result file holds no block to average.
const std::string no_values = "Angle      n/a +/-      n/a   Distance      n/a +/-      n/a\n";

} // namespace

// One list mixes a tab separator, a whitespace-only line, a line with too few fields, a
// helix-order failure, extra words after the chain and a CRLF ending. Failing lines are reported
// and skipped, and the run goes on to the end. Any failure makes the exit status 1.
TEST(FileList, EntriesSkippedLinesAndFailuresInOneRun)
{
    scratch_dir dir;
    const std::string lysozyme = example("1hel.pdb");
    // The repeated slashes name the same file, so the result is the same as for the plain path;
    // only the echoed path is longer.
    const std::string long_path = std::string(EXAMPLES_DIR) + std::string(300, '/') + "1hel.pdb";
    const std::string one = fixture("one_chain.pdb");
    const std::string list = dir.path("pairs.txt");
    write_file(list, lysozyme + " 4 16 25 34 A\n" +
                         lysozyme + "\t4 16  88 100\n" +
                         "   \n" +
                         lysozyme + " 4 16\n" +
                         one + " 90 95 11 18\n" +
                         lysozyme + " 4 16 25 34 A more words here\n" +
                         long_path + " 4 16 88 100\r\n");
    const std::string results = dir.path("results.txt");

    const program_run run = run_tiltpair({"-l", list, results});

    // Only two messages appear: the blank line, the tab and the extra words cause none.
    EXPECT_EQ(run.output, "tiltpair: skipping line 4 of " + list + ": expected 5 or 6 fields\n" +
                              "tiltpair: " + list + ":5: helix 1 (90 to 95) not found before helix 2 in " + one +
                              "\n");
    EXPECT_EQ(run.status, 1);
    // Four-field entries are echoed with a trailing space where the chain would be. Words after
    // the sixth field and the carriage return are not echoed. The summary uses the population
    // deviation: the angles 126.855, 67.197, 126.855 and 67.197 have a mean of 97.026 and each
    // differs from it by 29.829, so the deviation is 29.829. Distances 10.109 and 13.571 give
    // 11.840 +/- 1.731 the same way.
    EXPECT_EQ(read_file(results),
              block(lysozyme + ": 4 16 25 34 A", " 126.855", "  10.109") +
                  block(lysozyme + ": 4 16 88 100 ", "  67.197", "  13.571") +
                  block(lysozyme + ": 4 16 25 34 A", " 126.855", "  10.109") +
                  block(long_path + ": 4 16 88 100 ", "  67.197", "  13.571") +
                  summary("Angle   97.026 +/-   29.829   Distance   11.840 +/-    1.731\n"));
}

// A blank line between entries and a last line with no line feed still give status 0 and no
// message. The chain field "A!" is echoed as written. Two equal results give a deviation of 0.000.
TEST(FileList, EveryLineGivingABlockIsASuccess)
{
    scratch_dir dir;
    const std::string lysozyme = example("1hel.pdb");
    write_file(dir.path("pairs.txt"), lysozyme + " 4 16 25 34 A\n\n" + lysozyme + " 4 16 25 34 A!");
    const program_run run = run_tiltpair({"-lx", dir.path("pairs.txt"), dir.path("results.txt")});
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(dir.path("results.txt")),
              block(lysozyme + ": 4 16 25 34 A", " 126.855", "  10.109") +
                  block(lysozyme + ": 4 16 25 34 A!", " 126.855", "  10.109") +
                  summary("Angle  126.855 +/-    0.000   Distance   10.109 +/-    0.000\n"));
}

// A structure file that cannot be opened stops the whole run at once. Only the block written
// before it stays in the result file: no summary is written and the third entry never runs.
TEST(FileList, UnreadableStructureEndsTheRunKeepingEarlierBlocks)
{
    scratch_dir dir;
    const std::string lysozyme = example("1hel.pdb");
    write_file(dir.path("pairs.txt"), lysozyme + " 4 16 25 34 A\n" + dir.path("missing.pdb") +
                                          " 1 2 3 4\n" + lysozyme + " 4 16 88 100\n");
    const program_run run = run_tiltpair({"-l", dir.path("pairs.txt"), dir.path("results.txt")});
    EXPECT_EQ(run.output, "tiltpair: can't open file " + dir.path("missing.pdb") + "\n" +
                              "or input filelist may be formatted incorrectly.\nExiting.\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(dir.path("results.txt")), block(lysozyme + ": 4 16 25 34 A", " 126.855", "  10.109"));
}

// The summary averages every block already in the result file together with this run's block. With
// the two earlier blocks, the angles 10, 30 and 67.197 give a mean of 35.732, and the distances 6,
// 10 and 13.571 give 9.857.
TEST(FileList, ResultFileWithEarlierRuns)
{
    scratch_dir dir;
    const std::string lysozyme = example("1hel.pdb");
    write_file(dir.path("pairs.txt"), lysozyme + " 4 16 88 100\n");
    const std::string earlier = block("old.pdb: 1 9 20 29 A", "  10.000", "   6.000") +
                                block("old.pdb: 1 9 20 29 A", "  30.000", "  10.000");
    struct {
        const char* name;
        std::string before;
        std::string values;
    } cases[] = {
        {"blocks only", earlier, "Angle   35.732 +/-   23.700   Distance    9.857 +/-    3.093\n"},
        // An earlier summary counts for nothing.
        {"blocks and a summary",
         earlier + summary("Angle   20.000 +/-   10.000   Distance    8.000 +/-    2.000\n"),
         "Angle   35.732 +/-   23.700   Distance    9.857 +/-    3.093\n"},
        // Appending starts right after the last character: the new block's
        // first line continues the last line, and the groups of three lines
        // fall out of step, as the summary's last line warns.
        {"no final line feed", "File stray line\nAngle 99.0 Distance 99.0",
         "Angle   99.000 +/-    0.000   Distance   99.000 +/-    0.000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own result file, so earlier contents never carry over between cases.
        const std::string results = dir.path(std::string(c.name) + ".txt");
        write_file(results, c.before);
        const program_run run = run_tiltpair({"-l", dir.path("pairs.txt"), results});
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(read_file(results), c.before + block(lysozyme + ": 4 16 88 100 ", "  67.197", "  13.571") +
                                          summary(c.values));
    }
}

TEST(FileList, EmptyListAndUnopenableFiles)
{
    scratch_dir dir;
    write_file(dir.path("empty.txt"), "");
    write_file(dir.path("results.txt"), "");
    ::mkdir(dir.path("folder").c_str(), 0755);
    const std::string entry = example("1hel.pdb") + " 4 16 25 34 A\n";
    write_file(dir.path("pairs.txt"), entry);

    program_run run = run_tiltpair({"-l", dir.path("empty.txt"), dir.path("results.txt")});
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 0);
    // Even with no block, the summary is written, with n/a in place of the values.
    EXPECT_EQ(read_file(dir.path("results.txt")), summary(no_values));

    // No block, and no result file yet: it is made, with the n/a summary.
    run = run_tiltpair({"-l", dir.path("empty.txt"), dir.path("absent.txt")});
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(dir.path("absent.txt")), summary(no_values));

    run = run_tiltpair({"-l", dir.path("no-list.txt"), dir.path("results.txt")});
    EXPECT_EQ(run.output, "tiltpair: can't open file " + dir.path("no-list.txt") + "\nExiting.\n");
    EXPECT_EQ(run.status, 1);
    // The result file still holds the first run's summary: a list that cannot be opened stops the
    // run before anything is appended.
    EXPECT_EQ(read_file(dir.path("results.txt")), summary(no_values));

    run = run_tiltpair({"-l", dir.path("pairs.txt"), dir.path("folder")});
    EXPECT_EQ(run.output, "tiltpair: can't open file " + dir.path("folder") + "\nExiting.\n");
    EXPECT_EQ(run.status, 1);
}

TEST(FileList, LongLinesAreReadWhole)
{
    scratch_dir dir;
    const std::string one = fixture("one_chain.pdb");
    // A label cut at any length would be another residue; here it must not
    // match residue 2.
    const std::string long_label = "2" + std::string(200, '0');
    // The second entry starts with 500 spaces. They are not part of the echoed path, and the line
    // still gives a block.
    write_file(dir.path("pairs.txt"), one + " " + long_label + " 7 11 18\n" +
                                          std::string(500, ' ') + one + " 2 7 11 18 A\n");
    const program_run run = run_tiltpair({"-l", dir.path("pairs.txt"), dir.path("results.txt")});
    // The message echoes the whole label, which shows the long label was not shortened.
    EXPECT_EQ(run.output, "tiltpair: " + dir.path("pairs.txt") + ":1: helix 1 (" + long_label +
                              " to 7) not found before helix 2 in " +
                              one + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(dir.path("results.txt")),
              block(one + ": 2 7 11 18 A", "   4.304", "  15.001") +
                  summary("Angle    4.304 +/-    0.000   Distance   15.001 +/-    0.000\n"));
}
