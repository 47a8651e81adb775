#!/usr/bin/env bash
# A minimal Debian 12 system in a folder, to install a package into and run what it installed,
# as root and without containers: debootstrap makes the system once (kept in CACHE), each fresh
# root is an overlay over it (FRESH holds only what changed), and each command runs chrooted in
# a mount namespace of its own, so that no mount outlives it or shows outside.
#   scripts/debian-root.sh install CACHE FRESH PACKAGE.deb   apt-get install the package, with
#                                                            its dependencies, into a fresh root
#   scripts/debian-root.sh run CACHE FRESH COMMAND [ARGS...] run COMMAND in that root
#   scripts/debian-root.sh enter PID COMMAND [ARGS...]       run COMMAND beside the process PID
#                                                            that `run` started, in its root
# `run` keeps the process id (the command replaces the script), and lets the command reach the
# caller's desktop: the X server (its abstract socket), the D-Bus session bus and the folder
# VOXALY_TESTENV_ROOT (HOME, XDG_RUNTIME_DIR) appear inside at the same paths.
# VOXALY_DEBIAN_MIRROR names the mirror; by default, the one this system's apt uses.
set -euo pipefail

usage() { sed -n '2,13p' "$0" >&2; exit 2; }
[ $# -ge 2 ] || usage
action=$1
shift

if [ "$action" = enter ]; then
    pid=$1
    shift
    exec nsenter --target "$pid" --mount --root --wd=/ -- "$@"
fi

[ $# -ge 3 ] || usage
cache=$(mkdir -p "$1" && cd "$1" && pwd)
fresh=$(mkdir -p "$2" && cd "$2" && pwd)
shift 2

# The apt sources this system uses, Debian's only, so that the fresh root resolves the same
# versions that dpkg-shlibdeps saw here.
host_sources() {
    local f=/etc/apt/sources.list.d/debian.sources
    if [ -f "$f" ]; then
        cat "$f"
    else
        grep -hE '^deb .*debian' /etc/apt/sources.list 2>/dev/null || true
    fi
}

base="$cache/base"
prepare_base() {
    exec 9>"$cache/lock"
    flock 9
    [ -f "$base/.complete" ] && return 0
    local mirror=${VOXALY_DEBIAN_MIRROR:-}
    if [ -z "$mirror" ]; then
        mirror=$(host_sources | sed -nE 's/^(URIs:|deb)[[:space:]]+(\[[^]]*\][[:space:]]+)?(http[^[:space:]]*\/debian)\/?([[:space:]].*)?$/\3/p' | head -n1)
    fi
    mirror=${mirror:-http://deb.debian.org/debian}
    rm -rf "$base.new"
    debootstrap --variant=minbase bookworm "$base.new" "$mirror" >"$cache/debootstrap.log" 2>&1 || {
        tail -n 20 "$cache/debootstrap.log" >&2
        return 1
    }
    if [ -z "${VOXALY_DEBIAN_MIRROR:-}" ] && [ -n "$(host_sources)" ]; then
        if [ -f /etc/apt/sources.list.d/debian.sources ]; then
            cp /etc/apt/sources.list.d/debian.sources "$base.new/etc/apt/sources.list.d/debian.sources"
            : >"$base.new/etc/apt/sources.list"
        else
            host_sources >"$base.new/etc/apt/sources.list"
        fi
    fi
    # Nothing installed here starts a service.
    printf '#!/bin/sh\nexit 101\n' >"$base.new/usr/sbin/policy-rc.d"
    chmod 755 "$base.new/usr/sbin/policy-rc.d"
    touch "$base.new/.complete"
    mv "$base.new" "$base"
}

# Runs "$@" inside the fresh root, in a mount namespace that ends with it.
in_root() {
    mkdir -p "$fresh/upper" "$fresh/work" "$fresh/root" "$cache/archives/partial"
    local bus=""
    [[ ${DBUS_SESSION_BUS_ADDRESS:-} =~ unix:path=([^,]+) ]] && bus=${BASH_REMATCH[1]}
    exec unshare --mount --propagation private -- bash -euo pipefail -c '
        base=$1 fresh=$2 archives=$3 bus=$4
        shift 4
        r=$fresh/root
        mount -t overlay overlay -o "lowerdir=$base,upperdir=$fresh/upper,workdir=$fresh/work" "$r"
        mount -t proc proc "$r/proc"
        mount --bind "$archives" "$r/var/cache/apt/archives"
        if [ -n "${VOXALY_TESTENV_ROOT:-}" ]; then
            mkdir -p "$r$VOXALY_TESTENV_ROOT"
            mount --bind "$VOXALY_TESTENV_ROOT" "$r$VOXALY_TESTENV_ROOT"
        fi
        if [ -n "$bus" ] && [ -S "$bus" ]; then
            mkdir -p "$r$(dirname "$bus")"
            touch "$r$bus"
            mount --bind "$bus" "$r$bus"
        fi
        exec chroot "$r" "$@"
    ' in-root "$base" "$fresh" "$cache/archives" "$bus" "$@"
}

case "$action" in
install)
    deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    prepare_base
    exec 9>&-
    install -d -m 1777 "$fresh/upper/tmp"
    cp "$deb" "$fresh/upper/tmp/"
    (in_root /usr/bin/env DEBIAN_FRONTEND=noninteractive sh -c '
        apt-get update -q >/dev/null &&
        apt-get install -y -q --no-install-recommends "/tmp/$1" &&
        apt-get autoclean -q >/dev/null' sh "$(basename "$deb")")
    ;;
run)
    [ -f "$base/.complete" ] || { echo "no Debian system in $cache: install a package first" >&2; exit 1; }
    in_root "$@"
    ;;
*) usage ;;
esac
