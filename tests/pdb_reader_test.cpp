/*
 * Tests the PDB reading layer from the bottom up. First come the fixed-column fields of single
 * records and the label and coordinates parsed from a record's remainder, then the chain argument,
 * then read_pdb. For two helices given by start and end labels, read_pdb fills a backbone_table
 * and sets the last slot used by each helix. The read helper marks every slot as never read and
 * presets both slot indices to a sentinel. That lets each test tell what the reader wrote from
 * what it left alone. Each fixture file shows one behaviour: short or CRLF lines, insertion codes,
 * missing atoms, alternate locations and HETATM records.
 */
#include "pdb_reader.h"
#include "structure_records.h"
#include "test_support.h"
#include "tiltpair.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A negative value no slot can take, so an index still holding it was never set by read_pdb.
constexpr int untouched = -7;  // what the caller's indices hold before a read

struct read_result {
    backbone_table table;
    int last_slot_1 = untouched;
    int last_slot_2 = untouched;
};

// mark_never_read runs before reading so that was_read can later tell stored atoms from untouched
// ones. The chain argument defaults to no_chain_mark.
read_result read(const std::string& file, const char* bgn1, const char* end1, const char* bgn2,
                 const char* end2, std::string_view chain = no_chain_mark)
{
    read_result r;
    mark_never_read(r.table);
    read_pdb(bgn1, end1, bgn2, end2, chain, fixture(file), r.table, r.last_slot_1, r.last_slot_2);
    return r;
}

// Compares exactly, since each expected value is the same three-decimal literal as in the file,
// parsed to float.
void expect_at(const vec3& atom, float x, float y, float z)
{
    EXPECT_EQ(atom.x, x);
    EXPECT_EQ(atom.y, y);
    EXPECT_EQ(atom.z, z);
}

} // namespace

