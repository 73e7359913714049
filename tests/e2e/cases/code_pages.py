"""The code pages and the decoded encodings: CP866, KOI-8, UTF-8 and --encoding, with
oracles from iconv, grep and Python's codecs."""
import glob
import json
import os
import random
import subprocess

from .common import *  # noqa: F401,F403


def code_page_cases():
    """Letter classes under each code page, on a file whose lines begin with every byte."""
    # A digit after each byte, so that no word of two letters mixes scripts.
    every_byte = b"".join(bytes([b]) + b"1\n" for b in range(256) if b not in (0x0A, 0x1A))
    line_of = {b: n for n, b in enumerate([b for b in range(256) if b not in (0x0A, 0x1A)], 1)}
    lines = len(line_of)

    def class_report(option, label, first_bytes):
        entries = []
        for byte in sorted(first_bytes, key=lambda b: line_of[b]):
            excerpt = b"" if byte == 0 else bytes([byte]) + b"1"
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
               stderr=reset_hint(1, b"@") if words == ["-@", "-R"] else self_reset_hint(0, b"@", by))
          for words, by in ((["-@", "-R"], b""), (["-@y", "-R"], b"y"), (["-@?", "-R"], b"?"),
                            (["-@-R"], b"-"), (["-@\xc0R"], "\xc0".encode()[:1]))],
        Case("code page: -#@ reads CP866", ["-#@R", "d.txt"],
             report(b"d.txt", 2, entry(1, b"\x80", "russian letter")), {"d.txt": b"\x80\n\xb3\n"}),
        Case("code page: -C@ reads CP866", ["-C@", "d.txt"],
             report(b"d.txt", 2, entry(1, b"\x80", "uppecase")), {"d.txt": b"\x80\n\xc0\n"}),
        Case("code page: -r with CP866 box drawing", ["-@r", "d.txt"],
             report(b"d.txt", 2, entry(2, b"\xb3", "non-russian letter")), {"d.txt": b"\x80\n\xb3\n"}),
    ]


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
              "m.txt": u("\ufeff") + u("ж\n") + b"\xef\xbb\xbfx\n"},
             # KOI-8's её is the UTF-8 of ţ, so that each file is UTF-8 throughout.
             stderr=b"quibra: k.txt looks like UTF-8; -8 reads it as UTF-8\n"
             b"quibra: m.txt looks like UTF-8; -8 reads it as UTF-8\n"),
        Case("utf-8: a mark opening line 1 leaves it a UTF-8 line", ["-@V", "m.txt"],
             report(b"m.txt", 1, entry(1, u("\ufeffж"), "wrong encoding")), {"m.txt": u("\ufeffж\n")},
             stderr=b"quibra: m.txt looks like UTF-8; -8 reads it as UTF-8\n"),
        *[Case(f"utf-8: a mark opening a later line is no mark: {' '.join(words)}", words + ["m.txt"],
               report(b"m.txt", 3), {"m.txt": b"abc\n" + u("\ufeffж\n") + b"x" * 70 + u("\ufeffж\n")})
          for words in (["-V"], ["-@V"], ["--encoding=windows-1251", "-V"])],
        Case("utf-8: the iconv round trip gives the same report", [], b"", custom=iconv_round_trip,
             platforms=("posix",)),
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
            utf8 = run_program(program, ["-8" + rules, name], cwd=cwd, capture_output=True)
            legacy = run_program(program, ["--encoding=windows-1251", "-" + rules,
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
        ours = run_program(program, ["-" + rule, "list.txt"], cwd=cwd, capture_output=True)
        grep = subprocess.run(["grep", "-c", pattern, "list.txt"], cwd=cwd, capture_output=True,
                              env=dict(os.environ, LC_ALL="C"))
        found = ours.stdout.count(b"+ " + label)
        if found != int(grep.stdout or b"0"):
            problems.append(f"-{rule}: {found} entries, grep counts {grep.stdout!r}")
    return problems


# The encodings of --encoding, with the names of Python's codecs for them.
ENCODINGS = {"utf-8": "utf-8", "windows-1250": "cp1250", "windows-1251": "cp1251",
             "windows-1252": "cp1252", "windows-1253": "cp1253", "windows-1254": "cp1254",
             "windows-1257": "cp1257", "cp866": "cp866", "koi8-r": "koi8_r", "koi8-u": "koi8_u",
             **{f"iso-8859-{n}": f"iso8859_{n}" for n in range(1, 17) if n != 12}}


SCRIPTS_TXT = "/usr/share/unicode/Scripts.txt"
EXTENSIONS_TXT = "/usr/share/unicode/ScriptExtensions.txt"
ALIASES_TXT = "/usr/share/unicode/PropertyValueAliases.txt"
# UTS #39 5.1: the sets that hold one of these gain its writing systems.
AUGMENTED = {"Hani": {"Jpan", "Kore", "Hanb"}, "Hira": {"Jpan"}, "Kana": {"Jpan"},
             "Hang": {"Kore"}, "Bopo": {"Hanb"}}


def _ucd_lines(path):
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            line = line.split("#")[0].strip()
            if line:
                yield [part.strip() for part in line.split(";")]


def unicode_scripts():
    """Each code point's augmented script set, read here on its own from Debian's
    unicode-data: {code: frozenset of short names}, absent for Common and Inherited
    (every script) and for the unassigned."""
    short = {fields[2]: fields[1] for fields in _ucd_lines(ALIASES_TXT) if fields[0] == "sc"}
    scripts = {}
    for span, name in _ucd_lines(SCRIPTS_TXT):
        first, _, last = span.partition("..")
        for code in range(int(first, 16), int(last or first, 16) + 1):
            if name not in ("Common", "Inherited"):
                scripts[code] = {short[name]}
    for span, names in _ucd_lines(EXTENSIONS_TXT):
        first, _, last = span.partition("..")
        for code in range(int(first, 16), int(last or first, 16) + 1):
            scripts[code] = set(names.split())
    for code, names in scripts.items():
        scripts[code] = frozenset(names.union(*(AUGMENTED.get(name, set()) for name in names)))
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
    mixed, word = False, None  # None: every script
    for char in chars:
        kind = unicodedata.category(char)
        if not (kind.startswith("L") or kind.startswith("M")):
            word = None
            continue
        own = scripts.get(ord(char))
        if own is not None:
            word = own if word is None else word & own
        mixed = mixed or word == frozenset()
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
            if beyond and all(unicodedata.category(char).startswith("L") and
                              _encodes(char, codec) for char in beyond):
                held.add("V")
        except UnicodeDecodeError:
            pass
    held.discard("")
    return held


def _encodes(char, codec):
    """The single-byte encoding has a byte for the character."""
    try:
        char.encode(codec)
        return True
    except UnicodeEncodeError:
        return False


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
        run = run_program(program, ["--format=json", "--encoding=" + encoding, rules, name],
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
                    "\ufffd\u00a0 ふナー千한ㄅ µμ\u0951\u0485\u0363")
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
    as its General_Category says, and X after an A as its script set says."""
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
            ("X", "paired.txt", lambda code: unicodedata.category(chr(code))[0] in "LM"
             and code in scripts and "Latn" not in scripts[code])):
        run = run_program(program, ["--format=json", "-8" + rules, name], cwd=cwd,
                             capture_output=True, timeout=600)
        reported = {json.loads(line)["line"] for line in run.stdout.splitlines()
                    if b'"entry"' in line}
        expected = {number for number, code in enumerate(codes, 1) if holds(code)}
        for number in sorted(reported ^ expected)[:10]:
            problems.append(f"-8{rules} U+{codes[number - 1]:04X}: "
                            f"{'reported' if number in reported else 'not reported'}")
    return problems


RUSSIAN = "Ёж\nмир\nчай\nёлка\nсъезд\nщука\nжизнь\nэхо\nюла\nявь\nцвет\n"
# A few words of a language in each encoding that auto must find. Latin encodings that
# only differ in which Latin letter a byte is (ISO-8859-1, -9, -13) cannot be told
# apart by scripts: the README's order decides them, and they are not here.
GUESSED = {
    "ru1251.txt": (RUSSIAN, "cp1251"), "rukoi.txt": (RUSSIAN, "koi8_r"),
    "ru866.txt": (RUSSIAN, "cp866"), "ru88595.txt": (RUSSIAN, "iso8859_5"),
    "ukkoi.txt": ("ґанок\nїжак\nєнот\nпісня\nмир\n", "koi8_u"),
    "el.txt": ("αλφα\nβήτα\nγάμμα\nΆρτα\nώρα\n", "iso8859_7"),
    "el1253.txt": ("αλφα\nβήτα\nγάμμα\nΆρτα\nώρα\n", "cp1253"),
    "pl.txt": ("żółw\nźdźbło\nćma\nłąka\nśnieg\n", "iso8859_2"),
    "pl1250.txt": ("żółw\nźdźbło\nćma\nłąka\nśnieg\n", "cp1250"),
    "fr1252.txt": ("œuvre\nšnit\ncafé\nnaïve\n", "cp1252"),
    "no.txt": ("A-lagsnivå\nÅse\nærlig\nblåbær\n", "latin-1"),
}
GUESSED_AS = {"cp1251": "windows-1251", "koi8_r": "koi8-r", "cp866": "cp866",
              "iso8859_5": "iso-8859-5", "koi8_u": "koi8-u", "iso8859_7": "iso-8859-7",
              "cp1253": "windows-1253", "iso8859_2": "iso-8859-2", "cp1250": "windows-1250",
              "cp1252": "windows-1252", "latin-1": "iso-8859-1"}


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
        Case("encoding: UTF-8 that reads as letters the encoding cannot write is no paste",
             ["--encoding=iso-8859-2", "-V", "a.txt"],
             report(b"a.txt", 5, entry(3, "łódź".encode("utf-8"), "wrong encoding")),
             # ciemiężąc: ę ż ą are EA BF B1, the UTF-8 of a Hangul syllable; г is Cyrillic
             {"a.txt": "ciemiężąc\n".encode("iso8859_2") + "г\n".encode("utf-8")
              + "łódź\n".encode("utf-8") + b"plain\n" + "żółw\n".encode("iso8859_2")}),
        Case("encoding: the letters Russian lacks are letters, and Unicode's scripts mix",
             ["--encoding=utf-8", "-CX", "u.txt"],
             report(b"u.txt", 4, entry8(1, "Єва".encode(), "uppecase"),
                    entry8(2, "корејa".encode(), "mixed script"),
                    entry8(3, "ΠΑVΛΟС".encode(), "uppecase", "mixed script")),
             {"u.txt": "Єва\nкорејa\nΠΑVΛΟС\nжан-Пьер\n".encode()}),
        Case("encoding: X mixes as Unicode's detection does: Japanese is one writing system, "
             "the micro sign is of every script, the Greek mu is Greek",
             ["--encoding=utf-8", "-X", "x.txt"],
             report(b"x.txt", 9, entry8(3, "μA".encode(), "mixed script"),
                    entry8(5, "Jugoslоvenska".encode(), "mixed script"),
                    entry8(6, "корејa".encode(), "mixed script"),
                    entry8(7, "Бейiмбет".encode(), "mixed script"),
                    entry8(8, "Андрiй".encode(), "mixed script")),
             {"x.txt": "ふしぎの海のナディア\n千と千尋の神隠し\nμA\nµA\nJugoslоvenska\nкорејa\n"
                       "Бейiмбет\nАндрiй\n한국어 漢字\n".encode()}),
        Case("encoding: X in Windows-1253: the mu mixes with Latin, the micro sign not",
             ["--encoding=windows-1253", "-X", "g.txt"],
             report(b"g.txt", 2, entry(1, "μA".encode("cp1253"), "mixed script")),
             {"g.txt": "μA\nµA\n".encode("cp1253")}),
        *[Case(f"encoding hint: {what}", words + ["no.txt"], report(b"no.txt", 6),
               {"no.txt": latin1}, stderr=hint)
          for what, words, hint in (
              ("a Latin-1 list read as Windows-1251 names its encoding", ["-x"],
               b"quibra: no.txt: its letters look like iso-8859-1, not windows-1251; "
               b"--encoding=iso-8859-1 reads it\n"),
              ("the same in a decoded reading", ["--encoding=iso-8859-5", "-x"],
               b"quibra: no.txt: its letters look like iso-8859-1, not iso-8859-5; "
               b"--encoding=iso-8859-1 reads it\n"),
              ("a Latin-1 list read as UTF-8 is not UTF-8", ["-8X"],
               b"quibra: no.txt: not UTF-8; --encoding=iso-8859-1 reads it\n"),
              ("a rule that reads no letters gets none", ["-D"], b""))],
        Case("encoding hint: not UTF-8, and nothing reads it", ["-8X", "c.txt"], report(b"c.txt", 2),
             {"c.txt": b"\x80\x81\x82abc\n\x83\x84\x85\n"}, stderr=b"quibra: c.txt: not UTF-8\n"),
        Case("encoding hint: UTF-8 letters beyond Latin-1 read in Windows-1251",
             ["-X", "eo.txt"], report(b"eo.txt", 3), {"eo.txt": "ĉu\nĝis\nŝipo\n".encode()},
             stderr=b"quibra: eo.txt looks like UTF-8; -8 reads it as UTF-8\n"),
        Case("encoding hint: one a file, the wrong encoding before a pasted line",
             ["-x", "no.txt"], report(b"no.txt", 7, entry(7, "привет".encode(), "non mixed script")),
             {"no.txt": latin1 + "привет\n".encode()},
             stderr=b"quibra: no.txt: its letters look like iso-8859-1, not windows-1251; "
             b"--encoding=iso-8859-1 reads it\n"),
        Case("encoding hint: a real mix or two in a Russian list is no wrong encoding",
             ["-X", "ru.txt"], report(b"ru.txt", 4, entry(2, "Pаз".encode("cp1251"), "mixed script")),
             {"ru.txt": "мир\nPаз\nчай\nёлка\n".encode("cp1251")}),
        Case("encoding: auto reads each file in the encoding its lines choose",
             ["--encoding=auto", "-C", "*.txt"],
             report(b"a.txt", 1, entry(1, b"Abc", "uppecase"))
             + report(b"no.txt", 6, entry(1, "A-lagsnivå".encode("latin-1"), "uppecase"),
                      entry(2, "Åse".encode("latin-1"), "uppecase"),
                      entry(6, b"Stra\xdfe", "uppecase"))
             + report(b"ru.txt", 2, entry(1, "Мир".encode("cp1251"), "uppecase"))
             + report(b"u.txt", 2, entry8(1, "Ёжик".encode(), "uppecase")),
             {"a.txt": b"Abc\n", "no.txt": latin1, "ru.txt": "Мир\nчай\n".encode("cp1251"),
              "u.txt": "Ёжик\nёж\n".encode()},
             stderr=b"quibra: a.txt: --encoding=auto reads it as utf-8\n"
             b"quibra: no.txt: --encoding=auto reads it as iso-8859-1\n"
             b"quibra: ru.txt: --encoding=auto reads it as windows-1251\n"
             b"quibra: u.txt: --encoding=auto reads it as utf-8\n"),
        Case("encoding: auto tells the common encodings of lists apart by their letters",
             ["--encoding=auto", "--format=lines", "-B", "*.txt"], b"",
             {name: text.encode(codec) for name, (text, codec) in GUESSED.items()},
             stderr=b"".join(b"quibra: %s: --encoding=auto reads it as %s\n"
                             % (name.encode(), GUESSED_AS[codec].encode())
                             for name, (_, codec) in sorted(GUESSED.items())), native=True),
        Case("encoding: auto looks past an ASCII head, and json says its choice",
             ["--format=json", "--quiet", "--encoding=auto", "-C", "-"],
             json_line({"type": "encoding", "path": "(standard input)", "encoding": "iso-8859-1"})
             + json_line({"type": "entry", "path": "(standard input)", "line": 70001,
                          "rules": "C", "labels": ["uppecase"], "text": "Åse"})
             + json_line({"type": "total", "path": "(standard input)", "lines": 70001}),
             stdin=b"abc\n" * 70000 + "Åse\n".encode("latin-1"), native=True, check_json=True),
        Case("encoding: with --dic and auto the .aff's SET chooses, the lines where it has none",
             ["--dic", "--encoding=auto", "-C", "*.dic"],
             report(b"a.dic", 2, entry8(2, "Ёж".encode(), "uppecase"))
             + report(b"b.dic", 2, entry(2, "Åse".encode("latin-1"), "uppecase")),
             {"a.dic": "1\nЁж\n".encode(), "a.aff": b"SET UTF-8\n",
              "b.dic": "1\nÅse\n".encode("latin-1"), "b.aff": b"FLAG long\n"},
             stderr=b"quibra: b.dic: --encoding=auto reads it as iso-8859-1\n"),
        Case("encoding: --encoding wins over the option words' code page, with a hint",
             ["-@C", "--encoding=koi8-u", "k.txt"],
             report(b"k.txt", 2, entry(1, "Ґанок".encode("koi8_u"), "uppecase")),
             {"k.txt": "Ґанок\nганок\n".encode("koi8_u")},
             stderr=b"quibra: --encoding=koi8-u wins over the code page of option word #0\n"),
        *[Case(f"encoding: hunspell's and other spellings are names too: {name}",
               [f"--encoding={name}", "-C", "a.txt"],
               report(b"a.txt", 1, entry(1, "Åse".encode(codec), "uppecase")),
               {"a.txt": "Åse\n".encode(codec)})
          for name, codec in (("ISO8859-1", "latin-1"), ("latin-1", "latin-1"),
                              ("Latin-4", "iso8859_4"), ("iso8859-15", "iso8859_15"))],
        Case("encoding: MICROSOFT-CP1251 is Windows-1251", ["--encoding=MICROSOFT-CP1251", "-C", "a.txt"],
             report(b"a.txt", 1, entry(1, "Ёж".encode("cp1251"), "uppecase")),
             {"a.txt": "Ёж\n".encode("cp1251")}),
        *[Case(f"encoding: {word} with a blank says that the value follows an '='",
               [word, value, "a.txt"], wrong_parameter(0, word.encode()), status=254,
               stderr=why(0, "the option's value follows an '=', as --help shows"))
          for word, value in (("--encoding", "utf-8"), ("--format", "json"))],
        Case("encoding: an unknown name is a wrong parameter", ["--encoding=latin11", "a.txt"],
             wrong_parameter(0, b"--encoding=latin11"), status=254, stderr=why(0, NO_ENCODING)),
        Case("encoding: every encoding against a model in Python", [], b"", custom=decoded_oracle,
             platforms=("posix",)),
        Case("encoding: every character's class and script against Python's", [], b"",
             custom=every_character_oracle, platforms=("posix",)),
    ]
