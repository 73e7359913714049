#!/usr/bin/env python3
"""Turns the hyperfine results of bench/run.sh into a table and a chart.

Arguments: the folder of the JSON files, the bench folder, whether to write
bench/README.md and bench/results.png (1 or 0), peak memory on the big and on the
small file in KiB, the date, the machine and the commit, and the peak memory of -D on
10 million distinct lines with its bound, in KiB.
"""
import json
import os
import statistics
import subprocess
import sys

work, bench, write, big_kib, small_kib, day, machine, commit = sys.argv[1:9]
distinct_kib, distinct_bound_kib = sys.argv[9:11]

# (job, its name in the chart, JSON file, ours, theirs, target)
ROWS = [
    ("count only, against wc -l", "count/wc", "count", "quibra", "wc", 0.85),
    ("count only, against dd bs=128K", "count/dd", "count", "quibra", "dd", 1.12),
    ("dd, the floor, against wc -l", "dd/wc", "count", "dd", "wc", None),
    ("-W, nothing reported, against our count", "-W/count", "first", "W", "quibra", 1.1),
    ("-C, a few % reported, against our count", "-C/count", "first", "C", "quibra", 1.4),
    ("-@C on the CP866 copy, against our count", "-@C/count", "dos", "@C", "quibra", 1.4),
    ("-8C on the UTF-8 copy, against our count", "-8C/count", "utf8", "8C", "quibra", 1.8),
    ("-8W on the UTF-8 copy, against our count", "-8W/count", "utf8", "8W", "quibra", 1.1),
    ("-8V on the UTF-8 copy, against our count", "-8V/count", "utf8", "8V", "quibra", 1.3),
    ("-8X on the UTF-8 copy, against our count", "-8X/count", "utf8", "8X", "quibra", 1.8),
    ("-V, against our count", "-V/count", "faults", "V", "quibra", 1.3),
    ("-T, against our count", "-T/count", "faults", "T", "quibra", 1.15),
    ("-Z, against our count", "-Z/count", "faults", "Z", "quibra", 1.15),
    ("-K, against our count", "-K/count", "faults", "K", "quibra", 1.15),
    ("-N on an LF file, against our count", "-N/count", "faults", "N", "quibra", 1.15),
    ("-X, against our count", "-X/count", "faults", "X", "quibra", 1.5),
    ("-x, against our count", "-x/count", "faults", "x", "quibra", 1.5),
    ("-B, against our count", "-B/count", "faults", "B", "quibra", 1.05),
    ("-F, against our count", "-F/count", "whole", "F", "quibra", 1.15),
    ("-I on an LF file, against our count", "-I/count", "whole", "I", "quibra", 1.15),
    ("-D, against -e (on the real list every line after its first copy repeats)", "-D/-e",
     "whole", "D", "e", 1.2),
    ("-C, against ripgrep", "-C/rg", "rg", "C", "rg", 0.10),
    ("-e, every line reported, against mawk", "-e/mawk", "every", "e", "mawk", 0.04),
    ("-e --format=lines, against -e", "lines/-e", "formats", "lines", "e", 1.3),
    ("-e --format=json, against -e", "json/-e", "formats", "json", "e", 1.3),
    ("-e --format=github, against -e", "github/-e", "formats", "github", "e", 1.3),
    ("-MS, against grep -n -e @ (to a pipe)", "-MS/grep", "markers", "MS", "grep", 0.25),
    ("-W into a pipe, against our count into a pipe", "-W/count pipe", "pipe", "W", "quibra", 1.1),
    ("-C into a pipe, against our count into a pipe", "-C/count pipe", "pipe", "C", "quibra", 1.4),
]


def medians(name):
    with open(os.path.join(work, name)) as handle:
        return {r["command"]: statistics.median(r["times"]) for r in json.load(handle)["results"]}


def ratios():
    found = []
    for dictionary in ("generated", "real"):
        for job, short, name, ours, theirs, target in ROWS:
            times = medians(f"{dictionary}-{name}.json")
            found.append((dictionary, job, f"{short} ({dictionary})", times[ours], times[theirs],
                          target))
    times = medians("distinct.json")
    found.append(("10M distinct", "-D, against LC_ALL=C sort | uniq -d", "-D/sort (distinct)",
                  times["D"], times["sort"], 0.25))
    found.append(("10M distinct", "-D, against our count", "-D/count (distinct)",
                  times["D"], times["quibra"], 4.0))
    # The hunspell dictionaries, G and P against --dic's count, and their affix files.
    names = os.path.join(work, "hunspell.txt")
    if os.path.exists(names):
        with open(names) as handle:
            for name in handle.read().split():
                times = medians(f"hunspell-{name}.json")
                found.append((name, "--dic -GP, against --dic", f"-GP/--dic ({name})",
                              times["GP"], times["dic"], 1.2))
        times = medians("affix.json")
        found.append(("every .aff", "--aff, against reading them twice", "--aff/cat twice",
                      times["aff"], times["cat"], 1.0))
    times = medians("many.json")
    found.append(("20,000 files", "-C over 20,000 files of 1 KB, against wc -l",
                  "20,000 files/wc", times["C"], times["wc"], 0.4))
    return found


