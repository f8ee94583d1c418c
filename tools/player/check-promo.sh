#!/usr/bin/env bash
# The cross-promotion drawer's run against the test server: starts torvo_testserver with its web routes
# serving the drawer's files of the bundle (Data/Raw/promo, which the data builder writes), runs
# check-player.sh with TORVO_PROMO_URL set to the files' address, then stops the server and runs the
# player a second time on the same bundle and per-user files: the drawer's files then come from its cache
# on disk (the server is gone). Each run ends with "exit code N".
# Usage: check-promo.sh <testserver> <check-player.sh arguments ...>
. "$(dirname "$0")/testserver.sh"
server=$1
shift
bundle=$4
start_testserver "$server" --web "$PWD/$bundle/Data/Raw/promo"
url=$server_url
# read_testserver
export TORVO_PROMO_URL=$url/web/bundles/
echo "=== first run (files from the test server)"
bash "$(dirname "$0")/check-player.sh" "$@"
status=$?
stop_testserver
if [ "$status" = 0 ]; then
  echo "=== second run (the test server stopped)"
  player=$2
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do shift; done
  [ "${1:-}" = "--" ] && shift
  TORVO_APP_ROOT="$PWD/$bundle.root" "$player" --bundle "$bundle" "$@"
  echo "exit code $?"
fi
exit $status
