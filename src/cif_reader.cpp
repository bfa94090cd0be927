#include "cif_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// White space between CIF tokens; a line ends every token too.
constexpr bool is_cif_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower_case(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lower);
    return result;
}

bool equals_any_case(std::string_view text, std::string_view lower_text)
{
    return text.size() == lower_text.size() && starts_with_any_case(text, lower_text);
}

} // namespace

bool starts_with_any_case(std::string_view text, std::string_view lower_prefix)
{
    if (text.size() < lower_prefix.size())
        return false;
    for (std::size_t i = 0; i < lower_prefix.size(); ++i)
        if (lower(text[i]) != lower_prefix[i])
            return false;
    return true;
}

cif_category_reader::cif_category_reader(line_reader& lines, std::string_view category,
                                         std::vector<std::string> items)
    : lines_(lines), category_(lower_case(category) + "."), values_(items.size()), read_stamp_(items.size()),
      layout_(items.size(), -1)
{
    for (const std::string& item : items)
        items_.push_back(lower_case(item));
}

void cif_category_reader::begin_with(std::string_view line)
{
    line_ = without_carriage_return(line);
    at_ = 0;
    have_line_ = true;
}

const read_failure* cif_category_reader::failure() const
{
    if (failed_)
        return &failure_;
    return lines_.failure();
}

void cif_category_reader::fail_at_line(const std::string& what)
{
    failed_ = true;
    failure_.reason = "line " + std::to_string(lines_.line_number()) + ": " + what;
}

bool cif_category_reader::next_line()
{
    if (lines_over_ || !lines_.next(line_)) {
        lines_over_ = true;
        return false;
    }
    line_ = without_carriage_return(line_);  // CR LF ends a line as LF does
    at_ = 0;
    return true;
}

// A text field: from a line that begins with a semicolon to the next line
// that does; its value is what lies between, without the last line feed.
cif_category_reader::token cif_category_reader::take_text_field()
{
    text_field_.assign(line_.substr(1));
    for (;;) {
        if (!next_line()) {
            if (lines_.failure() == nullptr)
                fail_at_line("text field not closed by a line beginning with ';'");
            return {};
        }
        if (!line_.empty() && line_[0] == ';')
            break;
        if (text_field_.size() + line_.size() >= line_reader::max_line_length) {
            fail_at_line("text field longer than 1 MiB");
            return {};
        }
        text_field_ += '\n';
        text_field_ += line_;
    }
    at_ = 1;
    return {token_kind::value, text_field_, false};
}

// A quoted value ends at its closing quote when white space or the end of
// the line follows; a quote inside is part of the value.
cif_category_reader::token cif_category_reader::take_quoted(char quote)
{
    const std::size_t first = at_ + 1;
    for (std::size_t i = first; i < line_.size(); ++i) {
        if (line_[i] == quote && (i + 1 == line_.size() || is_cif_space(line_[i + 1]))) {
            at_ = i + 1;
            return {token_kind::value, line_.substr(first, i - first), false};
        }
    }
    fail_at_line("quoted value not closed on its line");
    return {};
}

cif_category_reader::token cif_category_reader::next_token()
{
    if (has_pending_) {
        has_pending_ = false;
        return pending_;
    }
    for (;;) {
        if (!have_line_ || at_ >= line_.size()) {
            if (!next_line())
                return {};
            have_line_ = true;
        }
        if (at_ == 0 && !line_.empty() && line_[0] == ';')
            return take_text_field();
        while (at_ < line_.size() && is_cif_space(line_[at_]))
            ++at_;
        if (at_ >= line_.size())
            continue;
        const char first = line_[at_];
        if (first == '#') {
            at_ = line_.size();
            continue;
        }
        if (first == '\'' || first == '"')
            return take_quoted(first);
        const std::size_t start = at_;
        while (at_ < line_.size() && !is_cif_space(line_[at_]))
            ++at_;
        const std::string_view text = line_.substr(start, at_ - start);
        if (first == '_')
            return {token_kind::tag, text, true};
        if (starts_with_any_case(text, "data_"))
            return {token_kind::data_block, text, true};
        if (equals_any_case(text, "loop_"))
            return {token_kind::loop, text, true};
        if (starts_with_any_case(text, "save_") || equals_any_case(text, "global_") ||
            equals_any_case(text, "stop_"))
            return {token_kind::other_keyword, text, true};
        return {token_kind::value, text, true};
    }
}

bool cif_category_reader::is_our_tag(std::string_view tag) const
{
    return starts_with_any_case(tag, category_);
}

int cif_category_reader::wanted_item(std::string_view tag) const
{
    if (!is_our_tag(tag))
        return -1;
    const std::string_view item = tag.substr(category_.size());
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (equals_any_case(item, items_[i]))
            return static_cast<int>(i);
    return -1;
}

