"""Sorted lists: O against a walk in Python in each order of --order, and against
LC_ALL=C sort -c for the first disorder."""
import glob
import json
import os
import random
import subprocess

from .common import *  # noqa: F401,F403
from .code_pages import SCRIPTS_TXT

CASE_FOLDING_TXT = os.path.join(os.path.dirname(SCRIPTS_TXT), "CaseFolding.txt")
ORDERS = ["bytes", "fold", "dictionary", "dictionary-fold", "unicode", "unicode-fold"]
# The word lists of Debian that follow no order of their own; O must find every place
# where look cannot search them.
UNSORTED_LISTS = ["esperanto", "polish", "ukrainian"]


def simple_case_folding():
    """{code point: folded} from CaseFolding.txt, statuses C and S."""
    folding = {}
    with open(CASE_FOLDING_TXT, encoding="utf-8") as handle:
        for line in handle:
            fields = [field.strip() for field in line.split("#")[0].split(";")]
            if len(fields) >= 3 and fields[1] in ("C", "S"):
                folding[int(fields[0], 16)] = int(fields[2], 16)
    return folding


def code_points(text, codec):
    """The characters of a text, an ill-formed byte of UTF-8 as U+FFFD of its own."""
    decoded = text.decode(codec, "surrogateescape")
    return [0xFFFD if 0xDC80 <= ord(c) <= 0xDCFF else ord(c) for c in decoded]


def order_key(text, order, codec, folding):
    if order == "bytes":
        return list(text)
    if order in ("fold", "dictionary", "dictionary-fold"):
        if order != "fold":
            text = bytes(b for b in text if b in b" \t" or chr(b).isascii() and chr(b).isalnum())
        return list(text.upper() if order != "dictionary" else text)
    points = code_points(text, codec)
    return [folding.get(p, p) for p in points] if order == "unicode-fold" else points


def order_model(data, order, codec, folding):
    """The lines that sort before the entry above, each with that entry's number."""
    found = []
    above = None
    for number, line in enumerate(data.split(b"\n"), 1):
        if line.endswith(b"\r"):
            line = line[:-1]
        if not line:
            continue
        key = (order_key(line, order, codec, folding), line)
        if above is not None and key < above[0]:
            found.append((number, above[1]))
        above = (key, number)
    return found


def order_report(program, cwd, name, order, extra=()):
    run = run_program(program, ["--format=json", "--order=" + order, *extra, "-O", name],
                         cwd=cwd, capture_output=True, timeout=600)
    found = []
    for line in run.stdout.splitlines():
        entry = json.loads(line)
        if entry["type"] == "entry" and "O" in entry["rules"]:
            found.append((entry["line"], entry["after"]))
    return found


def random_order_list(generator):
    """Words of a small alphabet, mostly in order, with blanks, case, punctuation, empty
    lines, CR LF, UTF-8 and ill-formed bytes, so that every order has ties to break."""
    alphabet = [b"a", b"A", b"b", b"B", b"-", b" ", b"'", b"1", b"\xc3\xa9", b"\xc3\x89",
                b"\xd0\xb0", b"\xd0\x90", b"\xe0", b"\xcf\x82", b"\xcf\x83"]
    words = sorted(b"".join(generator.choice(alphabet) for _ in range(generator.randint(1, 4)))
                   for _ in range(300))
    for _ in range(40):
        at = generator.randrange(len(words))
        words[at] = generator.choice([b"", words[at - 1], generator.choice(words) + b"\r"])
    return b"\n".join(words) + b"\n"


