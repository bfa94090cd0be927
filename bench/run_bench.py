#!/usr/bin/env python3
"""Measures tiltpair against the targets for large structures and long lists.

Makes the data (once; kept in the work folder), warms the page cache, runs
each target's pair of commands side by side several times and prints, per
target, the median ratio of the two times, and the peak resident memory of
tiltpair (from /usr/bin/time -v).

    bench/run_bench.py [--tiltpair build/tiltpair] [--work /tmp/tiltpair-bench]
                       [--runs 7] [--big-mb 500]

Targets:
  1. tiltpair -f on a >= 500 MB file, helices at its end: at most 2x wc -l
  2. -l with every helix pair (5,050 entries) of a 2 MB file: at most 30x
     one tiltpair -f on that file
  3. peak memory at most the largest structure file + 64 MB
  4. summary of 1,000,000 result blocks (empty list): at most 10x wc -l
  5. tiltpair -f on a 500 MB mmCIF file, helices at its end: at most 2x wc -l
  6. tiltpair -f on the gzipped 500 MB PDB file: at most 1.0x gzip -dc
  7. peak memory of -f on any of these: at most 64 MB
  8. one list over 2,000 distinct .cif.gz entries of archive-like size
     (150-600 kB, 10-20 helices, every same-chain pair from tiltpair-pairs):
     at most 1.5x zcat of the same files

    --only pdb|archive runs targets 1-4 or 5-8 alone.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def timed(command, prepare=None):
    if prepare:
        prepare()
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def peak_kb(command, prepare=None):
    if prepare:
        prepare()
    done = subprocess.run(["/usr/bin/time", "-v"] + command, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    for line in done.stderr.splitlines():
        if "Maximum resident set size" in line:
            return int(line.split(":")[1])
    return None


def warm(path):
    with open(path, "rb") as f:
        while f.read(1 << 24):
            pass


def compare(name, limit, ours, reference, runs, prepare=None):
    """Runs the pair `runs` times, interleaved; prints the median ratio."""
    ratios, mine, theirs = [], [], []
    timed(ours, prepare)
    timed(reference)
    for _ in range(runs):
        t_ref = timed(reference)
        t_ours = timed(ours, prepare)
        ratios.append(t_ours / t_ref)
        mine.append(t_ours)
        theirs.append(t_ref)
    ratio = statistics.median(ratios)
    verdict = "ok" if ratio <= limit else "OVER"
    print(f"{name}: median ratio {ratio:.2f} (limit {limit:g}, {verdict}); "
          f"tiltpair {statistics.median(mine):.4f} s, reference {statistics.median(theirs):.4f} s, "
          f"{runs} runs", flush=True)
    return ratio


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tiltpair", default=os.path.join(HERE, "..", "build", "tiltpair"))
    parser.add_argument("--work", default="/tmp/tiltpair-bench")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--big-mb", type=int, default=500)
    parser.add_argument("--entries", type=int, default=2000)
    parser.add_argument("--only", choices=["pdb", "archive"])
    args = parser.parse_args()
    tiltpair = os.path.abspath(args.tiltpair)
    os.makedirs(args.work, exist_ok=True)
    os.chdir(args.work)

    generator = os.path.join(args.work, "make_structure")
    if not os.path.exists(generator):
        subprocess.run(["c++", "-O2", "-std=c++20", os.path.join(HERE, "make_structure.cpp"), "-o", generator],
                       check=True)
    big = f"big{args.big_mb}.pdb"
    if not os.path.exists(big):
        subprocess.run([generator, "big", big, str(args.big_mb)], check=True)
    if not os.path.exists("mid.pdb"):
        subprocess.run([generator, "helices", "mid.pdb", "101", "mid_list.txt"], check=True)
    if not os.path.exists("million.txt"):
        subprocess.run([generator, "results", "million.txt", "1000000"], check=True)
    with open("empty_list.txt", "w"):
        pass
    # A file read within a second of its last change is read again at the
    # next entry; the data must be older than that, as files being analysed are.
    time.sleep(1.1)
    for path in (big, "mid.pdb", "mid_list.txt", "million.txt"):
        warm(path)

    if args.only != "pdb":
        archive_targets(args, tiltpair, generator, big)
    if args.only == "archive":
        return 0

    big_mb = os.path.getsize(big) / 1e6
    print(f"data: {big} {big_mb:.0f} MB; mid.pdb {os.path.getsize('mid.pdb') / 1e6:.1f} MB with "
          f"{sum(1 for _ in open('mid_list.txt'))} list entries; million.txt "
          f"{os.path.getsize('million.txt') / 1e6:.0f} MB")

    read_big = [tiltpair, "-f", big, "9501", "9520", "9531", "9550", "A"]
    compare("target 1, reading (tiltpair -f / wc -l)", 2, read_big, ["wc", "-l", big], args.runs)

    one_entry = [tiltpair, "-f", "mid.pdb", "1", "12", "52", "63", "A"]
    list_run = [tiltpair, "-l", "mid_list.txt", "list_results.txt"]
    fresh_results = lambda: os.path.exists("list_results.txt") and os.remove("list_results.txt")
    compare("target 2, list of every helix pair (tiltpair -l / tiltpair -f)", 30, list_run, one_entry,
            args.runs, fresh_results)

    copy_results = lambda: shutil.copyfile("million.txt", "summary_results.txt")
    summary_run = [tiltpair, "-l", "empty_list.txt", "summary_results.txt"]
    copy_results()
    warm("summary_results.txt")
    compare("target 4, summary of 1,000,000 blocks (tiltpair -l / wc -l)", 10, summary_run,
            ["wc", "-l", "summary_results.txt"], args.runs, copy_results)

    if not os.path.exists("/usr/bin/time"):
        print("target 3, memory: /usr/bin/time is missing (Debian package time)")
        return 0
    limit_kb = (os.path.getsize(big) + 64 * 1000 * 1000) // 1000
    for name, command, prepare in (("tiltpair -f on the big file", read_big, None),
                                   ("tiltpair -l, every helix pair", list_run, fresh_results),
                                   ("tiltpair -l, big file 200 times",
                                    [tiltpair, "-l", "big_list.txt", "big_results.txt"], None),
                                   ("summary of 1,000,000 blocks", summary_run, copy_results)):
        if "big_list" in command[2]:
            with open("big_list.txt", "w") as f:
                f.write(f"{big} 9501 9520 9531 9550 A\n" * 200)
        kb = peak_kb(command, prepare)
        verdict = "ok" if kb is not None and kb <= limit_kb else "OVER"
        print(f"target 3, memory, {name}: peak {kb / 1000:.1f} MB "
              f"(limit {limit_kb / 1000:.0f} MB = largest structure + 64 MB, {verdict})", flush=True)
    return 0


def archive_targets(args, tiltpair, generator, big):
    """Targets 5 to 8: the formats in which the archive ships structures."""
    import gzip
    import random

    big_cif = f"big{args.big_mb}.cif"
    if not os.path.exists(big_cif):
        subprocess.run([generator, "bigcif", big_cif, str(args.big_mb)], check=True)
    big_gz = big + ".gz"
    if not os.path.exists(big_gz):
        subprocess.run(f"gzip -6 -c {big} > {big_gz}", shell=True, check=True)
    entries = os.path.join("archive", f"{args.entries}")
    entry_list = os.path.join(entries, "pairs.txt")
    if not os.path.exists(entry_list):
        os.makedirs(entries, exist_ok=True)
        rng = random.Random(1)
        paths = []
        for i in range(args.entries):
            # 150-600 kB: about 100 bytes an atom, 5 atoms a residue.
            residues = rng.randint(300, 1200)
            plain = os.path.join(entries, f"e{i:04d}.cif")
            subprocess.run([generator, "entry", plain, str(residues), str(rng.randint(10, 20))], check=True)
            with open(plain, "rb") as f, gzip.open(plain + ".gz", "wb", compresslevel=6) as out:
                out.write(f.read())
            os.remove(plain)
            paths.append(plain + ".gz")
        with open(entry_list, "w") as f:
            subprocess.run([os.path.join(os.path.dirname(tiltpair), "tiltpair-pairs")] + paths, stdout=f,
                           check=True)
    time.sleep(1.1)
    gz_files = sorted(os.path.join(entries, name) for name in os.listdir(entries) if name.endswith(".gz"))
    for path in [big_cif, big_gz] + gz_files:
        warm(path)
    plain_mb = sum(os.path.getsize(p) for p in gz_files) / 1e6
    print(f"data: {big_cif} {os.path.getsize(big_cif) / 1e6:.0f} MB; {big_gz} "
          f"{os.path.getsize(big_gz) / 1e6:.0f} MB; {len(gz_files)} .cif.gz entries, {plain_mb:.0f} MB "
          f"compressed, {sum(1 for _ in open(entry_list))} list entries", flush=True)

    read_cif = [tiltpair, "-f", big_cif, "9501", "9520", "9531", "9550", "A"]
    compare("target 5, reading mmCIF (tiltpair -f / wc -l)", 2, read_cif, ["wc", "-l", big_cif], args.runs)
    read_gz = [tiltpair, "-f", big_gz, "9501", "9520", "9531", "9550", "A"]
    compare("target 6, reading gzipped PDB (tiltpair -f / gzip -dc)", 1.0, read_gz, ["gzip", "-dc", big_gz],
            max(3, args.runs // 2))
    results = os.path.join(entries, "results.txt")
    fresh = lambda: os.path.exists(results) and os.remove(results)
    compare("target 8, list over the .cif.gz entries (tiltpair -l / zcat)", 1.5,
            [tiltpair, "-l", entry_list, results], ["zcat"] + gz_files, max(3, args.runs // 2), fresh)
    if os.path.exists("/usr/bin/time"):
        for name, command, prepare in (("-f on the mmCIF file", read_cif, None),
                                       ("-f on the gzipped PDB file", read_gz, None),
                                       ("-l over the .cif.gz entries", [tiltpair, "-l", entry_list, results], fresh)):
            kb = peak_kb(command, prepare)
            verdict = "ok" if kb is not None and kb <= 64000 else "OVER"
            print(f"target 7, memory, {name}: peak {kb / 1000:.1f} MB (limit 64 MB, {verdict})", flush=True)


if __name__ == "__main__":
    sys.exit(main())
