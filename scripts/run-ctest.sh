#!/usr/bin/env bash
# Runs ctest in a build directory. When a test fails, ends with the lines that say where, since a
# long failing test's output can be cut short by whoever reads the log.
#   scripts/run-ctest.sh BUILD_DIR [ctest arguments]
set -uo pipefail
build=$1
shift
ctest --test-dir "$build" --output-on-failure -j "${VOXALY_TEST_JOBS:-$(nproc)}" "$@"
status=$?
if [ $status -ne 0 ] && [ -f "$build/Testing/Temporary/LastTest.log" ]; then
    echo
    echo "Where the failing tests failed:"
    grep -a -E -A3 '^(FAIL!|QFATAL|XPASS)|Received signal|ERROR: AddressSanitizer|runtime error:|Segmentation fault|Aborted|Timeout|Exception:' \
        "$build/Testing/Temporary/LastTest.log" | cut -c1-400 | head -120
fi
exit $status
