#!/usr/bin/env bash
# Configures and builds everything into build/.
#   scripts/build.sh [cmake configure options, e.g. -DVOXALY_BUILD_BENCH=OFF]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$root/build" -j"$(nproc)"
