#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, each in a private test desktop of its
# own, several at a time.
#   scripts/test.sh [ctest arguments, e.g. -L unit or -R tst_navigator]
# VOXALY_TEST_JOBS sets how many tests run at once (default: the number of cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
exec bash "$root/scripts/run-ctest.sh" "$root/build" "$@"
