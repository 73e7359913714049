"""Hunspell dictionaries under --dic, against a model of how hunspell reads them."""
import glob
import json
import os
import subprocess

from .common import *  # noqa: F401,F403
from .code_pages import SCRIPTS_TXT, decoded_rules, text_mode_lines, unicode_scripts


def affix_facts(path):
    """The SET and FLAG of a .aff as hunspell takes them: the first line that starts with
    each keyword, and its next word."""
    found = {}
    try:
        with open(path, "rb") as handle:
            data = handle.read()
    except OSError:
        return found
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    for line in data.replace(b"\r", b"\n").split(b"\n"):
        for keyword in (b"SET", b"FLAG"):
            words = line.split()
            if line.startswith(keyword) and keyword not in found and len(words) > 1:
                found[keyword] = words[1].decode("latin-1")
    return found


def dictionary_entry(line, flag_kind):
    """(word, flags, fields) of a .dic line as hunspell's format describes it."""
    import re
    at, end = 0, len(line)
    while at < len(line):
        if line[at:at + 2] == b"\\/":
            at += 2
            continue
        byte = line[at:at + 1]
        if (byte == b"/" and at > 0) or byte == b"\t" or (
                byte == b" " and re.match(rb"[^ \t]{2}:", line[at + 1:at + 4])):
            end = at
            break
        at += 1
    word, rest, flags = line[:end], line[end:], frozenset()
    if rest.startswith(b"/"):
        # To a tab or a blank before a field: a blank among the flags is one of them.
        stop = next((i for i in range(1, len(rest)) if rest[i:i + 1] == b"\t" or (
            rest[i:i + 1] == b" " and re.match(rb"[^ \t]{2}:", rest[i + 1:i + 4]))), len(rest))
        written, rest = rest[1:stop], rest[stop:]
        numbers = written.split(b",")
        if flag_kind == "num" and all(n.isdigit() for n in numbers):
            flags = frozenset(int(n) for n in numbers)
        elif flag_kind == "long":
            flags = frozenset(written[i:i + 2] for i in range(0, len(written), 2))
        elif flag_kind == "UTF-8":
            flags = frozenset(written.decode("utf-8", "replace"))
        else:
            flags = frozenset(written)
    fields = frozenset(rest.replace(b"\t", b" ").split())
    return word, flags, fields


def dictionary_model(data, codec, flag_kind):
    """What --dic reports: the count check's verdict, D's lines with their first lines,
    and the lines whose words C, L, X and M hold for."""
    scripts = unicode_scripts()
    lines = text_mode_lines(data, codec)
    found = {"count": None, "D": [], "C": [], "L": [], "X": [], "M": []}
    seen, entries = {}, 0
    for number, line in enumerate(lines[1:], 2):
        if line.startswith(b"\t"):
            continue
        if line:
            entries += 1
        word, flags, fields = dictionary_entry(line, flag_kind)
        held = decoded_rules(word, codec, scripts, False)
        for letter in "CLX":
            if letter in held:
                found[letter].append(number)
        if b"@" in word:
            found["M"].append(number)
        if line:
            key = (word, flags, fields)
            if key in seen:
                found["D"].append((number, seen[key]))
            else:
                seen[key] = number
    if lines:
        head = lines[0][3:] if lines[0].startswith(b"\xef\xbb\xbf") else lines[0]
        digits = len(head) - len(head.lstrip(b"0123456789"))
        good = digits > 0 and (digits == len(head) or head[digits:digits + 1] in (b" ", b"\t"))
        if not good or int(head[:digits]) != entries:
            found["count"] = entries
    return found


def dictionary_report(program, cwd, name):
    found = {"count": None, "D": [], "C": [], "L": [], "X": [], "M": []}
    run = run_program(program, ["--format=json", "--dic", "-CLXMD", name], cwd=cwd,
                         capture_output=True, timeout=600)
    for line in run.stdout.splitlines():
        entry = json.loads(line)
        if entry["type"] != "entry":
            continue
        if "wrong count" in entry["labels"]:
            found["count"] = entry["count"]
        for letter in entry["rules"]:
            found[letter].append((entry["line"], entry["first"]) if letter == "D" else entry["line"])
    return found


