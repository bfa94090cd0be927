// A streaming reader of the CIF 1.1 syntax, as the PDBx/mmCIF files of the
// Protein Data Bank use it: the rows of one category of the first data
// block, read one at a time with the values of a few chosen items. Memory
// stays bounded however long the file is.
#pragma once

#include "line_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Whether `text` begins with `lower_prefix` (given in lower case), in any
// letter case: CIF keywords and tags are compared so.
bool starts_with_any_case(std::string_view text, std::string_view lower_prefix);

// One value of a row, without its quotes or text-field markers. The text is
// valid until the next row is read.
struct cif_value {
    std::string_view text;
    bool bare = true;  // not quoted: then "?" (unknown) and "." (not applicable) mean no value
    bool present = false;  // the category has this item

    // Whether the value stands for no value: ? or ., or an item the
    // category does not have.
    bool is_null() const { return !present || (bare && (text == "?" || text == ".")); }
};

// How lines are scanned for their words: byte by byte, or 16, 32 or 64
// bytes at a time. The widest the processor has is used; tests compare them
// all.
enum class line_scan { bytes, sse2, avx2, avx512 };
// Chooses the scan for every reader; false, with nothing changed, when the
// processor (or the build) lacks it.
bool choose_line_scan(line_scan scan);
// The widest scan the processor has: the one chosen at start.
line_scan widest_line_scan();

// The bytes of a line's words as a bit mask, one bit a byte, for lines of
// at most 256 bytes.
using line_bits = std::uint64_t[4];

// The words of a line of at most 256 bytes as bit masks: the bytes of words
// (all but white space), where words start, and which bytes could make a
// word more than a bare value (a quote, '#' or '_').
struct line_masks {
    static constexpr std::size_t max_length = 256;
    line_bits words;
    line_bits starts;
    line_bits special;
};

// Checks the line at the start of `bytes`, of which `available` hold data,
// against the places of the row before (word starts `starts`, and `places`,
// where no quote, '#' or '_' may be): its length, with its words in
// `words`, when it is such a row; else ~0.
using row_checker = std::size_t (*)(const char* bytes, std::size_t available, const line_bits& starts,
                                    const line_bits& places, line_bits& words);

class cif_category_reader {
public:
    // Reads the rows of `category` (as "_atom_site", any letter case) from
    // `lines`, which must stand at the start of the file; `items` names the
    // items wanted of each row ("group_PDB", "Cartn_x", ...; any letter case).
    cif_category_reader(line_reader& lines, std::string_view category, std::vector<std::string> items);

    // Starts with `line`, a line already taken from `lines` (the first that
    // holds anything but comments); it must stay valid until next_row().
    void begin_with(std::string_view line);

    // Reads the next row of the category: true with its values in value(),
    // false once the category (or the first data block) is over, or at a
    // failure, which failure() then tells.
    bool next_row()
    {
        // The common case first: the next line of the category's loop holds
        // a row of plain values in the places of the last such row.
        if (layout_ready_ && read_row_in_layout())
            return true;
        if (in_our_loop_ && read_row_of_one_line())
            return true;
        return read_row_by_tokens();
    }

    // Whether the category has items[index].
    bool has(std::size_t index) const { return values_[index].present; }

    // The value of items[index] in the current row. A row read as one line
    // of plain values finds a value's end only when it is asked for.
    cif_value value(std::size_t index) const
    {
        if (!row_is_line_)
            return values_[index];
        if (layout_[index] < 0)
            return {};  // an item the loop lacks
        return {word_of_line(index), true, true};
    }

    // Only the text of that value (empty for an item the category lacks),
    // for a caller to whom ?, . and no value are all alike.
    std::string_view text(std::size_t index) const
    {
        return row_is_line_ ? word_of_line(index) : values_[index].text;
    }

