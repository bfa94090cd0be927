#include "cif_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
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
    : lines_(lines), category_(lower_case(category) + "."), values_(items.size()), kept_(items.size()),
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
    // A row read over several lines outlives the line of this value.
    std::string& kept = kept_[static_cast<std::size_t>(item)];
    kept.assign(t.text);
    cif_value& v = values_[static_cast<std::size_t>(item)];
    v.text = kept;
    v.bare = t.bare;
}

// The words of a line of at most 256 bytes as bit masks, one bit a byte:
// the bytes of words (all but white space), where words start, and which
// bytes could make a word more than a bare value (a quote, '#' or '_').
struct line_masks {
    static constexpr std::size_t max_length = 256;
    line_bits words;
    line_bits starts;
    line_bits special;
};

namespace {

bool is_special(char c) { return c == '\'' || c == '"' || c == '#' || c == '_'; }

// Each of these sets the bits of the bytes of the first `blocks` 64-byte
// blocks at `bytes`: those that are not white space, and the special ones.
void classify_bytes(const char* bytes, std::size_t blocks, line_masks& masks)
{
    for (std::size_t block = 0; block < blocks; ++block) {
        std::uint64_t words = 0;
        std::uint64_t special = 0;
        for (std::size_t i = 0; i < 64; ++i) {
            const char c = bytes[block * 64 + i];
            words |= std::uint64_t{!is_cif_space(c)} << i;
            special |= std::uint64_t{is_special(c)} << i;
        }
        masks.words[block] = words;
        masks.special[block] = special;
    }
}

#if defined(__SSE2__)
void classify_sse2(const char* bytes, std::size_t blocks, line_masks& masks)
{
    for (std::size_t block = 0; block < blocks; ++block) {
        std::uint64_t blanks = 0;
        std::uint64_t special = 0;
        for (int chunk = 0; chunk < 4; ++chunk) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + block * 64 + chunk * 16));
            // Tab and carriage return differ in one bit only.
            const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')),
                                               _mm_cmpeq_epi8(_mm_or_si128(b, _mm_set1_epi8(4)), _mm_set1_epi8('\r')));
            // '"' and '#' differ in their lowest bit only.
            const __m128i marks = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(b, _mm_set1_epi8(1)), _mm_set1_epi8('#')),
                             _mm_cmpeq_epi8(b, _mm_set1_epi8('\''))),
                _mm_cmpeq_epi8(b, _mm_set1_epi8('_')));
            blanks |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(blank))} << (chunk * 16);
            special |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(marks))} << (chunk * 16);
        }
        masks.words[block] = ~blanks;
        masks.special[block] = special;
    }
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define TILTPAIR_HAS_AVX2_SCAN 1
__attribute__((target("avx2"))) void classify_avx2(const char* bytes, std::size_t blocks, line_masks& masks)
{
    for (std::size_t block = 0; block < blocks; ++block) {
        std::uint64_t blanks = 0;
        std::uint64_t special = 0;
        for (int half = 0; half < 2; ++half) {
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + block * 64 + half * 32));
            const __m256i blank =
                _mm256_or_si256(_mm256_cmpeq_epi8(b, _mm256_set1_epi8(' ')),
                                _mm256_cmpeq_epi8(_mm256_or_si256(b, _mm256_set1_epi8(4)), _mm256_set1_epi8('\r')));
            const __m256i marks = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_or_si256(b, _mm256_set1_epi8(1)), _mm256_set1_epi8('#')),
                                _mm256_cmpeq_epi8(b, _mm256_set1_epi8('\''))),
                _mm256_cmpeq_epi8(b, _mm256_set1_epi8('_')));
            blanks |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(blank))} << (half * 32);
            special |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(marks))} << (half * 32);
        }
        masks.words[block] = ~blanks;
        masks.special[block] = special;
    }
}
#endif

using classifier = void (*)(const char*, std::size_t, line_masks&);

