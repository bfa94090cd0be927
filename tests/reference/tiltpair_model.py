#!/usr/bin/env python3
"""An independent model of tiltpair, written from the program's definitions,
used by the differential test to check the C++ program byte for byte.

Single precision is modelled by rounding every operation's double result to
binary32 (exact for +, -, *, / and sqrt of binary32 operands). Numbers are
read with the C library's own sscanf, through ctypes, so that the model reads
coordinates exactly as "%f" does.

    tiltpair_model.py -f pdb_file bgn1 end1 bgn2 end2 [chain]
    tiltpair_model.py -l pdb_filelist output_file
"""
import ctypes
import math
import os
import struct
import sys

LIBC = ctypes.CDLL(None)
OUT = []
WHITE = b" \t\n\v\f\r"


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def say(text):
    OUT.append(text if isinstance(text, bytes) else text.encode())


def finish(status):
    sys.stdout.buffer.write(b"".join(OUT))
    sys.stdout.buffer.flush()
    sys.exit(status)


def scan_float(text, pos):
    """' %f' at text[pos:]; returns (value, new_pos) or None."""
    buf = ctypes.create_string_buffer(text[pos:])
    value = ctypes.c_float()
    used = ctypes.c_int()
    if LIBC.sscanf(buf, b"%f%n", ctypes.byref(value), ctypes.byref(used)) != 1:
        return None
    return value.value, pos + used.value


def scan_word(text, pos):
    while pos < len(text) and text[pos] in WHITE:
        pos += 1
    start = pos
    while pos < len(text) and text[pos] not in WHITE:
        pos += 1
    return text[start:pos], pos


def lines_of(data):
    parts = data.split(b"\n")
    if parts and parts[-1] == b"":
        parts.pop()
    return parts


