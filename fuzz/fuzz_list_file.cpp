// Arbitrary bytes as a list file: every line is split into words and, when it
// is an entry, its result block is formatted.
#include "fuzz_input.h"
#include "line_reader.h"
#include "list_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const memory_file file(std::string_view(reinterpret_cast<const char*>(data), size));
    const file_descriptor list = open_for_reading(file.path());
    if (!list.is_open())
        std::abort();
    line_reader lines(list.get());
    std::string_view line;
    std::size_t bytes = 0;
    while (lines.next(line)) {
        bytes += line.size() + 1;
        const list_line entry = split_list_line(line);
        if (entry.count < 0 || entry.count > 6)
            std::abort();
        if (entry.is_entry()) {
            const std::string block = result_block(entry, 12.5f, -3.25f);
            if (block.compare(0, 5, "File ") != 0 || block.substr(block.size() - 2) != "\n\n")
                std::abort();
        }
    }
    if (bytes < size || bytes > size + 1)  // every byte in exactly one line
        std::abort();
    return 0;
}
