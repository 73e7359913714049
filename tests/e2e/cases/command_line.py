"""The command line: usage, option words, long options, patterns, --fail and the hints."""
import glob
import os

from .common import *  # noqa: F401,F403


def command_line_cases():
    words = {"d.txt": b"Abc\n"}
    return [
        *[Case(f"usage: {' '.join(words) or 'no arguments'}, and the way to --help", words,
               usage(), stderr=b"quibra: --help lists every rule and option\n")
          for words in ([], ["?"], ["/?"], ["-?"])],
        # Here ? matches the folder "." alone, which is no match of a wildcard.
        Case("? before the last argument is a pattern", ["?", "*.txt"], report(b"d.txt", 1),
             words, platforms=("posix",), stderr=no_match(b"?")),
        Case("/? before the last argument is a pattern", ["/?", "*.txt"], report(b"d.txt", 1),
             words, platforms=("posix",) if not glob.glob("/?") else (), stderr=no_match(b"/?")),
        Case("-? before the pattern is accepted", ["-?", "d.txt"], report(b"d.txt", 1), words),
        Case("a lone - reads standard input, then the pattern", ["-", "d.txt"],
             report(b"(standard input)", 0) + report(b"d.txt", 1), words),
        Case("a word of 12 characters is a wrong parameter", ["-CCCCCCCCCCC", "d.txt"],
             wrong_parameter(0, b"-CCCCCCCCCCC"), words, status=254, stderr=why(0, LONG_WORD)),
        Case("a word of 11 characters is taken", ["-CCCCCCCCCC", "d.txt"],
             report(b"d.txt", 1, entry(1, b"Abc", "uppecase")), words),
        Case("words that do not begin with - are patterns", ["-C", "x", "y", "d.txt"],
             report(b"d.txt", 1, entry(1, b"Abc", "uppecase")), words,
             stderr=no_match(b"x") + no_match(b"y")),
        Case("an empty word is a pattern", ["", "d.txt"], report(b"d.txt", 1), words,
             stderr=no_match(b"")),
        Case("a single argument is the pattern, even -C", ["-C"], report(b"-C", 2),
             {"-C": b"one\ntwo\n", "d.txt": b"x\n"}),
        Case("a last argument of ? is the pattern", ["-C", "?"],
             report(b"a", 1, entry(1, b"Bee", "uppecase")) + report(b"b", 1),
             {"a": b"Bee\n", "b": b"bee\n", "cc": b"Cee\n"}),
        Case("later partner wins: -Cc", ["-Cc", "d.txt"], report(b"d.txt", 2, entry(2, b"abc", "lowercase")),
             {"d.txt": b"Abc\nabc\n"}),
        Case("later partner wins: -C -c", ["-C", "-c", "d.txt"],
             report(b"d.txt", 2, entry(2, b"abc", "lowercase")), {"d.txt": b"Abc\nabc\n"}),
        Case("$ stays on after later words", ["-$", "-C", "d.txt"],
             report(b"d.txt", 1, entry(1, b"x" * 60, "exceed size"), entry(1, b"Abc", "uppecase")),
             {"d.txt": b"x" * CHUNK + b"Abc\n"}),
        Case("no rule on: names and totals only", ["*.txt"],
             report(b"a.txt", 3) + report(b"b.txt", 0),
             {"a.txt": b"Abc\n@x\n\n", "b.txt": b""}),
    ]


