"""The end-to-end cases: files to lay out, arguments, the exact expected output and status.

Expected texts are written with a bare LF for every line feed the program writes; it
goes out as CR LF, so the runner turns each LF into CR LF before comparing. A lone CR
in a file shows up as it is.
"""
import glob
import json
import os
import random
import select
import shutil
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CHUNK = 65534  # bytes in a full line buffer, its terminator not counted


class Case:
    def __init__(self, name, args, expected, files=None, status=0, cwd=".",
                 platforms=("posix", "windows"), windows_expected=None, prepare=None,
                 needs_root=False, during=None, output="pipe", stderr=b"", seconds=None,
                 custom=None, stdin=None, check_json=False, native=False, stdin_file=None):
        self.name = name
        self.args = list(args)
        self.expected = expected
        self.files = files or {}
        self.status = status
        self.cwd = cwd
        self.platforms = platforms
        self.windows_expected = windows_expected
        self.prepare = prepare
        self.needs_root = needs_root
        # Called with the case's folder and the process while the program runs; returns
        # the bytes of standard output it read itself.
        self.during = during
        # Where standard output goes: "pipe", "full" (/dev/full), "closed", "broken pipe"
        # (a pipe read by nobody, SIGPIPE ignored) or "slow non-blocking" (a pipe in
        # non-blocking mode, read a little at a time) or "file NAME" (that file in the
        # case's folder, whose content is then the output), or "append NAME" (the same,
        # appended to).
        self.output = output
        # What standard error must hold on POSIX, LF line ends; Wine adds its own there.
        self.stderr = stderr
        # The most seconds the run may take.
        self.seconds = seconds
        # Called with the program's command and the case's folder instead of one run;
        # returns a list of problems, or None when the case cannot run here.
        self.custom = custom
        # Bytes that a pipe on standard input carries, or None for /dev/null.
        self.stdin = stdin
        # Or the file of the case's folder that standard input reads.
        self.stdin_file = stdin_file
        # The output is JSON Lines, to be parsed and checked field by field too.
        self.check_json = check_json
        # The expected text ends its lines as the platform does (LF here, CR LF on
        # Windows), not as the report does (CR LF everywhere).
        self.native = native

    def runs_on(self, platform_name):
        if self.needs_root and (not hasattr(os, "geteuid") or os.geteuid() != 0):
            return False
        return platform_name in self.platforms

    def expected_for(self, platform_name):
        text = self.expected
        if platform_name == "windows" and self.windows_expected is not None:
            text = self.windows_expected
        if self.native and platform_name == "posix":
            return text
        return text.replace(b"\n", b"\r\n")


# Wine's standard output handle does not answer GetFileInformationByHandle, which the
# Windows build asks to tell the report's own file.
SAME_FILE_PLATFORMS = ("posix",)


# Pieces of the report, as the program formats them.
def header(name):
    return b"\n" + name + b"\n"


def entry(number, excerpt, *labels):
    text = b"\n%5d    " % number + excerpt.ljust(60, b" ")
    for label in labels:
        text += b"\n" + b" " * 10 + b" + " + label.encode()
    return text


def total(lines):
    return b"\n\n*** %12d line(s) total\n\n" % lines


def report(name, lines, *entries):
    return header(name) + b"".join(entries) + total(lines)


def no_match(pattern):
    return b"quibra: no file matches '" + pattern + b"'\n"


def ctrl_z(name, line):
    return b"quibra: %s: the text ends at a Ctrl-Z on line %d; the rest is not checked\n" % (name, line)


def reset_hint(position, choice):
    return (b"quibra: option word #%d reads Windows-1251 again; put %s into the last option word\n"
            % (position, choice))


def mark_line(data):
    """The number the report gives the line that holds the first 0x1A."""
    text = data.split(b"\x1a")[0].replace(b"\r\n", b"\n")
    return text.count(b"\n") + 1


def wrong_parameter(position, text):
    return b"\a\nWrong Parameter #%d [%s]" % (position, text)


# Why an argument is a wrong parameter, on standard error.
LONG_WORD = "an option word holds at most 10 characters"
NO_LONG_OPTION = "no such long option; --help lists them"
NO_FORMAT = "no such format; --help lists them"
NO_ENCODING = "no such encoding"
MISPLACED = "option words come before the patterns"
LONG_PATTERN = "a pattern holds at most 259 characters"


def why(position, reason):
    return b"quibra: argument #%d: %s\n" % (position, reason.encode())


def usage():
    with open(os.path.join(HERE, "expected", "usage.txt"), "rb") as handle:
        return handle.read().replace(b"\r\n", b"\n")


def example(name):
    with open(os.path.join(HERE, "..", "..", "examples", name), "rb") as handle:
        return handle.read()


def all_cases():
    return (command_line_cases() + finder_cases() + report_cases() + long_line_cases()
            + mended_fault_cases() + code_page_cases() + hostile_cases() + output_cases()
            + failure_cases() + utf8_cases() + line_fault_cases() + pattern_cases()
            + option_cases() + format_cases() + fail_cases() + hint_cases() + example_cases()
            + whole_file_cases() + encoding_cases() + dictionary_cases() + scan_path_cases()
            + stranger_cases())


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


def finder_cases():
    tree = {"b.txt": b"b\n", "a.txt": b"a\n", ".hidden.txt": b"h\n", "sub.txt": None,
            "sub.txt/inner.txt": b"i\n", "other.dic": b"o\n"}
    return [
        Case("files in byte order, folders skipped, hidden files checked", ["*.txt"],
             report(b".hidden.txt", 1) + report(b"a.txt", 1) + report(b"b.txt", 1), tree,
             platforms=("posix",)),
        Case("* skips . and .. and folders", ["*"],
             report(b".hidden.txt", 1) + report(b"a.txt", 1) + report(b"b.txt", 1)
             + report(b"other.dic", 1), tree, platforms=("posix",)),
        Case("a pattern that matches nothing prints nothing", ["-C", "*.none"], b"", tree,
             stderr=no_match(b"*.none")),
        Case("a folder that does not exist finds nothing", ["-C", "nowhere/*.txt"], b"", tree,
             stderr=no_match(b"nowhere/*.txt")),
        Case("a pattern ending in / finds nothing", ["sub.txt/"], b"", tree,
             stderr=no_match(b"sub.txt/")),
        Case("a pattern with a folder part shows bare names", ["sub.txt/*.txt"],
             report(b"inner.txt", 1), tree),
        Case("a pattern of 259 characters is searched", ["-C", "p" * 259], b"", {},
             stderr=no_match(b"p" * 259)),
        Case("a pattern of 260 characters is a wrong parameter", ["-C", "p" * 260],
             wrong_parameter(1, b"p" * 260), {}, status=254, stderr=why(1, LONG_PATTERN)),
        Case("a single over-long pattern is position 0", ["q" * 300], wrong_parameter(0, b"q" * 300),
             {}, status=254, stderr=why(0, LONG_PATTERN)),
        Case("names with a blank and bytes above 0x7F", ["*.txt"],
             report(b"my words.txt", 1) + report(b"\xc0\xe1.txt", 1),
             {"my words.txt": b"a\n", "\xc0\xe1.txt".encode("latin-1").decode("utf-8", "surrogateescape"): b"b\n"},
             platforms=("posix",)),
        Case("a name with a newline is written in text mode", ["*.txt"],
             report(b"two\nlines.txt", 1), {"two\nlines.txt": b"a\n"}, platforms=("posix",)),
        Case("wildcards match case by case here", ["*.TXT"], report(b"C.TXT", 1),
             {"a.txt": b"a\n", "C.TXT": b"c\n"}, platforms=("posix",)),
        Case("wildcards ignore case on Windows", ["*.TXT"], report(b"a.txt", 1) + report(b"C.TXT", 1),
             {"a.txt": b"a\n", "C.TXT": b"c\n"}, platforms=("windows",)),
        Case("*.* matches names without a dot on Windows", ["*.*"],
             report(b"a.txt", 1) + report(b"plain", 1), {"a.txt": b"a\n", "plain": b"p\n"},
             platforms=("windows",)),
        Case("*.* wants a dot here", ["*.*"], report(b"a.txt", 1),
             {"a.txt": b"a\n", "plain": b"p\n"}, platforms=("posix",)),
        Case("a backslash separates folders on Windows", ["-C", "sub\\*.txt"],
             report(b"d.txt", 1, entry(1, b"Inner", "uppecase")),
             {"d.txt": b"Outer\n", "sub/d.txt": b"Inner\n"}, platforms=("windows",)),
        Case("a link to a folder is skipped as a folder", ["*"],
             report(b"plain", 1), {"real": None, "link": ("link", "real"), "plain": b"x\n"},
             platforms=("posix",)),
    ]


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


