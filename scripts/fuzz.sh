#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for SECONDS (default 600).
#   bash scripts/fuzz.sh [SECONDS] [TARGET...] [--cpus LIST]
#   bash scripts/fuzz.sh TARGET SECONDS
# Without targets every one runs. With --cpus (e.g. --cpus 4,5,6,7) the targets run side by
# side, each pinned to one of those processors, each writing build-fuzz/TARGET.log; otherwise
# one after the other. Crashes and sanitizer reports stop a target's run; the input that caused
# one is left in build-fuzz/. Each target starts from its seeds (fuzz/seeds/TARGET) and what
# earlier runs found (build-fuzz/corpus/TARGET), with fuzz/dictionaries/TARGET.dict if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
all=(fuzz_markdown_view fuzz_table_reader fuzz_service_records fuzz_sign_in_callback fuzz_remote_message
    fuzz_preferences fuzz_backup_archive)
seconds=600
targets=()
cpus=()
while [ $# -gt 0 ]; do
    case $1 in
    --cpus) IFS=, read -r -a cpus <<<"$2"; shift 2 ;;
    *[!0-9]*) targets+=("$1"); shift ;;
    *) seconds=$1; shift ;;
    esac
done
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
if [ ${#cpus[@]} -gt 0 ] && [ ${#cpus[@]} -lt ${#targets[@]} ]; then
    echo "--cpus names ${#cpus[@]} processors for ${#targets[@]} targets" >&2
    exit 2
fi
if ! command -v clang++ >/dev/null; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get install -y --no-install-recommends clang libclang-rt-dev
fi
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target "${targets[@]}"

run() {
    local target=$1
    local corpus=corpus/$target
    local options=(-max_total_time="$seconds" -max_len=65536 -print_final_stats=1)
    [ -f "fuzz/dictionaries/$target.dict" ] && options+=(-dict="../fuzz/dictionaries/$target.dict")
    mkdir -p "build-fuzz/$corpus"
    (cd build-fuzz && ./"$target" "${options[@]}" "$corpus" "../fuzz/seeds/$target")
}

if [ ${#cpus[@]} -eq 0 ]; then
    for target in "${targets[@]}"; do
        echo "== $target for ${seconds}s"
        run "$target"
    done
    exit 0
fi
pids=()
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    echo "== $target for ${seconds}s on processor ${cpus[$i]}, log in build-fuzz/$target.log"
    taskset -c "${cpus[$i]}" bash -c "$(declare -f run); seconds=$seconds; run $target" \
        >"build-fuzz/$target.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
        echo "${targets[$i]}: $(grep -E '^#[0-9]+[[:space:]]+DONE' "build-fuzz/${targets[$i]}.log" | tail -1)"
    else
        echo "${targets[$i]}: stopped with a finding, see build-fuzz/${targets[$i]}.log" >&2
        status=1
    fi
done
exit $status
