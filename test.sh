#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds the program and the fuzzers (clang,
# sanitizers), gives each fuzzer a short run, runs clang-tidy, then runs every test: the test
# summary stays the last lines of the output. Each step but the last says how long it took.
#
# clang-tidy reads the C++ files that differ from the last landed commit (the merge-base with
# origin/main, or HEAD without one): on a clean clone, none. ARDELA_TIDY=all makes it read every
# file, as .ci/run does.
set -euo pipefail
cd "$(dirname "$0")"

step() { # NAME COMMAND...
    local name=$1 start=$SECONDS
    shift
    "$@"
    echo "test.sh: $name took $((SECONDS - start)) s"
}

tidy() {
    local log=build/dev/clang-tidy.log base
    if [ "${ARDELA_TIDY:-changed}" = all ]; then
        set -- --tidy-all
    else
        base=$(git merge-base HEAD origin/main 2>/dev/null || git rev-parse HEAD)
        set -- --tidy "$base"
    fi
    if ! ./scripts/check-format.sh "$@" >"$log" 2>&1; then
        grep -E "error:|warning:" "$log" || tail -50 "$log"
        echo "test.sh: clang-tidy found faults (whole output in $log)"
        exit 1
    fi
    tail -1 "$log"
}

step "installing the dependencies" ./scripts/install-deps.sh
step "the formatting check" ./scripts/check-format.sh
cmake --preset dev >/dev/null
step "the build" cmake --build --preset dev
cmake --preset fuzz >/dev/null
step "the fuzz build" cmake --build --preset fuzz
step "the fuzz runs" ctest --preset fuzz -j "$(nproc)"
step "clang-tidy" tidy
export QT_QPA_PLATFORM=offscreen
ctest --preset dev -j "$(nproc)"
