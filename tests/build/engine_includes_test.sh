#!/usr/bin/env bash
# Configures a scratch copy of the project: the configure step accepts the tree as it is with
# includes that go down the engine folders, and rejects each include of a higher folder or of Qt,
# naming the file and the include.
# Usage: engine_includes_test.sh PROJECT_DIR GENERATOR
set -euo pipefail
project=$1
generator=$2
# shellcheck source=scratch_project.sh
source "$(dirname "$0")/scratch_project.sh"

inject src/server/services/down.h '#include "support/backup.h"'
inject src/session/base/down.h '#include "../../foundation/core/money.h"'
inject src/foundation/core/commented.h '// #include "data/sql/query.h"'
if ! configure >/dev/null; then
    echo "FAIL: the tree with includes down the engine folders was rejected:"
    cat "$scratch/log"
    exit 1
fi

rejected=(
    src/foundation/core/upward.h '#include "data/sql/query.h"'
    'src/foundation/core/upward.h includes "data/sql/query.h", a folder above foundation'
    src/data/sql/upward.h '#include "../../session/open_base.h"'
    'src/data/sql/upward.h includes "../../session/open_base.h", a folder above data'
    src/support/upward.cpp '#include "server/handlers.h"'
    'src/support/upward.cpp includes "server/handlers.h", a folder above support'
    src/server/upward.h '#include "ui/widgets/grid.h"'
    'src/server/upward.h includes "ui/widgets/grid.h", a folder above server'
    src/data/sql/qt.cpp '#include <QString>'
    'src/data/sql/qt.cpp includes <QString>: an engine folder never includes Qt'
    src/server/qt.h '  #  include <QtCore/QObject>'
    'src/server/qt.h includes <QtCore/QObject>: an engine folder never includes Qt'
)
for ((i = 0; i < ${#rejected[@]}; i += 3)); do
    inject "${rejected[i]}" "${rejected[i + 1]}"
done
if log=$(configure); then
    echo "FAIL: the tree with upward and Qt includes was accepted"
    exit 1
fi
failures=0
for ((i = 0; i < ${#rejected[@]}; i += 3)); do
    if [[ "$log" != *"${rejected[i + 2]}"* ]]; then
        echo "FAIL: no error: ${rejected[i + 2]}"
        failures=$((failures + 1))
    fi
done
errors=$(grep -c '^CMake Error' "$scratch/log" || true)
if [ "$errors" -ne $((${#rejected[@]} / 3)) ]; then
    echo "FAIL: $errors errors for $((${#rejected[@]} / 3)) bad includes"
    failures=$((failures + 1))
fi
if [ "$failures" -ne 0 ]; then
    cat "$scratch/log"
    exit 1
fi