def pattern_cases():
    words = {"a.txt": b"Abc\n", "b.txt": b"Bcd\nbcd\n"}
    return [
        Case("several patterns, as the shell expands them", ["-C", "a.txt", "b.txt"],
             report(b"a.txt", 1, entry(1, b"Abc", "uppecase"))
             + report(b"b.txt", 2, entry(1, b"Bcd", "uppecase")), words),
        Case("patterns in the order given, a file matched twice checked twice",
             ["b.txt", "*.txt"], report(b"b.txt", 2) + report(b"a.txt", 1) + report(b"b.txt", 2),
             words),
        Case("- reads standard input from a pipe, CR LF and Ctrl-Z as in a file", ["-C", "-"],
             report(b"(standard input)", 2, entry(2, b"Bee", "uppecase")),
             stdin=b"ant\r\nBee\r\n\x1aCow\n",
             stderr=ctrl_z(b"(standard input)", 3)),
        Case("a second - finds standard input at its end", ["-C", "-", "a.txt", "-"],
             report(b"(standard input)", 1, entry(1, b"Bee", "uppecase"))
             + report(b"a.txt", 1, entry(1, b"Abc", "uppecase")) + report(b"(standard input)", 0),
             words, stdin=b"Bee\n"),
        Case("./- names a file called -", ["-C", "./-"], report(b"-", 1, entry(1, b"Dash", "uppecase")),
             {"-": b"Dash\n"}, platforms=("posix",)),
        Case("-- alone ends the option words: what follows is patterns", ["--", "-C", "a.txt"],
             report(b"a.txt", 1), words,
             stderr=b"quibra: no file matches '-C'; option words come before the last "
             b"argument, and --help lists them\n"),
        Case("an option word after a pattern is a wrong parameter", ["a.txt", "-C", "b.txt"],
             wrong_parameter(1, b"-C"), words, status=254, stderr=why(1, MISPLACED)),
        Case("a long option after a pattern is a wrong parameter", ["a.txt", "--fail", "b.txt"],
             wrong_parameter(1, b"--fail"), words, status=254, stderr=why(1, MISPLACED)),
        Case("a word over 11 characters before the patterns", ["-C", "-CCCCCCCCCCCC", "a.txt"],
             wrong_parameter(1, b"-CCCCCCCCCCCC"), words, status=254, stderr=why(1, LONG_WORD)),
        Case("every argument is checked before any search", ["-C", "a.txt", "p" * 300],
             wrong_parameter(2, b"p" * 300), words, status=254, stderr=why(2, LONG_PATTERN)),
        Case("a single pattern may begin with -", ["-C", "-C"],
             report(b"-C", 1), {"a.txt": b"x\n", "-C": b"y\n"}),
        Case("among several patterns, the last may not begin with -", ["a.txt", "-8T"],
             wrong_parameter(1, b"-8T"), {"a.txt": b"x\n", "-8T": b"y\n"}, status=254,
             stderr=why(1, MISPLACED)),
        Case("among several patterns, a lone - is standard input", ["a.txt", "-"],
             report(b"a.txt", 1) + report(b"(standard input)", 0), {"a.txt": b"x\n"}),
        Case("a - alone among the patterns is standard input", ["a.txt", "-", "b.txt"],
             report(b"a.txt", 1) + report(b"(standard input)", 0) + report(b"b.txt", 2), words),
    ]


SUMMED = {"s1.txt": b"a\nb \nA\na\nB\n", "s2.txt": b"x\n\nx\n"}


