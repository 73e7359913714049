#!/usr/bin/env python3
"""Runs command lines with --jobs=1 and with many jobs, and compares standard output,
standard error and the exit status byte for byte: the end-to-end cases that run the
program once on a pipe, then a generated tree of many files of every kind, in every
format, with --summary and --max-count.
"""
import argparse
import multiprocessing
import os
import random
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cases  # noqa: E402
from run_cases import lay_out  # noqa: E402

MANY = 12


def run(program, args, cwd, stdin, jobs):
    completed = subprocess.run(program + ["--jobs=%d" % jobs] + args, cwd=cwd, input=stdin,
                               stdin=None if stdin is not None else subprocess.DEVNULL,
                               capture_output=True, timeout=300)
    return completed.returncode, completed.stdout, completed.stderr


def difference(label, one, many):
    if one == many:
        return []
    if one[0] != many[0]:
        return [f"{label}: exit status {one[0]} with one job, {many[0]} with {MANY}; "
                f"standard output starts {one[1][:120]!r} and {many[1][:120]!r}, "
                f"standard error ends {one[2][-200:]!r} and {many[2][-200:]!r}"]
    stream = "standard output" if one[1] != many[1] else "standard error"
    a, b = (one[1], many[1]) if one[1] != many[1] else (one[2], many[2])
    at = next((n for n, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    return [f"{label}: {stream} differs at byte {at}: one job {a[at:at + 60]!r}, "
            f"{MANY} jobs {b[at:at + 60]!r}"]


def compared(label, pair, retries):
    """The difference between the outcomes of one job and many that `pair` runs. With
    retries, a difference that two more runs of the pair do not show again is printed as
    a note and not counted: under Wine, a program now and then fails to start while the
    machine is loaded, with status 1 and "Application could not be started" on standard
    output."""
    found = difference(label, *pair())
    if not found or retries == 0:
        return found
    for _ in range(retries):
        if difference(label, *pair()):
            return found
    print(f"NOTE once only, not in {retries} more runs: {found[0]}")
    return []


def retries_for(program):
    return 2 if os.path.basename(program[0]) == "wine" else 0


def sampled(case):
    """A case that runs the program once, on a pipe, with nothing done while it runs."""
    return (case.custom is None and case.during is None and case.prepare is None and
            case.output == "pipe" and case.stdin_file is None and case.args and
            case.seconds is None and not case.needs_root and case.runs_on("posix"))


def compare_case(program, case):
    # A fresh tree for each run, as --fix rewrites the files, at the same path, which
    # a pattern such as ".." names.
    with tempfile.TemporaryDirectory(prefix="quibra-jobs-") as root:
        tree = os.path.join(root, "tree")

        def pair():
            outcomes = []
            for jobs in (1, MANY):
                shutil.rmtree(tree, ignore_errors=True)
                os.mkdir(tree)
                lay_out(tree, case.files)
                outcomes.append(
                    run(program, case.args, os.path.join(tree, case.cwd), case.stdin, jobs))
            return outcomes

        return compared(case.name, pair, retries_for(program))


def word(generator):
    letters = "abcdefghijklmnopqrstuvwxyzABCDEF'- \t"
    return "".join(generator.choice(letters) for _ in range(generator.randint(0, 14)))


def lay_out_tree(root):
    """Files of every size and kind in nested folders: faults of each rule, duplicates
    near and far, mixed line ends, marks, a Ctrl-Z, long lines, a file whose report is
    over the bound that a job keeps before its turn, an empty one, and a .dic with its .aff."""
    generator = random.Random(38)
    for number in range(300):
        folder = os.path.join(root, "lists", "part%d" % (number % 7), "deep" * (number % 3))
        os.makedirs(folder, exist_ok=True)
        lines = [word(generator) for _ in range(generator.choice([0, 1, 5, 40, 300]))]
        text = "\n".join(lines).encode()
        if number % 11 == 0:
            text = b"\xef\xbb\xbf" + text
        if number % 13 == 0:
            text = text.replace(b"\n", b"\r\n", 3)
        if number % 17 == 0:
            text += b"\nend\x1arest\n"
        if number % 19 == 0:
            text += b"\n" + b"x" * 70000 + b"\n\xff\xfe bytes\n"
        with open(os.path.join(folder, "w%03d.txt" % number), "wb") as handle:
            handle.write(text)
    with open(os.path.join(root, "lists", "big.txt"), "wb") as handle:
        handle.write(b"".join(b"Entry %d \n" % (n % 5000) for n in range(60000)))
    os.makedirs(os.path.join(root, "dic"))
    with open(os.path.join(root, "dic", "xx.aff"), "wb") as handle:
        handle.write(b"SET UTF-8\nFLAG long\nSFX Aa Y 1\nSFX Aa 0 s .\n")
    with open(os.path.join(root, "dic", "xx.dic"), "wb") as handle:
        handle.write(b"4\nword/Aa\nWord/Zz\nword/Aa\nother\n")


def lay_out_large(root):
    """Files large enough to be checked in slices: lines of every kind across the cuts, a
    Ctrl-Z in the middle, a line of 20 MB with no line end, UTF-8 read as Windows-1251
    (the hint after the total), a byte order mark, CR LF, no LF at the end, lines that
    repeat across the cuts, copies, and dictionaries with their .aff."""
    generator = random.Random(6)
    os.makedirs(os.path.join(root, "large"))
    words = [b"Word", b"word ", b" lead", b"\xc0\xe1\xe2", b"mix\xe0b", b"\t", b"A\r",
             b"\xd0\x90\xd0\xb1", b"\xff\xfe", b"q\x00z", b"end."]
    lines = [generator.choice(words) + b"%d" % n for n in range(2_400_000)]
    for n in range(0, len(lines), 170_000):
        lines[n] = b"x" * 70000  # a line in pieces, near some cuts
    body = b"\n".join(lines)
    files = {"plain.txt": body + b"\n", "no-end.txt": b"\xef\xbb\xbf" + body,
             "ctrl-z.txt": body[:13_000_000] + b"\x1a" + body[13_000_000:],
             "one-line.txt": b"y" * 20_000_000,
             "utf8.txt": ("Слово %d\n" * 1).encode() * 1 + b"".join(
                 ("Слово %d\n" % n).encode() for n in range(1_200_000)),
             "crlf.txt": body.replace(b"\n", b"\r\n"),
             # Quiet lines, then a stretch in which every line is reported, near the end
             # and in the middle: a slice that finds its report too long late, after the
             # one before it has ended, checks its range again.
             "dense-end.txt": b"".join(b"word%d\n" % n for n in range(2_200_000))
             + b"".join(b"Word%d\n" % n for n in range(300_000)),
             "dense-middle.txt": b"".join(b"word%d\n" % n for n in range(1_200_000))
             + b"".join(b"Word%d\n" % n for n in range(200_000))
             + b"".join(b"word%d\n" % n for n in range(1_200_000))}
    # D across the cuts, apart from the files above so that their lines read no more:
    # now and then a line repeats one of any slice before, and the CR LF of some lines
    # differs from the file's first end; and copies of one list, whose lines repeat from
    # the first bytes on, so that the file is checked whole by one job.
    os.makedirs(os.path.join(root, "large", "d"))
    files["d/repeats.txt"] = b"".join(
        (lines[generator.randrange(n)] if n % 700 == 699 else lines[n])
        + (b"\r\n" if n % 999 == 0 else b"\n") for n in range(len(lines)))
    files["d/copies.txt"] = b"\r\n".join(lines[:300_000]) * 6
    # O across the cuts: sorted words with runs of empty lines between them, in which
    # most cuts fall, some of them CR LF. The word after a run sorts before the one above
    # it, so that a slice's first entry holds against the entry above the slice and names
    # its line; now and then a long line, compared by its first piece.
    os.makedirs(os.path.join(root, "large", "o"))
    sorted_parts = []
    for n in range(600_000):
        entry = b"w%09d" % n + (b"x" * 70_000 if n % 50_000 == 7 else b"")
        sorted_parts.append(entry + (b"\r\n" if n % 5 == 0 else b"\n"))
        run = generator.randrange(40)
        if run > 0:
            sorted_parts.append(b"".join(generator.choice([b"\n", b"\r\n"]) for _ in range(run)))
            sorted_parts.append(b"v%09d\n" % n)
    files["o/sorted.txt"] = b"".join(sorted_parts)
    # Dictionaries whose count line the range that ends the text judges: comments (a tab
    # first, as hunspell reads them) and empty lines, some in long runs that cuts fall
    # in, and entries with good and bad flags and fields; one count right, one wrong, one
    # with a Ctrl-Z, which a dictionary reads as a byte of its line, and one in CR LF.
    os.makedirs(os.path.join(root, "large", "dic"))
    entries = []
    for n in range(2_200_000):
        kind = generator.randrange(100)
        entries.append(b"\tnote %d" % n if kind == 0 else b"" if kind == 1
                       else b"w%d/Zz" % n if kind == 2 else b"w%d\tpo:noun" % n if kind == 3
                       else b"w%d bad:" % n if kind == 4 else b"word%d/AaBb" % n)
        if n % 200_000 == 0:
            entries += [b""] * 3000 + [b"\trun"] * 2000 + [b"#not a comment"]
    counted = sum(1 for entry in entries if entry and not entry.startswith(b"\t"))
    listed = b"\n".join(entries) + b"\n"
    affix = b"SET UTF-8\nFLAG long\nSFX Aa Y 1\nSFX Aa 0 s .\nSFX Bb Y 1\nSFX Bb 0 er .\n"
    for name, text in (("right", b"%d\n" % counted + listed),
                       ("wrong", b"%d\n" % (counted + 1) + listed),
                       ("ctrl-z", b"%d\n" % counted + listed[:14_000_000] + b"\x1a"
                        + listed[14_000_000:]),
                       ("crlf", (b"%d\n" % counted + listed).replace(b"\n", b"\r\n"))):
        files["dic/%s.dic" % name] = text
        files["dic/%s.aff" % name] = affix
    for name, data in files.items():
        with open(os.path.join(root, "large", name), "wb") as handle:
            handle.write(data)


# Those marked True run in the slow builds too (--some-large): between them they cross
# every kind of cut, every verdict that a slice settles from the ones before, and a
# report of every line.
LARGE_LINES = [
    ("-X large/*.txt", False),
    ("-CTWNZKVB large/*.txt", True),
    ("--format=json -TZ large/*.txt", False),
    ("--format=lines -8V large/*.txt", True),
    ("--format=github -Kx large/*.txt", False),
    ("-e large/ctrl-z.txt", True),
    ("--quiet -W large/*.txt", False),
    ("--encoding=koi8-r -XV large/*.txt", False),
    ("-D large/d/*.txt large/ctrl-z.txt", True),
    ("--format=json -DI large/d/repeats.txt large/crlf.txt", False),
    ("--format=lines --encoding=utf-8 -DIB large/no-end.txt large/utf8.txt", True),
    ("--format=github -DIX large/d/repeats.txt", False),
    ("-O large/o/sorted.txt large/d/repeats.txt", False),
    ("--format=json --order=fold -OI large/o/sorted.txt", True),
    ("--format=lines -OD large/o/sorted.txt", False),
    ("large/ctrl-z.txt large/no-end.txt large/crlf.txt", True),
    ("--format=json large/*.txt large/d/*.txt", False),
    ("--dic -GPT large/dic/wrong.dic large/dic/crlf.dic", True),
    ("--dic -GPT large/dic/*.dic", False),
    ("--format=json --dic -e large/dic/*.dic", False),
    ("--format=lines --dic -GPZ large/dic/*.dic", False),
    # A few entries in each slice, which keeps its report, and many, which gives it up.
    ("--summary -$ large/plain.txt large/crlf.txt large/o/sorted.txt", True),
    ("--summary -CT large/plain.txt large/dense-end.txt large/dic/wrong.dic", True),
    ("--format=json --summary -CTX large/*.txt large/o/*.txt", False),
    ("--format=lines --summary --dic -GPT large/dic/*.dic", False),
]


TREE_LINES = [
    "-CTWD lists/**/*.txt",
    "-e lists/**/*.txt",
    "--rules=XVNIZBFO --summary lists/**/*.txt",
    "--format=json --summary -CTD lists/**/*.txt lists/nothing*.txt",
    "--format=lines --max-count=2 -CTWD lists/**/*.txt",
    "--format=github --fail -TW lists/**/*.txt",
    "-8 --rules=CV --exclude=lists/part3/** lists/**/*.txt dic/*",
    "--dic --aff -GPD dic/*.dic lists/part1/*.txt",
    "--encoding=auto -V lists/**/*.txt",
    "--quiet -CW lists/part2/* lists/part4/*",
]


def compare_tree(program, some_large):
    problems = []
    retries = retries_for(program)

    def compare(label, args, root, stdin=None):
        def pair():
            return [run(program, args, root, stdin, jobs) for jobs in (1, MANY)]
        return compared(label, pair, retries)

    with tempfile.TemporaryDirectory(prefix="quibra-jobs-tree-") as root:
        lay_out_tree(root)
        for line in TREE_LINES:
            problems += compare(line, shlex.split(line), root)
        lay_out_large(root)
        for line, in_some in LARGE_LINES:
            if in_some or not some_large:
                problems += compare(line, shlex.split(line), root)
        # A refused write ends the run at once with its slices waiting for each other.
        for jobs in (1, MANY):
            for line in ("-e large/*.txt", "--dic -e large/dic/*.dic"):
                with open("/dev/full", "wb") as full:
                    status = subprocess.run(program + ["--jobs=%d" % jobs] + line.split(),
                                            cwd=root, stdout=full, stderr=subprocess.DEVNULL,
                                            timeout=120).returncode
                if status != 255:
                    problems.append(f"{line} into a full disk with {jobs} jobs: "
                                    f"exit status {status}")
        problems += compare_joined(program, root)
        stdin = b"A\nb \nA\n" * 100
        args = ["-CTD", "lists/part0/*.txt", "-", "lists/part5/*.txt"]
        problems += compare("standard input among files", args, root, stdin)
    return problems


def compare_joined(program, root):
    """Both streams into one pipe: a file longer than a read has its header flushed before
    its text is read, so its notice on standard error comes after that header, as with
    one job, and before the rest of its report."""
    generator = random.Random(9)
    os.makedirs(os.path.join(root, "joined"))
    for n in range(40):
        lines = [b"w%d" % generator.randrange(3000) for _ in range(30000)]
        lines.insert(generator.randrange(len(lines)), b"\x1a")
        with open(os.path.join(root, "joined", "%02d.txt" % n), "wb") as handle:
            handle.write(b"\n".join(lines) + b"\n")

    def joined(line, jobs):
        completed = subprocess.run(program + ["--jobs=%d" % jobs] + shlex.split(line), cwd=root,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, timeout=300)
        return completed.returncode, completed.stdout, b""

    problems = []
    for line in ("-D joined/*.txt", "--format=json -DI joined/*.txt"):
        problems += compared(line + " 2>&1",
                             lambda line=line: [joined(line, jobs) for jobs in (1, MANY)],
                             retries_for(program))
    return problems


_program = None


def _compare(case):
    return compare_case(_program, case)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--some-large", action="store_true",
                        help="run only the marked command lines over the large files, "
                             "for builds that run the program many times slower")
    options = parser.parse_args()
    program = [os.path.abspath(word) if os.sep in word and os.path.exists(word) else word
               for word in shlex.split(options.program)]
    chosen = [case for case in cases.all_cases() if sampled(case)]
    global _program
    _program = program
    with multiprocessing.get_context("fork").Pool(os.cpu_count() or 1) as pool:
        problems = [problem for found in pool.map(_compare, chosen) for problem in found]
    problems += compare_tree(program, options.some_large)
    for problem in problems:
        print("FAIL " + problem)
    large = sum(1 for _, in_some in LARGE_LINES if in_some or not options.some_large)
    print(f"{len(chosen)} cases and {len(TREE_LINES) + large + 1} command lines "
          f"over a tree, "
          f"one job against {MANY}: {'failed' if problems else 'passed'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
