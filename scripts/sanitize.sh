#!/usr/bin/env bash
# Builds the library and the unit and integration tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs those tests there, each in a private test
# desktop of its own.
#   scripts/sanitize.sh [--build-only | --test-only] [ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=all
case "${1:-}" in
--build-only | --test-only) mode=${1#--}; shift ;;
esac
if [ "$mode" != test-only ]; then
    # -O1, as the sanitizers' own guide advises: fast enough to run, quicker to build than -O2,
    # and reports keep their file and line.
    cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DVOXALY_SANITIZE=ON -DVOXALY_BUILD_BENCH=OFF >/dev/null
    cmake --build "$root/build-asan" -j"$(nproc)" --target tests_unit tests_integration
fi
[ "$mode" != build-only ] || exit 0
# Objects kept for the process's lifetime would show as leaks: memory errors only. Any report
# fails the test.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
exec bash "$root/scripts/run-ctest.sh" "$root/build-asan" -L 'unit|integration' "$@"
