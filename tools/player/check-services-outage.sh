#!/usr/bin/env bash
# The shipped game against the project's services server (torvo_testserver --cloud, its state kept in a
# data folder) when the server goes away in the middle of a run and comes back on the same port:
#   late:   the server is gone before the game starts: the login gives up, the game plays on offline,
#           the server comes back, and the game's next try logs in (a new player, registered then).
#   pulled: the game logs in, then the server is killed (SIGKILL) and started again on its data folder:
#           the game plays on, and once the server is back its requests are answered for the same
#           player (no new registration: the session outlived the restart), and a cloud save that
#           failed while it was away is sent again and taken.
#   play:   one run of the game with its pilots (no outage), the server started as ./dev run starts it
#           (also --web and --channel samples/channel): each level's result goes up as a score, and the
#           server takes them; what the server answered of the payment service, the ads and analytics is
#           counted, and the store receipts it checked (each store purchase accepted by the server).
#   again:  a whole run on a fresh device, the server stopped (SIGTERM) and started anew on its data
#           folder (another port), then a second run on the same device: the second run restores the
#           first run's player and reads back the first run's cloud save and mailbox (the server puts a
#           welcome message in each new player's mailbox, read by the first run already).
#   three:  the whole game with its pilots (as play), the server killed (SIGKILL) and started again on its
#           port and data folder at three points: once the player is logged in, after the shop's first
#           purchase from the store, and after the second level's result. The coins of every result and purchase are the
#           ones a run without outages shows (the expectation names them), each level's score reaches the
#           server, and at the end the cloud holds the device's last progress.
#   device: as again, with a social account logged in (the TORVO_SOCIAL_* settings of the caller), but
#           the second run is another device (data folder and keychain of its own): it registers a player
#           of its own, its link finds the account belongs to the first run's player, it logs in as that
#           player and merges the first run's cloud save into its new progress.
#   restore: as again, but the device loses its progress files (the progress store, its older copies and
#           its cloud base) between the runs: the second run starts a new progress, merges the first
#           run's cloud save into it, and the merged progress goes up.
#   damaged: as again, but the first run's cloud save is spoilt in the server's state while it is down:
#           the second run refuses it and its own progress replaces it.
# Prints "server N at URL" when each server starts, "server killed" and "server back", the player's
# output, "exit code N" and then what the second server answered ("back: answered STATUS METHOD PATH", one
# line each, in order) and the verdict lines the expectation reads.
# Usage: check-services-outage.sh <late|pulled> <testserver> <databuilder> <player> <sample.txt> <bundle>
#        [data-builder overrides ...] -- [player args ...]
mode=$1 server=$2 builder=$3 player=$4 sample=$5 bundle=$6
shift 6
overrides=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  overrides+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
rm -rf "$bundle" "$bundle".root "$bundle".root2 "$bundle".keys "$bundle".keys2 "$bundle".services \
  "$bundle".server*.log "$bundle".run.log
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
# No picture of these runs is checked: their frames are not rasterised (TORVO_DRAWN_FRAMES=stored), which
# was most of their cost, and on two cores the player's drawing held back the server beside it. Not in
# "three": there the server goes away at points of the game, and the level results count on the remote
# configuration that the server's return brings in real time; undrawn, the frames outran it and the first
# result paid nothing ("no level_rewards in the configuration").
[ "$mode" = three ] || export TORVO_DRAWN_FRAMES=${TORVO_DRAWN_FRAMES:-stored}
if ! "$builder" "$sample" "$bundle" "${overrides[@]}" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
data=$PWD/$bundle.services
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
}
trap cleanup EXIT

# Waits up to 60 s (WAIT_TENTHS tenths of a second) for a line matching the pattern in the file (or for
# WAIT_COUNT such lines); false when none came.
wait_for() { # file pattern [pid that must stay alive]
  local i n
  for i in $(seq "${WAIT_TENTHS:-600}"); do
    # grep -c prints nothing while the file does not exist yet: that counts as none.
    n=$(grep -a -c -E "$2" "$1" 2>/dev/null)
    [ "${n:-0}" -ge "${WAIT_COUNT:-1}" ] && return 0
    if [ -n "${3:-}" ] && ! kill -0 "$3" 2>/dev/null; then
      n=$(grep -a -c -E "$2" "$1" 2>/dev/null)
      [ "${n:-0}" -ge "${WAIT_COUNT:-1}" ]
      return
    fi
    sleep 0.1
  done
  return 1
}

