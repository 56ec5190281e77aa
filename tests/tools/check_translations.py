#!/usr/bin/env python3
"""Fails when a translation is out of step with the code.

    check_translations.py LUPDATE SOURCE_LIST INCLUDE_DIR TS_FILE... [-- LUPDATE_OPTION...]

Runs lupdate, as the update_translations target does, over copies of the .ts files and compares
each copy with the committed file: a text the code has and the file lacks, a text the file keeps
that the code no longer has, a translation left unfinished or empty (every plural form counts),
and a translation whose place markers (%1, %n, ...) differ from its source's all fail the check.
The committed files stay untouched.
"""

import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

MARKER = re.compile(r"%(?:\d+|n|L\d+)")


def messages(path: pathlib.Path) -> dict:
    """(context, source, comment) -> (type attribute, [translation texts], numerus)."""
    out = {}
    root = ET.parse(path).getroot()
    for context in root.findall("context"):
        name = context.findtext("name", "")
        for message in context.findall("message"):
            key = (name, message.findtext("source", ""), message.findtext("comment", ""))
            translation = message.find("translation")
            if translation is None:
                out[key] = ("unfinished", [], False)
                continue
            forms = translation.findall("numerusform")
            numerus = message.get("numerus") == "yes"
            texts = [f.text or "" for f in forms] if numerus else [translation.text or ""]
            out[key] = (translation.get("type", ""), texts, numerus)
    return out


def describe(key) -> str:
    context, source, comment = key
    text = source if len(source) <= 70 else source[:67] + "..."
    return f"{context}: {text!r}" + (f" ({comment})" if comment else "")


def check(committed: pathlib.Path, updated: pathlib.Path) -> list:
    problems = []
    have, want = messages(committed), messages(updated)
    for key in want.keys() - have.keys():
        problems.append(f"missing from {committed.name}: {describe(key)}")
    for key in have.keys() - want.keys():
        problems.append(f"{committed.name} keeps a text the code no longer has: {describe(key)}")
    for key, (kind, texts, numerus) in have.items():
        if key not in want:
            continue
        if kind in ("unfinished", "obsolete", "vanished") or not texts or any(not t.strip() for t in texts):
            problems.append(f"unfinished in {committed.name}: {describe(key)}")
            continue
        source = key[1]
        expected = sorted(set(MARKER.findall(source)))
        for text in texts:
            found = sorted(set(MARKER.findall(text)))
            # A plural form may leave out %n ("one song" for the singular), nothing else.
            if found != expected and not (numerus and sorted(set(expected) - {"%n"}) == found):
                problems.append(f"{committed.name}: place markers {found} where the source has "
                                f"{expected}: {describe(key)}")
    language = ET.parse(committed).getroot().get("language", "")
    suffix = committed.stem.split("_", 1)[-1]
    if not language.startswith(suffix):
        problems.append(f"{committed.name} declares language {language!r}")
    return problems


def main(argv: list) -> int:
    options = []
    if "--" in argv:
        at = argv.index("--")
        argv, options = argv[:at], argv[at + 1:]
    if len(argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    lupdate, source_list, include_dir = argv[1], argv[2], argv[3]
    ts_files = [pathlib.Path(p) for p in argv[4:]]
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        copies = []
        for ts in ts_files:
            if not ts.is_file():
                problems.append(f"no translation file {ts}")
                continue
            copy = pathlib.Path(tmp) / ts.name
            shutil.copyfile(ts, copy)
            copies.append((ts, copy))
        if copies:
            run = subprocess.run([lupdate, f"@{source_list}", f"-I{include_dir}", *options, "-ts",
                                  *[str(c) for _, c in copies]],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                print(run.stdout, run.stderr, file=sys.stderr)
                print(f"lupdate failed ({run.returncode})", file=sys.stderr)
                return 1
            for ts, copy in copies:
                problems += check(ts, copy)
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"{len(problems)} translation problem(s); after translating, "
              "`cmake --build <build dir> --target update_translations` writes the texts "
              "the code has into the .ts files", file=sys.stderr)
        return 1
    print(f"translations: {len(ts_files)} file(s) match the code and are complete")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
