#!/usr/bin/env python3
"""Turns the hyperfine results of bench/run.sh into a table and a chart.

Arguments: the folder of the JSON files, the bench folder, whether to write
bench/README.md and bench/results.png (1 or 0), peak memory on the big and on the
small file in KiB, the date, the machine and the commit, the peak memory of -D on 10
million distinct lines with its bound, in KiB, and the pairs of runs of each row.
"""
import json
import os
import statistics
import subprocess
import sys

work, bench, write, big_kib, small_kib, day, machine, commit = sys.argv[1:9]
distinct_kib, distinct_bound_kib, pairs = sys.argv[9:12]
GROUPS = {"sparse": "sparse, against our count", "dense": "dense, against -e",
          "peer": "peers"}


def rows():
    """bench/rows.txt: (group, job, target or None) of each row, in order."""
    found = []
    with open(os.path.join(bench, "rows.txt")) as handle:
        for line in handle:
            if line.startswith("#") or not line.strip():
                continue
            group, job, target = (field.strip() for field in line.split("|")[:3])
            found.append((group, job, None if target == "-" else float(target)))
    return found


def medians(name):
    with open(os.path.join(work, name)) as handle:
        return {r["command"]: statistics.median(r["times"]) for r in json.load(handle)["results"]}


def paired(index):
    """The row's median times over its pairs, the median of the pairs' ratios, and the
    least and the greatest of those ratios; pair 0 warmed up."""
    ours, against, ratios = [], [], []
    for pair in range(1, int(pairs) + 1):
        times = medians(f"row-{index}.{pair}.json")
        ours.append(times["ours"])
        against.append(times["against"])
        ratios.append(times["ours"] / times["against"])
    return (statistics.median(ours), statistics.median(against), statistics.median(ratios),
            min(ratios), max(ratios))


def ratios():
    found = []
    for index, (group, job, target) in enumerate(rows()):
        ours, against, ratio, least, most = paired(index)
        found.append((GROUPS[group], job, f"{job[:28]}", ours, against, ratio,
                      f"{least:.2f}–{most:.2f}", target))
    # The hunspell dictionaries, G and P against --dic's count, and their affix files:
    # medians of each command's runs.
    names = os.path.join(work, "hunspell.txt")
    if os.path.exists(names):
        with open(names) as handle:
            for name in handle.read().split():
                times = medians(f"hunspell-{name}.json")
                found.append((name, "--dic -GP, against --dic", f"-GP/--dic ({name})",
                              times["GP"], times["dic"], times["GP"] / times["dic"], "", 1.2))
        times = medians("affix.json")
        found.append(("every .aff", "--aff, against reading them twice", "--aff/cat twice",
                      times["aff"], times["cat"], times["aff"] / times["cat"], "", 1.0))
    return found


def table(found):
    lines = [f"| rows | job | ours (s) | against (s) | ratio, median of {pairs} pairs | "
             "least–greatest | target | met |",
             "|---|---|---|---|---|---|---|---|"]

    def seconds(value):  # the rows of a few milliseconds keep four figures
        return f"{value:.3f}" if value >= 0.1 else f"{value:.5f}"

    for group, job, _, ours, theirs, ratio, spread, target in found:
        met = "" if target is None else ("yes" if ratio <= target else "NO")
        shown = "" if target is None else f"<= {target}"
        lines.append(f"| {group} | {job} | {seconds(ours)} | {seconds(theirs)} | {ratio:.3f} "
                     f"| {spread} | {shown} | {met} |")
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
    lines.append(f"Peak memory: {big} KiB on the bench list, {small} KiB on a 1 KB file "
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
        for index, (_, _, label, _, _, ratio, _, target) in enumerate(found):
            handle.write(f'{index} "{label}" {ratio:.4f} {target or 0}\n')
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