def table(found):
    lines = ["| dictionary | job | ours (s) | against (s) | ratio | target | met |",
             "|---|---|---|---|---|---|---|"]
    def seconds(value):  # the rows of a few milliseconds keep four figures
        return f"{value:.3f}" if value >= 0.1 else f"{value:.5f}"

    for dictionary, job, _, ours, theirs, target in found:
        ratio = ours / theirs
        met = "" if target is None else ("yes" if ratio <= target else "NO")
        shown = "" if target is None else f"<= {target}"
        lines.append(f"| {dictionary} | {job} | {seconds(ours)} | {seconds(theirs)} | {ratio:.3f} "
                     f"| {shown} | {met} |")
    paths = os.path.join(work, "paths.json")
    if os.path.exists(paths):
        # Every scan path that this processor runs, on the real list: the same bytes, in
        # their own time.
        times = medians("paths.json")
        lines.append("")
        lines.append("| scan path | -C (s) | -X (s) |")
        lines.append("|---|---|---|")
        names = []  # in the order of the runs, each path once
        for command in times:
            if command.split()[0] not in names:
                names.append(command.split()[0])
        for name in names:
            lines.append(f"| {name} | {times[name + ' C']:.3f} | {times[name + ' X']:.3f} |")
    big, small = int(big_kib), int(small_kib)
    fits = big <= 4096 and small <= 4096 and abs(big - small) <= 256
    lines.append("")
    lines.append(f"Peak memory: {big} KiB on the 590 MB word list, {small} KiB on a 1 KB file "
                 f"(target: at most 4096 KiB, at most 256 KiB apart): {'yes' if fits else 'NO'}.")
    kept, bound = int(distinct_kib), int(distinct_bound_kib)
    lines.append(f"Peak memory of -D on 10 million distinct lines: {kept} KiB (target: at most "
                 f"the file's size, 32 bytes a line and 4 MiB, {bound} KiB): "
                 f"{'yes' if kept <= bound else 'NO'}.")
    sweep = os.path.join(work, "sweep.txt")
    if os.path.exists(sweep):
        lines.append("")
        lines.append("| -D, distinct lines | file (bytes) | peak (KiB) | bound (KiB) | met |")
        lines.append("|---|---|---|---|---|")
        with open(sweep) as handle:
            for row in handle:
                count, size, peak_kib, bound_kib = (int(field) for field in row.split())
                lines.append(f"| {count:,} | {size:,} | {peak_kib:,} | {bound_kib:,} | "
                             f"{'yes' if peak_kib <= bound_kib else 'NO'} |")
    build = os.path.join(work, "build.txt")
    if os.path.exists(build):
        with open(build) as handle:
            size, seconds = handle.read().split()
        size, seconds = int(size), float(seconds)
        lines.append("")
        lines.append(f"Stripped binary: {size / 1e6:.2f} MB (target: at most 1.2 MB): "
                     f"{'yes' if size <= 1.2e6 else 'NO'}. A clean Release build: "
                     f"{seconds:.0f} CPU-seconds (target: at most 60): "
                     f"{'yes' if seconds <= 60 else 'NO'}.")
    return "\n".join(lines)


def chart(found, path):
    data = os.path.join(work, "chart.dat")
    with open(data, "w") as handle:
        for index, (_, _, label, ours, theirs, target) in enumerate(found):
            handle.write(f'{index} "{label}" {ours / theirs:.4f} {target or 0}\n')
    script = f"""
set terminal pngcairo size 1100,900 font ",10" noenhanced
set output "{path}"
set title "quibra.com: ratios of medians ({day}, commit {commit})"
set style data histograms
set style fill solid 0.8
set boxwidth 0.4
set yrange [0:*]
set ylabel "ratio (lower is faster)"
set xtics rotate by -35 left
set bmargin 8
set key top left
plot "{data}" using 1:3:xtic(2) with boxes title "measured", \\
     "" using ($1):($4 > 0 ? $4 : 1/0) with points pt 7 ps 1.2 title "target"
"""
    subprocess.run(["gnuplot"], input=script.encode(), check=True)


found = ratios()
text = table(found)
print()
print(text)
if write == "1":
    chart(found, os.path.join(bench, "results.png"))
    readme = os.path.join(bench, "README.md")
    with open(readme) as handle:
        content = handle.read()
    start, end = "<!-- results -->", "<!-- /results -->"
    before, rest = content.split(start, 1)
    after = rest.split(end, 1)[1]
    block = (f"{start}\nMeasured on {day}, at commit {commit}, on {machine}.\n\n{text}\n\n"
             f"![ratios and targets](results.png)\n{end}")
    with open(readme, "w") as handle:
        handle.write(before + block + after)
