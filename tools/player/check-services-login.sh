#!/usr/bin/env bash
# The services manager's login flow through the shipped player (samples/backend.txt, or another sample)
# against torvo_testserver --cloud: the maker's services on the server's http URL (TORVO_SERVICES_SERVER, the sample
# application's secret), each device with an application root and a keychain of its own.
#   first:    a new device starts twice: the first start registers a player, the second restores it.
#   conflict: device A logs in with the social account logged in and links it; device B, also logged in
#             with that account, finds it linked to A's player and continues as that player.
#   config:   one start, the server serving CHECK_APP_CONFIG's text as the remote configuration.
# Prints each run's output, "exit code N" after it and "run N" before it, then "same player on both runs"
# or "other players: A / B" for the players the two runs' flows linked, and "the first run registered for
# push" when the SDK confirmed the first run's push registration.
# Usage: check-services-login.sh <first|conflict|config> <testserver> <databuilder> <player> <sample.txt> <bundle>
#        -- [player args ...]
. "$(dirname "$0")/testserver.sh"
mode=$1 server=$2 builder=$3 player=$4 sample=$5 bundle=$6
shift 6
[ "${1:-}" = "--" ] && shift
rm -rf "$bundle" "$bundle".root* "$bundle".keys* "$bundle".state.json "$bundle".run*.log
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
export TORVO_BACKEND_STATE="$PWD/$bundle.state.json"
if ! "$builder" "$sample" "$bundle" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
# CHECK_APP_CONFIG: a file the server serves as the remote configuration's document.
server_args=(--cloud)
[ -n "${CHECK_APP_CONFIG:-}" ] && server_args+=(--app-config "$CHECK_APP_CONFIG")
start_testserver "$server" "${server_args[@]}"
url=$server_url
read_testserver
export TORVO_SERVICES_SERVER=$url TORVO_SERVICES_SECRET=${TORVO_TESTSERVER_SECRET:-secret}
run() { # n device [VAR=value ...]
  local n=$1 device=$2
  shift 2
  echo "run $n"
  env "$@" TORVO_APP_ROOT="$PWD/$bundle.root$device" TORVO_KEYCHAIN_DIR="$PWD/$bundle.keys$device" \
    "$player" --bundle "$bundle" "${args[@]}" >"$bundle.run$n.log" 2>&1
  local status=$?
  cat "$bundle.run$n.log"
  echo "exit code $status"
}
args=("$@")
if [ "$mode" = conflict ]; then
  run 1 A TORVO_SOCIAL_LOGGED_IN=1
  run 2 B TORVO_SOCIAL_LOGGED_IN=1
elif [ "$mode" = config ]; then
  run 1 A
else
  run 1 A
  run 2 A
fi
stop_testserver
linked() { sed -n 's/^BackendProbe: identity linked at frame [0-9]*: player \([^,]*\),.*/\1/p' "$bundle.run$1.log" | tail -1; }
first=$(linked 1) second=$(linked 2)
if [ -n "$first" ] && [ "$first" = "$second" ]; then
  echo "same player on both runs"
else
  echo "other players: ${first:-none} / ${second:-none}"
fi
if grep -q "^Services: push registered" "$bundle.run1.log"; then
  echo "the first run registered for push"
fi
