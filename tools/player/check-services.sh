#!/usr/bin/env bash
# Starts torvo_testserver with its fake cloud (access token "services-token") and its web routes, then
# runs check-player.sh with TORVO_WEB_URL set to the server's http base URL and the analytics events'
# cloud sink pointed at the same server (TORVO_ANALYTICS_SERVER, its token and the sample application's
# secret); the server is stopped afterwards and its closing lines (the analytics events it received among
# them) are printed.
# Usage: check-services.sh <testserver> <check-player.sh arguments ...>
server=$1
shift
token=services-token
fifo=$(mktemp -u) && mkfifo "$fifo"
"$server" --token "$token" --cloud --web "$PWD/$4" >"$fifo" &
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
sed -n '/^stopped after/,$p' <&3 &
reader=$!
export TORVO_WEB_URL=$url TORVO_ANALYTICS_SERVER=$url TORVO_ANALYTICS_TOKEN=$token TORVO_ANALYTICS_SECRET=secret
bash "$(dirname "$0")/check-player.sh" "$@"
status=$?
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
wait "$reader" 2>/dev/null
exit $status