// After loop_: its tags, then its values, a row at a time. A loop of another
// category is read through to its end.
bool cif_category_reader::read_loop()
{
    loop_columns_.clear();
    bool ours = false;
    token t = next_token();
    while (t.kind == token_kind::tag) {
        ours = ours || is_our_tag(t.text);
        loop_columns_.push_back(wanted_item(t.text));
        t = next_token();
    }
    if (failure() != nullptr)
        return false;
    if (loop_columns_.empty()) {
        fail_at_line("loop_ without tags");
        return false;
    }
    pending_ = t;
    has_pending_ = true;
    if (ours) {
        for (cif_value& v : values_)
            v = cif_value();
        for (int column : loop_columns_)
            if (column >= 0)
                values_[static_cast<std::size_t>(column)].present = true;
        in_our_loop_ = true;
        return true;
    }
    // Another category's loop: its values are passed over.
    std::size_t count = 0;
    for (t = next_token(); t.kind == token_kind::value; t = next_token())
        ++count;
    if (failure() != nullptr)
        return false;
    if (count % loop_columns_.size() != 0) {
        fail_at_line("loop ends within a row");
        return false;
    }
    pending_ = t;
    has_pending_ = true;
    return true;
}

void cif_category_reader::take_value(int item, const token& t)
{
    cif_value& v = values_[static_cast<std::size_t>(item)];
    // A row read over several lines outlives the line of this value.
    v.kept.assign(t.text);
    v.text = v.kept;
    v.bare = t.bare;
}

// The words of a line of at most 256 bytes as bit masks, one bit a byte:
// where a word starts and ends, and which bytes could make a word more than
// a bare value (a quote, '#' or '_').
struct line_masks {
    static constexpr std::size_t max_length = 256;
    std::uint64_t starts[4];
    std::uint64_t ends[4];  // the last byte of each word
    std::uint64_t special[4];
};

namespace {

// Bits of the bytes of `line` that are not blanks or tabs, and of the
// special bytes.
void classify(std::string_view line, std::uint64_t (&words)[4], std::uint64_t (&special)[4])
{
#if defined(__SSE2__)
    // The line reader leaves 16 readable bytes past every line; what they
    // hold is masked off below.
    const std::size_t chunks = (line.size() + 15) / 16;
    for (std::size_t word = 0; word < 4; ++word) {
        std::uint64_t word_bits = 0;
        std::uint64_t special_bits = 0;
        for (std::size_t chunk = word * 4; chunk < chunks && chunk < word * 4 + 4; ++chunk) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + chunk * 16));
            const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                               _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')));
            const __m128i marks = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\'')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))),
                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('#')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_'))));
            const int shift = static_cast<int>(chunk % 4) * 16;
            word_bits |= static_cast<std::uint64_t>(~_mm_movemask_epi8(blank) & 0xffff) << shift;
            special_bits |= static_cast<std::uint64_t>(_mm_movemask_epi8(marks)) << shift;
        }
        // Only the bytes of the line count.
        const std::size_t in_word = line.size() > word * 64 ? line.size() - word * 64 : 0;
        const std::uint64_t valid = in_word >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << in_word) - 1;
        words[word] = word_bits & valid;
        special[word] = special_bits & valid;
    }
#else
    for (std::size_t word = 0; word < 4; ++word)
        words[word] = special[word] = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        const char c = line[i];
        if (!is_cif_space(c))
            words[i / 64] |= bit;
        if (c == '\'' || c == '"' || c == '#' || c == '_')
            special[i / 64] |= bit;
    }
#endif
}

// Word starts and ends from the word bytes, carrying across the 64-bit words.
void find_words(std::string_view line, line_masks& masks)
{
    std::uint64_t words[4];
    classify(line, words, masks.special);
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint64_t before = i == 0 ? 0 : words[i - 1] >> 63;
        const std::uint64_t after = i == 3 ? 0 : words[i + 1] & 1;
        masks.starts[i] = words[i] & ~((words[i] << 1) | before);
        masks.ends[i] = words[i] & ~((words[i] >> 1) | (after << 63));
    }
}

// The first set bit at or after `from`, or max_length when there is none.
std::size_t next_bit(const std::uint64_t (&bits)[4], std::size_t from)
{
    std::size_t word = from / 64;
    if (word >= 4)
        return line_masks::max_length;
    std::uint64_t rest = bits[word] & (~std::uint64_t{0} << (from % 64));
    while (rest == 0) {
        if (++word == 4)
            return line_masks::max_length;
        rest = bits[word];
    }
    return word * 64 + static_cast<std::size_t>(__builtin_ctzll(rest));
}

} // namespace

// Where each wanted value starts in a line of the masks given, one word a
// column, no more, no fewer; false when the line has another number of words.
bool cif_category_reader::find_layout(const line_masks& masks)
{
    std::fill(layout_.begin(), layout_.end(), -1);
    has_layout_ = false;
    std::size_t column = 0;
    for (std::size_t word = 0; word < 4; ++word) {
        for (std::uint64_t starts = masks.starts[word]; starts != 0; starts &= starts - 1, ++column) {
            if (column == loop_columns_.size())
                return false;
            const int item = loop_columns_[column];
            if (item < 0)
                continue;
            const std::size_t start = word * 64 + static_cast<std::size_t>(__builtin_ctzll(starts));
            layout_[static_cast<std::size_t>(item)] = static_cast<int>(start);
        }
    }
    if (column != loop_columns_.size())
        return false;
    std::copy(std::begin(masks.starts), std::end(masks.starts), std::begin(layout_starts_));
    has_layout_ = true;
    return true;
}