def dictionary_oracle(program, cwd):
    """On every .dic installed here (Debian's hunspell-* and myspell-* packages that the
    test suite installs), read in the encoding that its .aff sets: the count check's
    verdict, D's lines and their first lines, and the lines whose words C, L, X and M
    hold for equal a model in Python."""
    if not os.path.exists(SCRIPTS_TXT):
        return None
    sets = {"UTF-8": "utf-8", "KOI8-R": "koi8_r", "KOI8-U": "koi8_u",
            "microsoft-cp1251": "cp1251", **{f"ISO8859-{n}": f"iso8859_{n}" for n in range(1, 17)}}
    problems = []
    for path in sorted(glob.glob("/usr/share/hunspell/*.dic")):
        facts = affix_facts(path[:-4] + ".aff")
        if os.path.islink(path) or facts.get(b"SET") not in sets or not is_suite_list(path):
            continue
        with open(path, "rb") as handle:
            data = sampled(handle.read())
        name = os.path.basename(path)
        with open(os.path.join(cwd, name), "wb") as handle:
            handle.write(data)
        with open(path[:-4] + ".aff", "rb") as source, \
                open(os.path.join(cwd, name[:-4] + ".aff"), "wb") as handle:
            handle.write(source.read())
        expected = dictionary_model(data, sets[facts[b"SET"]], facts.get(b"FLAG", ""))
        actual = dictionary_report(program, cwd, name)
        for what in expected:
            if actual[what] != expected[what]:
                shown = (actual[what], expected[what]) if what == "count" else (
                    sorted(set(actual[what]) - set(expected[what]))[:4],
                    sorted(set(expected[what]) - set(actual[what]))[:4])
                problems.append(f"{name} {what}: reported {shown[0]}, the model {shown[1]}")
        os.remove(os.path.join(cwd, name))
    return problems


def affix_failure(name, reason):
    """The report of a .dic whose .aff gives no reading of it: a failure, and no total."""
    return header(name) + b"\a\nCannot read its .aff: " + reason + b"\n"


def flag_entries(name, found):
    """json of G and P entries: (line, rules, text, flag or None) each, then the total."""
    labels = {"G": ["bad flag"], "P": ["bad field"], "GP": ["bad flag", "bad field"]}
    out = b""
    for line, rules, text, flag in found:
        obj = {"type": "entry", "path": name, "line": line, "rules": rules,
               "labels": labels[rules], "text": text}
        if flag is not None:
            obj["flag"] = flag
        out += json_line(obj)
    return out