bool processor_has(line_scan scan)
{
    switch (scan) {
    case line_scan::bytes:
        return true;
    case line_scan::sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case line_scan::avx2:
#if defined(TILTPAIR_HAS_AVX2_SCAN)
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

classifier classifier_of(line_scan scan)
{
    switch (scan) {
#if defined(TILTPAIR_HAS_AVX2_SCAN)
    case line_scan::avx2:
        return classify_avx2;
#endif
#if defined(__SSE2__)
    case line_scan::sse2:
        return classify_sse2;
#endif
    default:
        return classify_bytes;
    }
}

classifier widest_classifier()
{
    for (const line_scan scan : {line_scan::avx2, line_scan::sse2})
        if (processor_has(scan))
            return classifier_of(scan);
    return classify_bytes;
}

classifier classify = widest_classifier();

// The masks of a line. The line reader leaves readable bytes past every
// line, enough to read whole 64-byte blocks; what they hold is masked off.
void find_words(std::string_view line, line_masks& masks)
{
    const std::size_t blocks = (line.size() + 63) / 64;
    classify(line.data(), blocks, masks);
    for (std::size_t block = blocks; block < 4; ++block)
        masks.words[block] = masks.special[block] = 0;
    if (const std::size_t tail = line.size() % 64; tail != 0) {
        const std::uint64_t valid = (std::uint64_t{1} << tail) - 1;
        masks.words[blocks - 1] &= valid;
        masks.special[blocks - 1] &= valid;
    }
    std::uint64_t before = 0;  // the last byte of the block before is a word's
    for (std::size_t i = 0; i < 4; ++i) {
        masks.starts[i] = masks.words[i] & ~((masks.words[i] << 1) | before);
        before = masks.words[i] >> 63;
    }
}

// The bytes where a special byte makes a word more than a bare value: its
// first byte, and the fifth and seventh, where keywords (data_, loop_,
// save_, global_, stop_) have their '_'.
void find_special_places(const line_bits& starts, line_bits& places)
{
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint64_t fifth = (starts[i] << 4) | (i > 0 ? starts[i - 1] >> 60 : 0);
        const std::uint64_t seventh = (starts[i] << 6) | (i > 0 ? starts[i - 1] >> 58 : 0);
        places[i] = starts[i] | fifth | seventh;
    }
}

bool any_common_bit(const line_bits& a, const line_bits& b)
{
    return ((a[0] & b[0]) | (a[1] & b[1]) | (a[2] & b[2]) | (a[3] & b[3])) != 0;
}

bool same_bits(const line_bits& a, const line_bits& b)
{
    return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3])) == 0;
}

} // namespace

bool choose_line_scan(line_scan scan)
{
    if (!processor_has(scan))
        return false;
    classify = classifier_of(scan);
    return true;
}

// Where each wanted value starts in a line of the word starts given, one
// word a column, no more, no fewer; false when the line has another number
// of words.
bool cif_category_reader::find_layout(const line_bits& starts)
{
    std::fill(layout_.begin(), layout_.end(), -1);
    has_layout_ = false;
    std::size_t column = 0;
    for (std::size_t word = 0; word < 4; ++word) {
        for (std::uint64_t rest = starts[word]; rest != 0; rest &= rest - 1, ++column) {
            if (column == loop_columns_.size())
                return false;
            const int item = loop_columns_[column];
            if (item < 0)
                continue;
            const std::size_t start = word * 64 + static_cast<std::size_t>(__builtin_ctzll(rest));
            layout_[static_cast<std::size_t>(item)] = static_cast<int>(start);
        }
    }
    if (column != loop_columns_.size())
        return false;
    std::copy(std::begin(starts), std::end(starts), std::begin(layout_starts_));
    find_special_places(layout_starts_, layout_special_places_);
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
    // The columns of the archive's files are aligned: a line whose words
    // start where those of the last row did holds its values there too.
    if (has_layout_ && same_bits(masks.starts, layout_starts_)) {
        if (any_common_bit(masks.special, layout_special_places_))
            return false;
    } else {
        line_bits places;
        find_special_places(masks.starts, places);
        if (any_common_bit(masks.special, places) || !find_layout(masks.starts))
            return false;
    }
    std::copy(std::begin(masks.words), std::end(masks.words), std::begin(row_words_));
    row_is_line_ = true;
    at_ = line_.size();
    return true;
}

// One row of the category's loop, token by token, into values_; false when
// the loop is over.
bool cif_category_reader::read_loop_row()
{
    row_is_line_ = false;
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
    row_is_line_ = false;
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

bool cif_category_reader::read_row_by_tokens()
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