// The fixed columns of literal records, including short, empty and
// carriage-return lines.
TEST(AtomRecord, FieldsFromFixedColumns)
{
    // The atom name is the four-column field at index 12 to 15 and the chain is the character at
    // index 21. The remainder starts at index 22 with the residue number, here "   2" followed by
    // coordinate columns.
    const std::string full = "ATOM      6  N   ALA A   2       0.479   1.474   0.600  1.00 20.00           N  ";
    EXPECT_TRUE(is_atom_record(full));
    EXPECT_EQ(backbone_atom_of(full), backbone_atom::n);
    EXPECT_EQ(chain_of(full), "A");
    EXPECT_EQ(remainder_of(full).substr(0, 8), "   2    ");

    // Short lines give a blank chain and an empty remainder. A name one column off ("N   "), or a
    // longer name such as NE, is not a backbone atom. A HETATM line still names N but is not an
    // atom record, and a line with a space before ATOM still counts as one.
    struct {
        const char* line;
        bool atom_record;
        backbone_atom atom;
        char chain;
        const char* remainder;
    } cases[] = {
        {"", false, backbone_atom::none, ' ', ""},
        {"TER", false, backbone_atom::none, ' ', ""},
        {"END", false, backbone_atom::none, ' ', ""},
        {"HETATM    1  N   HOH A   3", false, backbone_atom::n, 'A', "   3"},
        {"ATOM", true, backbone_atom::none, ' ', ""},
        {"ATOM      1  N", true, backbone_atom::n, ' ', ""},     // " N" padded to " N  "
        {"ATOM      1  C", true, backbone_atom::c, ' ', ""},
        {"ATOM      1  CA", true, backbone_atom::ca, ' ', ""},
        {"ATOM      1  CB  ALA B", true, backbone_atom::none, 'B', ""},
        {"ATOM      1  ND1 HIS A  12", true, backbone_atom::none, 'A', "  12"},
        {"ATOM      1  NE  ARG A  12", true, backbone_atom::none, 'A', "  12"},
        {"ATOM      1 N    ALA A  12", true, backbone_atom::none, 'A', "  12"},
        {"ATOM      1  CA  ALA    12", true, backbone_atom::ca, ' ', "  12"},
        {" ATOM     1  CA  ALA A  12", true, backbone_atom::ca, 'A', "  12"},
        {"ATOM  99999  C   ALA Z9999Z", true, backbone_atom::c, 'Z', "9999Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(is_atom_record(c.line), c.atom_record);
        EXPECT_EQ(backbone_atom_of(c.line), c.atom);
        EXPECT_EQ(chain_of(c.line), std::string(1, c.chain));
        EXPECT_EQ(remainder_of(c.line), c.remainder);
    }
}

// The remainder must hold a label followed by three numbers. The numbers may run together
// ("-1.000-100.250") or be separated by single spaces. On failure the position keeps its earlier
// value.
TEST(AtomRecord, RemainderNeedsALabelAndThreeNumbers)
{
    struct {
        const char* remainder;
        bool ok;
        const char* label;
    } cases[] = {
        {"   2       0.479   1.474   0.600  1.00 20.00", true, "2"},
        {"  52A     -1.000-100.250   3.5", true, "52A"},
        {"1000A 1 2 3", true, "1000A"},
        {"   2       0.479   1.474", false, ""},
        {"   2       abcde   1.474   0.600", false, ""},
        {"   2", false, ""},
        {"      ", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remainder);
        std::string_view label = "unchanged";
        vec3 position{9.0f, 9.0f, 9.0f};
        structure_record record;
        record.pdb_remainder = c.remainder;
        EXPECT_EQ(read_label_and_position(record, label, position), c.ok);
        if (c.ok)
            EXPECT_EQ(label, c.label);
        else
            expect_at(position, 9.0f, 9.0f, 9.0f);
    }
}

// An argument containing '!' selects every chain. Otherwise the whole argument must equal the
// chain exactly, case included, and an empty argument selects nothing.
TEST(ChainSelection, WholeChainOrNoChainMark)
{
    struct {
        const char* argument;
        const char* chain;
        bool selected;
    } cases[] = {
        {"A", "A", true},   {"A", "B", false},  {"a", "A", false},  {" ", " ", true},
        {"AB", "A", false}, {"", "A", false},   {"", "", false},    {"!", "A", true},
        {"A!", "B", true},  {"x!y", " ", true}, {"AB", "AB", true}, {"A", "AB", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.argument + "' / '" + c.chain + "'");
        EXPECT_EQ(chain_selection(c.argument).selects(c.chain), c.selected);
    }
}

// Which slots each helix gets, in files that show one behaviour each.
TEST(ReadPdb, LastSlotsOfBothHelices)
{
    // Helix 1 fills slots from 0 and helix 2 from 100. Labels 2 to 7 cover six residues and end at
    // slot 5; 11 to 18 cover eight and end at 107. Labels are matched as text, so "052" never
    // matches residue 52. In long_helix.pdb the over-long helices stop at 99 and 199.
    struct {
        const char* file;
        const char* labels[4];
        const char* chain;
        int last_slot_1;
        int last_slot_2;
    } cases[] = {
        {"one_chain.pdb", {"2", "7", "11", "18"}, "!", 5, 107},
        {"one_chain.pdb", {"2", "2", "11", "18"}, "!", 0, 107},         // one-residue helix
        {"one_chain.pdb", {"11", "18", "2", "7"}, "!", untouched, 105},  // helix 2 comes first
        {"one_chain.pdb", {"90", "95", "96", "99"}, "!", untouched, untouched},
        {"one_chain.pdb", {"2", "7", "2", "9"}, "!", 5, untouched},     // equal starts
        {"one_chain.pdb", {"2", "12", "10", "14"}, "!", 102, untouched},  // end 1 inside helix 2
        {"one_chain.pdb", {"2", "6", "7", "3"}, "!", untouched, 1},       // end 2 inside helix 1
        {"one_chain.pdb", {"2", "7", "11", "18"}, "A", 5, 107},
        {"one_chain.pdb", {"2", "7", "11", "18"}, "B", untouched, untouched},
        {"one_chain.pdb", {"2", "7", "11", "18"}, "AB", untouched, untouched},
        {"one_chain.pdb", {"2", "7", "11", "18"}, "", untouched, untouched},
        {"short_lines.pdb", {"2", "7", "11", "18"}, "!", 5, 107},
        {"crlf.pdb", {"2", "7", "11", "18"}, "A", 5, 107},
        {"insertion_codes.pdb", {"52A", "55", "56", "58"}, "!", 4, 102},
        {"insertion_codes.pdb", {"52", "52B", "53", "58"}, "!", 2, 105},
        {"insertion_codes.pdb", {"052", "55", "56", "58"}, "!", untouched, 102},
        {"long_helix.pdb", {"1", "121", "125", "128"}, "!", 99, 103},
        {"long_helix.pdb", {"1", "4", "5", "130"}, "!", 3, 199},
        {"missing_c.pdb", {"2", "8", "9", "12"}, "!", 5, 103},
        {"unreadable_numbers.pdb", {"3", "6", "7", "10"}, "!", untouched, 103},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.labels[0] + " " + c.labels[1] + " " +
                     c.labels[2] + " " + c.labels[3] + " chain '" + c.chain + "'");
        const read_result r = read(c.file, c.labels[0], c.labels[1], c.labels[2], c.labels[3], c.chain);
        EXPECT_EQ(r.last_slot_1, c.last_slot_1);
        EXPECT_EQ(r.last_slot_2, c.last_slot_2);
    }
}

