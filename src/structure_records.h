// The atom records of a structure file of any kind the program reads: PDB
// format or PDBx/mmCIF, either of them plain or gzip-compressed. The kind is
// told by the content: gzip by its magic bytes, mmCIF by a first line (other
// than blank lines and comments) that begins with "data_".
#pragma once

#include "byte_source.h"
#include "cif_reader.h"
#include "line_reader.h"
#include "pdb_reader.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class cif_atom_sites;

// One atom record: a line of a PDB file or a row of the _atom_site category
// of an mmCIF file. Its residue label and coordinates are read only when
// asked for.
struct structure_record {
    bool is_atom = false;  // takes part in a helix: an ATOM record, or one of a modified residue
    backbone_atom atom = backbone_atom::none;
    std::string_view chain;
    // A PDB line: columns 23 on, the label and then the three numbers.
    std::string_view pdb_remainder;
    // An mmCIF row: the reader that stands at it, which finds its label and
    // coordinates when they are asked for; null for a PDB line.
    const cif_atom_sites* cif_row = nullptr;
};

// The three coordinates of a record, after label_of(); false when any of them
// cannot be read or is not finite (inf, nan, or beyond single precision). An
// mmCIF value must be wholly a number.
bool position_of(const structure_record& record, std::string_view rest, vec3& position);

// The backbone atom named by an mmCIF atom name: N, CA or C exactly.
backbone_atom backbone_atom_named(std::string_view name);

// The records of an mmCIF file's _atom_site category, one at a time.
class cif_atom_sites {
public:
    explicit cif_atom_sites(line_reader& lines);
    void begin_with(std::string_view line) { rows_.begin_with(line); }
    // The next row as a record; false at the end or at a failure. The
    // record is valid until the next call.
    bool next(structure_record& record);
    const read_failure* failure() const { return rows_.failure(); }

    // Of the current row: its residue label (empty when it has none), and
    // the text of its coordinates.
    std::string_view label() const;
    std::array<std::string_view, 3> coordinates() const;

private:
    cif_category_reader rows_;
    mutable std::string label_;
};

// The residue label of a record; empty when it has none. `rest` is what
// position_of() reads the coordinates from.
inline std::string_view label_of(const structure_record& record, std::string_view& rest)
{
    if (record.cif_row != nullptr)
        return record.cif_row->label();
    rest = record.pdb_remainder;
    return take_word(rest);
}

// Whether a line only comments or separates: blank, or beginning with "#".
bool is_blank_or_comment(std::string_view line);

// Whether the first line that is neither blank nor a comment makes the file
// an mmCIF file: it begins with "data_", in any letter case.
bool begins_mmcif(std::string_view line);

// The lines of a PDB file as records. A modified residue of the chain
// (selenomethionine, for one) is written in HETATM records; those of a
// residue name that a MODRES record has named earlier in the file are read
// as atom records.
class pdb_lines {
public:
    // The record of a line when it is an atom record of a backbone atom;
    // false for any other line.
    bool backbone_record_of(std::string_view line, structure_record& record)
    {
        if (!is_atom_record(line) && !(!modified_.empty() && is_modified_residue(line))) {
            if (line.starts_with("MODRES"))
                note_modified_residue(line);
            return false;
        }
        const backbone_atom atom = backbone_atom_of(line);
        if (atom == backbone_atom::none)
            return false;
        record.is_atom = true;
        record.atom = atom;
        record.chain = chain_of(line);
        record.pdb_remainder = remainder_of(line);
        return true;
    }

private:
    bool is_modified_residue(std::string_view line) const;
    void note_modified_residue(std::string_view line);

    std::vector<std::string> modified_;  // residue names of MODRES records
};

// Hands every backbone atom record (an atom record, or one of a modified
// residue, of an N, CA or C atom) of the structure file behind `bytes` to
// `take`, in file order, until `take` returns false or the records end. The
// other records are of no use to a helix. Returns the failure that ended
// the reading early, if any.
template <typename Take>
std::optional<read_failure> read_records(byte_source& bytes, Take&& take)
{
    line_reader lines(bytes);
    std::string_view line;
    // The lines before the one that tells the kind are blank or comments;
    // those that PDB reading could use are kept until the kind is known.
    std::vector<std::string> held;
    std::size_t held_bytes = 0;
    bool told = false;
    while (lines.next(line)) {
        if (!is_blank_or_comment(line)) {
            told = true;
            break;
        }
        structure_record record;
        if (pdb_lines().backbone_record_of(without_carriage_return(line), record)) {
            held.emplace_back(line);
            held_bytes += line.size();
            if (held_bytes > line_reader::max_line_length)
                break;  // so many commented atom records make a PDB file
        }
    }
    if (const read_failure* failure = lines.failure())
        return *failure;
    if (told && begins_mmcif(line)) {
        cif_atom_sites sites(lines);
        sites.begin_with(line);
        structure_record record;
        while (sites.next(record))
            if (record.is_atom && record.atom != backbone_atom::none && !take(record))
                return std::nullopt;
        if (const read_failure* failure = sites.failure())
            return *failure;
        return std::nullopt;
    }
    pdb_lines pdb;
    structure_record record;
    for (const std::string& earlier : held)
        if (pdb.backbone_record_of(without_carriage_return(earlier), record) && !take(record))
            return std::nullopt;
    if (told && pdb.backbone_record_of(without_carriage_return(line), record) && !take(record))
        return std::nullopt;
    while (lines.next(line))
        if (pdb.backbone_record_of(without_carriage_return(line), record) && !take(record))
            return std::nullopt;
    if (const read_failure* failure = lines.failure())
        return *failure;
    return std::nullopt;
}
