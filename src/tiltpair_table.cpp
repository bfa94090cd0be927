// tiltpair-table: one tab-separated row per result block of tiltpair result
// files, with a header row.
//
//   tiltpair-table RESULTS...
//   tiltpair-table -h | --help | --version
//
// The table goes to standard output, messages to standard error. Exit status
// 0, 1 when a file could not be read, 2 for a usage error.
#include "companion.h"
#include "result_summary.h"
#include "result_table.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

const companion program{"tiltpair-table", "Usage: tiltpair-table RESULTS...\n",
                         "Writes one tab-separated row per result block of the tiltpair result files,\n"
                         "with a header row: file, bgn_hlx1, end_hlx1, bgn_hlx2, end_hlx2, chain, angle,\n"
                         "distance. Summary blocks and other text are passed over.\n"
                         "  -h, --help     this text\n"
                         "  --version      the version\n"};

std::string failure_message(const file_failure& failure)
{
    if (failure.what == file_failure::kind::cant_open)
        return "can't open file " + failure.path;
    return "can't read file " + failure.path + ": " + failure.reason;
}

// The rows of one result file's blocks; messages for blocks left out.
bool write_rows(const std::string& results)
{
    const auto take = [&results](const result_reader::block& block) {
        block_entry entry;
        switch (read_first_line(block.first_line, entry)) {
        case first_line_reading::ok:
            std::fputs(table_row(entry, block.angle_text, block.distance_text).c_str(), stdout);
            break;
        case first_line_reading::not_an_entry:
            program.complain(results + " line " + std::to_string(block.first_line_number) +
                     ": the first line of a block cannot be split into a path and four or five labels;"
                     " left out");
            break;
        case first_line_reading::path_with_tab:
            program.complain(results + " line " + std::to_string(block.first_line_number) +
                     ": the path holds a tab, which a table cannot hold; left out");
            break;
        }
    };
    if (const auto failure = read_result_blocks(results, take)) {
        program.complain(failure_message(*failure));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (const auto status = program.answer(word))
            return *status;
        if (word.starts_with("-") && word.size() > 1)
            return program.usage();
        files.emplace_back(word);
    }
    if (files.empty())
        return program.usage();
    std::fputs(table_header().c_str(), stdout);
    int status = 0;
    for (const std::string& results : files)
        if (!write_rows(results))
            status = 1;
    return flushed(status);
}
