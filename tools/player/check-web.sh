#!/usr/bin/env bash
# Starts torvo_testserver with its web routes (its /web/bundles/ serving the files of the bundle folder,
# where the data builder writes a web bundle), then runs check-player.sh with TORVO_WEB_URL set to the
# server's http base URL and TORVO_HWSTATS_URL to its hardware-statistics receiver; the server is stopped
# afterwards and its closing lines (the receiver's verdict on each report) are printed. With --again the
# player starts a second time on the same bundle and per-user files, as a second start of an install.
# Usage: check-web.sh [--again] <testserver> <check-player.sh arguments ...>
. "$(dirname "$0")/testserver.sh"
again=0
if [ "$1" = --again ]; then
  again=1
  shift
fi
server=$1
shift
# check-player.sh's arguments: builder player sample bundle ...; the bundle folder is made afresh there.
start_testserver "$server" --web "$PWD/$4"
url=$server_url
read_testserver closing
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
stop_testserver
exit $status
