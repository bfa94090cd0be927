#include "cif_reader.h"

#include <algorithm>
#include <cstdint>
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

namespace {

constexpr std::size_t no_line = ~std::size_t{0};

bool is_special(char c) { return c == '\'' || c == '"' || c == '#' || c == '_'; }

// The bits of the first `length` bytes of a block.
std::uint64_t first_bits(std::size_t length)
{
    return length >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
}

// What every way of scanning does once it knows the line's length: keeps
// the bits of its bytes and finds where its words start.
[[gnu::always_inline]] inline std::size_t finish_scan(const line_bits& words, const line_bits& special,
                                                      std::size_t length, line_masks& masks)
{
    std::uint64_t before = 0;  // the last byte of the block before is a word's
    for (std::size_t block = 0; block < 4; ++block) {
        const std::uint64_t kept = length > block * 64 ? first_bits(length - block * 64) : 0;
        const std::uint64_t line_words = words[block] & kept;
        masks.words[block] = line_words;
        masks.special[block] = special[block] & kept;
        masks.starts[block] = line_words & ~((line_words << 1) | before);
        before = line_words >> 63;
    }
    return length;
}

// The end of a scan that met no line feed: all `available` bytes with
// `whole` when they fit, else no_line.
[[gnu::always_inline]] inline std::size_t finish_without_line_feed(const line_bits& words, const line_bits& special,
                                                                   std::size_t available, bool whole,
                                                                   line_masks& masks)
{
    if (!whole || available > line_masks::max_length)
        return no_line;
    return finish_scan(words, special, available, masks);
}

// The 64-byte blocks that the vector scans look at: those that hold some of
// the `available` bytes, four at most.
std::size_t blocks_to_scan(std::size_t available) { return std::min<std::size_t>(4, (available + 63) / 64); }

// The blanks, special bytes and line feeds of a 64-byte block, one bit a
// byte.
struct block_bits {
    std::uint64_t blanks;
    std::uint64_t marks;
    std::uint64_t feeds;
};

// What the vector scans do with the bits of block `block`: keep them, and
// once the block holds the line feed, finish the scan with the line's
// length; else no_line.
[[gnu::always_inline]] inline std::size_t take_block(std::size_t block, block_bits bits, std::size_t available,
                                                     line_bits& words, line_bits& special, line_masks& masks)
{
    words[block] = ~bits.blanks;
    special[block] = bits.marks;
    const std::uint64_t feeds = bits.feeds & first_bits(available - block * 64);
    if (feeds == 0)
        return no_line;
    return finish_scan(words, special, block * 64 + static_cast<std::size_t>(__builtin_ctzll(feeds)), masks);
}

// The checks of a row in a known layout (below) give this for a block
// after which the line goes on.
constexpr std::size_t next_block = no_line - 1;

// What those checks do with the bits of block `block` of a line: the
// line's length once the block holds its line feed; no_line as soon as the
// line's word starts differ from `starts` or a byte of `places` is special;
// else next_block. The line's words go to `words`.
[[gnu::always_inline]] inline std::size_t check_block(std::size_t block, block_bits bits, std::size_t available,
                                                      const line_bits& starts, const line_bits& places,
                                                      std::uint64_t& before, line_bits& words)
{
    const std::uint64_t feeds = bits.feeds & first_bits(available - block * 64);
    const std::uint64_t kept = (feeds & (0 - feeds)) - 1;  // the bytes before the first line feed
    const std::uint64_t line_words = ~bits.blanks & kept;
    const std::uint64_t line_starts = line_words & ~((line_words << 1) | before);
    if (line_starts != starts[block] || (bits.marks & kept & places[block]) != 0)
        return no_line;
    words[block] = line_words;
    before = line_words >> 63;
    if (feeds == 0)
        return next_block;
    for (std::size_t rest = block + 1; rest < 4; ++rest) {
        if (starts[rest] != 0)
            return no_line;
        words[rest] = 0;
    }
    return block * 64 + static_cast<std::size_t>(__builtin_ctzll(feeds));
}

// A block classifier: the bits of the 64 bytes at its argument.
using block_classifier = block_bits (*)(const char*);

// Each scan below scans the line that begins at `bytes`, of which the first
// `available` hold data (the line reader leaves readable bytes past them,
// enough for whole 64-byte blocks): its length when a line feed ends it
// within 256 bytes, else, with `whole`, all `available` bytes (at most 256),
// else no_line. The masks are those of the line's bytes. The vector scans
// are this one with their own classifier, which the compiler builds into
// each of them (its instructions are those of the scan's processor).
template <block_classifier classify>
[[gnu::always_inline]] inline std::size_t scan_blocks(const char* bytes, std::size_t available, bool whole,
                                                      line_masks& masks)
{
    line_bits words = {};
    line_bits special = {};
    for (std::size_t block = 0; block < blocks_to_scan(available); ++block)
        if (const std::size_t length =
                take_block(block, classify(bytes + block * 64), available, words, special, masks);
            length != no_line)
            return length;
    return finish_without_line_feed(words, special, available, whole, masks);
}

// Each row check below checks the line that begins at `bytes` (as the scans
// do) against a known layout: its length when it is a line of at most 256
// bytes whose words start at `starts` and has no special byte at `places`,
// with its words in `words`; else no_line.
template <block_classifier classify>
[[gnu::always_inline]] inline std::size_t check_blocks(const char* bytes, std::size_t available,
                                                       const line_bits& starts, const line_bits& places,
                                                       line_bits& words)
{
    std::uint64_t before = 0;
    if (available >= line_masks::max_length) {
        // The common case, with all four blocks whole: the same checks with
        // nothing to cut off.
        for (std::size_t block = 0; block < 4; ++block)
            if (const std::size_t result = check_block(block, classify(bytes + block * 64), line_masks::max_length,
                                                       starts, places, before, words);
                result != next_block)
                return result;
        return no_line;
    }
    for (std::size_t block = 0; block < blocks_to_scan(available); ++block)
        if (const std::size_t result =
                check_block(block, classify(bytes + block * 64), available, starts, places, before, words);
            result != next_block)
            return result;
    return no_line;
}

// The scan byte by byte, which the others are tested against.
std::size_t scan_bytes(const char* bytes, std::size_t available, bool whole, line_masks& masks)
{
    line_bits words = {};
    line_bits special = {};
    for (std::size_t i = 0; i < available && i <= line_masks::max_length; ++i) {
        const char c = bytes[i];
        if (c == '\n')
            return finish_scan(words, special, i, masks);
        if (i < line_masks::max_length) {
            words[i / 64] |= std::uint64_t{!is_cif_space(c)} << (i % 64);
            special[i / 64] |= std::uint64_t{is_special(c)} << (i % 64);
        }
    }
    return finish_without_line_feed(words, special, available, whole, masks);
}

#if defined(__SSE2__)
inline block_bits classify_sse2(const char* bytes)
{
    block_bits bits = {0, 0, 0};
    for (int chunk = 0; chunk < 4; ++chunk) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + chunk * 16));
        // Tab and carriage return differ in one bit only.
        const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')),
                                           _mm_cmpeq_epi8(_mm_or_si128(b, _mm_set1_epi8(4)), _mm_set1_epi8('\r')));
        // '"' and '#' differ in their lowest bit only.
        const __m128i mark = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(b, _mm_set1_epi8(1)), _mm_set1_epi8('#')),
                         _mm_cmpeq_epi8(b, _mm_set1_epi8('\''))),
            _mm_cmpeq_epi8(b, _mm_set1_epi8('_')));
        const __m128i feed = _mm_cmpeq_epi8(b, _mm_set1_epi8('\n'));
        bits.blanks |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(blank))} << (chunk * 16);
        bits.marks |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(mark))} << (chunk * 16);
        bits.feeds |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(feed))} << (chunk * 16);
    }
    return bits;
}

