#!/usr/bin/env python3
"""Writes the small PDB fixtures of the reader tests into this folder.

Each residue of a synthetic alpha helix gets N, CA, C, O and CB atoms in
80-column ATOM records. Residue r of a chain lies on a helix along z with
100 degrees of turn and 1.5 A of rise per residue, shifted by `origin`.
Run it again after changing it; the tests read the files it writes.
"""
import math
import os

ATOMS = [(" N  ", 1.55, -28.0, -0.9), (" CA ", 2.30, 0.0, 0.0),
         (" C  ", 1.60, 28.0, 0.9), (" O  ", 1.80, 40.0, 1.4),
         (" CB ", 3.30, 10.0, 0.3)]


def atom_line(serial, name, resname, chain, label, x, y, z, record="ATOM  ",
              altloc=" "):
    number, icode = (label[:-1], label[-1]) if label[-1].isalpha() else (label, " ")
    return (f"{record}{serial:5d} {name}{altloc}{resname:>3} {chain}{int(number):4d}{icode}   "
            f"{x:8.3f}{y:8.3f}{z:8.3f}  1.00 20.00           {name.strip()[0]}  ")


def residue_atoms(index, origin=(0.0, 0.0, 0.0)):
    """(name, x, y, z) of the atoms of the index-th residue of a chain."""
    out = []
    for name, radius, phase, dz in ATOMS:
        angle = math.radians(100.0 * index + phase)
        out.append((name, origin[0] + radius * math.cos(angle),
                    origin[1] + radius * math.sin(angle),
                    origin[2] + 1.5 * index + dz))
    return out


def chain_lines(labels, chain="A", origin=(0.0, 0.0, 0.0), serial=1, skip=()):
    lines = []
    for index, label in enumerate(labels):
        for name, x, y, z in residue_atoms(index, origin):
            if (label, name.strip()) in skip:
                continue
            lines.append(atom_line(serial, name, "ALA", chain, label, x, y, z))
            serial += 1
    return lines


def write(name, lines, ending="\n"):
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), "w",
              newline="") as f:
        f.write("".join(line + ending for line in lines))


def numbered(first, last):
    return [str(n) for n in range(first, last + 1)]


HEADER = ["HEADER    SYNTHETIC HELICES FOR TILTPAIR TESTS                                  "]
END = ["END                                                                             "]

# One chain, residues 1 to 20: two helices, e.g. 2-7 and 11-18.
write("one_chain.pdb", HEADER + chain_lines(numbered(1, 20)) + END)

# Chains A and B carry the same labels 1-12 at different places.
write("two_chains.pdb", HEADER + chain_lines(numbered(1, 12), "A")
      + ["TER                                                                             "]
      + chain_lines(numbered(1, 12), "B", origin=(20.0, 0.0, 0.0), serial=61) + END)

# Residues 50, 51, 52, 52A, 52B, 53 ... 58: labels with insertion codes.
write("insertion_codes.pdb", HEADER
      + chain_lines(["50", "51", "52", "52A", "52B"] + numbered(53, 58)) + END)

# A HETATM record with label 3 and atom name N comes before the ATOM records.
het = atom_line(1, " N  ", "HOH", "A", "3", 99.0, 99.0, 99.0, record="HETATM")
write("hetatm.pdb", HEADER + [het] + chain_lines(numbered(1, 12)) + END)

# Residue 4 has its CA twice, alternate locations A and B.
altloc = chain_lines(numbered(1, 12))
ca4 = next(i for i, l in enumerate(altloc) if l[12:16] == " CA " and l[22:26] == "   4")
first = altloc[ca4][:16] + "A" + altloc[ca4][17:]
second = (altloc[ca4][:16] + "B" + altloc[ca4][17:30]
          + f"{11.0:8.3f}{12.0:8.3f}{13.0:8.3f}" + altloc[ca4][54:])
altloc[ca4:ca4 + 1] = [first, second]
write("altloc.pdb", HEADER + altloc + END)

# Residue 5 has no C atom: residue 6 goes into the same slot.
write("missing_c.pdb", HEADER + chain_lines(numbered(1, 12), skip={("5", "C")}) + END)

# Residues 1 to 130: a helix of 120 residues is cut at its 100th.
write("long_helix.pdb", HEADER + chain_lines(numbered(1, 130)) + END)

# Bare TER and END lines, and records of 66 columns (no element column).
short = chain_lines(numbered(1, 20))
short = [l[:66] for l in short[:40]] + ["TER"] + short[40:] + ["END"]
write("short_lines.pdb", ["HEADER"] + short)

# The one-chain structure with Windows line ends.
write("crlf.pdb", HEADER + chain_lines(numbered(1, 20)) + END, ending="\r\n")

# Residue 3's N and residue 8's CA have coordinates that do not read as
# numbers; each record must be passed over, never filled from the previous one.
bad = chain_lines(numbered(1, 12))
for i, l in enumerate(bad):
    if (l[22:26], l[12:16]) in (("   3", " N  "), ("   8", " CA ")):
        bad[i] = l[:30] + "   abcde" + l[38:]
write("unreadable_numbers.pdb", HEADER + bad + END)

# Residues 7 to 12 have every atom at one point: a helix with no direction.
collapsed = chain_lines(numbered(1, 6)) + [
    atom_line(31 + i, name, "ALA", "A", str(7 + i // 5), 5.0, 5.0, 5.0)
    for i, (name, *_rest) in enumerate(ATOMS * 6)]
write("collapsed.pdb", HEADER + collapsed + END)


def helix_line(serial, init_chain, init_seq, init_icode, end_chain, end_seq, end_icode):
    return (f"HELIX  {serial:3d} {serial:>3} ALA {init_chain} {init_seq:>4}{init_icode} ALA {end_chain} "
            f"{end_seq:>4}{end_icode} 1" + " " * 36)


# HELIX records for tiltpair-pairs: insertion codes, a blank chain, a helix of
# three residues, ends in two chains, an unreadable number, a cut record.
write("helix_records.pdb", HEADER + [
    helix_line(1, "A", "10", " ", "A", "20", " "),
    helix_line(2, "A", "30", "A", "A", "40", " "),
    helix_line(3, "A", "50", " ", "A", "52", " "),
    helix_line(4, "B", "10", " ", "C", "20", " "),
    helix_line(5, " ", "60", " ", " ", "70", " "),
    helix_line(6, " ", "80", " ", " ", "90", "B"),
    helix_line(7, "A", "x1", " ", "A", "40", " "),
    helix_line(8, "A", "100", " ", "A", "110", " "),
    "HELIX    9   9 ALA A  120  ALA",
] + END)