# A pair in each FLAG kind with a fault of each kind put in on purpose; what G and P
# find in it. Classes are defined by SFX and PFX, flag keywords and COMPOUNDRULE.
FLAG_PAIRS = {
    "one": (b"SET UTF-8\nSFX A Y 1\nSFX A 0 s .\nKEEPCASE K\nCOMPOUNDRULE 1\nCOMPOUNDRULE nm*\n",
            "5\nok/AKnm\nbad/AB\nbuena/A tarde/A\nslash/\nf\tNoun: count\n",
            [(3, "G", "bad/AB", "B"), (4, "G", "buena/A tarde/A", " "), (5, "G", "slash/", ""),
             (6, "P", "f\tNoun: count", None)]),
    "long": (b"SET UTF-8\nFLAG long\nPFX Aa Y 1\nPFX Aa 0 x .\nCOMPOUNDFLAG Zz\n",
             "4\na/AaZz\nb/Aab\nc/Bb\nd/Aa po:noun ph:\n",
             [(3, "G", "b/Aab", "b"), (4, "G", "c/Bb", "Bb"), (5, "P", "d/Aa po:noun ph:", None)]),
    "num": (b"SET UTF-8\nFLAG num\nSFX 1 Y 1\nSFX 1 0 s .\nNOSUGGEST 2\n",
            "6\na/1,2\n\"A/S\"\nc/438\ne/1,\nf/0\ng/1\tpo:noun ph:osso buco\n",
            [(3, "G", "\"A/S\"", "S\""), (4, "G", "c/438", "438"), (5, "G", "e/1,", ""),
             (6, "G", "f/0", "0"), (7, "P", "g/1\tpo:noun ph:osso buco", None)]),
    "utf": ("SET UTF-8\nFLAG UTF-8\nSFX ž Y 1\nSFX ž 0 s .\n".encode(),
            "3\nа/ž\nб/žß\nв/ž\tst:в is:\n",
            [(3, "G", "б/žß", "ß"), (4, "P", "в/ž\tst:в is:", None)]),
    "alias": (b"SET UTF-8\nAF 2\nAF AB\nAF C\nAM 1\nAM po:noun\nSFX A Y 1\nSFX A 0 s .\n",
              "4\nx/1\ty/3\nz/2\t1\nw/1\t2\nv/3\n",
              [(2, "P", "x/1\ty/3", None), (4, "P", "w/1\t2", None), (5, "G", "v/3", "3")]),
}


# An .aff with one fault of each kind that --aff finds, and where.
AFFIX = (b"SET UTF-8\nFLAG long\nSFX Aa Y 2\nSFX Aa 0 s .\nSFX Bb Y 1\nSFX Bb y ies [^aeiou]y\n"
         b"SFX Bb 0 x [ab\nSFX Aa Y 1\nSFX Aa e ing [^e]\nPFX Cc Y 1\nPFX Cc 0 un/Zz .\n"
         b"REP 2\nREP a b\nCOMPOUNDMIN x\nKEEPCASE K\nFLAG strange\nab\x00c\n")
AFFIX_FAULTS = [(3, "wrong affix count", "SFX Aa Y 2"), (5, "wrong affix count", "SFX Bb Y 1"),
                (7, "bad condition", "SFX Bb 0 x [ab"), (8, "flag defined twice", "SFX Aa Y 1"),
                (9, "bad condition", "SFX Aa e ing [^e]"), (11, "bad affix flag", "PFX Cc 0 un/Zz ."),
                (12, "wrong table count", "REP 2"), (14, "bad value", "COMPOUNDMIN x"),
                (15, "bad affix flag", "KEEPCASE K"), (16, "bad value", "FLAG strange"),
                (17, "nul byte", "ab\x00c")]


def flag_runs_across_windows():
    """A .dic whose flags cross the 64-byte windows and a 4 KiB batch, with each fault
    just past a boundary, and good entries that look like faults there; and its faults."""
    lines, faults = [], []

    def at():  # where the next line starts, after the count line's 5 bytes
        return 5 + sum(len(line) + 1 for line in lines)

    def pad_to(offset):  # good entries up to `offset`
        while offset - at() > 40:
            lines.append(b"p/" + b"A" * 30)
        if offset - at() >= 3:
            lines.append(b"p" * (offset - at() - 1))

    def add(line, bad=None):
        lines.append(line)
        if bad is not None:
            faults.append((len(lines) + 1, line))

    pad_to(4096 - 100)
    add(b"x/" + b"A" * 99 + b"b", bad=True)    # the bad flag in the next batch
    pad_to(64 * 70 - 2)
    add(b"y/", bad=True)                        # its LF opens a window
    pad_to(64 * 72 - 4)
    add(b"z/AA q", bad=True)                    # a blank among the flags opens a window
    pad_to(64 * 74 - 4)
    add(b"w/AA po:x")                           # a blank before a field does too
    add(b"c/A\r")                              # CR LF ends it
    add(b"a\\/b/A")                           # an escaped slash is the word's
    add(b"r/" + b"A" * 150 + b"b", bad=True)    # a run longer than two windows
    add(b"s/AA\tst:x")                         # a tab ends the flags
    text = b"%04d\n" % len(lines) + b"\n".join(lines) + b"\n"
    return text, faults