std::size_t scan_sse2(const char* bytes, std::size_t available, bool whole, line_masks& masks)
{
    return scan_blocks<classify_sse2>(bytes, available, whole, masks);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define TILTPAIR_HAS_WIDE_SCANS 1
// The wide scans take the bit instructions of BMI1 and BMI2 too, which every
// processor with AVX2 has: with them a block's bits are worked on in general
// registers (AVX-512 alone leaves them in mask registers, and each step then
// moves them back and forth, a few cycles a move). Their classifiers are not
// forced inline: a function of no target cannot take in one of a target,
// and scan_blocks and check_blocks are such functions until they are built
// into the scans below, which then take in the classifier.

__attribute__((target("avx2,bmi,bmi2"))) inline block_bits classify_avx2(const char* bytes)
{
    block_bits bits = {0, 0, 0};
    for (int half = 0; half < 2; ++half) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + half * 32));
        const __m256i blank =
            _mm256_or_si256(_mm256_cmpeq_epi8(b, _mm256_set1_epi8(' ')),
                            _mm256_cmpeq_epi8(_mm256_or_si256(b, _mm256_set1_epi8(4)), _mm256_set1_epi8('\r')));
        const __m256i mark = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_or_si256(b, _mm256_set1_epi8(1)), _mm256_set1_epi8('#')),
                            _mm256_cmpeq_epi8(b, _mm256_set1_epi8('\''))),
            _mm256_cmpeq_epi8(b, _mm256_set1_epi8('_')));
        const __m256i feed = _mm256_cmpeq_epi8(b, _mm256_set1_epi8('\n'));
        bits.blanks |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(blank))} << (half * 32);
        bits.marks |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(mark))} << (half * 32);
        bits.feeds |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(feed))} << (half * 32);
    }
    return bits;
}

