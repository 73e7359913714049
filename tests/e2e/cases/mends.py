"""--fix and --diff: each mend's exact bytes, what a second run and a check after it find,
the diff that patch applies, and the failures that must leave a file as it was."""
import os
import random
import shutil
import signal
import stat
import subprocess
import tempfile
import time

from .common import *  # noqa: F401,F403

MARK = b"\xef\xbb\xbf"
AFF_UTF8 = b"SET UTF-8\n"
AFF_1251 = b"SET microsoft-cp1251\n"

# (name, options, file name, bytes before, bytes after); a .dic comes with the .aff of
# its name's start ("u" UTF-8, "w" Windows-1251) and is read with --dic.
MENDS = [
    ("T: trailing blanks and tabs go, CR LF kept", ["-T"], "t.txt",
     b"a \t\nb\r\nc \r\n", b"a\nb\r\nc\r\n"),
    ("W: leading blanks and tabs go", ["-W"], "w.txt", b" \ta\nb\n\t c \n", b"a\nb\nc \n"),
    ("N: CR LF becomes LF, a lone CR stays, and the CRs before the end go", ["-N"], "n.txt",
     b"a\r\nb\n\rc\r\r\n", b"a\nb\n\rc\n"),
    ("I: every line end becomes the first's, LF", ["-I"], "i.txt",
     b"a\nb\r\nc\n", b"a\nb\nc\n"),
    ("I: every line end becomes the first's, CR LF", ["-I"], "i2.txt",
     b"a\r\nb\nc\r\nd", b"a\r\nb\r\nc\r\nd"),
    ("I with N: every line end becomes LF", ["-IN"], "i3.txt",
     b"a\r\nb\nc\r\n", b"a\nb\nc\n"),
    ("Z: empty lines go, CR LF ones too, a blank one stays", ["-Z"], "z.txt",
     b"\na\n\r\n\n \nb\n", b"a\n \nb\n"),
    ("D: later copies go, whatever their line ends", ["-D"], "d.txt",
     b"a\nb\r\na\r\nb\nc\n\n\n", b"a\nb\r\nc\n\n\n"),
    ("B: the UTF-8 byte order mark goes", ["-8B"], "b.txt", MARK + b"a\nb\n", b"a\nb\n"),
    ("F: the last line gets the first's line end", ["-F"], "f.txt",
     b"a\r\nb", b"a\r\nb\r\n"),
    ("F: a file of one line gets LF", ["-F"], "f2.txt", b"abc", b"abc\n"),
    ("F with N: the last line gets LF", ["-FN"], "f3.txt", b"a\r\nb", b"a\nb\n"),
    ("V: a pasted UTF-8 line is written in Windows-1251", ["-V"], "v.txt",
     b"\xcf\xf0\xe8\n\xd0\x9f\xd1\x80\xd0\xb8 \xd0\xb5\xd1\x91\n", b"\xcf\xf0\xe8\n\xcf\xf0\xe8 \xe5\xb8\n"),
    ("V: in CP866 too", ["-@V"], "v866.txt", b"\xd0\x9f\xd1\x80\xd0\xb8\n", b"\x8f\xe0\xa8\n"),
    ("V: with --encoding, in ISO-8859-1", ["--encoding=iso-8859-1", "-V"], "vl1.txt",
     b"caf\xc3\xa9\n", b"caf\xe9\n"),
    ("V: a character the code page cannot write leaves the line", ["-V"], "v2.txt",
     b"\xd0\x9f\xd1\x80\xd0\xb8\xd1\xa3\n", b"\xd0\x9f\xd1\x80\xd0\xb8\xd1\xa3\n"),
    ("T then Z: a line of blanks goes; then D judges the mended lines", ["-TZD"], "tzd.txt",
     b"a \n  \na\nb\t\n\nb\n", b"a\nb\n"),
    ("W, T and D on the same line", ["-WTD"], "wtd.txt", b" x \nx\n\tx\ty\n", b"x\nx\ty\n"),
    ("every mend together, CR LF file", ["-TWNZDBFI"], "all.txt",
     MARK + b" a \r\n\r\nb\nb \r\n  \r\nc", b"a\nb\nc\n"),
    ("a UTF-8 mark that B does not mend stays before line 1", ["-8Z"], "m.txt",
     MARK + b"\na\n\nb\n", MARK + b"a\nb\n"),
    ("rules without a mend change nothing", ["-CXKn"], "none.txt",
     b"Abc\nx\x01y\n", b"Abc\nx\x01y\n"),
    # Dictionaries: line 1 is the count, tab lines are comments, D compares entries.
    ("--dic: the count follows the entries that went", ["-DZ"], "u1.dic",
     b"5\nab/AB\nab/BA\n\ncd\n\tab/AB \ncd\n", b"2\nab/AB\ncd\n\tab/AB \n"),
    ("--dic: a wrong count is set with no other mend", [], "u2.dic",
     b"7 words\r\na\r\nb\r\n", b"2 words\r\na\r\nb\r\n"),
    ("--dic: a line 1 with no count gets one before it", ["-T"], "u3.dic",
     b"alpha \nbeta\n", b"2\nalpha\nbeta\n"),
    ("--dic: comments and the count line keep their bytes", ["-TWN"], "u4.dic",
     b"2\r\n\t x \r\n a \r\nb\r\n", b"2\r\n\t x \r\na\nb\n"),
    ("--dic: the byte order mark stays before the count, or goes with B", ["-B"], "u5.dic",
     MARK + b"1\nword\n", b"1\nword\n"),
    ("--dic: Windows-1251 with V and F", ["-VF"], "w1.dic",
     b"2\n\xd0\x9f\xd1\x80\xd0\xb8\n\xe0", b"2\n\xcf\xf0\xe8\n\xe0\n"),
]