def order_oracle(program, cwd):
    """O's lines and "after" numbers equal a walk in Python in every order, on random
    lists and on the first lines of the word lists installed here."""
    folding = simple_case_folding()
    generator = random.Random(39)
    samples = [("random%d.txt" % n, random_order_list(generator), "utf-8") for n in range(20)]
    for path in sorted(glob.glob("/usr/share/dict/*")):
        if os.path.isfile(path) and not os.path.islink(path) and "README" not in path:
            with open(path, "rb") as handle:
                data = sampled(handle.read())
            try:
                data.decode("utf-8")
                codec = "utf-8"
            except UnicodeDecodeError:
                codec = "latin-1"
            samples.append((os.path.basename(path), data, codec))
    problems = []
    for name, data, codec in samples:
        with open(os.path.join(cwd, name), "wb") as handle:
            handle.write(data)
        extra = ["--encoding=utf-8" if codec == "utf-8" else "--encoding=iso-8859-1"]
        for order in ORDERS:
            expected = order_model(data, order, codec, folding)
            actual = order_report(program, cwd, name, order, extra)
            if actual != expected:
                wrong = [pair for pair in actual if pair not in expected][:3]
                missed = [pair for pair in expected if pair not in actual][:3]
                problems.append(f"{name} --order={order}: {len(actual)} lines against "
                                f"{len(expected)}; reported, not expected {wrong}; "
                                f"expected, not reported {missed}")
        os.remove(os.path.join(cwd, name))
    return problems


def first_disorder_oracle(program, cwd):
    """The first line that O reports in the orders of sort is the one at which
    LC_ALL=C sort -c stops, over the lines without their CR and without empty lines, on
    random lists and on the first lines of the word lists installed here."""
    sort_options = {"bytes": [], "fold": ["-f"], "dictionary": ["-d"],
                    "dictionary-fold": ["-d", "-f"]}
    generator = random.Random(391)
    samples = [("list%d.txt" % index, random_order_list(generator)) for index in range(30)]
    for path in sorted(glob.glob("/usr/share/dict/*")):
        if os.path.isfile(path) and not os.path.islink(path) and "README" not in path:
            with open(path, "rb") as handle:
                samples.append((os.path.basename(path), sampled(handle.read())))
    problems = []
    for name, data in samples:
        with open(os.path.join(cwd, name), "wb") as handle:
            handle.write(data)
        lines = [line[:-1] if line.endswith(b"\r") else line for line in data.split(b"\n")]
        kept = b"".join(line + b"\n" for line in lines if line)
        for order, options in sort_options.items():
            checked = subprocess.run(["sort", "-c", *options], input=kept, capture_output=True,
                                     env=dict(os.environ, LC_ALL="C"))
            first = order_report(program, cwd, name, order)
            said = checked.stderr.split(b"disorder: ", 1)
            disorder = said[1].rstrip(b"\n") if len(said) == 2 else None
            ours = lines[first[0][0] - 1] if first else None
            if ours != disorder:
                problems.append(f"{name} --order={order}: O first reports {ours!r}, sort -c "
                                f"{disorder!r}")
        os.remove(os.path.join(cwd, name))
    return problems


def unsorted_lists_oracle(program, cwd):
    """On the word lists that look cannot search (Debian's esperanto, polish and
    ukrainian), -O reports every place where a line sorts before the one above it, by
    bytes, whole; a list that is not installed here is passed over."""
    problems = []
    for name in UNSORTED_LISTS:
        path = os.path.join("/usr/share/dict", name)
        if not os.path.isfile(path):
            continue
        with open(path, "rb") as handle:
            data = handle.read()
        lines = data.split(b"\n")
        expected = [number + 1 for number in range(1, len(lines))
                    if lines[number] and lines[number] < lines[number - 1]]
        run = run_program(program, ["--format=lines", "-O", path], capture_output=True,
                             timeout=600)
        actual = [int(line.split(b":")[1]) for line in run.stdout.splitlines()]
        if actual != expected:
            problems.append(f"{name}: {len(actual)} lines out of order against {len(expected)}")
    return problems


def readme_look_line(program, cwd):
    """The README's line that checks a list for look, `quibra.com --fail -O LIST`, gives
    0 on the Debian lists in byte order and 1 on those that are not, and reports no line
    of the former; a list that is not installed here is passed over."""
    problems = []
    for name, status in (("bulgarian", 0), ("swedish", 0), ("esperanto", 1), ("polish", 1)):
        path = os.path.join("/usr/share/dict", name)
        if not os.path.isfile(path):
            continue
        run = run_program(program, ["--fail", "-O", path], capture_output=True, timeout=600)
        if run.returncode != status:
            problems.append(f"{name}: status {run.returncode}, not {status}")
        if status == 0 and b"out of order" in run.stdout:
            problems.append(f"{name}: a line reported in a list in byte order")
    return problems