__attribute__((target("avx512bw,bmi,bmi2"))) inline block_bits classify_avx512(const char* bytes)
{
    const __m512i b = _mm512_loadu_si512(bytes);
    return {_mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8(' ')) |
                _mm512_cmpeq_epi8_mask(_mm512_or_si512(b, _mm512_set1_epi8(4)), _mm512_set1_epi8('\r')),
            _mm512_cmpeq_epi8_mask(_mm512_or_si512(b, _mm512_set1_epi8(1)), _mm512_set1_epi8('#')) |
                _mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8('\'')) | _mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8('_')),
            _mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8('\n'))};
}

__attribute__((target("avx2,bmi,bmi2"))) std::size_t scan_avx2(const char* bytes, std::size_t available,
                                                               bool whole, line_masks& masks)
{
    return scan_blocks<classify_avx2>(bytes, available, whole, masks);
}

__attribute__((target("avx512bw,bmi,bmi2"))) std::size_t scan_avx512(const char* bytes, std::size_t available,
                                                                   bool whole, line_masks& masks)
{
    return scan_blocks<classify_avx512>(bytes, available, whole, masks);
}

__attribute__((target("avx2,bmi,bmi2"))) std::size_t check_row_avx2(const char* bytes, std::size_t available,
                                                                    const line_bits& starts, const line_bits& places,
                                                                    line_bits& words)
{
    return check_blocks<classify_avx2>(bytes, available, starts, places, words);
}

__attribute__((target("avx512bw,bmi,bmi2"))) std::size_t check_row_avx512(const char* bytes,
                                                                          std::size_t available,
                                                                          const line_bits& starts,
                                                                          const line_bits& places, line_bits& words)
{
    return check_blocks<classify_avx512>(bytes, available, starts, places, words);
}
#endif

using line_scanner = std::size_t (*)(const char*, std::size_t, bool, line_masks&);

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
#if defined(TILTPAIR_HAS_WIDE_SCANS)
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
#else
        return false;
#endif
    case line_scan::avx512:
#if defined(TILTPAIR_HAS_WIDE_SCANS)
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
#else
        return false;
#endif
    }
    return false;
}

line_scanner scanner_of(line_scan scan)
{
    switch (scan) {
#if defined(TILTPAIR_HAS_WIDE_SCANS)
    case line_scan::avx512:
        return scan_avx512;
    case line_scan::avx2:
        return scan_avx2;
#endif
#if defined(__SSE2__)
    case line_scan::sse2:
        return scan_sse2;
#endif
    default:
        return scan_bytes;
    }
}

line_scanner scan_line = scanner_of(widest_line_scan());

// The check of a row in a known layout that goes with a scan; null where
// the scan has none (then such rows are scanned as any other).
row_checker checker_of(line_scan scan)
{
    switch (scan) {
#if defined(TILTPAIR_HAS_WIDE_SCANS)
    case line_scan::avx512:
        return check_row_avx512;
    case line_scan::avx2:
        return check_row_avx2;
#endif
    default:
        return nullptr;
    }
}

row_checker check_row = checker_of(widest_line_scan());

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

line_scan widest_line_scan()
{
    for (const line_scan scan : {line_scan::avx512, line_scan::avx2, line_scan::sse2})
        if (processor_has(scan))
            return scan;
    return line_scan::bytes;
}

bool choose_line_scan(line_scan scan)
{
    if (!processor_has(scan))
        return false;
    scan_line = scanner_of(scan);
    check_row = checker_of(scan);
    return true;
}

cif_category_reader::cif_category_reader(line_reader& lines, std::string_view category,
                                         std::vector<std::string> items)
    : lines_(lines), category_(lower_case(category) + "."), values_(items.size()), kept_(items.size()),
      layout_(items.size(), -1), check_row_(check_row)
{
    for (const std::string& item : items)
        items_.push_back(lower_case(item));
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

// The next line and its masks. The line feed is looked for in the blocks
// scanned anyway; a line longer than 256 bytes, or one across the end of
// what the line reader holds, is taken from the line reader and then
// scanned (when it is short enough).
bool cif_category_reader::next_line_with_masks()
{
    line_masks& masks = row_masks_;
    const std::string_view unread = lines_.unread();
    if (const std::size_t length = scan_line(unread.data(), unread.size(), false, masks); length != no_line) {
        lines_.take_line(length);
        line_ = without_carriage_return(unread.substr(0, length));
        at_ = 0;
        return true;
    }
    if (!next_line())
        return false;
    scan_line(line_.data(), line_.size(), true, masks);
    return true;
}

// The common case, read without tokens: a row that is one whole line of
// bare values, none of which begins with a quote, '#' or '_' or could be a
// keyword. False, with nothing taken, for any other line.
bool cif_category_reader::read_row_of_one_line()
{
    layout_ready_ = false;
    if (has_pending_ || (have_line_ && at_ < line_.size()) || lines_over_)
        return false;
    if (!next_line_with_masks())
        return false;
    const line_masks& masks = row_masks_;
    have_line_ = true;
    if (line_.empty() || line_[0] == ';' || line_.size() > line_masks::max_length)
        return false;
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
    row_is_line_ = true;
    at_ = line_.size();
    layout_ready_ = check_row_ != nullptr;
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
    layout_ready_ = false;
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