def code_page_cases():
    """Letter classes under each code page, on a file whose lines begin with every byte."""
    every_byte = b"".join(bytes([b]) + b"x\n" for b in range(256) if b not in (0x0A, 0x1A))
    line_of = {b: n for n, b in enumerate([b for b in range(256) if b not in (0x0A, 0x1A)], 1)}
    lines = len(line_of)

    def class_report(option, label, first_bytes):
        entries = []
        for byte in sorted(first_bytes, key=lambda b: line_of[b]):
            excerpt = b"" if byte == 0 else bytes([byte]) + b"x"
            entries.append(entry(line_of[byte], excerpt, label))
        return Case(f"code page: {option} on every first byte", [option, "all.txt"],
                    report(b"all.txt", lines, *entries), {"all.txt": every_byte})

    ascii_upper = set(range(0x41, 0x5B))
    ascii_lower = set(range(0x61, 0x7B))
    return [
        class_report("-C", "uppecase", ascii_upper | set(range(0xC0, 0xE0)) | {0xA8}),
        class_report("-c", "lowercase", ascii_lower | set(range(0xE0, 0x100)) | {0xB8}),
        class_report("-@C", "uppecase", ascii_upper | set(range(0x80, 0xA0)) | {0xF0}),
        class_report("-@c", "lowercase", ascii_lower | set(range(0xA0, 0xB0)) | set(range(0xE0, 0xF0)) | {0xF1}),
        class_report("-#C", "uppecase", ascii_upper | set(range(0xE0, 0x100)) | {0xB3}),
        class_report("-#c", "lowercase", ascii_lower | set(range(0xC0, 0xE0)) | {0xA3}),
        class_report("-@R", "russian letter", set(range(0x80, 0xB0)) | set(range(0xE0, 0xF2))),
        class_report("-#R", "russian letter", set(range(0xC0, 0x100)) | {0xA3, 0xB3}),
        class_report("-#E", "english letter", ascii_upper | ascii_lower),
        class_report("-@L", "letter", ascii_upper | ascii_lower | set(range(0x80, 0xB0)) | set(range(0xE0, 0xF2))),
        *[Case(f"code page: {' '.join(words)} reads Windows-1251", words + ["d.txt"],
               report(b"d.txt", 2, entry(2, b"\xc0", "russian letter")),
               {"d.txt": b"\x80\n\xc0\n"},
               stderr=reset_hint(1, b"@") if words == ["-@", "-R"] else b"")
          for words in (["-@", "-R"], ["-@y", "-R"], ["-@?", "-R"], ["-@-R"], ["-@\xc0R"])],
        Case("code page: -#@ reads CP866", ["-#@R", "d.txt"],
             report(b"d.txt", 2, entry(1, b"\x80", "russian letter")), {"d.txt": b"\x80\n\xb3\n"}),
        Case("code page: -C@ reads CP866", ["-C@", "d.txt"],
             report(b"d.txt", 2, entry(1, b"\x80", "uppecase")), {"d.txt": b"\x80\n\xc0\n"}),
        Case("code page: -r with CP866 box drawing", ["-@r", "d.txt"],
             report(b"d.txt", 2, entry(2, b"\xb3", "non-russian letter")), {"d.txt": b"\x80\n\xb3\n"}),
    ]


def model_report(name, data, rules):
    """The report of one file as the rules describe it, for the rules M, w and $."""
    text = data.split(b"\x1a")[0].replace(b"\r\n", b"\n")
    entries, lines, at = [], 0, 0
    while at < len(text):
        line_end = text.find(b"\n", at)
        line_end = len(text) if line_end < 0 else line_end + 1
        length = min(line_end - at, CHUNK)
        chunk = text[at:at + length]
        over_long = length == CHUNK and at + length < line_end
        held = []
        if "w" in rules and chunk[:1] not in (b" ", b"\t"):
            held.append("non whitespace")
        if "M" in rules and b"@" in chunk:
            held.append("chr. marker")
        if held or ("$" in rules and over_long):
            excerpt = chunk[:60].split(b"\n")[0].split(b"\0")[0]
            entries.append(entry(lines + 1, excerpt, *held, *(["exceed size"] if over_long else [])))
        lines += 0 if over_long else 1
        at += length
    return report(name, lines, *entries)


def random_bytes(seed, size, leave_out=()):
    generator = random.Random(seed)
    kept = [b for b in range(256) if b not in leave_out]
    return bytes(generator.choice(kept) for _ in range(size))


def read_until(stream, wanted, seconds):
    """Reads the process's output until it holds `wanted`; returns what it read."""
    seen = b""
    deadline = time.monotonic() + seconds
    while wanted not in seen:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            raise AssertionError(f"{wanted!r} did not appear in time; seen {seen!r}")
        piece = os.read(stream.fileno(), 65536)
        if not piece:
            raise AssertionError(f"output ended before {wanted!r}; seen {seen!r}")
        seen += piece
    return seen


