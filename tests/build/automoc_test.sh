#!/usr/bin/env bash
# Builds a scratch Qt program whose sources are globbed, then adds a header with a Q_OBJECT class
# and a source that uses it: the incremental build must run moc on the new header, or the link
# misses the class's meta-object. moc reruns anyway when a file it read changes, so only new
# files show the fault.
# Usage: automoc_test.sh PROJECT_DIR GENERATOR
set -euo pipefail
project=$1
generator=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/src"

cat >"$scratch/src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(automoc_probe LANGUAGES CXX)
find_package(Qt6 REQUIRED COMPONENTS Core)
include("$project/cmake/ArdelaTargets.cmake")
file(GLOB sources CONFIGURE_DEPENDS "\${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "\${CMAKE_CURRENT_SOURCE_DIR}/*.h")
add_executable(probe \${sources})
target_link_libraries(probe PRIVATE Qt6::Core)
ardela_automoc(probe)
CMAKE

qobject_header() { # CLASS
    printf '#pragma once\n#include <QObject>\nclass %s : public QObject {\n    Q_OBJECT\nsignals:\n    void Changed();\n};\n' "$1"
}
qobject_header First >"$scratch/src/first.h"
printf '#include "first.h"\nint main()\n{\n    First first;\n}\n' >"$scratch/src/main.cpp"

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
build() {
    if ! cmake --build "$scratch/build" >"$scratch/log" 2>&1; then
        echo "FAIL: $1"
        cat "$scratch/log"
        exit 1
    fi
}
cmake -S "$scratch/src" -B "$scratch/build" -G "$generator" "${launcher[@]}" >/dev/null
build "the first build"

qobject_header Second >"$scratch/src/second.h"
printf '#include "second.h"\nvoid UseSecond()\n{\n    Second second;\n}\n' >"$scratch/src/second.cpp"
build "the incremental build after second.h and second.cpp were added"
