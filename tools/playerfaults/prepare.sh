#!/usr/bin/env bash
# The player fault checks' set-up: the whole game's bundle (samples/game.txt) in WORK/bundle.
# Usage: prepare.sh <databuilder> <game.txt> <work>
builder=$1 sample=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
if ! "$builder" "$sample" "$work/bundle" >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  echo "data builder failed"
  exit 1
fi
echo "game bundle ready"
