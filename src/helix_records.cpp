/*
 * Reads the helix definitions of a PDB or mmCIF file and turns them into list-file entries for
 * pairs of helices. read_helix_records picks the format from the first line that is neither blank
 * nor a comment. An mmCIF file goes to read_cif_helices for its _struct_conf rows; otherwise each
 * HELIX record is parsed by fixed columns. Both paths fill a helix_record through set_ends and
 * pass it to take_helix, which either keeps it or reports the reason to the callback.
 * helix_pair_entries then pairs the kept helices, filtering by length and chain and leaving out
 * pairs that cannot be measured.
 */
#include "helix_records.h"

#include "cif_reader.h"
#include "line_reader.h"
#include "pdb_reader.h"
#include "structure_records.h"

#include <charconv>

namespace {

// A residue sequence number field: blanks around an optionally signed integer.
bool read_sequence_number(std::string_view field, int& number)
{
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return false;
    // Trimmed to the text between the first and last non-blank: "  52 " becomes "52".
    field = field.substr(first, field.find_last_not_of(' ') - first + 1);
    const auto result = std::from_chars(field.data(), field.data() + field.size(), number);
    // Fails unless the whole trimmed text is the number, so "52A" or an out-of-range value is
    // unreadable.
    return result.ec == std::errc() && result.ptr == field.data() + field.size();
}

// Sequence number and insertion code as one residue label: 52, 52A.
std::string residue_label(int number, std::string_view insertion_code)
{
    std::string label = std::to_string(number);
    // A blank code adds nothing, so 52 with " " gives "52" and with "A" gives "52A"; an empty code
    // also adds nothing.
    if (insertion_code != " ")
        label += insertion_code;
    return label;
}

// The two ends of a helix from their sequence numbers and insertion codes.
void set_ends(helix_record& helix, int first, std::string_view first_code, int last, std::string_view last_code)
{
    helix.bgn = residue_label(first, first_code);
    helix.end = residue_label(last, last_code);
    // Counted from the numbers alone, with insertion codes ignored: 10 to 25 gives 16.
    helix.length = last - first + 1;
    helix.bgn_number = first;
    // Only a one-character code takes part in ordering; an empty or longer code orders as blank,
    // though the label keeps it.
    helix.bgn_code = first_code.size() == 1 ? first_code[0] : ' ';
    helix.end_number = last;
    helix.end_code = last_code.size() == 1 ? last_code[0] : ' ';
}

// The items of a _struct_conf row that give a helix's ends.
enum struct_conf_item : std::size_t {
    // The values are positions in the item list given to cif_category_reader, so this order must
    // match that list.
    conf_type_id,
    beg_auth_asym_id,
    beg_auth_seq_id,
    beg_ins_code,
    end_auth_asym_id,
    end_auth_seq_id,
    end_ins_code,
};

// A row of _struct_conf as a helix, when its type is one of the helices.
helix_record_reading read_helix_row(const cif_category_reader& row, helix_record& helix)
{
    int first = 0;
    int last = 0;
    // An end missing its sequence number or its chain makes the row unreadable, and this is tested
    // before the chains are compared.
    if (row.value(beg_auth_seq_id).is_null() || row.value(end_auth_seq_id).is_null() ||
        !read_sequence_number(row.value(beg_auth_seq_id).text, first) ||
        !read_sequence_number(row.value(end_auth_seq_id).text, last) ||
        row.value(beg_auth_asym_id).is_null() || row.value(end_auth_asym_id).is_null())
        return helix_record_reading::unreadable;
    if (row.value(beg_auth_asym_id).text != row.value(end_auth_asym_id).text)
        return helix_record_reading::chains_differ;
    // A null insertion code reads as a blank one, which residue_label leaves out.
    const auto code = [&](std::size_t item) {
        return row.value(item).is_null() ? std::string_view(" ") : std::string_view(row.value(item).text);
    };
    helix.chain = std::string(row.value(beg_auth_asym_id).text);
    set_ends(helix, first, code(beg_ins_code), last, code(end_ins_code));
    return helix_record_reading::ok;
}

// Keeps a helix that reads; tells of one that does not, as `what` ("HELIX
// record") at its line.
void take_helix(helix_record_reading reading, const helix_record& helix, std::string_view what,
                long line, std::vector<helix_record>& helices,
                const std::function<void(long, std::string_view)>& skipped)
{
    switch (reading) {
    case helix_record_reading::ok:
        helices.push_back(helix);
        break;
    case helix_record_reading::unreadable:
        skipped(line, std::string(what) + " cannot be read");
        break;
    case helix_record_reading::chains_differ:
        skipped(line, std::string(what) + " ends in two chains");
        break;
    }
}

std::optional<read_failure> read_cif_helices(line_reader& lines, std::string_view first_line,
                                             std::vector<helix_record>& helices,
                                             const std::function<void(long, std::string_view)>& skipped)
{
    cif_category_reader rows(lines, "_struct_conf",
                             {"conf_type_id", "beg_auth_asym_id", "beg_auth_seq_id", "pdbx_beg_PDB_ins_code",
                              "end_auth_asym_id", "end_auth_seq_id", "pdbx_end_PDB_ins_code"});
    // The line that showed the file is mmCIF has already been taken from `lines`, so it is handed
    // back to the reader here.
    rows.begin_with(first_line);
    while (rows.next_row()) {
        const cif_value type = rows.value(conf_type_id);
        // Rows of any other type are passed over without a message to `skipped`.
        if (type.is_null() || !type.text.starts_with("HELX"))
            continue;
        helix_record helix;
        take_helix(read_helix_row(rows, helix), helix, "_struct_conf row", rows.line_number(), helices,
                   skipped);
    }
    if (const read_failure* failure = rows.failure())
        return *failure;
    return std::nullopt;
}

std::string_view columns(std::string_view line, std::size_t first, std::size_t last)
{
    // Columns are numbered from 1 with both ends included. substr shortens a range that runs past
    // the line's end, and a range that starts past the end is empty.
    return first <= line.size() ? line.substr(first - 1, last - first + 1) : std::string_view();
}

} // namespace

