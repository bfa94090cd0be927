/*
 * Splits a result block's first line into its path, four helix labels and optional chain by taking
 * words off the end, then writes a header and rows whose columns come in the same order. The
 * parsed fields are views into the line, so the line must outlive the block_entry.
 */
#include "result_table.h"

#include <array>

namespace {

// The last word of `text` (words separated by single blanks), taken off it.
std::string_view take_last_word(std::string_view& text)
{
    // Works from the last blank: "a b" gives "b" and leaves "a", a text without a blank is
    // returned whole and leaves nothing, and a doubled blank yields an empty word.
    const std::size_t blank = text.rfind(' ');
    const std::string_view word = blank == std::string_view::npos ? text : text.substr(blank + 1);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(0, blank);
    return word;
}

} // namespace

first_line_reading read_first_line(std::string_view line, block_entry& entry)
{
    constexpr std::string_view file = "File ";
    if (!line.starts_with(file))
        return first_line_reading::not_an_entry;
    std::string_view rest = line.substr(file.size());
    // An entry without chainID ends with the blank after end_hlx2.
    if (rest.ends_with(' '))
        rest.remove_suffix(1);
    else
        entry.chain = take_last_word(rest);
    // Filled from the back, so for "File a b.pdb: 1 10 20 30 A" the chain is A, the labels read 1,
    // 10, 20, 30, and "a b.pdb:" remains.
    std::array<std::string_view, 4> labels;
    for (auto label = labels.rbegin(); label != labels.rend(); ++label) {
        *label = take_last_word(rest);
        if (label->empty())
            return first_line_reading::not_an_entry;
    }
    // The remainder must be at least one character before the colon, so the path is never empty.
    if (!rest.ends_with(':') || rest.size() < 2 || entry.chain.find('\t') != std::string_view::npos)
        return first_line_reading::not_an_entry;
    if (!line.ends_with(' ') && entry.chain.empty())
        return first_line_reading::not_an_entry;
    for (const std::string_view label : labels)
        if (label.find('\t') != std::string_view::npos)
            return first_line_reading::not_an_entry;
    entry.pdb_file = rest.substr(0, rest.size() - 1);
    // A tab in the path would split its row, so it is reported apart from lines that are no entry
    // at all.
    if (entry.pdb_file.find('\t') != std::string_view::npos)
        return first_line_reading::path_with_tab;
    entry.bgn_hlx1 = labels[0];
    entry.end_hlx1 = labels[1];
    entry.bgn_hlx2 = labels[2];
    entry.end_hlx2 = labels[3];
    return first_line_reading::ok;
}

std::string table_header()
{
    return "file\tbgn_hlx1\tend_hlx1\tbgn_hlx2\tend_hlx2\tchain\tangle\tdistance\n";
}

std::string table_row(const block_entry& entry, std::string_view angle, std::string_view distance)
{
    std::string row;
    for (const std::string_view field : {entry.pdb_file, entry.bgn_hlx1, entry.end_hlx1, entry.bgn_hlx2,
                                         entry.end_hlx2, entry.chain, angle}) {
        row += field;
        row += '\t';
    }
    row += distance;
    row += '\n';
    return row;
}
