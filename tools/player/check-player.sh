#!/usr/bin/env bash
# Builds a bundle with the data builder and runs the player on it, then prints the player's exit code
# as "exit code N" (the player tests match their output, exit code included).
# Usage: check-player.sh <databuilder> <player> <sample.txt> <bundle> [key=value ...] -- [player args ...]
# A build argument "@truncate=<file>:<size>" is not passed to the data builder: it cuts the written
# Data/<file> to <size> bytes, for a damaged bundle; "@folder=<file>" puts a folder in place of Data/<file>,
# for a file that cannot be read. "@data-folder-held" runs the player while another process holds the
# lock of the run's persistent data folder, as a first player on that folder does.
builder=$1 player=$2 sample=$3 bundle=$4
shift 4
overrides=()
truncations=()
folders=()
held=0
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    @truncate=*) truncations+=("${1#@truncate=}") ;;
    @folder=*) folders+=("${1#@folder=}") ;;
    @data-folder-held) held=1 ;;
    *) overrides+=("$1") ;;
  esac
  shift
done
[ "${1:-}" = "--" ] && shift
rm -rf "$bundle" "$bundle.root"
# Preferences and other per-user files of the run stay beside the bundle.
export TORVO_APP_ROOT="$PWD/$bundle.root"
# A player run not in batch mode posts its hardware report on a fresh install: keep it on this machine (a
# closed port) unless the caller named a receiver.
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
if ! "$builder" "$sample" "$bundle" "${overrides[@]}" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
for t in "${truncations[@]}"; do
  truncate -s "${t##*:}" "$bundle/Data/${t%%:*}"
done
for f in "${folders[@]}"; do
  rm -f "$bundle/Data/$f" && mkdir "$bundle/Data/$f"
done
if [ "$held" = 1 ]; then
  mkdir -p "$TORVO_APP_ROOT/Documents"
  flock "$TORVO_APP_ROOT/Documents/.player.lock" "$player" --bundle "$bundle" "$@"
else
  "$player" --bundle "$bundle" "$@"
fi
echo "exit code $?"
