"""--config: the runs of a TOML file, the command line's settings over the file's, and the
faults of a file as wrong parameters."""
from .common import *  # noqa: F401,F403

RUNS = (b'format = "lines"\n'
        b'\n[[check]]\nrules = "C"\nfiles = ["a.txt"]\n'
        b'\n[[check]]\nrules = "T"\nexclude = ["skip"]\nfiles = ["**/*.txt"]\n')
FILES = {"a.txt": b"Ab \nb\n", "skip/b.txt": b"B \n", "quibra.toml": RUNS}


def fault(name, line, reason):
    where = b"%s:%d" % (name, line) if line else name
    return b"quibra: " + where + b": " + reason + b"\n"


def config_cases():
    return [
        Case("--config alone reads quibra.toml: each [[check]] a run, in the file's order",
             ["--config"], b"a.txt:1: uppecase: Ab \na.txt:1: trailing blank: Ab \n",
             files=FILES, native=True),
        Case("--config: the command line's setting replaces the file's",
             ["--rules=c", "--config=quibra.toml"],
             b"a.txt:2: lowercase: b\na.txt:2: lowercase: b\n", files=FILES, native=True),
        Case("--config: an option word replaces the file's rules, and --fail joins the runs",
             ["--fail", "-T", "--config"],
             b"a.txt:1: trailing blank: Ab \na.txt:1: trailing blank: Ab \n", files=FILES,
             native=True, status=1),
        Case("--config: the command line names no patterns", ["--config", "a.txt"],
             wrong_parameter(1, b"a.txt"), files=FILES, status=254,
             stderr=why(1, "with --config, the patterns are the file's")),
        Case("--config: a key that is no long option's name", ["--config=q.toml"],
             wrong_parameter(0, b"--config=q.toml"),
             files={"q.toml": b'[[check]]\nfiles = ["a.txt"]\nrulez = "C"\n'}, status=254,
             stderr=fault(b"q.toml", 3, b"no such key: rulez; the long options' names are the keys")),
        Case("--config: a value that the option refuses, on its line", ["--config=q.toml"],
             wrong_parameter(0, b"--config=q.toml"),
             files={"q.toml": b'\nencoding = "latin11"\n[[check]]\nfiles = ["a.txt"]\n'},
             status=254, stderr=fault(b"q.toml", 2, b"no such encoding; --help lists them")),
        Case("--config: a flag that is no boolean, and a check without files",
             ["--config=q.toml"], wrong_parameter(0, b"--config=q.toml"),
             files={"q.toml": b'fail = "yes"\n[[check]]\nfiles = ["a.txt"]\n'}, status=254,
             stderr=fault(b"q.toml", 1, b"fail is true or false")),
        Case("--config: a file with no [[check]]", ["--config=q.toml"],
             wrong_parameter(0, b"--config=q.toml"), files={"q.toml": b'fail = true\n'},
             status=254, stderr=fault(b"q.toml", 0, b"it has no [[check]] section")),
        Case("--config: TOML that does not parse", ["--config=q.toml"],
             wrong_parameter(0, b"--config=q.toml"), files={"q.toml": b'[[check]\n'},
             status=254,
             stderr=fault(b"q.toml", 1, b"Error while parsing table header: expected ']', saw '\\n'")),
        Case("--config: a file that cannot be read", ["--config=none.toml"],
             wrong_parameter(0, b"--config=none.toml"), status=254,
             stderr=fault(b"none.toml", 0, b"cannot read it: No such file or directory")),
    ]
