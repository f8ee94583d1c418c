#!/usr/bin/env bash
# Starts torvo_testserver with its web routes, then runs check-player.sh with TORVO_WEB_URL set to the
# server's http base URL; the server is stopped afterwards.
# Usage: check-web.sh <testserver> <check-player.sh arguments ...>
server=$1
shift
fifo=$(mktemp -u) && mkfifo "$fifo"
"$server" --web >"$fifo" &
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
TORVO_WEB_URL=$url bash "$(dirname "$0")/check-player.sh" "$@"
status=$?
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit $status