def feed_after_name(fifo, pieces, removed=None):
    """Holds the FIFO open for writing, so that the program's read of it waits. The program
    names the FIFO before it waits; then a file it found is removed, if one is named, and
    the FIFO fed its pieces a little apart: a read that came up short was no end."""
    writer = {}

    def prepare(root):
        writer["fd"] = os.open(os.path.join(root, fifo), os.O_RDWR)  # not inherited

    def during(root, process):
        try:
            seen = read_until(process.stdout, b"\r\n" + fifo.encode() + b"\r\n", 60)
            if removed is not None:
                os.unlink(os.path.join(root, removed))
            for number, piece in enumerate(pieces):
                if number > 0:
                    time.sleep(0.3)
                os.write(writer["fd"], piece)
        finally:
            os.close(writer["fd"])
        return seen
    return prepare, during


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
        Case("a file removed between the search and its turn", ["-C", "*"],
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


def chars(excerpt):
    """The characters of a UTF-8 excerpt as the report counts them: every byte of an
    ill-formed sequence is one."""
    return len(excerpt.decode("utf-8", "surrogateescape"))


def entry8(number, excerpt, *labels):
    """An entry of a UTF-8 report: the excerpt is padded to 60 characters."""
    text = b"\n%5d    " % number + excerpt + b" " * (60 - chars(excerpt))
    for label in labels:
        text += b"\n" + b" " * 10 + b" + " + label.encode()
    return text


def utf8_cases():
    u = lambda text: text.encode("utf-8")
    letters = u("Ёжик\nабв\néclair\nApple\nΩmega\n") + b"\xc0\x80x\n"
    ill = (b"\x80abc\n\xc0\x80\n\xe0\x80\x80\n\xed\xa0\x80\n\xf4\x90\x80\x80\n"
           + u("ok ж\n") + b"\xf8\x88\x80\x80\x80\n" + u("\ufdd0 non-character\n") + b"abc\xe2\x82")
    split = b"x" * (CHUNK - 1) + u("Ж") + b"\n"
    broken = b"x" * (CHUNK - 1) + b"\xd0x\n"
    legacy = u("café\nпривет\n") + "привет\n".encode("cp1251") + u("€ ж\n") + b"plain\n"
    return [
        Case("utf-8: -8C tests the first character as Unicode has it", ["-8C", "u.txt"],
             report(b"u.txt", 6, entry8(1, u("Ёжик"), "uppecase"), entry8(4, u("Apple"), "uppecase"),
                    entry8(5, u("Ωmega"), "uppecase")),
             {"u.txt": letters}),
        Case("utf-8: a character Windows-1251 lacks, or none, is no letter", ["-8r", "u.txt"],
             report(b"u.txt", 6, entry8(3, u("éclair"), "non-russian letter"),
                    entry8(4, u("Apple"), "non-russian letter"),
                    entry8(5, u("Ωmega"), "non-russian letter"),
                    entry8(6, b"\xc0\x80x", "non-russian letter")),
             {"u.txt": letters}),
        Case("utf-8: -C8 reads UTF-8 too, -8 -C does not", ["-8", "-C", "u.txt"],
             report(b"u.txt", 6, entry(1, u("Ёжик"), "uppecase"), entry(2, u("абв"), "uppecase"),
                    entry(3, u("éclair"), "uppecase"), entry(4, u("Apple"), "uppecase"),
                    entry(5, u("Ωmega"), "uppecase"), entry(6, b"\xc0\x80x", "uppecase")),
             {"u.txt": letters},
             # Its last line is no UTF-8, so -8 alone would not read it right.
             stderr=reset_hint(1, b"8")
             + b"quibra: u.txt: line 1 looks like UTF-8 inside a windows-1251 list; -V reports such lines\n"),
        Case("utf-8: V finds every ill-formed form, one byte one character", ["-8V", "u.txt"],
             report(b"u.txt", 9, entry8(1, b"\x80abc", "wrong encoding"),
                    entry8(2, b"\xc0\x80", "wrong encoding"),
                    entry8(3, b"\xe0\x80\x80", "wrong encoding"),
                    entry8(4, b"\xed\xa0\x80", "wrong encoding"),
                    entry8(5, b"\xf4\x90\x80\x80", "wrong encoding"),
                    entry8(7, b"\xf8\x88\x80\x80\x80", "wrong encoding"),
                    entry8(9, b"abc\xe2\x82", "wrong encoding")), {"u.txt": ill}),
        Case("utf-8: the excerpt is 60 characters", ["-8c", "u.txt"],
             report(b"u.txt", 2, entry8(1, u("ж" * 60), "lowercase"), entry8(2, u("e\u0301") * 30, "lowercase")),
             {"u.txt": u("ж" * 70 + "\n" + "e\u0301" * 40 + "\n")}),
        Case("utf-8: the excerpt stops at a NUL and never inside a character", ["-8c", "u.txt"],
             report(b"u.txt", 2, entry8(1, u("ж" * 3), "lowercase"),
                    entry8(2, u("ж" * 59) + b"\xe2", "lowercase")),
             {"u.txt": u("жжж") + b"\0" + u("ж\n" + "ж" * 59) + b"\xe2\x82\n"}),
        Case("utf-8: a byte order mark at the start is no part of the text", ["-8CV", "*.txt"],
             report(b"a.txt", 1, entry8(1, b"Apple", "uppecase")) + report(b"b.txt", 0)
             + report(b"c.txt", 1) + report(b"d.txt", 2),
             {"a.txt": b"\xef\xbb\xbfApple\n", "b.txt": b"\xef\xbb\xbf",
              "c.txt": b"\xef\xbb\xbf\xef\xbb\xbfApple\n", "d.txt": b"x\n\xef\xbb\xbfy\n"}),
        Case("utf-8: a file that is only a mark has no line, even when counted", ["-8", "b.txt"],
             report(b"b.txt", 0), {"b.txt": b"\xef\xbb\xbf"}),
        Case("utf-8: other code pages read a mark as line 1's start", ["-C", "a.txt"],
             report(b"a.txt", 1), {"a.txt": b"\xef\xbb\xbfApple\n"}),
        Case("utf-8: V judges a character that the cut splits whole", ["-8V$", "s.txt", ],
             report(b"s.txt", 2, entry8(1, b"x" * 60, "exceed size"),
                    entry8(2, b"x" * 60, "wrong encoding", "exceed size")),
             {"s.txt": split + broken}),
        Case("utf-8: other rules read a piece on its own", ["-8l", "s.txt"],
             report(b"s.txt", 1, entry8(1, b"\x96", "non letter")), {"s.txt": split}),
        Case("utf-8: V on legacy text finds UTF-8 Cyrillic and Latin-1 lines", ["-V", "l.txt"],
             report(b"l.txt", 5, entry(1, u("café"), "wrong encoding"),
                    entry(2, u("привет"), "wrong encoding")), {"l.txt": legacy}),
        Case("utf-8: V in CP866 and KOI-8 too; KOI-8's её is no UTF-8 line", ["-#V", "*.txt"],
             report(b"k.txt", 2, entry(2, u("ж"), "wrong encoding"))
             + report(b"m.txt", 2, entry(1, u("\ufeffж"), "wrong encoding")),
             {"k.txt": "её\n".encode("koi8_r") + u("ж\n"),
              "m.txt": u("\ufeff") + u("ж\n") + b"\xef\xbb\xbfx\n"}),
        Case("utf-8: a mark opening line 1 leaves it a UTF-8 line", ["-@V", "m.txt"],
             report(b"m.txt", 1, entry(1, u("\ufeffж"), "wrong encoding")), {"m.txt": u("\ufeffж\n")}),
        Case("utf-8: the iconv round trip gives the same report", [], b"", custom=iconv_round_trip,
             platforms=("posix",)),
    ]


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
    ]


def hunspell_words():
    """The Russian hunspell list, when it is installed, else None."""
    path = "/usr/share/hunspell/ru_RU.dic"
    if not os.path.exists(path):
        return None
    with open(path, "rb") as handle:
        return handle.read()


def random_utf8_dictionary(seed, lines=3000):
    """Words of Windows-1251's characters, written as UTF-8, with the faults rules find."""
    generator = random.Random(seed)
    alphabet = ("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
                "abcxyzABCXYZ \t'\"-_@#$1\x01€«»№—ЂђЎў")
    words = []
    for _ in range(lines):
        word = "".join(generator.choice(alphabet) for _ in range(generator.randrange(0, 30)))
        words.append(word + generator.choice(["\n", "\n", "\r\n", "\n", " \n"]))
    return "".join(words).encode("utf-8")


def iconv_round_trip(program, cwd):
    """-8 on UTF-8 gives the report of the Windows-1251 copy read with
    --encoding=windows-1251, turned back into UTF-8: both are decoded into the same
    characters."""
    texts = {"random.txt": random_utf8_dictionary(3)}
    words = hunspell_words()
    if words is not None:
        kept = [line for line in words.split(b"\n") if _fits_cp1251(line)]
        texts["hunspell.txt"] = b"\n".join(kept)
    with open(os.path.join(HERE, "..", "..", "examples", "utf8", "animals.txt"), "rb") as handle:
        texts["animals.txt"] = handle.read()
    selections = [c for c in "CcEeRrLlWwAaQqHhUuMmSsTtNnZzKkXxB$"] + [
        "CWM", "ceRT", "LlXZ", "rNK$", "AaQqHh", "Uums", "SxtB", "CEWX", "kzn", "TZKXN"]
    problems = []
    for name, text in texts.items():
        with open(os.path.join(cwd, name), "wb") as handle:
            handle.write(text)
        with open(os.path.join(cwd, name + ".1251"), "wb") as handle:
            handle.write(text.decode("utf-8").encode("cp1251"))
        for rules in selections:
            utf8 = subprocess.run(program + ["-8" + rules, name], cwd=cwd, capture_output=True)
            legacy = subprocess.run(program + ["--encoding=windows-1251", "-" + rules,
                                               name + ".1251"], cwd=cwd, capture_output=True)
            back = legacy.stdout.decode("cp1251").encode("utf-8").replace(
                (name + ".1251").encode(), name.encode())
            if utf8.stdout != back:
                problems.append(f"{name} -{rules}: {describe(utf8.stdout, back)}")
    return problems


