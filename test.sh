#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds the program and the fuzzers (clang,
# sanitizers), gives each fuzzer a short run, runs clang-tidy, then runs every test: the test
# summary stays the last lines of the output.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/check-format.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz -j "$(nproc)"
tidyLog=build/dev/clang-tidy.log
if ! ./scripts/check-format.sh --tidy-all >"$tidyLog" 2>&1; then
    grep -E "error:|warning:" "$tidyLog" || tail -50 "$tidyLog"
    echo "test.sh: clang-tidy found faults (whole output in $tidyLog)"
    exit 1
fi
export QT_QPA_PLATFORM=offscreen
ctest --preset dev -j "$(nproc)"
