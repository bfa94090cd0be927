#include "text_scan.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view skip_white(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && is_white(text[i]))
        ++i;
    return text.substr(i);
}

// The common shape of a coordinate: an optional minus sign, digits and at
// most one decimal point, at least one digit, and then the end of the text,
// white space or a sign (where the next number of a run of numbers written
// without blanks between them begins). Returns its length, or 0 for any
// other shape, which the C library's own scan then reads.
std::size_t plain_decimal_length(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (is_digit(text[i]))
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digits)
        return 0;
    if (i == text.size() || is_white(text[i]) || text[i] == '-' || text[i] == '+')
        return i;
    return 0;
}

// Reads a number with sscanf on a terminated copy of `text`: exponents,
// signs, hexadecimal forms, inf and nan are taken exactly as "%f" takes them.
bool take_float_by_sscanf(std::string_view& text, float& value)
{
    const std::string copy(text);
    float parsed = 0.0f;
    int consumed = 0;
    if (std::sscanf(copy.c_str(), "%f%n", &parsed, &consumed) != 1)
        return false;
    value = parsed;
    text.remove_prefix(static_cast<std::size_t>(consumed));
    return true;
}

} // namespace

std::string_view take_word(std::string_view& text)
{
    text = skip_white(text);
    std::size_t length = 0;
    while (length < text.size() && !is_white(text[length]))
        ++length;
    const std::string_view word = text.substr(0, length);
    text.remove_prefix(length);
    return word;
}

bool take_float(std::string_view& text, float& value)
{
    text = skip_white(text);
    const std::size_t length = plain_decimal_length(text);
    if (length == 0)
        return take_float_by_sscanf(text, value);
    // from_chars rounds correctly to single precision, as strtof does.
    float parsed = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + length, parsed);
    if (result.ec != std::errc() || result.ptr != text.data() + length)
        return take_float_by_sscanf(text, value);
    value = parsed;
    text.remove_prefix(length);
    return true;
}
