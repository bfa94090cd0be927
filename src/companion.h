// What the companion programs (tiltpair-pairs, tiltpair-table, tiltpair-plot)
// share: messages on standard error with the program's name, a usage error
// with status 2, -h/--help and --version on standard output with status 0.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct companion {
    std::string_view name;        // "tiltpair-pairs"
    std::string_view usage_line;  // "Usage: tiltpair-pairs ...\n"
    std::string_view help_text;   // what follows the usage line in the help

    // "<name>: <message>" on standard error.
    void complain(const std::string& message) const;
    // The usage line on standard error; the status of a usage error.
    int usage() const;
    // The status to exit with when `word` asks for the help or the version,
    // after printing it.
    std::optional<int> answer(std::string_view word) const;
};

// The status of a run whose standard output could not be written: 1.
int flushed(int status);
