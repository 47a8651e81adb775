# Shared by the development service's test scripts: a temporary folder, the server's process,
# and the check counters. Source it after setting SCRIPT_USAGE.

set -u

BIN=${1:?usage: $SCRIPT_USAGE path/to/voxaly-devserver}
BIN=$(realpath "$BIN")
WORK=$(mktemp -d)
DATA="$WORK/data"
SERVER_PID=""
FAILURES=0
CHECKS=0

cleanup() {
    if [[ -n "$SERVER_PID" ]]; then
        kill "$SERVER_PID" 2>/dev/null
        wait "$SERVER_PID" 2>/dev/null
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

pass() { CHECKS=$((CHECKS + 1)); }
fail() {
    CHECKS=$((CHECKS + 1))
    FAILURES=$((FAILURES + 1))
    echo "FAIL: $*" >&2
}
