#!/usr/bin/env python3
"""Fails when the manual page or the README leaves out a long option or a format that
--help lists: the table of long options is their one home, and the documents follow it.

    python3 tests/docs_name_options.py --program build/quibra.com"""
import argparse
import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def listed_options(program):
    """The long options and the formats that --help lists."""
    shown = subprocess.run(shlex.split(program) + ["--help"], stdout=subprocess.PIPE,
                           stdin=subprocess.DEVNULL, check=True).stdout.decode()
    options, formats = set(), set()
    for match in re.finditer(r"^  (--[a-z]+)(?:=([A-Za-z]+))?", shown, re.M):
        options.add(match.group(1))
        if match.group(1) == "--format":
            formats.add(match.group(2))
    return sorted(options), sorted(formats)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    program = parser.parse_args().program
    with open(os.path.join(ROOT, "man", "quibra.1"), encoding="utf-8") as handle:
        manual = handle.read()
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as handle:
        readme = handle.read()
    options, formats = listed_options(program)
    faults = []
    for option in options:
        if "Fl \\-" + option[2:] not in manual:
            faults.append(f"the manual page does not name {option}")
        if option not in readme:
            faults.append(f"the README does not name {option}")
    for name in formats:
        if not re.search(r"\b" + name + r"\b", manual):
            faults.append(f"the manual page does not name the format {name}")
        if f"--format={name}" not in readme and f"`{name}`" not in readme:
            faults.append(f"the README does not name the format {name}")
    for fault in faults:
        print("FAIL", fault)
    if not faults:
        print(f"the manual page and the README name all {len(options)} long options and "
              f"{len(formats)} formats: passed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
