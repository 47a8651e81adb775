#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for SECONDS (default 600).
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
# Crashes and sanitizer reports stop the run; the input that caused one is left in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
if ! command -v clang++ >/dev/null; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get install -y --no-install-recommends clang libclang-rt-dev
fi
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_markdown_view fuzz_table_reader)
for target in "${targets[@]}"; do
    corpus=build-fuzz/corpus/$target
    mkdir -p "$corpus"
    cp -n fuzz/seeds/"$target"/* "$corpus"/ 2>/dev/null || true
    echo "== $target for ${seconds}s"
    (cd build-fuzz && ./"$target" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
        "corpus/$target")
done
