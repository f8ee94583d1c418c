#!/usr/bin/env bash
# The game configuration's sources through the shipped player (samples/configuration.txt) against
# torvo_testserver --cloud answering the remote application configuration with a given document
# (--app-config): builds the bundle, starts the server, runs the player once with the maker's services on the
# server's http URL (a fresh application root and keychain) and prints its output and "exit code N".
# Usage: check-configuration.sh <testserver> <databuilder> <player> <sample.txt> <bundle> <document>
#        -- [player args ...]
server=$1 builder=$2 player=$3 sample=$4 bundle=$5 document=$6
shift 6
[ "${1:-}" = "--" ] && shift
rm -rf "$bundle" "$bundle".root "$bundle".keys "$bundle".run.log
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
if ! "$builder" "$sample" "$bundle" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
fifo=$(mktemp -u) && mkfifo "$fifo"
"$server" --cloud --app-config "$document" >"$fifo" &
pid=$!
exec 3<"$fifo"
rm -f "$fifo"
url=
while read -r -t 20 label value <&3; do
  if [ "$label" = http ]; then
    url=$value
    break
  fi
done
if [ -z "$url" ]; then
  echo "the test server printed no URL"
  kill "$pid" 2>/dev/null
  exit 1
fi
cat <&3 >/dev/null &
reader=$!
TORVO_SERVICES_SERVER=$url TORVO_SERVICES_SECRET=${TORVO_TESTSERVER_SECRET:-secret} \
  TORVO_APP_ROOT="$PWD/$bundle.root" TORVO_KEYCHAIN_DIR="$PWD/$bundle.keys" \
  "$player" --bundle "$bundle" "$@" >"$bundle.run.log" 2>&1
status=$?
cat "$bundle.run.log"
echo "exit code $status"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
kill "$reader" 2>/dev/null
exit 0
