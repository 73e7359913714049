"""The classic report: entries, long lines, hostile input, the output and its failures,
and the shipped examples."""
import os

from .common import *  # noqa: F401,F403
from .finder import search_out_of_memory, unreadable_folder


def report_cases():
    return [
        Case("the shape of an entry: line 7 with C and E", ["-CE", "d.txt"],
             report(b"d.txt", 8, entry(7, b"Abc", "uppecase", "english letter")),
             {"d.txt": b"1\n2\n3\n4\n5\n6\nAbc\n8\n"}),
        Case("labels in table order whatever the option order", ["-SMHwe", "d.txt"],
             report(b"d.txt", 1, entry(1, b"-@#$", "non-english letter", "non whitespace",
                                       "hyphen", "chr. marker", "str. marker")),
             {"d.txt": b"-@#$\n"}),
        Case("an empty file", ["-C", "e.txt"], report(b"e.txt", 0), {"e.txt": b""}),
        Case("an empty line holds every negative rule", ["-erlwaqhums", "d.txt"],
             report(b"d.txt", 1, entry(1, b"", "non-english letter", "non-russian letter",
                                       "non letter", "non whitespace", "non apostrophe",
                                       "non quotation", "non hyphen", "non underline",
                                       "non chr. marker", "non str. marker")),
             {"d.txt": b"\n"}),
        Case("W for blank and tab only", ["-W", "d.txt"],
             report(b"d.txt", 4, entry(1, b" a", "whitespace"), entry(2, b"\tb", "whitespace")),
             {"d.txt": b" a\n\tb\n\x0bc\n\n"}),
        Case("w for every other first byte, LF and CR included", ["-w", "d.txt"],
             report(b"d.txt", 4, entry(2, b"\rx", "non whitespace"), entry(3, b"", "non whitespace"),
                    entry(4, b"y", "non whitespace")),
             {"d.txt": b" a\n\rx\n\r\ny"}),
        Case("A Q H U on their signs", ["-AQHU", "d.txt"],
             report(b"d.txt", 5, entry(1, b"'a", "apostrophe"), entry(2, b'"b', "quotation"),
                    entry(3, b"-c", "hyphen"), entry(4, b"_d", "underline")),
             {"d.txt": b"'a\n\"b\n-c\n_d\ne\n"}),
        Case("Windows-1251 letters outside the classes", ["-erlC", "d.txt"],
             report(b"d.txt", 4, *[entry(n, bytes([b]), "non-english letter", "non-russian letter",
                                         "non letter") for n, b in
                                   enumerate([0xAA, 0xAF, 0xBA, 0xBF], 1)]),
             {"d.txt": b"\xaa\n\xaf\n\xba\n\xbf\n"}),
        Case("Cyrillic upper and lower case", ["-CR", "d.txt"],
             report(b"d.txt", 4, entry(1, b"\xc0\xe1", "uppecase", "russian letter"),
                    entry(2, b"\xe0", "russian letter"), entry(3, b"\xa8", "uppecase", "russian letter"),
                    entry(4, b"\xb8", "russian letter")),
             {"d.txt": b"\xc0\xe1\n\xe0\n\xa8\n\xb8\n"}),
        Case("excerpt: first 60 bytes, CR LF read as LF, lone CR kept", ["-e", "d.txt"],
             report(b"d.txt", 3, entry(1, b"1" * 60, "non-english letter"),
                    entry(2, b"2ab", "non-english letter"), entry(3, b"3a\rb", "non-english letter")),
             {"d.txt": b"1" * 70 + b"\r\n2ab\r\n3a\rb\r\n"}),
        Case("line numbers wider than five columns", ["-C", "d.txt"],
             report(b"d.txt", 100001, entry(100001, b"Z", "uppecase")),
             {"d.txt": b"a\n" * 100000 + b"Z\n"}),
        Case("Ctrl-Z ends the file mid-line", ["-l", "d.txt"],
             report(b"d.txt", 2, entry(2, b"1b", "non letter")),
             {"d.txt": b"a\n1b\x1arest\n2\n"}, stderr=ctrl_z(b"d.txt", 2)),
        Case("a file that begins with Ctrl-Z has no lines", ["-l", "d.txt"], report(b"d.txt", 0),
             {"d.txt": b"\x1a1\n2\n"}, stderr=ctrl_z(b"d.txt", 1)),
        Case("a last line without LF is counted", ["-c", "d.txt"],
             report(b"d.txt", 2, entry(2, b"end", "lowercase")), {"d.txt": b"A\nend"}),
        Case("a last byte CR stays in the excerpt", ["-c", "d.txt"],
             report(b"d.txt", 1, entry(1, b"ab\r", "lowercase")), {"d.txt": b"ab\r"}),
        Case("a file of CRs only is one line", ["-w", "d.txt"],
             report(b"d.txt", 1, entry(1, b"\r\r\r", "non whitespace")), {"d.txt": b"\r\r\r"}),
        Case("several files, each with its own count", ["-C", "*.txt"],
             report(b"a.txt", 2, entry(2, b"B", "uppecase")) + report(b"b.txt", 1, entry(1, b"C", "uppecase")),
             {"a.txt": b"a\nB\n", "b.txt": b"C"}),
    ]