def read_structure(path, b1, e1, b2, e2, chain, table, idx):
    """The helix walk; idx = [last_slot_1, last_slot_2]."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        say(f"tiltpair: can't open file ".encode() + path + b"\nor input filelist may be formatted incorrectly.\nExiting.\n")
        finish(1)
    slot = -1
    for line in lines_of(data):
        if line.endswith(b"\r"):
            line = line[:-1]
        if b"ATOM" not in line[:6]:
            continue
        name = line[12:16].ljust(4)
        kind = "N" if name.startswith(b" N ") else "CA" if name.startswith(b" CA ") else \
            "C" if name.startswith(b" C ") else None
        col22 = line[21:22] or b" "
        if not (b"!" in chain or chain == col22):
            continue
        rest = line[22:]
        label, pos = scan_word(rest, 0)
        if not label:
            continue
        xyz = []
        for _ in range(3):
            got = scan_float(rest, pos)
            if got is None:
                break
            xyz.append(got[0])
            pos = got[1]
        if len(xyz) < 3:
            continue
        if kind == "N" and label == b1:
            slot = 0
        elif kind == "N" and label == b2:
            slot = 100
        if slot == -1 or kind is None:
            continue
        table[slot][kind] = xyz
        if kind == "C":
            if label == e1 or slot == 99:
                idx[0] = slot
                slot = -1
            elif label == e2 or slot == 199:
                idx[1] = slot
                break
            else:
                slot += 1


def groups(table, first, last):
    start = [table[first]["N"], table[first]["CA"], table[first]["C"],
             table[first + 1]["N"], table[first + 1]["CA"], table[first + 1]["C"],
             table[first + 2]["N"], table[first + 2]["CA"], table[first + 2]["C"],
             table[first + 3]["N"]]
    end = [table[last - 3]["C"], table[last - 2]["N"], table[last - 2]["CA"], table[last - 2]["C"],
           table[last - 1]["N"], table[last - 1]["CA"], table[last - 1]["C"],
           table[last]["N"], table[last]["CA"], table[last]["C"]]
    return start, end


def centroid(atoms):
    out = []
    for k in range(3):
        s = 0.0
        for a in atoms:
            s = f32(s + a[k])
        out.append(f32(s / 10.0))
    return out


def length(v):
    sq = f32(f32(f32(v[0] * v[0]) + f32(v[1] * v[1])) + f32(v[2] * v[2]))
    return f32(math.sqrt(sq))


def axis(table, first, last):
    s, e = groups(table, first, last)
    return centroid(s), centroid(e)


def measure(path, b1, e1, b2, e2, chain):
    table = [{"N": None, "CA": None, "C": None} for _ in range(200)]
    idx = [-1, -1]
    read_structure(path, b1, e1, b2, e2, chain, table, idx)
    ok = True
    for number, first, last, b, e in ((1, 0, idx[0], b1, e1), (2, 100, idx[1], b2, e2)):
        head = b"tiltpair: helix %d (" % number + b + b" to " + e + b")"
        if not first <= last < first + 100:
            say(head + b" not found in " + path + b"\n")
            ok = False
        elif last - first < 3:
            say(head + b" in " + path + b" has fewer than 4 residues\n")
            ok = False
        elif any(a is None or any(math.isnan(c) for c in a) for g in groups(table, first, last) for a in g):
            say(head + b" in " + path + b" lacks backbone atoms\n")
            ok = False
    if not ok:
        return None
    axes = [axis(table, 0, idx[0]), axis(table, 100, idx[1])]
    for number, (s, e), b, e_ in ((1, axes[0], b1, e1), (2, axes[1], b2, e2)):
        if length([f32(e[k] - s[k]) for k in range(3)]) == 0.0:
            say(b"tiltpair: helix %d (" % number + b + b" to " + e_ + b") in " + path + b" has an axis of zero length\n")
            ok = False
    if not ok:
        return None
    (s1, e1p), (s2, e2p) = axes
    v1 = [f32(e1p[k] - s1[k]) for k in range(3)]
    v2 = [f32(e2p[k] - s2[k]) for k in range(3)]
    dot = f32(f32(f32(v1[0] * v2[0]) + f32(v1[1] * v2[1])) + f32(v1[2] * v2[2]))
    c = f32(dot / f32(length(v1) * length(v2)))
    c = max(-1.0, min(1.0, c))
    angle = f32(math.acos(c) * 180.0 / 3.141592653589793)
    d = [f32(f32(f32(f32(s1[k] + e1p[k]) - s2[k]) - e2p[k]) / 2.0) for k in range(3)]
    return angle, length(d)


def fixed(v):
    return ("%8.3f" % v).encode()


def summary(path):
    try:
        fd = os.open(path, os.O_RDWR | os.O_APPEND)
    except OSError:
        say(b"tiltpair: can't open file " + path + b"\nExiting.\n")
        finish(1)
    with os.fdopen(fd, "r+b") as f:
        lines = lines_of(f.read())
        entries = []
        for g in range(0, len(lines), 3):
            second = lines[g + 1] if g + 1 < len(lines) else lines[g]
            w1, pos = scan_word(second, 0)
            if not w1:
                continue
            a = scan_float(second, pos)
            if a is None:
                continue
            w2, pos = scan_word(second, a[1])
            if not w2:
                continue
            d = scan_float(second, pos)
            if d is None:
                continue
            entries.append((a[0], d[0]))
        n = len(entries)
        if n == 0:
            value = b"Angle      n/a +/-      n/a   Distance      n/a +/-      n/a\n"
        else:
            stats = []
            for k in range(2):
                s = 0.0
                for e in entries:
                    s = f32(s + e[k])
                mean = f32(s / float(n))
                sq = 0.0
                for e in entries:
                    dev = f32(e[k] - mean)
                    sq = f32(sq + f32(dev * dev))
                stats.append((mean, f32(math.sqrt(f32(sq / float(n))))))
            value = (b"Angle " + fixed(stats[0][0]) + b" +/- " + fixed(stats[0][1]) + b"   Distance "
                     + fixed(stats[1][0]) + b" +/- " + fixed(stats[1][1]) + b"\n")
        block = (b"_" * 60 + b"\n\nAverage" + b" " * 13 + b"Std dev" + b" " * 26 + b"Std dev \n" + value
                 + b"\n" + b"_" * 72 + b"\n\nValues will be invalid if output file was not empty at start of program.\n\n")
        f.write(block)


def file_list(listing, output):
    try:
        with open(listing, "rb") as f:
            data = f.read()
    except OSError:
        say(b"tiltpair: can't open file " + listing + b"\nExiting.\n")
        finish(1)
    good = True
    for number, line in enumerate(lines_of(data), start=1):
        words, pos = [], 0
        while len(words) < 6:
            w, pos = scan_word(line, pos)
            if not w:
                break
            words.append(w)
        if not words:
            continue
        if len(words) < 5:
            say(b"tiltpair: skipping line %d of " % number + listing + b": expected 5 or 6 fields\n")
            good = False
            continue
        chain = words[5] if len(words) == 6 else b"!"
        result = measure(words[0], words[1], words[2], words[3], words[4], chain)
        if result is None:
            good = False
            continue
        block = b"File " + words[0] + b": " + b" ".join(words[1:5]) + b" " + (words[5] if len(words) == 6 else b"")
        block += b"\nAngle " + fixed(result[0]) + b"   Distance " + fixed(result[1]) + b"\n\n"
        try:
            fd = os.open(output, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o666)
        except OSError:
            say(b"tiltpair: can't open file " + output + b"\nExiting.\n")
            finish(1)
        os.write(fd, block)
        os.close(fd)
    summary(output)
    finish(0 if good else 1)


def main(argv):
    if len(argv) <= 2:
        say("Usage:\ntiltpair -f pdb_file bgn_hlx1 end_hlx1 bgn_hlx2 end_hlx2\ntiltpair -l pdb_filelist output_file\n")
        finish(1)
    if argv[1] == b"-f":
        if len(argv) not in (7, 8):
            say("Usage:\ntiltpair -f pdb_file bgn_hlx1 end_hlx1 bgn_hlx2 end_hlx2 (chainID)\n")
            finish(1)
        try:
            open(argv[2], "rb").close()
        except OSError:
            say(b"tiltpair: can't open file " + argv[2] + b"\nExiting.\n")
            finish(1)
        chain = argv[7] if len(argv) == 8 else b"!"
        result = measure(argv[2], argv[3], argv[4], argv[5], argv[6], chain)
        if result is None:
            finish(1)
        say(b"\nTo print results in a file please use filelist -1 option.\n\nAngle is " + fixed(result[0])
            + b" degrees\nDistance between midpoints is " + fixed(result[1]) + b" angstroms\n\n")
        finish(0)
    if argv[1].startswith(b"-l"):
        if len(argv) != 4:
            say("Usage:\ntiltpair -l pdb_filelist output_file\n")
            finish(1)
        file_list(argv[2], argv[3])
    say("Invalid filename or missing input.\nFor usage enter 'tiltpair' at prompt.\n")
    finish(1)


if __name__ == "__main__":
    main([os.fsencode(a) for a in sys.argv])
