#!/usr/bin/env python3
"""Runs tiltpair and the independent model on generated structures and list
files and reports every case where standard output, exit status or the
result file differ.

    differential.py --binary build/tiltpair [--cases 300] [--seed 1]
"""
import argparse
import math
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MODEL = os.path.join(HERE, "tiltpair_model.py")
NAMES = [" N  ", " CA ", " C  ", " O  ", " CB "]


def coordinate(rng):
    value = rng.uniform(-99.0, 99.0)
    kind = rng.random()
    if kind < 0.97:
        return f"{value:8.3f}"
    return rng.choice(["   1e1  ", " -0.5e-1", "  +2.250", "  nan   ", "    abc ", "12.5.6  ",
                       "-100.123", "        ", "     inf", "    1e39", "   -INF ", " 3e38   "])


def record(rng, serial, name, chain, label, x, y, z, altloc=" ", residue="ALA"):
    number, icode = (label[:-1], label[-1]) if label[-1].isalpha() else (label, " ")
    record_name = "HETATM" if residue == "MSE" else "ATOM  "
    if rng.random() < 0.02:
        record_name = rng.choice(["HETATM", " ATOM ", "ATOMS "])
    line = (f"{record_name}{serial % 100000:5d} {name}{altloc}{residue} {chain}{int(number):4d}{icode}   "
            f"{x}{y}{z}  1.00 20.00           {name.strip()[0]}  ")
    cut = rng.random()
    if cut < 0.03:
        line = line[:rng.randint(0, 60)]
    elif cut < 0.08:
        line = line[:54]
    return line


def structure(rng):
    lines = ["HEADER    GENERATED"]
    # Selenomethionine as HETATM records, declared by MODRES (or not).
    modified = rng.random() < 0.3
    if modified and rng.random() < 0.8:
        lines.append("MODRES 1ABC MSE A   12  MET  MODIFIED RESIDUE")
    serial = 1
    chains = rng.sample("ABC ", rng.randint(1, 3))
    for chain in chains:
        start = rng.randint(-3, 40)
        turn = rng.uniform(80, 120)
        origin = [rng.uniform(-30, 30) for _ in range(3)]
        direction = [rng.uniform(-1, 1) for _ in range(3)]
        for index in range(rng.randint(5, 60)):
            number = start + index
            labels = [str(number)]
            if rng.random() < 0.05:
                labels.append(f"{number}A")
            for label in labels:
                residue = "MSE" if modified and rng.random() < 0.1 else "ALA"
                shape = rng.random()
                # Alternate locations A and B: as two blocks, or atom by atom.
                if shape < 0.04:
                    atoms = [(name, alt) for alt in "AB" for name in NAMES]
                elif shape < 0.08:
                    atoms = [(name, alt) for name in NAMES for alt in "AB"]
                else:
                    atoms = [(name, " ") for name in NAMES]
                for name, alt in atoms:
                    if rng.random() < 0.01:
                        continue
                    a = math.radians(turn * index + NAMES.index(name) * 30 + (7 if alt == "B" else 0))
                    p = [origin[k] + 1.5 * index * direction[k] for k in range(3)]
                    x = coordinate(rng) if rng.random() < 0.02 else f"{p[0] + 2.3 * math.cos(a):8.3f}"
                    y = coordinate(rng) if rng.random() < 0.02 else f"{p[1] + 2.3 * math.sin(a):8.3f}"
                    z = coordinate(rng) if rng.random() < 0.02 else f"{p[2]:8.3f}"
                    lines.append(record(rng, serial, name, chain, label, x, y, z, alt, residue))
                    serial += 1
        lines.append(rng.choice(["TER", "TER   ", "TER                 "]))
    lines.append("END")
    ending = "\r\n" if rng.random() < 0.2 else "\n"
    text = ending.join(lines) + (ending if rng.random() < 0.9 else "")
    order = {}
    for l in lines:
        if l.startswith("ATOM") and len(l) > 26:
            labels = order.setdefault(l[21], [])
            if l[22:27].strip() not in labels:
                labels.append(l[22:27].strip())
    return text, order, chains