def long_line_cases():
    return [
        Case("$ alone reports only over-long chunks", ["-$", "d.txt"],
             report(b"d.txt", 3, entry(2, b"y" * 60, "exceed size")),
             {"d.txt": b"x\n" + b"y" * (CHUNK + 5) + b"\nz\n"}),
        Case("C on, $ off: uppecase, then exceed size", ["-C", "d.txt"],
             report(b"d.txt", 1, entry(1, b"A" * 60, "uppecase", "exceed size"),
                    entry(1, b"A", "uppecase")),
             {"d.txt": b"A" * (CHUNK + 1) + b"\n"}),
        Case("65534 characters and LF: the LF chunk is an empty line", ["-$l", "d.txt"],
             report(b"d.txt", 2, entry(1, b"x" * 60, "exceed size"), entry(1, b"", "non letter")),
             {"d.txt": b"x" * CHUNK + b"\nnext\n"}),
        Case("65534 characters, CR LF", ["-$l", "d.txt"],
             report(b"d.txt", 2, entry(1, b"x" * 60, "exceed size"), entry(1, b"", "non letter"),
                    entry(2, b"1", "non letter")),
             {"d.txt": b"x" * CHUNK + b"\r\n1\r\n"}),
        Case("a line of three chunks carries one number", ["-$C", "d.txt"],
             report(b"d.txt", 2, entry(1, b"a" * 60, "exceed size"),
                    entry(1, b"B" * 60, "uppecase", "exceed size"), entry(1, b"Cc", "uppecase"),
                    entry(2, b"D", "uppecase")),
             {"d.txt": b"a" * CHUNK + b"B" * CHUNK + b"Cc\nD\n"}),
    ]


def mended_fault_cases():
    return [
        Case("65533 characters and LF fit: counted, not over-long", ["-$C", "d.txt"],
             report(b"d.txt", 2, entry(2, b"N", "uppecase")),
             {"d.txt": b"x" * (CHUNK - 1) + b"\nN\n"}),
        Case("65533 characters and CR LF fit too", ["-$C", "d.txt"],
             report(b"d.txt", 2, entry(2, b"N", "uppecase")),
             {"d.txt": b"x" * (CHUNK - 1) + b"\r\nN\n"}),
        Case("65534 bytes at the end without LF: counted, not over-long", ["-$", "d.txt"],
             report(b"d.txt", 2), {"d.txt": b"a\n" + b"x" * CHUNK}),
        Case("twice 65534 bytes with LF is counted once", ["-$C", "d.txt"],
             report(b"d.txt", 2, entry(1, b"x" * 60, "exceed size"), entry(2, b"N", "uppecase")),
             {"d.txt": b"x" * (2 * CHUNK - 1) + b"\nN\n"}),
        Case("a NUL does not hide markers or the line count", ["-MS", "d.txt"],
             report(b"d.txt", 2, entry(1, b"a", "chr. marker", "str. marker")),
             {"d.txt": b"a\0@#$\nplain\n"}),
        Case("a long line with a NUL is counted once", ["-$", "d.txt"],
             report(b"d.txt", 2, entry(1, b"a", "exceed size")),
             {"d.txt": b"a\0" + b"x" * CHUNK + b"\nb\n"}),
        Case("only NULs: the excerpt is empty", ["-l", "d.txt"],
             report(b"d.txt", 1, entry(1, b"", "non letter")), {"d.txt": b"\0\0\0"}),
        Case("files are opened where they were found", ["-C", "sub/*.txt"],
             report(b"d.txt", 1, entry(1, b"Inner", "uppecase")),
             {"d.txt": b"Outer\nOuter\n", "sub/d.txt": b"Inner\n"}),
        Case("a file that cannot be opened: message, no total, the run goes on", ["-C", "*.txt"],
             header(b"a.txt") + b"\a\nCannot open file: No such file or directory\n"
             + report(b"b.txt", 1, entry(1, b"B", "uppecase")),
             {"a.txt": ("link", "missing"), "b.txt": b"B\n"}, platforms=("posix",)),
        Case("a read error ends the file with a message and its total", ["-C", "/proc/self/mem"],
             header(b"mem") + b"\a\nRead error: Input/output error\n" + total(0), {},
             platforms=("posix",), needs_root=True),
        Case("a read error with no rule on", ["/proc/self/mem"],
             header(b"mem") + b"\a\nRead error: Input/output error\n" + total(0), {},
             platforms=("posix",), needs_root=True),
    ]


