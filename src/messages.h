// Everything the program says goes to standard output.
#pragma once

#include <string>
#include <string_view>

void print(std::string_view text);

// The value as "%8.3f" prints it, widened to double precision.
std::string fixed_3(float value);

// "tiltpair: can't open file <path>" and "Exiting.", then exit status 1.
[[noreturn]] void exit_cant_open(std::string_view path);

// "tiltpair: can't write file <path>" and "Exiting.", then exit status 1.
[[noreturn]] void exit_cant_write(std::string_view path);
