#!/usr/bin/env python3
"""Fails when a document names a logging category the program does not declare.

    check_log_categories.py SOURCE_ROOT [EXTRA_DOCUMENT...]

The documents are SOURCE_ROOT's README.md and docs/*.md, and any given after the root. A name is
"orvelle." followed by dotted words, as in `orvelle.audio` or a rule such as
`orvelle.audio.debug=true` (a trailing level is the rule's, not the category's) or
`orvelle.media_session.*`, which must match at least one category. The categories are the names
given to Q_LOGGING_CATEGORY (or a QLoggingCategory constructed from a literal) in the C++ below
app/, platform/ and host/.
"""

import fnmatch
import pathlib
import re
import sys

CODE_FOLDERS = ("app", "platform", "host")
DECLARATION = re.compile(
    r'\bQ_LOGGING_CATEGORY\s*\(\s*\w+\s*,\s*"([^"]+)"'
    r'|\bQLoggingCategory\s+\w+\s*[({]\s*"([^"]+)"')
# Not preceded by a word, dot, slash or dash, so file names such as net.quillmark.orvelle.desktop
# or paths ending in orvelle.json are not taken for categories.
MENTION = re.compile(r"(?<![\w./-])orvelle(?:\.[A-Za-z0-9_*]+)+")
LEVELS = ("debug", "info", "warning", "critical")


def declared(root: pathlib.Path) -> set:
    names = set()
    for folder in CODE_FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            for match in DECLARATION.finditer(path.read_text(encoding="utf-8", errors="replace")):
                names.add(match.group(1) or match.group(2))
    return names


def known(name: str, categories: set) -> bool:
    if "*" in name:
        return any(fnmatch.fnmatchcase(c, name) for c in categories)
    return name in categories


def exists(mention: str, categories: set) -> bool:
    if known(mention, categories):
        return True
    base, _, level = mention.rpartition(".")
    return level in LEVELS and known(base, categories)


def main() -> int:
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = pathlib.Path(sys.argv[1])
    categories = declared(root)
    if not categories:
        # Without this the check would pass on every document once the declarations moved.
        print(f"check_log_categories: no logging categories declared below {root}", file=sys.stderr)
        return 2
    documents = [root / "README.md", *sorted((root / "docs").glob("*.md"))]
    documents += [pathlib.Path(p) for p in sys.argv[2:]]

    unknown, mentions = [], 0
    for document in documents:
        if not document.is_file():
            print(f"check_log_categories: {document} does not exist", file=sys.stderr)
            return 2
        for number, line in enumerate(document.read_text(encoding="utf-8").split("\n"), 1):
            for match in MENTION.finditer(line):
                mentions += 1
                if not exists(match.group(0), categories):
                    unknown.append(f"{document}:{number}: unknown logging category {match.group(0)}")

    if unknown:
        print("\n".join(unknown))
        print(f"check_log_categories: {len(unknown)} unknown; declared are " + ", ".join(sorted(categories)))
        return 1
    print(f"check_log_categories: {mentions} mention(s) in {len(documents)} document(s), "
          f"all among {len(categories)} declared categories")
    return 0


if __name__ == "__main__":
    sys.exit(main())