def hostile_cases():
    one_line = b"x" * 50_000_000 + b"\n"
    binary = random_bytes(7, 1_000_000)
    binary_no_end_mark = random_bytes(8, 1_000_000, leave_out=(0x1A,))
    many = {"many/f%05d" % n: b"x\n" for n in range(10_000)}
    deep_name = "d" * 3 + "/" + "n" * 255
    fed_fifo = feed_after_name("a.fifo", [b"Abc\n"], removed="b.txt")
    pieces = feed_after_name("a.fifo", [b"Abc\n", b"Bcd\n"])
    return [
        Case("a 50 MB file of one line", ["-$", "one.txt"],
             model_report(b"one.txt", one_line, "$"), {"one.txt": one_line}),
        Case("a 50 MB file of one line, only counted", ["one.txt"], report(b"one.txt", 1),
             {"one.txt": one_line}),
        Case("random bytes up to their first end mark", ["-Mw$", "junk.bin"],
             model_report(b"junk.bin", binary, "Mw$"), {"junk.bin": binary},
             stderr=ctrl_z(b"junk.bin", mark_line(binary))),
        Case("random bytes without an end mark", ["-M$", "junk.bin"],
             model_report(b"junk.bin", binary_no_end_mark, "M$"), {"junk.bin": binary_no_end_mark}),
        Case("random bytes without an end mark, only counted", ["junk.bin"],
             model_report(b"junk.bin", binary_no_end_mark, ""), {"junk.bin": binary_no_end_mark}),
        Case("a file of 100,000 CRs", ["-$w", "cr.txt"],
             report(b"cr.txt", 1, entry(1, b"\r" * 60, "non whitespace", "exceed size"),
                    entry(1, b"\r" * 60, "non whitespace")), {"cr.txt": b"\r" * 100_000}),
        # Not nul.txt: on Windows that name is the NUL device.
        Case("a file of 100,000 NULs", ["-$l", "zeros.txt"],
             report(b"zeros.txt", 1, entry(1, b"", "non letter", "exceed size"),
                    entry(1, b"", "non letter")), {"zeros.txt": b"\0" * 100_000}),
        Case("a file of Ctrl-Z only", ["-$l", "z.txt"], report(b"z.txt", 0), {"z.txt": b"\x1a" * 1000},
             stderr=ctrl_z(b"z.txt", 1)),
        # One job: with several, b.txt's turn does not wait for the FIFO.
        Case("a file removed between the search and its turn", ["--jobs=1", "-C", "*"],
             report(b"a.fifo", 1, entry(1, b"Abc", "uppecase")) + header(b"b.txt")
             + b"\a\nCannot open file: No such file or directory\n",
             {"a.fifo": ("fifo",), "b.txt": b"B\n"}, platforms=("posix",),
             prepare=fed_fifo[0], during=fed_fifo[1]),
        Case("a FIFO found by the search, fed in two pieces, is read to its end", ["-C", "*"],
             report(b"a.fifo", 2, entry(1, b"Abc", "uppecase"), entry(2, b"Bcd", "uppecase")),
             {"a.fifo": ("fifo",)}, platforms=("posix",), prepare=pieces[0], during=pieces[1]),
        Case("a pattern of 259 characters that names a file", ["-C", deep_name],
             report(b"n" * 255, 1, entry(1, b"Deep", "uppecase")), {deep_name: b"Deep\n"},
             platforms=("posix",)),
        Case("10,000 files in one folder", ["many/*"],
             b"".join(report(name.split("/")[1].encode(), 1) for name in sorted(many)), many),
    ]


