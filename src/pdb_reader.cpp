/*
 * Reads the backbone atoms of two helices out of a structure file into a backbone table. read_pdb
 * opens the file and hands it to read_helices, which decompresses it, passes each atom record
 * through cheap chain, atom and label tests, and then gives it to a helix_walk. The walk keeps the
 * current slot: open and close_residue move it, and take writes N, CA and C coordinates into the
 * table at that slot. The walk writes into the caller's table, last-slot counters and readings
 * through references, so these hold its results once reading ends.
 */
#include "pdb_reader.h"

#include "line_reader.h"
#include "structure_records.h"
#include "text_scan.h"

#include <cmath>
#include <cstdlib>
#include <limits>

int strd(std::string_view string, std::string_view pattern)
{
    // An empty pattern is never found here, although find would report it at 0.
    if (pattern.empty())
        return -1;
    const std::size_t found = string.find(pattern);
    return found == std::string_view::npos ? -1 : static_cast<int>(found);
}

std::uint32_t atom_name_of_short_line(std::string_view line)
{
    char name[4] = {' ', ' ', ' ', ' '};
    // Copies only the columns the line has from column 13 on; a 14-character line fills two, and
    // the rest stay blanks.
    if (line.size() > 12)
        line.substr(12, 4).copy(name, 4);
    return four_chars(std::string_view(name, 4), 0);
}

bool take_coordinates(std::string_view& text, vec3& position)
{
    vec3 parsed;
    // Parsed into a temporary so that position is left unchanged when a later number is missing.
    if (!take_float(text, parsed.x) || !take_float(text, parsed.y) || !take_float(text, parsed.z))
        return false;
    position = parsed;
    return true;
}

chain_selection::chain_selection(std::string_view chain_argument)
    : every_chain_(strd(chain_argument, no_chain_mark) >= 0), only_chain_(chain_argument)
{
}

helix_reading* helix_walk::current_helix()
{
    if (slot_ == outside)
        return nullptr;
    // Slots below helix_2_first_slot belong to helix 1, the rest to helix 2.
    return slot_ < helix_2_first_slot ? &readings_.helix_1 : &readings_.helix_2;
}

// A start residue opens its helix at its first slot, also when it is open
// already; the helix being read, if another, is cut short.
void helix_walk::open(int first_slot)
{
    helix_reading& opened = first_slot == helix_1_first_slot ? readings_.helix_1 : readings_.helix_2;
    if (helix_reading* being_read = current_helix(); being_read != nullptr && being_read != &opened)
        being_read->overlapped = true;
    opened = {helix_end::open, false};
    slot_ = first_slot;
    // A reopened helix starts with no completed residue, so no record is taken for an alternate of
    // a residue read before.
    forget_residue();
}

void helix_walk::take(backbone_atom atom, const label_roles& roles, const vec3& position,
                      std::string_view label, std::string_view chain, bool chain_of_helix_1,
                      bool chain_of_helix_2)
{
    // Only the N atom of a start residue opens a helix; when a label starts both helices, helix 1
    // is opened.
    if (atom == backbone_atom::n) {
        if (roles.bgn_hlx1)
            open(helix_1_first_slot);
        else if (roles.bgn_hlx2)
            open(helix_2_first_slot);
    }
    if (slot_ == outside || !(slot_ < helix_2_first_slot ? chain_of_helix_1 : chain_of_helix_2))
        return;
    // The slot has already moved on past the completed residue, so an alternate goes one slot
    // back. Example: residue 10's C atom closes slot 3 and moves to 4; a second CA of residue 10
    // in the same chain goes to slot 3.
    const bool alternate = has_completed_ && label == completed_label_ && chain == completed_chain_;
    residue_slot& residue = table_[static_cast<std::size_t>(alternate ? slot_ - 1 : slot_)];
    switch (atom) {
    case backbone_atom::n:
        residue.n = position;
        break;
    case backbone_atom::ca:
        residue.ca = position;
        break;
    case backbone_atom::c:
        residue.c = position;
        if (!alternate)
            close_residue(roles, label, chain);
        break;
    case backbone_atom::none:
        break;
    }
}

// After the C atom of a residue: close helix 1 or helix 2 at its end label
// or at its last slot, or go on to the next slot.
void helix_walk::close_residue(const label_roles& roles, std::string_view label, std::string_view chain)
{
    constexpr int helix_1_last_slot = helix_1_first_slot + slots_per_helix - 1;
    constexpr int helix_2_last_slot = helix_2_first_slot + slots_per_helix - 1;
    // How a helix that was opened ends, in its own slots or not.
    const auto ended = [](helix_reading& helix, bool own_slots, bool end_residue) {
        // A helix that was never opened keeps never_opened. own_slots is false when the end label
        // comes while the other helix's slots are being filled.
        if (helix.end != helix_end::never_opened)
            helix.end = !own_slots ? helix_end::elsewhere
                        : end_residue ? helix_end::at_end_residue : helix_end::at_limit;
    };
    // End labels are tested before the slot range, and end_hlx1 before end_hlx2; either one closes
    // whichever helix is open and records the current slot as that helix's last.
    if (roles.end_hlx1 || slot_ == helix_1_last_slot) {
        ended(readings_.helix_1, slot_ < helix_2_first_slot, roles.end_hlx1);
        last_slot_1_ = slot_;
        slot_ = outside;
        forget_residue();
    } else if (roles.end_hlx2 || slot_ == helix_2_last_slot) {
        ended(readings_.helix_2, slot_ >= helix_2_first_slot, roles.end_hlx2);
        last_slot_2_ = slot_;
        slot_ = outside;
        // Only the close of helix 2 finishes the walk.
        finished_ = true;
        forget_residue();
    } else {
        ++slot_;
        has_completed_ = true;
        // Remembered so that later records of this residue count as alternates.
        completed_label_.assign(label);
        completed_chain_.assign(chain);
    }
}

