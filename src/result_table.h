// The result blocks of result files as a table: one tab-separated row per
// block, for pandas, R and spreadsheets.
#pragma once

#include <string>
#include <string_view>

// The first line of a result block, "File <pdb_file>: <bgn_hlx1> <end_hlx1>
// <bgn_hlx2> <end_hlx2> [<chainID>]", split into its words. The path may hold
// any character, blanks and ": " included: the labels are taken from the end.
struct block_entry {
    std::string_view pdb_file;
    std::string_view bgn_hlx1;
    std::string_view end_hlx1;
    std::string_view bgn_hlx2;
    std::string_view end_hlx2;
    std::string_view chain;  // empty for an entry of five words
};

enum class first_line_reading { ok, not_an_entry, path_with_tab };

first_line_reading read_first_line(std::string_view line, block_entry& entry);

// "file bgn_hlx1 end_hlx1 bgn_hlx2 end_hlx2 chain angle distance", tab-separated.
std::string table_header();

// One row: the entry's words and the two values as the block prints them.
std::string table_row(const block_entry& entry, std::string_view angle, std::string_view distance);
