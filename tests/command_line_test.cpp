// The built program run end to end: standard output and exit status for
// every way the command line can go, in single-structure mode.
#include "test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string full_usage =
    "Usage:\n"
    "tiltpair -f pdb_file bgn_hlx1 end_hlx1 bgn_hlx2 end_hlx2\n"
    "tiltpair -l pdb_filelist output_file\n";
// Expected when the first word is "-f" but the word count is wrong (five or eight words), and also
// for the three-word "-f a b", which gets this text rather than invalid_input; the parenthesised
// chain marks the sixth label as optional.
const std::string single_usage =
    "Usage:\n"
    "tiltpair -f pdb_file bgn_hlx1 end_hlx1 bgn_hlx2 end_hlx2 (chainID)\n";
// Expected when list mode has the wrong word count; the cases show "-list" with three more words
// getting this text too.
const std::string list_usage =
    "Usage:\n"
    "tiltpair -l pdb_filelist output_file\n";
// Expected for three-word command lines whose first word is not exactly "-f" or "-l", such as
// "-x", "-F", "-fx" or "x-l".
const std::string invalid_input =
    "Invalid filename or missing input.\n"
    "For usage enter 'tiltpair' at prompt.\n";

// The angle and the distance arrive already formatted as the program prints them, eight characters
// wide with three decimals, e.g. " 126.855" and "  10.109".
std::string report(const std::string& angle, const std::string& distance)
{
    return "\nTo print results in a file please use filelist -1 option.\n"
           "\nAngle is " + angle + " degrees\n"
           "Distance between midpoints is " + distance + " angstroms\n\n";
}

// One run of the built program: the words after the program name, the exact standard output
// expected and the exit status expected.
struct dispatch_case {
    std::vector<std::string> arguments;
    std::string output;
    int status;
};

// Each run is traced with its command line, so a failing expectation names the case that broke.
void expect_runs(const std::vector<dispatch_case>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(command_line("tiltpair", c.arguments));
        const program_run run = run_tiltpair(c.arguments);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.status, c.status);
        // Every case, failing ones included, must leave standard error empty: usage texts,
        // can't-open and helix messages are all expected on standard output.
        EXPECT_EQ(run.errors, "");
    }
}

} // namespace

TEST(CommandLine, WordCountsAndModes)
{
    const std::string pdb = example("1hel.pdb");
    // The first four cases give too few words for either mode, so the full usage text comes back
    // with status 1; example("") names a path that cannot be opened as a file, and its message is
    // the same as for a missing file.
    expect_runs({
        {{}, full_usage, 1},
        {{"-f"}, full_usage, 1},
        {{"-l"}, full_usage, 1},
        {{pdb}, full_usage, 1},
        {{"-x", "a", "b"}, invalid_input, 1},
        {{"-F", "a", "b"}, invalid_input, 1},
        {{"-fx", "a", "b"}, invalid_input, 1},
        {{"x-l", "a", "b"}, invalid_input, 1},
        {{"-f", pdb, "4", "16", "25"}, single_usage, 1},
        {{"-f", pdb, "4", "16", "25", "34", "A", "extra"}, single_usage, 1},
        {{"-f", "a", "b"}, single_usage, 1},
        {{"-l", "a"}, list_usage, 1},
        {{"-l", "a", "b", "c"}, list_usage, 1},
        {{"-list", "a", "b", "c"}, list_usage, 1},
        {{"-f", "no/such/file.pdb", "4", "16", "25", "34"},
         "tiltpair: can't open file no/such/file.pdb\nExiting.\n", 1},
        {{"-f", example(""), "4", "16", "25", "34"},
         "tiltpair: can't open file " + example("") + "\nExiting.\n", 1},
    });
}

// Helix pairs that the structures' own HELIX records define.
TEST(CommandLine, ReportsAngleAndDistance)
{
    const std::string lysozyme = example("1hel.pdb");
    // Naming chain A, naming none, and "A!" (any "!" selects no chain) must all give the same
    // numbers for lysozyme; the short-line and CRLF fixtures must both give the same numbers as
    // each other.
    expect_runs({
        {{"-f", lysozyme, "4", "16", "25", "34", "A"}, report(" 126.855", "  10.109"), 0},
        {{"-f", lysozyme, "4", "16", "25", "34"}, report(" 126.855", "  10.109"), 0},
        {{"-f", lysozyme, "4", "16", "25", "34", "A!"}, report(" 126.855", "  10.109"), 0},
        {{"-f", lysozyme, "4", "16", "88", "100"}, report("  67.197", "  13.571"), 0},
        {{"-f", example("1dpx.pdb"), "88", "100", "108", "115", "A"}, report("  79.763", "  16.570"), 0},
        {{"-f", fixture("short_lines.pdb"), "2", "7", "11", "18"}, report("   4.304", "  15.001"), 0},
        {{"-f", fixture("crlf.pdb"), "2", "7", "11", "18"}, report("   4.304", "  15.001"), 0},
    });
}

