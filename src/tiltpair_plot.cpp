// tiltpair-plot: one SVG picture of the result blocks of tiltpair result
// files: a histogram of the angles against random orientations, and distance
// against angle.
//
//   tiltpair-plot RESULTS... -o FILE.svg
//   tiltpair-plot -h | --help | --version
//
// Messages go to standard error. Exit status 0, 1 when a file could not be
// read or the picture not written, 2 for a usage error.
#include "companion.h"
#include "line_reader.h"
#include "result_file.h"
#include "result_plot.h"
#include "result_summary.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

const companion program{"tiltpair-plot", "Usage: tiltpair-plot RESULTS... -o FILE.svg\n",
                         "Draws the result blocks of tiltpair result files as one SVG file: a histogram\n"
                         "of the angles (5-degree bins) with the curve that random axis orientations\n"
                         "give, and distance against angle (a 2-D histogram past 100,000 blocks).\n"
                         "  -o FILE.svg    the picture to write\n"
                         "  -h, --help     this text\n"
                         "  --version      the version\n"};

// Writes the whole picture, replacing the file.
bool write_picture(const std::string& path, const std::string& svg)
{
    file_descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file.is_open())
        return false;
    for (std::size_t done = 0; done < svg.size();) {
        const ssize_t got = ::write(file.get(), svg.data() + done, svg.size() - done);
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return file.close();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (const auto status = program.answer(word))
            return *status;
        if (word == "-o" && i + 1 < argc && output.empty())
            output = argv[++i];
        else if (word.starts_with("-") && word.size() > 1)
            return program.usage();
        else
            files.emplace_back(word);
    }
    if (files.empty() || output.empty())
        return program.usage();

    int status = 0;
    std::vector<result_values> values;
    std::size_t left_out = 0;
    for (const std::string& results : files) {
        const auto take = [&](const result_reader::block& block) {
            const result_values v{block.angle, block.distance};
            if (can_be_plotted(v))
                values.push_back(v);
            else
                ++left_out;
        };
        if (const auto failure = read_result_blocks(results, take)) {
            program.complain(failure->what == file_failure::kind::cant_open
                         ? "can't open file " + results
                         : "can't read file " + results + ": " + failure->reason);
            status = 1;
        }
    }
    if (left_out > 0)
        program.complain(std::to_string(left_out) + " blocks left out: values not finite, or outside 0 to 180 degrees");
    if (!write_picture(output, plot_svg(values, files))) {
        program.complain("can't write file " + output);
        return 1;
    }
    return status;
}
