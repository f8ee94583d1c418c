#!/usr/bin/env bash
# The cross-promotion drawer's run against the test server: starts torvo_testserver with its web routes
# serving the drawer's files of the bundle (Data/Raw/promo, which the data builder writes), runs
# check-player.sh with TORVO_PROMO_URL set to the files' address, then stops the server and runs the
# player a second time on the same bundle and per-user files: the drawer's files then come from its cache
# on disk (the server is gone). Each run ends with "exit code N".
# Usage: check-promo.sh <testserver> <check-player.sh arguments ...>
server=$1
shift
bundle=$4
fifo=$(mktemp -u) && mkfifo "$fifo"
"$server" --web "$PWD/$bundle/Data/Raw/promo" >"$fifo" &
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
# Keep reading the server's output so it never blocks on a full pipe.
cat <&3 >/dev/null &
reader=$!
export TORVO_PROMO_URL=$url/web/bundles/
echo "=== first run (files from the test server)"
bash "$(dirname "$0")/check-player.sh" "$@"
status=$?
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
wait "$reader" 2>/dev/null
if [ "$status" = 0 ]; then
  echo "=== second run (the test server stopped)"
  player=$2
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do shift; done
  [ "${1:-}" = "--" ] && shift
  TORVO_APP_ROOT="$PWD/$bundle.root" "$player" --bundle "$bundle" "$@"
  echo "exit code $?"
fi
exit $status
