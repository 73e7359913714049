"""What every group of cases shares: the case itself, and the pieces of the report as the
program formats them."""
import json
import os
import random
import select
import shutil
import subprocess
import time


# The folder of the end-to-end tests, which holds this package and the expected texts.
HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


CHUNK = 65534  # bytes in a full line buffer, its terminator not counted


# What Wine prints when it could not start the program at all, now and then under load.
WINE_START_FAILURE = b"ShellExecuteEx failed"


def run_program(program, args, **options):
    """subprocess.run of the program with `args`, run again where Wine could not start
    it: no run of the program took place."""
    for _ in range(3):
        run = subprocess.run(program + args, **options)
        said = [part for part in (run.stdout, run.stderr) if isinstance(part, bytes)]
        if not any(WINE_START_FAILURE in part for part in said):
            break
    return run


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


def self_reset_hint(position, choice, by):
    return (b"quibra: option word #%d reads Windows-1251 again after its %s: '%s' is no rule\n"
            % (position, choice, by))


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


NO_ENCODING = "no such encoding; --help lists them"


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


def describe(actual, expected):
    at = next((i for i, (a, b) in enumerate(zip(actual, expected)) if a != b),
              min(len(actual), len(expected)))
    return f"differ at byte {at}: {actual[at:at + 60]!r} against {expected[at:at + 60]!r}"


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


def run_limited(program, cwd, limit, args):
    """Runs the program under prlimit with `limit` (e.g. "--as=4000000"); None without it."""
    if shutil.which("prlimit") is None:
        return None
    return subprocess.run(["prlimit", limit, "--"] + program + args, cwd=cwd,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=60)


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
