#!/usr/bin/env bash
# Starts torvo_testserver with its fake cloud (access token "services-token") and its web routes, then
# runs check-player.sh with TORVO_WEB_URL set to the server's http base URL and the analytics events'
# cloud sink pointed at the same server (TORVO_ANALYTICS_SERVER, its token and the sample application's
# secret); the server is stopped afterwards and its closing lines (the analytics events it received among
# them) are printed.
# Usage: check-services.sh <testserver> <check-player.sh arguments ...>
. "$(dirname "$0")/testserver.sh"
server=$1
shift
token=services-token
start_testserver "$server" --token "$token" --cloud --web "$PWD/$4"
url=$server_url
read_testserver closing
export TORVO_WEB_URL=$url TORVO_ANALYTICS_SERVER=$url TORVO_ANALYTICS_TOKEN=$token TORVO_ANALYTICS_SECRET=secret
bash "$(dirname "$0")/check-player.sh" "$@"
status=$?
stop_testserver
exit $status