    const read_failure* failure() const;
    // The line of the file where the current row ends.
    long line_number() const { return lines_.line_number(); }

private:
    enum class token_kind { value, tag, loop, data_block, other_keyword, end };
    struct token {
        token_kind kind = token_kind::end;
        std::string_view text;
        bool bare = true;
    };

    token next_token();
    token take_text_field();
    token take_quoted(char quote);
    bool next_line()
    {
        if (lines_over_ || !lines_.next(line_)) {
            lines_over_ = true;
            return false;
        }
        line_ = without_carriage_return(line_);  // CR LF ends a line as LF does
        at_ = 0;
        return true;
    }
    void fail_at_line(const std::string& what);

    // The word of items[index] in a row read as one line; empty for an item
    // the loop lacks. The layout's places lie within the line, as its word
    // ends do.
    std::string_view word_of_line(std::size_t index) const
    {
        const int start = layout_[index];
        if (start < 0)
            return {};
        const auto first = static_cast<std::size_t>(start);
        return {line_.data() + first, word_end(row_masks_.words, first) - first};
    }

    // The end of the word that covers byte `from` of a line: the first
    // byte after it that is no word's.
    static std::size_t word_end(const line_bits& words, std::size_t from)
    {
        std::size_t block = from / 64;
        std::uint64_t blanks = ~words[block] & (~std::uint64_t{0} << (from % 64));
        while (blanks == 0 && ++block < 4)
            blanks = ~words[block];
        return block == 4 ? line_masks::max_length : block * 64 + static_cast<std::size_t>(__builtin_ctzll(blanks));
    }

    bool read_row_by_tokens();
    bool read_loop();
    bool read_loop_row();
    // The most common line of all, once the row before was read as one line
    // of plain values: a row in that row's places, checked in one go; false,
    // with nothing taken, for any other line.
    bool read_row_in_layout()
    {
        const std::string_view unread = lines_.unread();
        if (unread.empty() || unread[0] == ';')
            return false;
        const std::size_t length =
            check_row_(unread.data(), unread.size(), layout_starts_, layout_special_places_, row_masks_.words);
        if (length == ~std::size_t{0})
            return false;
        lines_.take_line(length);
        line_ = without_carriage_return(unread.substr(0, length));
        at_ = line_.size();
        return true;
    }
    bool read_row_of_one_line();
    bool next_line_with_masks();
    bool find_layout(const line_bits& starts);
    void take_value(int item, const token& t);
    bool read_pairs(token tag);
    bool is_our_tag(std::string_view tag) const;
    int wanted_item(std::string_view tag) const;

    line_reader& lines_;
    std::string category_;           // "_atom_site.", lower case
    std::vector<std::string> items_; // lower case
    // The values of a row read token by token, and their texts.
    std::vector<cif_value> values_;
    std::vector<std::string> kept_;
    // A row read as one line, and the masks of the last line scanned.
    bool row_is_line_ = false;
    line_masks row_masks_ = {};
    // The current line and how much of it the tokens have taken.
    std::string_view line_;
    std::size_t at_ = 0;
    bool have_line_ = false;
    bool lines_over_ = false;
    std::string text_field_;
    // A token looked at and not taken yet.
    token pending_;
    bool has_pending_ = false;

    bool in_block_ = false;   // the first data block has begun
    bool finished_ = false;
    bool failed_ = false;
    read_failure failure_;

    // The loop of the category being read: per column, the wanted item it
    // holds, or -1.
    bool in_our_loop_ = false;
    std::vector<int> loop_columns_;
    // Where each wanted value started in the last row read as one line (-1:
    // not in the loop), and the word starts of that line (a bit mask).
    std::vector<int> layout_;
    line_bits layout_starts_ = {};
    line_bits layout_special_places_ = {};  // where a special byte would make a line more than plain values
    bool has_layout_ = false;  // layout_ holds the places of a row that was read
    // The last row was read as one line in those places, with nothing of
    // the line left, and the scan chosen has a row check.
    bool layout_ready_ = false;
    row_checker check_row_;
};