def order_cases():
    dic = {"d.dic": b"4\nb/X\n\ta comment\na/Y\nb/A\nb/B\n", "d.aff": b"SET ISO8859-1\n"}
    long_line = b"b" * CHUNK + b"a\n"
    return [
        Case("order: O reports a line that sorts before the entry above; empty lines are "
             "passed over, a copy is in order", ["-O", "d.txt"],
             report(b"d.txt", 6, entry(3, b"a", "out of order"), entry(6, b"B", "out of order")),
             {"d.txt": b"b\n\na\na\nc\nB\n"}),
        Case("order: json carries the line above as after", ["--format=json", "-OD", "d.txt"],
             json_line({"type": "entry", "path": "d.txt", "line": 2, "rules": "O",
                        "labels": ["out of order"], "text": "a", "after": 1})
             + json_line({"type": "entry", "path": "d.txt", "line": 3, "rules": "D",
                          "labels": ["duplicate"], "text": "b", "first": 1})
             + json_line({"type": "total", "path": "d.txt", "lines": 3}),
             {"d.txt": b"b\na\nb\n"}, native=True, check_json=True),
        Case("order: with --dic the count line and comments are passed over and the words "
             "compared, not the flags", ["--dic", "--format=json", "-O", "d.dic"],
             json_line({"type": "entry", "path": "d.dic", "line": 4, "rules": "O",
                        "labels": ["out of order"], "text": "a/Y", "after": 2})
             + json_line({"type": "total", "path": "d.dic", "lines": 6}),
             dic, native=True, check_json=True),
        Case("order: fold breaks a tie by bytes, as sort -f does", ["--order=fold", "-O", "d.txt"],
             report(b"d.txt", 4, entry(2, b"A", "out of order"), entry(4, b"B", "out of order")),
             {"d.txt": b"a\nA\nb\nB\n"}),
        Case("order: dictionary compares blanks, letters and digits only",
             ["--order=dictionary", "-O", "d.txt"],
             report(b"d.txt", 3, entry(3, b"a-b", "out of order")),
             {"d.txt": b"ab\na-c\na-b\n"}),
        Case("order: unicode-fold folds Cyrillic as Unicode does",
             ["--order=unicode-fold", "-8O", "d.txt"],
             report(b"d.txt", 3, entry8(3, "ба".encode(), "out of order")),
             {"d.txt": "Ба\nбв\nба\n".encode()}),
        Case("order: a long line is compared by its first piece", ["-O", "d.txt"],
             report(b"d.txt", 3, entry(3, b"b" * 60, "out of order", "exceed size")),
             {"d.txt": b"b\n" + b"c\n" + long_line}),
        Case("order: --order without O changes nothing", ["--order=fold", "-C", "d.txt"],
             report(b"d.txt", 2, entry(2, b"A", "uppecase")), {"d.txt": b"b\nA\n"}),
        Case("order: an order that is none is a wrong parameter", ["--order=locale", "-O", "d.txt"],
             wrong_parameter(0, b"--order=locale"), {"d.txt": b"a\n"}, status=254,
             stderr=why(0, "no such order; --help lists them")),
        Case("order: O against Python's walk in every order", [], b"", custom=order_oracle,
             platforms=("posix",)),
        Case("order: the first disorder is the one of LC_ALL=C sort -c", [], b"",
             custom=first_disorder_oracle, platforms=("posix",)),
        Case("order: the README's check of a list for look", [], b"", custom=readme_look_line,
             platforms=("posix",)),
        Case("order: every place where look cannot search Debian's unsorted lists", [], b"",
             custom=unsorted_lists_oracle, platforms=("posix",)),
    ]
