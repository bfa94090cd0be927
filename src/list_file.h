// Entries of the list file and the result blocks written for them.
#pragma once

#include <array>
#include <string>
#include <string_view>

// The words of one line of the list file: pdb_file, bgn_hlx1, end_hlx1,
// bgn_hlx2, end_hlx2 and the optional chainID. Words after the sixth are
// ignored; `count` is the number of words taken, 0 to 6.
struct list_line {
    std::array<std::string_view, 6> words;
    int count = 0;

    bool is_blank() const { return count == 0; }
    bool is_entry() const { return count == 5 || count == 6; }
    std::string_view pdb_file() const { return words[0]; }
    std::string_view bgn_hlx1() const { return words[1]; }
    std::string_view end_hlx1() const { return words[2]; }
    std::string_view bgn_hlx2() const { return words[3]; }
    std::string_view end_hlx2() const { return words[4]; }
    bool has_chain() const { return count == 6; }
    // The chainID word, or the no-chain mark for a five-word entry.
    std::string_view chain_argument() const;
};

// Splits a line, of any length, into white-space separated words.
list_line split_list_line(std::string_view line);

// The three lines appended to the result file for one entry:
//   File <pdb_file>: <bgn_hlx1> <end_hlx1> <bgn_hlx2> <end_hlx2> [chainID]
//   Angle <%8.3f>   Distance <%8.3f>
//   (empty)
std::string result_block(const list_line& entry, float angle, float distance);
