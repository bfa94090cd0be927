// Everything the program says goes to standard output.
#pragma once

#include <string>
#include <string_view>

void print(std::string_view text);

// The value as "%8.3f" prints it (a float widened to double precision).
std::string fixed_3(double value);
