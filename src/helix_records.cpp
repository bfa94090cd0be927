#include "helix_records.h"

#include "pdb_reader.h"

#include <charconv>

namespace {

// A residue sequence number field: blanks around an optionally signed integer.
bool read_sequence_number(std::string_view field, int& number)
{
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return false;
    field = field.substr(first, field.find_last_not_of(' ') - first + 1);
    const auto result = std::from_chars(field.data(), field.data() + field.size(), number);
    return result.ec == std::errc() && result.ptr == field.data() + field.size();
}

// Sequence number and insertion code as one residue label: 52, 52A.
std::string residue_label(int number, char insertion_code)
{
    std::string label = std::to_string(number);
    if (insertion_code != ' ')
        label += insertion_code;
    return label;
}

std::string_view columns(std::string_view line, std::size_t first, std::size_t last)
{
    return first <= line.size() ? line.substr(first - 1, last - first + 1) : std::string_view();
}

} // namespace

bool is_helix_record(std::string_view line)
{
    return line.substr(0, 6) == "HELIX ";
}

helix_record_reading read_helix_record(std::string_view line, helix_record& helix)
{
    int first = 0;
    int last = 0;
    if (line.size() < 37 || !read_sequence_number(columns(line, 22, 25), first) ||  // initSeqNum
        !read_sequence_number(columns(line, 34, 37), last))                          // endSeqNum
        return helix_record_reading::unreadable;
    const char init_chain = column(line, 20);  // initChainID
    const char end_chain = column(line, 32);   // endChainID
    if (init_chain != end_chain)
        return helix_record_reading::chains_differ;
    helix.chain = init_chain;
    helix.bgn = residue_label(first, column(line, 26));  // initICode
    helix.end = residue_label(last, column(line, 38));   // endICode
    helix.length = last - first + 1;
    return helix_record_reading::ok;
}

std::vector<std::string> helix_pair_entries(const std::string& pdb_file,
                                            const std::vector<helix_record>& helices,
                                            const pair_options& options)
{
    const auto wanted = [&](const helix_record& h) {
        return h.length >= options.min_length && (!options.one_chain || h.chain == options.chain);
    };
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < helices.size(); ++i) {
        const helix_record& first = helices[i];
        if (!wanted(first))
            continue;
        for (std::size_t j = i + 1; j < helices.size(); ++j) {
            const helix_record& second = helices[j];
            if (!wanted(second) || second.chain != first.chain)
                continue;
            std::string entry = pdb_file + " " + first.bgn + " " + first.end + " " + second.bgn + " " + second.end;
            if (first.chain != ' ')
                entry += std::string(" ") + first.chain;
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}
