"""The scan paths and what the platform can do to a run."""
import os
import shutil
import subprocess

from .common import *  # noqa: F401,F403


def unknown_scan_path(program, cwd):
    """A scan path that is none, or that this processor cannot run, ends the run with -1
    before anything is read or printed; the message lists the paths it runs."""
    import re
    with open(os.path.join(cwd, "a.txt"), "wb") as handle:
        handle.write(b"Abc\n")
    problems, names, runs = [], ["avx512"], None
    while names:
        name = names.pop(0)
        run = run_program(program, ["-C", "a.txt"], cwd=cwd, capture_output=True,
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
        run = run_program(program, ["*.txt"], cwd=cwd, capture_output=True, timeout=60)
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
        Case("wildcards in a folder part walk the folders, their files in the order of the paths",
             ["-C", "d*/w.txt"],
             # d2/ sorts before dir/ by its bytes.
             report(b"w.txt", 1) + report(b"w.txt", 1, entry(1, b"A", "uppecase")),
             {"dir/w.txt": b"A\n", "d2/w.txt": b"b\n", "e/w.txt": b"C\n"}),
        Case("** walks any number of folders, none included, but no link and no dot folder",
             ["--format=lines", "-C", "dict/**/*.dic"],
             b"dict/a/b/z.dic:1: uppecase: Z\ndict/a/y.dic:1: uppecase: Y\ndict/x.dic:1: uppecase: X\n",
             {"dict/x.dic": b"X\n", "dict/a/y.dic": b"Y\n", "dict/a/b/z.dic": b"Z\n",
              "dict/.git/h.dic": b"H\n", "other/q.dic": b"Q\n", "dict/link": ("link", "../other")},
             native=True, platforms=("posix",)),
        Case("a folder part that begins with a dot names dot folders",
             ["--format=lines", "-C", "dict/.*/*.dic"], b"dict/.git/h.dic:1: uppecase: H\n",
             {"dict/.git/h.dic": b"H\n", "dict/a/y.dic": b"Y\n"}, native=True),
        Case("--exclude leaves out the paths it matches and the folders' files; a glob of one "
             "part names an entry anywhere", ["--format=lines", "--exclude=dict/old",
                                               "--exclude=*.bak", "-C", "dict/**/*"],
             b"dict/a/y.dic:1: uppecase: Y\ndict/x.dic:1: uppecase: X\n",
             {"dict/x.dic": b"X\n", "dict/a/y.dic": b"Y\n", "dict/a/y.bak": b"B\n",
              "dict/old/o.dic": b"O\n"}, native=True),
        Case("--exclude on a pattern whose last part alone has wildcards",
             ["--format=lines", "--exclude=b*", "-C", "*.txt"], b"a.txt:1: uppecase: A\n",
             {"a.txt": b"A\n", "b.txt": b"B\n"}, native=True),
        Case("a walked pattern that matches no file", ["--fail", "no/**/*.dic"], b"", status=2,
             stderr=b"quibra: no file matches 'no/**/*.dic'\n"),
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
        Case("a word that resets its own code page gets the hint with no chooser before it",
             ["-8Cj", "d.txt"], report(b"d.txt", 1), {"d.txt": b"a\n"},
             stderr=self_reset_hint(0, b"8", b"j")),
        Case("the reset hint names the resetting word's own last choice",
             ["-8", "-#@v", "d.txt"], report(b"d.txt", 1), {"d.txt": b"a\n"},
             stderr=self_reset_hint(1, b"@", b"v")),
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
