# The test server's start and stop for the check scripts that run the player against it (sourced).
#   start_testserver <testserver> [server arguments ...]: starts it with its output on descriptor 3 and
#     waits up to 20 s for its "http <url>" line: server_pid and server_url are set; without the line it
#     prints "the test server printed no URL", stops the server and exits the script with 1.
#   read_testserver [closing]: keeps reading the server's output in the background (server_reader), so it
#     never blocks on a full pipe; with "closing" its closing lines (from "stopped after" on) are printed.
#   stop_testserver: stops the server and waits for it and for the reader.
start_testserver() {
  local server=$1
  shift
  local fifo
  fifo=$(mktemp -u) && mkfifo "$fifo"
  "$server" "$@" >"$fifo" &
  server_pid=$!
  exec 3<"$fifo"
  rm -f "$fifo"
  server_url=
  local label value
  while read -r -t 20 label value <&3; do
    if [ "$label" = http ]; then
      server_url=$value
      break
    fi
  done
  if [ -z "$server_url" ]; then
    echo "the test server printed no URL"
    kill "$server_pid" 2>/dev/null
    exit 1
  fi
}

read_testserver() {
  if [ "${1:-}" = closing ]; then
    sed -n '/^stopped after/,$p' <&3 &
  else
    cat <&3 >/dev/null &
  fi
  server_reader=$!
}

stop_testserver() {
  kill "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
  wait "$server_reader" 2>/dev/null
}
