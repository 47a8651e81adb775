#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs the unit
# and integration tests there, inside the private test desktop.
#   scripts/sanitize.sh [ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVOXALY_SANITIZE=ON -DVOXALY_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-asan" -j"$(nproc)"
# Objects kept for the process's lifetime would show as leaks: memory errors only. Any report
# fails the test.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
exec bash "$root/scripts/with-testenv.sh" ctest --test-dir "$root/build-asan" --output-on-failure \
    -L 'unit|integration' "$@"
