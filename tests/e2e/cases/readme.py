"""The README's command lines for a new user and for CI, run on the Debian lists that CI
installs, each within a bound that this file states."""
import glob
import os
import re
import shlex
import shutil
import subprocess

from .common import *  # noqa: F401,F403

README = os.path.join(os.path.dirname(__file__), "..", "..", "..", "README.md")
# The sections whose command lines run here.
SECTIONS = ("### Use", "## In scripts, editors and CI", "## For hunspell maintainers")
# At most this share of a correctly read list's lines may be reported as read wrong.
MISREAD_LABELS = ("wrong encoding", "mixed script")
MISREAD_SHARE = 0.01


def readme_commands():
    """Every command line of the sections, from `quibra.com` to the end of the command."""
    with open(README, encoding="utf-8") as handle:
        text = handle.read()
    commands = []
    for heading in SECTIONS:
        start = text.index("\n" + heading + "\n")
        level = heading.split(" ")[0]
        after = re.search(r"\n#{1,%d} " % len(level), text[start + 1:])
        section = text[start:start + 1 + after.start()] if after else text[start:]
        for found in re.finditer(r"quibra\.com [^`\"\n|]*", section):
            commands.append(found.group(0).strip())
    return commands


def lay_out_lists(cwd):
    """dict/: every hunspell pair installed here; lists/: the plain word lists, as .txt;
    words.txt a UTF-8 list and my-words.txt a Windows-1251 one."""
    os.makedirs(os.path.join(cwd, "dict"))
    os.makedirs(os.path.join(cwd, "lists"))
    for path in sorted(glob.glob("/usr/share/hunspell/*.dic")):
        if os.path.islink(path) or not os.path.isfile(path[:-4] + ".aff"):
            continue
        for kept in (path, path[:-4] + ".aff"):
            os.symlink(kept, os.path.join(cwd, "dict", os.path.basename(kept)))
    for path in sorted(glob.glob("/usr/share/dict/*")):
        if os.path.islink(path) or not os.path.isfile(path) or "README" in path:
            continue
        os.symlink(path, os.path.join(cwd, "lists", os.path.basename(path) + ".txt"))
    with open(os.path.join(cwd, "quibra.toml"), "w", encoding="utf-8") as handle:
        handle.write(readme_config())
    ukrainian = "/usr/share/dict/ukrainian"
    if os.path.isfile(ukrainian):
        shutil.copyfile(ukrainian, os.path.join(cwd, "words.txt"))
        with open(ukrainian, encoding="utf-8") as handle:
            russian_letters = handle.read().encode("cp1251", errors="replace")
        with open(os.path.join(cwd, "my-words.txt"), "wb") as handle:
            handle.write(russian_letters)


def readme_config():
    """The README's TOML file, the first ```toml block of its CI section."""
    with open(README, encoding="utf-8") as handle:
        text = handle.read()
    found = re.search(r"```toml\n(.*?)```", text, re.S)
    return found.group(1) if found else ""


def line_counts(cwd, folder):
    counts = {}
    for name in os.listdir(os.path.join(cwd, folder)):
        if name.endswith(".aff"):
            continue
        with open(os.path.join(cwd, folder, name), "rb") as handle:
            counts[f"{folder}/{name}"] = handle.read().count(b"\n") or 1
    return counts


def misread_problems(command, output, counts, path_of):
    """The files of which more than the share of lines is reported as read wrong."""
    misread = {}
    for line in output.decode("utf-8", "replace").splitlines():
        path = path_of(line)
        if path is not None and any(label in line for label in MISREAD_LABELS):
            misread[path] = misread.get(path, 0) + 1
    return [f"{command}: {count} of {path}'s {counts.get(path, 0)} lines read wrong"
            for path, count in sorted(misread.items())
            if count > MISREAD_SHARE * counts.get(path, 0)]


def github_path(line):
    found = re.match(r"::warning file=([^,]*),", line)
    return found.group(1) if found else None


def lines_path(line):
    found = re.match(r"([^:]*):\d+: ", line)
    return found.group(1) if found else None


