// The pieces of the structure reader: the fields of a PDB atom record and
// the walk that fills the backbone table with two helices.
#pragma once

#include "byte_source.h"
#include "text_scan.h"
#include "tiltpair.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

// The backbone atom that an atom record holds, by its atom name.
enum class backbone_atom : unsigned char { none, n, ca, c };

// Column `number` (counted from 1) of `line`; a blank past its end.
inline char column(std::string_view line, std::size_t number)
{
    return number <= line.size() ? line[number - 1] : ' ';
}

// Four characters of `line` from `offset` on as one word, for comparing
// fixed fields in one step; the line must hold them.
inline std::uint32_t four_chars(std::string_view line, std::size_t offset)
{
    std::uint32_t word;
    std::memcpy(&word, line.data() + offset, sizeof word);
    return word;
}

inline std::uint32_t four_chars(const char (&text)[5])
{
    return four_chars(std::string_view(text, 4), 0);
}

// Columns 13-16 of a line shorter than 16 characters, padded with blanks.
std::uint32_t atom_name_of_short_line(std::string_view line);

// Record name (columns 1-6) holds "ATOM": an atom record. HETATM is not one.
inline bool is_atom_record(std::string_view line)
{
    // Nearly every atom record begins with "ATOM"; test that first.
    if (line.size() >= 4 && four_chars(line, 0) == four_chars("ATOM"))
        return true;
    return strd(line.substr(0, 6), "ATOM") >= 0;  //  1 -  6 Record name
}

// The backbone atom named in columns 13-16: " N " for N, " CA " for CA,
// " C " for C (so not NE, CB or CA for C). Columns past the end of a short
// line read as blanks.
inline backbone_atom backbone_atom_of(std::string_view line)
{
    // 13 - 16 Atom name
    const std::uint32_t name = line.size() >= 16 ? four_chars(line, 12) : atom_name_of_short_line(line);
    // " N " and " C " are three characters, followed by anything.
    const std::uint32_t first_three = name & four_chars("\xff\xff\xff\0");
    if (first_three == four_chars(" N \0"))
        return backbone_atom::n;
    if (name == four_chars(" CA "))
        return backbone_atom::ca;
    if (first_three == four_chars(" C \0"))
        return backbone_atom::c;
    return backbone_atom::none;
}

// The chain identifier, column 22; a blank when the line is shorter.
inline std::string_view chain_of(std::string_view line)
{
    return line.size() >= 22 ? line.substr(21, 1) : std::string_view(" ");  // 22 Chain identifier
}

// The rest of the record from column 23 on: residue label and coordinates.
inline std::string_view remainder_of(std::string_view line)
{
    return line.size() > 22 ? line.substr(22) : std::string_view();  // 23 - end
}

// Reads three numbers off the front of `text` as " %f %f %f" does. False,
// with `position` unchanged, when any of them is missing.
bool take_coordinates(std::string_view& text, vec3& position);

// Which atom records take part, by their chain identifier: every record when
// the chain argument contains "!", otherwise only those whose chain is the
// chain argument, compared whole; an empty chain argument selects none.
class chain_selection {
public:
    explicit chain_selection(std::string_view chain_argument);
    bool selects(std::string_view chain) const
    {
        if (every_chain_)
            return true;
        // Nearly every chain identifier is one character: no call to compare it.
        if (chain.size() != only_chain_.size() || chain.empty())
            return false;
        return chain.size() == 1 ? chain[0] == only_chain_[0] : chain == only_chain_;
    }
    bool operator==(const chain_selection& other) const = default;

private:
    bool every_chain_;
    std::string_view only_chain_;
};

// The residue labels that name the two helices, and the chain of each helix
// when its labels name one (empty: the chain argument selects).
struct helix_labels {
    std::string_view bgn_hlx1;
    std::string_view end_hlx1;
    std::string_view bgn_hlx2;
    std::string_view end_hlx2;
    std::string_view chain_hlx1 = {};
    std::string_view chain_hlx2 = {};
};

// A residue label as the user writes it: "L", or "/C:L" for residue L of
// chain C (one or more characters; "/!:L" is residue L of any chain).
struct written_label {
    std::string_view chain;  // empty when the word names no chain
    std::string_view label;
};
written_label read_written_label(std::string_view word);

