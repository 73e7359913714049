"""The rules of a line's bytes and of the whole file: blanks, line ends, control bytes,
duplicates, against a model in Python on the suite's lists."""
import glob
import json
import os
import random
import subprocess

from .common import *  # noqa: F401,F403
from .code_pages import grep_agrees


def line_fault_cases():
    window = b"x" * 62
    long_tab = b"x" * (CHUNK - 1) + b"\t\n"
    return [
        Case("faults: N and n on CR LF lines with one LF line", ["-n", "f.txt"],
             report(b"f.txt", 4, entry(2, b"b", "non cr lf end"), entry(4, b"d", "non cr lf end")),
             {"f.txt": b"a\r\nb\nc\r\nd"}),
        Case("faults: N holds for CR LF ends only", ["-N", "f.txt"],
             report(b"f.txt", 4, entry(1, b"a", "cr lf end"), entry(3, b"c", "cr lf end")),
             {"f.txt": b"a\r\nb\nc\r\nd"}),
        Case("faults: T finds a trailing blank or tab, also on a last line without LF",
             ["-T", "f.txt"],
             report(b"f.txt", 5, entry(1, b"a\t", "trailing blank"), entry(2, b"b ", "trailing blank"),
                    entry(5, b"e ", "trailing blank")),
             {"f.txt": b"a\t\nb \r\nc \r\r\n\ne "}),
        Case("faults: t holds for an empty line and a CR before the LF", ["-t", "f.txt"],
             report(b"f.txt", 4, entry(2, b"c \r", "non trailing blank"),
                    entry(3, b"", "non trailing blank"), entry(4, b"e", "non trailing blank")),
             {"f.txt": b"a\t\nc \r\r\n\ne"}),
        Case("faults: Z and z; a line of CR LF alone is empty", ["-Z", "f.txt"],
             report(b"f.txt", 5, entry(2, b"", "empty line"), entry(3, b"", "empty line")),
             {"f.txt": b"a\n\n\r\n \n\r"}),
        Case("faults: K finds control bytes and a lone CR, not a tab or CR LF", ["-K", "f.txt"],
             report(b"f.txt", 6, entry(1, b"a\rb", "control char"), entry(3, b"", "control char"),
                    entry(5, b"\x7f", "control char")),
             {"f.txt": b"a\rb\nc\td\r\n\0e\nok\n\x7f\nz\n"}),
        Case("faults: X finds a Latin letter inside a Cyrillic word", ["-X", "f.txt"],
             report(b"f.txt", 4, entry(1, "сл".encode("cp1251") + b"o" + "н".encode("cp1251"), "mixed script")),
             {"f.txt": "сл".encode("cp1251") + b"o" + "н\ngrape @ виноград\nJean-Пьер\nслон\n".encode("cp1251")}),
        Case("faults: X reads every byte in the code page, and UTF-8 decoded", ["-8X", "f.txt"],
             report(b"f.txt", 3, entry8(1, "сlass".encode(), "mixed script")),
             {"f.txt": "сlass\nwörd\nслово\n".encode()}),
        Case("faults: X in KOI-8", ["-#x", "f.txt"],
             report(b"f.txt", 2, entry(2, b"plain", "non mixed script")),
             {"f.txt": "сl\n".encode("koi8_r") + b"plain\n"}),
        Case("faults: B finds a UTF-8 or UTF-16 mark, on line 1 only", ["-B", "*.txt"],
             report(b"a.txt", 2, entry(1, b"\xef\xbb\xbfa", "byte order mark"))
             + report(b"b.txt", 1, entry(1, b"\xff\xfea", "byte order mark"))
             + report(b"c.txt", 1, entry(1, b"\xfe\xff", "byte order mark")) + report(b"d.txt", 2),
             {"a.txt": b"\xef\xbb\xbfa\n\xef\xbb\xbfb\n", "b.txt": b"\xff\xfea\n",
              "c.txt": b"\xfe\xff", "d.txt": b"a\n\xff\xfe\n"}),
        Case("faults: B with UTF-8 reports the chunk after the mark", ["-8B", "*.txt"],
             report(b"a.txt", 1, entry8(1, b"a", "byte order mark")) + report(b"b.txt", 0),
             {"a.txt": b"\xef\xbb\xbfa\n", "b.txt": b"\xef\xbb\xbf"}),
        Case("faults: at a window boundary", ["-TKn", "f.txt"],
             report(b"f.txt", 3, entry(1, (window + b"\t")[:60], "trailing blank", "non cr lf end"),
                    entry(2, (window + b"\x01")[:60], "control char"),
                    entry(3, b"a", "non cr lf end")),
             {"f.txt": window + b"\t\n" + window + b"\x01\r\na\n"}),
        Case("faults: a piece has no line end; the LF after it is an empty line", ["-TtZ$", "f.txt"],
             report(b"f.txt", 1, entry(1, b"x" * 60, "exceed size"),
                    entry(1, b"", "non trailing blank", "empty line")), {"f.txt": long_tab}),
        Case("faults: the letters that are now rules leave the code page alone", ["-R@x", "d.txt"],
             report(b"d.txt", 1, entry(1, b"\x80", "russian letter", "non mixed script")),
             {"d.txt": b"\x80\n"}),
        Case("faults: grep counts the same trailing blanks and empty lines", [], b"",
             custom=grep_agrees, platforms=("posix",)),
        Case("faults: x, k, m and s hold for each line without the byte their tests need",
             [], b"", custom=negated_rules_oracle),
    ]


