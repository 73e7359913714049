#!/usr/bin/env python3
"""Runs two builds of quibra.com on the same command lines and inputs and reports every
difference of standard output, standard error or exit status: the check that a change
of the program's shape changed none of its behaviour.

    python3 tests/compare_binaries.py OLD NEW [--scan-path PATH] [--quick]

The inputs are made in a temporary folder: the shipped examples, edge files (line ends,
byte order marks, long lines, NUL and 0x1A bytes, ill-formed UTF-8), a generated
dictionary, 20,000 small files, and the word lists and hunspell dictionaries that this
machine has under /usr/share/dict and /usr/share/hunspell. The command lines are every
rule character alone and fifteen combinations, in every format, under the classic
pages, -8, --encoding and --dic."""
import argparse
import concurrent.futures
import glob
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import threading

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LETTERS = "CcEeRrLlWwAaQqHhUuMmSsVTtNnZzKkXxBDFI$"
COMBINATIONS = ["CWM", "TZKXBVDFI", "DI", "cDT", "XV", "NnI", "CERLWAQHUMSV", "xkzntsmuhqawlre",
                "D$", "VB", "KX", "TZ", "FI", "MS", "LXD"]
FORMATS = ["", "--format=lines", "--format=json", "--format=github"]
PAGES = [("-", []), ("-@", []), ("-#", []), ("-8", []), ("-", ["--encoding=iso-8859-1"]),
         ("-", ["--encoding=windows-1251"])]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as handle:
        handle.write(data)


def edge_files(folder):
    long_line = b"\xe0" * 70000 + b" @\n"
    cases = {
        "crlf.txt": b"one\r\ntwo\r\nthree\nfour\r\n",
        "lf.txt": b"one\ntwo\r\nthree\n\n four \n",
        "bom.txt": b"\xef\xbb\xbfword\nword\n",
        "long.txt": b"short\n" + long_line + long_line + b"end",
        "nul.txt": b"a\x00b\nc\x1ad\ne\n",
        "utf8.txt": "Ёж\nзаяц \nJugoslоvenska\nкорејa\n\ufeffx\n".encode() + b"\xc3\x28\n\xe0\x80\n",
        "mixed.txt": b"Abc\n\tdef\n'g\n\"h\n-i\n_j\nk@l\nm@#$n\n\n\x7f\n",
        "nolf.txt": b"last line without end",
        "empty.txt": b"",
        "dupes.txt": b"a\nb\na\nb\r\nb\n\n\na\n",
    }
    for name, data in cases.items():
        write(os.path.join(folder, name), data)


def dictionary_files(folder):
    cases = {
        "d/a.dic": b"3\nabide/GSD\nabide/SGD\nmot/S po:nom\n",
        "d/a.aff": b"SET UTF-8\n",
        "d/b.dic": b"x\n\tcomment\nword\n\nword/AB\n",
        "d/c.dic": "2\nслово/AB\nслово/BA\n".encode("koi8-r"),
        "d/c.aff": b"SET KOI8-R\nFLAG long\n",
        "d/n.dic": b"2\nA/1,2\nA/2,1\nB/x\n",
        "d/n.aff": b"FLAG num\n",
    }
    for name, data in cases.items():
        write(os.path.join(folder, name), data)


