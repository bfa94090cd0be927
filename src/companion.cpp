/*
 * Prints a companion program's complaints and usage on standard error, and its help or version on
 * standard output.
 */
#include "companion.h"

#include <cstdio>

void companion::complain(const std::string& message) const
{
    std::fputs((std::string(name) + ": " + message + "\n").c_str(), stderr);
}

int companion::usage() const
{
    std::fputs(std::string(usage_line).c_str(), stderr);
    return 2;
}

std::optional<int> companion::answer(std::string_view word) const
{
    if (word == "-h" || word == "--help") {
        std::fputs((std::string(usage_line) + std::string(help_text)).c_str(), stdout);
        return flushed(0);
    }
    if (word == "--version") {
        std::fputs((std::string(name) + " " TILTPAIR_VERSION "\n").c_str(), stdout);
        return flushed(0);
    }
    return std::nullopt;
}

int flushed(int status)
{
    // A buffered write that failed shows up only at fflush, so a successful status becomes 1.
    return std::fflush(stdout) == 0 ? status : 1;
}