start_server() { # n [port]
  local n=$1 log=$bundle.server$1.log
  local extra=()
  [ -n "${2:-}" ] && extra=(--port "$2")
  # The whole game's run meets the server as ./dev run starts it.
  case $mode in play | three) extra+=(--web --channel "$(dirname "$sample")/channel") ;; esac
  "$server" --cloud --data "$data" --log --welcome "Welcome to the lab" "${extra[@]}" >"$log" 2>&1 &
  server_pid=$!
  pids+=("$server_pid")
  if ! wait_for "$log" '^http ' "$server_pid"; then
    cat "$log"
    echo "the test server printed no URL"
    exit 1
  fi
  url=$(sed -n 's/^http  //p' "$log")
  echo "server $n at $url"
  grep -a '^state problem' "$log"
}

# A killed server leaves its scratch folder (its certificates) behind: removed here.
kill_server() {
  local scratch
  scratch=$(sed -n 's|^ca    \(.*\)/ca.pem$|\1|p' "$bundle.server$1.log")
  kill -KILL "$server_pid"
  wait "$server_pid" 2>/dev/null
  case $scratch in */torvo-testserver-*) rm -rf "$scratch" ;; esac
  echo "server killed"
}

# The store receipts the servers checked (their kept state): how many checks, how many were refused, and
# the store transactions accepted (each once, however often it was asked for).
receipts() {
  python3 - "$data/state.json" <<'PY'
import json, sys
checked = json.load(open(sys.argv[1])).get("checkedReceipts", [])
refused = [r for r in checked if r["result"] != "OK"]
accepted = {r["transactionId"] for r in checked if r["result"] == "OK"}
print("store receipts at the server: %d checked, %d refused, %d store purchases accepted" %
      (len(checked), len(refused), len(accepted)))
PY
}

start_server 1
port=${url##*:}
export TORVO_SERVICES_SERVER=$url TORVO_SERVICES_SECRET=${TORVO_TESTSERVER_SECRET:-secret}
[ "$mode" = late ] && kill_server 1
two_runs=0
case $mode in again | restore | damaged | device) two_runs=1 ;; esac
root2=$PWD/$bundle.root
keys2=$PWD/$bundle.keys
[ "$mode" = device ] && root2=$PWD/$bundle.root2 keys2=$PWD/$bundle.keys2
if [ "$two_runs" = 1 ]; then
  TORVO_APP_ROOT="$PWD/$bundle.root" TORVO_KEYCHAIN_DIR="$PWD/$bundle.keys" \
    "$player" --bundle "$bundle" "$@" >"$bundle.run1.log" 2>&1
  status=$?
  echo "run 1"
  cat "$bundle.run1.log"
  echo "exit code $status"
  kill -TERM "$server_pid"
  wait "$server_pid" 2>/dev/null
  echo "server stopped"
  if [ "$mode" = restore ]; then
    rm -f "$root2"/Documents/progress.dat*
    echo "progress files removed"
  fi
  if [ "$mode" = damaged ]; then
    # The stored progress becomes four bytes that are no progress file (kept raw, so the SDK reads them).
    python3 - "$data/state.json" <<'PY' && echo "cloud save spoilt"
import json, sys
path = sys.argv[1]
state = json.load(open(path))
spoilt = 0
for entries in state.get("storage", {}).values():
    for key, entry in entries.items():
        if key.endswith("/progress"):
            entry.update(value="QUJDRA==", encoding="SDKv1", decoded="QUJDRA==")
            spoilt += 1
json.dump(state, open(path, "w"))
sys.exit(0 if spoilt else 1)
PY
  fi
  start_server 2
  export TORVO_SERVICES_SERVER=$url