def option_cases():
    words = {"a.txt": b"Abc\n"}
    return [
        Case("--rules: any number of rules, no code page, several adding up, a partner "
             "given later winning", ["-@", "--rules=CWTZKXBVDF", "--rules=IOw", "r.txt"],
             # The code page stays -@'s: 0x80 is a Russian capital in CP866.
             report(b"r.txt", 3, entry(1, b"Abc", "uppecase", "non whitespace"),
                    entry(2, b"\x80bc ", "uppecase", "non whitespace", "trailing blank",
                          "mixed script"),
                    entry(3, b"abc", "non whitespace", "out of order")),
             {"r.txt": b"Abc\n\x80bc \nabc\n"}),
        Case("--rules: a letter that is no rule is a wrong parameter that names it",
             ["--rules=C8", "r.txt"], wrong_parameter(0, b"--rules=C8"), status=254,
             stderr=why(0, "no such rule: '8'")),
        Case("--: every argument after it is a pattern, one that looks like an option too",
             ["-C", "--", "-x", "r.txt"],
             report(b"-x", 1, entry(1, b"Xyz", "uppecase")) + report(b"r.txt", 1),
             {"-x": b"Xyz\n", "r.txt": b"abc\n"}),
        Case("--summary: each rule's lines per file and for the run, after the reports",
             ["--summary", "-DTC", "s1.txt", "s2.txt"],
             report(b"s1.txt", 5, entry(2, b"b ", "trailing blank"), entry(3, b"A", "uppecase"),
                    entry(4, b"a", "duplicate"), entry(5, b"B", "uppecase"))
             + report(b"s2.txt", 3, entry(3, b"x", "duplicate"))
             + b"\n*** s1.txt: 5 line(s); uppecase 2, trailing blank 1, duplicate 1\n"
             b"\n*** s2.txt: 3 line(s); duplicate 1\n"
             b"\n*** all files: 8 line(s); uppecase 2, trailing blank 1, duplicate 2\n",
             SUMMED),
        Case("--summary in json, --max-count=1 with its notice: the counts count every line",
             ["--summary", "--max-count=1", "--fail", "--format=json", "-DTC", "s1.txt"],
             json_line({"type": "entry", "path": "s1.txt", "line": 2, "rules": "T",
                        "labels": ["trailing blank"], "text": "b "})
             + json_line({"type": "notice", "path": "s1.txt", "line": 3,
                          "message": "3 more entries not shown, past --max-count=1"})
             + json_line({"type": "total", "path": "s1.txt", "lines": 5})
             + json_line({"type": "summary", "path": "s1.txt", "rules": {"C": 2, "T": 1, "D": 1},
                          "lines": 5})
             + json_line({"type": "summary", "path": None, "rules": {"C": 2, "T": 1, "D": 1},
                          "lines": 5}),
             SUMMED, status=1, native=True, check_json=True,
             stderr=b"quibra: s1.txt: 3 more entries not shown, past --max-count=1\n"),
        Case("--max-count: the count line's entry is not among them",
             ["--dic", "--max-count=0", "-Z", "d.dic"], report(b"d.dic", 3, entry(1, b"5", "wrong count")),
             {"d.dic": b"5\n\nx\n", "d.aff": b"SET ISO8859-1\n"},
             stderr=b"quibra: d.dic: 1 more entries not shown, past --max-count=0\n"),
        Case("--max-count: a value that is no number is a wrong parameter",
             ["--max-count=x", "s1.txt"], wrong_parameter(0, b"--max-count=x"), status=254,
             stderr=why(0, "the most entries is a number")),
        *[Case(f"--jobs: {value!r} is a wrong parameter", [f"--jobs={value}", "s1.txt"],
               wrong_parameter(0, f"--jobs={value}".encode()), status=254,
               stderr=why(0, "the jobs are a number from 1 to 64"))
          for value in ["", "0", "65", "x", "-2", "100000000000000000000"]],
        Case("--jobs: one job and many give the same report, their last given wins",
             ["--jobs=64", "--jobs=3", "-C", "s*.txt", "s1.txt"],
             report(b"s1.txt", 5, entry(3, b"A", "uppecase"), entry(5, b"B", "uppecase"))
             + report(b"s2.txt", 3)
             + report(b"s1.txt", 5, entry(3, b"A", "uppecase"), entry(5, b"B", "uppecase")),
             SUMMED),
        Case("--help prints the full help", ["--help"], help_text(), native=True),
        Case("--help among the option words", ["-C", "--help", "x.txt"], help_text(), native=True),
        Case("--version: the name, the version and the licence", ["--version"],
             b"quibra 1.0.0\nMIT License, Copyright (c) 2026 The Quibra authors\n", native=True),
        Case("--version before a later wrong word wins", ["--version", "-CCCCCCCCCCCC", "x"],
             b"quibra 1.0.0\nMIT License, Copyright (c) 2026 The Quibra authors\n", native=True),
        Case("a wrong word before --help wins", ["-CCCCCCCCCCCC", "--help", "x"],
             wrong_parameter(0, b"-CCCCCCCCCCCC"), status=254, stderr=why(0, LONG_WORD)),
        *[Case(f"{word} is no long option", [word, "a.txt"], wrong_parameter(0, word.encode()),
               words, status=254, stderr=why(0, reason))
          for word, reason in [("--hlep", NO_LONG_OPTION), ("--format=xml", NO_FORMAT),
                               ("--format=", NO_FORMAT), ("--formats", NO_LONG_OPTION),
                               ("--Fail", NO_LONG_OPTION), ("--encoding=", NO_ENCODING)]],
        Case("--C and --Cw are still option words", ["--C", "--Cw", "a.txt"],
             report(b"a.txt", 1, entry(1, b"Abc", "uppecase", "non whitespace")), words),
        Case("--help as the last of several arguments is a pattern", ["-C", "--help"],
             report(b"--help", 1, entry(1, b"Help", "uppecase")), {"--help": b"Help\n"}),
        Case("a long option leaves the code page alone", ["-@R", "--fail", "d.txt"],
             report(b"d.txt", 1, entry(1, b"\x80", "russian letter")), {"d.txt": b"\x80\n"},
             status=1),
        Case("the last --format wins", ["--format=json", "--format=report", "-C", "a.txt"],
             report(b"a.txt", 1, entry(1, b"Abc", "uppecase")), words),
        Case("a wrong parameter is the same whatever the format",
             ["--format=json", "-CCCCCCCCCCCC", "x"], wrong_parameter(1, b"-CCCCCCCCCCCC"),
             status=254, stderr=why(1, LONG_WORD)),
    ]


