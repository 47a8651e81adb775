#!/usr/bin/env bash
# Runs a command inside a private desktop: Xvfb with openbox and a system tray, a D-Bus session
# bus, an unlocked gnome-keyring, PulseAudio with a virtual microphone and the development
# service. Nothing of the real user's is touched: HOME and the XDG folders point into a
# temporary folder.
#   scripts/with-testenv.sh [--own] COMMAND [ARGS...]
# --own starts a desktop of the command's own even inside another one: each test program runs
# in one, so that tests can run side by side.
# VOXALY_TESTENV_TRAY=0 leaves the tray out, as on a desktop that has none (stock GNOME). The
# StatusNotifierItem tray of KDE Plasma and GNOME's AppIndicator extension is brought by the test
# that needs it, in such a desktop: it owns org.kde.StatusNotifierWatcher and registers a host
# (tests/support/status_notifier_tray.*) before it starts the program, since Qt chooses between
# that tray and XEmbed once, when the program makes its first icon.
# VOXALY_TESTENV_WAYLAND=1 adds a Wayland session (WAYLAND_DISPLAY) with GNOME's compositor.
# Exported to COMMAND: DISPLAY, HOME, XDG_*, PULSE_SERVER, VOXALY_DEVSERVER_URL,
# VOXALY_API_BASE_URL, VOXALY_WEB_APP_URL, VOXALY_WEBSITE_URL, VOXALY_DEVSERVER_DATA,
# VOXALY_TESTENV_ROOT, VOXALY_TESTENV_KEYRING_PASSWORD.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "--own" ]; then
    shift
    unset VOXALY_IN_TESTENV
fi
if [ -z "${VOXALY_IN_TESTENV:-}" ]; then
    env_root=$(mktemp -d /tmp/voxaly-testenv.XXXXXX)
    mkdir -p "$env_root"/{home,run,config,data,cache,devserver}
    chmod 700 "$env_root/run"
    export VOXALY_TESTENV_ROOT="$env_root" HOME="$env_root/home" XDG_RUNTIME_DIR="$env_root/run" \
        XDG_CONFIG_HOME="$env_root/config" XDG_DATA_HOME="$env_root/data" XDG_CACHE_HOME="$env_root/cache"
    unset DBUS_SESSION_BUS_ADDRESS
    # The interface follows the desktop's language: tests read English unless they set another.
    export LANG=C.UTF-8
    unset LANGUAGE LC_ALL LC_MESSAGES
    pids=()
    cleanup() {
        for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
        wait 2>/dev/null || true
        [ -z "${VOXALY_KEEP_TESTENV:-}" ] || return 0
        # The document portal's file system can still be mounted in the runtime folder as its
        # bus goes: detached here, so that the folder goes too. A leftover folder is no reason
        # to fail the command that ran.
        local doc="$env_root/run/doc"
        if mountpoint -q "$doc" 2>/dev/null; then
            fusermount3 -u -z "$doc" 2>/dev/null || fusermount -u -z "$doc" 2>/dev/null ||
                umount -l "$doc" 2>/dev/null || true
        fi
        rm -rf "$env_root" 2>/dev/null || { sleep 0.5 && rm -rf "$env_root" 2>/dev/null; } ||
            echo "with-testenv: $env_root could not be removed" >&2
        return 0
    }
    trap cleanup EXIT
    # X server on a free display, with a window manager. The display is chosen here, not by
    # Xvfb: while it looks for a free one, Xvfb replaces the socket file of each display it finds
    # taken, and the server there loses it. Desktops starting at once take turns choosing: the
    # lock is on the X server's program, which every checkout and user shares and none can replace.
    exec 5<> <(:)
    exec 6<"$(command -v Xvfb)"
    flock -w 60 6 || true
    dnum=10
    while [ -e "/tmp/.X$dnum-lock" ] || [ -e "/tmp/.X11-unix/X$dnum" ]; do dnum=$((dnum + 1)); done
    Xvfb ":$dnum" -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >"$env_root/xvfb.log" 2>&1 6>&- &
    pids+=($!)
    read -r -t 15 dnum <&5 || { echo "Xvfb did not start" >&2; exit 1; }
    exec 6>&-
    export DISPLAY=":$dnum"
    openbox >"$env_root/openbox.log" 2>&1 &
    pids+=($!)
    # A system tray (XEmbed) for the application's icon: a small panel in the top right corner,
    # as wide as its icons, that reserves no screen space.
    start_tray() {
        trayer --edge top --align right --widthtype request --height 24 --expand false \
            --SetDockType true --SetPartialStrut false --transparent false >>"$env_root/trayer.log" 2>&1 &
        tray_pid=$!
        pids+=($tray_pid)
    }
    tray_up=""
    if [ "${VOXALY_TESTENV_TRAY:-1}" = "0" ]; then
        tray_up=none
    else
        start_tray
    fi
    # On a loaded machine the panel can take many seconds to come up; tests expect it there. A
    # panel that ended before it came up (seen once in a full parallel run) is started again,
    # and what it said is shown.
    tray_starts=1
    for _ in $(seq 1 300); do
        [ -z "$tray_up" ] || break
        # Read whole: grep -q leaving early would fail the pipe (pipefail) as xwininfo still writes.
        tree=$(xwininfo -root -tree 2>/dev/null || true)
        [[ $tree == *'("panel" "trayer")'* ]] && { tray_up=1; break; }
        if ! kill -0 "$tray_pid" 2>/dev/null && [ "$tray_starts" -lt 3 ]; then
            echo "with-testenv: the tray ended before it came up; starting it again. It said:" >&2
            cat "$env_root/trayer.log" >&2
            tray_starts=$((tray_starts + 1))
            start_tray
        fi
        sleep 0.1
    done
    if [ -z "$tray_up" ]; then
        echo "with-testenv: the tray did not come up in 30 s. It said:" >&2
        cat "$env_root/trayer.log" >&2
    fi
    export VOXALY_IN_TESTENV=1
    set +e
    # What the bus starts on demand inherits the bus's output. One started while the desktop is
    # taken down (a portal asking for the keyring as the test ends) would outlive it and hold the
    # runner's output open, and the runner would wait for it: the bus writes to a log, and the
    # session inside gets this output as fds 7 and 8.
    dbus-run-session -- "$0" "$@" 7>&1 8>&2 >"$env_root/bus.log" 2>&1
    status=$?
    set -e
    exit $status