FIX_CTRL_Z = (header(b"z.txt") + entry(1, b"a ", "trailing blank") + total(1) +
              b"\a\nNot rewritten: its text ends at a 0x1A byte before the file does, "
              b"so the bytes after it would be lost\n")


def affix_for(name):
    return AFF_UTF8 if name.startswith("u") else AFF_1251


def dic_args(name):
    return ["--dic"] if name.endswith(".dic") else []


def lay_out_file(cwd, name, data):
    with open(os.path.join(cwd, name), "wb") as handle:
        handle.write(data)
    if name.endswith(".dic"):
        with open(os.path.join(cwd, name[:-4] + ".aff"), "wb") as handle:
            handle.write(affix_for(name))


def read(cwd, name):
    with open(os.path.join(cwd, name), "rb") as handle:
        return handle.read()


def run(program, cwd, args, **options):
    return run_program(program, args, cwd=cwd, capture_output=True, timeout=120, **options)


def mend_table(program, cwd):
    """Each mend: --fix writes exactly the bytes expected; patch -p1 with --diff's output
    gives the same; a second --fix changes no byte; a check with the same letters then
    reports none of the mended faults."""
    problems = []
    for title, options, name, before, after in MENDS:
        args = dic_args(name) + options
        lay_out_file(cwd, name, before)
        shown = run(program, cwd, ["--diff"] + args + [name])
        fixed = run(program, cwd, ["--fix"] + args + [name])
        if read(cwd, name) != after:
            problems.append(f"{title}: --fix wrote {read(cwd, name)!r}, expected {after!r}")
            continue
        if fixed.returncode != 0:
            problems.append(f"{title}: --fix exit status {fixed.returncode}")
        notice = f"quibra: {name}: rewritten".encode()
        if (before != after) != (notice in fixed.stderr):
            problems.append(f"{title}: notice {fixed.stderr!r}")
        lay_out_file(cwd, name, before)
        patched = subprocess.run(["patch", "-s", "-p1"], cwd=cwd, input=shown.stdout,
                                 capture_output=True)
        if read(cwd, name) != after:
            problems.append(f"{title}: patch -p1 of --diff gave {read(cwd, name)!r} "
                            f"({patched.stderr!r}), --fix {after!r}")
        lay_out_file(cwd, name, after)
        again = run(program, cwd, ["--fix"] + args + [name])
        if read(cwd, name) != after or b"rewritten" in again.stderr:
            problems.append(f"{title}: a second --fix changed {after!r} to {read(cwd, name)!r}")
        # Where nothing is mended, the findings stay.
        if before != after:
            checked = run(program, cwd, ["--format=lines"] + args + [name], input=b"")
            if checked.stdout:
                problems.append(f"{title}: after --fix, {checked.stdout!r}")
        os.remove(os.path.join(cwd, name))
    return problems