def random_negated_file(generator):
    """Lines that the negated rules with a needed byte meet: Latin beside Cyrillic, in
    Windows-1251, KOI-8 and UTF-8; control bytes, CR LF, NULs, markers, empty lines, lines
    that cross the windows, pieces of long lines and now and then a Ctrl-Z."""
    words = [b"word", "слово".encode("cp1251"), "слово".encode(), "сl".encode("cp1251"),
             "сl".encode(), b"l" + "с".encode("koi8_r"), b"@", b"a@#$b", b"\x01", b"\x00",
             b"\t", b" ", b"\r", b"\x7f", b"\xd0", b"x" * 70, b"x" * CHUNK + b"\x01"]
    parts = []
    for _ in range(generator.randrange(0, 300)):
        line = b"".join(generator.choice(words) for _ in range(generator.randrange(0, 4)))
        parts.append(line + generator.choice([b"\n", b"\n", b"\r\n", b"\n\n"]))
    if generator.random() < 0.5:
        parts.append(generator.choice(words))
    if generator.random() < 0.1:
        parts.insert(generator.randrange(len(parts)), b"\x1a")
    return b"".join(parts)


def rule_entries(program, cwd, args, letter):
    """The lines and texts of the JSON entries for which `letter` holds."""
    run = run_program(program, ["--format=json"] + args, cwd=cwd, capture_output=True,
                         timeout=600)
    entries = [json.loads(line) for line in run.stdout.splitlines()]
    return [(entry["line"], entry["text"]) for entry in entries
            if entry["type"] == "entry" and letter in entry["rules"]], run.returncode


def negated_rules_oracle(program, cwd):
    """x, k, m and s, which the window walk now reports for each line without a byte
    that their tests need, give the same entries as when t, a rule of every line, makes
    the walk check each line whole."""
    generator = random.Random(34)
    problems = []
    for n in range(24):
        with open(os.path.join(cwd, "f.txt"), "wb") as handle:
            handle.write(random_negated_file(generator))
        for page in ("-", "-8", "-#", "-@"):
            for letter in "xkms":
                windows = rule_entries(program, cwd, [page + letter, "f.txt"], letter)
                every = rule_entries(program, cwd, [page + letter + "t", "f.txt"], letter)
                if windows != every:
                    first = next((at for at, (one, other) in enumerate(zip(windows[0], every[0]))
                                  if one != other), min(len(windows[0]), len(every[0])))
                    problems.append(f"random{n} {page}{letter}: {windows[0][first:first + 2]} "
                                    f"against {every[0][first:first + 2]}, status "
                                    f"{windows[1]} against {every[1]}")
    return problems