TEST(CommandLine, HelixThatCannotBeMeasured)
{
    const std::string one = fixture("one_chain.pdb");
    const std::string unreadable = fixture("unreadable_numbers.pdb");
    const std::string collapsed = fixture("collapsed.pdb");
    const std::string lysozyme = example("1hel.pdb");
    // Each helix gets its own line, helix 1 first, and only a helix that fails is named: in the
    // collapsed fixture helix 1 passes and only helix 2's zero-length axis is reported.
    expect_runs({
        {{"-f", one, "90", "95", "11", "18"},
         "tiltpair: helix 1 (90 to 95) not found before helix 2 in " + one + "\n", 1},
        // Helix 2 lies before helix 1: reading ends before helix 1.
        {{"-f", one, "11", "18", "2", "7"},
         "tiltpair: helix 1 (11 to 18) not found before helix 2 in " + one + "\n", 1},
        // Helix 2 opens while helix 1 is read; helix 1's end label comes
        // while helix 2 is open.
        {{"-f", one, "2", "12", "10", "14"},
         "tiltpair: helix 1 (2 to 12) in " + one + " overlaps helix 2\n"
         "tiltpair: helix 2 (10 to 14) in " + one + " does not end within 100 residues\n", 1},
        {{"-f", one, "2", "7", "11", "18", "B"},
         "tiltpair: helix 1 (2 to 7) not found in " + one + "\n"
         "tiltpair: helix 2 (11 to 18) not found in " + one + "\n", 1},
        {{"-f", one, "2", "4", "11", "13"},
         "tiltpair: helix 1 (2 to 4) in " + one + " has fewer than 4 residues\n"
         "tiltpair: helix 2 (11 to 13) in " + one + " has fewer than 4 residues\n", 1},
        {{"-f", unreadable, "2", "6", "7", "12"},
         "tiltpair: helix 1 (2 to 6) in " + unreadable + " lacks backbone atoms\n"
         "tiltpair: helix 2 (7 to 12) in " + unreadable + " lacks backbone atoms\n", 1},
        {{"-f", collapsed, "1", "6", "7", "12"},
         "tiltpair: helix 2 (7 to 12) in " + collapsed + " has an axis of zero length\n", 1},
        // Real entries: CA-only chains and a helix of three residues.
        {{"-f", fixture("hivp.pdb"), "86", "91", "92", "94", "A"},
         "tiltpair: helix 1 (86 to 91) not found in " + fixture("hivp.pdb") + "\n"
         "tiltpair: helix 2 (92 to 94) not found in " + fixture("hivp.pdb") + "\n", 1},
        {{"-f", lysozyme, "4", "16", "25", "27"},
         "tiltpair: helix 2 (25 to 27) in " + lysozyme + " has fewer than 4 residues\n", 1},
    });
}

// A label of "2" followed by 100000 zeros must not match label 2, a 5000-letter chain must match
// no chain, and a path with 3000 trailing slashes must fail to open, with each message echoing the
// whole argument.
TEST(CommandLine, LongArgumentsAreComparedWhole)
{
    const std::string one = fixture("one_chain.pdb");
    const std::string long_label = "2" + std::string(100000, '0');
    const std::string long_chain(5000, 'A');
    expect_runs({
        {{"-f", one, long_label, "7", "11", "18"},
         "tiltpair: helix 1 (" + long_label + " to 7) not found before helix 2 in " + one + "\n", 1},
        {{"-f", one, "2", "7", "11", "18", long_chain},
         "tiltpair: helix 1 (2 to 7) not found in " + one + "\n"
         "tiltpair: helix 2 (11 to 18) not found in " + one + "\n", 1},
        {{"-f", one + std::string(3000, '/'), "2", "7", "11", "18"},
         "tiltpair: can't open file " + one + std::string(3000, '/') + "\nExiting.\n", 1},
    });
}
