#!/usr/bin/env python3
"""Runs the built program on small fixture trees and compares exact bytes and exit status.

Each case in cases.py lays out its files in a fresh folder, runs the program there and
compares standard output byte for byte. A failure prints a line-by-line diff in which
every CR, bell and other control byte is shown escaped.
"""
import argparse
import difflib
import json
import multiprocessing
import os
import select
import shlex
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cases  # noqa: E402


def lay_out(root, files):
    """Creates the case's files; None makes a folder, ('link', to) a symlink, ('fifo',) a FIFO."""
    for name, content in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if content is None:
            os.makedirs(path, exist_ok=True)
        elif isinstance(content, tuple) and content[0] == "link":
            os.symlink(content[1], path)
        elif isinstance(content, tuple) and content[0] == "fifo":
            os.mkfifo(path)
        else:
            with open(path, "wb") as handle:
                handle.write(content)


def readable_lines(data):
    return [repr(line)[2:-1] for line in data.split(b"\n")]


def describe_difference(expected, actual):
    if len(expected) > 200_000 or len(actual) > 200_000:
        for index, (left, right) in enumerate(zip(expected, actual)):
            if left != right:
                return f"first difference at byte {index}: expected {expected[index:index + 40]!r}, got {actual[index:index + 40]!r}"
        return f"lengths differ: expected {len(expected)} bytes, got {len(actual)}"
    diff = difflib.unified_diff(readable_lines(expected), readable_lines(actual),
                                "expected", "actual", lineterm="", n=2)
    return "\n".join(diff)


def read_slowly(stream, process):
    """Reads a little at a time, so that the writer keeps finding the pipe full."""
    data = b""
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        if not select.select([stream], [], [], 1)[0]:
            continue
        piece = os.read(stream, 16384)
        if not piece:
            break
        data += piece
        time.sleep(0.002)
    return data


def start(program, case, cwd, errors):
    """Starts the program with standard output as the case asks; returns the process and
    the descriptor to read its output from (None when nothing can be read)."""
    options = dict(cwd=cwd, stderr=errors,
                   stdin=subprocess.DEVNULL if case.stdin is None else subprocess.PIPE)
    if case.stdin_file is not None:
        options["stdin"] = open(os.path.join(cwd, case.stdin_file), "rb")  # closed with the run
    if case.output == "full":
        with open("/dev/full", "wb") as full:
            return subprocess.Popen(program + case.args, stdout=full, **options), None
    if case.output.startswith(("file ", "append ")):
        name = case.output.split(" ", 1)[1]
        with open(os.path.join(cwd, name), "ab" if case.output.startswith("append") else "wb") as report:
            return subprocess.Popen(program + case.args, stdout=report, **options), None
    if case.output == "closed":
        return subprocess.Popen(program + case.args, preexec_fn=lambda: os.close(1),
                                **options), None
    if case.output in ("broken pipe", "slow non-blocking"):
        reader, writer = os.pipe()
        if case.output == "broken pipe":
            os.close(reader)
            restore = lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)
        else:
            os.set_blocking(writer, False)  # the pipe's shared status: the program sees it
            restore = None
        process = subprocess.Popen(program + case.args, stdout=writer, preexec_fn=restore,
                                   **options)
        os.close(writer)
        return process, (None if case.output == "broken pipe" else reader)
    return subprocess.Popen(program + case.args, stdout=subprocess.PIPE, **options), None


# Where Wine could not start the program there was no run of it, so the case is run
# again rather than failed.
WINE_START_FAILURE = cases.common.WINE_START_FAILURE


def run_case(program, case, platform_name):
    for _ in range(3):
        problems, launch_failed = run_case_once(program, case, platform_name)
        if not launch_failed:
            break
    return problems


def run_case_once(program, case, platform_name):
    """The case's problems, and whether Wine failed to start the program."""
    with tempfile.TemporaryDirectory(prefix="quibra-e2e-") as root:
        lay_out(root, case.files)
        if case.prepare:
            case.prepare(root)
        cwd = os.path.join(root, case.cwd)
        if case.custom:
            return case.custom(program, cwd), False
        started = time.monotonic()
        errors = subprocess.PIPE
        process, slow = start(program, case, cwd, errors)
        try:
            early = case.during(root, process) if case.during else b""
            if slow is not None:
                early = read_slowly(slow, process)
                os.close(slow)
            stdout, stderr = process.communicate(input=case.stdin, timeout=120)
        finally:
            if process.poll() is None:
                process.kill()
                process.communicate()
        elapsed = time.monotonic() - started
        stdout = early + (stdout or b"")
        if case.output.startswith(("file ", "append ")):
            with open(os.path.join(cwd, case.output.split(" ", 1)[1]), "rb") as report:
                stdout = report.read()
        completed = subprocess.CompletedProcess(process.args, process.returncode, stdout, stderr)
    expected = case.expected_for(platform_name)
    problems = []
    if completed.stdout != expected:
        problems.append(describe_difference(expected, completed.stdout))
    if completed.returncode != case.status:
        problems.append(f"exit status {completed.returncode}, expected {case.status}")
    if case.check_json:
        problems += json_problems(completed.stdout)
    if platform_name == "posix" and completed.stderr != case.stderr:
        problems.append(f"standard error {completed.stderr[:400]!r}, expected {case.stderr[:400]!r}")
    elif problems and completed.stderr:
        # Wine writes its own lines there, so they are not compared, but they name why
        # a run failed to start.
        problems.append(f"standard error {completed.stderr[-400:]!r}")
    if case.seconds is not None and elapsed > case.seconds:
        problems.append(f"took {elapsed:.1f} s, at most {case.seconds} s expected")
    launch_failed = (platform_name == "windows" and bool(problems) and
                     WINE_START_FAILURE in completed.stdout + (completed.stderr or b""))
    return problems, launch_failed


