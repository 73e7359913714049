"""The formats for editors, scripts and CI: lines, json and github."""

from .common import *  # noqa: F401,F403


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
                                                    shown(decode_as(excerpt_of(text, codec), codec)))
                             for n, labels, rules, text in entries)
        github_out = b"".join(
            b"::warning file=%s,line=%d::%s: %s\n"
            % (name.encode(), n, ", ".join(labels).encode(),
               github_escape(shown(decode_as(excerpt_of(text, codec), codec)), False))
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
             + json_line({"type": "total", "path": "sub/a.txt", "lines": 1})
             + json_line({"type": "error", "path": "gone/x.txt",
                          "message": "no file matches 'gone/x.txt'"}),
             {"sub/a.txt": b"Abc\n"}, native=True, check_json=True,
             stderr=no_match(b"gone/x.txt")),
        *[Case(f"format {name}: a pattern's failure, about no file, is in the output too",
               ["--format=" + name, "--fail", "--quiet", "-C", "no*", "d*/x?/b.txt", "dir", "b.txt"],
               expected, {"dir/x1/a.txt": b"A\n", "b.txt": b"b\n"}, status=2, native=True,
               check_json=name == "json")
          for name, expected in (
              ("json", json_line({"type": "error", "path": "no*", "message": "no file matches 'no*'"})
               + json_line({"type": "error", "path": "d*/x?/b.txt", "message":
                            "no file matches 'd*/x?/b.txt'"})
               + json_line({"type": "error", "path": "dir",
                            "message": "dir is a folder; 'dir/*' checks the files in it"})
               + json_line({"type": "total", "path": "b.txt", "lines": 1})),
              ("github", b"::error::no file matches 'no*'\n"
               b"::error::no file matches 'd*/x?/b.txt'\n"
               b"::error::dir is a folder; 'dir/*' checks the files in it\n"),
              ("lines", b""))],
        Case("format github: a pattern that looks like an option word, and a % in its text",
             ["--format=github", "-C", "-x%"],
             b"::error::no file matches '-x%25'; option words come before the last argument, "
             b"and --help lists them\n", native=True,
             stderr=b"quibra: no file matches '-x%'; option words come before the last argument, "
             b"and --help lists them\n"),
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
             b"::warning file=b.txt,line=1::uppecase: B%25\\x0d:,\n",
             {"a:,%.lnk": ("link", "missing"), "b.txt": b"B%\r:,\n"}, native=True,
             platforms=("posix",)),
        *[Case(f"format {name}: controls are shown, not sent, in the text and the path",
               ["--format=" + name, "--encoding=iso-8859-1", "-C", "*"], expected,
               {"a\x1b.txt": b"A\x1b[2J\x07\x7f\x85\tb\n"}, native=True, platforms=("posix",))
          for name, expected in (
              ("lines", b"a\\x1b.txt:1: uppecase: A\\x1b[2J\\x07\\x7f\\u0085\tb\n"),
              ("github", b"::warning file=a\\x1b.txt,line=1::uppecase: A\\x1b[2J\\x07\\x7f\\u0085\tb\n"))],
        Case("format github: a C1 control in UTF-8, in the text and the path",
             ["--format=github", "-8C", "*"],
             b"::warning file=\\u009b.txt,line=1::uppecase: A\\u009b\xc3\xa9\n",
             {"\u009b.txt": "A\u009bé\n".encode()}, native=True, platforms=("posix",)),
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


def shown(text):
    """The UTF-8 of a text as lines and github show it: its controls escaped."""
    out = []
    for char in text:
        code = ord(char)
        if (code < 0x20 and char != "\t") or code == 0x7F:
            out.append("\\x%02x" % code)
        elif 0x80 <= code <= 0x9F:
            out.append("\\u%04x" % code)
        else:
            out.append(char)
    return "".join(out).encode()


def github_escape(data, property_value):
    data = data.replace(b"%", b"%25").replace(b"\r", b"%0D").replace(b"\n", b"%0A")
    if property_value:
        data = data.replace(b":", b"%3A").replace(b",", b"%2C")
    return data
