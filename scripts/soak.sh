#!/usr/bin/env bash
# Runs the test suite N times, as CI runs it, while every core is also kept busy by another
# process, and prints per test how often it failed: a test that fails only now and then, or
# only on a loaded machine, shows here. Each run's log is kept in build/soak/.
#   scripts/soak.sh N [ctest arguments, e.g. -L ui]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:?usage: scripts/soak.sh N [ctest arguments]}
shift
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
logs="$root/build/soak"
rm -rf "$logs"
mkdir -p "$logs"

load=()
stop_load() { [ ${#load[@]} -eq 0 ] || kill "${load[@]}" 2>/dev/null || true; }
trap stop_load EXIT
trap 'stop_load; exit 130' INT TERM
for _ in $(seq "$(nproc)"); do
    yes >/dev/null &
    load+=($!)
done

mapfile -t tests < <(ctest --test-dir "$root/build" -N "$@" | sed -n 's/^ *Test *#[0-9]*: *//p')
declare -A failed
for t in "${tests[@]}"; do failed[$t]=0; done
for run in $(seq "$runs"); do
    start=$SECONDS
    ctest --test-dir "$root/build" --output-on-failure -j "${VOXALY_TEST_JOBS:-$(nproc)}" "$@" \
        >"$logs/run-$run.log" 2>&1 || true
    # ctest lists each failed test as "<number> - <name> (<why>)" after "The following tests FAILED:".
    mapfile -t bad < <(sed -n '/The following tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' \
        "$logs/run-$run.log")
    for t in "${bad[@]}"; do failed[$t]=$((${failed[$t]:-0} + 1)); done
    echo "run $run of $runs: ${#bad[@]} failed in $((SECONDS - start)) s${bad:+: ${bad[*]}}"
done

echo
echo "failures per test, out of $runs runs under load:"
total=0
for t in "${tests[@]}"; do
    printf '  %-40s %d\n' "$t" "${failed[$t]}"
    total=$((total + failed[$t]))
done
echo "$total failures in all"
[ "$total" -eq 0 ]
