// The result file keeps whole blocks only: write errors are failures, blocks
// of concurrent runs never interleave, and a killed run leaves whole blocks.
#include "test_support.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            lines.push_back(text.substr(begin) + "<no line feed>");
            break;
        }
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

bool is_value_line(const std::string& line)
{
    float angle = 0.0f;
    float distance = 0.0f;
    char end = 0;
    return line.size() == 34 &&
           std::sscanf(line.c_str(), "Angle %8f   Distance %8f%c", &angle, &distance, &end) == 2;
}

// Reads a result file as result blocks (three lines) and summary blocks
// (nine lines).
block_count count_blocks(const std::string& text)
{
    const std::vector<std::string> summary_lines = {
        std::string(60, '_'), "", "Average             Std dev                          Std dev ", "", "",
        std::string(72, '_'), "", "Values will be invalid if output file was not empty at start of program.", ""};
    const std::vector<std::string> lines = lines_of(text);
    block_count count;
    std::size_t i = 0;
    while (i < lines.size()) {
        if (lines[i].rfind("File ", 0) == 0 && i + 2 < lines.size() && is_value_line(lines[i + 1]) &&
            lines[i + 2].empty()) {
            ++count.results;
            i += 3;
            continue;
        }
        bool summary = i + summary_lines.size() <= lines.size();
        for (std::size_t k = 0; summary && k < summary_lines.size(); ++k)
            summary = k == 3 ? lines[i + k].rfind("Angle ", 0) == 0 : lines[i + k] == summary_lines[k];
        if (!summary) {
            count.whole = false;
            break;
        }
        ++count.summaries;
        i += summary_lines.size();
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
        std::signal(SIGXFSZ, SIG_DFL);  // the default: death, unless the program sees to it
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
