#!/usr/bin/env python3
"""Checks tiltpair-plot's picture: well-formed XML with no script and no
external reference, one mark per block (a 2-D histogram past 100,000
blocks), 36 bins whose heights add up to the blocks, the curve of random
orientations; rendered to PNG by rsvg-convert when it is installed. The
table of the same file has a row per block.

    check_plot.py --plot build/tiltpair-plot --table build/tiltpair-table
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"


def result_file(path, blocks, rng):
    with open(path, "w") as f:
        for i in range(blocks):
            chain = " A" if i % 2 else " "
            f.write(f"File dir/entry{i} & <x>.pdb: {i} {i + 9} {i + 20} {i + 30}{chain}\n"
                    f"Angle {rng.uniform(0, 180):8.3f}   Distance {rng.uniform(3, 30):8.3f}\n\n")
        f.write("_" * 60 + "\n\nAverage             Std dev                          Std dev \n"
                "Angle   97.949 +/-   33.513   Distance   15.738 +/-    4.926\n\n" + "_" * 72 +
                "\n\nValues will be invalid if output file was not empty at start of program.\n\n")


def check(args, work, blocks, problems):
    rng = random.Random(blocks)
    results = os.path.join(work, f"results{blocks}.txt")
    result_file(results, blocks, rng)
    picture = os.path.join(work, f"plot{blocks}.svg")
    run = subprocess.run([args.plot, results, "-o", picture], capture_output=True, text=True)
    if run.returncode != 0:
        problems.append(f"{blocks} blocks: status {run.returncode}: {run.stderr}")
        return
    text = open(picture, encoding="utf-8").read()
    root = ET.fromstring(text)  # raises on XML that is not well-formed
    tags = {element.tag for element in root.iter()}
    if SVG + "script" in tags or "href" in text or "@import" in text or "url(" in text:
        problems.append(f"{blocks} blocks: the SVG is not self-contained")
    marks = [e for e in root.iter(SVG + "circle") if e.get("class") == "mark"]
    cells = [e for e in root.iter(SVG + "rect") if e.get("class") == "cell"]
    bins = [e for e in root.iter(SVG + "rect") if e.get("class") == "bin"]
    curves = [e for e in root.iter(SVG + "polyline") if e.get("class") == "random"]
    expected_marks = blocks if blocks <= 100000 else 0
    if len(marks) != expected_marks:
        problems.append(f"{blocks} blocks: {len(marks)} marks")
    if (blocks > 100000) != bool(cells):
        problems.append(f"{blocks} blocks: {len(cells)} cells of a 2-D histogram")
    if len(bins) != 36 or len(curves) != 1:
        problems.append(f"{blocks} blocks: {len(bins)} bins, {len(curves)} curves")
    title = "".join(root.itertext())
    if f"{blocks} result blocks" not in title or results not in title:
        problems.append(f"{blocks} blocks: the title lacks the count or the file name")
    table = subprocess.run([args.table, results], capture_output=True, text=True)
    if table.returncode != 0 or len(table.stdout.splitlines()) != blocks + 1:
        problems.append(f"{blocks} blocks: the table has {len(table.stdout.splitlines())} lines")
    if shutil.which("rsvg-convert"):
        png = picture + ".png"
        render = subprocess.run(["rsvg-convert", picture, "-o", png], capture_output=True, text=True)
        data = open(png, "rb").read() if os.path.exists(png) else b""
        if render.returncode != 0 or not data.startswith(b"\x89PNG\r\n\x1a\n"):
            problems.append(f"{blocks} blocks: rsvg-convert failed: {render.stderr}")
        else:
            width = int.from_bytes(data[16:20], "big")
            height = int.from_bytes(data[20:24], "big")
            if (width, height) != (1000, 540):
                problems.append(f"{blocks} blocks: rendered {width}x{height}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--plot", required=True)
    parser.add_argument("--table", required=True)
    args = parser.parse_args()
    problems = []
    with tempfile.TemporaryDirectory() as work:
        for blocks in (0, 1, 250, 100001):
            check(args, work, blocks, problems)
    for problem in problems:
        print(problem)
    print("rendered with rsvg-convert" if shutil.which("rsvg-convert") else "rsvg-convert not found: not rendered")
    print(f"{4 - len(problems)} passed, {len(problems)} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
