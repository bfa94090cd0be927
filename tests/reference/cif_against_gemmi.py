#!/usr/bin/env python3
"""Compares the program's mmCIF reader with gemmi's on real files and on
generated documents of every CIF token shape: both must give the same rows of
_atom_site and _struct_conf, value by value.

    cif_against_gemmi.py --tool build/tests/cif_rows [--random 300 --seed 1] [FILE...]

Every real file is read with each way of scanning lines the processor has
(byte by byte, SSE2, AVX2, AVX-512); the generated documents take them in turn.

Needs gemmi's Python module (Debian python3-gemmi).
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

import gemmi

ATOM_SITE = ["group_PDB", "auth_atom_id", "label_atom_id", "auth_asym_id", "label_asym_id",
             "auth_seq_id", "label_seq_id", "pdbx_PDB_ins_code", "Cartn_x", "Cartn_y", "Cartn_z"]
STRUCT_CONF = ["conf_type_id", "beg_auth_asym_id", "beg_auth_seq_id", "pdbx_beg_PDB_ins_code",
               "end_auth_asym_id", "end_auth_seq_id", "pdbx_end_PDB_ins_code"]


def escaped(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
            .replace("\r", "\\r"))


def gemmi_rows(path, category, items):
    """The rows as cif_rows prints them, or None when gemmi rejects the file."""
    try:
        doc = gemmi.cif.read(path)
    except Exception:  # gemmi reports syntax errors as exceptions of several kinds
        return None
    if len(doc) == 0:
        return []
    table = doc[0].find_mmcif_category(category + ".")
    tags = [tag.lower() for tag in table.tags]
    columns = [tags.index(f"{category}.{item}".lower()) if f"{category}.{item}".lower() in tags
               else None for item in items]
    lines = []
    for row in table:
        values = []
        for column in columns:
            if column is None:
                values.append("-")
            elif gemmi.cif.is_null(row[column]):
                values.append(row[column])
            else:
                values.append("=" + escaped(gemmi.cif.as_string(row[column])))
        lines.append("\t".join(values))
    return lines


SCANS = ["bytes", "sse2", "avx2", "avx512"]


def supported_scans(tool):
    """The ways of scanning lines that this processor has."""
    scans = []
    for scan in SCANS:
        run = subprocess.run([tool, "--scan", scan, os.devnull, "_x", "a"], capture_output=True)
        if run.returncode != 3:
            scans.append(scan)
    return scans


def tool_rows(tool, path, category, items, scan):
    run = subprocess.run([tool, "--scan", scan, path, category] + items, capture_output=True, text=True,
                         errors="replace")
    lines = run.stdout.splitlines()
    failed = bool(lines) and lines[-1].startswith("FAILED:")
    return (None if failed else lines), run.stdout


def compare(tool, path, category, items, strict, scan):
    """A list of differences: rows must agree when gemmi reads the file; when
    gemmi rejects it, the program may still read the category, which can end
    before the fault (strict: a real file, which gemmi must read)."""
    expected = gemmi_rows(path, category, items)
    got, output = tool_rows(tool, path, category, items, scan)
    if expected is None:
        return [f"{path}: gemmi cannot read it"] if strict else []
    if got is None:
        return [f"{path} {category}: the program failed where gemmi reads:\n{output}"]
    if got != expected:
        for i, (a, b) in enumerate(zip(got, expected)):
            if a != b:
                return [f"{path} {category} row {i + 1}:\n  program {a}\n  gemmi   {b}"]
        return [f"{path} {category}: {len(got)} rows, gemmi {len(expected)}"]
    return []


# Generated documents ------------------------------------------------------

def random_case(rng, word):
    return "".join(c.upper() if rng.random() < 0.3 else c for c in word)


def bare_value(rng):
    return rng.choice(["N", "CA", "C", "O", "A", "AA", "B1", "12", "-3", "7A", "1.5", "-12.125",
                       "1e1", "0.5E-1", "+2.25", "?", ".", "ATOM", "HETATM", "a#b", "x'y",
                       "O5'", "nan", "inf", "12.5.6", "HELX_P", "TURN_P", "abc;d"])


def written(rng, value):
    """One value in one of the CIF forms, as (text, needs own line)."""
    form = rng.random()
    if value in ("?", ".") and form < 0.8:
        return value, False
    if form < 0.55 and value[0] not in "_#$'\";[]" and not value.lower().startswith(
            ("data_", "loop_", "save_", "global_", "stop_")):
        return value, False
    if form < 0.7 and "'" not in value:
        return f"'{value}'", False
    if form < 0.8 and '"' not in value:
        return f'"{value}"', False
    if form < 0.85 and "'" not in value:
        return f"'{value}'x'", False  # a quote not followed by white space is part of the value
    return f";{value}\n;", True


def emit_values(rng, values, out):
    """Values over lines: several on a line, a row spread over lines,
    comments and text fields on lines of their own."""
    line = []
    for value in values:
        text, own_line = written(rng, value)
        if own_line:
            if line:
                out.append(" ".join(line))
                line = []
            out.append(text)
            continue
        line.append(text)
        if rng.random() < 0.15:
            out.append(" ".join(line) + (" # comment 'x" if rng.random() < 0.3 else ""))
            line = []
            if rng.random() < 0.1:
                out.append(rng.choice(["", "   ", "\t"]))  # blank lines between values
    if line:
        out.append(" ".join(line))


def emit_aligned_rows(rng, values, columns, out):
    """Rows one a line in padded columns, as the archive writes them; now and
    then a value wider than its column, a long value, or a tab or carriage
    return among the blanks."""
    widths = [rng.choice([1, 2, 4, 8, 30]) for _ in range(columns)]
    for start in range(0, len(values), columns):
        line, gap = "", ""
        for value, width in zip(values[start:start + columns], widths):
            text, own_line = written(rng, value)
            if own_line:
                if line:
                    out.append(line)
                out.append(text)
                line, gap = "", ""
                continue
            if rng.random() < 0.02:
                text = "L" * rng.randint(50, 90)
            line += gap + text
            gap = " " * max(1, width + 1 - len(text))
            if rng.random() < 0.05:
                gap = gap[:-1] + rng.choice(["\t", "\r"])
        if line:
            out.append(line)


def emit_pairs(rng, tags, out):
    """Each tag with a value: on its line, or a text field on the lines after."""
    for tag in tags:
        text, own_line = written(rng, bare_value(rng))
        out.append(tag + ("\n" if own_line else " ") + text)


def other_category(rng, out, name):
    items = [f"_{name}.item{i}" for i in range(rng.randint(1, 4))]
    if rng.random() < 0.5:
        emit_pairs(rng, items, out)
    else:
        out.append(random_case(rng, "loop_"))
        out.extend(items)
        emit_values(rng, [bare_value(rng) for _ in range(len(items) * rng.randint(0, 4))], out)


def target_category(rng, out, category, items):
    present = [item for item in items if rng.random() < 0.8] or [items[0]]
    extra = [f"extra{i}" for i in range(rng.randint(0, 3))]
    columns = present + extra
    rng.shuffle(columns)
    tags = [random_case(rng, f"_{category}.{column}") for column in columns]
    if rng.random() < 0.15:
        emit_pairs(rng, tags, out)
        return
    out.append(random_case(rng, "loop_"))
    out.extend(tags)
    values = [bare_value(rng) for _ in range(len(columns) * rng.randint(0, 12))]
    if rng.random() < 0.5:
        emit_aligned_rows(rng, values, len(columns), out)
    else:
        emit_values(rng, values, out)


def document(rng, category, items):
    out = []
    for _ in range(rng.randint(0, 2)):
        out.append(rng.choice(["", "# a comment", "   ", "#"]))
    out.append(random_case(rng, "data_") + "test")
    for i in range(rng.randint(0, 3)):
        other_category(rng, out, f"before{i}")
    target_category(rng, out, category, items)
    for i in range(rng.randint(0, 2)):
        other_category(rng, out, f"after{i}")
    if rng.random() < 0.3:
        out.append("data_second")
        target_category(rng, out, category, items)
    text = "\n".join(out) + "\n"
    if rng.random() < 0.05:
        text = text.replace("\n", "\r\n")
    return text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--random", type=int, default=0)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()

    scans = supported_scans(args.tool)
    differences = []
    for path in args.files:
        for scan in scans:
            differences += compare(args.tool, path, "_atom_site", ATOM_SITE, True, scan)
            differences += compare(args.tool, path, "_struct_conf", STRUCT_CONF, True, scan)
    rng = random.Random(args.seed)
    with tempfile.TemporaryDirectory() as folder:
        for case in range(args.random):
            category, items = rng.choice([("atom_site", ATOM_SITE), ("struct_conf", STRUCT_CONF)])
            path = os.path.join(folder, f"case{case}.cif")
            with open(path, "w") as f:
                f.write(document(rng, category, items))
            found = compare(args.tool, path, "_" + category, items, False, scans[case % len(scans)])
            if found:
                with open(path) as f:
                    found.append("document:\n" + f.read())
            differences += found
    for difference in differences[:5]:
        print(difference)
    print(f"{len(args.files)} files and {args.random} generated documents, scans {', '.join(scans)}: "
          f"{len(differences)} differences")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