def _fits_cp1251(line):
    try:
        line.decode("utf-8").encode("cp1251")
        return True
    except (UnicodeDecodeError, UnicodeEncodeError):
        return False


def describe(actual, expected):
    at = next((i for i, (a, b) in enumerate(zip(actual, expected)) if a != b),
              min(len(actual), len(expected)))
    return f"differ at byte {at}: {actual[at:at + 60]!r} against {expected[at:at + 60]!r}"


def grep_agrees(program, cwd):
    """The number of T and Z entries is what grep counts, on a list with such faults."""
    text = random_utf8_dictionary(9, 20000).decode("utf-8").encode("cp1251")
    words = hunspell_words()
    if words is not None:
        text += words.decode("utf-8", "replace").encode("cp1251", "replace") + b"\n \n\t\r\n\r\n\n"
    with open(os.path.join(cwd, "list.txt"), "wb") as handle:
        handle.write(text)
    problems = []
    for rule, label, pattern in (("T", b"trailing blank", b"[[:blank:]]\r\\?$"),
                                 ("Z", b"empty line", b"^\r\\?$")):
        ours = subprocess.run(program + ["-" + rule, "list.txt"], cwd=cwd, capture_output=True)
        grep = subprocess.run(["grep", "-c", pattern, "list.txt"], cwd=cwd, capture_output=True,
                              env=dict(os.environ, LC_ALL="C"))
        found = ours.stdout.count(b"+ " + label)
        if found != int(grep.stdout or b"0"):
            problems.append(f"-{rule}: {found} entries, grep counts {grep.stdout!r}")
    return problems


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
        Case("-- alone is an option word", ["--", "-C", "a.txt"],
             report(b"a.txt", 1, entry(1, b"Abc", "uppecase")), words),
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


def option_cases():
    words = {"a.txt": b"Abc\n"}
    return [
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


def json_line(obj):
    return json.dumps(obj, ensure_ascii=False, separators=(",", ":")).encode("utf-8") + b"\n"


def decode_as(data, codec):
    """Text as the formats decode it: a full code table, or UTF-8 with each byte of an
    ill-formed sequence as U+FFFD."""
    if codec == "utf-8":
        text = data.decode("utf-8", "surrogateescape")
        return "".join("\ufffd" if "\udc80" <= c <= "\udcff" else c for c in text)
    return data.decode(codec, "replace")


def excerpt_of(data, codec):
    """The report's excerpt: 60 bytes, or 60 characters of UTF-8, up to a NUL."""
    data = data.split(b"\0")[0]
    if codec != "utf-8":
        return data[:60]
    return data.decode("utf-8", "surrogateescape")[:60].encode("utf-8", "surrogateescape")


# The fixture of the formats: a file in each code page with a NUL, a CR and a quote.
FORMAT_FILES = {
    "w.txt": ("cp1251", "-w", "Ёж \"q\"\r\n".encode("cp1251") + b"A\0b\nx\ry\n\x98z\n\\%:,\n"),
    "d.866": ("cp866", "-w@", "Ёж\n".encode("cp866") + b"\xb0\xdb\t\n"),
    "k.koi": ("koi8_r", "-w#", "Ёж\n".encode("koi8_r") + b"\x80\xbf\n"),
    "u.utf": ("utf-8", "-w8", "Ёж é\n".encode() + b"\xe2\x82 \xc0\x80\n" + "ж".encode() * 70 + b"\n"),
}


def format_entries(name):
    """(line, labels, rules, text) of each entry of -w (and $) on a fixture file."""
    codec, _, data = FORMAT_FILES[name]
    entries = []
    for number, line in enumerate(data.split(b"\n")[:-1], 1):
        text = line[:-1] if line.endswith(b"\r") else line
        if text[:1] not in (b" ", b"\t"):
            entries.append((number, ["non whitespace"], "w", text))
    return entries


def format_cases():
    files = {name: data for name, (_, _, data) in FORMAT_FILES.items()}
    cases = []
    for name, (codec, option, data) in FORMAT_FILES.items():
        entries = format_entries(name)
        lines_count = data.count(b"\n")
        json_out = b"".join(json_line({"type": "entry", "path": name, "line": n, "rules": rules,
                                       "labels": labels, "text": decode_as(text, codec)})
                            for n, labels, rules, text in entries)
        json_out += json_line({"type": "total", "path": name, "lines": lines_count})
        lines_out = b"".join(b"%s:%d: %s: %s\n" % (name.encode(), n, ", ".join(labels).encode(),
                                                    decode_as(excerpt_of(text, codec), codec).encode())
                             for n, labels, rules, text in entries)
        github_out = b"".join(
            b"::warning file=%s,line=%d::%s: %s\n"
            % (name.encode(), n, ", ".join(labels).encode(),
               github_escape(decode_as(excerpt_of(text, codec), codec).encode(), False))
            for n, labels, rules, text in entries)
        cases += [
            Case(f"format json: {name}", ["--format=json", option, name], json_out, files,
                 native=True, check_json=True),
            Case(f"format lines: {name}", ["--format=lines", option, name], lines_out, files,
                 native=True),
            Case(f"format github: {name}", ["--format=github", option, name], github_out, files,
                 native=True),
        ]
    long_line = b"x" * CHUNK + b"yz\n"
    cases += [
        Case("format json: a piece is all its bytes, and $ is among the rules",
             ["--format=json", "-C$", "l.txt"],
             json_line({"type": "entry", "path": "l.txt", "line": 1, "rules": "$",
                        "labels": ["exceed size"], "text": "x" * CHUNK})
             + json_line({"type": "total", "path": "l.txt", "lines": 1}),
             {"l.txt": long_line}, native=True, check_json=True),
        Case("format lines: exceed size is one of the labels", ["--format=lines", "-$w", "l.txt"],
             b"l.txt:1: non whitespace, exceed size: " + b"x" * 60 + b"\nl.txt:1: non whitespace: yz\n",
             {"l.txt": long_line}, native=True),
        Case("format json: a path as opened, errors, and a total after a read error",
             ["--format=json", "-C", "sub/*.txt", "gone/x.txt"],
             json_line({"type": "entry", "path": "sub/a.txt", "line": 1, "rules": "C",
                        "labels": ["uppecase"], "text": "Abc"})
             + json_line({"type": "total", "path": "sub/a.txt", "lines": 1}),
             {"sub/a.txt": b"Abc\n"}, native=True, check_json=True,
             stderr=no_match(b"gone/x.txt")),
        Case("format lines: a file that cannot be opened is named on standard error",
             ["--format=lines", "-C", "*"], b"b.txt:1: uppecase: B\n",
             {"a.fifo": ("link", "missing"), "b.txt": b"B\n"}, native=True, platforms=("posix",),
             stderr=b"quibra: a.fifo: Cannot open file: No such file or directory\n"),
        Case("format json: a file that cannot be opened", ["--format=json", "-C", "*"],
             json_line({"type": "error", "path": "a.lnk",
                        "message": "Cannot open file: No such file or directory"})
             + json_line({"type": "entry", "path": "b.txt", "line": 1, "rules": "C",
                          "labels": ["uppecase"], "text": "B"})
             + json_line({"type": "total", "path": "b.txt", "lines": 1}),
             {"a.lnk": ("link", "missing"), "b.txt": b"B\n"}, native=True, check_json=True,
             platforms=("posix",)),
        Case("format github: an error, and escapes in the properties", ["--format=github", "-C", "*"],
             b"::error file=a%3A%2C%25.lnk::Cannot open file: No such file or directory\n"
             b"::warning file=b.txt,line=1::uppecase: B%25%0D:,\n",
             {"a:,%.lnk": ("link", "missing"), "b.txt": b"B%\r:,\n"}, native=True,
             platforms=("posix",)),
        Case("format json: standard input and a path that is not UTF-8",
             ["--format=json", "-C", "-", "*.txt"],
             json_line({"type": "entry", "path": "(standard input)", "line": 1, "rules": "C",
                        "labels": ["uppecase"], "text": "Zed"})
             + json_line({"type": "total", "path": "(standard input)", "lines": 1})
             + json_line({"type": "total", "path": "\ufffd\ufffd.txt", "lines": 1}),
             {"\xc0\xe1.txt".encode("latin-1").decode("utf-8", "surrogateescape"): b"b\n"},
             stdin=b"Zed\n", native=True, check_json=True, platforms=("posix",)),
        Case("format json: the decoding of every byte of Windows-1251",
             ["--format=json", "-a", "all.txt"],
             json_line({"type": "entry", "path": "all.txt", "line": 1, "rules": "a",
                        "labels": ["non apostrophe"],
                        "text": decode_as(bytes(b for b in range(256) if b not in (0x0A, 0x0D, 0x1A)), "cp1251")})
             + json_line({"type": "total", "path": "all.txt", "lines": 1}),
             {"all.txt": bytes(b for b in range(256) if b not in (0x0A, 0x0D, 0x1A)) + b"\n"},
             native=True, check_json=True),
    ]
    return cases


def github_escape(data, property_value):
    data = data.replace(b"%", b"%25").replace(b"\r", b"%0D").replace(b"\n", b"%0A")
    if property_value:
        data = data.replace(b":", b"%3A").replace(b",", b"%2C")
    return data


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


def run_limited(program, cwd, limit, args):
    """Runs the program under prlimit with `limit` (e.g. "--as=4000000"); None without it."""
    if shutil.which("prlimit") is None:
        return None
    return subprocess.run(["prlimit", limit, "--"] + program + args, cwd=cwd,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=60)


def search_out_of_memory(program, cwd):
    """Under every address-space limit at which the program starts, a search that runs out
    of memory ends the run with -1, after a prefix of the full report; never with 0 and
    files left out."""
    names = ["%06d" % n + "x" * 200 + ".txt" for n in range(3000)]
    for name in names:
        open(os.path.join(cwd, name), "wb").close()
    full = b"".join(report(name.encode(), 0) for name in sorted(names)).replace(b"\n", b"\r\n")
    problems, failed_search = [], 0
    for kilobytes in range(1500, 12001, 250):
        run = run_limited(program, cwd, "--as=%d" % (kilobytes * 1024), ["*.txt"])
        if run is None:
            return None
        if run.returncode == 255 and full.startswith(run.stdout):
            failed_search += 1
        elif run.returncode == 0 and run.stdout != full and b"Not enough memory" not in run.stdout:
            problems.append(f"{kilobytes} KB: status 0 with {len(run.stdout)} of {len(full)} bytes")
        elif run.returncode not in (0, 255, 127) and run.returncode > 0:
            problems.append(f"{kilobytes} KB: status {run.returncode}")
    if not failed_search and not problems:
        return None  # a sanitized build cannot start under such limits at all
    return problems


def unreadable_folder(program, cwd):
    """A folder that cannot be read is named on standard error; root reads every folder,
    so as root the program runs as nobody."""
    os.mkdir(os.path.join(cwd, "locked"))
    open(os.path.join(cwd, "locked", "a.txt"), "wb").write(b"Abc\n")
    os.chmod(os.path.join(cwd, "locked"), 0)
    as_nobody = []
    if os.geteuid() == 0:
        if shutil.which("setpriv") is None:
            return None
        os.chmod(os.path.dirname(cwd), 0o755)
        os.chmod(cwd, 0o755)
        as_nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]
        # The program, or its emulator's reading of it, may be out of nobody's reach.
        if subprocess.run(as_nobody + program + ["--version"], cwd=cwd, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60).returncode != 0:
            return None
    runs = []
    try:
        runs.append(subprocess.run(as_nobody + program + ["-C", "locked/*.txt"], cwd=cwd,
                                   stdin=subprocess.DEVNULL, capture_output=True, timeout=60))
        # A folder that may be searched but not read: a name without wildcards, which
        # is looked up, is no way around the listing's refusal.
        os.chmod(os.path.join(cwd, "locked"), 0o111)
        runs.append(subprocess.run(as_nobody + program + ["-C", "locked/a.txt"], cwd=cwd,
                                   stdin=subprocess.DEVNULL, capture_output=True, timeout=60))
    finally:
        os.chmod(os.path.join(cwd, "locked"), 0o700)
    if any(run.returncode == 126 or b"Permission denied" in run.stderr and run.returncode > 1
           for run in runs):
        return None  # the program itself is out of nobody's reach here
    expected = (b"", b"quibra: cannot read folder 'locked/': Permission denied\n", 0)
    problems = []
    for run in runs:
        actual = (run.stdout, run.stderr, run.returncode)
        if actual != expected:
            problems.append(f"got {actual!r}, expected {expected!r}")
    return problems