fi

# Inside the D-Bus session.
exec 1>&7 2>&8 7>&- 8>&-
env_root="$VOXALY_TESTENV_ROOT"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

wait_for_bus_name() {
    for _ in $(seq 1 100); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
            "string:$1" 2>/dev/null | grep -q "boolean true" && return 0
        sleep 0.1
    done
    echo "$1 did not appear on the session bus" >&2
    return 1
}

# Secret Service, unlocked. Tests that lock it unlock it again with the same password.
export VOXALY_TESTENV_KEYRING_PASSWORD=voxaly-test
printf '%s' "$VOXALY_TESTENV_KEYRING_PASSWORD" | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$env_root/keyring.log" 2>&1 &
pids+=($!)
wait_for_bus_name org.freedesktop.secrets

# PulseAudio: a null sink whose monitor, remapped to mono, is the default source (the virtual
# microphone); a null source looped into the sink keeps samples flowing from the start.
cat >"$env_root/pulse.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/pulse/native
load-module module-null-sink sink_name=speaker rate=48000 sink_properties=device.description=Speaker
load-module module-remap-source source_name=microphone master=speaker.monitor channels=1 channel_map=mono source_properties=device.description=Microphone
load-module module-null-source source_name=silence rate=48000
load-module module-loopback source=silence sink=speaker latency_msec=20
set-default-sink speaker
set-default-source microphone
PA
mkdir -p "$XDG_RUNTIME_DIR/pulse"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --system=false --disallow-exit \
    -F "$env_root/pulse.pa" >"$env_root/pulse.log" 2>&1 &
pids+=($!)
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
for _ in $(seq 1 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done

# A Wayland session on request: GNOME's compositor drawn in a window of the X server, so that
# screenshots of the X server show it. Programs join it through WAYLAND_DISPLAY; the test's own
# tools stay on X.
if [ "${VOXALY_TESTENV_WAYLAND:-0}" = "1" ]; then
    # With XWayland, as GNOME runs: its DISPLAY and XAUTHORITY are exported as
    # VOXALY_TESTENV_XWAYLAND_DISPLAY and VOXALY_TESTENV_XWAYLAND_AUTHORITY, for Wayland clients.
    MUTTER_DEBUG_DUMMY_MODE_SPECS=1200x760 mutter --nested --wayland --wayland-display=wayland-test \
        >"$env_root/mutter.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 1 300); do [ -S "$XDG_RUNTIME_DIR/wayland-test" ] && break; sleep 0.1; done
    [ -S "$XDG_RUNTIME_DIR/wayland-test" ] || { echo "the Wayland compositor did not start" >&2; cat "$env_root/mutter.log" >&2; exit 1; }
    export WAYLAND_DISPLAY=wayland-test
    for _ in $(seq 1 100); do grep -q 'Using public X11 display' "$env_root/mutter.log" && break; sleep 0.1; done
    VOXALY_TESTENV_XWAYLAND_DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$env_root/mutter.log" | head -n1)
    VOXALY_TESTENV_XWAYLAND_AUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n1 || true)
    export VOXALY_TESTENV_XWAYLAND_DISPLAY VOXALY_TESTENV_XWAYLAND_AUTHORITY
fi

# The development service on a free port.
devserver="$root/build/devserver/voxaly-devserver"
if [ -x "$devserver" ]; then
    export VOXALY_DEVSERVER_DATA="$env_root/devserver"
    "$devserver" --port 0 --data-dir "$VOXALY_DEVSERVER_DATA" --test-faults \
        >"$env_root/devserver.out" 2>"$env_root/devserver.log" &
    pids+=($!)
    for _ in $(seq 1 100); do grep -q '^listening on ' "$env_root/devserver.out" 2>/dev/null && break; sleep 0.1; done
    origin=$(sed -n 's/^listening on \(http[^ ]*\/\)$/\1/p' "$env_root/devserver.out" | head -n1)
    [ -n "$origin" ] || { echo "the development service did not start" >&2; cat "$env_root/devserver.log" >&2; exit 1; }
    export VOXALY_DEVSERVER_URL="$origin" VOXALY_API_BASE_URL="${origin}v1/" \
        VOXALY_WEB_APP_URL="${origin}app/" VOXALY_WEBSITE_URL="${origin}site"
fi

set +e
"$@"
status=$?
set -e
exit $status