def request(rng, order, chains):
    """Four labels and maybe a chain: mostly two helices of one chain in
    file order, sometimes anything."""
    chain = rng.choice(sorted(order))
    labels = order[chain]
    if len(labels) >= 10 and rng.random() < 0.8:
        cuts = sorted(rng.sample(range(len(labels)), 4))
        roll = rng.random()
        if roll < 0.6:
            first = rng.randint(0, len(labels) - 10)
            cuts = [first, first + rng.randint(3, 4), first + 5, first + rng.randint(8, 9)]
        elif roll < 0.7:
            # Overlapping helices.
            first = rng.randint(0, len(labels) - 10)
            cuts = [first, first + rng.randint(5, 8), first + rng.randint(2, 4), first + 9]
        words = [labels[i] for i in cuts]
        if rng.random() < 0.1:
            words = words[2:] + words[:2]
    else:
        every = [l for ls in order.values() for l in ls]
        words = [rng.choice(every) for _ in range(4)]
    if rng.random() < 0.05:
        words[rng.randint(0, 3)] = rng.choice(["999", "1A", "x", "0"])
    if rng.random() < 0.25:
        return chain_qualified(rng, order, words)
    roll = rng.random()
    if roll < 0.4 or chain == " ":
        return words
    if roll < 0.9:
        return words + [chain]
    return words + [rng.choice(["!", "A!", "AB", "Z"])]


def chain_qualified(rng, order, words):
    """Labels written /C:L: the helices of two chains, the same chain for
    both, a chain named for one label only, two chains for one helix, "!"."""
    named = [c for c in sorted(order) if c != " " and len(order[c]) >= 5]
    if not named:
        return words
    c1, c2 = rng.choice(named), rng.choice(named)
    def helix(chain):
        labels = order[chain]
        first = rng.randint(0, len(labels) - 5)
        return labels[first], labels[min(len(labels) - 1, first + rng.randint(3, 8))]
    (b1, e1), (b2, e2) = helix(c1), helix(c2)
    if rng.random() < 0.3:
        b2, e2 = b1, e1  # the same labels, in another chain
    q = lambda c, l: f"/{c}:{l}"
    roll = rng.random()
    if roll < 0.5:
        out = [q(c1, b1), q(c1, e1), q(c2, b2), q(c2, e2)]
    elif roll < 0.7:
        out = [q(c1, b1), e1, b2, q(c2, e2)]
    elif roll < 0.8:
        out = [q(c1, b1), q(rng.choice(named + ["Z"]), e1), q(c2, b2), q(c2, e2)]
    elif roll < 0.9:
        out = [q("!", b1), e1, q(c2, b2), e2]
    else:
        out = [b1, e1, q(c2, b2), q(c2, e2)]
    return out + ([rng.choice(named + ["!"])] if rng.random() < 0.4 else [])


def run(command, cwd):
    done = subprocess.run(command, cwd=cwd, capture_output=True)
    return done.stdout, done.returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--cases", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    binary = os.path.abspath(args.binary)
    failures = 0
    outcomes = {}
    with tempfile.TemporaryDirectory() as work:
        files = []
        for i in range(max(3, args.cases // 10)):
            text, order, chains = structure(rng)
            name = f"s{i}.pdb"
            with open(os.path.join(work, name), "w", newline="") as f:
                f.write(text)
            files.append((name, order, chains))
        entries = []
        for case in range(args.cases):
            name, order, chains = rng.choice(files)
            words = [name] + request(rng, order, chains)
            entries.append(words)
            mine = run([binary, "-f"] + words, work)
            key = next((k for k in ("not found", "overlaps", "does not end", "fewer", "lacks", "zero", "finite",
                                    "two chains", "can't") if k.encode() in mine[0]),
                       "report" if mine[1] == 0 else "other")
            outcomes[key] = outcomes.get(key, 0) + 1
            model = run([sys.executable, MODEL, "-f"] + words, work)
            if mine != model:
                failures += 1
                print("DIFFERS: tiltpair -f", " ".join(words))
                print("  tiltpair:", mine)
                print("  model:   ", model)
        # One list run over every entry, with skipped and blank lines mixed in.
        list_lines = []
        for words in entries:
            roll = rng.random()
            if roll < 0.05:
                list_lines.append(" ".join(words[:rng.randint(1, 4)]))
            elif roll < 0.08:
                list_lines.append("   ")
            list_lines.append("\t".join(words) + (" extra" if rng.random() < 0.05 else ""))
        with open(os.path.join(work, "list.txt"), "w") as f:
            f.write("\n".join(list_lines) + "\n")
        seed = "File old: 1 2 3 4 \nAngle   10.000   Distance    6.000\n\n"
        for who in ("mine", "model"):
            with open(os.path.join(work, who + ".txt"), "w") as f:
                f.write(seed)
        mine = run([binary, "-l", "list.txt", "mine.txt"], work)
        model = run([sys.executable, MODEL, "-l", "list.txt", "model.txt"], work)
        mine_file = open(os.path.join(work, "mine.txt"), "rb").read()
        model_file = open(os.path.join(work, "model.txt"), "rb").read()
        if mine != model or mine_file != model_file:
            failures += 1
            print("DIFFERS: list run")
            print("  stdout/status equal:", mine == model, " result files equal:", mine_file == model_file)
    print("outcomes:", outcomes)
    print(f"{args.cases} cases and one list run: {failures} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