// The labels and chains of the helices named by four written labels. False
// for helix 1 (2) in `one_chain_1` (`one_chain_2`) when its two labels name
// two different chains.
helix_labels read_helix_words(std::string_view bgn_hlx1, std::string_view end_hlx1, std::string_view bgn_hlx2,
                              std::string_view end_hlx2, bool& one_chain_1, bool& one_chain_2);

// Which chains each helix reads: its own chain, or the chain argument.
struct helix_selections {
    helix_selections(const helix_labels& labels, std::string_view chain_argument)
        : helix_1(labels.chain_hlx1.empty() ? chain_argument : labels.chain_hlx1),
          helix_2(labels.chain_hlx2.empty() ? chain_argument : labels.chain_hlx2), same(helix_1 == helix_2)
    {
    }
    chain_selection helix_1;
    chain_selection helix_2;
    bool same;  // both helices read the same chains: one test serves both
};

// What the residue label of one record is to the two helices, in the chains
// each helix reads.
struct label_roles {
    bool bgn_hlx1 = false;
    bool end_hlx1 = false;
    bool bgn_hlx2 = false;
    bool end_hlx2 = false;
};

// How the reading of one helix ended.
enum class helix_end : unsigned char {
    never_opened,    // no N atom of its start residue came by
    open,            // opened and not closed since (the file ended, or the other helix took over)
    at_end_residue,  // closed in its own slots at the C atom of its end residue
    at_limit,        // closed at its 100th residue, which is not its end residue
    elsewhere,       // its end residue came while the other helix was being read
};

// What the reading of a structure tells of one helix.
struct helix_reading {
    helix_end end = helix_end::never_opened;
    // The last time it was open, the other helix's start opened before it
    // closed: the two helices share or overlap residues.
    bool overlapped = false;
};

struct helix_readings {
    helix_reading helix_1;
    helix_reading helix_2;
};

// The reading of one structure: the current slot moves as backbone atoms of
// the selected chain come by in file order. A helix opens at the N atom of
// its start residue; the slot advances at each C atom; a helix closes at the
// C atom of its end residue or of its 100th residue. Reading is over once
// helix 2 is closed. Atoms of the residue whose C atom last advanced the slot
// (same label, same chain) are alternate locations of that residue: they go
// into its slot, the last one read remaining, and advance nothing.
class helix_walk {
public:
    helix_walk(backbone_table& table, int& last_slot_1, int& last_slot_2, helix_readings& readings)
        : table_(table), last_slot_1_(last_slot_1), last_slot_2_(last_slot_2), readings_(readings)
    {
        readings_ = helix_readings();
    }

    // One backbone atom of a record that parsed, with its residue's label
    // and chain, and whether the chain is one that helix 1 (helix 2) reads.
    // While a helix is open, only records of its own chains count.
    void take(backbone_atom atom, const label_roles& roles, const vec3& position, std::string_view label,
              std::string_view chain, bool chain_of_helix_1, bool chain_of_helix_2);

    // Whether a helix is open, so that every backbone atom counts.
    bool inside_helix() const { return slot_ != outside; }
    bool finished() const { return finished_; }

private:
    static constexpr int outside = -1;
    void open(int first_slot);
    void close_residue(const label_roles& roles, std::string_view label, std::string_view chain);
    void forget_residue() { has_completed_ = false; }
    helix_reading* current_helix();

    backbone_table& table_;
    int& last_slot_1_;
    int& last_slot_2_;
    helix_readings& readings_;
    int slot_ = outside;
    bool finished_ = false;
    // The residue whose C atom last advanced the slot.
    bool has_completed_ = false;
    std::string completed_label_;
    std::string completed_chain_;
};

// Fills every slot with NaN, the mark of an atom that no record has set, so
// that a structure's checks see what its reading did not fill.
void mark_never_read(backbone_table& table);

// Whether a record has set this atom since the table was marked.
bool was_read(const vec3& atom);

struct structure_record;

// The residue label and coordinates of a record; false when either cannot be
// read, and the record is then passed over.
bool read_label_and_position(const structure_record& record, std::string_view& label, vec3& position);

// What read_pdb does once the file is open: reads the structure behind `fd`
// (any kind: PDB or mmCIF, plain or gzip) until helix 2 is closed or the
// records end. Returns the failure when the file cannot be read that far.
std::optional<read_failure> read_helices(int fd, const helix_labels& labels, std::string_view chain,
                                         backbone_table& table, int& last_slot_1, int& last_slot_2,
                                         helix_readings& readings);
