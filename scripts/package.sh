#!/usr/bin/env bash
# Builds the Debian package of the program from build/ and checks it: the desktop entry
# (desktop-file-validate), the AppStream metadata (appstreamcli) and the package (lintian, which
# fails on errors). Prints what each said, then the package's path on the last line.
#   scripts/package.sh [OUTPUT_DIR]        (default: build/package)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
out=$(mkdir -p "${1:-$build/package}" && cd "${1:-$build/package}" && pwd)
bash "$root/scripts/install-deps.sh"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# CPack installs what the install rules name; the program target brings the library and modules.
cmake --build "$build" --target voxaly-desktop-companion >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(find "$work/cpack" -maxdepth 1 -name '*.deb' | head -n1)
[ -n "$deb" ] || { echo "cpack made no package" >&2; cat "$work/cpack.log" >&2; exit 1; }
dpkg-deb -x "$deb" "$work/tree"

status=0
check() {
    echo "\$ ${*//$work\//}"
    "$@" 2>&1 | sed "s|$work/||g" || status=1
}
check desktop-file-validate "$work/tree/usr/share/applications/voxaly-desktop-companion.desktop"
check appstreamcli validate --no-net --pedantic "$work"/tree/usr/share/metainfo/*.metainfo.xml
check lintian --fail-on error --display-info --pedantic "$deb"
[ "$status" -eq 0 ] || { echo "the package did not pass its checks" >&2; exit 1; }
mv "$deb" "$out/"
echo "$out/$(basename "$deb")"
