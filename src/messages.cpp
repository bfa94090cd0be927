/*
 * Writes text to standard output and formats numbers as fixed-width text.
 */
#include "messages.h"

#include <cstdio>

void print(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string fixed_3(double value)
{
    // Measures first, so the string gets exactly the formatted length.
    const int length = std::snprintf(nullptr, 0, "%8.3f", value);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%8.3f", value);
    return text;
}
