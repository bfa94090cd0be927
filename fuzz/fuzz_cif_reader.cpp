// Arbitrary bytes as an mmCIF file (or any file): the category reader, the
// helix records of tiltpair-pairs and the structure records must read it to
// its end or to a failure, with every value inside the input; and every way
// of scanning lines must give the same rows.
#include "fuzz_input.h"
#include "helix_records.h"
#include "structure_records.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The _atom_site rows of the file, values and failure written out, read
// with the given scan; nothing when the processor lacks it.
std::optional<std::string> rows_scanned(const memory_file& file, line_scan scan)
{
    if (!choose_line_scan(scan))
        return std::nullopt;
    const file_descriptor fd = open_for_reading(file.path());
    line_reader lines(fd.get());
    std::string_view first;
    lines.next(first);
    cif_category_reader rows(lines, "_atom_site", {"group_PDB", "auth_atom_id", "Cartn_x"});
    rows.begin_with(first);
    std::string written;
    while (rows.next_row()) {
        for (std::size_t i = 0; i < 3; ++i) {
            const cif_value value = rows.value(i);
            written += value.present ? (value.bare ? "b" : "q") : "-";
            written += value.text;
            written += '\0';
        }
        written += '\n';
    }
    if (const read_failure* failure = rows.failure())
        written += failure->reason;
    return written;
}

void compare_scans(const memory_file& file)
{
    const std::optional<std::string> by_bytes = rows_scanned(file, line_scan::bytes);
    for (const line_scan scan : {line_scan::sse2, line_scan::avx2, line_scan::avx512}) {
        const std::optional<std::string> other = rows_scanned(file, scan);
        if (other && other != by_bytes)
            std::abort();
    }
    choose_line_scan(widest_line_scan());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const memory_file file(std::string_view(reinterpret_cast<const char*>(data), size));
    compare_scans(file);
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
