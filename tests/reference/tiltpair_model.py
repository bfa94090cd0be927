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


FLT_MAX = 3.4028234663852886e38


def f32(x):
    try:
        return struct.unpack("f", struct.pack("f", x))[0]
    except OverflowError:
        # Beyond the largest float: it, or infinity from halfway to the next power on.
        return math.copysign(FLT_MAX if abs(x) < FLT_MAX + 2.0 ** 103 else math.inf, x)


def fdiv(a, b):
    """a / b as IEEE division does it, also for b == 0."""
    if b == 0.0:
        if a == 0.0 or math.isnan(a):
            return math.nan
        return math.copysign(math.inf, a) * math.copysign(1.0, b)
    return a / b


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


def written(word):
    """(chain or None, label) of a word: /C:L names residue L of chain C."""
    colon = word.find(b":", 1)
    if word.startswith(b"/") and colon >= 2:
        return word[1:colon], word[colon + 1:]
    return None, word


def selects(argument, chain):
    return b"!" in argument or (argument != b"" and argument == chain)


def read_structure(path, b1, e1, b2, e2, chains, table, idx, states, output):
    """The helix walk; idx = [last_slot_1, last_slot_2]; states[h] = [end, overlapped]
    with end one of never, open, end, limit, elsewhere."""
    try:
        with open(path, "rb") as f:
            if output is not None and os.fstat(f.fileno())[1:3] == output:
                return "output"
            data = f.read()
    except OSError:
        return "open"
    modres = set()
    slot = -1
    completed = None  # (label, chain) of the residue whose C atom last advanced the slot

    def helix_of(s):
        return None if s == -1 else 1 if s < 100 else 2

    def open_helix(h):
        nonlocal slot, completed
        current = helix_of(slot)
        if current is not None and current != h:
            states[current][1] = True
        states[h] = ["open", False]
        slot = 0 if h == 1 else 100
        completed = None

    for line in lines_of(data):
        if line.endswith(b"\r"):
            line = line[:-1]
        if b"ATOM" not in line[:6]:
            if not (line.startswith(b"HETATM") and len(line) >= 20 and line[17:20] in modres):
                if line.startswith(b"MODRES") and len(line) >= 15:
                    modres.add(line[12:15])
                continue
        name = line[12:16].ljust(4)
        kind = "N" if name.startswith(b" N ") else "CA" if name.startswith(b" CA ") else \
            "C" if name.startswith(b" C ") else None
        col22 = line[21:22] or b" "
        in1, in2 = selects(chains[0], col22), selects(chains[1], col22)
        if not (in1 or in2):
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
        if len(xyz) < 3 or not all(math.isfinite(v) for v in xyz):
            continue
        if kind == "N" and label == b1 and in1:
            open_helix(1)
        elif kind == "N" and label == b2 and in2:
            open_helix(2)
        if slot == -1 or kind is None or not (in1 if slot < 100 else in2):
            continue
        alternate = completed == (label, col22)
        table[slot - 1 if alternate else slot][kind] = xyz
        if kind != "C" or alternate:
            continue
        if (label == e1 and in1) or slot == 99:
            if states[1][0] != "never":
                states[1][0] = "elsewhere" if slot >= 100 else "end" if label == e1 and in1 else "limit"
            idx[0] = slot
            slot = -1
            completed = None
        elif (label == e2 and in2) or slot == 199:
            if states[2][0] != "never":
                states[2][0] = "elsewhere" if slot < 100 else "end" if label == e2 and in2 else "limit"
            idx[1] = slot
            break
        else:
            slot += 1
            completed = (label, col22)
    return None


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


def squared(v):
    return f32(f32(f32(v[0] * v[0]) + f32(v[1] * v[1])) + f32(v[2] * v[2]))


def length(v):
    sq = squared(v)
    return f32(math.sqrt(sq)) if sq >= 0 else math.nan


def axis(table, first, last):
    s, e = groups(table, first, last)
    return centroid(s), centroid(e)


def finite(*values):
    return all(math.isfinite(v) for v in values)


def two_chains(words, where):
    """The messages of helices whose labels name two chains; True if any."""
    found = False
    for number in (1, 2):
        a, b = written(words[2 * number - 2])[0], written(words[2 * number - 1])[0]
        if a is not None and b is not None and a != b:
            say(where + b"helix %d (" % number + words[2 * number - 2] + b" to " + words[2 * number - 1]
                + b") names two chains\n")
            found = True
    return found


