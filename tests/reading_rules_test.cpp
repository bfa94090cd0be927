// The reading rules that keep real files from giving a wrong result as a
// success: alternate locations, modified residues, helices that do not end
// or overlap, coordinates that are not finite; the messages that say so, in
// both modes and both file layouts; the summary of long runs; the result
// file never being an input.
#include "test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct rule_case {
    const char* fixture;  // without .pdb or .cif
    std::vector<std::string> labels;
    std::string output;  // with FILE for the path and WHERE for "tiltpair: " or the list location
};

std::string report(const std::string& angle, const std::string& distance)
{
    return "\nTo print results in a file please use filelist -1 option.\n\nAngle is " + angle +
           " degrees\nDistance between midpoints is " + distance + " angstroms\n\n";
}

std::string filled(std::string text, const std::string& file, const std::string& where)
{
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"WHERE", where}, {"FILE", file}})
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    return text;
}

const std::vector<rule_case> cases = {
    // 1EJG residue 7: alternate C atoms interleaved with their CA atoms.
    {"1ejg_cut", {"6", "18", "22", "31", "A"}, report(" 145.051", "   8.882")},
    // 1A8O: selenomethionine (MSE, HETATM, named by MODRES) at 185 and 214.
    {"1a8o_cut", {"179", "187", "196", "205", "A"}, report(" 117.488", "  17.627")},
    // A typo in an end label: helix 2 runs on to the end of the file.
    {"1ejg_cut", {"6", "18", "22", "310", "A"},
     "WHEREhelix 2 (22 to 310) in FILE does not end within 100 residues\n"},
    // Helix 2 comes first in the file.
    {"1ejg_cut", {"22", "31", "6", "18"}, "WHEREhelix 1 (22 to 31) not found before helix 2 in FILE\n"},
    // Helices that share residues.
    {"1ejg_cut", {"6", "18", "12", "25"},
     "WHEREhelix 1 (6 to 18) in FILE overlaps helix 2\n"
     "WHEREhelix 2 (12 to 25) in FILE does not end within 100 residues\n"},
    {"1ejg_cut", {"60", "70", "22", "31"}, "WHEREhelix 1 (60 to 70) not found before helix 2 in FILE\n"},
    {"1ejg_cut", {"6", "18", "60", "70"}, "WHEREhelix 2 (60 to 70) not found in FILE\n"},
    // An "inf" coordinate is passed over: its atom is missing.
    {"inf_cut", {"6", "18", "22", "31", "A"}, "WHEREhelix 1 (6 to 18) in FILE lacks backbone atoms\n"},
    // 3e38 is finite, but its square is not.
    {"inf_cut", {"9", "18", "22", "31", "A"},
     "WHEREhelix 1 (9 to 18) and helix 2 (22 to 31) in FILE give no finite result\n"},
};

} // namespace

TEST(ReadingRules, RealEntriesInBothLayoutsAndBothModes)
{
    scratch_dir dir;
    for (const char* layout : {".pdb", ".cif"}) {
        std::string list;
        std::string expected_output;
        std::string expected_results;
        int line = 0;
        for (const rule_case& c : cases) {
            const std::string file = fixture(std::string(c.fixture) + layout);
            std::vector<std::string> arguments{"-f", file};
            arguments.insert(arguments.end(), c.labels.begin(), c.labels.end());
            SCOPED_TRACE(command_line("tiltpair", arguments));
            const program_run run = run_tiltpair(arguments);
            EXPECT_EQ(run.output, filled(c.output, file, "tiltpair: "));
            EXPECT_EQ(run.status, c.output.starts_with("\n") ? 0 : 1);

            std::string entry = file;
            for (const std::string& label : c.labels)
                entry += " " + label;
            list += entry + "\n";
            ++line;
            if (c.output.starts_with("\n")) {
                const std::size_t angle = c.output.find("Angle is ") + 9;
                const std::size_t distance = c.output.find("midpoints is ") + 13;
                expected_results += "File " + file + ": " + entry.substr(file.size() + 1) +
                                    (c.labels.size() == 4 ? " " : "") + "\nAngle " + c.output.substr(angle, 8) +
                                    "   Distance " + c.output.substr(distance, 8) + "\n\n";
            } else {
                expected_output += filled(c.output, file, "tiltpair: " + dir.path("list") + ":" +
                                                              std::to_string(line) + ": ");
            }
        }
        write_file(dir.path("list"), list);
        const std::string results = dir.path(std::string("results") + layout);
        const program_run run = run_tiltpair({"-l", dir.path("list"), results});
        EXPECT_EQ(run.output, expected_output);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(read_file(results).substr(0, expected_results.size()), expected_results);
    }
}

// Sums of many values in single precision drift; these stay exact to the
// printed third decimal.
TEST(ReadingRules, SummaryOfLongRuns)
{
    scratch_dir dir;
    write_file(dir.path("empty"), "");
    struct {
        int blocks;
        const char* angle;
        const char* distance;
        const char* summary;
    } runs[] = {
        {10000, "  62.554", "  10.109", "Angle   62.554 +/-    0.000   Distance   10.109 +/-    0.000\n"},
        {300000, " 179.999", "   3.333", "Angle  179.999 +/-    0.000   Distance    3.333 +/-    0.000\n"},
    };
    for (const auto& r : runs) {
        std::string blocks;
        for (int i = 0; i < r.blocks; ++i)
            blocks += std::string("File x.pdb: 1 2 3 4 \nAngle ") + r.angle + "   Distance " + r.distance + "\n\n";
        write_file(dir.path("results"), blocks);
        const program_run run = run_tiltpair({"-l", dir.path("empty"), dir.path("results")});
        EXPECT_EQ(run.status, 0);
        const std::string text = read_file(dir.path("results"));
        EXPECT_NE(text.find(r.summary, blocks.size()), std::string::npos) << r.blocks << " blocks";
    }
}

// The result file named as the list file, or as a structure file of an
// entry: nothing is appended to it, the blocks of earlier entries stay.
TEST(ReadingRules, ResultFileIsNeverAnInput)
{
    scratch_dir dir;
    const std::string lysozyme = example("1hel.pdb");
    write_file(dir.path("list"), lysozyme + " 4 16 25 34 A\n");
    const std::string list_text = read_file(dir.path("list"));
    program_run run = run_tiltpair({"-l", dir.path("list"), dir.path("list")});
    EXPECT_EQ(run.output, "tiltpair: output file " + dir.path("list") + " is an input of this run\nExiting.\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(dir.path("list")), list_text);

    // Named as the structure of the second entry, by another path.
    write_file(dir.path("list2"), lysozyme + " 4 16 25 34 A\n" + dir.path("./results") + " 4 16 25 34 A\n");
    run = run_tiltpair({"-l", dir.path("list2"), dir.path("results")});
    EXPECT_EQ(run.output, "tiltpair: output file " + dir.path("results") + " is an input of this run\nExiting.\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(dir.path("results")),
              "File " + lysozyme + ": 4 16 25 34 A\nAngle  126.855   Distance   10.109\n\n");
}

// A result file that cannot be read back: the summary covers this run's blocks.
TEST(ReadingRules, SummaryOfAResultFileThatIsAPipe)
{
    scratch_dir dir;
    const std::string lysozyme = example("1hel.pdb");
    write_file(dir.path("list"), lysozyme + " 4 16 25 34 A\n" + lysozyme + " 4 16 88 100 A\n");
    const program_run run = run_tiltpair({"-l", dir.path("list"), "/dev/stdout"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("Angle   97.026 +/-   29.829   Distance   11.840 +/-    1.731\n"), std::string::npos)
        << run.output;
}