// The common case, read without tokens: a row that is one whole line of
// bare values, none of which begins with a quote, '#' or '_' or could be a
// keyword. False, with nothing taken, for any other line.
bool cif_category_reader::read_row_of_one_line()
{
    if (has_pending_ || (have_line_ && at_ < line_.size()))
        return false;
    if (!next_line())
        return false;
    have_line_ = true;
    if (line_.empty() || line_[0] == ';' || line_.size() > line_masks::max_length)
        return false;
    line_masks masks;
    find_words(line_, masks);
    for (std::size_t i = 0; i < 4; ++i) {
        // Keywords (data_, loop_, save_, global_, stop_) have '_' as their
        // fifth or seventh byte; such words, and those that begin with a
        // special byte, are read token by token.
        const std::uint64_t fifth = (masks.starts[i] << 4) | (i > 0 ? masks.starts[i - 1] >> 60 : 0);
        const std::uint64_t seventh = (masks.starts[i] << 6) | (i > 0 ? masks.starts[i - 1] >> 58 : 0);
        if ((masks.special[i] & (masks.starts[i] | fifth | seventh)) != 0)
            return false;
    }
    // The columns of the archive's files are aligned: a line whose words
    // start where those of the last row did holds its values there too.
    const bool same_layout =
        has_layout_ && std::equal(std::begin(masks.starts), std::end(masks.starts), std::begin(layout_starts_));
    if (!same_layout && !find_layout(masks))
        return false;
    std::copy(std::begin(masks.ends), std::end(masks.ends), std::begin(row_ends_));
    unread_ = true;
    ++row_stamp_;
    at_ = line_.size();
    return true;
}

void cif_category_reader::find_value(std::size_t index) const
{
    read_stamp_[index] = row_stamp_;
    const int start = layout_[index];
    if (start < 0)
        return;  // an item the loop lacks: present is false
    const auto first = static_cast<std::size_t>(start);
    const std::size_t last = next_bit(row_ends_, first);
    cif_value& v = values_[index];
    v.text = line_.substr(first, last - first + 1);
    v.bare = true;
}

// One row of the category's loop into values_; false when the loop is over.
bool cif_category_reader::read_loop_row()
{
    unread_ = false;
    if (read_row_of_one_line())
        return true;
    // Any other shape: token by token.
    for (std::size_t column = 0; column < loop_columns_.size(); ++column) {
        const token t = next_token();
        if (t.kind != token_kind::value) {
            if (failure() != nullptr)
                return false;
            if (column != 0)
                fail_at_line("loop ends within a row");
            return false;
        }
        if (const int item = loop_columns_[column]; item >= 0)
            take_value(item, t);
    }
    return true;
}

// Tag and value pairs of the category, from `tag` on: one row.
bool cif_category_reader::read_pairs(token tag)
{
    unread_ = false;
    for (cif_value& v : values_)
        v = cif_value();
    while (tag.kind == token_kind::tag && is_our_tag(tag.text)) {
        // The tag's text lasts only until the next token is read.
        const int item = wanted_item(tag.text);
        const std::string tag_text(tag.text);
        const token value = next_token();
        if (value.kind != token_kind::value) {
            if (failure() == nullptr)
                fail_at_line("tag " + tag_text + " without a value");
            return false;
        }
        if (item >= 0) {
            take_value(item, value);
            values_[static_cast<std::size_t>(item)].present = true;
        }
        tag = next_token();
    }
    pending_ = tag;
    has_pending_ = true;
    return failure() == nullptr;
}

bool cif_category_reader::next_row()
{
    if (finished_ || failure() != nullptr)
        return false;
    if (in_our_loop_) {
        if (read_loop_row())
            return true;
        // The category has been read whole: nothing after it is needed.
        in_our_loop_ = false;
        finished_ = true;
        return false;
    }
    for (;;) {
        const token t = next_token();
        if (failure() != nullptr)
            return false;
        switch (t.kind) {
        case token_kind::end:
            finished_ = true;
            return false;
        case token_kind::data_block:
            if (in_block_) {
                finished_ = true;  // only the first data block counts
                return false;
            }
            in_block_ = true;
            break;
        case token_kind::loop:
            if (!read_loop())
                return false;
            if (in_our_loop_)
                return next_row();
            break;
        case token_kind::tag:
            if (is_our_tag(t.text)) {
                finished_ = true;  // written as pairs, the category is one row
                return read_pairs(t);
            }
            if (const std::string tag_text(t.text); next_token().kind != token_kind::value) {
                if (failure() == nullptr)
                    fail_at_line("tag " + tag_text + " without a value");
                return false;
            }
            break;
        case token_kind::value:
            if (in_block_) {
                fail_at_line("value without a tag");
                return false;
            }
            break;
        case token_kind::other_keyword:
            break;
        }
    }
}