def whole_file_model(data, utf8=False):
    """D, F and I as the rules describe them: {letter: [(line, first)]} of a file's bytes."""
    if utf8 and data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    # A Ctrl-Z ends the text in the classic code pages; UTF-8 reads it as a byte.
    text = data if utf8 else data.split(b"\x1a")[0]
    found = {"D": [], "F": [], "I": []}
    seen, first_end, number, ends = {}, None, 0, text.count(b"\n")
    for line in text.split(b"\n"):
        number += 1
        has_end = number <= ends
        if not has_end and line == b"":
            break
        crlf = has_end and line.endswith(b"\r")
        body = line[:-1] if crlf else line
        whole = len(body) < CHUNK if has_end else len(body) <= CHUNK
        if whole and body:
            if body in seen:
                found["D"].append((number, seen[body]))
            else:
                seen[body] = number
        if not has_end:
            found["F"].append((number, 0))
        else:
            if first_end is None:
                first_end = crlf
            if crlf != first_end:
                found["I"].append((number, 0))
    return found


def whole_file_report(program, cwd, name, utf8=False):
    """What the program's JSON entries say of D, F and I, in the model's shape."""
    args = ["--format=json", "-8DFI" if utf8 else "-DFI", name]
    run = run_program(program, args, cwd=cwd, capture_output=True, timeout=600)
    found = {"D": [], "F": [], "I": []}
    for line in run.stdout.splitlines():
        entry = json.loads(line)
        if entry["type"] != "entry":
            continue
        for letter in entry["rules"]:
            found[letter].append((entry["line"], entry.get("first", 0) if letter == "D" else 0))
    return found


def random_whole_file(generator):
    """A list with what the rules of the whole file meet: CR LF and LF, empty lines, a
    byte order mark, NULs, repeats, long lines and now and then a Ctrl-Z."""
    words = [b"a", b"b", b"\xd0\xb0", b"a\x00b", b"ab ", b"\r", b"x" * (CHUNK - 1),
             b"x" * CHUNK, b"x" * (CHUNK + 1)]
    parts = [generator.choice([b"", b"", b"\xef\xbb\xbf"])]
    for _ in range(generator.randrange(0, 400)):
        word = generator.choice(words) if generator.random() < 0.3 else b"w%d" % generator.randrange(60)
        parts.append(word + generator.choice([b"\n", b"\n", b"\r\n", b"\n\n", b"\r\n\r\n"]))
    if generator.random() < 0.5:
        parts.append(generator.choice(words))
    if generator.random() < 0.1:
        parts.insert(generator.randrange(len(parts)), b"\x1a")
    return b"".join(parts)


def whole_file_oracle(program, cwd):
    """D's lines and first numbers, F's and I's lines equal a model in Python on random
    lists and on the word lists installed here (/usr/share/dict, hunspell and myspell,
    as Debian's wamerican, wukrainian, hunspell-ru, -uk, -ne, -gd, -kk and -da install
    them: duplicates, mixed line ends and lists without a final line end among them)."""
    generator = random.Random(26)
    problems = []
    samples = [("random%d.txt" % n, random_whole_file(generator)) for n in range(40)]
    for folder in ("/usr/share/dict", "/usr/share/hunspell", "/usr/share/myspell"):
        lists = [path for path in sorted(glob.glob(os.path.join(folder, "*")))
                 if os.path.isfile(path) and not path.endswith(".aff") and is_suite_list(path)]
        for path in lists:
            with open(path, "rb") as handle:
                samples.append((os.path.basename(path), sampled(handle.read())))
    for name, data in samples:
        with open(os.path.join(cwd, name), "wb") as handle:
            handle.write(data)
        for utf8 in (False, True):
            expected = whole_file_model(data, utf8)
            actual = whole_file_report(program, cwd, name, utf8)
            for letter in "DFI":
                if actual[letter] != expected[letter]:
                    problems.append(f"{name} {'-8' if utf8 else ''}{letter}: "
                                    f"{actual[letter][:5]} against {expected[letter][:5]}")
        os.remove(os.path.join(cwd, name))
    return problems


