"""The search: which entries a pattern matches, and a search that fails."""
import os
import shutil
import subprocess

from .common import *  # noqa: F401,F403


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
        machine = [subprocess.run(as_nobody + program + ["--format=" + name, "-C", "locked/*.txt"],
                                  cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=60) for name in ("json", "github")]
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
    message = b"cannot read folder 'locked/': Permission denied"
    # CI reads standard output: the machine formats carry the failure too.
    outputs = (b'{"type":"error","path":"locked/*.txt","message":"%s"}\n' % message,
               b"::error::%s\n" % message)
    for run, output in zip(machine, outputs):
        runs.append(run)
        if run.stdout != output:
            problems.append(f"got {run.stdout!r}, expected {output!r}")
        run.stdout = b""
    for run in runs:
        actual = (run.stdout, run.stderr, run.returncode)
        if actual != expected:
            problems.append(f"got {actual!r}, expected {expected!r}")
    return problems
