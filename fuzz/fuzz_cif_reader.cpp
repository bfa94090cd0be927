// Arbitrary bytes as an mmCIF file (or any file): the category reader, the
// helix records of tiltpair-pairs and the structure records must read it to
// its end or to a failure, with every value inside the input.
#include "fuzz_input.h"
#include "helix_records.h"
#include "structure_records.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const memory_file file(std::string_view(reinterpret_cast<const char*>(data), size));
    {
        const file_descriptor fd = open_for_reading(file.path());
        const auto bytes = open_decompressed(fd.get());
        std::size_t records = 0;
        read_records(*bytes, [&](const structure_record& record) {
            std::string_view label;
            vec3 position;
            if (!record.is_atom || record.atom == backbone_atom::none ||
                (read_label_and_position(record, label, position) && label.empty()))
                std::abort();
            return ++records < 100000;
        });
    }
    {
        const file_descriptor fd = open_for_reading(file.path());
        const auto bytes = open_decompressed(fd.get());
        std::vector<helix_record> helices;
        read_helix_records(*bytes, helices, [](long line, std::string_view why) {
            if (line < 1 || why.empty())
                std::abort();
        });
        for (const helix_record& helix : helices)
            if (helix.bgn.empty() || helix.end.empty() || helix.chain.empty())
                std::abort();
    }
    return 0;
}
