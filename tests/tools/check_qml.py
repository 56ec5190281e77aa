#!/usr/bin/env python3
"""Runs qmllint over every QML and JS file below a folder and fails on any warning.

    check_qml.py QMLLINT QML_DIR IMPORT_DIR...

qmllint runs with its default levels (unknown types, failed imports, unknown properties,
unqualified names, bad signal handlers, required properties, ... are warnings) against the
module's generated qmldir and qmltypes in the build tree and Qt's own modules only (--bare).
Three things qmllint 6.4 reports although they work at run time are let through, each by a rule
on the exact name or message it flags (see tolerated()); everything else fails the check.
"""

import json
import pathlib
import re
import subprocess
import sys

ID_DECLARATION = re.compile(r"\bid\s*:\s*([A-Za-z_][A-Za-z0-9_]*)")


def braces(text: str) -> dict:
    """Offsets of each "{" mapped to its "}", skipping strings and comments."""
    pairs, stack, i, n = {}, [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            i = text.find("*/", i + 2)
            i = n if i < 0 else i + 2
            continue
        elif c in "\"'`":
            i += 1
            while i < n and text[i] != c:
                i += 2 if text[i] == "\\" else 1
        elif c == "{":
            stack.append(i)
        elif c == "}" and stack:
            pairs[stack.pop()] = i
        i += 1
    return pairs


def offset(text: str, line_no: int, column: int) -> int:
    lines = text.split("\n")
    if not 1 <= line_no <= len(lines) or column < 1:
        return -1
    return sum(len(l) + 1 for l in lines[: line_no - 1]) + column - 1


def flagged_name(text: str, at: int) -> str:
    """The identifier a warning points at."""
    match = re.compile(r"[A-Za-z_][A-Za-z0-9_]*").match(text, at) if at >= 0 else None
    return match.group(0) if match else ""


def encloses_use(text: str, pairs: dict, name: str, at: int) -> bool:
    """Whether an object of this file declares the id `name` and the use lies inside that object."""
    for declaration in ID_DECLARATION.finditer(text):
        if declaration.group(1) != name:
            continue
        opening = [o for o, c in pairs.items() if o < declaration.start() < c]
        if opening and max(opening) < at < pairs[max(opening)]:
            return True
    return False


ARRAY_METHOD = re.compile(r'^Property "(\w+)" not found on type "QVariantList"$')
ARRAY_METHODS = {
    "at", "concat", "copyWithin", "entries", "every", "fill", "filter", "find", "findIndex",
    "findLast", "findLastIndex", "flat", "flatMap", "forEach", "includes", "indexOf", "join", "keys",
    "lastIndexOf", "map", "pop", "push", "reduce", "reduceRight", "reverse", "shift", "slice",
    "some", "sort", "splice", "toString", "unshift", "values",
}


def tolerated(text: str, pairs: dict, warning: dict) -> str:
    """Why qmllint 6.4 is wrong about this warning, or "" when it stands."""
    array_method = ARRAY_METHOD.match(warning.get("message", ""))
    # A JavaScript array (a literal, or a list property read in a binding) is typed as
    # QVariantList by qmllint 6.4, which then knows none of Array's methods.
    if array_method and array_method.group(1) in ARRAY_METHODS:
        return "Array method on a JavaScript array"
    if warning.get("message") != "Unqualified access":
        return ""
    at = offset(text, warning.get("line", 0), warning.get("column", 0))
    name = flagged_name(text, at)
    # StandardKey (Shortcut.sequence) is exported by QtQuick as a value type holding an enum;
    # qmllint 6.4 does not resolve names of value types.
    if name == "StandardKey":
        return "StandardKey"
    # The id of an enclosing object used inside a Component (Loader.sourceComponent, a delegate
    # wrapped in Component {}): the component is created in the file's context, so the id
    # resolves at run time, but qmllint 6.4 does not look across the Component boundary.
    if name and encloses_use(text, pairs, name, at):
        return "id of an enclosing object inside a Component"
    return ""


def main() -> int:
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    qmllint, qml_dir, import_dirs = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3:]
    files = sorted(str(p) for p in qml_dir.rglob("*") if p.suffix in (".qml", ".js"))
    if not files:
        print(f"check_qml: no QML files below {qml_dir}", file=sys.stderr)
        return 1
    for d in import_dirs:
        if not pathlib.Path(d).is_dir():
            print(f"check_qml: import folder {d} does not exist (is the application library built?)",
                  file=sys.stderr)
            return 1

    # An id inside a Controls part (contentItem, background, indicator) only makes that part
    # built at once instead of on demand, which these small components want anyway: a hint, not
    # a fault, so it is reported without failing the check.
    command = [qmllint, "--bare", "--deferred-property-id", "info", "--json", "-"]
    for d in import_dirs:
        command += ["-I", d]
    run = subprocess.run(command + files, capture_output=True, text=True)
    try:
        report = json.loads(run.stdout)
    except json.JSONDecodeError:
        print(f"check_qml: qmllint gave no report (exit {run.returncode})\n{run.stdout}{run.stderr}",
              file=sys.stderr)
        return 1

    failures, let_through, infos = [], {}, 0
    for entry in report.get("files", []):
        path = entry["filename"]
        text = pathlib.Path(path).read_text(encoding="utf-8")
        lines = text.split("\n")
        pairs = braces(text)
        if not entry.get("success", True) and not entry.get("warnings"):
            failures.append(f"{path}: qmllint could not process the file")
        for w in entry.get("warnings", []):
            if w.get("type") == "info":
                infos += 1
                continue
            reason = tolerated(text, pairs, w)
            if reason:
                let_through[reason] = let_through.get(reason, 0) + 1
                continue
            where = f"{path}:{w.get('line', 0)}:{w.get('column', 0)}"
            source = lines[w["line"] - 1].strip() if 1 <= w.get("line", 0) <= len(lines) else ""
            failures.append(f"{where}: {w.get('type')}: {w.get('message')}\n    {source}")

    for reason, count in sorted(let_through.items()):
        print(f"check_qml: let through {count} x qmllint 6.4 false positive: {reason}")
    if failures:
        print("\n".join(failures))
        print(f"check_qml: {len(failures)} warning(s) in {len(files)} files ({infos} infos not shown)")
        return 1
    print(f"check_qml: {len(files)} files clean ({infos} infos not shown)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
