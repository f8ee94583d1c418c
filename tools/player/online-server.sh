# Sourced by the online check wrappers: starts torvo_testserver with its fake cloud (its state in a fresh
# folder) as ./dev run starts it, waits for its URL and points the player at it (TORVO_SERVICES_SERVER and
# its secret). With ONLINE_BACKEND_STATE the game backend's stand-in starts from a copy of that state file
# (TORVO_BACKEND_STATE; the copy takes what the run writes). The server is killed when the wrapper exits.
# Usage: online_server <testserver>
online_server() {
  local server=$1
  online_dir=$(mktemp -d)
  "$server" --cloud --data "$online_dir/services" --log >"$online_dir/server.log" 2>&1 &
  online_pid=$!
  trap 'kill -KILL "$online_pid" 2>/dev/null; wait "$online_pid" 2>/dev/null; rm -rf "$online_dir"' EXIT
  local i
  for i in $(seq 600); do
    grep -q '^http ' "$online_dir/server.log" 2>/dev/null && break
    kill -0 "$online_pid" 2>/dev/null || break
    sleep 0.1
  done
  local url
  url=$(sed -n 's/^http  *//p' "$online_dir/server.log")
  if [ -z "$url" ]; then
    cat "$online_dir/server.log"
    echo "the test server printed no URL"
    exit 1
  fi
  echo "server at $url"
  export TORVO_SERVICES_SERVER=$url TORVO_SERVICES_SECRET=${TORVO_TESTSERVER_SECRET:-secret}
  if [ -n "${ONLINE_BACKEND_STATE:-}" ]; then
    cp "$ONLINE_BACKEND_STATE" "$online_dir/backend.json"
    export TORVO_BACKEND_STATE=$online_dir/backend.json
  fi
}
