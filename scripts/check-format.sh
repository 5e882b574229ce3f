#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted as .clang-format says and lists those that are
# not. With --tidy, also runs clang-tidy (.clang-tidy) over the C++ files changed since REVISION
# (default HEAD: the changes not committed yet), with the compile commands of the dev build;
# with --tidy-all, over every source of the dev build (test.sh does this once the build is done).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: scripts/check-format.sh [--tidy [REVISION] | --tidy-all]" >&2
    exit 2
}
tidy=false
base=HEAD
tidyAll=false
if [ $# -gt 0 ]; then
    if [ "$1" = --tidy-all ] && [ $# -eq 1 ]; then
        tidyAll=true
    elif [ "$1" != --tidy ] || [ $# -gt 2 ]; then
        usage
    fi
    tidy=true
    base=${2:-HEAD}
fi

for tool in clang-format $($tidy && echo clang-tidy run-clang-tidy); do
    if ! command -v "$tool" >/dev/null; then
        echo "check-format: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done

# One clang-format per batch of files; a file it rejects is printed by name.
# shellcheck disable=SC2016 # the inner shell expands its own arguments
mapfile -t unformatted < <(git ls-files -z -- '*.h' '*.cpp' | xargs -0 -r -n 20 -P "$(nproc)" sh -c '
    for f; do clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh | sort)
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "check-format: these files are not formatted as .clang-format says (clang-format -i FILE):"
    printf '  %s\n' "${unformatted[@]}"
    exit 1
fi

if ! $tidy; then
    exit 0
fi
if $tidyAll; then
    cmake --preset dev >/dev/null
    run-clang-tidy -p build/dev -quiet -j "$(nproc)" "$(pwd)/(src|tests|bench)/"
    exit 0
fi
# The sources changed or added since the base; a changed header brings the source beside it.
changed=()
while IFS= read -r f; do
    case "$f" in
    *.h) f=${f%.h}.cpp ;;
    esac
    if [ -f "$f" ] && [[ " ${changed[*]} " != *" $f "* ]]; then
        changed+=("$f")
    fi
done < <(git diff --name-only --diff-filter=d "$base" -- '*.h' '*.cpp'
         git ls-files --others --exclude-standard -- '*.h' '*.cpp')
if [ ${#changed[@]} -eq 0 ]; then
    echo "check-format: no C++ file changed since $base"
    exit 0
fi
cmake --preset dev >/dev/null
# run-clang-tidy takes regular expressions: each file's path, dots escaped, anchored at its end.
patterns=()
for f in "${changed[@]}"; do
    patterns+=("$(pwd)/${f//./\\.}\$")
done
run-clang-tidy -p build/dev -quiet -j "$(nproc)" "${patterns[@]}"