def output_cases():
    """Output that cannot be written ends the run with -1; a slow reader gets every byte;
    a FIFO that nobody writes to reads as empty."""
    words = b"".join(b"%d word\n" % n for n in range(50_000))
    every_line = report(b"words.txt", 50_000, *(entry(n + 1, b"%d word" % n, "non-english letter")
                                                for n in range(50_000)))
    files = {"a.txt": b"Abc\n", "b.txt": b"Bcd\n"}
    return [
        Case("output to a full disk", ["-C", "*.txt"], b"", files, status=255, output="full"),
        Case("usage screen to a full disk", [], b"", status=255, output="full",
             stderr=b"quibra: --help lists every rule and option\n"),
        Case("wrong parameter to a full disk", ["-CCCCCCCCCCCC", "*.txt"], b"", status=255,
             output="full", stderr=why(0, LONG_WORD)),
        Case("a large report to a full disk", ["-e", "words.txt"], b"", {"words.txt": words},
             status=255, output="full"),
        Case("standard output closed", ["-C", "*.txt"], b"", files, status=255, output="closed",
             platforms=("posix",)),
        Case("standard output a pipe nobody reads, SIGPIPE ignored", ["-e", "words.txt"], b"",
             {"words.txt": words}, status=255, output="broken pipe", platforms=("posix",)),
        Case("a slow reader of a non-blocking pipe gets every byte", ["-e", "words.txt"],
             every_line, {"words.txt": words}, output="slow non-blocking", platforms=("posix",)),
        Case("a FIFO that nobody writes to reads as empty", ["-C", "*"],
             report(b"a.fifo", 0) + report(b"b.txt", 1, entry(1, b"B", "uppecase")),
             {"a.fifo": ("fifo",), "b.txt": b"B\n"}, platforms=("posix",)),
    ]


def failure_cases():
    """Failures that must not read as success: a search without memory, a refused write
    that stops all reading, a report that would read itself, a folder that cannot be read."""
    held = held_fifo("a.fifo", 3)
    words = b"abc\n" * 1000
    return [
        Case("a search that runs out of memory ends with -1", [], b"", custom=search_out_of_memory,
             platforms=("posix",)),
        Case("a folder that cannot be read is named", [], b"", custom=unreadable_folder,
             platforms=("posix",)),
        Case("a refused write ends the wait for a FIFO at once", ["-C", "a.fifo"], b"",
             {"a.fifo": ("fifo",)}, status=255, output="full", prepare=held[0], during=held[1],
             seconds=2, platforms=("posix",)),
        Case("the report's own file is not checked", ["-w", "*.txt"],
             report(b"a.txt", 1000, *(entry(n + 1, b"abc", "non whitespace") for n in range(1000)))
             + report(b"b.txt", 1, entry(1, b"Abc", "non whitespace")),
             {"a.txt": words, "b.txt": b"Abc\n"}, output="file report.txt",
             stderr=b"quibra: report.txt: input file is also the output; not checked\n",
             platforms=SAME_FILE_PLATFORMS),
    ]


def example_cases():
    """The shipped examples, against reports kept next to the cases."""
    cases = []
    for args, expected_name in [
        (["-CWM", "examples/*.txt"], "examples_CWM.txt"),
        (["-@C", "examples/cp866/*.txt"], "examples_cp866_C.txt"),
        (["-#c", "examples/koi8/*.txt"], "examples_koi8_c.txt"),
        (["-8CWM", "examples/utf8/*.txt"], "examples_utf8_CWM.txt"),
    ]:
        path = os.path.join(HERE, "expected", expected_name)
        if not os.path.exists(path):
            continue
        with open(path, "rb") as handle:
            expected = handle.read().replace(b"\r\n", b"\n")
        files = {}
        root = os.path.join(HERE, "..", "..")
        folder = os.path.dirname(args[-1])
        for name in sorted(os.listdir(os.path.join(root, folder))):
            full = os.path.join(root, folder, name)
            if os.path.isfile(full):
                with open(full, "rb") as handle:
                    files[os.path.join(folder, name)] = handle.read()
        cases.append(Case(f"example: {' '.join(args)}", args, expected, files))
    return cases
