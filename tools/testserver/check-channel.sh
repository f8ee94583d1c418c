#!/usr/bin/env bash
# Starts torvo_testserver --channel with the sample folder, prints its start-up lines (the channel route
# among the routes) and stops it; a server that refuses the option or never starts fails.
# Usage: check-channel.sh <testserver> <channel folder>
server=$1
folder=$2
out=$(mktemp)
"$server" --channel "$folder" >"$out" 2>&1 &
pid=$!
for _ in $(seq 1 200); do
  grep -q '^cdn\|^route GET /channel/\*' "$out" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill "$pid" 2>/dev/null
wait "$pid"
status=$?
cat "$out"
rm -f "$out"
echo "exit code $status"
