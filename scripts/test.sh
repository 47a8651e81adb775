#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test inside the private test desktop.
#   scripts/test.sh [ctest arguments, e.g. -L unit or -R tst_navigator]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
exec bash "$root/scripts/with-testenv.sh" ctest --test-dir "$root/build" --output-on-failure "$@"
