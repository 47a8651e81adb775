#!/usr/bin/env bash
# Builds the app, starts the local development service and runs the app against it.
#   scripts/run.sh [app options]
# The service keeps its data in ~/.local/share/voxaly-devserver and listens on port
# VOXALY_DEVSERVER_PORT (default 8780, the app's default origin). The voxaly-desktop: address
# scheme is registered for the current user so that the browser sign-in comes back to the app.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"

port="${VOXALY_DEVSERVER_PORT:-8780}"
data="${XDG_DATA_HOME:-$HOME/.local/share}/voxaly-devserver"
mkdir -p "$data"
app="$root/build/host/voxaly-desktop-companion"

# Scheme handler for the sign-in callback.
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps"
sed "s|^Exec=.*|Exec=$app %u|" "$root/assets/voxaly-desktop-companion.desktop" > "$apps/voxaly-desktop-companion.desktop"
xdg-mime default voxaly-desktop-companion.desktop x-scheme-handler/voxaly-desktop 2>/dev/null || true
update-desktop-database "$apps" 2>/dev/null || true

"$root/build/devserver/voxaly-devserver" --port "$port" --data-dir "$data" >/dev/null &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
sleep 0.5
origin="http://127.0.0.1:$port/"
args=(--api-base-url "${origin}v1/" --web-app-url "${origin}app/" --website-url "${origin}site" "$@")
if [ -z "${DISPLAY:-}" ]; then
    echo "No DISPLAY: running inside a private virtual desktop (scripts/with-testenv.sh)." >&2
    exec bash "$root/scripts/with-testenv.sh" "$app" "${args[@]}"
fi
"$app" "${args[@]}"
