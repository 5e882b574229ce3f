#!/usr/bin/env bash
# Writes docs/main-window.png: the receipts screen of the main window with three entries typed
# into it, on the demonstration base of a fresh local server, grabbed by its test under Xvfb
# (offscreen when no X server can be started).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset dev >/dev/null
cmake --build --preset dev --target ardela_tests_ui
run() {
  ARDELA_CAPTURE="$PWD/docs/main-window.png" ./build/dev/tests/ardela_tests_ui \
    --gtest_filter='RecetteDepenseTest.ScreenThreeOpensFromTheMenuAndSavesATypedReceipt' >/dev/null 2>&1
}
if command -v xvfb-run >/dev/null 2>&1; then
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" bash -c "$(declare -f run); run"
else
  QT_QPA_PLATFORM=offscreen run
fi
echo "docs/main-window.png"
