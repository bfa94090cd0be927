#include "cif_reader.h"

#include <algorithm>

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

bool starts_with_any_case(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != prefix[i])
            return false;
    return true;
}

bool equals_any_case(std::string_view text, std::string_view lower_text)
{
    return text.size() == lower_text.size() && starts_with_any_case(text, lower_text);
}

} // namespace

cif_category_reader::cif_category_reader(line_reader& lines, std::string_view category,
                                         std::vector<std::string> items)
    : lines_(lines), category_(lower_case(category) + "."), values_(items.size())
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
            if (!line_.empty() && line_[0] == ';')
                return take_text_field();
        }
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
            v.present = false;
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

// One row of the category's loop into values_; false when the loop is over.
bool cif_category_reader::read_loop_row()
{
    for (std::size_t column = 0; column < loop_columns_.size(); ++column) {
        const token t = next_token();
        if (t.kind != token_kind::value) {
            if (failure() != nullptr)
                return false;
            if (column != 0)
                fail_at_line("loop ends within a row");
            return false;
        }
        const int item = loop_columns_[column];
        if (item >= 0) {
            cif_value& v = values_[static_cast<std::size_t>(item)];
            v.text.assign(t.text);
            v.bare = t.bare;
        }
    }
    return true;
}

// Tag and value pairs of the category, from `tag` on: one row.
bool cif_category_reader::read_pairs(token tag)
{
    for (cif_value& v : values_)
        v.present = false;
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
            cif_value& v = values_[static_cast<std::size_t>(item)];
            v.text.assign(value.text);
            v.bare = value.bare;
            v.present = true;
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
