#!/usr/bin/env bash
# Checks that every C++ source of the repository is formatted as .clang-format says, with
# Debian 12's clang-format 14 (another release formats some lines differently). Prints each
# file that differs and the command that formats it.
#
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    format the files in place
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

formatter=clang-format-14
command -v "$formatter" >/dev/null || {
    echo "check-format: $formatter is missing (scripts/install-deps.sh checks installs it)" >&2
    exit 1
}
# Files not yet added count too: they are about to be.
mapfile -t listed < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
# Files deleted but not yet committed are gone.
files=()
for file in "${listed[@]}"; do
    [[ -f $file ]] && files+=("$file")
done
if [[ ${1:-} == --fix ]]; then
    "$formatter" -i "${files[@]}"
    exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! "$formatter" --dry-run --Werror "${files[@]}" 2>"$report"; then
    grep -o '^[^:]*\.\(cpp\|h\):' "$report" | sort -u | sed 's/:$//; s/^/  not formatted: /' >&2
    echo "check-format: scripts/check-format.sh --fix formats them" >&2
    exit 1
fi
echo "check-format: ${#files[@]} sources formatted as .clang-format says"
