#include "result_summary.h"

#include "line_reader.h"
#include "messages.h"
#include "result_file.h"
#include "text_scan.h"
#include "tiltpair.h"

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// A number read off the front of `text` as " %f" reads it, and, when
// `written` is given, the text it was read from.
bool take_number(std::string_view& text, float& value, std::string_view* written)
{
    const std::string_view start = text;
    if (!take_float(text, value))
        return false;
    if (written != nullptr) {
        std::string_view consumed(start.data(), start.size() - text.size());
        while (!consumed.empty() && is_white(consumed.front()))
            consumed.remove_prefix(1);
        *written = consumed;
    }
    return true;
}

// A "%8.3f" field that holds one number and nothing else.
bool take_whole_field(std::string_view field, float& value, std::string_view* written)
{
    return take_number(field, value, written) && field.empty();
}

// The numbers of a value line and, when asked for, their texts.
struct value_line {
    float angle = 0.0f;
    float distance = 0.0f;
    std::string_view angle_text;
    std::string_view distance_text;
    bool with_text = false;

    std::string_view* angle_text_wanted() { return with_text ? &angle_text : nullptr; }
    std::string_view* distance_text_wanted() { return with_text ? &distance_text : nullptr; }
};

// The value line exactly as the program writes it for values below 10000,
// "Angle %8.3f   Distance %8.3f", read by its fixed fields: it gives what the
// general reading below gives, without looking for the words.
bool read_own_value_line(std::string_view line, value_line& values)
{
    constexpr std::string_view before_angle = "Angle ";
    constexpr std::string_view before_distance = "   Distance ";
    constexpr std::size_t field = 8;
    constexpr std::size_t length = before_angle.size() + field + before_distance.size() + field;
    return line.size() == length && line.starts_with(before_angle) &&
           line.substr(before_angle.size() + field, before_distance.size()) == before_distance &&
           take_whole_field(line.substr(before_angle.size(), field), values.angle, values.angle_text_wanted()) &&
           take_whole_field(line.substr(length - field), values.distance, values.distance_text_wanted());
}

// "%*s %f %*s %f": a word, a number, a word, a number.
bool parse_value_line(std::string_view line, value_line& values)
{
    if (read_own_value_line(line, values))
        return true;
    return !take_word(line).empty() && take_number(line, values.angle, values.angle_text_wanted()) &&
           !take_word(line).empty() && take_number(line, values.distance, values.distance_text_wanted());
}

struct mean_and_deviation {
    double mean;
    double std_dev;
};

template <typename Value>
mean_and_deviation mean_and_deviation_of(const std::vector<result_reader::entry>& entries,
                                         Value value_of)
{
    const auto n = static_cast<double>(entries.size());
    double sum = 0.0;
    for (const auto& e : entries)
        sum += static_cast<double>(value_of(e));
    const double mean = sum / n;
    double squares = 0.0;
    for (const auto& e : entries) {
        const double deviation = static_cast<double>(value_of(e)) - mean;
        squares += deviation * deviation;
    }
    return {mean, std::sqrt(squares / n)};
}

// Reads every line of the result file. Returns why it could not be read whole.
std::optional<read_failure> read_results(int fd, result_reader& reader)
{
    line_reader lines(fd);
    std::string_view line;
    while (lines.next(line))
        reader.add_line(line);
    if (const read_failure* failure = lines.failure())
        return *failure;
    reader.finish();
    return std::nullopt;
}

} // namespace

void result_reader::add_line(std::string_view line)
{
    ++line_number_;
    switch (line_in_group_) {
    case 0:
        first_line_.assign(line);
        first_line_number_ = line_number_;
        line_in_group_ = 1;
        break;
    case 1:
        take_value_line(line);
        line_in_group_ = 2;
        break;
    default:
        line_in_group_ = 0;
        break;
    }
}

void result_reader::finish()
{
    if (line_in_group_ == 1)
        take_value_line(first_line_);
    line_in_group_ = 0;
}

void result_reader::take_value_line(std::string_view line)
{
    value_line values;
    values.with_text = static_cast<bool>(take_);
    if (!parse_value_line(line, values))
        return;
    if (take_)
        take_({first_line_, first_line_number_, values.angle, values.distance, values.angle_text,
               values.distance_text});
    else
        entries_.push_back({values.angle, values.distance});
}

summary_statistics summarize(const std::vector<result_reader::entry>& entries)
{
    summary_statistics statistics;
    statistics.count = entries.size();
    if (entries.empty())
        return statistics;
    const auto angles = mean_and_deviation_of(entries, [](const auto& e) { return e.angle; });
    const auto distances = mean_and_deviation_of(entries, [](const auto& e) { return e.distance; });
    statistics.mean_angle = angles.mean;
    statistics.std_dev_angle = angles.std_dev;
    statistics.mean_distance = distances.mean;
    statistics.std_dev_distance = distances.std_dev;
    return statistics;
}

std::string summary_block(const summary_statistics& statistics)
{
    std::string value_line;
    if (statistics.count == 0) {
        value_line = "Angle      n/a +/-      n/a   Distance      n/a +/-      n/a\n";
    } else {
        value_line = "Angle " + fixed_3(statistics.mean_angle) + " +/- " +
                     fixed_3(statistics.std_dev_angle) + "   Distance " +
                     fixed_3(statistics.mean_distance) + " +/- " +
                     fixed_3(statistics.std_dev_distance) + "\n";
    }
    return std::string(60, '_') + "\n" +
           "\nAverage" + std::string(13, ' ') + "Std dev" + std::string(26, ' ') + "Std dev \n" +
           value_line +
           "\n" + std::string(72, '_') + "\n\n" +
           "Values will be invalid if output file was not empty at start of program.\n\n";
}

std::optional<file_failure> read_result_blocks(const std::string& path,
                                               const std::function<void(const result_reader::block&)>& take)
{
    const file_descriptor file = open_for_reading(path);
    if (!file.is_open())
        return file_failure{file_failure::kind::cant_open, path, ""};
    result_reader reader(take);
    if (const auto failure = read_results(file.get(), reader))
        return file_failure{file_failure::kind::cant_read, path, failure->reason};
    return std::nullopt;
}

std::optional<file_failure> calc_avg(const std::string& output_file,
                                     const std::vector<result_reader::entry>& written)
{
    // Read back from the start; the summary goes at the end of the file,
    // which is made when no block made it.
    file_descriptor file(::open(output_file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (!file.is_open())
        return file_failure{file_failure::kind::cant_open, output_file, ""};
    struct stat status {};
    const bool can_read_back = ::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode);
    result_reader reader;
    if (can_read_back) {
        if (const auto failure = read_results(file.get(), reader))
            return file_failure{file_failure::kind::cant_read, output_file, failure->reason};
    }
    // A pipe or a terminal cannot be read back: the blocks this run wrote.
    const auto& entries = can_read_back ? reader.entries() : written;
    if (!append_whole(file.get(), summary_block(summarize(entries))) || !file.close())
        return file_failure{file_failure::kind::cant_write, output_file, ""};
    return std::nullopt;
}