bool is_helix_record(std::string_view line)
{
    // substr never reads past a short line, and the blank in column 6 keeps a longer record name
    // from matching.
    return line.substr(0, 6) == "HELIX ";
}

std::optional<read_failure> read_helix_records(
    byte_source& bytes, std::vector<helix_record>& helices,
    const std::function<void(long line, std::string_view why)>& skipped)
{
    line_reader lines(bytes);
    std::string_view line;
    bool first = true;
    while (lines.next(line)) {
        line = without_carriage_return(line);
        // Only the first line that is neither blank nor a comment decides the format; every later
        // line is read as PDB.
        if (first && !is_blank_or_comment(line)) {
            first = false;
            if (begins_mmcif(line))
                return read_cif_helices(lines, line, helices, skipped);
        }
        if (!is_helix_record(line))
            continue;
        helix_record helix;
        take_helix(read_helix_record(line, helix), helix, "HELIX record", lines.line_number(), helices,
                   skipped);
    }
    if (const read_failure* failure = lines.failure())
        return *failure;
    return std::nullopt;
}

helix_record_reading read_helix_record(std::string_view line, helix_record& helix)
{
    int first = 0;
    int last = 0;
    // At least 37 characters guarantee the endSeqNum columns. Column 38 may be missing, and then
    // the end code is empty and treated as blank.
    if (line.size() < 37 || !read_sequence_number(columns(line, 22, 25), first) ||  // initSeqNum
        !read_sequence_number(columns(line, 34, 37), last))                          // endSeqNum
        return helix_record_reading::unreadable;
    const char init_chain = column(line, 20);  // initChainID
    const char end_chain = column(line, 32);   // endChainID
    if (init_chain != end_chain)
        return helix_record_reading::chains_differ;
    // The chain is one character and may be blank, which helix_pair_entries treats specially.
    helix.chain = std::string(1, init_chain);
    set_ends(helix, first, columns(line, 26, 26), last, columns(line, 38, 38));  // initICode, endICode
    return helix_record_reading::ok;
}

namespace {

// Whether two helices of one chain share residues, by sequence number and
// insertion code.
bool share_residues(const helix_record& a, const helix_record& b)
{
    const auto before = [](int number, char code, int other_number, char other_code) {
        return number < other_number || (number == other_number && code < other_code);
    };
    // Two inclusive ranges overlap unless one ends before the other begins, so 10-20 and 20-30
    // share residue 20. A blank code sorts before letters, so 52 comes before 52A.
    return !before(a.end_number, a.end_code, b.bgn_number, b.bgn_code) &&
           !before(b.end_number, b.end_code, a.bgn_number, a.bgn_code);
}

std::string described(const helix_record& helix)
{
    return helix.chain + " " + helix.bgn + "-" + helix.end;
}

// A label as a word that names its chain, when the chain can be written so.
bool chain_label(const helix_record& helix, const std::string& label, std::string& word)
{
    // An entry separates its words by blanks, so a chain that is empty or holds a blank or tab
    // cannot appear inside one.
    if (helix.chain.empty() || helix.chain.find_first_of(" \t") != std::string::npos)
        return false;
    word = "/" + helix.chain + ":" + label;
    return true;
}

} // namespace

std::vector<std::string> helix_pair_entries(const std::string& pdb_file,
                                            const std::vector<helix_record>& helices,
                                            const pair_options& options, std::vector<std::string>& left_out)
{
    const auto wanted = [&](const helix_record& h) {
        // With one_chain set, only helices of options.chain count; min_length applies in every
        // case.
        return h.length >= options.min_length && (!options.one_chain || h.chain == options.chain);
    };
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < helices.size(); ++i) {
        const helix_record& first = helices[i];
        if (!wanted(first))
            continue;
        // j starts after i, so each unordered pair is visited once with the earlier helix first.
        // Three helices give the pairs (0,1), (0,2) and (1,2).
        for (std::size_t j = i + 1; j < helices.size(); ++j) {
            const helix_record& second = helices[j];
            if (!wanted(second))
                continue;
            // Helices of different chains are never tested for shared residues; such a pair is
            // kept only if all four labels can be written as /C:L.
            if (second.chain != first.chain) {
                if (!options.across_chains)
                    continue;
                std::string words[4];
                if (!chain_label(first, first.bgn, words[0]) || !chain_label(first, first.end, words[1]) ||
                    !chain_label(second, second.bgn, words[2]) || !chain_label(second, second.end, words[3])) {
                    left_out.push_back("helices " + described(first) + " and " + described(second) +
                                       ": a blank chain cannot be named in a label; pair left out");
                    continue;
                }
                entries.push_back(pdb_file + " " + words[0] + " " + words[1] + " " + words[2] + " " + words[3]);
                continue;
            }
            if (share_residues(first, second)) {
                left_out.push_back("helices " + described(first) + " and " + described(second) +
                                   " share residues; pair left out");
                continue;
            }
            std::string entry = pdb_file + " " + first.bgn + " " + first.end + " " + second.bgn + " " + second.end;
            if (first.chain != " ")
                entry += " " + first.chain;
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}
