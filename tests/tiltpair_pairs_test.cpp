// tiltpair-pairs run end to end: the list it writes from HELIX records.
#include "helix_records.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace {

program_run run_pairs(const std::vector<std::string>& arguments)
{
    // Runs the built tiltpair-pairs program with these arguments and returns its standard output,
    // standard error and exit status.
    return run_companion(TILTPAIR_PAIRS_BINARY, arguments);
}

} // namespace

TEST(HelixRecord, ReadsTheEndsFromFixedColumns)
{
    struct {
        const char* line;
        helix_record_reading reading;
        const char* chain;
        const char* bgn;
        const char* end;
        // Length counts residues inclusively by number and ignores insertion codes: 4 to 16 gives
        // 13, 30A to 40 gives 11, and -3 to 5 gives 9.
        int length;
    } cases[] = {
        {"HELIX    1  H1 GLY A    4  GLY A   16  1                                  13",
         helix_record_reading::ok, "A", "4", "16", 13},
        {"HELIX    2   2 ALA A   30A ALA A   40  1", helix_record_reading::ok, "A", "30A", "40", 11},
        {"HELIX    6   6 ALA     80  ALA     90B 1", helix_record_reading::ok, " ", "80", "90B", 11},
        {"HELIX    1   1 GLY A   -3  GLY A    5", helix_record_reading::ok, "A", "-3", "5", 9},
        {"HELIX    4   4 ALA B   10  ALA C   20  1", helix_record_reading::chains_differ, " ", "", "", 0},
        {"HELIX    7   7 ALA A   x1  ALA A   40  1", helix_record_reading::unreadable, " ", "", "", 0},
        {"HELIX    7   7 ALA A       ALA A   40  1", helix_record_reading::unreadable, " ", "", "", 0},
        {"HELIX    9   9 ALA A  120  ALA", helix_record_reading::unreadable, " ", "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        helix_record helix;
        // Chain, ends and length are only compared when the record reads as ok.
        ASSERT_EQ(read_helix_record(c.line, helix), c.reading);
        if (c.reading != helix_record_reading::ok)
            continue;
        EXPECT_EQ(helix.chain, c.chain);
        EXPECT_EQ(helix.bgn, c.bgn);
        EXPECT_EQ(helix.end, c.end);
        EXPECT_EQ(helix.length, c.length);
    }
}

// Lysozyme's seven HELIX records (chain A) give 21 pairs; its helices of
// 4 residues or more are all of them.
TEST(TiltpairPairs, EveryPairOfAShippedStructure)
{
    const std::string lysozyme = example("1hel.pdb");
    const std::string helices[][2] = {{"4", "16"},  {"25", "34"},   {"79", "84"},  {"88", "100"},
                                      {"104", "108"}, {"109", "114"}, {"120", "124"}};
    std::string expected;
    // Pairs come in record order, each helix with every later one, so 7 helices give 7*6/2 = 21
    // lines, each naming the file, both helices' ends and the chain.
    for (std::size_t i = 0; i < 7; ++i)
        for (std::size_t j = i + 1; j < 7; ++j)
            expected += lysozyme + " " + helices[i][0] + " " + helices[i][1] + " " + helices[j][0] + " " +
                        helices[j][1] + " A\n";
    const program_run run = run_pairs({lysozyme});
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
}

TEST(TiltpairPairs, InsertionCodesBlankChainAndSkippedRecords)
{
    const std::string file = fixture("helix_records.pdb");
    const program_run run = run_pairs({file});
    // Pairs on chain A end with the chain word, while the pair on the blank chain ends after its
    // last residue.
    EXPECT_EQ(run.output, file + " 10 20 30A 40 A\n" +
                              file + " 10 20 100 110 A\n" +
                              file + " 30A 40 100 110 A\n" +
                              file + " 60 70 80 90B\n");
    // Each skipped record is reported with its line number, yet the run still exits with 0.
    EXPECT_EQ(run.errors,
              "tiltpair-pairs: " + file + " line 5: HELIX record ends in two chains; skipped\n" +
              "tiltpair-pairs: " + file + " line 8: HELIX record cannot be read; skipped\n" +
              "tiltpair-pairs: " + file + " line 10: HELIX record cannot be read; skipped\n");
    EXPECT_EQ(run.status, 0);
}

TEST(TiltpairPairs, OptionsAndErrors)
{
    const std::string file = fixture("helix_records.pdb");
    const std::string usage = "Usage: tiltpair-pairs [-m min_length] [-c chainID] [-x] pdb_file...\n";
    // Every fixture helix is 11 residues long, so -m 12 leaves nothing; on hivp chain B the 92 to
    // 94 helix has only 3 residues, so its pair appears once -m lowers the limit to 3. Status 1
    // marks a file that cannot be opened and 2 a usage error such as a zero length, an empty chain
    // or an unknown option.
    struct {
        std::vector<std::string> arguments;
        std::string output;
        int status;
        std::string errors_begin;
    } cases[] = {
        {{"-m", "11", "-c", "A", file}, file + " 10 20 30A 40 A\n" + file + " 10 20 100 110 A\n" +
                                            file + " 30A 40 100 110 A\n", 0, "tiltpair-pairs: "},
        {{"-m", "3", "-c", " ", file}, file + " 60 70 80 90B\n", 0, "tiltpair-pairs: "},
        {{"-m", "12", file}, "", 0, "tiltpair-pairs: "},
        {{"-c", "B", fixture("hivp.pdb")}, "", 0, ""},
        {{"-m", "3", "-c", "B", fixture("hivp.pdb")}, fixture("hivp.pdb") + " 86 91 92 94 B\n", 0, ""},
        {{"no/such.pdb"}, "", 1, "tiltpair-pairs: can't open file no/such.pdb\n"},
        {{}, "", 2, usage},
        {{"-m", "0", file}, "", 2, usage},
        {{"-c", "", file}, "", 2, usage},
        {{"-c", "AB", file}, "", 0, "tiltpair-pairs: "},
        {{"-y", file}, "", 2, usage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(command_line("tiltpair-pairs", c.arguments));
        const program_run run = run_pairs(c.arguments);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.status, c.status);
        // Only the start of standard error is compared, and an empty expected start checks
        // nothing; warnings about skipped fixture records put the prefix there even when output is
        // produced.
        EXPECT_EQ(run.errors.substr(0, c.errors_begin.size()), c.errors_begin);
    }
}

TEST(TiltpairPairs, ItsListRunsInTiltpair)
{
    scratch_dir dir;
    // The pairs list for two example structures is fed to tiltpair through -l, and the results
    // file must hold the expected angle and distance summary.
    const program_run pairs = run_pairs({example("1hel.pdb"), example("1dpx.pdb")});
    write_file(dir.path("pairs.txt"), pairs.output);
    const program_run run = run_tiltpair({"-l", dir.path("pairs.txt"), dir.path("results.txt")});
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(read_file(dir.path("results.txt")).find("Angle   97.949 +/-   33.513   Distance   15.738 +/-    4.926"),
              std::string::npos);
}

// Help and version go to standard output with status 0, whatever follows.
TEST(TiltpairPairs, HelpAndVersion)
{
    const std::string usage = "Usage: tiltpair-pairs [-m min_length] [-c chainID] [-x] pdb_file...\n";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-h"}, {"--help"}, {"-m", "5", "--help", "no/such.pdb"}}) {
        SCOPED_TRACE(command_line("tiltpair-pairs", arguments));
        const program_run run = run_pairs(arguments);
        EXPECT_EQ(run.output.substr(0, usage.size()), usage);
        // Beyond the usage line, the help text must mention --version.
        EXPECT_NE(run.output.find("--version"), std::string::npos);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.status, 0);
    }
    const program_run run = run_pairs({"--version"});
    // Version output is the program name, a space and the version, on one line.
    EXPECT_EQ(run.output, std::string("tiltpair-pairs ") + TILTPAIR_VERSION + "\n");
    EXPECT_EQ(run.status, 0);
}
