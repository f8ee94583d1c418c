#!/usr/bin/env bash
# Starts torvo_testserver with an access token and a fixed server time that moves on by a step after each
# answer (its time route signed under the sample application's secret, or answering as the answer word
# says), then runs check-player.sh with the player's time-server settings naming the server's http base
# URL, its token and the secret; the server is stopped afterwards and its closing line (the requests it
# served) is printed. With --again the player starts a second time on the same bundle and per-user files,
# against the same server, as a restart of the game.
# Usage: check-timeserver.sh [--again] <testserver> <seconds> <step> <signed|forged|unavailable|stalled>
#          <check-player.sh arguments ...>
. "$(dirname "$0")/testserver.sh"
again=0
if [ "$1" = --again ]; then
  again=1
  shift
fi
server=$1 seconds=$2 step=$3 answer=$4
shift 4
token=clock-token
export TORVO_TESTSERVER_SECRET=clock-secret
# "stalled": signed answers, each held back 15 s (longer than the game waits for one).
options=(--time-answer "$answer")
[ "$answer" = stalled ] && options=(--time-answer signed --time-stall 15000)
start_testserver "$server" --token "$token" --time "$seconds" --time-step "$step" "${options[@]}"
url=$server_url
read_testserver closing
# The device's wall clock stands at the server's first answer, so the clock offset is the zone's alone.
export TORVO_DEVICE_CLOCK=$seconds
export TORVO_TIME_SERVER=$url TORVO_TIME_SERVER_TOKEN=$token TORVO_TIME_SERVER_SECRET=$TORVO_TESTSERVER_SECRET
bash "$(dirname "$0")/check-player.sh" "$@"
status=$?
if [ "$again" = 1 ] && [ "$status" = 0 ]; then
  # check-player.sh's arguments: builder player sample bundle [build arguments] -- [player arguments].
  player=$2 bundle=$4
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do shift; done
  [ "${1:-}" = "--" ] && shift
  echo "restart"
  TORVO_APP_ROOT="$PWD/$bundle.root" "$player" --bundle "$bundle" "$@"
  echo "exit code $?"
fi
stop_testserver
exit $status
