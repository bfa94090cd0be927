#!/usr/bin/env python3
"""Cuts the small real-entry fixtures of the reading-rule tests out of PDB
entries (public domain) and writes each also as mmCIF, with the items the
archive writes (group_PDB, auth_* and label_* ids):

    cut_entries.py PDB_FOLDER

1ejg_cut: residues 1-35 of 1EJG, with the alternate locations of residue 7;
1a8o_cut: residues 175-210 of 1A8O chain A, with its MODRES records and the
selenomethionine (MSE) HETATM records; inf_cut: 1ejg_cut with one backbone
coordinate written "inf" and one "3e38"; 3al1_cut: the two-chain coiled coil
3AL1 with chain B renumbered from 201 to 101, so that both chains carry the
same residue labels (its helices: A 102-110 and B 102-110).
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def cut(path, keep, helices=False):
    with open(path) as f:
        lines = f.read().splitlines()
    out = [l for l in lines if l.startswith("MODRES") or (helices and l.startswith("HELIX "))]
    out += [l for l in lines if l[:6] in ("ATOM  ", "HETATM") and keep(l)]
    return out + ["END"]


def as_cif(name, lines):
    """The atom records as an _atom_site loop of the archive's layout."""
    rows = []
    for serial, l in enumerate((l for l in lines if l[:6] in ("ATOM  ", "HETATM")), start=1):
        atom = l[12:16].strip()
        alt = l[16].strip() or "."
        resname = l[17:20].strip()
        chain = l[21]
        seq = l[22:26].strip()
        icode = l[26].strip() or "?"
        x, y, z = l[30:38].strip(), l[38:46].strip(), l[46:54].strip()
        occ, b = l[54:60].strip() or "1.00", l[60:66].strip() or "0.00"
        element = l[76:78].strip() or atom[0]
        name_quoted = f'"{atom}"' if "'" in atom else atom
        rows.append(f"{l[:6].strip()} {serial} {element} {name_quoted} {alt} {resname} {chain} 1 {seq} {icode} "
                    f"{x} {y} {z} {occ} {b} ? {seq} {resname} {chain} {name_quoted} 1")
    items = ["group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id",
             "label_asym_id", "label_entity_id", "label_seq_id", "pdbx_PDB_ins_code", "Cartn_x", "Cartn_y",
             "Cartn_z", "occupancy", "B_iso_or_equiv", "pdbx_formal_charge", "auth_seq_id", "auth_comp_id",
             "auth_asym_id", "auth_atom_id", "pdbx_PDB_model_num"]
    conf = ""
    helix_lines = [l for l in lines if l.startswith("HELIX ")]
    if helix_lines:
        conf = "loop_\n" + "".join(f"_struct_conf.{i}\n" for i in (
            "conf_type_id", "id", "beg_auth_asym_id", "beg_auth_seq_id", "pdbx_beg_PDB_ins_code",
            "end_auth_asym_id", "end_auth_seq_id", "pdbx_end_PDB_ins_code"))
        for number, l in enumerate(helix_lines, start=1):
            conf += (f"HELX_P HELX_P{number} {l[19]} {l[21:25].strip()} {l[25].strip() or '?'} "
                     f"{l[31]} {l[33:37].strip()} {l[37].strip() or '?'}\n")
        conf += "#\n"
    return ("data_" + name.upper() + "\n#\n" + conf + "loop_\n" + "".join(f"_atom_site.{i}\n" for i in items)
            + "\n".join(rows) + "\n#\n")


def write(name, lines):
    with open(os.path.join(HERE, name + ".pdb"), "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(HERE, name + ".cif"), "w") as f:
        f.write(as_cif(name, lines))


def main(folder):
    ejg = cut(os.path.join(folder, "1ejg.pdb"), lambda l: 1 <= int(l[22:26]) <= 35)
    write("1ejg_cut", ejg)
    write("1a8o_cut", cut(os.path.join(folder, "1a8o.pdb"),
                          lambda l: l[21] == "A" and 175 <= int(l[22:26]) <= 210))
    # Residue 8's N and residue 23's CA: an atom of a start group each.
    changed = []
    for l in ejg:
        if l.startswith("ATOM") and l[22:26] == "   8" and l[12:16] == " N  ":
            l = l[:30] + "     inf" + l[38:]
        if l.startswith("ATOM") and l[22:26] == "  23" and l[12:16] == " CA ":
            l = l[:30] + "    3e38" + l[38:]
        changed.append(l)
    write("inf_cut", changed)
    renumbered = []
    for l in cut(os.path.join(folder, "3al1.pdb"), lambda l: l[21] in "AB", helices=True):
        if l[:6] in ("ATOM  ", "HETATM") and l[21] == "B":
            l = l[:22] + f"{int(l[22:26]) - 100:4d}" + l[26:]
        if l.startswith("HELIX ") and l[19] == "B":
            l = l[:21] + f"{int(l[21:25]) - 100:4d}" + l[25:33] + f"{int(l[33:37]) - 100:4d}" + l[37:]
        renumbered.append(l)
    write("3al1_cut", renumbered)


if __name__ == "__main__":
    main(sys.argv[1])
