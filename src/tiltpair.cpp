// tiltpair: the command line, single-structure mode and file-list mode.
//
//   tiltpair -f pdb_file bgn_hlx1 end_hlx1 bgn_hlx2 end_hlx2 [chainID]
//   tiltpair -l pdb_filelist output_file
//
// Exit status 0 when every structure gave a result, 1 for a usage error, an
// invalid first argument, a file that cannot be opened or written, a helix
// that cannot be measured, or a list line that was skipped.
#include "tiltpair.h"

#include "helix_geometry.h"
#include "line_reader.h"
#include "list_file.h"
#include "messages.h"
#include "pdb_reader.h"
#include "result_file.h"
#include "structure_cache.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int success = 0;
constexpr int failure_status = 1;

// A last-slot index that read_pdb has not set: inside neither helix's slots.
constexpr int not_closed = -1;

void print_full_usage()
{
    print("Usage:\n");
    print("tiltpair -f pdb_file bgn_hlx1 end_hlx1 bgn_hlx2 end_hlx2\n");
    print("tiltpair -l pdb_filelist output_file\n");
}

void print_single_structure_usage()
{
    print("Usage:\n");
    print("tiltpair -f pdb_file bgn_hlx1 end_hlx1 bgn_hlx2 ");
    print("end_hlx2 (chainID)\n");
}

void print_file_list_usage()
{
    print("Usage:\n");
    print("tiltpair -l pdb_filelist output_file\n");
}

// One structure and the two helices to measure in it, named by four words
// as the user wrote them (a label, or /C:L for residue L of chain C).
// `where` begins each of its helix messages: "tiltpair: ", or
// "tiltpair: LIST:N: " for a list entry.
struct structure_request {
    std::string pdb_file;
    std::array<std::string_view, 4> words;
    std::string_view chain;
    std::string where = "tiltpair: ";
    // Set as the labels are read: each helix's labels name at most one chain.
    bool one_chain_1 = true;
    bool one_chain_2 = true;
    helix_labels labels;

    structure_request(std::string file, std::array<std::string_view, 4> helix_words, std::string_view chain_argument,
                      std::string message_start)
        : pdb_file(std::move(file)), words(helix_words), chain(chain_argument), where(std::move(message_start)),
          labels(read_helix_words(words[0], words[1], words[2], words[3], one_chain_1, one_chain_2))
    {
    }

    // Prints the message of each helix whose labels name two chains; such a
    // request is not measured and its file not read.
    bool names_one_chain_a_helix() const
    {
        for (int helix = 1; helix <= 2; ++helix) {
            if (!(helix == 1 ? one_chain_1 : one_chain_2))
                print(where + "helix " + std::to_string(helix) + " (" + std::string(words[2 * helix - 2]) +
                      " to " + std::string(words[2 * helix - 1]) + ") names two chains\n");
        }
        return one_chain_1 && one_chain_2;
    }
};

// The state that one structure's reading and measuring works on. Every
// structure starts from a table of NaN (an atom that was never read) and
// from indices that no helix has closed, so that nothing an earlier
// structure left can enter a result.
struct measurement {
    backbone_table table;
    int last_slot_1 = not_closed;
    int last_slot_2 = not_closed;
    helix_readings readings;
    float angle = 0.0f;
    float distance = 0.0f;

    void clear()
    {
        mark_never_read(table);
        last_slot_1 = not_closed;
        last_slot_2 = not_closed;
        readings = helix_readings();
    }
};

// One of the two helices of a request, with what the reading gave it.
struct helix_in_table {
    int number;
    int first_slot;
    int last_slot;
    std::string_view bgn;
    std::string_view end;
    const helix_reading& reading;
    const helix_reading& other;

    // "helix <number> (<bgn> to <end>)", as its messages name it.
    std::string name() const
    {
        return "helix " + std::to_string(number) + " (" + std::string(bgn) + " to " + std::string(end) + ")";
    }
};

helix_in_table helix_1(const measurement& m, const structure_request& request)
{
    return {1, helix_1_first_slot, m.last_slot_1, request.words[0], request.words[1],
            m.readings.helix_1, m.readings.helix_2};
}

helix_in_table helix_2(const measurement& m, const structure_request& request)
{
    return {2, helix_2_first_slot, m.last_slot_2, request.words[2], request.words[3],
            m.readings.helix_2, m.readings.helix_1};
}

bool closed_in_own_slots(const helix_reading& reading)
{
    return reading.end == helix_end::at_end_residue || reading.end == helix_end::at_limit;
}

