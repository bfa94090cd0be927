// The summary of a result file: mean and population standard deviation of
// the angles and distances of its result blocks.
#pragma once

#include "tiltpair.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Takes the lines of a result file in order, three to a group, as result
// blocks come: a "File" line, a value line, an empty line. A group is an
// entry when its second line reads as a word, a number, a word and a number
// (the value line "Angle <angle>   Distance <distance>"); any other group
// (the three groups of an earlier summary block, stray text) is not. When
// the file ends after the first line of a group, that line is read instead.
class result_reader {
public:
    // One result block as read: its first line and the two numbers of its
    // value line, as values and as the text they were read from.
    struct block {
        std::string_view first_line;
        long first_line_number;  // counted from 1
        float angle;
        float distance;
        std::string_view angle_text;
        std::string_view distance_text;
    };

    result_reader() = default;
    // Hands each block to `take` instead of keeping its values.
    explicit result_reader(std::function<void(const block&)> take) : take_(std::move(take)) {}

    void add_line(std::string_view line);
    // Call once after the last line.
    void finish();

    using entry = result_values;
    const std::vector<entry>& entries() const { return entries_; }

private:
    void take_value_line(std::string_view line);

    std::size_t line_in_group_ = 0;
    long line_number_ = 0;
    std::string first_line_;
    long first_line_number_ = 0;
    std::vector<entry> entries_;
    std::function<void(const block&)> take_;
};

// Reads the result blocks of a result file, as the summary does, handing each
// to `take`. Returns the failure when the file cannot be opened or read.
std::optional<file_failure> read_result_blocks(const std::string& path,
                                               const std::function<void(const result_reader::block&)>& take);

struct summary_statistics {
    std::size_t count = 0;
    double mean_angle = 0.0;
    double std_dev_angle = 0.0;
    double mean_distance = 0.0;
    double std_dev_distance = 0.0;
};

// Means and population standard deviations (divisor N) of the values as read
// (single precision), formed in double precision: sums in file order, then
// mean = sum / N, the squared deviations from it summed in file order, and
// the square root of their sum / N. Right to the printed third decimal for
// any number of blocks.
summary_statistics summarize(const std::vector<result_reader::entry>& entries);

// The nine lines appended after a list run; with no entry the value line
// shows n/a in each field.
std::string summary_block(const summary_statistics& statistics);
