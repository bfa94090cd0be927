#include "structure_records.h"

#include "text_scan.h"

namespace {

// The items of an _atom_site row that the reading uses, by their index in
// the list handed to the category reader.
enum atom_site_item : std::size_t {
    group_pdb,
    auth_atom_id,
    label_atom_id,
    auth_asym_id,
    label_asym_id,
    auth_seq_id,
    label_seq_id,
    ins_code,
    cartn_x,
    cartn_y,
    cartn_z,
};

std::vector<std::string> atom_site_items()
{
    return {"group_PDB",   "auth_atom_id",  "label_atom_id",      "auth_asym_id",
            "label_asym_id", "auth_seq_id", "label_seq_id", "pdbx_PDB_ins_code",
            "Cartn_x",     "Cartn_y",       "Cartn_z"};
}

// An mmCIF coordinate: the whole value reads as one number.
bool read_whole_number(std::string_view text, float& value)
{
    return take_float(text, value) && text.empty();
}

// A residue of a polymer: its label_seq_id is a number.
bool is_sequence_number(const cif_value& value)
{
    if (value.is_null() || value.text.empty())
        return false;
    std::string_view digits = value.text;
    if (digits[0] == '-' || digits[0] == '+')
        digits.remove_prefix(1);
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// The group of an ATOM row, compared without a call.
bool is_atom_group(std::string_view group)
{
    return group.size() == 4 && group[0] == 'A' && group[1] == 'T' && group[2] == 'O' && group[3] == 'M';
}

} // namespace

bool position_of(const structure_record& record, std::string_view rest, vec3& position)
{
    vec3 read;
    bool numbers = false;
    if (record.cif_row != nullptr) {
        const std::array<std::string_view, 3> text = record.cif_row->coordinates();
        numbers = read_whole_number(text[0], read.x) && read_whole_number(text[1], read.y) &&
                  read_whole_number(text[2], read.z);
    } else {
        numbers = take_coordinates(rest, read);
    }
    if (!numbers || !is_finite(read))
        return false;
    position = read;
    return true;
}

backbone_atom backbone_atom_named(std::string_view name)
{
    if (name.size() == 1)
        return name[0] == 'N' ? backbone_atom::n : name[0] == 'C' ? backbone_atom::c : backbone_atom::none;
    if (name.size() == 2 && name[0] == 'C' && name[1] == 'A')
        return backbone_atom::ca;
    return backbone_atom::none;
}

bool pdb_lines::is_modified_residue(std::string_view line) const
{
    if (!line.starts_with("HETATM"))
        return false;
    const std::string_view name = line.size() >= 20 ? line.substr(17, 3) : std::string_view();  // 18 - 20 Residue name
    for (const std::string& modified : modified_)
        if (name == modified)
            return true;
    return false;
}

void pdb_lines::note_modified_residue(std::string_view line)
{
    if (line.size() < 15)
        return;
    const std::string_view name = line.substr(12, 3);  // 13 - 15 Residue name
    for (const std::string& modified : modified_)
        if (name == modified)
            return;
    modified_.emplace_back(name);
}

bool is_blank_or_comment(std::string_view line)
{
    for (const char c : line) {
        if (c == '#')
            return true;
        if (!is_white(c))
            return false;
    }
    return true;
}

bool begins_mmcif(std::string_view line)
{
    return starts_with_any_case(line, "data_");
}

cif_atom_sites::cif_atom_sites(line_reader& lines) : rows_(lines, "_atom_site", atom_site_items()) {}

// "X, else Y": the item Y only where the category has no X; a ? or . in X
// stays.
static std::size_t either(const cif_category_reader& rows, std::size_t x, std::size_t y)
{
    return rows.has(x) ? x : y;
}

bool cif_atom_sites::next(structure_record& record)
{
    if (!rows_.next_row())
        return false;
    record.cif_row = this;
    // The atom name first: most rows are of no backbone atom, and nothing
    // else of them is read. Neither ? nor . nor no value at all names a
    // backbone atom or an ATOM group, so their texts are taken as they are.
    record.atom = backbone_atom_named(rows_.text(either(rows_, auth_atom_id, label_atom_id)));
    if (record.atom == backbone_atom::none)
        return true;
    const std::string_view group = rows_.text(group_pdb);
    // HETATM rows of a residue of the polymer are modified residues.
    record.is_atom = !rows_.has(group_pdb) || is_atom_group(group) ||
                     (group == "HETATM" && is_sequence_number(rows_.value(label_seq_id)));
    record.chain = rows_.text(either(rows_, auth_asym_id, label_asym_id));
    return true;
}

std::string_view cif_atom_sites::label() const
{
    const cif_value number = rows_.value(either(rows_, auth_seq_id, label_seq_id));
    if (number.is_null())
        return {};
    const cif_value insertion = rows_.value(ins_code);
    if (insertion.is_null())
        return number.text;
    label_.assign(number.text);
    label_ += insertion.text;
    return label_;
}

std::array<std::string_view, 3> cif_atom_sites::coordinates() const
{
    return {rows_.value(cartn_x).text, rows_.value(cartn_y).text, rows_.value(cartn_z).text};
}
