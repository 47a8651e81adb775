#!/usr/bin/env bash
# Smoke test of the development service: starts it on a free port in a temporary folder, drives
# every route over real HTTP and checks statuses and answer shapes. Exits non-zero on any failure.
#
#   devserver/tests/smoke.sh path/to/voxaly-devserver
#
# Needs curl, python3, ffmpeg and espeak-ng. Never prints a session token.

SCRIPT_USAGE=smoke.sh
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"

# start_server [extra options...]: sets BASE and SERVER_PID; stderr goes to $WORK/server-N.log
RUN=0
start_server() {
    RUN=$((RUN + 1))
    local out="$WORK/server-$RUN.out"
    "$BIN" --port 0 --data-dir "$DATA" "$@" >"$out" 2>"$WORK/server-$RUN.log" &
    SERVER_PID=$!
    local line=""
    for _ in $(seq 1 200); do
        line=$(head -n 1 "$out" 2>/dev/null)
        [[ -n "$line" ]] && break
        sleep 0.1
    done
    if [[ ! "$line" =~ ^listening\ on\ http://127\.0\.0\.1:([0-9]+)/$ ]]; then
        echo "FAIL: server did not announce its address (got: '$line')" >&2
        cat "$WORK/server-$RUN.log" >&2
        exit 1
    fi
    BASE="http://127.0.0.1:${BASH_REMATCH[1]}"
}

stop_server() {
    kill "$SERVER_PID" 2>/dev/null
    wait "$SERVER_PID" 2>/dev/null
    SERVER_PID=""
}

# request NAME curl-args...: body in $WORK/NAME.body, headers in $WORK/NAME.head; prints the status
request() {
    local name=$1
    shift
    curl -s -o "$WORK/$name.body" -D "$WORK/$name.head" -w '%{http_code}' "$@"
}

expect_status() { # expect_status WHAT EXPECTED ACTUAL
    if [[ "$3" == "$2" ]]; then pass; else fail "$1: status $3, expected $2"; fi
}

# json_check WHAT NAME PYTHON: runs PYTHON with `d` = the parsed body of NAME and `raw` = its text
json_check() {
    local what=$1 name=$2 code=$3
    if python3 - "$WORK/$name.body" "$code" <<'PY'; then pass; else fail "$what"; fi
import json, re, sys
raw = open(sys.argv[1], encoding="utf-8").read()
try:
    d = json.loads(raw)
except ValueError:
    d = None
try:
    exec(sys.argv[2])
except AssertionError as error:
    print("  assertion failed:", error or sys.argv[2].strip().splitlines()[0], file=sys.stderr)
    print("  body:", raw[:400], file=sys.stderr)
    sys.exit(1)
PY
}

holds_secret() { # holds_secret FILE... -- SECRET...: true when a file holds one of the (non-empty) secrets
    local files=() patterns=()
    while [[ $# -gt 0 && "$1" != "--" ]]; do files+=("$1"); shift; done
    shift
    for secret in "$@"; do [[ -n "$secret" ]] && patterns+=(-e "$secret"); done
    [[ ${#patterns[@]} -gt 0 ]] && cat "${files[@]}" | grep -q -F "${patterns[@]}"
}

header_of() { # header_of NAME HEADER
    grep -i "^$2:" "$WORK/$1.head" | head -n 1 | cut -d' ' -f2- | tr -d '\r'
}

sign_in() { # sign_in NAME EMAIL [extra query]: prints the token
    curl -s -o /dev/null -D - -G "$BASE/app/login" --data-urlencode "name=$1" --data-urlencode "email=$2" ${3:+--data "$3"} |
        tr -d '\r' | sed -n 's#^[Ll]ocation: voxaly-desktop://auth?token=\(.*\)$#\1#p'
}

# --- command line -----------------------------------------------------------------------------

"$BIN" --help | grep -q -- '--data-dir' && pass || fail "--help names the options"
"$BIN" --port 0 >/dev/null 2>&1
[[ $? -ne 0 ]] && pass || fail "a missing --data-dir is refused"

# --- speech fixture -----------------------------------------------------------------------------

espeak-ng -v en-us -s 120 -w "$WORK/speech.wav" "remember to buy milk tomorrow" &&
    ffmpeg -loglevel error -y -i "$WORK/speech.wav" -ar 48000 -ac 1 -c:a aac -b:a 128k "$WORK/speech.m4a" ||
    { echo "FAIL: cannot make the speech fixture" >&2; exit 1; }
echo "just some text" >"$WORK/notes.txt"

start_server

# --- web sign-in ---------------------------------------------------------------------------------

status=$(request signin_page "$BASE/app/?platform=desktop")
expect_status "sign-in page" 200 "$status"
grep -q '<form' "$WORK/signin_page.body" && grep -q 'name="email"' "$WORK/signin_page.body" && pass ||
    fail "sign-in page shows a form with name and e-mail"
grep -q 'name="state"' "$WORK/signin_page.body" && fail "sign-in page without state has no state field" || pass

status=$(request login_post -X POST --data-urlencode 'name=  mARY  ann lee ' --data-urlencode 'email=mary@example.com' "$BASE/app/login")
expect_status "POST /app/login" 302 "$status"
[[ "$(header_of login_post location)" =~ ^voxaly-desktop://auth\?token=[0-9a-f]{64}$ ]] && pass ||
    fail "POST /app/login redirects to the app's scheme with a token"

status=$(request login_bad -G "$BASE/app/login" --data-urlencode 'name=Ann' --data-urlencode 'email=not-an-address')
expect_status "sign-in with a bad e-mail" 400 "$status"

TOKEN=$(sign_in "Ann Smith" "ann@example.com")
[[ ${#TOKEN} -eq 64 ]] && pass || fail "GET /app/login gives a token"
AUTH="Authorization: Bearer $TOKEN"
SECOND=$(sign_in "Ann Smith" "ann@example.com")
[[ -n "$SECOND" && "$SECOND" != "$TOKEN" ]] && pass || fail "each sign-in gives a new token"

status=$(request settings_page -G "$BASE/app/settings/general" --data "token=$TOKEN")
expect_status "profile settings page" 200 "$status"
grep -q 'ann@example.com' "$WORK/settings_page.body" && pass || fail "profile settings page shows the user"
status=$(request settings_bad "$BASE/app/settings/general?token=nope")
expect_status "profile settings page without a session" 401 "$status"

# --- sign-in with the app's state ------------------------------------------------------------------

# signin_form PAGE STATE [NAME EMAIL]: submits the form of the saved page NAME as a browser would
# (its hidden fields plus name and e-mail) and checks that the app gets its state back with a
# token. Prints nothing secret.
signin_form() {
    python3 - "$BASE" "$WORK/$1.body" "$2" "${3:-Ann Smith}" "${4:-ann@example.com}" <<'PY'
import html.parser, http.client, re, sys, urllib.parse
base, page, state, name, email = sys.argv[1:6]
class Form(html.parser.HTMLParser):
    action, fields = None, {}
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "form":
            Form.action = a.get("action")
        elif tag == "input" and a.get("type") == "hidden":
            Form.fields[a["name"]] = a.get("value", "")
Form().feed(open(page, encoding="utf-8").read())
assert Form.fields.get("state") == state, "the form carries the state: %r" % Form.fields.get("state")
fields = dict(Form.fields, name=name, email=email)
url = urllib.parse.urlsplit(base)
conn = http.client.HTTPConnection(url.hostname, url.port)
conn.request("POST", Form.action, urllib.parse.urlencode(fields), {"Content-Type": "application/x-www-form-urlencoded"})
answer = conn.getresponse()
location = answer.getheader("Location") or ""
assert answer.status == 302, answer.status
head, _, query = location.partition("?")
assert head == "voxaly-desktop://auth", "redirect to the app"
parts = query.split("&")
assert [p.split("=")[0] for p in parts] == ["token", "state"], "token then state"
assert re.fullmatch(r"token=[0-9a-f]{64}", parts[0]), "a token"
assert urllib.parse.unquote(parts[1][len("state="):]) == state, "the state as sent"
assert re.fullmatch(r"state=[A-Za-z0-9._~%-]*", parts[1]), "the state percent-encoded"
PY
}

STATE=$(python3 -c 'import secrets; print(secrets.token_hex(16))')
status=$(request signin_state -G "$BASE/app/" --data "platform=desktop&state=$STATE")
expect_status "sign-in page with state" 200 "$status"
signin_form signin_state "$STATE" && pass || fail "sign-in with state: the app gets its state back"
status=$(request signin_short -G "$BASE/app" --data "platform=desktop&state=$STATE")
[[ "$status" == 302 && "$(header_of signin_short location)" == "/app/?platform=desktop&state=$STATE" ]] && pass ||
    fail "/app keeps the state on its way to /app/"

ODD_STATE='"><script>alert(1)</script>& +/?#é'
status=$(request signin_odd -G "$BASE/app/" --data "platform=desktop" --data-urlencode "state=$ODD_STATE")
grep -q '<script>' "$WORK/signin_odd.body" && fail "the sign-in page escapes the state" || pass
signin_form signin_odd "$ODD_STATE" && pass || fail "sign-in with an odd state: it comes back intact and encoded"
status=$(request login_state_bad -X POST --data-urlencode 'name=Ann' --data-urlencode 'email=nope' \
    --data-urlencode "state=$STATE" "$BASE/app/login")
expect_status "sign-in with state and a bad e-mail" 400 "$status"
signin_form login_state_bad "$STATE" && pass || fail "the form shown again after an error keeps the state"
status=$(request login_state_get -G "$BASE/app/login" --data-urlencode 'name=Ann Smith' \
    --data-urlencode 'email=ann@example.com' --data "state=$STATE")
[[ "$(header_of login_state_get location)" =~ ^voxaly-desktop://auth\?token=[0-9a-f]{64}\&state=$STATE$ ]] && pass ||
    fail "GET /app/login with state redirects with token and state"

# --- web codes for the settings page -------------------------------------------------------------

web_code() { # web_code NAME TOKEN: asks for a code; prints it
    request "$1" -d "" -H "Authorization: Bearer $2" "$BASE/v1/auth/web-code" >"$WORK/$1.status"
    python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get("code", ""))' "$WORK/$1.body" 2>/dev/null
}
CODE=$(web_code webcode "$TOKEN")
expect_status "web code" 200 "$(cat "$WORK/webcode.status")"
json_check "web code: one long random code" webcode 'assert list(d) == ["code"] and re.fullmatch(r"[0-9a-f]{32,}", d["code"])'
status=$(request webcode_json -H "$AUTH" -H 'Content-Type: application/json' -d '{}' "$BASE/v1/auth/web-code")
expect_status "web code with an empty JSON object" 200 "$status"
cmp -s "$WORK/webcode.body" "$WORK/webcode_json.body" && fail "each web code is a new one" || pass
status=$(request webcode_bad -H "$AUTH" -H 'Content-Type: application/json' -d '[1]' "$BASE/v1/auth/web-code")
expect_status "web code with a body that is no object" 400 "$status"

status=$(request settings_code -G "$BASE/app/settings/general" --data "code=$CODE")
expect_status "settings page with a web code" 200 "$status"
grep -q 'ann@example.com' "$WORK/settings_code.body" && pass || fail "settings page with a web code shows the user"
[[ "$(header_of settings_code referrer-policy)" == no-referrer ]] && pass || fail "settings page sends no Referer on"
status=$(request settings_code_again -G "$BASE/app/settings/general" --data "code=$CODE")
expect_status "a web code used twice" 401 "$status"
status=$(request settings_code_unknown "$BASE/app/settings/general?code=0123456789abcdef0123456789abcdef")
expect_status "an unknown web code" 401 "$status"
status=$(request settings_code_empty "$BASE/app/settings/general?code=&token=$TOKEN")
expect_status "an empty web code (the token beside it does not count)" 401 "$status"

MARY=$(sign_in "Mary Lee" "mary@example.com")
status=$(request settings_mary -G "$BASE/app/settings/general" --data "code=$(web_code webcode_mary "$MARY")")
grep -q 'mary@example.com' "$WORK/settings_mary.body" && ! grep -q 'ann@example.com' "$WORK/settings_mary.body" && pass ||
    fail "a web code shows its own session's user"

# Many codes at once from parallel clients: each one works exactly once.
PAR_PIDS=()
for i in $(seq 1 8); do
    web_code "par$i" "$TOKEN" >"$WORK/par$i.code" &
    PAR_PIDS+=($!)
done
wait "${PAR_PIDS[@]}"
PAR_OK=0
for i in $(seq 1 8); do
    [[ "$(request "par_use$i" -G "$BASE/app/settings/general" --data "code=$(cat "$WORK/par$i.code")")" == 200 ]] &&
        PAR_OK=$((PAR_OK + 1))
done
[[ $PAR_OK -eq 8 && $(sort -u "$WORK"/par*.code | wc -l) -eq 8 ]] && pass || fail "parallel web codes ($PAR_OK of 8 worked)"

status=$(request site "$BASE/site")
expect_status "website" 200 "$status"
status=$(request contact "$BASE/site/contact-us")
expect_status "contact page" 200 "$status"

# --- bearer checks -------------------------------------------------------------------------------

for route in "user/get-my-details" "transcript/prompt/secure-list" "transcript/extension/format" "auth/logout" \
    "auth/web-code"; do
    body=()
    [[ "$route" != "user/get-my-details" ]] && body=(-H 'Content-Type: application/json' -d '{}')
    status=$(request noauth "${body[@]}" "$BASE/v1/$route")
    expect_status "$route without Authorization" 401 "$status"
    json_check "$route without Authorization: message" noauth \
        'assert d == {"message": "No Authorization was found in request.headers"}'
    status=$(request badauth "${body[@]}" -H "Authorization: Bearer 0123" "$BASE/v1/$route")
    expect_status "$route with an unknown token" 401 "$status"
    json_check "$route with an unknown token: message" badauth 'assert d == {"message": "Invalid Token"}'
done
status=$(request noauth_upload -F "file=@$WORK/speech.m4a" "$BASE/v1/transcript/extension")
expect_status "upload without Authorization" 401 "$status"

# --- profile -------------------------------------------------------------------------------------

status=$(request profile -H "$AUTH" -H "platform: desktop" "$BASE/v1/user/get-my-details")
expect_status "profile" 200 "$status"
json_check "profile shape" profile '
keys = ["_id", "name", "email", "socialPic", "pic", "favouritePrompts", "defaultPrompt", "defaultSummaryLang",
        "defaultTranscriptLang", "LLMProvider", "emailVerified", "isViaSocial", "onlyTranscript", "gender", "role",
        "createdAt", "updatedAt", "__v", "favouriteLangs"]
assert list(d.keys()) == keys, list(d.keys())
assert d["name"] == "Ann Smith" and d["email"] == "ann@example.com"
assert isinstance(d["pic"], str) and re.fullmatch(r"[A-Za-z0-9][A-Za-z0-9._-]*", d["pic"])
assert isinstance(d["defaultPrompt"], dict) and isinstance(d["defaultPrompt"]["_id"], str)
assert any(isinstance(p, str) for p in d["favouritePrompts"]) and any(isinstance(p, dict) for p in d["favouritePrompts"])
assert all(set(l) >= {"_id", "sCode", "lCode", "title"} for l in d["favouriteLangs"])
assert set(d["LLMProvider"]) == {"title", "value"}
'
PIC=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["pic"])' "$WORK/profile.body")
status=$(request avatar "$BASE/v1/file/$PIC")
expect_status "avatar" 200 "$status"
[[ "$(header_of avatar content-type)" == image/svg+xml* ]] && grep -q '<svg' "$WORK/avatar.body" && pass ||
    fail "avatar is an SVG image"

NOPIC=$(sign_in "No Pic" "nopic@example.com" "pic=none&defaultPrompt=none")
status=$(request profile_nopic -H "Authorization: Bearer $NOPIC" "$BASE/v1/user/get-my-details")
json_check "profile options: no picture, no default format" profile_nopic 'assert d["pic"] == "" and d["defaultPrompt"] is None'

# --- format catalogue ----------------------------------------------------------------------------

status=$(request catalogue -H "$AUTH" -H 'Content-Type: application/json' \
    -d '{"skip":0,"limit":50000,"search":""}' "$BASE/v1/transcript/prompt/secure-list")
expect_status "catalogue" 200 "$status"
json_check "catalogue shape" catalogue '
assert list(d.keys()) == ["s", "d", "page", "limit", "totalPages", "count"], list(d.keys())
assert d["count"] == len(d["d"]) >= 12
keys = ["_id", "userId", "title", "emoji", "isOpen", "svg", "description", "info", "catId", "isActive", "__v",
        "createdAt", "updatedAt", "identifier", "isfavourite", "cat", "category", "catIdentifier"]
svg = re.compile(r"^<svg[^>]*>[\s\S]*</svg>$", re.I)
for f in d["d"]:
    assert list(f.keys()) == keys, list(f.keys())
    assert f["emoji"] or (f["svg"] and svg.match(f["svg"])), f["title"]
    if f["svg"]:
        assert svg.match(f["svg"]), f["title"]
assert len({f["category"] for f in d["d"]}) >= 4
assert any(f["emoji"] and f["svg"] for f in d["d"]) and any(not f["emoji"] for f in d["d"])
assert len({f["_id"] for f in d["d"]}) == len(d["d"])
'
status=$(request catalogue_search -H "$AUTH" -d '{"skip":0,"limit":50000,"search":"LIST"}' "$BASE/v1/transcript/prompt/secure-list")
json_check "catalogue search" catalogue_search 'assert d["d"] and all("list" in f["title"].lower() for f in d["d"])'
status=$(request catalogue_bad -H "$AUTH" -d '{"skip":' "$BASE/v1/transcript/prompt/secure-list")
expect_status "catalogue with malformed JSON" 400 "$status"
json_check "catalogue with malformed JSON: message" catalogue_bad 'assert isinstance(d["message"], str)'

format_id() { # format_id TITLE
    python3 -c 'import json,sys; print(next(f["_id"] for f in json.load(open(sys.argv[1]))["d"] if f["title"] == sys.argv[2]))' \
        "$WORK/catalogue.body" "$1"
}
TODO=$(format_id "To-Do List")
KEYPOINTS=$(format_id "Key Points")
DECISIONS=$(format_id "Decision Log")
QUICK=$(format_id "Quick Summary")

# --- text through a format -----------------------------------------------------------------------

NOTE_KEYS='["title", "userId", "text", "duration", "via", "file", "summary", "metadata", "format", "status",
            "noteStatus", "language", "userAgent", "_id", "createdAt", "updatedAt", "__v"]'
TEXT='Buy milk. Call Anna about the budget; book flights!\nFinish the slides'
for pair in "$TODO:checklist" "$KEYPOINTS:bullets" "$DECISIONS:table" "$QUICK:prose"; do
    id=${pair%%:*}
    kind=${pair##*:}
    status=$(request "format_$kind" -H "$AUTH" -H 'Content-Type: application/json' \
        -d "{\"text\":\"$TEXT\",\"format\":{\"_id\":\"$id\"}}" "$BASE/v1/transcript/extension/format")
    expect_status "format $kind" 200 "$status"
    json_check "format $kind: note" "format_$kind" "
assert list(d.keys()) == $NOTE_KEYS, list(d.keys())
assert d['text'] == 'Buy milk. Call Anna about the budget; book flights!\nFinish the slides'
assert d['format']['_id'] == '$id' and isinstance(d['_id'], str) and d['title']
"
done
json_check "checklist summary" format_checklist '
assert d["summary"].count("- [ ] ") == 4 and "- [ ] Buy milk" in d["summary"]'
json_check "bullet summary" format_bullets '
lines = d["summary"].splitlines()
assert sum(l.startswith("- ") for l in lines) == 4 and "[ ]" not in d["summary"]'
json_check "table summary is one GFM table" format_table '
lines = d["summary"].strip().split("\n")
assert len(lines) == 6 and "|" in lines[0] and "|" in lines[1] and "-" in lines[1]
assert all(len(l.split("|")) == len(lines[0].split("|")) for l in lines[2:])'
json_check "prose summary" format_prose '
assert not any(l.startswith(("- ", "|", "#")) for l in d["summary"].splitlines()) and "Buy milk." in d["summary"]'
status=$(request format_again -H "$AUTH" -d "{\"text\":\"$TEXT\",\"format\":{\"_id\":\"$TODO\"}}" "$BASE/v1/transcript/extension/format")
cmp -s <(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["summary"])' "$WORK/format_again.body") \
    <(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["summary"])' "$WORK/format_checklist.body") &&
    pass || fail "the same text and format give the same summary"

status=$(request format_notext -H "$AUTH" -d '{"format":{}}' "$BASE/v1/transcript/extension/format")
expect_status "format without text" 400 "$status"
json_check "format without text: message" format_notext 'assert isinstance(d["message"], str)'
status=$(request format_unknown -H "$AUTH" -d '{"text":"x","format":{"_id":"nope"}}' "$BASE/v1/transcript/extension/format")
expect_status "format with an unknown format" 404 "$status"
status=$(request format_badjson -H "$AUTH" -d '{"text":' "$BASE/v1/transcript/extension/format")
expect_status "format with malformed JSON" 400 "$status"

# --- audio upload --------------------------------------------------------------------------------

status=$(request upload -H "$AUTH" -H 'platform: desktop' -F "file=@$WORK/speech.m4a;type=audio/mp4" \
    -F onlyTranscript=true "$BASE/v1/transcript/extension")
expect_status "upload" 200 "$status"
json_check "upload: note with transcript and metadata" upload "
assert list(d.keys()) == $NOTE_KEYS, list(d.keys())
assert 'tomorrow' in d['text'], d['text']
assert d['summary'] is None and d['format'] is None
m = d['metadata']
assert m['filename'] == d['file'] and 'mp4' in m['format_name'] and m['nb_streams'] == 1
assert 2.0 < m['duration'] < 4.0 and abs(d['duration'] - m['duration']) < 1e-9
assert m['size'] > 1000 and m['bit_rate'] > 0 and m['probe_score'] > 0
assert set(m['tags']) == {'major_brand', 'minor_version', 'compatible_brands', 'encoder'}
assert d['userAgent']['deviceType'] == 'desktop'
"
STORED=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["file"])' "$WORK/upload.body")

status=$(request upload_format -H "$AUTH" -F "file=@$WORK/speech.m4a" -F "promptsId=$TODO" -F catIdentifier=tasks \
    -F onlyTranscript=false "$BASE/v1/transcript/extension")
expect_status "upload with a format" 200 "$status"
json_check "upload with a format: checklist summary" upload_format "
assert d['format']['_id'] == '$TODO' and '- [ ] ' in d['summary'] and 'tomorrow' in d['summary'].lower()"

status=$(request upload_nofile -H "$AUTH" -F onlyTranscript=true "$BASE/v1/transcript/extension")
expect_status "upload without a file" 400 "$status"
json_check "upload without a file: message" upload_nofile 'assert "file" in d["message"]'
status=$(request upload_text -H "$AUTH" -F "file=@$WORK/notes.txt" "$BASE/v1/transcript/extension")
expect_status "upload of a text file" 415 "$status"
json_check "upload of a text file: message" upload_text 'assert isinstance(d["message"], str)'
status=$(request upload_json -H "$AUTH" -H 'Content-Type: application/json' -d '{}' "$BASE/v1/transcript/extension")
expect_status "upload that is not multipart" 400 "$status"
status=$(request upload_noformat -H "$AUTH" -F "file=@$WORK/speech.m4a" -F onlyTranscript=false "$BASE/v1/transcript/extension")
expect_status "upload asking for a format without promptsId" 400 "$status"

# --- stored audio --------------------------------------------------------------------------------

SIZE=$(stat -c %s "$DATA/file/$STORED")
status=$(request range -H 'Range: bytes=0-99' "$BASE/v1/file/$STORED")
expect_status "range request" 206 "$status"
[[ "$(header_of range content-range)" == "bytes 0-99/$SIZE" && $(stat -c %s "$WORK/range.body") -eq 100 ]] && pass ||
    fail "range request answers the requested bytes"
status=$(request whole "$BASE/v1/file/$STORED")
expect_status "whole file" 200 "$status"
cmp -s "$WORK/whole.body" "$WORK/speech.m4a" && pass || fail "the stored file is the uploaded one"
[[ "$(header_of whole content-type)" == audio/mp4* ]] && pass || fail "stored m4a is served as audio/mp4"
status=$(curl -s -o /dev/null -D "$WORK/head.head" -w '%{http_code}' -I "$BASE/v1/file/$STORED")
expect_status "HEAD on a stored file" 200 "$status"
[[ "$(header_of head content-length)" == "$SIZE" ]] && pass || fail "HEAD gives the file's length"
status=$(request range_past -H "Range: bytes=$((SIZE + 10))-" "$BASE/v1/file/$STORED")
expect_status "range past the end" 416 "$status"
for bad in "../users.json" "..%2Fusers.json" ".upload-x.part" "%2Fetc%2Fpasswd"; do
    status=$(request traversal --path-as-is "$BASE/v1/file/$bad")
    [[ "$status" == 400 || "$status" == 404 ]] && pass || fail "file name '$bad' is refused (got $status)"
done
status=$(request missing_file "$BASE/v1/file/000000000000000000000000.m4a")
expect_status "missing stored file" 404 "$status"

# --- faults are off without --test-faults ----------------------------------------------------------

status=$(request fault_off -H "$AUTH" -H 'X-Test-Fault: status=500;body=none' "$BASE/v1/user/get-my-details")
expect_status "X-Test-Fault is ignored without --test-faults" 200 "$status"
status=$(request test_routes_off "$BASE/test/requests")
expect_status "/test/ routes are absent without --test-faults" 404 "$status"

# --- sign-out ------------------------------------------------------------------------------------

SECOND_AUTH="Authorization: Bearer $SECOND"
SECOND_CODE=$(web_code webcode_second "$SECOND")
status=$(request logout_bad -H "$SECOND_AUTH" -d '{"device":1}' "$BASE/v1/auth/logout")
expect_status "logout without deviceData" 400 "$status"
status=$(request logout -H "$SECOND_AUTH" -H 'Content-Type: application/json' \
    -d '{"deviceData":{"code":"ABC","os":"macOS 14.4","browser":"Desktop","model":"Mac14,2"}}' "$BASE/v1/auth/logout")
expect_status "logout" 200 "$status"
status=$(request after_logout -H "$SECOND_AUTH" "$BASE/v1/user/get-my-details")
expect_status "the signed-out token" 401 "$status"
json_check "the signed-out token: message" after_logout 'assert d == {"message": "Invalid Token"}'
status=$(request settings_signed_out -G "$BASE/app/settings/general" --data "code=$SECOND_CODE")
expect_status "a web code of a signed-out session" 401 "$status"

stop_server

# --- restart with faults on: sessions persist, faults work ------------------------------------------

start_server --test-faults

status=$(request persisted -H "$AUTH" "$BASE/v1/user/get-my-details")
expect_status "a session survives a restart" 200 "$status"
status=$(request persisted_out -H "$SECOND_AUTH" "$BASE/v1/user/get-my-details")
expect_status "a signed-out session stays signed out after a restart" 401 "$status"

fault() { # fault NAME HEADER: request the profile with the fault header; prints the status
    request "$1" -H "$AUTH" -H "X-Test-Fault: $2" "$BASE/v1/user/get-my-details"
}
status=$(fault f500 'status=500;body=none')
expect_status "fault status=500;body=none" 500 "$status"
[[ ! -s "$WORK/f500.body" ]] && pass || fail "fault body=none sends no body"
status=$(fault f422 'status=422;body={}')
expect_status "fault status=422;body={}" 422 "$status"
json_check "fault status=422;body={}: body" f422 'assert d == {}'
status=$(fault f502 'html502')
expect_status "fault html502" 502 "$status"
[[ "$(header_of f502 content-type)" == text/html* ]] && grep -qi '<html' "$WORK/f502.body" && pass ||
    fail "fault html502 sends an HTML page"
status=$(fault ftext 'text200')
expect_status "fault text200" 200 "$status"
[[ "$(cat "$WORK/ftext.body")" == "200" && "$(header_of ftext content-type)" == text/plain* ]] && pass ||
    fail "fault text200 sends the text 200"
status=$(fault ferr 'error-in-body')
expect_status "fault error-in-body" 200 "$status"
json_check "fault error-in-body: body" ferr 'assert "error" in d and isinstance(d["message"], str)'
status=$(fault f201 'status=201')
expect_status "fault status=201" 201 "$status"
json_check "fault status=201 keeps the route's answer" f201 'assert d["email"] == "ann@example.com"'
status=$(fault f204 'status=204')
expect_status "fault status=204" 204 "$status"
[[ ! -s "$WORK/f204.body" ]] && pass || fail "fault status=204 sends no body"
status=$(fault fdelay 'delay=300')
expect_status "fault delay=300" 200 "$status"
status=$(fault fdrop 'drop')
expect_status "fault drop: no answer" 000 "$status"
status=$(fault fbad 'nonsense')
expect_status "a malformed fault header" 400 "$status"
status=$(request fupload -H "$AUTH" -H 'X-Test-Fault: status=500;body={"message":"boom"}' \
    -F "file=@$WORK/speech.m4a" -F onlyTranscript=true "$BASE/v1/transcript/extension")
expect_status "fault on an upload" 500 "$status"
json_check "fault on an upload: body" fupload 'assert d == {"message": "boom"}'

status=$(request rule_add -d '{"path":"/v1/user/get-my-details","fault":"status=503;body=none","count":1}' "$BASE/test/faults")
expect_status "queue a fault" 201 "$status"
status=$(request rule_hit -H "$AUTH" "$BASE/v1/user/get-my-details")
expect_status "a queued fault applies" 503 "$status"
status=$(request rule_used -H "$AUTH" "$BASE/v1/user/get-my-details")
expect_status "a queued fault is used up" 200 "$status"

request held -H "$AUTH" -H 'X-Test-Fault: hold=smoke' "$BASE/v1/user/get-my-details" >"$WORK/held.status" &
held_pid=$!
for _ in $(seq 1 100); do
    request gates "$BASE/test/gates" >/dev/null
    python3 -c 'import json,sys; sys.exit(0 if json.load(open(sys.argv[1]))["waiting"].get("smoke") == 1 else 1)' \
        "$WORK/gates.body" && break
    sleep 0.1
done
json_check "a held request waits at its gate" gates 'assert d["waiting"] == {"smoke": 1} and d["open"] == []'
status=$(request gate_open -d '{"open":"smoke"}' "$BASE/test/gates")
expect_status "open a gate" 200 "$status"
wait "$held_pid"
expect_status "a held request goes on once its gate opens" 200 "$(cat "$WORK/held.status")"
status=$(request gates_closed -X DELETE "$BASE/test/gates")
json_check "closing the gates" gates_closed 'assert d["open"] == []'
status=$(fault fbadgate 'hold=')
expect_status "a gate needs a name" 400 "$status"

LOG_CODE=$(web_code webcode_log "$TOKEN")
status=$(request settings_log -G "$BASE/app/settings/general" --data "code=$LOG_CODE")
expect_status "settings page with a web code after a restart" 200 "$status"
status=$(request settings_log_token -G "$BASE/app/settings/general" --data "token=$TOKEN")
status=$(request referer -H "Referer: $BASE/app/settings/general?platform=desktop&token=$TOKEN&code=$LOG_CODE" "$BASE/v1/file/$PIC")
expect_status "avatar with a Referer" 200 "$status"

status=$(request requests "$BASE/test/requests")
expect_status "request log" 200 "$status"
json_check "request log hides web codes and tokens in queries and the Referer" requests '
pages = [r for r in d["requests"] if r["path"] == "/app/settings/general"]
assert {"code": "(hidden)"} in [r["query"] for r in pages] and {"token": "(hidden)"} in [r["query"] for r in pages]
referer = [r["headers"]["Referer"] for r in d["requests"] if "Referer" in r["headers"]][-1]
assert referer.endswith("/app/settings/general?platform=desktop&token=(hidden)&code=(hidden)"), "the Referer redacted"'
if holds_secret "$WORK/requests.body" -- "$LOG_CODE" "$CODE"; then fail "the request log holds a web code"; else pass; fi
json_check "request log records the upload fields and hides the token" requests '
uploads = [r for r in d["requests"] if r["path"] == "/v1/transcript/extension"]
assert uploads and uploads[-1]["form"] == {"onlyTranscript": "true"} and uploads[-1]["file"]["filename"] == "speech.m4a"
assert all("authorization" not in (k.lower() for k in r["headers"]) for r in d["requests"])'
if grep -q "$TOKEN" "$WORK/requests.body"; then fail "the request log holds a token"; else pass; fi

status=$(request alive -H "$AUTH" "$BASE/v1/user/get-my-details")
expect_status "the server still answers after all of this" 200 "$status"

stop_server

# --- web codes expire -----------------------------------------------------------------------------

VOXALY_DEVSERVER_WEB_CODE_SECONDS=3 start_server --test-faults
STALE=$(web_code webcode_stale "$TOKEN")
FRESH=$(web_code webcode_fresh "$TOKEN")
status=$(request settings_fresh -G "$BASE/app/settings/general" --data "code=$FRESH")
expect_status "a web code used at once" 200 "$status"
sleep 4
status=$(request settings_stale -G "$BASE/app/settings/general" --data "code=$STALE")
expect_status "an expired web code" 401 "$status"
stop_server

# --- a large generated catalogue ------------------------------------------------------------------

"$BIN" --port 0 --data-dir "$DATA" --extra-formats -3 >/dev/null 2>&1
[[ $? -ne 0 ]] && pass || fail "a negative --extra-formats is refused"
start_server --extra-formats 49985
# As the app asks: compressed answers accepted (a large one comes back uncompressed, at once).
status=$(request big_catalogue --compressed --max-time 60 -H "$AUTH" -H 'Content-Type: application/json' \
    -d '{"skip":0,"limit":50000,"search":""}' "$BASE/v1/transcript/prompt/secure-list")
expect_status "catalogue of 50000" 200 "$status"
json_check "catalogue of 50000: every format, categories apart and out of order" big_catalogue '
formats = d["d"]
assert d["count"] == 50000 and len(formats) == 50000, (d["count"], len(formats))
assert len({f["_id"] for f in formats}) == 50000
assert [f["title"] for f in formats[:15]][0] == "Quick Summary"
cats = [f["category"] for f in formats]
first_met = list(dict.fromkeys(cats))
assert len(first_met) >= 200, len(first_met)
runs = sum(1 for a, b in zip(cats, cats[1:]) if a != b) + 1
assert runs > 10 * len(first_met), runs
generated = [c for c in first_met if c.startswith("Collection ")]
assert generated != sorted(generated, key=lambda c: int(c.split()[1])), "first-met order is the numeric order"
assert all(f["emoji"] or f["svg"] for f in formats)
'
status=$(request big_search -H "$AUTH" -H 'Content-Type: application/json' \
    -d '{"search":"weekly memo"}' "$BASE/v1/transcript/prompt/secure-list")
json_check "search in the large catalogue" big_search \
    'assert d["d"] and all("weekly memo" in f["title"].lower() for f in d["d"])'
GENERATED=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["d"][-1]["_id"])' "$WORK/big_catalogue.body")
status=$(request big_format -H "$AUTH" -H 'Content-Type: application/json' \
    -d "{\"text\":\"Plan the week. Call Bob\",\"format\":{\"_id\":\"$GENERATED\"}}" \
    "$BASE/v1/transcript/extension/format")
expect_status "text through a generated format" 200 "$status"
json_check "text through a generated format: its format" big_format "assert d['format']['_id'] == '$GENERATED' and d['summary']"
stop_server

# --- logs never hold a token or a web code --------------------------------------------------------

if holds_secret "$WORK"/server-*.log -- "$TOKEN" "$SECOND" "$NOPIC" "$MARY" "$CODE" "$LOG_CODE" "$STALE" "$FRESH"; then
    fail "a server log line holds a session token or a web code"
else
    pass
fi

echo "$CHECKS checks, $FAILURES failed"
[[ $FAILURES -eq 0 ]]
