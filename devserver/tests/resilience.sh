#!/usr/bin/env bash
# Hostile and awkward clients against the development service: absurdly nested JSON, connections
# that never send anything, uploads that trickle in or are very large. The server must stay up
# and keep answering everyone else.
#
#   devserver/tests/resilience.sh path/to/voxaly-devserver
#
# Needs curl and python3. Never prints a session token.

SCRIPT_USAGE=resilience.sh
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"

start_server() {
    "$BIN" --port 0 --data-dir "$DATA" --test-faults >"$WORK/server.out" 2>"$WORK/server.log" &
    SERVER_PID=$!
    local line=""
    for _ in $(seq 1 200); do
        line=$(head -n 1 "$WORK/server.out" 2>/dev/null)
        [[ -n "$line" ]] && break
        sleep 0.1
    done
    if [[ ! "$line" =~ ^listening\ on\ http://127\.0\.0\.1:([0-9]+)/$ ]]; then
        echo "FAIL: server did not announce its address (got: '$line')" >&2
        cat "$WORK/server.log" >&2
        exit 1
    fi
    PORT=${BASH_REMATCH[1]}
    BASE="http://127.0.0.1:$PORT"
}

# request NAME curl-args...: body in $WORK/NAME.body; prints the status (000 when no answer)
request() {
    local name=$1
    shift
    curl -s --max-time 60 -o "$WORK/$name.body" -w '%{http_code}' "$@"
}

expect_status() { # expect_status WHAT EXPECTED ACTUAL
    if [[ "$3" == "$2" ]]; then pass; else fail "$1: status $3, expected $2"; fi
}

server_alive() { # server_alive WHAT: the process runs and answers; else a new one for what follows
    if kill -0 "$SERVER_PID" 2>/dev/null &&
        [[ "$(request alive -H "$AUTH" "$BASE/v1/user/get-my-details")" == 200 ]]; then
        pass
    else
        fail "the server is still up after $1"
        kill "$SERVER_PID" 2>/dev/null
        wait "$SERVER_PID" 2>/dev/null
        start_server
    fi
}

# nested DEPTH [INNER]: DEPTH arrays one inside the other, around INNER (default nothing)
nested() { python3 -c 'import sys; n = int(sys.argv[1]); sys.stdout.write("[" * n + sys.argv[2] + "]" * n)' "$1" "${2:-}"; }

start_server

TOKEN=$(curl -s -o /dev/null -D - -G "$BASE/app/login" --data-urlencode "name=Ruth" --data-urlencode "email=ruth@example.com" |
    tr -d '\r' | sed -n 's#^[Ll]ocation: voxaly-desktop://auth?token=\(.*\)$#\1#p')
[[ ${#TOKEN} -eq 64 ]] || { echo "FAIL: cannot sign in" >&2; exit 1; }
AUTH="Authorization: Bearer $TOKEN"
JSON='Content-Type: application/json'

# --- deeply nested JSON --------------------------------------------------------------------------

nested 50000 >"$WORK/deep.json"
printf '{"text":"Buy milk.","format":null,"extra":%s}' "$(nested 50000)" >"$WORK/deep-object.json"

# Without a token the route refuses before reading the body; the request log still looks at it.
status=$(request deep_anon -H "$JSON" --data-binary @"$WORK/deep.json" "$BASE/v1/transcript/extension/format")
expect_status "50 000-deep JSON without a token" 401 "$status"
server_alive "50 000-deep JSON without a token"

status=$(request deep_auth -H "$AUTH" -H "$JSON" --data-binary @"$WORK/deep-object.json" "$BASE/v1/transcript/extension/format")
expect_status "50 000-deep JSON inside an object" 400 "$status"
python3 -c 'import json,sys; d = json.load(open(sys.argv[1])); assert set(d) == {"message"} and "deep" in d["message"]' \
    "$WORK/deep_auth.body" && pass || fail "50 000-deep JSON: the answer says the body nests too deep"

for route in transcript/prompt/secure-list auth/logout auth/web-code no/such/route; do
    status=$(request deep_route -H "$AUTH" -H "$JSON" --data-binary @"$WORK/deep.json" "$BASE/v1/$route")
    [[ "$status" == 400 || "$status" == 404 ]] && pass || fail "50 000-deep JSON to /v1/$route: status $status"
done
status=$(request deep_fault -H "$JSON" --data-binary @"$WORK/deep.json" "$BASE/test/faults")
expect_status "50 000-deep JSON to /test/faults" 400 "$status"
server_alive "deep JSON to every kind of route"

# Nesting that real clients use still goes through, and the log keeps the body.
printf '{"text":"Buy milk.","extra":%s}' "$(nested 200 1)" >"$WORK/fine.json"
status=$(request fine -H "$AUTH" -H "$JSON" --data-binary @"$WORK/fine.json" "$BASE/v1/transcript/extension/format")
expect_status "200-deep JSON" 200 "$status"

status=$(request log "$BASE/test/requests")
expect_status "request log after deep bodies" 200 "$status"
python3 - "$WORK/log.body" <<'PY' && pass || fail "request log: deep bodies logged without their JSON, sane ones with it"
import json, sys
log = json.load(open(sys.argv[1]))["requests"]
formats = [r for r in log if r["path"] == "/v1/transcript/extension/format"]
assert [r["status"] for r in formats] == [401, 400, 200], [r["status"] for r in formats]
assert formats[0]["json"] is None and formats[1]["json"] is None
extra, depth = formats[2]["json"]["extra"], 0
while isinstance(extra, list):
    extra, depth = extra[0], depth + 1
assert depth == 200 and extra == 1
PY

# --- connections that never send anything --------------------------------------------------------

# Twenty sockets are opened and left silent; meanwhile a normal request must be answered, and the
# server must hang up on the silent ones by itself within 20 s (it gives up on them after 5 s).
python3 - "$PORT" >"$WORK/idle.out" 2>&1 <<'PY' &
import socket, sys, time
port = int(sys.argv[1])
idle = [socket.create_connection(("127.0.0.1", port)) for _ in range(20)]
print("open", flush=True)
closed = 0
deadline = time.monotonic() + 20
for s in idle:
    s.settimeout(max(0.1, deadline - time.monotonic()))
    try:
        closed += s.recv(1) == b""
    except (socket.timeout, ConnectionResetError):
        pass
print("closed", closed, flush=True)
PY
IDLE_PID=$!
for _ in $(seq 1 100); do
    grep -q open "$WORK/idle.out" && break
    sleep 0.1
done
status=$(curl -s --max-time 10 -o /dev/null -w '%{http_code}' -H "$AUTH" "$BASE/v1/user/get-my-details")
expect_status "a request while 20 idle connections are open" 200 "$status"
wait "$IDLE_PID"
grep -q '^closed 20$' "$WORK/idle.out" && pass || fail "the server closes idle connections ($(tail -n 1 "$WORK/idle.out"))"

# --- slow and large uploads ------------------------------------------------------------------------

# The body arrives in pieces a second apart, eight seconds in all: slower than any single time-out
# of the server as a whole, yet no single read waits long.
python3 - "$PORT" "$TOKEN" >"$WORK/trickle.out" 2>&1 <<'PY'
import socket, sys, time
port, token = int(sys.argv[1]), sys.argv[2]
body = b'{"text": "Buy milk. Call Anna.", "pad": "' + b"x" * 700 + b'"}'
head = ("POST /v1/transcript/extension/format HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Authorization: Bearer %s\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % (token, len(body))).encode()
s = socket.create_connection(("127.0.0.1", port))
s.sendall(head)
pieces = [body[i:i + 100] for i in range(0, len(body), 100)]
for piece in pieces:
    time.sleep(1)
    s.sendall(piece)
s.settimeout(30)
answer = b""
while True:
    chunk = s.recv(65536)
    if not chunk:
        break
    answer += chunk
print(answer.split(b"\r\n", 1)[0].decode())
PY
grep -q '^HTTP/1.1 200' "$WORK/trickle.out" && pass || fail "a slowly sent body is still read ($(head -n 1 "$WORK/trickle.out"))"

# A big upload: the file is no audio, so after storing all of it the server answers 415.
truncate -s 300M "$WORK/big.m4a"
status=$(request big -H "$AUTH" -F "file=@$WORK/big.m4a;type=audio/mp4" -F onlyTranscript=true "$BASE/v1/transcript/extension")
expect_status "a 300 MB upload is read in full" 415 "$status"
rm -f "$WORK/big.m4a"
python3 -c '
import json, sys
log = json.load(open(sys.argv[1]))["requests"]
up = [r for r in log if r["path"] == "/v1/transcript/extension"][-1]
assert up["file"]["size"] == 300 * 1024 * 1024, up["file"]' <(curl -s "$BASE/test/requests") && pass ||
    fail "the server received all 300 MB"
server_alive "slow and large uploads"

# --- nothing secret in the server's own output ------------------------------------------------------

grep -q -e "$TOKEN" "$WORK/server.log" && fail "the server log holds a session token" || pass

echo "$CHECKS checks, $FAILURES failed"
[[ $FAILURES -eq 0 ]]