def held_fifo(fifo, seconds):
    """Holds the FIFO open for writing for up to `seconds`, or until the program ends."""
    writer = {}

    def prepare(root):
        writer["fd"] = os.open(os.path.join(root, fifo), os.O_RDWR)  # not inherited

    def during(root, process):
        try:
            process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            pass
        finally:
            os.close(writer["fd"])
        return b""
    return prepare, during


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


# The lists that the test suite installs (tests/run_all.sh), checked in a sample of
# their lines; QUIBRA_FULL_LISTS=1 checks every list installed here, whole.
SUITE_LISTS = ["ru_RU", "uk_UA", "ne_NP", "gd_GB", "kk_KZ", "da_DK", "el_GR", "pl_PL", "lt_LT",
               "bs_BA", "eo", "sq_AL", "et_EE", "fo", "ga_IE", "bokmaal", "nynorsk", "swedish",
               "american-english", "ukrainian"]
FULL_LISTS = os.environ.get("QUIBRA_FULL_LISTS") == "1"


def is_suite_list(path):
    name = os.path.basename(path)
    return FULL_LISTS or (name[:-4] if name.endswith(".dic") else name) in SUITE_LISTS


def sampled(data):
    """The list's first lines, or all of it with QUIBRA_FULL_LISTS=1."""
    return data if FULL_LISTS else b"".join(data.splitlines(keepends=True)[:20000])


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
    run = subprocess.run(program + args, cwd=cwd, capture_output=True, timeout=600)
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


# The encodings of --encoding, with the names of Python's codecs for them.
ENCODINGS = {"utf-8": "utf-8", "windows-1250": "cp1250", "windows-1251": "cp1251",
             "windows-1252": "cp1252", "windows-1253": "cp1253", "windows-1254": "cp1254",
             "windows-1257": "cp1257", "cp866": "cp866", "koi8-r": "koi8_r", "koi8-u": "koi8_u",
             **{f"iso-8859-{n}": f"iso8859_{n}" for n in range(1, 17) if n != 12}}
SCRIPTS_TXT = "/usr/share/unicode/Scripts.txt"


def unicode_scripts():
    """The Script property from Debian's unicode-data, read here on its own: {code: name}."""
    scripts = {}
    with open(SCRIPTS_TXT, encoding="utf-8") as handle:
        for line in handle:
            line = line.split("#")[0].strip()
            if not line:
                continue
            span, name = [part.strip() for part in line.split(";")]
            first, _, last = span.partition("..")
            for code in range(int(first, 16), int(last or first, 16) + 1):
                scripts[code] = name
    return scripts