fi
TORVO_APP_ROOT="$root2" TORVO_KEYCHAIN_DIR="$keys2" \
  "$player" --bundle "$bundle" "$@" >"$bundle.run.log" 2>&1 &
player_pid=$!
pids+=("$player_pid")
if [ "$two_runs" = 1 ]; then
  echo "run 2"
elif [ "$mode" = play ]; then
  echo "run"
elif [ "$mode" = three ]; then
  echo "run"
  n=1
  # The points: logged in; the shop's first purchase from the store; the second level's result.
  for point in '1 ^Services: identity linked' '1 ^GameShopPilot: purchase succeeded: kind 36$' \
    '2 ^SampleLevelPilot: results: [0-9] stars'; do
    WAIT_COUNT=${point%% *} WAIT_TENTHS=3000 wait_for "$bundle.run.log" "${point#* }" "$player_pid" ||
      echo "the run never reached ${point#* }"
    kill_server "$n"
    sleep 1
    n=$((n + 1))
    start_server "$n" "$port"
    echo "server back"
  done
elif [ "$mode" = late ]; then
  wait_for "$bundle.run.log" '^Services: login flow aborted' "$player_pid" || echo "the login never gave up"
else
  wait_for "$bundle.run.log" '^Services: identity linked' "$player_pid" || echo "the game never logged in"
  kill_server 1
  # The game goes on without it for a while: its start-up ends, and a save of its progress finds no
  # server to take it.
  wait_for "$bundle.run.log" '^StartupSequence: start-up done' "$player_pid" || echo "the start-up never ended"
  wait_for "$bundle.run.log" '^Services: cloud save not stored' "$player_pid" || echo "no cloud save failed"
fi
if [ "$mode" = three ]; then
  :
elif [ "$mode" = play ]; then
  # The one server of the run answers as the second would (its log is read below).
  cp "$bundle.server1.log" "$bundle.server2.log" 2>/dev/null
elif [ "$two_runs" = 0 ] && [ "$mode" != three ]; then
  start_server 2 "$port"
  [ "$url" = "http://127.0.0.1:$port" ] || echo "the server came back elsewhere: $url"
  echo "server back"
fi
wait "$player_pid"
status=$?
cat "$bundle.run.log"
echo "exit code $status"
kill -TERM "$server_pid" 2>/dev/null
wait "$server_pid" 2>/dev/null
[ "$mode" = play ] && cp "$bundle.server1.log" "$bundle.server2.log"
if [ "$mode" = three ]; then
  # Every server's answers, in order, as one log.
  cat "$bundle.server1.log" "$bundle.server2.log" "$bundle.server3.log" "$bundle.server4.log" >"$bundle.servers.log"
  echo "registrations: $(grep -a -c '^answer 200 POST /session/1/apps/app1/sessions/register$' "$bundle.servers.log")"
  # A score sent while a server went away is kept and goes again with a later one (its callbacks are not
  # called again), so what counts is the scores the servers hold, one per level the run played.
  python3 - "$data/state.json" "$PWD/$bundle.root/Documents/progress.dat" <<'PY'
import base64, json, sys
state = json.load(open(sys.argv[1]))
held = [level for level, players in state.get("leaderboard", {}).items() if players]
print("levels whose score the servers hold: %d" % len(held))
local = base64.b64encode(open(sys.argv[2], "rb").read()).decode()
copies = [entry.get("decoded") for entries in state.get("storage", {}).values()
          for key, entry in entries.items() if key.endswith("/progress")]
print("cloud copies of the progress: %d" % len(copies))
if copies and copies[0] == local:
    print("the cloud holds the device's last progress")
PY
  receipts
  exit 0
