#!/usr/bin/env python3
"""Fails when a Text or Label in the QML tree could render what it shows as markup.

    check_plain_text.py QML_DIR
    check_plain_text.py --self-test

Titles, names, messages and the other texts that come from the server or from files reach the
interface through these two types, whose default format (AutoText) turns anything that looks like
HTML into rich text: an <img> fetched from any host, a <font size=100> filling the window. The rule
is therefore on the types, not on guesses about where a text comes from: every Text and Label
element (also qualified, such as Controls.Label) declares textFormat itself, and that format is
Text.PlainText. Another format (RichText, StyledText, MarkdownText, AutoText) passes only for an
element named in ALLOWED below with the reason it shows markup of the program's own.
"""

import pathlib
import re
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from check_qml import braces  # noqa: E402  (the same brace matcher as the lint check)

TEXT_TYPES = {"Text", "Label"}
PLAIN = "Text.PlainText"

# (file relative to the QML folder, element id) -> why this element may show markup.
ALLOWED: dict = {}

TYPE_BEFORE_BRACE = re.compile(r"([A-Za-z_][A-Za-z0-9_.]*)\s*$")
PROPERTY = re.compile(r"^\s*(textFormat|id)\s*:\s*([A-Za-z_][A-Za-z0-9_.]*)", re.MULTILINE)


def masked(text: str) -> str:
    """The text with comments and the insides of strings blanked (offsets and lines kept)."""
    out, i, n = list(text), 0, len(text)

    def blank(start: int, end: int) -> None:
        for k in range(start, min(end, n)):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            blank(i, end)
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            blank(i, end)
            i = end
        elif text[i] in "\"'`":
            quote, j = text[i], i + 1
            while j < n and text[j] != quote:
                j += 2 if text[j] == "\\" else 1
            blank(i + 1, j)
            i = j + 1
        else:
            i += 1
    return "".join(out)


def own_text(body: str, body_start: int, pairs: dict) -> str:
    """The element's body without the bodies of the objects and blocks nested in it."""
    out, i, end = [], body_start, body_start + len(body)
    nested = sorted((o, c) for o, c in pairs.items() if body_start <= o < end)
    for o, c in nested:
        if o < i:
            continue
        out.append(body[i - body_start:o - body_start])
        i = c + 1
    out.append(body[i - body_start:])
    return "".join(out)


def problems(qml: str, relative: str) -> list:
    found = []
    text = masked(qml)
    pairs = braces(text)
    for open_at, close_at in sorted(pairs.items()):
        match = TYPE_BEFORE_BRACE.search(text, 0, open_at)
        if not match:
            continue
        type_name = match.group(1).split(".")[-1]
        if type_name not in TEXT_TYPES:
            continue
        # "on"-handlers, functions and the like have "(" or ":" right before the name's "{" only when
        # they are not object declarations; a type name is followed by "{" directly.
        body_start = open_at + 1
        own = own_text(text[body_start:close_at], body_start, pairs)
        props = {name: value for name, value in PROPERTY.findall(own)}
        line = text.count("\n", 0, open_at) + 1
        where = f"{relative}:{line}: {match.group(1)}" + (f" (id {props['id']})" if "id" in props else "")
        fmt = props.get("textFormat")
        if fmt is None:
            found.append(f"{where} declares no textFormat (outside text would be read as markup)")
        elif fmt != PLAIN and (relative, props.get("id")) not in ALLOWED:
            found.append(f"{where} uses {fmt}; only {PLAIN} unless allowed with a reason")
    return found


def check_tree(qml_dir: pathlib.Path) -> list:
    found = []
    for path in sorted(qml_dir.rglob("*.qml")):
        found += problems(path.read_text(encoding="utf-8"), path.relative_to(qml_dir).as_posix())
    return found


SAMPLES = [
    # (QML, number of problems the rule must report)
    ("Item { Text { text: model.title } }", 1),
    ("Item { Label { text: x; textFormat: Text.RichText } }", 1),
    ("Item { Controls.Label { text: x; textFormat: Text.AutoText } }", 1),
    ("Item { Text { text: x\n textFormat: Text.StyledText } }", 1),
    ("Item { Text {\n text: x\n textFormat: Text.PlainText\n } }", 0),
    # A format inside a nested object does not count for the outer element.
    ("Text { text: x\n Rectangle { Text { textFormat: Text.PlainText } } }", 1),
    ("Text { text: x\n // textFormat: Text.PlainText\n }", 1),
    ("Item { function f() { if (a) { return 1 } }\n Text { textFormat: Text.PlainText } }", 0),
    ('Item { property string s: "Text { }"\n Rectangle { } }', 0),
    # A "//" inside a string is no comment: the element after it is still seen.
    ('Item { property string u: "https://x"\n Text { text: u } }', 1),
]


def self_test() -> int:
    failures = 0
    for qml, expected in SAMPLES:
        got = problems(qml, "sample.qml")
        if len(got) != expected:
            print(f"self-test: {qml!r}: expected {expected} problem(s), got {got}")
            failures += 1
    with tempfile.TemporaryDirectory() as tmp:
        (pathlib.Path(tmp) / "A.qml").write_text("Item { Label { text: t } }", encoding="utf-8")
        if len(check_tree(pathlib.Path(tmp))) != 1:
            print("self-test: a file in the tree was not checked")
            failures += 1
    return 1 if failures else 0


def main() -> int:
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    qml_dir = pathlib.Path(sys.argv[1])
    if not qml_dir.is_dir():
        print(f"not a folder: {qml_dir}")
        return 2
    found = check_tree(qml_dir)
    for problem in found:
        print(problem)
    if not any(qml_dir.rglob("*.qml")):
        print(f"no QML files below {qml_dir}")
        return 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