# What standard error says of a list read wrong, or of a file or pattern that failed.
WRONG_READING = (b"looks like", b"not UTF-8", b"Cannot", b"cannot read", b"no file matches")


def ci_bound(folder, path_of):
    """A CI line over a folder: no failure (an ::error, status 2, a failure or a hint
    that the encoding is wrong on standard error), and no list read wrong."""
    def check(command, run, cwd):
        problems = []
        if run.returncode not in (0, 1):
            problems.append(f"{command}: status {run.returncode}")
        if b"::error" in run.stdout:
            problems.append(f"{command}: a failure: {run.stdout[run.stdout.index(b'::error'):][:200]!r}")
        errors = [line for line in run.stderr.splitlines()
                  if any(word in line for word in WRONG_READING)]
        if errors:
            problems.append(f"{command}: standard error {errors[:3]!r}")
        return problems + misread_problems(command, run.stdout, line_counts(cwd, folder), path_of)
    return check


def ci_bound_both(path_of):
    """The README's configuration file: both folders within the CI bound."""
    def check(command, run, cwd):
        counts = {**line_counts(cwd, "dict"), **line_counts(cwd, "lists")}
        problems = ci_bound("dict", path_of)(command, run, cwd)
        problems = [p for p in problems if "read wrong" not in p]
        return problems + misread_problems(command, run.stdout, counts, path_of)
    return check


def read_right(command, run, cwd):
    """A list read in its own encoding: status 0 and no hint that it is read wrong."""
    problems = []
    if run.returncode != 0:
        problems.append(f"{command}: status {run.returncode}")
    if any(word in run.stderr for word in WRONG_READING):
        problems.append(f"{command}: {run.stderr[:200]!r}")
    return problems


def json_entries(command, run, cwd):
    """Every line is JSON, the file's encoding chosen as UTF-8."""
    import json
    objects = [json.loads(line) for line in run.stdout.splitlines()]
    problems = read_right(command, run, cwd)
    if not objects or objects[0] != {"type": "encoding", "path": "words.txt", "encoding": "utf-8"}:
        problems.append(f"{command}: first object {objects[:1]!r}")
    return problems


# The bound of each command line of the README, by the line as the README writes it.
BOUNDS = {
    "quibra.com --encoding=windows-1251 --rules=CWM my-words.txt": read_right,
    "quibra.com --encoding=utf-8 --rules=C words.txt": read_right,
    "quibra.com --format=lines --quiet --dic --rules=TZKXDFI 'dict/*.dic'": ci_bound("dict", lines_path),
    "quibra.com --format=github --fail --dic --rules=TZKXBVDFI 'dict/*.dic'": ci_bound("dict", github_path),
    "quibra.com --format=github --fail --encoding=auto --rules=TZKXBVDFI 'lists/*.txt'":
        ci_bound("lists", github_path),
    "quibra.com --format=json --encoding=auto --rules=C words.txt": json_entries,
    "quibra.com --dic --format=github --fail --rules=TZKXBVDFI 'dict/*.dic'": ci_bound("dict", github_path),
    "quibra.com --dic --aff --format=github --fail --rules=TZKBVDFIGP 'dict/*'": ci_bound("dict", github_path),
    "quibra.com --config": ci_bound_both(github_path),
}


def readme_examples(program, cwd):
    """Every command line of the README's use and CI sections runs within its bound."""
    if not os.path.isfile("/usr/share/dict/ukrainian") or not glob.glob("/usr/share/hunspell/*.dic"):
        return None
    lay_out_lists(cwd)
    problems = []
    for command in readme_commands():
        bound = BOUNDS.get(command)
        if bound is None:
            problems.append(f"the README's {command!r} has no bound here")
            continue
        run = run_program(program, shlex.split(command)[1:], cwd=cwd, capture_output=True,
                             stdin=subprocess.DEVNULL, timeout=600)
        problems += bound(command, run, cwd)
    for command in BOUNDS:
        if command not in readme_commands():
            problems.append(f"{command!r} is no longer in the README")
    return problems


def readme_cases():
    return [
        Case("readme: the use and CI command lines, on Debian's lists, within their bounds",
             [], b"", custom=readme_examples, platforms=("posix",)),
    ]
