#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of it with the tree's
# .clang-format; lists the files and how to fix them.
#   check_format.sh SOURCE_DIR [CLANG_FORMAT]
set -euo pipefail
SOURCE_DIR="$1"
CLANG_FORMAT="${2:-clang-format}"
cd "$SOURCE_DIR"
command -v "$CLANG_FORMAT" >/dev/null || { echo "check_format: $CLANG_FORMAT not found (scripts/bootstrap installs it)" >&2; exit 1; }
[ -f .clang-format ] || { echo "check_format: no .clang-format in $SOURCE_DIR" >&2; exit 1; }

# Tracked files and new ones not yet added; the build folders are ignored by git.
files=()
while IFS= read -r -d '' f; do
  [ -f "$f" ] && files+=("$f")
done < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')
[ ${#files[@]} -gt 0 ] || { echo "check_format: no C++ files found (not a git checkout?)" >&2; exit 1; }

status=0
out="$("$CLANG_FORMAT" --style=file --dry-run -Werror "${files[@]}" 2>&1)" || status=$?
if [ "$status" -ne 0 ]; then
  bad="$(printf '%s\n' "$out" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort | uniq -c)"
  if [ -z "$bad" ]; then
    printf '%s\n' "$out" >&2
  else
    echo "check_format: these files are not formatted (places per file):"
    printf '%s\n' "$bad"
    echo "check_format: fix with: $CLANG_FORMAT -i <file>..."
  fi
  exit 1
fi
echo "check_format: ${#files[@]} files formatted"
