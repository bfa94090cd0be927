#include "text_scan.h"

#include <charconv>
#include <cstdint>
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
// without blanks between them begins).
struct plain_decimal {
    std::size_t length = 0;    // 0: another shape, which the C library reads
    bool negative = false;
    std::uint64_t digits = 0;  // all digits as one integer
    int digit_count = 0;
    int decimals = 0;          // digits after the point
};

int take_digits(const char*& p, const char* end, plain_decimal& number)
{
    int count = 0;
    for (; p < end && is_digit(*p); ++p, ++count) {
        if (number.digit_count + count < 19)  // beyond, `digits` is not used
            number.digits = number.digits * 10 + static_cast<unsigned>(*p - '0');
    }
    number.digit_count += count;
    return count;
}

plain_decimal read_plain_decimal(std::string_view text)
{
    plain_decimal number;
    const char* p = text.data();
    const char* const end = p + text.size();
    if (p < end && *p == '-') {
        number.negative = true;
        ++p;
    }
    take_digits(p, end, number);
    if (p < end && *p == '.') {
        ++p;
        number.decimals = take_digits(p, end, number);
    }
    const bool ends_well = p == end || is_white(*p) || *p == '-' || *p == '+';
    if (number.digit_count > 0 && ends_well)
        number.length = static_cast<std::size_t>(p - text.data());
    return number;
}

// Digits below 2^24 and at most 10 decimals make digits / 10^decimals a
// quotient of two numbers exact in single precision, so one single-precision
// division rounds it correctly, as strtof does.
bool is_exact_in_single(const plain_decimal& number)
{
    return number.digit_count < 19 && number.digits <= (std::uint64_t{1} << 24) && number.decimals <= 10;
}

float single_from_exact(const plain_decimal& number)
{
    constexpr float powers_of_ten[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                       1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    const float value = static_cast<float>(number.digits) / powers_of_ten[number.decimals];
    return number.negative ? -value : value;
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
    const plain_decimal number = read_plain_decimal(text);
    if (number.length == 0)
        return take_float_by_sscanf(text, value);
    if (is_exact_in_single(number)) {
        value = single_from_exact(number);
    } else {
        // from_chars rounds correctly to single precision, as strtof does.
        float parsed = 0.0f;
        const auto result = std::from_chars(text.data(), text.data() + number.length, parsed);
        if (result.ec != std::errc() || result.ptr != text.data() + number.length)
            return take_float_by_sscanf(text, value);
        value = parsed;
    }
    text.remove_prefix(number.length);
    return true;
}
