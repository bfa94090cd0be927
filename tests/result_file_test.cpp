// The result file keeps whole blocks only: write errors are failures, blocks
// of concurrent runs never interleave, and a killed run leaves whole blocks.
#include "test_support.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

// A list of `entries` copies of one entry on a small structure.
std::string list_of(int entries, const std::string& labels)
{
    std::string list;
    for (int i = 0; i < entries; ++i)
        list += fixture("one_chain.pdb") + " " + labels + "\n";
    return list;
}

struct block_count {
    int results = 0;
    int summaries = 0;
    bool whole = true;  // the file is a sequence of whole blocks and nothing else
};

// Reads a result file as result blocks (three lines) and summary blocks
// (nine lines).
block_count count_blocks(const std::string& text)
{
    static const std::regex result_block("File [^\n]*: [^\n]*\nAngle +-?[0-9]+\\.[0-9]{3}   Distance +[0-9]+\\.[0-9]{3}\n\n");
    static const std::regex summary_block(std::string(60, '_') + "\n\nAverage {13}Std dev {26}Std dev \n"
                                          "Angle [^\n]*\n\n" + std::string(72, '_') +
                                          "\n\nValues will be invalid if output file was not empty at start of program.\n\n");
    block_count count;
    auto at = text.cbegin();
    std::smatch match;
    while (at != text.cend()) {
        if (std::regex_search(at, text.cend(), match, result_block, std::regex_constants::match_continuous)) {
            ++count.results;
        } else if (std::regex_search(at, text.cend(), match, summary_block,
                                     std::regex_constants::match_continuous)) {
            ++count.summaries;
        } else {
            count.whole = false;
            break;
        }
        at = match[0].second;
    }
    return count;
}

const std::string cant_write_dev_full = "tiltpair: can't write file /dev/full\nExiting.\n";

} // namespace

TEST(ResultFile, FullDiskIsAFailure)
{
    scratch_dir dir;
    write_file(dir.path("pairs.txt"), list_of(3, "2 7 11 18 A"));
    write_file(dir.path("empty.txt"), "");
    // A block that cannot be written, and a summary that cannot be written.
    for (const char* list : {"pairs.txt", "empty.txt"}) {
        SCOPED_TRACE(list);
        const program_run run = run_tiltpair({"-l", dir.path(list), "/dev/full"});
        EXPECT_EQ(run.output, cant_write_dev_full);
        EXPECT_EQ(run.status, 1);
    }
}

TEST(ResultFile, PartOfABlockIsTakenBackWhenTheDiskFills)
{
    scratch_dir dir;
    write_file(dir.path("pairs.txt"), list_of(3, "2 7 11 18 A"));
    const std::string earlier = "File old.pdb: 1 9 20 29 A\nAngle   10.000   Distance    6.000\n\n";
    write_file(dir.path("results.txt"), earlier);
    // The file may grow by 40 bytes only: the first block is cut short.
    const program_run run = run_tiltpair({"-l", dir.path("pairs.txt"), dir.path("results.txt")}, [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = earlier.size() + 40;
        const rlimit size_limit{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size_limit);
    });
    EXPECT_EQ(run.output, "tiltpair: can't write file " + dir.path("results.txt") + "\nExiting.\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(dir.path("results.txt")), earlier);
}

TEST(ResultFile, ReportThatCannotBeWrittenIsAFailure)
{
    const program_run run = run_tiltpair({"-f", fixture("one_chain.pdb"), "2", "7", "11", "18"}, [] {
        const int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, STDOUT_FILENO);
    });
    EXPECT_EQ(run.status, 1);
}

TEST(ResultFile, ConcurrentRunsNeverInterleave)
{
    scratch_dir dir;
    // Entries alternate between two real structures, so that each entry
    // reads a file and the two runs overlap.
    std::string first_list;
    std::string second_list;
    for (int i = 0; i < 250; ++i) {
        first_list += example("1hel.pdb") + " 4 16 25 34 A\n" + example("1dpx.pdb") + " 4 15 24 37 A\n";
        second_list += example("1dpx.pdb") + " 88 100 108 115\n" + example("1hel.pdb") + " 88 100 109 114\n";
    }
    write_file(dir.path("first.txt"), first_list);
    write_file(dir.path("second.txt"), second_list);
    const int first = start_tiltpair({"-l", dir.path("first.txt"), dir.path("results.txt")});
    const int second = start_tiltpair({"-l", dir.path("second.txt"), dir.path("results.txt")});
    EXPECT_EQ(wait_for(first), 0);
    EXPECT_EQ(wait_for(second), 0);
    const block_count count = count_blocks(read_file(dir.path("results.txt")));
    EXPECT_TRUE(count.whole);
    EXPECT_EQ(count.results, 1000);
    EXPECT_EQ(count.summaries, 2);
}

TEST(ResultFile, KilledRunLeavesWholeBlocks)
{
    scratch_dir dir;
    write_file(dir.path("pairs.txt"), list_of(200000, "2 7 11 18 A"));
    const int run = start_tiltpair({"-l", dir.path("pairs.txt"), dir.path("results.txt")});
    // Kill it once it has written some blocks, at no particular moment.
    for (int i = 0; i < 2000 && ::access(dir.path("results.txt").c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ::kill(run, SIGKILL);
    EXPECT_EQ(wait_for(run), -1);
    const block_count count = count_blocks(read_file(dir.path("results.txt")));
    EXPECT_TRUE(count.whole);
    EXPECT_GT(count.results, 0);
    EXPECT_LT(count.results, 200000);
    EXPECT_EQ(count.summaries, 0);
}