fi
sed -n 's/^answer \([0-9]*\) \([A-Z]*\) \(.*\)/back: answered \1 \2 \3/p' "$bundle.server2.log"
registered() { grep -a -c '^answer 200 POST /session/1/apps/app1/sessions/register$' "$1"; }
# The requests of a session (everything but the session routes themselves) answered after the return.
served=$(grep -a -c -E '^answer 2[0-9][0-9] [A-Z]+ /(ads|apdrive|collector|configmaster|configuration|catalog|wallet|storage|leaderboard|messaging)/' "$bundle.server2.log")
echo "registrations: before $(registered "$bundle.server1.log"), after $(registered "$bundle.server2.log")"
[ "$served" -gt 0 ] && echo "the game's requests were served after the return"
player_after() { grep -a -A1000000 '^Services: login flow aborted' "$bundle.run.log" | sed -n 's/^Services: session open for player \(.*\)/\1/p' | head -1; }
# The cloud saves the game made: stored before the server went, failed while it was away, stored after.
grep -a -q '^answer 200 POST /storage/1.0/state$' "$bundle.server2.log" && echo "the server took a cloud save after the return"
if [ "$two_runs" = 1 ]; then
  first=$(sed -n 's/^Services: session open for player \(.*\)/\1/p' "$bundle.run1.log" | head -1)
  second=$(sed -n 's/^Services: session open for player \(.*\)/\1/p' "$bundle.run.log" | head -1)
  [ -n "$first" ] && [ "$first" = "$second" ] && echo "the same player on both runs: $first"
  grep -a -q '^Services: cloud save read' "$bundle.run1.log" || echo "the first run found no cloud save"
  stored=$(sed -n 's/^Services: cloud save at the end: .*, the last //p' "$bundle.run1.log" | tail -1)
  read=$(sed -n 's/^Services: cloud save read: //p' "$bundle.run.log" | head -1)
  [ -n "$stored" ] && [ "$stored" = "$read" ] && echo "the second run read the first run's last cloud save"
  applied=$(sed -n 's/^Services: cloud save applied: \([0-9]*\) from the cloud.*/\1/p' "$bundle.run.log" | head -1)
  [ "${applied:-0}" -gt 0 ] && echo "the second run took $applied entries from the first run's cloud save"
  if grep -a -q '^Services: cloud save refused: damaged' "$bundle.run.log"; then
    echo "the second run refused the cloud save"
    grep -a -A1000000 '^Services: cloud save refused' "$bundle.run.log" | grep -a -q '^Services: cloud save stored: ' &&
      echo "the second run's progress replaced it"
  fi
  mail1=$(sed -n 's/^Services: mailbox read: //p' "$bundle.run1.log" | head -1)
  mail2=$(sed -n 's/^Services: mailbox read: //p' "$bundle.run.log" | head -1)
  [ -n "$mail1" ] && [ "$mail1" = "$mail2" ] && echo "the second run read the first run's mailbox: $mail2"
fi
if [ "$mode" = play ]; then
  log2=$bundle.server2.log
  echo "scores submitted: $(grep -a -c '^Services: score submitted: ' "$bundle.run.log"), taken by the server: $(grep -a -c '^answer 200 POST /leaderboard/1.0/score$' "$log2")"
  # The payment service's online half (the session's catalog and voucher wallet), the ad requests and the
  # analytics uploads, as the server answered them; the events it decoded are printed when it stops.
  echo "payment service at the server: catalog $(grep -a -c '^answer 200 GET /catalog/3.0/products$' "$log2"), wallet $(grep -a -c '^answer 200 GET /wallet/3.0/state$' "$log2")"
  echo "ads at the server: $(grep -a -c '^answer 200 POST /ads/1.0/ad$' "$log2") ad requests, $(grep -a -c '^answer 200 POST /ads/1.0/track/' "$log2") tracking reports"
  echo "analytics at the server: $(grep -a -c '^answer 200 POST /collector/1.0/events$' "$log2") uploads, $(grep -a -c '^analytics event ' "$log2") events, session started $(grep -a -c '^analytics event session_started ' "$log2")"
  receipts
fi
if [ "$mode" = late ]; then
  id=$(player_after)
  [ -n "$id" ] && echo "logged in after the return as $id"
  # The configuration the start-up could not have is asked for again once the late login opens a session.
  grep -a -A1000000 '^Services: asking for the remote configuration again$' "$bundle.run.log" |
    grep -a -q '^Services: remote configuration received: [0-9]* bytes$' &&
    echo "the remote configuration came after the late login"
fi
exit 0