def dictionary_cases():
    aff = b"SET UTF-8\nFLAG long\n"
    dic = ("4\nabide/AaBb\nabide/BbAa\n\tcomment @\nmain/Aa po:noun\nmain/Aa po:verb\n\n"
           "Ünter@/Ab\n").encode()
    aff1 = {"d.aff": b"SET ISO8859-1\n"}
    return [
        Case("dictionary: the rest of a long count line after its pieces is no entry",
             ["--format=json", "--dic", "-E", "d.dic"],
             json_line({"type": "entry", "path": "d.dic", "line": 2, "rules": "E",
                        "labels": ["english letter"], "text": "w"})
             + json_line({"type": "entry", "path": "d.dic", "line": 1, "rules": "",
                          "labels": ["wrong count"], "text": "1" * 65534, "count": 1})
             + json_line({"type": "total", "path": "d.dic", "lines": 2}),
             {"d.dic": b"1" * 131068 + b"BAabcdefghijkl\nw\n", **aff1}, native=True,
             check_json=True),
        Case("dictionary: the rest of a long comment after its pieces is no entry, and the "
             "last entry is still reported", ["--format=json", "--dic", "-a", "d.dic"],
             json_line({"type": "entry", "path": "d.dic", "line": 3, "rules": "a",
                        "labels": ["non apostrophe"], "text": "x"})
             + json_line({"type": "entry", "path": "d.dic", "line": 4, "rules": "a",
                          "labels": ["non apostrophe"], "text": "Ann"})
             + json_line({"type": "entry", "path": "d.dic", "line": 1, "rules": "",
                          "labels": ["wrong count"], "text": "", "count": 2})
             + json_line({"type": "total", "path": "d.dic", "lines": 4}),
             {"d.dic": b"\n\t" + b"a" * 131070 + b"\nx\nAnn", **aff1}, native=True,
             check_json=True),
        Case("dictionary: a right count after a long entry and a last comment without a "
             "line end", ["--format=json", "--dic", "d.dic"],
             json_line({"type": "total", "path": "d.dic", "lines": 4}),
             {"d.dic": b"002\n" + b"a" * 131067 + b"\n" + b"a" * 131072 + b"\n\tc", **aff1},
             native=True, check_json=True),
        Case("dictionary: the last piece of a long entry that starts with a tab is read as "
             "any piece is, not as a comment", ["--format=json", "--dic", "-zW", "d.dic"],
             json_line({"type": "entry", "path": "d.dic", "line": 2, "rules": "z$",
                        "labels": ["non empty line", "exceed size"], "text": "W" * 65534})
             + json_line({"type": "entry", "path": "d.dic", "line": 2, "rules": "Wz",
                          "labels": ["whitespace", "non empty line"], "text": "\tst:x"})
             + json_line({"type": "total", "path": "d.dic", "lines": 2}),
             {"d.dic": b"1\n" + b"W" * 65534 + b"\tst:x\n", **aff1}, native=True,
             check_json=True),
        Case("dictionary: the count, comments, flags in another order, homonyms, words",
             ["--dic", "-DMCZ", "d.dic"],
             report(b"d.dic", 8, entry8(3, b"abide/BbAa", "duplicate"), entry8(7, b"", "empty line"),
                    entry8(8, "Ünter@/Ab".encode(), "uppecase", "chr. marker"),
                    entry8(1, b"4", "wrong count")),
             {"d.dic": dic, "d.aff": aff}),
        Case("dictionary: the count line in JSON: no letter, the number of entries",
             ["--format=json", "--dic", "-M", "d.dic"],
             json_line({"type": "entry", "path": "d.dic", "line": 8, "rules": "M",
                        "labels": ["chr. marker"], "text": "Ünter@/Ab"})
             + json_line({"type": "entry", "path": "d.dic", "line": 1, "rules": "",
                          "labels": ["wrong count"], "text": "4", "count": 5})
             + json_line({"type": "total", "path": "d.dic", "lines": 8}),
             {"d.dic": dic, "d.aff": aff}, native=True, check_json=True),
        Case("dictionary: a count with text after it, a byte order mark, B on line 1",
             ["--dic", "-BC", "d.dic"],
             report(b"d.dic", 3, entry(1, b"\xef\xbb\xbf2\t# made by hand", "byte order mark")),
             {"d.dic": b"\xef\xbb\xbf2\t# made by hand\nabc\ndef\n", "d.aff": b"SET ISO8859-1\n"}),
        Case("dictionary: the .aff's SET chooses the encoding, --encoding wins over it",
             ["--dic", "-C", "a.dic", "b.dic"],
             report(b"a.dic", 2, entry(2, "Åse".encode("latin-1"), "uppecase"))
             + report(b"b.dic", 2),
             {"a.dic": "1\nÅse\n".encode("latin-1"), "a.aff": b"# x\nSET ISO8859-1\nSET UTF-8\n",
              "b.dic": "1\nÅse\n".encode("latin-1"), "b.aff": b"SET KOI8-R\n"}),
        Case("dictionary: a SET that cannot be read is a failure of the file; --fail gives 2",
             ["--dic", "--fail", "-C", "*.dic"],
             affix_failure(b"a.dic", b"its SET names " + b"X" * 64 + b"..., which quibra cannot read")
             + affix_failure(b"b.dic", b"No such file or directory")
             + report(b"c.dic", 2, entry(2, b"Abc", "uppecase")),
             {"a.dic": b"1\nAbc\n", "a.aff": b"SET " + b"X" * 10000 + b"\n",
              "b.dic": b"Abc\n", "c.dic": b"1\nAbc\n", "c.aff": b"SET TIS620-2533\n"}, status=2),
        Case("dictionary: --encoding reads past a SET it names, not past a missing .aff",
             ["--dic", "--encoding=utf-8", "-C", "*.dic"],
             report(b"a.dic", 2, entry8(2, b"Abc", "uppecase"))
             + affix_failure(b"b.dic", b"No such file or directory"),
             {"a.dic": b"1\nAbc\n", "a.aff": b"SET ISCII-DEVANAGARI\n", "b.dic": b"1\nAbc\n"}),
        *[Case(f"dictionary: a .aff that cannot be read fails its .dic in {name}",
               ["--dic", "--format=" + name, "--fail", "-C", "*.dic"], expected,
               {"a.dic": b"1\nAbc\n", "a.aff": None, "b.dic": b"1\nBcd\n", "b.aff": ("link", "b.aff"),
                "c.dic": b"2\nx/1,2\nx/2,1\n", "c.aff": b"FLAG num\nSET \x00\n"}, status=2,
               stderr=errors, native=name != "report", platforms=("posix",))
          for name, expected, errors in (
              ("report", affix_failure(b"a.dic", b"Is a directory")
               + affix_failure(b"b.dic", b"Too many levels of symbolic links")
               + affix_failure(b"c.dic", b"it holds NUL bytes"), b""),
              ("json", json_line({"type": "error", "path": "a.dic",
                                  "message": "Cannot read its .aff: Is a directory"})
               + json_line({"type": "error", "path": "b.dic",
                            "message": "Cannot read its .aff: Too many levels of symbolic links"})
               + json_line({"type": "error", "path": "c.dic",
                            "message": "Cannot read its .aff: it holds NUL bytes"}), b""),
              ("github", b"::error file=a.dic::Cannot read its .aff: Is a directory\n"
               b"::error file=b.dic::Cannot read its .aff: Too many levels of symbolic links\n"
               b"::error file=c.dic::Cannot read its .aff: it holds NUL bytes\n", b""),
              ("lines", b"", b"quibra: a.dic: Cannot read its .aff: Is a directory\n"
               b"quibra: b.dic: Cannot read its .aff: Too many levels of symbolic links\n"
               b"quibra: c.dic: Cannot read its .aff: it holds NUL bytes\n"))],
        Case("dictionary: a .aff that is an endless device is read no further than a NUL",
             ["--dic", "-C", "a.dic"], affix_failure(b"a.dic", b"it holds NUL bytes"),
             {"a.dic": b"1\nAbc\n", "a.aff": ("link", "/dev/zero")}, platforms=("posix",)),
        Case("dictionary: FLAG num compares numbers, and names the line of one that is none",
             ["--dic", "-D", "a.dic"],
             report(b"a.dic", 4, entry(3, b"x/02,1", "duplicate")),
             {"a.dic": b"3\nx/1,2\nx/02,1\ny/a,1\n", "a.aff": b"SET UTF-8\nFLAG num\n"},
             stderr=b"quibra: a.dic: line 4 has flags that are not numbers, as FLAG num asks; "
                    b"they are compared as written\n"),
        *[Case(f"dictionary: G and P against the .aff, FLAG {kind}",
               ["--dic", "--format=json", "-GP", f"{kind}.dic"],
               flag_entries(f"{kind}.dic", found)
               + json_line({"type": "total", "path": f"{kind}.dic",
                            "lines": dic.count("\n")}),
               {f"{kind}.aff": aff, f"{kind}.dic": dic.encode()}, native=True, check_json=True)
          for kind, (aff, dic, found) in FLAG_PAIRS.items()],
        Case("dictionary: G finds each bad flag where its entry crosses the scan's blocks",
             ["--dic", "--format=lines", "-G", "a.dic"],
             b"".join(b"a.dic:%d: bad flag: %s\n" % (line, text[:60])
                      for line, text in flag_runs_across_windows()[1]),
             {"a.dic": flag_runs_across_windows()[0], "a.aff": b"SET UTF-8\nSFX A Y 1\n"},
             native=True),
        Case("dictionary: D reads a blank among the flags as one of them, as G does",
             ["--dic", "-D", "a.dic"], report(b"a.dic", 4, entry8(3, b"x/B A", "duplicate")),
             {"a.dic": b"3\nx/A B\nx/B A\nx/A po:n\n", "a.aff": b"SET UTF-8\n"}),
        Case("dictionary: G and P hold for no line without --dic", ["-GP", "a.txt"],
             report(b"a.txt", 2), {"a.txt": b"b/AB\nf\tNoun: x\n"}),
        Case("dictionary: G takes the place of the hint on numeric flags",
             ["--dic", "-G", "a.dic"], report(b"a.dic", 2, entry8(2, b"x/a,1", "bad flag")),
             {"a.dic": b"1\nx/a,1\n", "a.aff": b"SET UTF-8\nFLAG num\nSFX 1 Y 0\n"}),
        Case("affix: --aff finds each fault of an .aff on its line, with no letter",
             ["--aff", "--format=json", "t.aff"],
             b"".join(json_line({"type": "entry", "path": "t.aff", "line": line, "rules": "",
                                 "labels": [label], "text": text})
                      for line, label, text in AFFIX_FAULTS)
             + json_line({"type": "total", "path": "t.aff", "lines": AFFIX.count(b"\n")}),
             {"t.aff": AFFIX}, native=True, check_json=True),
        Case("affix: --aff steps from one faulty line to the next over long lines, CR LF "
             "and a last line with no line end",
             ["--aff", "--format=lines", "t.aff"],
             b"t.aff:3: bad value: COMPOUNDMIN x\nt.aff:4: wrong table count: REP 1\n"
             b"t.aff:6: nul byte, exceed size: #" + b"e" * 59 + b"\n"
             b"t.aff:7: wrong affix count: SFX A Y 2\nt.aff:8: bad condition: SFX A 0 s [a\n",
             {"t.aff": b"SET UTF-8\r\n# " + b"c" * 140000 + b"\r\nCOMPOUNDMIN x\r\nREP 1\r\n# "
              + b"d" * 70000 + b"\n#" + b"e" * 140000 + b"\x00\nSFX A Y 2\nSFX A 0 s [a"},
             native=True),
        Case("affix: a condition of plain characters meets its strip where one ends or starts "
             "the other, character by character", ["--aff", "--format=lines", "p.aff"],
             "p.aff:4: bad condition: SFX A ao á mo\np.aff:6: bad condition: SFX A á e na\n"
             "p.aff:9: bad condition: PFX B ab x b\np.aff:10: bad condition: PFX B \ufffd x á\n"
             .encode(),
             {"p.aff": "SET UTF-8\nSFX A Y 4\nSFX A e ing de\nSFX A ao á mo\nSFX A á e ná\n"
              "SFX A á e na\nPFX B Y 3\nPFX B ab x abc\nPFX B ab x b\n".encode()
              + b"PFX B \xc3 x \xc3\xa1\n"}, native=True),
        *[Case(f"affix: a bad affix flag under FLAG {kind}", ["--aff", "--format=lines", "t.aff"],
               b"".join(b"t.aff:%d: bad affix flag: %s\n" % (line, text) for line, text in found),
               {"t.aff": aff}, native=True)
          for kind, aff, found in (
              ("num", b"SET UTF-8\nFLAG num\nSFX 1 Y 1\nSFX 1 0 s/2,x .\nSFX 2 Y 1\n"
               b"SFX 2 0 e/1 .\nSFX 70000 Y 0\nKEEPCASE a\nNOSUGGEST 3\n",
               [(4, b"SFX 1 0 s/2,x ."), (7, b"SFX 70000 Y 0"), (8, b"KEEPCASE a")]),
              ("UTF-8", "SET UTF-8\nFLAG UTF-8\nSFX ž Y 1\nSFX ž 0 s/ßž .\nSFX ß Y 1\n".encode()
               + b"SFX \xc3\x9f 0 e/\xff .\nKEEPCASE \xc3\n",
               [(6, "SFX ß 0 e/\ufffd .".encode()), (7, "KEEPCASE \ufffd".encode())]))],
        Case("affix: --dic --aff checks each .dic and then its .aff, an .aff match once",
             ["--dic", "--aff", "--format=lines", "-T", "d/*"],
             b"d/a.dic:2: trailing blank: ab \n"
             b"d/a.aff:2: trailing blank: FLAG long \nd/a.aff:3: wrong affix count: SFX Aa Y 2\n",
             {"d/a.dic": b"1\nab \n", "d/a.aff": b"SET UTF-8\nFLAG long \nSFX Aa Y 2\nSFX Aa 0 s .\n",
              "d/b.dic": b"1\nb\n", "d/b.aff": b"SET UTF-8\n"}, native=True),
        Case("dictionary: with --dic a pattern's .aff matches are passed over, and a folder's "
             "hint names its .dic files", ["--dic", "-C", "d/*", "d"],
             report(b"a.dic", 2, entry8(2, b"Abc", "uppecase")),
             {"d/a.dic": b"1\nAbc\n", "d/a.aff": b"SET UTF-8\nSFX A Y 1\n"},
             stderr=b"quibra: d is a folder; 'd/*.dic' checks the dictionaries in it\n"),
        Case("affix: of the rules given, an .aff line gets those of its own bytes",
             ["--aff", "-CTD", "t.aff"],
             report(b"t.aff", 3, entry(2, b"SFX A Y 1 ", "trailing blank")),
             {"t.aff": b"SET UTF-8\nSFX A Y 1 \nSFX A 0 s .\n"}),
        Case("dictionary: every installed .dic against a model in Python", [], b"",
             custom=dictionary_oracle, platforms=("posix",)),
    ]
