// Helix pairs across chains: labels written /C:L, one chain selection per
// helix, and tiltpair-pairs -x.
#include "pdb_reader.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string report(const std::string& angle, const std::string& distance)
{
    return "\nTo print results in a file please use filelist -1 option.\n\nAngle is " + angle +
           " degrees\nDistance between midpoints is " + distance + " angstroms\n\n";
}

program_run run_pairs(const std::vector<std::string>& arguments)
{
    return run_companion(TILTPAIR_PAIRS_BINARY, arguments);
}

} // namespace

TEST(CrossChain, WrittenLabels)
{
    struct {
        const char* word;
        const char* chain;
        const char* label;
    } cases[] = {
        {"12", "", "12"},       {"/A:12", "A", "12"},   {"/AB:52A", "AB", "52A"}, {"/!:7", "!", "7"},
        {"/A:", "A", ""},       {"/:12", "", "/:12"},   {"/A12", "", "/A12"},     {"/a:b:c", "a", "b:c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const written_label read = read_written_label(c.word);
        EXPECT_EQ(read.chain, c.chain);
        EXPECT_EQ(read.label, c.label);
    }
}

// A coiled coil cut from 3AL1, both chains carrying the labels 101-131: each
// helix is read in its own chain while the other chain's records with the
// same labels pass by; in both layouts.
TEST(CrossChain, CoiledCoilInBothLayouts)
{
    for (const char* layout : {".pdb", ".cif"}) {
        const std::string file = fixture(std::string("3al1_cut") + layout);
        struct {
            std::vector<std::string> words;
            std::string output;
            int status;
        } cases[] = {
            {{"/A:102", "/A:110", "/B:102", "/B:110"}, report(" 166.073", "  10.520"), 0},
            // One label naming the chain is enough; the chain argument serves
            // a helix that names none.
            {{"/A:102", "110", "102", "/B:110"}, report(" 166.073", "  10.520"), 0},
            {{"102", "110", "/B:102", "/B:110", "A"}, report(" 166.073", "  10.520"), 0},
            // "!" in a label's chain is any chain.
            {{"/A:102", "/A:110", "/!:102", "110"}, report(" 166.073", "  10.520"), 0},
            // Helix 1 in chain B comes after helix 2 in chain A.
            {{"/B:102", "/B:110", "/A:102", "/A:110"},
             "tiltpair: helix 1 (/B:102 to /B:110) not found before helix 2 in " + file + "\n", 1},
            // Today's words: both helices in chain A, the same start label.
            {{"102", "110", "102", "110"}, "tiltpair: helix 2 (102 to 110) not found in " + file + "\n", 1},
            {{"/A:102", "/B:110", "/B:102", "/C:110"},
             "tiltpair: helix 1 (/A:102 to /B:110) names two chains\n"
             "tiltpair: helix 2 (/B:102 to /C:110) names two chains\n", 1},
            {{"/A:102", "/A:110", "/Z:102", "/Z:110"},
             "tiltpair: helix 2 (/Z:102 to /Z:110) not found in " + file + "\n", 1},
        };
        for (const auto& c : cases) {
            std::vector<std::string> arguments{"-f", file};
            arguments.insert(arguments.end(), c.words.begin(), c.words.end());
            SCOPED_TRACE(command_line("tiltpair", arguments));
            const program_run run = run_tiltpair(arguments);
            EXPECT_EQ(run.output, c.output);
            EXPECT_EQ(run.status, c.status);
        }
    }
}

// The two-chains message in list mode names its entry, and the file is not
// read: a file that does not exist gives no can't-open message.
TEST(CrossChain, TwoChainsInAListEntry)
{
    scratch_dir dir;
    const std::string file = fixture("3al1_cut.pdb");
    write_file(dir.path("list"), dir.path("absent.pdb") + " /A:102 /B:110 102 110\n" + file +
                                     " /A:102 /A:110 /B:102 /B:110\n");
    const program_run run = run_tiltpair({"-l", dir.path("list"), dir.path("results")});
    EXPECT_EQ(run.output, "tiltpair: " + dir.path("list") + ":1: helix 1 (/A:102 to /B:110) names two chains\n");
    EXPECT_EQ(run.status, 1);
    const std::string block = "File " + file + ": /A:102 /A:110 /B:102 /B:110 \nAngle  166.073   Distance   10.520\n\n";
    EXPECT_EQ(read_file(dir.path("results")).substr(0, block.size()), block);
}

// tiltpair-pairs -x writes the cross-chain pairs; its list runs in tiltpair.
TEST(CrossChain, PairsAcrossChainsRunThroughAList)
{
    scratch_dir dir;
    const std::string pdb = fixture("3al1_cut.pdb");
    const std::string cif = fixture("3al1_cut.cif");
    EXPECT_EQ(run_pairs({pdb}).output, "");
    const program_run pairs = run_pairs({"-x", pdb, cif});
    EXPECT_EQ(pairs.output, pdb + " /A:102 /A:110 /B:102 /B:110\n" + cif + " /A:102 /A:110 /B:102 /B:110\n");
    EXPECT_EQ(pairs.status, 0);
    EXPECT_EQ(run_pairs({"-x", "-c", "A", pdb}).output, "");
    write_file(dir.path("pairs"), pairs.output);
    const program_run run = run_tiltpair({"-l", dir.path("pairs"), dir.path("results")});
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 0);
    const std::string results = read_file(dir.path("results"));
    EXPECT_NE(results.find("File " + pdb + ": /A:102 /A:110 /B:102 /B:110 \nAngle  166.073   Distance   10.520\n"),
              std::string::npos);
    EXPECT_NE(results.find("File " + cif + ": /A:102 /A:110 /B:102 /B:110 \nAngle  166.073   Distance   10.520\n"),
              std::string::npos);
}