void mark_never_read(backbone_table& table)
{
    // NaN, because no coordinate read from a file compares equal to it; was_read treats a NaN in
    // any of the three coordinates as unread.
    constexpr float never_read = std::numeric_limits<float>::quiet_NaN();
    constexpr vec3 atom{never_read, never_read, never_read};
    table.fill({atom, atom, atom});
}

bool was_read(const vec3& atom)
{
    return !std::isnan(atom.x) && !std::isnan(atom.y) && !std::isnan(atom.z);
}

bool read_label_and_position(const structure_record& record, std::string_view& label, vec3& position)
{
    std::string_view rest;
    label = label_of(record, rest);
    return !label.empty() && position_of(record, rest, position);
}

written_label read_written_label(std::string_view word)
{
    const std::size_t colon = word.find(':', 1);
    // The colon is searched from index 1, so colon < 2 means "/:" with no chain; such a word, or
    // one without the slash, is all label. Example: "/A:12" gives chain "A" and label "12".
    if (!word.starts_with('/') || colon == std::string_view::npos || colon < 2)
        return {{}, word};
    return {word.substr(1, colon - 1), word.substr(colon + 1)};
}

namespace {

// One helix's labels, and its chain when a label names one; false when the
// two name different chains.
bool read_helix(std::string_view bgn_word, std::string_view end_word, std::string_view& bgn,
                std::string_view& end, std::string_view& chain)
{
    const written_label first = read_written_label(bgn_word);
    const written_label last = read_written_label(end_word);
    bgn = first.label;
    end = last.label;
    // The chain comes from the begin label if it names one, else from the end label.
    chain = first.chain.empty() ? last.chain : first.chain;
    return first.chain.empty() || last.chain.empty() || first.chain == last.chain;
}

} // namespace

helix_labels read_helix_words(std::string_view bgn_hlx1, std::string_view end_hlx1, std::string_view bgn_hlx2,
                              std::string_view end_hlx2, bool& one_chain_1, bool& one_chain_2)
{
    helix_labels labels;
    one_chain_1 = read_helix(bgn_hlx1, end_hlx1, labels.bgn_hlx1, labels.end_hlx1, labels.chain_hlx1);
    one_chain_2 = read_helix(bgn_hlx2, end_hlx2, labels.bgn_hlx2, labels.end_hlx2, labels.chain_hlx2);
    return labels;
}

std::optional<read_failure> read_helices(int fd, const helix_labels& labels, std::string_view chain,
                                         backbone_table& table, int& last_slot_1, int& last_slot_2,
                                         helix_readings& readings)
{
    const helix_selections chains(labels, chain);
    helix_walk walk(table, last_slot_1, last_slot_2, readings);
    const std::unique_ptr<byte_source> bytes = open_decompressed(fd);
    return read_records(*bytes, [&](const structure_record& record) {
        // The cheap tests come first, and a record's numbers are read only
        // when the walk can use them.
        const bool chain_of_helix_1 = chains.helix_1.selects(record.chain);
        // When both helices read the same chains, the second test would give the same answer.
        const bool chain_of_helix_2 = chains.same ? chain_of_helix_1 : chains.helix_2.selects(record.chain);
        if (!chain_of_helix_1 && !chain_of_helix_2)
            return true;
        // Outside any helix only the N atom of a start residue does anything.
        if (record.atom != backbone_atom::n && !walk.inside_helix())
            return true;
        std::string_view rest;
        const std::string_view label = label_of(record, rest);
        label_roles roles;
        // A label counts as a start only in chains its helix reads.
        roles.bgn_hlx1 = chain_of_helix_1 && label == labels.bgn_hlx1;
        roles.bgn_hlx2 = chain_of_helix_2 && label == labels.bgn_hlx2;
        if (!walk.inside_helix() && !roles.bgn_hlx1 && !roles.bgn_hlx2)
            return true;
        vec3 position;
        // A record whose label or coordinates do not parse is passed over, not treated as a
        // failure.
        if (label.empty() || !position_of(record, rest, position))
            return true;
        roles.end_hlx1 = chain_of_helix_1 && label == labels.end_hlx1;
        roles.end_hlx2 = chain_of_helix_2 && label == labels.end_hlx2;
        walk.take(record.atom, roles, position, label, record.chain, chain_of_helix_1, chain_of_helix_2);
        // False once helix 2 has closed, which ends the reading of records.
        return !walk.finished();
    });
}

std::optional<read_failure> read_pdb(std::string_view bgn_hlx1, std::string_view end_hlx1,
                                     std::string_view bgn_hlx2, std::string_view end_hlx2,
                                     std::string_view chain, const std::string& pdb_file,
                                     backbone_table& table, int& last_slot_1, int& last_slot_2)
{
    const file_descriptor file = open_for_reading(pdb_file);
    // A file that cannot be opened, or a folder, fails before any record is read.
    if (!file.is_open())
        return read_failure{"", true};
    // The readings are local, so callers of read_pdb see only the table and the two last slots.
    helix_readings readings;
    return read_helices(file.get(), {bgn_hlx1, end_hlx1, bgn_hlx2, end_hlx2}, chain, table, last_slot_1,
                        last_slot_2, readings);
}
