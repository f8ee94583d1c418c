#!/usr/bin/env bash
# The game keeps a player's progress across restarts: builds the game sample's bundle, then starts the
# player three times on the same data folders: the game's pilot plays the whole flow (the shop's purchases,
# the episode's levels with their stars and coins), then the cake race twice (won), each run a start of its
# own; the third start puts the kept-progress pilot in place of the game's, which reports what the title
# and the race hub show. Every run is logged out of the backend (no services server), as a device without
# network. Prints each run's pilot lines and exit code; the CTest matches them.
# Usage: check-game-keeps.sh <databuilder> <player> <sample.txt> <bundle> -- [player args ...]
builder=$1 player=$2 sample=$3 bundle=$4
shift 4
[ "${1:-}" = "--" ] && shift
rm -rf "$bundle" "$bundle".root* "$bundle".run*
if ! "$builder" "$sample" "$bundle" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
# Each start builds the bundle of its own overrides beside the first.
variant() { # name [overrides ...]
  local name=$1
  shift
  rm -rf "$bundle-$name"
  if ! "$builder" "$sample" "$bundle-$name" "$@" >"$bundle-$name.log" 2>&1; then
    cat "$bundle-$name.log"
    echo "data builder failed"
    exit 1
  fi
}
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
play() { # name bundle [player args]
  local name=$1 data=$2
  shift 2
  TORVO_APP_ROOT="$PWD/$bundle.root" "$player" --bundle "$data" "$@" >"$bundle.run-$name.log" 2>&1
  local code=$?
  echo "== $name"
  grep -a "^\(GamePilot: \(done with\|balance\|the cake race hub\|back in the hub\)\|GameShopPilot: bought\|KeptProgressPilot:\|CakeRaceHub: logged out\|CakeRaceMode: weekly total\)" \
    "$bundle.run-$name.log"
  echo "$name: exit code $code"
  [ "$code" -eq 0 ] || tail -40 "$bundle.run-$name.log"
}
variant race scene2.scripted.21.GamePilot.m_cakeRace=true scene2.scripted.8.active=false
variant kept 'scene2.scripted.21=Kept Pilot | Demo.KeptProgressPilot' 'scene2.scripted.8=Shop Pilot | none'
play episode "$bundle" "$@"
play race "$bundle-race" "$@"
play kept "$bundle-kept" "$@"