def random_list(chance):
    pieces = [b"a", b"b", b"A", b" ", b"\t", b"x", b"\xd0\x9f", b"\xcf", b"@"]
    lines = []
    for _ in range(chance.randint(0, 30)):
        text = b"".join(chance.choice(pieces) for _ in range(chance.randint(0, 4)))
        lines.append(text + chance.choice([b"\n", b"\n", b"\r\n"]))
    data = b"".join(lines)
    if data and chance.random() < 0.3:
        data = data.rstrip(b"\r\n")
    if chance.random() < 0.2:
        data = MARK + data
    return data


def random_mends(program, cwd):
    """Random lists and letters: a file mends as standard input does, a second --fix
    changes no byte, and a check after --fix reports no mended fault."""
    chance = random.Random(37)
    problems = []
    for round_ in range(150):
        data = random_list(chance)
        letters = "".join(c for c in "TWNZDBFIV" if chance.random() < 0.4) or "T"
        page = chance.choice(["", "8"])
        name = chance.choice(["r.txt", "u.dic"])
        args = dic_args(name) + [f"-{page}{letters}"]
        lay_out_file(cwd, name, data)
        filtered = run(program, cwd, ["--fix"] + args + ["-"], input=data).stdout
        run(program, cwd, ["--fix"] + args + [name])
        once = read(cwd, name)
        # Standard input takes no verdict from a check: D judges every line itself there.
        if once != filtered and name.endswith(".txt"):
            problems.append(f"{args} {data!r}: the file became {once!r}, the filter gave {filtered!r}")
        run(program, cwd, ["--fix"] + args + [name])
        if read(cwd, name) != once:
            problems.append(f"{args} {data!r}: the second --fix gave {read(cwd, name)!r} after {once!r}")
        # V stays where its line is not UTF-8 that the encoding writes.
        remaining = letters.replace("V", "")
        if remaining:
            checked = run(program, cwd, ["--format=lines"] + dic_args(name) +
                          [f"-{page}{remaining}", name])
            if checked.stdout:
                problems.append(f"{args} {data!r} -> {once!r}: after --fix, {checked.stdout!r}")
        if len(problems) > 5:
            break
    return problems


def file_survives(cwd, name, before, result, reason):
    """The problems of a failed rewrite: the original must be as it was, no new file
    left, a failure naming `reason`, and --fail's 2."""
    problems = []
    if read(cwd, name) != before:
        problems.append(f"the original changed to {read(cwd, name)!r}")
    left = [entry for entry in os.listdir(cwd) if ".quibra-" in entry]
    if left:
        problems.append(f"new files left behind: {left}")
    if reason.encode() not in result.stdout:
        problems.append(f"no failure that says {reason!r}: {result.stdout!r}")
    if result.returncode != 2:
        problems.append(f"exit status {result.returncode}, expected 2")
    return problems


def hard_link(program, cwd):
    lay_out_file(cwd, "h.txt", b"a \n")
    os.link(os.path.join(cwd, "h.txt"), os.path.join(cwd, "h2.txt"))
    result = run(program, cwd, ["--fix", "--fail", "-T", "h.txt"])
    return file_survives(cwd, "h.txt", b"a \n", result, "Not rewritten: it has 2 hard links")


def fifo(program, cwd):
    path = os.path.join(cwd, "p.txt")
    os.mkfifo(path)
    # Held open before the program starts, so that it reads the bytes, not an early end.
    holder = os.open(path, os.O_RDWR)
    process = subprocess.Popen(program + ["--fix", "--fail", "-T", "p.txt"], cwd=cwd,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    os.write(holder, b"a \n")
    time.sleep(0.3)
    os.close(holder)
    stdout, _ = process.communicate(timeout=60)
    problems = []
    if b"Not rewritten: it is no regular file" not in stdout or process.returncode != 2:
        problems.append(f"a FIFO: {stdout!r}, exit status {process.returncode}")
    return problems


def mounted(cwd, options):
    """A small tmpfs mounted at cwd/m with `options`, or None where none can be."""
    point = os.path.join(cwd, "m")
    os.mkdir(point)
    made = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", point],
                          capture_output=True)
    return point if made.returncode == 0 else None