TEST(ReadPdb, StoresTheCoordinatesOfTheSelectedChain)
{
    // Chain B's N at slot 0 lies 20 along x from chain A's.
    expect_at(read("two_chains.pdb", "2", "6", "7", "11", "B").table[0].n, 20.479f, 1.474f, 0.600f);
    expect_at(read("two_chains.pdb", "2", "6", "7", "11", "A").table[0].n, 0.479f, 1.474f, 0.600f);
    // Without a chain the first chain's helices, which come first, are read.
    const read_result any = read("two_chains.pdb", "2", "6", "7", "11", "B!");
    expect_at(any.table[0].n, 0.479f, 1.474f, 0.600f);
    EXPECT_EQ(any.last_slot_2, 104);
}

TEST(ReadPdb, ReopensAHelixAtItsStartLabelAgain)
{
    // Chain A's helix 2 (7 to 20) runs on into chain B, where residue 2
    // re-opens helix 1 from slot 0 and residue 6 closes it again.
    const read_result r = read("two_chains.pdb", "2", "6", "7", "20", "!");
    // Helix 2 never closes, so its index stays at the sentinel.
    EXPECT_EQ(r.last_slot_1, 4);
    EXPECT_EQ(r.last_slot_2, untouched);
    expect_at(r.table[0].n, 20.479f, 1.474f, 0.600f);
}

TEST(ReadPdb, PassesOverHetatmRecords)
{
    // The HETATM record for the same residue does not replace the ATOM coordinates in slot 0.
    expect_at(read("hetatm.pdb", "3", "8", "9", "12").table[0].n, -1.535f, 0.216f, 2.100f);
}

TEST(ReadPdb, SecondAlternateLocationRemains)
{
    // When a residue has two alternate locations, the later record overwrites the earlier one in
    // the slot.
    expect_at(read("altloc.pdb", "2", "8", "9", "12").table[2].ca, 11.0f, 12.0f, 13.0f);
}

TEST(ReadPdb, ResidueWithoutCarbonSharesTheNextResiduesSlot)
{
    // Residue 5 has no C: residue 6's N and CA overwrite slot 3.
    expect_at(read("missing_c.pdb", "2", "8", "9", "12").table[3].n, -0.581f, 1.437f, 6.600f);
}

TEST(ReadPdb, UnreadableRecordStoresNothing)
{
    // Residue 8's CA does not read: slot 101 keeps what the caller put there
    // and never gets the coordinates of the record before it.
    const read_result r = read("unreadable_numbers.pdb", "3", "6", "7", "10");
    EXPECT_FALSE(was_read(r.table[101].ca));
    EXPECT_TRUE(was_read(r.table[101].n));
}

TEST(ReadPdb, ShortAndWindowsLinesReadLikeFullOnes)
{
    // Each of the fourteen slots used by the two helices must match the full-line file in every
    // coordinate.
    const read_result plain = read("one_chain.pdb", "2", "7", "11", "18");
    for (const char* file : {"short_lines.pdb", "crlf.pdb"}) {
        SCOPED_TRACE(file);
        const read_result other = read(file, "2", "7", "11", "18");
        for (int slot : {0, 1, 2, 3, 4, 5, 100, 101, 102, 103, 104, 105, 106, 107}) {
            const auto& a = plain.table[static_cast<std::size_t>(slot)];
            const auto& b = other.table[static_cast<std::size_t>(slot)];
            expect_at(b.n, a.n.x, a.n.y, a.n.z);
            expect_at(b.ca, a.ca.x, a.ca.y, a.ca.z);
            expect_at(b.c, a.c.x, a.c.y, a.c.z);
        }
    }
}
