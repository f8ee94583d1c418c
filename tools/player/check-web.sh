#!/usr/bin/env bash
# Starts torvo_testserver with its web routes (its /web/bundles/ serving the files of the bundle folder,
# where the data builder writes a web bundle), then runs check-player.sh with TORVO_WEB_URL set to the
# server's http base URL and TORVO_HWSTATS_URL to its hardware-statistics receiver; the server is stopped
# afterwards and its closing lines (the receiver's verdict on each report) are printed. With --again the
# player starts a second time on the same bundle and per-user files, as a second start of an install.
# Usage: check-web.sh [--again] <testserver> <check-player.sh arguments ...>
again=0
if [ "$1" = --again ]; then
  again=1
  shift
fi
server=$1
shift
fifo=$(mktemp -u) && mkfifo "$fifo"
# check-player.sh's arguments: builder player sample bundle ...; the bundle folder is made afresh there.
"$server" --web "$PWD/$4" >"$fifo" &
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
# Keep reading the server's output so it never blocks on a full pipe; only its closing lines are shown.
sed -n '/^stopped after/,$p' <&3 &
reader=$!
export TORVO_WEB_URL=$url TORVO_HWSTATS_URL=$url/HWStats.cgi
bash "$(dirname "$0")/check-player.sh" "$@"
status=$?
if [ "$again" = 1 ] && [ "$status" = 0 ]; then
  # check-player.sh's arguments: builder player sample bundle [build arguments] -- [player arguments].
  player=$2 bundle=$4
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do shift; done
  [ "${1:-}" = "--" ] && shift
  TORVO_APP_ROOT="$PWD/$bundle.root" "$player" --bundle "$bundle" "$@"
  echo "exit code $?"
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
wait "$reader" 2>/dev/null
exit $status
