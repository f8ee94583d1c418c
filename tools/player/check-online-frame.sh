#!/usr/bin/env bash
# check-frame.sh with the game online: the project's services server started first (online-server.sh).
# Usage: check-online-frame.sh <testserver> <check-frame.sh arguments ...>
here=$(cd "$(dirname "$0")" && pwd)
. "$here/online-server.sh"
online_server "$1"
shift
bash "$here/check-frame.sh" "$@"