def unmount(point):
    subprocess.run(["umount", "-l", point], capture_output=True)


def read_only_folder(program, cwd):
    """As root a mode does not stop a write: a read-only mount does."""
    point = mounted(cwd, "size=1m")
    if point is None:
        return None
    try:
        lay_out_file(point, "r.txt", b"a \n")
        if subprocess.run(["mount", "-o", "remount,ro", point], capture_output=True).returncode:
            return None
        result = run(program, point, ["--fix", "--fail", "-T", "r.txt"])
        return file_survives(point, "r.txt", b"a \n", result,
                             "Not rewritten: its folder cannot be written to: Read-only file system")
    finally:
        unmount(point)


def full_disk(program, cwd):
    """A file system too small for the mended file beside the original."""
    point = mounted(cwd, "size=256k")
    if point is None:
        return None
    try:
        before = b"line \n" * 30000  # 180,000 bytes: the copy cannot fit beside it
        lay_out_file(point, "big.txt", before)
        result = run(program, point, ["--fix", "--fail", "-T", "big.txt"])
        return file_survives(point, "big.txt", before, result,
                             "Not rewritten: the mended file could not be written whole: "
                             "No space left on device")
    finally:
        unmount(point)


def killed_while_writing(program, cwd):
    """Killed at random moments while it writes a large file: the path holds either the
    whole original or the whole mended text, and only a file named .NAME.quibra-XXXXXX
    may be left."""
    before = b"".join(b"word%07d \r\n" % n for n in range(1500000))
    after = before.replace(b" \r\n", b"\r\n")
    chance = random.Random(8)
    problems = []
    for attempt in range(6):
        lay_out_file(cwd, "k.txt", before)
        process = subprocess.Popen(program + ["--fix", "-T", "k.txt"], cwd=cwd,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(chance.uniform(0.0, 0.25))
        process.send_signal(signal.SIGKILL)
        process.wait()
        now = read(cwd, "k.txt")
        if now not in (before, after):
            problems.append(f"attempt {attempt}: the path holds {len(now)} bytes of neither")
        for entry in os.listdir(cwd):
            if entry != "k.txt" and not entry.startswith(".k.txt.quibra-"):
                problems.append(f"attempt {attempt}: {entry} left behind")
            elif entry != "k.txt":
                os.remove(os.path.join(cwd, entry))
    return problems


def keeps_access(program, cwd):
    """The mended file keeps the original's permissions and, as root, its owner; a link
    is followed and stays a link; a file that two patterns match is mended once."""
    problems = []
    os.mkdir(os.path.join(cwd, "real"))
    lay_out_file(cwd, "real/a.txt", b"a \nb\n")
    os.chmod(os.path.join(cwd, "real/a.txt"), 0o640)
    if os.geteuid() == 0:
        os.chown(os.path.join(cwd, "real/a.txt"), 1234, 5678)
    os.symlink("real/a.txt", os.path.join(cwd, "link.txt"))
    result = run(program, cwd, ["--fix", "-T", "link.txt", "real/a.txt"])
    status = os.stat(os.path.join(cwd, "real/a.txt"))
    if read(cwd, "real/a.txt") != b"a\nb\n":
        problems.append(f"the link's file holds {read(cwd, 'real/a.txt')!r}")
    if not os.path.islink(os.path.join(cwd, "link.txt")):
        problems.append("the link was replaced by a file")
    if stat.S_IMODE(status.st_mode) != 0o640:
        problems.append(f"mode {oct(status.st_mode)}, expected 0o640")
    if os.geteuid() == 0 and (status.st_uid, status.st_gid) != (1234, 5678):
        problems.append(f"owner {status.st_uid}:{status.st_gid}, expected 1234:5678")
    if result.stderr.count(b"rewritten") != 1:
        problems.append(f"the notices {result.stderr!r}: one file, mended once")
    if os.listdir(os.path.join(cwd, "real")) != ["a.txt"]:
        problems.append(f"left in the folder: {os.listdir(os.path.join(cwd, 'real'))}")
    return problems


def in_wine_prefix(program, cwd):
    """Under Wine, the same on a file in the prefix's own drive C:, where the rename is
    MoveFileExA's: each mend's bytes, its diff, a second run, and a hard link kept."""
    prefix = os.environ.get("WINEPREFIX")
    if not prefix or not os.path.isdir(os.path.join(prefix, "drive_c")):
        return None
    folder = tempfile.mkdtemp(prefix="quibra-fix-", dir=os.path.join(prefix, "drive_c"))
    try:
        return mend_table(program, folder) + hard_link(program, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def mend_cases():
    unix = ("posix",)
    return [
        Case("--fix: each mend, with its diff, a second run and a check after it", [], b"",
             custom=mend_table, platforms=unix),
        Case("--fix: random lists stay mended", [], b"", custom=random_mends, platforms=unix),
        Case("--fix: a hard link is not parted", [], b"", custom=hard_link, platforms=unix),
        Case("--fix: a FIFO is not rewritten", [], b"", custom=fifo, platforms=unix),
        Case("--fix: a read-only folder", [], b"", custom=read_only_folder, platforms=unix,
             needs_root=True),
        Case("--fix: a full disk", [], b"", custom=full_disk, platforms=unix, needs_root=True),
        Case("--fix: killed while it writes", [], b"", custom=killed_while_writing,
             platforms=unix),
        Case("--fix: permissions, owner, links, one mend a file", [], b"", custom=keeps_access,
             platforms=unix),
        Case("--fix: under Wine, in the prefix's drive", [], b"", custom=in_wine_prefix,
             platforms=("windows",)),
        Case("--fix: the report shows the file as it was, and a failure for a 0x1A",
             ["--fix", "--fail", "-T", "z.txt"], FIX_CTRL_Z, files={"z.txt": b"a \n\x1ab \n"},
             status=2, stderr=ctrl_z(b"z.txt", 2)),
        Case("--fix: json says the file was rewritten",
             ["--fix", "--format=json", "-T", "j.txt"],
             b'{"type":"entry","path":"j.txt","line":1,"rules":"T","labels":["trailing blank"],'
             b'"text":"a "}\n{"type":"total","path":"j.txt","lines":1}\n'
             b'{"type":"notice","path":"j.txt","message":"rewritten with its faults mended: '
             b'1 line(s) changed, 0 removed, 0 added"}\n',
             files={"j.txt": b"a \n"}, native=True,
             stderr=b"quibra: j.txt: rewritten with its faults mended: 1 line(s) changed, "
                    b"0 removed, 0 added\n"),
        Case("--fix --fail: 1 only for a finding without a mend",
             ["--fix", "--fail", "--format=lines", "-TC", "c.txt"],
             b"c.txt:1: uppecase, trailing blank: A \n", files={"c.txt": b"A \n"}, status=1,
             native=True,
             stderr=b"quibra: c.txt: rewritten with its faults mended: 1 line(s) changed, "
                    b"0 removed, 0 added\n"),
        # The diff's own lines end in LF on every platform, as diff and patch write them;
        # under Wine the prefix's case holds it to patch.
        Case("--diff --fail: 1 for a pending mend; the findings without one on standard error",
             ["--diff", "--fail", "-TC", "c.txt"],
             b"--- a/c.txt\n+++ b/c.txt\n@@ -1,2 +1,2 @@\n-A \n+A\n b\n",
             files={"c.txt": b"A \nb\n"}, status=1, native=True, platforms=unix,
             stderr=b"c.txt:1: uppecase: A \n"),
        Case("--diff: hunks with three lines of context, and a missing newline",
             ["--diff", "-TF", "h.txt"],
             b"--- a/h.txt\n+++ b/h.txt\n@@ -1,4 +1,4 @@\n-1 \n+1\n 2\n 3\n 4\n"
             b"@@ -8,4 +8,4 @@\n 8\n 9\n 10\n-11 \n\\ No newline at end of file\n+11\n",
             files={"h.txt": b"1 \n2\n3\n4\n5\n6\n7\n8\n9\n10\n11 "}, native=True,
             platforms=unix),
        # The mended bytes as they are: no platform's line end of its own.
        Case("--fix: standard input is a filter", ["--fix", "-TZ", "-"], b"a\nb\n",
             stdin=b"a \n\nb\t\n", native=True, platforms=unix),
        Case("--fix: standard input is the only pattern", ["--fix", "-T", "-", "x.txt"],
             wrong_parameter(2, b"-"), status=254,
             stderr=why(2, "with --fix, standard input is the only pattern")),
    ]
