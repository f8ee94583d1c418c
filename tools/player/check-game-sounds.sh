#!/usr/bin/env bash
# The game's sounds heard: runs check-player.sh (the bundle built, the player run) with the mix captured
# (--capture-audio), prints its output, then looks in the capture for the pure tones the bundle gives the
# game's sounds (torvo_tone_probe: "tone NAME HZ Hz: heard from S s to E s ..." or "not heard"). Each
# NAME=HZ argument before "--" names a tone that must sound; NAME!HZ one that must not; the tones that must
# sound must start in the order given. Prints "game sounds pass", or "game sounds fail: ..." for each
# check that failed.
# Usage: check-game-sounds.sh <tone probe> <databuilder> <player> <sample.txt> <bundle> [NAME=HZ|NAME!HZ ...]
#        [key=value ...] -- [player args ...]
here=$(cd "$(dirname "$0")" && pwd)
probe=$1 builder=$2 player=$3 sample=$4 bundle=$5
shift 5
heard=() silent=() rest=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    *=[0-9]*) [[ "$1" =~ ^[A-Za-z]+=[0-9.]+$ ]] && heard+=("$1") || rest+=("$1") ;;
    *!*) silent+=("${1/!/=}") ;;
    *) rest+=("$1") ;;
  esac
  shift
done
wav="$PWD/$bundle.wav"
rm -f "$wav"
bash "$here/check-player.sh" "$builder" "$player" "$sample" "$bundle" "${rest[@]}" "$@" --capture-audio "$wav"
if [ ! -s "$wav" ]; then
  echo "game sounds fail: no capture"
  exit 0
fi
failed=()
tones=$("$probe" "$wav" "${heard[@]}" "${silent[@]}") || failed+=("the tone probe failed")
echo "$tones"
previous=-1
for t in "${heard[@]}"; do
  line=$(echo "$tones" | grep "^tone ${t%%=*} ")
  start=$(echo "$line" | sed -n 's/.* heard from \([0-9.]*\) s .*/\1/p')
  if [ -z "$start" ]; then
    failed+=("${t%%=*} is not heard")
  elif awk -v a="$start" -v b="$previous" 'BEGIN { exit !(a < b) }'; then
    failed+=("${t%%=*} starts before the sound listed before it")
  else
    previous=$start
  fi
done
for t in "${silent[@]}"; do
  echo "$tones" | grep -q "^tone ${t%%=*} .*: not heard$" || failed+=("${t%%=*} is heard")
done
if [ ${#failed[@]} -eq 0 ]; then
  echo "game sounds pass"
else
  printf 'game sounds fail: %s\n' "${failed[@]}"
fi
