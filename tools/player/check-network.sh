#!/usr/bin/env bash
# Builds the network bundle once, then runs two players on it: a server in the background and a client,
# on one free port of 127.0.0.1. Prints the client's output, the server's output and both exit codes as
# "client exit code N" and "server exit code N".
# Usage: check-network.sh <databuilder> <player> <sample.txt> <bundle> -- [player args ...]
builder=$1 player=$2 sample=$3 bundle=$4
shift 4
[ "${1:-}" = "--" ] && shift
rm -rf "$bundle" "$bundle.server" "$bundle.client"
if ! "$builder" "$sample" "$bundle" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export TORVO_NETWORK_PORT=$port
TORVO_APP_ROOT="$PWD/$bundle.server" TORVO_NETWORK_ROLE=server "$player" --bundle "$bundle" "$@" >"$bundle.server.log" 2>&1 &
server=$!
# The client starts once the server listens (or the server has stopped).
for _ in $(seq 1 200); do
  grep -q "NetworkPilot: server listening" "$bundle.server.log" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
TORVO_APP_ROOT="$PWD/$bundle.client" TORVO_NETWORK_ROLE=client "$player" --bundle "$bundle" "$@" >"$bundle.client.log" 2>&1
client=$?
wait "$server"
serverStatus=$?
cat "$bundle.client.log"
echo "client exit code $client"
cat "$bundle.server.log"
echo "server exit code $serverStatus"
[ "$client" = 0 ] && [ "$serverStatus" = 0 ]