// What tiltpair could not measure is told and left out, with status 0.
TEST(CrossChain, PairsLeftOut)
{
    scratch_dir dir;
    const std::string records = "HELIX    1   1 ALA A   10  ALA A   20  1\n"
                                "HELIX    2   2 ALA A   20  ALA A   30  1\n"
                                "HELIX    3   3 ALA A   40  ALA A   50  1\n"
                                "HELIX    4   4 ALA A   45A ALA A   60  1\n"
                                "HELIX    5   5 ALA     70  ALA     80  1\n";
    write_file(dir.path("h.pdb"), records);
    write_file(dir.path("with space.pdb"), records);
    write_file(dir.path("none.pdb"), "ATOM      1  N   ALA A   1       0.000   0.000   0.000\n");
    const program_run run = run_pairs({"-x", dir.path("h.pdb"), dir.path("with space.pdb"), dir.path("none.pdb")});
    const std::string h = dir.path("h.pdb");
    EXPECT_EQ(run.output, h + " 10 20 40 50 A\n" + h + " 10 20 45A 60 A\n" + h + " 20 30 40 50 A\n" + h +
                              " 20 30 45A 60 A\n");
    EXPECT_EQ(run.errors,
              "tiltpair-pairs: " + h + ": helices A 10-20 and A 20-30 share residues; pair left out\n" +
              "tiltpair-pairs: " + h + ": helices A 10-20 and   70-80: a blank chain cannot be named in a label; pair left out\n" +
              "tiltpair-pairs: " + h + ": helices A 20-30 and   70-80: a blank chain cannot be named in a label; pair left out\n" +
              "tiltpair-pairs: " + h + ": helices A 40-50 and A 45A-60 share residues; pair left out\n" +
              "tiltpair-pairs: " + h + ": helices A 40-50 and   70-80: a blank chain cannot be named in a label; pair left out\n" +
              "tiltpair-pairs: " + h + ": helices A 45A-60 and   70-80: a blank chain cannot be named in a label; pair left out\n" +
              "tiltpair-pairs: " + dir.path("with space.pdb") +
              ": the path holds white space, which a list file cannot hold; left out\n" +
              "tiltpair-pairs: no helices in " + dir.path("none.pdb") + "\n");
    EXPECT_EQ(run.status, 0);
}
