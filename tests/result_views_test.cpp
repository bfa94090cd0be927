// tiltpair-table and tiltpair-plot, end to end: the rows of a result file
// with blocks of both entry shapes, an earlier summary and stray text; the
// conventions of the companion programs.
#include "result_table.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A nine-line summary block as tiltpair writes it. RowsOfAResultFile puts it between result
// blocks, and the table must skip it without a message.
const std::string summary = std::string(60, '_') + "\n\n" +
                            "Average             Std dev                          Std dev \n" +
                            "Angle   97.949 +/-   33.513   Distance   15.738 +/-    4.926\n\n" +
                            std::string(72, '_') + "\n\n" +
                            "Values will be invalid if output file was not empty at start of program.\n\n";

} // namespace

// The path is everything between "File " and the ": " that comes before the labels, so it may
// itself contain ": " and spaces. Four labels with a trailing space give an empty chain. Three
// labels, a missing colon or an empty path give not_an_entry. The path and chain are checked only
// when the reading is ok.
TEST(ResultTable, FirstLines)
{
    struct {
        const char* line;
        first_line_reading reading;
        const char* file;
        const char* chain;
    } cases[] = {
        {"File a.pdb: 4 16 25 34 A", first_line_reading::ok, "a.pdb", "A"},
        {"File a.pdb: 4 16 25 34 ", first_line_reading::ok, "a.pdb", ""},
        {"File my dir/x: y.pdb: /A:3 /A:29 /B:3 /B:29 ", first_line_reading::ok, "my dir/x: y.pdb", ""},
        {"File tab\there.pdb: 4 16 25 34 A", first_line_reading::path_with_tab, "", ""},
        {"File a.pdb: 4 16 25 A", first_line_reading::not_an_entry, "", ""},
        {"File a.pdb 4 16 25 34 A", first_line_reading::not_an_entry, "", ""},
        {"File : 4 16 25 34 A", first_line_reading::not_an_entry, "", ""},
        {"Angle  126.855   Distance   10.109", first_line_reading::not_an_entry, "", ""},
        {"", first_line_reading::not_an_entry, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        block_entry entry;
        ASSERT_EQ(read_first_line(c.line, entry), c.reading);
        if (c.reading == first_line_reading::ok) {
            EXPECT_EQ(entry.pdb_file, c.file);
            EXPECT_EQ(entry.chain, c.chain);
        }
    }
}

TEST(ResultTable, RowsOfAResultFile)
{
    scratch_dir dir;
    const std::string results = dir.path("results.txt");
    write_file(results, "File a.pdb: 4 16 25 34 A\nAngle  126.855   Distance   10.109\n\n" + summary +
                            "File my dir/b: c.pdb: 4 16 88 100 \nAngle   67.197   Distance   13.571\n\n"
                            "stray text\nAngle 1.5 Distance 2.5\n\n"
                            "File t\tab.pdb: 1 2 3 4 \nAngle    1.000   Distance    2.000\n\n"
                            "File x.pdb: /A:3 /A:29 /B:3 /B:29 \nAngle  166.073   Distance   10.520\n\n");
    // Rows are separated by tabs under a header. An absent chain is an empty column. Angle and
    // distance are copied as the file writes them, such as 126.855.
    const program_run run = run_companion(TILTPAIR_TABLE_BINARY, {results});
    EXPECT_EQ(run.output, "file\tbgn_hlx1\tend_hlx1\tbgn_hlx2\tend_hlx2\tchain\tangle\tdistance\n"
                          "a.pdb\t4\t16\t25\t34\tA\t126.855\t10.109\n"
                          "my dir/b: c.pdb\t4\t16\t88\t100\t\t67.197\t13.571\n"
                          "x.pdb\t/A:3\t/A:29\t/B:3\t/B:29\t\t166.073\t10.520\n");
    // Blocks that are left out only produce messages on standard error. The status below stays 0.
    EXPECT_EQ(run.errors, "tiltpair-table: " + results +
                              " line 16: the first line of a block cannot be split into a path and four or five "
                              "labels; left out\n"
                              "tiltpair-table: " + results +
                              " line 19: the path holds a tab, which a table cannot hold; left out\n");
    EXPECT_EQ(run.status, 0);
}

// Only the start of each output is compared, so an empty expected start accepts anything. Usage
// errors give status 2, and files that cannot be opened or written give status 1. The table still
// prints its header after an absent file.
TEST(ResultViews, CommandLines)
{
    scratch_dir dir;
    write_file(dir.path("r"), "File a.pdb: 4 16 25 34 A\nAngle  126.855   Distance   10.109\n\n");
    struct {
        std::string binary;
        std::vector<std::string> arguments;
        int status;
        std::string output_begin;
        std::string errors_begin;
    } cases[] = {
        {TILTPAIR_TABLE_BINARY, {"-h"}, 0, "Usage: tiltpair-table RESULTS...\n", ""},
        {TILTPAIR_TABLE_BINARY, {"--version"}, 0, std::string("tiltpair-table ") + TILTPAIR_VERSION + "\n", ""},
        {TILTPAIR_TABLE_BINARY, {}, 2, "", "Usage: tiltpair-table RESULTS...\n"},
        {TILTPAIR_TABLE_BINARY, {"-x", dir.path("r")}, 2, "", "Usage: tiltpair-table"},
        {TILTPAIR_TABLE_BINARY, {dir.path("absent"), dir.path("r")}, 1, "file\t",
         "tiltpair-table: can't open file " + dir.path("absent") + "\n"},
        {TILTPAIR_PLOT_BINARY, {"--help"}, 0, "Usage: tiltpair-plot RESULTS... -o FILE.svg\n", ""},
        {TILTPAIR_PLOT_BINARY, {"--version"}, 0, std::string("tiltpair-plot ") + TILTPAIR_VERSION + "\n", ""},
        {TILTPAIR_PLOT_BINARY, {dir.path("r")}, 2, "", "Usage: tiltpair-plot RESULTS... -o FILE.svg\n"},
        {TILTPAIR_PLOT_BINARY, {"-o", dir.path("p.svg")}, 2, "", "Usage:"},
        {TILTPAIR_PLOT_BINARY, {dir.path("r"), dir.path("absent"), "-o", dir.path("p.svg")}, 1, "",
         "tiltpair-plot: can't open file " + dir.path("absent") + "\n"},
        {TILTPAIR_PLOT_BINARY, {dir.path("r"), "-o", dir.path("no/such/folder.svg")}, 1, "",
         "tiltpair-plot: can't write file " + dir.path("no/such/folder.svg") + "\n"},
    };
    // The trace shows the full command line, so a failing case can be found among the others.
    for (const auto& c : cases) {
        SCOPED_TRACE(command_line(c.binary, c.arguments));
        const program_run run = run_companion(c.binary, c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output.substr(0, c.output_begin.size()), c.output_begin);
        EXPECT_EQ(run.errors.substr(0, c.errors_begin.size()), c.errors_begin);
    }
    // The plot of the readable file was written all the same.
    EXPECT_NE(read_file(dir.path("p.svg")).find("1 result blocks"), std::string::npos);
}
