#!/usr/bin/env python3
"""Writes the string tables of DERadori.exe as a resource script, from the
one place the texts live: the kStrings array of res/string_table.cpp. The
English table is marked US English, the Japanese one Japanese; the system's
resource lookup picks the user's, and English where the user's language has
no table. (A language-neutral table would be taken before the user's own.)

    make_string_tables.py res/string_table.cpp OUTPUT.rc

Fails, naming the line, on anything in the array it does not understand, so
a change of the table's form stops the build instead of losing texts."""
import sys


class ParseError(Exception):
    pass


def tokens(source):
    """(kind, value, line) for the C++ tokens that matter here: string
    literals (decoded to text), integers and punctuation; comments and white
    space are dropped. Adjacent literals are joined, as the compiler does."""
    i, line, n = 0, 1, len(source)
    out = []
    while i < n:
        c = source[i]
        if c == "\n":
            line += 1
            i += 1
        elif c.isspace():
            i += 1
        elif source.startswith("//", i):
            while i < n and source[i] != "\n":
                i += 1
        elif source.startswith("/*", i):
            end = source.find("*/", i + 2)
            if end < 0:
                raise ParseError(f"line {line}: comment without end")
            line += source.count("\n", i, end)
            i = end + 2
        elif c == '"':
            text, i = literal(source, i + 1, line)
            if out and out[-1][0] == "string":
                out[-1] = ("string", out[-1][1] + text, out[-1][2])
            else:
                out.append(("string", text, line))
        elif c == "'":
            end = source.index("'", i + 1 + (source[i + 1] == "\\"))
            out.append(("char", source[i:end + 1], line))
            i = end + 1
        elif c.isdigit():
            j = i
            while j < n and (source[j].isalnum() or source[j] == "'"):
                j += 1
            out.append(("number", source[i:j], line))
            i = j
        elif c.isalpha() or c == "_":
            j = i
            while j < n and (source[j].isalnum() or source[j] == "_"):
                j += 1
            out.append(("name", source[i:j], line))
            i = j
        else:
            out.append(("punct", c, line))
            i += 1
    return out


ESCAPES = {"n": b"\n", "r": b"\r", "t": b"\t", "\\": b"\\", '"': b'"', "'": b"'", "?": b"?",
           "a": b"\a", "b": b"\b", "f": b"\f", "v": b"\v"}


def literal(source, i, line):
    """Decodes the literal starting after its opening quote at i; returns the
    text and the index after the closing quote."""
    data = bytearray()
    while True:
        if i >= len(source) or source[i] == "\n":
            raise ParseError(f"line {line}: string literal without end")
        c = source[i]
        if c == '"':
            return data.decode("utf-8"), i + 1
        if c != "\\":
            data += c.encode("utf-8")
            i += 1
            continue
        e = source[i + 1]
        if e in ESCAPES:
            data += ESCAPES[e]
            i += 2
        elif e == "x":
            j = i + 2
            while j < len(source) and source[j] in "0123456789abcdefABCDEF":
                j += 1
            data.append(int(source[i + 2:j], 16) & 0xFF)
            i = j
        elif e in "01234567":
            j = i + 1
            while j < i + 4 and source[j] in "01234567":
                j += 1
            data.append(int(source[i + 1:j], 8) & 0xFF)
            i = j
        else:
            raise ParseError(f"line {line}: escape \\{e} not understood")


def string_entries(source):
    """[(id, english, japanese)] of the kStrings array."""
    toks = tokens(source)
    start = None
    for k, (kind, value, _) in enumerate(toks):
        if kind == "name" and value == "kStrings":
            start = k
            break
    if start is None:
        raise ParseError("no kStrings array")
    k = start + 1
    expect = ["[", "]", "=", "{"]
    for want in expect:
        kind, value, line = toks[k]
        if value != want:
            raise ParseError(f"line {line}: '{want}' expected after kStrings, not '{value}'")
        k += 1
    entries = []
    while True:
        kind, value, line = toks[k]
        if value == "}":
            break
        shape = [("punct", "{"), ("number", None), ("punct", ","), ("string", None),
                 ("punct", ","), ("string", None), ("punct", "}")]
        got = []
        for want_kind, want_value in shape:
            kind, value, line = toks[k]
            if kind != want_kind or (want_value is not None and value != want_value):
                raise ParseError(f"line {line}: {want_value or want_kind} expected, not '{value}'")
            got.append(value)
            k += 1
        entries.append((int(got[1]), got[3], got[5]))
        kind, value, line = toks[k]
        if value == ",":
            k += 1
    return entries


def rc_text(text, string_id):
    out = []
    for ch in text:
        if ch == '"':
            out.append('""')
        elif ch == "\\":
            out.append("\\\\")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\t":
            out.append("\\t")
        elif ord(ch) < 0x20:
            raise ParseError(f"string {string_id}: control character U+{ord(ch):04X}")
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def table(language, entries, pick):
    lines = [f"LANGUAGE {language}", "STRINGTABLE", "BEGIN"]
    for string_id, english, japanese in entries:
        text = pick(english, japanese)
        # An empty resource string cannot be told from a missing one; both
        # load as the empty text, so it is left out.
        if text:
            lines.append(f"    {string_id} {rc_text(text, string_id)}")
    lines.append("END")
    return "\n".join(lines)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: make_string_tables.py STRING_TABLE.cpp OUTPUT.rc\n")
        return 64
    with open(argv[1], encoding="utf-8") as f:
        source = f.read()
    try:
        entries = string_entries(source)
    except ParseError as error:
        sys.stderr.write(f"{argv[1]}: {error}\n")
        return 1
    if not entries:
        sys.stderr.write(f"{argv[1]}: kStrings is empty\n")
        return 1
    text = "\n\n".join([
        "// Made from res/string_table.cpp by win32app/make_string_tables.py; not edited by hand.",
        "#pragma code_page(65001)",
        table("LANG_ENGLISH, SUBLANG_ENGLISH_US", entries, lambda en, ja: en),
        table("LANG_JAPANESE, SUBLANG_DEFAULT", entries, lambda en, ja: ja),
    ]) + "\n"
    with open(argv[2], "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