def decoded_characters(line, codec):
    """The characters of a line's bytes: UTF-8's, each ill-formed byte U+FFFD; or one per
    byte of a single-byte encoding, an unassigned one U+FFFD."""
    if codec != "utf-8":
        out = []
        for byte in line:
            try:
                out.append(bytes([byte]).decode(codec))
            except UnicodeDecodeError:
                out.append("\ufffd")
        return out
    out, at = [], 0
    while at < len(line):
        for length in (1, 2, 3, 4):
            try:
                out.append(line[at:at + length].decode("utf-8"))
                at += length
                break
            except UnicodeDecodeError:
                continue
        else:
            out.append("\ufffd")
            at += 1
    return out


def decoded_rules(line, codec, scripts, opens):
    """The letters of the rules C c E e R r L l X x V that hold for one whole line."""
    import unicodedata
    chars = decoded_characters(line, codec)
    first = chars[0] if chars else "\n"
    category = unicodedata.category(first)
    held = set()
    held.add("C" if category in ("Lu", "Lt") else "")
    held.add("c" if category == "Ll" else "")
    held.add("E" if first.isascii() and first.isalpha() else "e")
    held.add("R" if "\u0410" <= first <= "\u044f" or first in "\u0401\u0451" else "r")
    held.add("L" if category.startswith("L") else "l")
    mixed, word = False, set()
    for char in chars:
        kind = unicodedata.category(char)
        if not (kind.startswith("L") or kind.startswith("M")):
            word = set()
            continue
        script = scripts.get(ord(char), "Unknown")
        if kind.startswith("L") and script not in ("Common", "Inherited", "Unknown"):
            word.add(script)
        mixed = mixed or len(word) > 1
    held.add("X" if mixed else "x")
    if codec == "utf-8":
        try:
            line.decode("utf-8")
        except UnicodeDecodeError:
            held.add("V")
    else:
        if "\ufffd" in chars:
            held.add("V")
        text = line[3:] if opens and line.startswith(b"\xef\xbb\xbf") else line
        try:
            beyond = [char for char in text.decode("utf-8") if not char.isascii()]
            if beyond and all(unicodedata.category(char).startswith("L") for char in beyond):
                held.add("V")
        except UnicodeDecodeError:
            pass
    held.discard("")
    return held


def text_mode_lines(data, codec):
    """The lines of a file as a decoded reading takes them, without their line ends: a
    UTF-8 byte order mark skipped, a Ctrl-Z a byte like any other."""
    if codec == "utf-8" and data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    lines = data.split(b"\n")
    ended = len(lines) - 1  # the lines that an LF ends
    if lines and lines[-1] == b"":
        lines.pop()
    return [line[:-1] if line.endswith(b"\r") and n < ended else line
            for n, line in enumerate(lines)]


def decoded_model(data, codec):
    """{letter: [line numbers]} of a list without long lines, read in `codec`."""
    scripts = unicode_scripts()
    found = {letter: [] for letter in "CcEeRrLlXxV"}
    for number, line in enumerate(text_mode_lines(data, codec), 1):
        for letter in decoded_rules(line, codec, scripts, number == 1):
            found[letter].append(number)
    return found


def decoded_report(program, cwd, name, encoding):
    found = {letter: [] for letter in "CcEeRrLlXxV"}
    for rules in ("-CERLXV", "-cerlx"):
        run = subprocess.run(program + ["--format=json", "--encoding=" + encoding, rules, name],
                             cwd=cwd, capture_output=True, timeout=600)
        for line in run.stdout.splitlines():
            entry = json.loads(line)
            if entry["type"] == "entry":
                for letter in entry["rules"]:
                    found[letter].append(entry["line"])
    return found


def decoded_lists():
    """The word lists installed here, each with the encoding it declares: a .dic's .aff
    names it on its SET line; /usr/share/dict's lists by their package (wnorwegian and
    wswedish are ISO-8859-1; wamerican and wukrainian UTF-8). Packages: hunspell-ru, -uk,
    -ne, -gd, -kk, -da, -el, -pl, -lt, -bs, myspell-eo, -sq, -et, -fo, -ga, wamerican,
    wukrainian, wnorwegian, wswedish."""
    sets = {"UTF-8": "utf-8", "KOI8-R": "koi8-r", "KOI8-U": "koi8-u",
            "microsoft-cp1251": "windows-1251",
            **{f"ISO8859-{n}": f"iso-8859-{n}" for n in range(1, 17)}}
    found = []
    for path in sorted(glob.glob("/usr/share/hunspell/*.dic")):
        aff = path[:-4] + ".aff"
        if not os.path.exists(aff):
            continue
        with open(aff, "rb") as handle:
            named = [line.split()[1].decode() for line in handle.read().splitlines()
                     if line.startswith(b"SET ") and len(line.split()) > 1]
        if named and named[0] in sets and not os.path.islink(path):
            found.append((path, sets[named[0]]))
    for name, encoding in (("bokmaal", "iso-8859-1"), ("nynorsk", "iso-8859-1"),
                           ("swedish", "iso-8859-1"), ("american-english", "utf-8"),
                           ("ukrainian", "utf-8")):
        if os.path.exists("/usr/share/dict/" + name):
            found.append(("/usr/share/dict/" + name, encoding))
    return found


def random_decoded_list(generator, codec):
    """Lines of characters of the encoding, with words that mix scripts or not."""
    if codec == "utf-8":
        alphabet = ("abcXYZ АБВабвЁёјЉєЇґўӘҚ ΑΒΓαβγ éÅßǅ ˇ\u0301\u0308 אב عر क्ष ა ㄱ 中文 ٣ 1-'@\t"
                    "\ufffd\u00a0")
        alphabet = [char.encode() for char in alphabet] + [b"\xc0", b"\xe2\x82", b"\xed\xa0\x80"]
    else:
        alphabet = [bytes([byte]) for byte in range(0x20, 0x100) if byte != 0x7f]
        alphabet += [b"abc", b"Abc", "ж".encode("utf-8"), "é".encode("utf-8")]
    lines = []
    for _ in range(3000):
        lines.append(b"".join(generator.choice(alphabet) for _ in range(generator.randrange(0, 9))))
    return b"\n".join(lines) + b"\n"


def decoded_oracle(program, cwd):
    """The line numbers reported for C c E e R r L l X x V, read in each encoding, equal a
    model in Python (its codecs and Unicode database, and the scripts of Scripts.txt), on
    generated lists in every encoding and on the word lists installed here."""
    if not os.path.exists(SCRIPTS_TXT):
        return None
    generator = random.Random(25)
    samples = []
    for encoding, codec in ENCODINGS.items():
        samples.append((f"generated.{encoding}", random_decoded_list(generator, codec), encoding))
    for path, encoding in decoded_lists():
        if not is_suite_list(path):
            continue
        with open(path, "rb") as handle:
            samples.append((os.path.basename(path), sampled(handle.read()), encoding))
    problems = []
    for name, data, encoding in samples:
        with open(os.path.join(cwd, name), "wb") as handle:
            handle.write(data)
        expected = decoded_model(data, ENCODINGS[encoding])
        actual = decoded_report(program, cwd, name, encoding)
        for letter in "CcEeRrLlXxV":
            if actual[letter] != expected[letter]:
                extra = sorted(set(actual[letter]) - set(expected[letter]))[:5]
                missing = sorted(set(expected[letter]) - set(actual[letter]))[:5]
                problems.append(f"{name} --encoding={encoding} -{letter}: lines {extra} "
                                f"reported, {missing} not")
        os.remove(os.path.join(cwd, name))
    return problems