def help_text():
    with open(os.path.join(HERE, "expected", "help.txt"), "rb") as handle:
        return handle.read()


def fail_cases():
    words = {"a.txt": b"abc\n", "b.txt": b"Bcd\n"}
    return [
        Case("--fail: 0 when nothing is reported", ["--fail", "-C", "a.txt"], report(b"a.txt", 1),
             words, status=0),
        Case("--fail: 1 when a line is reported", ["--fail", "-C", "*.txt"],
             report(b"a.txt", 1) + report(b"b.txt", 1, entry(1, b"Bcd", "uppecase")), words,
             status=1),
        Case("--fail: 2 when a pattern matches no file, over 1", ["--fail", "-C", "b.txt", "none*"],
             report(b"b.txt", 1, entry(1, b"Bcd", "uppecase")), words, status=2,
             stderr=no_match(b"none*")),
        Case("--fail: 2 when a pattern matches only folders", ["--fail", "sub"], b"",
             {"sub/a.txt": b"a\n"}, status=2,
             stderr=b"quibra: sub is a folder; 'sub/*' checks the files in it\n"),
        Case("--fail: 2 when a file cannot be opened", ["--fail", "*"],
             report(b"a.lnk", 0)[:len(header(b"a.lnk"))] + b"\a\nCannot open file: No such file or directory\n"
             + report(b"b.txt", 1), {"a.lnk": ("link", "missing"), "b.txt": b"x\n"}, status=2,
             platforms=("posix",)),
        Case("--fail: a wrong parameter stays -2", ["--fail", "-CCCCCCCCCCCC", "a.txt"],
             wrong_parameter(1, b"-CCCCCCCCCCCC"), words, status=254, stderr=why(1, LONG_WORD)),
        Case("--fail: the report's own file gives 2", ["--fail", "-C", "*.txt"],
             report(b"a.txt", 1), {"a.txt": b"abc\n"}, output="file r.txt", status=2,
             stderr=b"quibra: r.txt: input file is also the output; not checked\n",
             platforms=SAME_FILE_PLATFORMS),
        Case("--fail: a refused write stays -1", ["--fail", "-C", "*.txt"], b"", words,
             status=255, output="full"),
        Case("without --fail a finding leaves 0", ["-C", "*.txt", "none*"],
             report(b"a.txt", 1) + report(b"b.txt", 1, entry(1, b"Bcd", "uppecase")), words,
             stderr=no_match(b"none*")),
    ]


