// Word and number scanning on text that may hold any bytes, with the
// results of the C library's formatted input ("%s" and "%f").
#pragma once

#include <string_view>

// White space as the formatted input of the C library takes it: blank, tab,
// line feed, vertical tab, form feed and carriage return.
constexpr bool is_white(char c)
{
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

// Takes the next word (a run of characters other than white space, after
// any white space) off the front of `text`, as "%s" reads it. Returns an
// empty view, and leaves `text` empty, when only white space is left.
std::string_view take_word(std::string_view& text);

// Reads a number off the front of `text` as " %f" does, into single
// precision, and removes what it consumed. Returns false, leaving `value`
// unchanged, when no number can be read there.
bool take_float(std::string_view& text, float& value);