// What keeps one helix from being measured, the first that applies, as the
// end of its message; empty when nothing does.
std::string what_is_wrong(const measurement& m, const helix_in_table& helix, const std::string& pdb_file)
{
    if (helix.reading.end == helix_end::never_opened) {
        if (helix.number == 1 && closed_in_own_slots(helix.other))
            return " not found before helix 2 in " + pdb_file;  // helix 1 must come first
        return " not found in " + pdb_file;
    }
    if (helix.reading.overlapped)
        return " in " + pdb_file + " overlaps helix " + std::to_string(3 - helix.number);
    if (helix.reading.end != helix_end::at_end_residue)
        return " in " + pdb_file + " does not end within 100 residues";
    if (helix.last_slot - helix.first_slot < 3)
        return " in " + pdb_file + " has fewer than 4 residues";
    if (!groups_were_read(m.table, helix.first_slot, helix.last_slot))
        return " in " + pdb_file + " lacks backbone atoms";
    return {};
}

// An axis whose ends coincide has no direction, so no angle.
bool axis_has_length(const measurement& m, const helix_in_table& helix, const structure_request& request)
{
    if (length_of_axis(axis_of_helix(m.table, helix.first_slot, helix.last_slot)) != 0.0f)
        return true;
    print(request.where + helix.name() + " in " + request.pdb_file + " has an axis of zero length\n");
    return false;
}

// What became of one structure: measured, or not measured (the messages
// have been printed), or its file could not be opened or read.
struct measure_result {
    bool measured = false;
    std::optional<read_failure> failure;
};

// Reads one structure with `read_structure` and measures its two helices.
// Not measured, after a message for each helix that cannot be measured, when
// there is no result.
template <typename Reader>
measure_result measure(const structure_request& request, measurement& m, Reader read_structure)
{
    m.clear();
    if (auto failure = read_structure(request, m))
        return {false, std::move(failure)};
    const helix_in_table first = helix_1(m, request);
    const helix_in_table second = helix_2(m, request);
    // Each helix gets its own message, helix 1 first.
    bool complete = true;
    for (const helix_in_table& helix : {first, second}) {
        if (const std::string wrong = what_is_wrong(m, helix, request.pdb_file); !wrong.empty()) {
            print(request.where + helix.name() + wrong + "\n");
            complete = false;
        }
    }
    if (!complete)
        return {};
    const bool first_has_length = axis_has_length(m, first, request);
    const bool second_has_length = axis_has_length(m, second, request);
    if (!first_has_length || !second_has_length)
        return {};
    const pair_geometry geometry = measure_pair(m.table, m.last_slot_1, m.last_slot_2);
    if (!geometry.is_finite()) {
        print(request.where + first.name() + " and " + second.name() + " in " + request.pdb_file +
              " give no finite result\n");
        return {};
    }
    calc_ends(m.table, m.last_slot_1, m.last_slot_2, m.angle, m.distance);
    return {true, std::nullopt};
}

// The messages of a file that ends the run, and the run's status.
int report(const file_failure& failure)
{
    switch (failure.what) {
    case file_failure::kind::cant_open:
        print("tiltpair: can't open file " + failure.path + "\n");
        break;
    case file_failure::kind::cant_read:
        print("tiltpair: can't read file " + failure.path + ": " + failure.reason + "\n");
        break;
    case file_failure::kind::cant_write:
        print("tiltpair: can't write file " + failure.path + "\n");
        break;
    }
    print("Exiting.\n");
    return failure_status;
}

int report_structure_failure(const read_failure& failure, const std::string& pdb_file)
{
    return report({failure.cant_open ? file_failure::kind::cant_open : file_failure::kind::cant_read,
                   pdb_file, failure.reason});
}

// tiltpair -f pdb_file bgn_hlx1 end_hlx1 bgn_hlx2 end_hlx2 [chainID]
int run_single_structure(std::span<char*> words)
{
    if (words.size() != 7 && words.size() != 8) {
        print_single_structure_usage();
        return failure_status;
    }
    const structure_request request(words[2], {words[3], words[4], words[5], words[6]},
                                    words.size() == 8 ? std::string_view(words[7]) : no_chain_mark, "tiltpair: ");
    // The file is opened once: the handle of this test is the one read.
    const file_descriptor file = open_for_reading(request.pdb_file);
    if (!file.is_open())
        return report({file_failure::kind::cant_open, request.pdb_file, ""});
    if (!request.names_one_chain_a_helix())
        return failure_status;

    measurement m;
    const auto read_open_file = [&file](const structure_request& r, measurement& into) {
        return read_helices(file.get(), r.labels, r.chain, into.table, into.last_slot_1, into.last_slot_2,
                            into.readings);
    };
    const measure_result result = measure(request, m, read_open_file);
    if (result.failure)
        return report_structure_failure(*result.failure, request.pdb_file);
    if (!result.measured)
        return failure_status;
    print("\nTo print results in a file please use filelist -1 ");
    print("option.\n");
    print("\nAngle is " + fixed_3(m.angle) + " degrees\n");
    print("Distance between midpoints is " + fixed_3(m.distance) + " angstroms\n\n");
    return success;
}