def hint_cases():
    utf8_list = "Ёжик\nзаяц\n".encode()
    return [
        Case("hint: a pattern that matches no entry, as given", ["-C", "exmaples/*.txt"], b"",
             stderr=no_match(b"exmaples/*.txt")),
        Case("hint: a folder as the pattern, named as opened", ["-C", "dict/exam*"], b"",
             {"dict/examples/a.txt": b"A\n"},
             stderr=b"quibra: dict/examples is a folder; 'dict/examples/*' checks the files in it\n"),
        Case("hint: the code page reset, once, before everything", ["-@", "-C", "none", "d.txt"],
             report(b"d.txt", 1), {"d.txt": b"\x80\n"},
             stderr=reset_hint(1, b"@") + no_match(b"none")),
        Case("hint: the first word after the last that chose", ["-#", "-@C", "-c", "-w", "d.txt"],
             report(b"d.txt", 1, entry(1, b"\x80", "non whitespace")), {"d.txt": b"\x80\n"},
             stderr=reset_hint(2, b"@")),
        Case("hint: none for a reset inside one word", ["-@x", "d.txt"], report(b"d.txt", 1, entry(1, b"\x80", "non mixed script")),
             {"d.txt": b"\x80\n"}),
        Case("hint: a UTF-8 file read in a legacy code page, after its report", ["-C", "u.txt", "w.txt"],
             report(b"u.txt", 2, entry(1, "Ёжик".encode(), "uppecase"), entry(2, "заяц".encode(), "uppecase"))
             + report(b"w.txt", 1, entry(1, "Ёж".encode("cp1251"), "uppecase")),
             {"u.txt": utf8_list, "w.txt": "Ёж\n".encode("cp1251")},
             stderr=b"quibra: u.txt looks like UTF-8; -8 reads it as UTF-8\n"),
        Case("hint: only a rule that reads the code page looks for UTF-8", ["-w", "u.txt"],
             report(b"u.txt", 2, entry(1, "Ёжик".encode(), "non whitespace"),
                    entry(2, "заяц".encode(), "non whitespace")), {"u.txt": utf8_list}),
        Case("hint: a UTF-8 line pasted into a Windows-1251 list names its line",
             ["-C", "u.txt"], report(b"u.txt", 4, entry(4, "ёж".encode(), "uppecase")),
             {"u.txt": "абв\nвсё\n".encode("cp1251") + b"x\n" + "ёж\n".encode()},
             stderr=b"quibra: u.txt: line 4 looks like UTF-8 inside a windows-1251 list; -V reports such lines\n"),
        Case("hint: the UTF-8 hint only when no line is ill-formed UTF-8", ["-@C", "u.txt"],
             report(b"u.txt", 4),
             {"u.txt": b"x\n" + "Ёж\n".encode() + b"\xe9t\xe9\n" + "ёж\n".encode()},
             stderr=b"quibra: u.txt: line 2 looks like UTF-8 inside a cp866 list; -V reports such lines\n"),
        Case("hint: ill-formed lines alone give none", ["-C", "u.txt"],
             report(b"u.txt", 2), {"u.txt": "абв\nвсё\n".encode("cp1251")}),
        Case("hint: only lines within the first 64 KiB count", ["-C", "u.txt"],
             report(b"u.txt", 2, entry(2, "Ёж".encode(), "uppecase")),
             {"u.txt": b"x" * 65536 + b"\n" + "Ёж\n".encode()}),
        Case("hint: the UTF-8 hint before the Ctrl-Z hint", ["-c", "u.txt"],
             report(b"u.txt", 1), {"u.txt": "Ёж\n\x1az".encode()},
             stderr=b"quibra: u.txt looks like UTF-8; -8 reads it as UTF-8\n" + ctrl_z(b"u.txt", 2)),
        Case("hint: a Ctrl-Z that is the last byte gives none", ["-C", "u.txt"], report(b"u.txt", 1),
             {"u.txt": b"ab\n\x1a"}),
        Case("hint: a Ctrl-Z when only counting, path as opened", ["sub/u.txt"], report(b"u.txt", 1),
             {"sub/u.txt": b"ab\x1a\n"}, stderr=ctrl_z(b"sub/u.txt", 1)),
        Case("--quiet: no hints, errors all the same", ["--quiet", "-C", "none", "*.txt"],
             report(b"a.txt", 1), {"a.txt": b"a\x1ab"}, output="file r.txt",
             stderr=b"quibra: r.txt: input file is also the output; not checked\n",
             platforms=SAME_FILE_PLATFORMS),
    ]
