#!/usr/bin/env bash
# check-player.sh with the game online: the project's services server started first (online-server.sh).
# Usage: check-online-player.sh <testserver> <check-player.sh arguments ...>
here=$(cd "$(dirname "$0")" && pwd)
. "$here/online-server.sh"
online_server "$1"
shift
bash "$here/check-player.sh" "$@"