def every_character_oracle(program, cwd):
    """Every code point that Python's Unicode database assigns, one a line, gets C, c and L
    as its General_Category says, and X after an A as Scripts.txt says."""
    import unicodedata
    if not os.path.exists(SCRIPTS_TXT):
        return None
    scripts = unicode_scripts()
    codes = [code for code in range(0x110000) if unicodedata.category(chr(code)) not in ("Cn", "Cs")
             and code not in (0x0A, 0x0D, 0x1A)]
    with open(os.path.join(cwd, "every.txt"), "wb") as handle:
        handle.write(b"".join(chr(code).encode() + b"\n" for code in codes))
    with open(os.path.join(cwd, "paired.txt"), "wb") as handle:
        handle.write(b"".join(b"A" + chr(code).encode() + b"\n" for code in codes))
    problems = []
    for rules, name, holds in (
            ("C", "every.txt", lambda code: unicodedata.category(chr(code)) in ("Lu", "Lt")),
            ("c", "every.txt", lambda code: unicodedata.category(chr(code)) == "Ll"),
            ("L", "every.txt", lambda code: unicodedata.category(chr(code)).startswith("L")),
            ("X", "paired.txt", lambda code: unicodedata.category(chr(code)).startswith("L")
             and scripts.get(code, "Unknown") not in ("Latin", "Common", "Inherited", "Unknown"))):
        run = subprocess.run(program + ["--format=json", "-8" + rules, name], cwd=cwd,
                             capture_output=True, timeout=600)
        reported = {json.loads(line)["line"] for line in run.stdout.splitlines()
                    if b'"entry"' in line}
        expected = {number for number, code in enumerate(codes, 1) if holds(code)}
        for number in sorted(reported ^ expected)[:10]:
            problems.append(f"-8{rules} U+{codes[number - 1]:04X}: "
                            f"{'reported' if number in reported else 'not reported'}")
    return problems