JSON_FIELDS = {"entry": ["type", "path", "line", "rules", "labels", "text"],
               "total": ["type", "path", "lines"], "error": ["type", "path", "message"],
               "notice": ["type", "path", "line", "message"],
               "encoding": ["type", "path", "encoding"],
               "summary": ["type", "path", "rules", "lines"]}


def json_problems(output):
    """Each line must parse as JSON, hold exactly its type's fields in order, and be the
    bytes Python's json.dumps writes for it."""
    problems = []
    for line in output.replace(b"\r\n", b"\n").split(b"\n")[:-1]:
        try:
            obj = json.loads(line)
        except ValueError as error:
            problems.append(f"not JSON: {line[:80]!r}: {error}")
            continue
        fields = JSON_FIELDS.get(obj.get("type"), [])
        # An entry out of order names the line above it, a duplicate's the line it
        # repeats, and a dictionary's count line its number of entries, after its text.
        if obj.get("type") == "entry" and "O" in obj.get("rules", ""):
            fields = fields + ["after"]
        if obj.get("type") == "entry" and "D" in obj.get("rules", ""):
            fields = fields + ["first"]
        if obj.get("type") == "entry" and "wrong count" in obj.get("labels", []):
            fields = fields + ["count"]
        if "flag" in obj:
            fields = fields + ["flag"]
        if list(obj) != fields:
            problems.append(f"fields {list(obj)} in {line[:80]!r}")
        again = json.dumps(obj, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
        if again != line:
            problems.append(f"written as {line[:80]!r}, json.dumps gives {again[:80]!r}")
    return problems


def runs_alone(case):
    """A case that times the program or acts while it runs must not share the machine, and
    a start that runs code in the child (preexec_fn) is not safe beside other threads."""
    return (case.seconds is not None or case.during is not None or
            case.output in ("closed", "broken pipe", "slow non-blocking"))


def run_all(program, chosen, platform_name):
    """Every case's problems, in the cases' order: most side by side in forked workers
    (the models in Python are bound by the interpreter, so threads would not share the
    work), the rest one by one after them."""
    jobs = int(os.environ.get("QUIBRA_E2E_JOBS", "0")) or os.cpu_count() or 1
    together = [n for n, case in enumerate(chosen) if not runs_alone(case)]
    together.sort(key=lambda n: chosen[n].custom is None)  # the long models start first
    results = [None] * len(chosen)
    global _forked
    _forked = (program, chosen, platform_name)  # the workers inherit it: cases hold lambdas
    with multiprocessing.get_context("fork").Pool(jobs) as pool:
        for n, problems in zip(together, pool.map(_run_forked, together, chunksize=1)):
            results[n] = problems
    for n, case in enumerate(chosen):
        if runs_alone(case):
            results[n] = run_case(program, case, platform_name)
    return results


_forked = None


def _run_forked(n):
    program, chosen, platform_name = _forked
    return run_case(program, chosen[n], platform_name)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True,
                        help="command that starts the program, e.g. 'wine quibra.com'")
    parser.add_argument("--platform", choices=["posix", "windows"], default="posix")
    parser.add_argument("--only", help="run only the cases whose name contains this text")
    parser.add_argument("--scan-path", help="force the program's scan path (QUIBRA_SCAN_PATH); "
                        "skipped where this processor cannot run it. The models in Python over "
                        "whole word lists run on the widest path alone: the unit tests compare "
                        "every path with the plain model")
    options = parser.parse_args()
    # Cases run in their own folders, so a relative path to the program must not break.
    program = [os.path.abspath(word) if os.sep in word and os.path.exists(word) else word
               for word in shlex.split(options.program)]
    if options.scan_path:
        os.environ["QUIBRA_SCAN_PATH"] = options.scan_path
        probe = subprocess.run(program + ["--version"], capture_output=True,
                               stdin=subprocess.DEVNULL)
        if probe.returncode != 0:
            print(f"scan path {options.scan_path}: {probe.stderr.decode(errors='replace').strip()}")
            print("0 passed, 0 failed, 0 skipped")
            return 0
    chosen = []
    skipped = 0
    for case in cases.all_cases():
        if options.only and options.only not in case.name:
            continue
        if (options.scan_path and "model in Python" in case.name) or \
                not case.runs_on(options.platform):
            skipped += 1
            continue
        chosen.append(case)
    results = run_all(program, chosen, options.platform)
    passed = failed = 0
    for case, problems in zip(chosen, results):
        if problems is None:
            skipped += 1
        elif problems:
            failed += 1
            print(f"FAIL {case.name}")
            for problem in problems:
                print("    " + problem.replace("\n", "\n    "))
        else:
            passed += 1
    print(f"{passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