// The result file named as an input of the run: nothing is appended to it.
int report_output_is_input(const std::string& output_file)
{
    print("tiltpair: output file " + output_file + " is an input of this run\n" + "Exiting.\n");
    return failure_status;
}

// A list entry's structure file that cannot be opened: the list may be at fault.
int report_unopenable_entry(const std::string& pdb_file)
{
    print("tiltpair: can't open file " + pdb_file + "\n" +
          "or input filelist may be formatted incorrectly.\n" + "Exiting.\n");
    return failure_status;
}

// tiltpair -l pdb_filelist output_file
int run_file_list(const std::string& pdb_filelist, const std::string& output_file)
{
    const file_descriptor list = open_for_reading(pdb_filelist);
    if (!list.is_open())
        return report({file_failure::kind::cant_open, pdb_filelist, ""});
    // The result file is never one of the run's inputs.
    std::optional<file_key> output_key = key_of(output_file);
    if (output_key && output_key == key_of(list.get()))
        return report_output_is_input(output_file);

    result_appender results(output_file);
    std::vector<result_values> written;
    // Lists often name one file many times: its atoms are kept between entries.
    structure_cache structures;
    bool named_again = false;
    const auto read_kept = [&structures, &named_again](const structure_request& r, measurement& into) {
        return structures.read(r.labels, r.chain, r.pdb_file, into.table, into.last_slot_1,
                               into.last_slot_2, into.readings, named_again);
    };
    measurement m;
    bool every_line_gave_a_block = true;
    // Each line is looked at with the next one in hand, to know whether the
    // next entry names the same structure file.
    line_reader lines(list.get());
    std::string_view line;
    std::string next_line;
    bool has_next = lines.next(line);
    if (has_next)
        next_line.assign(line);
    while (has_next) {
        const std::string this_line = std::move(next_line);
        const long line_number = lines.line_number();
        has_next = lines.next(line);
        if (has_next)
            next_line.assign(line);
        const list_line entry = split_list_line(this_line);
        if (entry.is_blank())
            continue;
        if (!entry.is_entry()) {
            print("tiltpair: skipping line " + std::to_string(line_number) + " of " + pdb_filelist +
                  ": expected 5 or 6 fields\n");
            every_line_gave_a_block = false;
            continue;
        }
        const list_line following = has_next ? split_list_line(next_line) : list_line();
        named_again = following.is_entry() && following.pdb_file() == entry.pdb_file();
        const structure_request request(
            std::string(entry.pdb_file()), {entry.bgn_hlx1(), entry.end_hlx1(), entry.bgn_hlx2(), entry.end_hlx2()},
            entry.chain_argument(), "tiltpair: " + pdb_filelist + ":" + std::to_string(line_number) + ": ");
        if (!request.names_one_chain_a_helix()) {
            every_line_gave_a_block = false;
            continue;
        }
        structures.refuse(output_key);
        const measure_result result = measure(request, m, read_kept);
        if (result.failure && result.failure->is_output_file)
            return report_output_is_input(output_file);
        if (result.failure && result.failure->cant_open)
            return report_unopenable_entry(request.pdb_file);
        if (result.failure)
            return report_structure_failure(*result.failure, request.pdb_file);
        if (!result.measured) {
            every_line_gave_a_block = false;
            continue;
        }
        if (const auto failure = results.append(result_block(entry, m.angle, m.distance)))
            return report(*failure);
        written.push_back({m.angle, m.distance});
        if (!output_key)
            output_key = results.key();
    }
    if (const read_failure* failure = lines.failure())
        return report({file_failure::kind::cant_read, pdb_filelist, failure->reason});
    if (const auto failure = results.close())
        return report(*failure);
    if (const auto failure = calc_avg(output_file, written))
        return report(*failure);
    return every_line_gave_a_block ? success : failure_status;
}

int dispatch(std::span<char*> words)
{
    if (words.size() <= 2) {
        print_full_usage();
        return failure_status;
    }
    const std::string_view mode = words[1];
    if (mode == "-f")
        return run_single_structure(words);
    if (strd(mode, "-l") == 0) {
        if (words.size() != 4) {
            print_file_list_usage();
            return failure_status;
        }
        return run_file_list(words[2], words[3]);
    }
    print("Invalid filename or missing input.\n");
    print("For usage enter 'tiltpair' at prompt.\n");
    return failure_status;
}

} // namespace

int main(int argc, char** argv)
{
    // A write beyond the file-size limit (ulimit -f) fails like a full disk
    // does, with a message, instead of ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    const int status = dispatch(std::span<char*>(argv, static_cast<std::size_t>(argc)));
    // A report that could not be written is not a success.
    if (std::fflush(stdout) != 0)
        return failure_status;
    return status;
}