def measure(path, w1, w2, w3, w4, chain, where=b"tiltpair: ", output=None):
    """The angle and the distance, None after the helix messages, or the
    string "open" or "output" for a file that cannot be read."""
    (c1, b1), (d1, e1), (c2, b2), (d2, e2) = written(w1), written(w2), written(w3), written(w4)
    chains = (c1 if c1 is not None else d1 if d1 is not None else chain,
              c2 if c2 is not None else d2 if d2 is not None else chain)
    table = [{"N": None, "CA": None, "C": None} for _ in range(200)]
    idx = [-1, -1]
    states = {1: ["never", False], 2: ["never", False]}
    failure = read_structure(path, b1, e1, b2, e2, chains, table, idx, states, output)
    if failure:
        return failure
    ok = True
    for number, first, last, b, e in ((1, 0, idx[0], w1, w2), (2, 100, idx[1], w3, w4)):
        head = where + b"helix %d (" % number + b + b" to " + e + b")"
        end, overlapped = states[number]
        if end == "never":
            before = number == 1 and states[2][0] in ("end", "limit")
            say(head + (b" not found before helix 2 in " if before else b" not found in ") + path + b"\n")
            ok = False
        elif overlapped:
            say(head + b" in " + path + b" overlaps helix %d\n" % (3 - number))
            ok = False
        elif end != "end":
            say(head + b" in " + path + b" does not end within 100 residues\n")
            ok = False
        elif last - first < 3:
            say(head + b" in " + path + b" has fewer than 4 residues\n")
            ok = False
        elif any(a is None for g in groups(table, first, last) for a in g):
            say(head + b" in " + path + b" lacks backbone atoms\n")
            ok = False
    if not ok:
        return None
    axes = [axis(table, 0, idx[0]), axis(table, 100, idx[1])]
    for number, (s, e), b, e_ in ((1, axes[0], w1, w2), (2, axes[1], w3, w4)):
        if length([f32(e[k] - s[k]) for k in range(3)]) == 0.0:
            say(where + b"helix %d (" % number + b + b" to " + e_ + b") in " + path + b" has an axis of zero length\n")
            ok = False
    if not ok:
        return None
    (s1, e1p), (s2, e2p) = axes
    v1 = [f32(e1p[k] - s1[k]) for k in range(3)]
    v2 = [f32(e2p[k] - s2[k]) for k in range(3)]
    sq1, sq2 = squared(v1), squared(v2)
    l1, l2 = f32(math.sqrt(sq1)) if sq1 >= 0 else math.nan, f32(math.sqrt(sq2)) if sq2 >= 0 else math.nan
    dot = f32(f32(f32(v1[0] * v2[0]) + f32(v1[1] * v2[1])) + f32(v1[2] * v2[2]))
    c = f32(fdiv(dot, f32(l1 * l2)))
    d = [f32(f32(f32(f32(s1[k] + e1p[k]) - s2[k]) - e2p[k]) / 2.0) for k in range(3)]
    sqd = squared(d)
    ok = finite(*s1, *e1p, *s2, *e2p, *v1, *v2, sq1, sq2, l1, l2, c, *d, sqd)
    if ok:
        angle = f32(math.acos(max(-1.0, min(1.0, c))) * 180.0 / 3.141592653589793)
        distance = f32(math.sqrt(sqd))
        ok = finite(angle, distance)
    if not ok:
        say(where + b"helix 1 (" + w1 + b" to " + w2 + b") and helix 2 (" + w3 + b" to " + w4 + b") in " + path
            + b" give no finite result\n")
        return None
    return angle, distance


def fixed(v):
    return ("%8.3f" % v).encode()


def summary(path):
    try:
        fd = os.open(path, os.O_RDWR | os.O_APPEND | os.O_CREAT, 0o666)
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
                    s += e[k]
                mean = s / n
                sq = 0.0
                for e in entries:
                    dev = e[k] - mean
                    sq += dev * dev
                stats.append((mean, math.sqrt(sq / n)))
            value = (b"Angle " + fixed(stats[0][0]) + b" +/- " + fixed(stats[0][1]) + b"   Distance "
                     + fixed(stats[1][0]) + b" +/- " + fixed(stats[1][1]) + b"\n")
        block = (b"_" * 60 + b"\n\nAverage" + b" " * 13 + b"Std dev" + b" " * 26 + b"Std dev \n" + value
                 + b"\n" + b"_" * 72 + b"\n\nValues will be invalid if output file was not empty at start of program.\n\n")
        f.write(block)


def key_of(path):
    try:
        return os.stat(path)[1:3]
    except OSError:
        return None


def output_is_input(output):
    say(b"tiltpair: output file " + output + b" is an input of this run\nExiting.\n")
    finish(1)


def file_list(listing, output):
    try:
        with open(listing, "rb") as f:
            data = f.read()
    except OSError:
        say(b"tiltpair: can't open file " + listing + b"\nExiting.\n")
        finish(1)
    if key_of(output) is not None and key_of(output) == key_of(listing):
        output_is_input(output)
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
        where = b"tiltpair: " + listing + b":%d: " % number
        if two_chains(words[1:5], where):
            good = False
            continue
        result = measure(words[0], words[1], words[2], words[3], words[4], chain, where, key_of(output))
        if result == "open":
            say(b"tiltpair: can't open file " + words[0] + b"\nor input filelist may be formatted incorrectly.\nExiting.\n")
            finish(1)
        if result == "output":
            output_is_input(output)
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
        if two_chains(argv[3:7], b"tiltpair: "):
            finish(1)
        result = measure(argv[2], argv[3], argv[4], argv[5], argv[6], chain)
        if result is None or isinstance(result, str):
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
