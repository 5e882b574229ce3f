# Sourced by the configure tests: a scratch copy of the project's sources, removed at exit, with
# `inject FILE LINE` to add a file to it and `configure` to run its configure step.
# Expects `project` and `generator` to be set.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$project/CMakeLists.txt" "$project/cmake" "$project/src" "$scratch/"

inject() { # FILE LINE
    mkdir -p "$(dirname "$scratch/$1")"
    printf '%s\n' "$2" >"$scratch/$1"
}

configure() { # prints the log with every run of blanks made one space, as CMake wraps messages
    local status=0
    cmake -S "$scratch" -B "$scratch/build" -G "$generator" -DARDELA_BUILD_TESTS=OFF \
        -DARDELA_BUILD_BENCH=OFF -DARDELA_BUILD_FUZZ=OFF >"$scratch/log" 2>&1 || status=$?
    tr -s ' \n' '  ' <"$scratch/log"
    return $status
}
