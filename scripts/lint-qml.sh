#!/usr/bin/env bash
# Lints the QML modules (the all_qmllint target) and fails on any warning: qmllint 6.4 leaves
# some of its warnings out of its exit status.
#   scripts/lint-qml.sh [build folder, default build/]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
cmake --build "$build" --target all_qmllint >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || grep -qiE '^Warning|warning:' "$log"; then
    cat "$log" >&2
    echo "QML lint failed." >&2
    exit 1
fi
echo "QML lint: no warnings."
