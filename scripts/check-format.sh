#!/usr/bin/env bash
# Checks that every C++ source git tracks is formatted as .clang-format says (clang-format
# --dry-run --Werror, the working tree's contents). Lists each file that is not, with its first
# unformatted line, and the command that formats them; exits 1 then.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || {
    echo "check-format: clang-format is not installed (Debian package clang-format)" >&2
    exit 1
}
if ! command -v git >/dev/null || ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "check-format: skipped, not a git checkout (the check covers the files git tracks)"
    exit 0
fi

mapfile -d '' sources < <(git ls-files -z -- '*.cpp' '*.h')
# One run over all of them: a file deleted in the working tree but not yet in the index is left
# out, as the commit that deletes it would leave it.
existing=()
for source in "${sources[@]}"; do
    [ -e "$source" ] && existing+=("$source")
done
# With no file named, clang-format would read its standard input.
[ ${#existing[@]} -gt 0 ] || exit 0
if report=$(clang-format --dry-run --Werror "${existing[@]}" 2>&1); then
    echo "Formatting: all ${#existing[@]} C++ sources as .clang-format says"
    exit 0
fi
# Each finding is "file:line:column: error: ...", the line, a caret; the first per file is shown.
awk -F: '/-Wclang-format-violations/ && !seen[$1]++ { print; getline; print }' <<<"$report" >&2
mapfile -t unformatted < <(awk -F: '/-Wclang-format-violations/ { print $1 }' <<<"$report" | sort -u)
if [ ${#unformatted[@]} -eq 0 ]; then
    head -n 20 <<<"$report" >&2
    echo "check-format: clang-format failed (the start of its output is above)" >&2
    exit 1
fi
echo "check-format: ${#unformatted[@]} of ${#existing[@]} C++ sources are not formatted as" \
    ".clang-format says ($(clang-format --version)); format them with:" >&2
echo "  clang-format -i ${unformatted[*]}" >&2
exit 1
