// Arbitrary bytes as a result file: the summary reads it back in groups of
// three lines and formats its block.
#include "fuzz_input.h"
#include "line_reader.h"
#include "result_summary.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const memory_file file(std::string_view(reinterpret_cast<const char*>(data), size));
    const file_descriptor results = open_for_reading(file.path());
    if (!results.is_open())
        std::abort();
    result_reader reader;
    line_reader lines(results.get());
    std::string_view line;
    std::size_t count = 0;
    while (lines.next(line)) {
        reader.add_line(line);
        ++count;
    }
    reader.finish();
    if (reader.entries().size() > (count + 2) / 3)
        std::abort();
    const std::string block = summary_block(summarize(reader.entries()));
    if (std::count(block.begin(), block.end(), '\n') != 9)
        std::abort();
    return 0;
}
