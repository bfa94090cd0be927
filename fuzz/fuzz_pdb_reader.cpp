// Arbitrary bytes as a structure file (PDB or mmCIF, plain or gzip), with
// arbitrary labels and chain: the streaming reader and the kept copy of list
// mode must agree, failures included, never write outside the table, and the
// geometry must run on whatever passes the checks.
#include "fuzz_input.h"
#include "helix_geometry.h"
#include "line_reader.h"
#include "structure_cache.h"
#include "tiltpair.h"

#include <cstdlib>
#include <cstring>

namespace {

struct reading {
    backbone_table table;
    int last_slot_1 = -1;
    int last_slot_2 = -1;
    helix_readings readings;
    reading() { mark_never_read(table); }
};

bool usable(const reading& r, int first_slot, int last_slot)
{
    return last_slot >= first_slot + 3 && last_slot < first_slot + slots_per_helix &&
           groups_were_read(r.table, first_slot, last_slot);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bgn_hlx1 = take_string(data, size, 8);
    const std::string end_hlx1 = take_string(data, size, 8);
    const std::string bgn_hlx2 = take_string(data, size, 8);
    const std::string end_hlx2 = take_string(data, size, 8);
    const std::string chain = take_string(data, size, 2);
    const memory_file file(std::string_view(reinterpret_cast<const char*>(data), size));
    // Labels may name chains (/C:L), as the command line's words do.
    bool one_chain_1 = true;
    bool one_chain_2 = true;
    const helix_labels labels = read_helix_words(bgn_hlx1, end_hlx1, bgn_hlx2, end_hlx2, one_chain_1, one_chain_2);

    reading streamed;
    const file_descriptor fd = open_for_reading(file.path());
    const auto streamed_failure = read_helices(fd.get(), labels, chain,
                                               streamed.table, streamed.last_slot_1, streamed.last_slot_2,
                                               streamed.readings);
    // The first entry on a file streams it; the second keeps and walks its
    // records; the third keeps them at once, as when the next entry names it.
    structure_cache cache;
    for (int entry = 0; entry < 3; ++entry) {
        reading kept;
        const auto kept_failure = cache.read(labels, chain, file.path(),
                                             kept.table, kept.last_slot_1, kept.last_slot_2, kept.readings,
                                             entry == 2);
        if (streamed.last_slot_1 != kept.last_slot_1 || streamed.last_slot_2 != kept.last_slot_2 ||
            std::memcmp(&streamed.table, &kept.table, sizeof streamed.table) != 0 ||
            streamed.readings.helix_1.end != kept.readings.helix_1.end ||
            streamed.readings.helix_2.end != kept.readings.helix_2.end ||
            streamed.readings.helix_1.overlapped != kept.readings.helix_1.overlapped ||
            streamed.readings.helix_2.overlapped != kept.readings.helix_2.overlapped ||
            streamed_failure.has_value() != kept_failure.has_value() ||
            (streamed_failure && streamed_failure->reason != kept_failure->reason))
            std::abort();
        if (entry == 1)
            cache = structure_cache();  // forget the file: the next entry keeps it anew
    }

    if (usable(streamed, helix_1_first_slot, streamed.last_slot_1) &&
        usable(streamed, helix_2_first_slot, streamed.last_slot_2)) {
        float angle = 0.0f;
        float distance = 0.0f;
        calc_ends(streamed.table, streamed.last_slot_1, streamed.last_slot_2, angle, distance);
        if (angle < 0.0f || angle > 180.0f)  // nan passes: infinite coordinates
            std::abort();
    }
    return 0;
}