def encoding_cases():
    latin1 = "A-lagsnivå\nÅse\nærlig\nblåbær\nnaïve\nStraße\n".encode("latin-1")
    return [
        Case("encoding: ISO-8859-1 read as such: capitals and no false mixes", 
             ["--encoding=ISO-8859-1", "-CX", "no.txt"],
             report(b"no.txt", 6, entry(1, "A-lagsnivå".encode("latin-1"), "uppecase"),
                    entry(2, "Åse".encode("latin-1"), "uppecase"),
                    entry(6, b"Stra\xdfe", "uppecase")), {"no.txt": latin1}),
        Case("encoding: the JSON text is decoded in the list's encoding",
             ["--format=json", "--encoding=latin1", "-C", "no.txt"],
             b"".join(json_line({"type": "entry", "path": "no.txt", "line": n, "rules": "C",
                                 "labels": ["uppecase"], "text": text})
                      for n, text in ((1, "A-lagsnivå"), (2, "Åse"), (6, "Straße")))
             + json_line({"type": "total", "path": "no.txt", "lines": 6}),
             {"no.txt": latin1}, native=True, check_json=True),
        Case("encoding: an unassigned byte is ill-formed, U+FFFD in JSON",
             ["--format=json", "--encoding=cp1251", "-V", "a.txt"],
             json_line({"type": "entry", "path": "a.txt", "line": 2, "rules": "V",
                        "labels": ["wrong encoding"], "text": "a\ufffdb"})
             + json_line({"type": "total", "path": "a.txt", "lines": 2}),
             {"a.txt": "слово\n".encode("cp1251") + b"a\x98b\n"}, native=True, check_json=True),
        Case("encoding: a UTF-8 line pasted into a single-byte list is V",
             ["--encoding=iso-8859-2", "-V", "a.txt"],
             report(b"a.txt", 3, entry(2, "żółw".encode("utf-8"), "wrong encoding")),
             {"a.txt": "żółw\n".encode("iso8859_2") + "żółw\n".encode("utf-8") + b"plain\n"}),
        Case("encoding: the letters Russian lacks are letters, and Unicode's scripts mix",
             ["--encoding=utf-8", "-CX", "u.txt"],
             report(b"u.txt", 4, entry8(1, "Єва".encode(), "uppecase"),
                    entry8(2, "корејa".encode(), "mixed script"),
                    entry8(3, "ΠΑVΛΟС".encode(), "uppecase", "mixed script")),
             {"u.txt": "Єва\nкорејa\nΠΑVΛΟС\nжан-Пьер\n".encode()}),
        Case("encoding: --encoding wins over the option words' code page, with a hint",
             ["-@C", "--encoding=koi8-u", "k.txt"],
             report(b"k.txt", 2, entry(1, "Ґанок".encode("koi8_u"), "uppecase")),
             {"k.txt": "Ґанок\nганок\n".encode("koi8_u")},
             stderr=b"quibra: --encoding=koi8-u wins over the code page of option word #0\n"),
        Case("encoding: an unknown name is a wrong parameter", ["--encoding=latin11", "a.txt"],
             wrong_parameter(0, b"--encoding=latin11"), status=254, stderr=why(0, NO_ENCODING)),
        Case("encoding: every encoding against a model in Python", [], b"", custom=decoded_oracle,
             platforms=("posix",)),
        Case("encoding: every character's class and script against Python's", [], b"",
             custom=every_character_oracle, platforms=("posix",)),
    ]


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
        stop = min([i for i in (rest.find(b" "), rest.find(b"\t")) if i >= 0] or [len(rest)])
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
    run = subprocess.run(program + ["--format=json", "--dic", "-CLXMD", name], cwd=cwd,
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


def dictionary_cases():
    aff = b"SET UTF-8\nFLAG long\n"
    dic = ("4\nabide/AaBb\nabide/BbAa\n\tcomment @\nmain/Aa po:noun\nmain/Aa po:verb\n\n"
           "Ünter@/Ab\n").encode()
    return [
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
        Case("dictionary: a SET that cannot be read skips the file; --fail gives 2",
             ["--dic", "--fail", "-C", "*.dic"],
             report(b"b.dic", 1, entry(1, b"Abc", "wrong count")), 
             {"a.dic": b"1\nAbc\n", "a.aff": b"SET " + b"X" * 10000 + b"\n",
              "b.dic": b"Abc\n"}, status=2,
             stderr=b"quibra: a.dic: its .aff sets " + b"X" * 64 + b"..., which quibra cannot read\n"
             + b"quibra: b.dic: no .aff beside it; read as windows-1251, where hunspell reads "
               b"ISO8859-1\n"),
        Case("dictionary: a .aff that cannot be read is named; the run's encoding holds",
             ["--dic", "-C", "a.dic"], report(b"a.dic", 2, entry(2, b"Abc", "uppecase")),
             {"a.dic": b"1\nAbc\n", "a.aff": None},
             stderr=b"quibra: a.dic: cannot read a.aff: Is a directory; read as windows-1251\n",
             platforms=("posix",)),
        Case("dictionary: a .aff with NULs, and FLAG num flags that are no numbers",
             ["--dic", "-D", "a.dic"],
             report(b"a.dic", 3, entry(3, b"x/2,1", "duplicate")),
             {"a.dic": b"2\nx/1,2\nx/2,1\n", "a.aff": b"FLAG num\nSET \x00\n"},
             stderr=b"quibra: a.dic: a.aff holds NUL bytes, so it is no .aff; read as "
                    b"windows-1251\n"),
        Case("dictionary: FLAG num compares numbers, and names the line of one that is none",
             ["--dic", "-D", "a.dic"],
             report(b"a.dic", 4, entry(3, b"x/02,1", "duplicate")),
             {"a.dic": b"3\nx/1,2\nx/02,1\ny/a,1\n", "a.aff": b"SET UTF-8\nFLAG num\n"},
             stderr=b"quibra: a.dic: line 4 has flags that are not numbers, as FLAG num asks; "
                    b"they are compared as written\n"),
        Case("dictionary: every installed .dic against a model in Python", [], b"",
             custom=dictionary_oracle, platforms=("posix",)),
    ]


def unknown_scan_path(program, cwd):
    """A scan path that is none, or that this processor cannot run, ends the run with -1
    before anything is read or printed; the message lists the paths it runs."""
    import re
    with open(os.path.join(cwd, "a.txt"), "wb") as handle:
        handle.write(b"Abc\n")
    problems, names, runs = [], ["avx512"], None
    while names:
        name = names.pop(0)
        run = subprocess.run(program + ["-C", "a.txt"], cwd=cwd, capture_output=True,
                             stdin=subprocess.DEVNULL, env=dict(os.environ, QUIBRA_SCAN_PATH=name))
        found = re.fullmatch(rb"quibra: QUIBRA_SCAN_PATH=" + name.encode()
                             + rb" is no scan path this processor runs \((portable(, [a-z0-9]+)*)\)\n",
                             run.stderr)
        if run.returncode != 255 or run.stdout != b"" or not found:
            problems.append(f"{name}: status {run.returncode}, output {run.stdout[:60]!r}, "
                            f"standard error {run.stderr[:120]!r}")
        elif runs is None:
            # Then a real path that this processor does not run, from the other family.
            runs = found.group(1).decode().split(", ")
            names = [next(path for path in ("neon", "avx2", "ssse3", "sse2") if path not in runs)]
    return problems


def scan_path_cases():
    return [Case("scan path: an unknown QUIBRA_SCAN_PATH is refused", [], b"",
                 custom=unknown_scan_path, platforms=("posix",))]


def bind_mounted_file(program, cwd):
    """A file mounted from /proc into a local folder is read to its end: a short read
    ends only the files on the folder's own device."""
    source = "/proc/kallsyms"
    if os.geteuid() != 0 or shutil.which("mount") is None or not os.path.exists(source):
        return None
    target = os.path.join(cwd, "m.txt")
    open(target, "wb").close()
    if subprocess.run(["mount", "--bind", source, target], capture_output=True).returncode != 0:
        return None  # no mounts in this container
    try:
        with open(target, "rb") as handle:
            lines = handle.read().count(b"\n")
        run = subprocess.run(program + ["*.txt"], cwd=cwd, capture_output=True, timeout=60)
    finally:
        subprocess.run(["umount", target], capture_output=True)
    expected = report(b"m.txt", lines).replace(b"\n", b"\r\n")
    return [] if run.stdout == expected else [f"got {run.stdout[-60:]!r}, expected {lines} lines"]


def hints_in_order_on_a_terminal(program, cwd):
    """On a terminal the entries of the first pattern come before the hint of the second."""
    import pty
    with open(os.path.join(cwd, "a.txt"), "wb") as handle:
        handle.write(b"Abc\n")
    leader, follower = pty.openpty()
    process = subprocess.Popen(program + ["--format=lines", "-C", "a.txt", "none"], cwd=cwd,
                               stdin=subprocess.DEVNULL, stdout=follower, stderr=follower)
    os.close(follower)
    seen = b""
    while True:
        try:
            piece = os.read(leader, 4096)
        except OSError:  # the terminal's other end is gone
            break
        if not piece:
            break
        seen += piece
    process.wait(timeout=60)
    os.close(leader)
    # The terminal turns each LF of standard error into CR LF.
    expected = b"a.txt:1: uppecase: Abc\r\nquibra: no file matches 'none'\r\n"
    return [] if seen == expected else [f"the terminal showed {seen!r}, expected {expected!r}"]


def stranger_cases():
    small = {"a%03d.txt" % n: b"a\n" for n in range(200)}
    after_mark = b"ant\n\x1a" + b"Bee\n" * 50000
    return [
        # A Ctrl-Z: a byte in decoded reading, an end in the classic pages, where --fail
        # then says that lines went unchecked.
        *[Case(f"Ctrl-Z is a control byte with {' '.join(words)}", [*words, "z.txt"],
               report(b"z.txt", 3, entry(2, b"\x1ab", "control char")), {"z.txt": b"a\n\x1ab\nc\n"})
          for words in (["-8K"], ["--encoding=latin1", "-K"], ["--encoding=windows-1251", "-K"])],
        Case("Ctrl-Z: UTF-8 lines after it are checked", ["-8C", "z.txt"],
             report(b"z.txt", 3, entry8(3, "Ёж".encode(), "uppecase")),
             {"z.txt": b"a\n\x1a\n" + "Ёж\n".encode()}),
        *[Case(f"Ctrl-Z: --fail {' '.join(quiet)} gives 1 for a text cut short", ["--fail", *quiet, "-C", "z.txt"],
               report(b"z.txt", 1), {"z.txt": b"a\n\x1aBc\n"}, status=1,
               stderr=b"" if quiet else ctrl_z(b"z.txt", 2))
          for quiet in ([], ["--quiet"])],
        Case("Ctrl-Z: --fail gives 0 when it is the last byte", ["--fail", "-C", "z.txt"],
             report(b"z.txt", 1), {"z.txt": b"a\n\x1a"}),
        Case("Ctrl-Z: a JSON notice before the total", ["--format=json", "-C", "z.txt"],
             json_line({"type": "notice", "path": "z.txt", "line": 2,
                        "message": "the text ends at a Ctrl-Z; the rest is not checked"})
             + json_line({"type": "total", "path": "z.txt", "lines": 1}),
             {"z.txt": b"a\n\x1aBc\n"}, stderr=ctrl_z(b"z.txt", 2), native=True),
        # Patterns that look like option words, and the way to --help.
        Case("a lone dash pattern that matches nothing", ["-h"], b"",
             stderr=b"quibra: no file matches '-h'; option words come before the last argument,"
             b" and --help lists them\n"),
        Case("wildcards in a folder part", ["--fail", "d*/w.txt"], b"", {"dir/w.txt": b"w\n"},
             status=2, stderr=b"quibra: 'd*/w.txt': wildcards work in the last part of a pattern"
             b" only; let the shell expand the folders\n"),
        *[Case(f"{pattern} as the pattern is a folder", ["--fail", pattern], b"", {"e": None},
               cwd="e", status=2,
               stderr=b"quibra: %s is a folder; '%s/*' checks the files in it\n" % (pattern.encode(), pattern.encode()))
          for pattern in (".", "..")],
        *[Case(f"{pattern}, which matches . and .. alone, matches no file", ["--fail", pattern], b"",
               {"e": None}, cwd="e", status=2, stderr=no_match(pattern.encode()),
               platforms=("posix",))
          for pattern in ("*", "?", ".*")],
        Case("a code page reset inside the word that chose it names its character",
             ["-8V", "-8v", "d.txt"], report(b"d.txt", 1), {"d.txt": b"a\n"},
             stderr=b"quibra: option word #1 reads Windows-1251 again after its 8: 'v' is no rule\n"),
        # Standard input.
        Case("standard input that is the report's own file is not checked",
             ["--fail", "-w", "-"], b"ant\nbee\n", {"s.txt": b"ant\nbee\n"}, output="append s.txt",
             stdin_file="s.txt", status=2, native=True, platforms=SAME_FILE_PLATFORMS,
             stderr=b"quibra: (standard input): input file is also the output; not checked\n"),
        Case("a second - finds a piped standard input at its end after a Ctrl-Z", ["-C", "-", "-"],
             report(b"(standard input)", 1) + report(b"(standard input)", 0), stdin=after_mark,
             stderr=ctrl_z(b"(standard input)", 2)),
        Case("a second - finds a file on standard input at its end after a Ctrl-Z",
             ["-C", "-", "-"], report(b"(standard input)", 1) + report(b"(standard input)", 0),
             {"in.txt": after_mark}, stdin_file="in.txt", stderr=ctrl_z(b"(standard input)", 2)),
        # Refused writes and short reads.
        Case("a refused write is found before a read without end", ["*"], b"",
             {**small, "zz": ("link", "/dev/zero")}, output="full", status=255, seconds=20,
             platforms=("posix",)),
        Case("a file mounted from elsewhere is read to its end", [], b"", custom=bind_mounted_file,
             platforms=("posix",), needs_root=True),
        Case("hints keep their place on a terminal", [], b"", custom=hints_in_order_on_a_terminal,
             platforms=("posix",)),
    ]