def make_inputs(folder, quick):
    shutil.copytree(os.path.join(ROOT, "examples"), os.path.join(folder, "examples"))
    edge_files(os.path.join(folder, "edge"))
    dictionary_files(folder)
    build = os.path.join(folder, "generator")
    subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DQUIBRA_TESTS=OFF"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "make_dictionary"], check=True,
                   stdout=subprocess.DEVNULL)
    generated = os.path.join(folder, "bench", "generated.txt")
    os.makedirs(os.path.dirname(generated))
    whole = os.path.join(folder, "generated.whole")
    subprocess.run([os.path.join(build, "make_dictionary"), whole], check=True)
    # Its first 20 MB, which hold some of its long lines: the whole is 600 MB.
    with open(whole, "rb") as handle:
        data = handle.read(20000 * 1024)
    os.remove(whole)
    write(generated, data)
    if not quick:
        many = os.path.join(folder, "many")
        os.makedirs(many)
        for index in range(20000):
            write(os.path.join(many, f"f{index:05d}"), data[index * 1024:(index + 1) * 1024])
    lists = os.path.join(folder, "lists")
    os.makedirs(lists)
    for path in sorted(glob.glob("/usr/share/dict/*")):
        if os.path.isfile(path) and not os.path.islink(path) and "README" not in path:
            shutil.copy(path, os.path.join(lists, os.path.basename(path) + ".txt"))
    hunspell = os.path.join(folder, "hunspell")
    os.makedirs(hunspell)
    for path in sorted(glob.glob("/usr/share/hunspell/*")):
        if os.path.isfile(path) and not os.path.islink(path):
            shutil.copy(path, hunspell)


def command_lines(quick):
    rules = list(LETTERS) + COMBINATIONS
    small = ["edge/*", "examples/*.txt", "examples/utf8/*", "d/*.dic"]
    for rule in rules:
        for page, options in PAGES:
            for form in FORMATS:
                extra = options + ([form] if form else [])
                for pattern in small:
                    yield extra + [page + rule, pattern]
    big = ["bench/*", "lists/*"] + ([] if quick else ["many/*"])
    for rule in rules:
        for page, options in PAGES[:1] + PAGES[3:5]:
            for pattern in big:
                yield options + [page + rule, pattern]
    for rule in ["D", "TZKXBVDFI", "C", "X", "V", "I", "CWM", "e", "$"]:
        for page, options in [("-", []), ("-8", [])]:
            for form in FORMATS:
                extra = options + ([form] if form else [])
                yield ["--dic"] + extra + [page + rule, "hunspell/*.dic"]
                yield ["--dic", "--fail"] + extra + [page + rule, "d/*.dic"]
    yield ["--help", "x"]
    yield ["--version", "x"]
    yield ["-?"]
    yield []
    yield ["-Cq9", "x"]
    yield ["--format=xml", "-C", "x"]
    yield ["--encoding=nope", "-C", "x"]
    yield ["--fail", "-C", "nothing*"]


def run(program, arguments, folder):
    """The exit status and digests of standard output and standard error, read as they
    come: a report of every line of the lists runs to hundreds of megabytes."""
    process = subprocess.Popen([program] + arguments, cwd=folder, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    errors = []
    reader = threading.Thread(target=lambda: errors.append(process.stderr.read()))
    reader.start()
    digest = hashlib.sha256()
    while True:
        piece = process.stdout.read(1 << 20)
        if not piece:
            break
        digest.update(piece)
    reader.join()
    return process.wait(timeout=600), digest.digest(), hashlib.sha256(errors[0]).digest()


def compare(old, new, arguments, folder):
    """The names of what differs between the two programs' runs."""
    before, after = run(old, arguments, folder), run(new, arguments, folder)
    return [name for name, a, b in zip(("status", "stdout", "stderr"), before, after) if a != b]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--scan-path", help="force both programs' scan path")
    parser.add_argument("--quick", action="store_true", help="leave the 20,000 files out")
    options = parser.parse_args()
    if options.scan_path:
        os.environ["QUIBRA_SCAN_PATH"] = options.scan_path
    old, new = os.path.abspath(options.old), os.path.abspath(options.new)
    folder = tempfile.mkdtemp(prefix="quibra-compare-")
    try:
        make_inputs(folder, options.quick)
        lines = list(command_lines(options.quick))
        differing = 0
        with concurrent.futures.ThreadPoolExecutor(min(8, os.cpu_count() or 1)) as pool:
            for arguments, parts in zip(lines, pool.map(
                    lambda arguments: compare(old, new, arguments, folder), lines)):
                if parts:
                    differing += 1
                    print(f"DIFFERS ({', '.join(parts)}): {' '.join(arguments)}", flush=True)
        print(f"{len(lines)} command lines, {differing} differ")
        return 1 if differing else 0
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    sys.exit(main())
