#!/usr/bin/env bash
# Writes docs/main-window.png: the main window on the demonstration base of a fresh local
# server, grabbed offscreen by its test.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset dev >/dev/null
cmake --build --preset dev --target ardela_tests_ui
QT_QPA_PLATFORM=offscreen ARDELA_CAPTURE="$PWD/docs/main-window.png" ./build/dev/tests/ardela_tests_ui \
  --gtest_filter='EcranArDeLaTest.TheDemonstrationBaseOpensOnTheHomeScreen*' >/dev/null 2>&1
echo "docs/main-window.png"