def duplicates_out_of_memory(program, cwd):
    """Under an address-space limit too small for a list's distinct lines, that file's
    report ends with Not enough memory, the next file is checked, and --fail gives 2."""
    with open(os.path.join(cwd, "a.txt"), "wb") as handle:
        handle.write(b"dup\ndup\n" + b"".join(b"%09d\n" % n for n in range(3000000)))
    with open(os.path.join(cwd, "b.txt"), "wb") as handle:
        handle.write(b"x\nx\n")
    expected_b = report(b"b.txt", 2, entry(2, b"x", "duplicate")).replace(b"\n", b"\r\n")
    expected_a = (header(b"a.txt") + entry(2, b"dup", "duplicate")).replace(b"\n", b"\r\n")
    for megabytes in (24, 40, 64):
        run = run_limited(program, cwd, "--as=%d" % (megabytes << 20), ["--fail", "-D", "*.txt"])
        if run is None:
            return None
        if run.returncode == 2 and run.stdout.endswith(expected_b):
            break
    else:
        return None  # a sanitized build cannot start under such limits
    rest = run.stdout[:-len(expected_b)]
    if rest != expected_a + b"\a\r\nNot enough memory\r\n":
        return [f"a.txt's report under {megabytes} MiB: {rest[-80:]!r}"]
    return []


def whole_file_cases():
    lines = b"b\r\na\nb\n\n\na\r\nb"
    return [
        Case("whole file: D reports every later copy of a text, whatever its line end",
             ["-D", "f.txt"],
             report(b"f.txt", 7, entry(3, b"b", "duplicate"), entry(6, b"a", "duplicate"),
                    entry(7, b"b", "duplicate")), {"f.txt": lines}),
        Case("whole file: D in JSON names the line it repeats", ["--format=json", "-D", "f.txt"],
             json_line({"type": "entry", "path": "f.txt", "line": 3, "rules": "D",
                        "labels": ["duplicate"], "text": "b", "first": 1})
             + json_line({"type": "entry", "path": "f.txt", "line": 6, "rules": "D",
                          "labels": ["duplicate"], "text": "a", "first": 2})
             + json_line({"type": "entry", "path": "f.txt", "line": 7, "rules": "D",
                          "labels": ["duplicate"], "text": "b", "first": 1})
             + json_line({"type": "total", "path": "f.txt", "lines": 7}),
             {"f.txt": lines}, native=True, check_json=True),
        Case("whole file: F and I, and the labels after B and before exceed size",
             ["-BDFI$", "f.txt"],
             report(b"f.txt", 7, entry(2, b"a", "mixed line end"),
                    entry(3, b"b", "duplicate", "mixed line end"),
                    entry(4, b"", "mixed line end"), entry(5, b"", "mixed line end"),
                    entry(6, b"a", "duplicate"),
                    entry(7, b"b", "duplicate", "no final line end")), {"f.txt": lines}),
        Case("whole file: a file per memory; standard input counts as one", ["-D", "a.txt", "-"],
             report(b"a.txt", 2, entry(2, b"x", "duplicate"))
             + report(b"(standard input)", 3, entry(3, b"x", "duplicate")),
             {"a.txt": b"x\nx\n"}, stdin=b"x\ny\nx\n", platforms=("posix",)),
        Case("whole file: F at a Ctrl-Z judges where the text ends", ["-F", "*.txt"],
             report(b"a.txt", 2, entry(2, b"b", "no final line end"))
             + report(b"b.txt", 1) + report(b"c.txt", 0) + report(b"d.txt", 1),
             {"a.txt": b"a\nb\x1a\n", "b.txt": b"a\n\x1ab", "c.txt": b"", "d.txt": b"a\r\n"},
             stderr=ctrl_z(b"a.txt", 2) + ctrl_z(b"b.txt", 2)),
        Case("whole file: with -8 the byte order mark is not part of line 1", ["-8D", "f.txt"],
             report(b"f.txt", 2, entry8(2, b"a", "duplicate")), {"f.txt": b"\xef\xbb\xbfa\na\n"}),
        Case("whole file: pieces of a long line are not compared; I judges its end",
             ["-DI", "f.txt"],
             report(b"f.txt", 4, entry(2, b"x", "mixed line end"),
                    entry(4, b"x", "duplicate", "mixed line end")),
             {"f.txt": b"x\n" + b"x" * (CHUNK + 1) + b"\r\ny\nx\r\n"}),
        Case("whole file: D, F and I were code-page characters once", ["-@D", "f.txt"],
             report(b"f.txt", 2, entry(2, b"\x80", "duplicate")), {"f.txt": b"\x80\n\x80\n"}),
        Case("whole file: D, F and I against a model in Python", [], b"", custom=whole_file_oracle,
             platforms=("posix",)),
        Case("whole file: D without memory ends that file's report", [], b"",
             custom=duplicates_out_of_memory, platforms=("posix",)),
    ]
