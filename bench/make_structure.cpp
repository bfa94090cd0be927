// Writes a synthetic PDB or mmCIF file for the benchmarks, and optionally the
// list of every pair of its helices.
//
//   make_structure big FILE MEGABYTES
//       filler residues up to the size, then two helices (labels 9501-9520
//       and 9531-9550, chain A) at the very end.
//   make_structure bigcif FILE MEGABYTES
//       the same as an mmCIF file, with the _atom_site items and layout of
//       the archive's files.
//   make_structure entry FILE RESIDUES HELICES
//       an mmCIF entry of the archive's shape: RESIDUES residues of chain A
//       with HELICES helices in _struct_conf.
//   make_structure helices FILE HELICES LISTFILE
//       one chain of HELICES helices of 12 residues with 39-residue loops
//       between them, and a list file of every pair of helices.
//   make_structure results FILE BLOCKS
//       a result file of BLOCKS result blocks.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct atom_kind {
    const char* name;
    double radius, phase, rise;
};
constexpr atom_kind atoms[] = {{" N  ", 1.55, -28, -0.9}, {" CA ", 2.3, 0, 0}, {" C  ", 1.6, 28, 0.9},
                               {" O  ", 1.8, 40, 1.4},    {" CB ", 3.3, 10, 0.3}};

long serial = 1;
bool as_cif = false;

// One residue of an ideal helix along a direction that turns slowly with the
// residue index, so that different helices have different axes.
void write_residue(std::FILE* out, int number, long index)
{
    const double tilt = 0.05 * static_cast<double>(index / 51);
    for (const atom_kind& a : atoms) {
        const double angle = (100.0 * static_cast<double>(index) + a.phase) * M_PI / 180.0;
        const double along = 1.5 * static_cast<double>(index % 51) + a.rise;
        const double x = a.radius * std::cos(angle) + along * std::sin(tilt) + 10.0 * std::cos(tilt * 7);
        const double y = a.radius * std::sin(angle) + 10.0 * std::sin(tilt * 3);
        const double z = along * std::cos(tilt);
        if (as_cif) {
            char name[5] = {};
            std::sscanf(a.name, "%4s", name);
            std::fprintf(out, "ATOM   %-6ld %c %-4s . ALA A 1 %-5d ? %-8.3f %-8.3f %-8.3f 1.00 20.00 ? %-5d ALA A %-4s 1\n",
                         serial, name[0], name, number, x, y, z, number, name);
        } else {
            std::fprintf(out, "ATOM  %5ld %s ALA A%4d    %8.3f%8.3f%8.3f  1.00 20.00           %c  \n",
                         serial % 100000, a.name, number, x, y, z, a.name[1]);
        }
        ++serial;
    }
}

void write_cif_header(std::FILE* out)
{
    std::fputs("data_BENCH\n#\n_entry.id BENCH\n#\nloop_\n", out);
    for (const char* item : {"group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id",
                             "label_comp_id", "label_asym_id", "label_entity_id", "label_seq_id",
                             "pdbx_PDB_ins_code", "Cartn_x", "Cartn_y", "Cartn_z", "occupancy",
                             "B_iso_or_equiv", "pdbx_formal_charge", "auth_seq_id", "auth_comp_id",
                             "auth_asym_id", "auth_atom_id", "pdbx_PDB_model_num"})
        std::fprintf(out, "_atom_site.%s\n", item);
}

// An archive-like entry: helix records first, then the atoms.
int write_entry(std::FILE* out, int residues, int helices)
{
    std::fputs("data_ENTRY\n#\n_entry.id ENTRY\n#\nloop_\n", out);
    for (const char* item : {"conf_type_id", "id", "pdbx_PDB_helix_id", "beg_label_comp_id",
                             "beg_label_asym_id", "beg_label_seq_id", "pdbx_beg_PDB_ins_code",
                             "end_label_comp_id", "end_label_asym_id", "end_label_seq_id",
                             "pdbx_end_PDB_ins_code", "beg_auth_comp_id", "beg_auth_asym_id",
                             "beg_auth_seq_id", "end_auth_comp_id", "end_auth_asym_id", "end_auth_seq_id",
                             "pdbx_PDB_helix_class", "details", "pdbx_PDB_helix_length"})
        std::fprintf(out, "_struct_conf.%s\n", item);
    const int spacing = residues / helices;
    for (int h = 0; h < helices; ++h) {
        const int first = h * spacing + 1;
        const int last = first + 11;
        std::fprintf(out, "HELX_P HELX_P%d AA%d ALA A %d ? ALA A %d ? ALA A %d ALA A %d 1 ? 12\n", h + 1, h + 1,
                     first, last, first, last);
    }
    std::fputs("#\n_struct_conf_type.id HELX_P\n#\n", out);
    write_cif_header(out);
    for (long index = 0; index < residues; ++index)
        write_residue(out, static_cast<int>(index + 1), index);
    std::fputs("#\n", out);
    return std::fclose(out) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const std::string mode = argv[1];
    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr)
        return 1;
    if (mode == "results") {
        const long blocks = std::atol(argv[3]);
        for (long i = 0; i < blocks; ++i)
            std::fprintf(out, "File /data/pdb/entry%ld.pdb: %ld %ld %ld %ld A\nAngle %8.3f   Distance %8.3f\n\n",
                         i, i % 500, i % 500 + 15, i % 700, i % 700 + 20, std::fmod(i * 37.123, 180.0),
                         3.0 + std::fmod(i * 7.77, 37.0));
        return std::fclose(out) == 0 ? 0 : 1;
    }
    if (mode == "entry")
        return write_entry(out, std::atoi(argv[3]), std::atoi(argv[4]));
    as_cif = mode == "bigcif";
    if (as_cif)
        write_cif_header(out);
    else
        std::fprintf(out, "HEADER    SYNTHETIC STRUCTURE FOR TILTPAIR BENCHMARKS\n");
    if (mode == "big" || mode == "bigcif") {
        const long bytes = std::atol(argv[3]) * 1000000L;
        long index = 0;
        while (std::ftell(out) < bytes)
            write_residue(out, static_cast<int>(1 + index % 9000), index), ++index;
        for (int number = 9501; number <= 9550; ++number)
            write_residue(out, number, index++);
    } else {
        const int helices = std::atoi(argv[3]);
        std::FILE* list = std::fopen(argv[4], "w");
        if (list == nullptr)
            return 1;
        long index = 0;
        for (int h = 0; h < helices; ++h)
            for (int r = 0; r < 51; ++r)
                write_residue(out, static_cast<int>(index + 1), index), ++index;
        for (int a = 0; a < helices; ++a)
            for (int b = a + 1; b < helices; ++b)
                std::fprintf(list, "%s %d %d %d %d A\n", argv[2], a * 51 + 1, a * 51 + 12, b * 51 + 1,
                             b * 51 + 12);
        std::fclose(list);
    }
    std::fputs(as_cif ? "#\n" : "END\n", out);
    return std::fclose(out) == 0 ? 0 : 1;
}
