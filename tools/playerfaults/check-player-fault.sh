#!/usr/bin/env bash
# The player's behaviour on one fault, on the whole game's bundle (built once by the set-up into WORK/bundle)
# or without one. Each case prints its lines and "exit code N", then "fault case ok" or "fault case
# failed: ..." last.
#   signal SIG CODE [MS]  the run is sent SIG while its first level runs: its usual stop ("Player stopping")
#                    begins within a second, the process ends within MS milliseconds (default 10000) with exit
#                    code CODE, and its progress is saved
#   swapped A B      levels A and B swapped in a data set without its digest list: the run fails (exit
#                    code 1) naming the stall, fast
#   altered FILE TEXT  the first TEXT in FILE zeroed but for its first four bytes, so that every value still
#                    reads: the run fails (exit code 1) naming the file's checksum
#   removed FILE     a file of the bundle removed: the run (or its first scene) fails (exit code 1) naming the
#                    file
#   services SERVER  against the project's services server (torvo_testserver --cloud): the start-up ends and
#                    the game plays to the story, as without one (exit code 0)
#   setting ...      the player refuses a setting or option (exit code 2) with the text given
#   interrupted      a save a killed player left half-written ("progress.dat.tmp.XXXXXX") is removed at the
#                    next start, which plays as usual
# Usage: check-player-fault.sh <player> <work> <case> [arguments ...]
set -u
player=$1 work=$2 case=$3
shift 3
bundle=$work/bundle
root=$work/root-$case-$$
rm -rf "$root"
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
# The cases that play the game check no picture: they draw at one pixel per point, a quarter of the pixels.
scale=(--screen-scale 1)
verdict() { # ok|failed text
  if [ "$1" = ok ]; then echo "fault case ok: $2"; else echo "fault case failed: $2"; fi
  rm -rf "$root" "$work/copy-$case-$$"
  [ "$1" = ok ]
  exit $?
}
# A copy of the bundle to damage (hard links but for the files changed).
damaged_copy() {
  local copy=$work/copy-$case-$$
  rm -rf "$copy"
  mkdir -p "$copy/Data"
  cp -al "$bundle/Data/." "$copy/Data/"
  echo "$copy"
}
case $case in
signal)
  sig=$1 expected=$2 limit=${3:-10000}
  log=$root.log
  mkdir -p "$root"
  TORVO_APP_ROOT=$root "$player" --bundle "$bundle" --frames 20000 >"$log" 2>&1 &
  pid=$!
  # Once the first level runs (the progress store was written at the start-up; no scene loads in the
  # frames that follow), the signal.
  for ((i = 0; i < 1200; ++i)); do
    grep -a -q "^SampleLevelPilot: run started" "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  start=$(date +%s%N)
  kill "-$sig" "$pid"
  # The stop is the player's "Player stopping" line, at the end of the frame; after it the stop flushes
  # the saves and the services' quit may wait for their last uploads before the process ends.
  took=-1
  for ((i = 0; i < 6000 && took < 0; ++i)); do
    grep -a -q "^Player stopping" "$log" && took=$((($(date +%s%N) - start) / 1000000))
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.005
  done
  wait "$pid"
  code=$?
  ended=$((($(date +%s%N) - start) / 1000000))
  [ "$took" -lt 0 ] && took=$ended
  grep -a "received\|^Player stopping" "$log"
  echo "exit code $code: stopping $took ms after the signal, ended after $ended ms"
  [ "$code" -eq "$expected" ] || verdict failed "exit code $code, not $expected"
  [ "$took" -le 1000 ] || verdict failed "the stop began $took ms after the signal"
  [ "$ended" -le "$limit" ] || verdict failed "the process ended $ended ms after the signal"
  grep -a -q "^Player stopping" "$log" || verdict failed "no usual stop"
  [ -s "$root/Documents/progress.dat" ] || verdict failed "no progress saved"
  ls "$root/Documents" | grep -q "\.tmp\." && verdict failed "a save's temporary is left"
  verdict ok "SIG$sig stopped the run in $took ms with its saves"
  ;;
swapped)
  copy=$(damaged_copy)
  rm "$copy/Data/$1" "$copy/Data/$2"
  cp "$bundle/Data/$1" "$copy/Data/$2"
  cp "$bundle/Data/$2" "$copy/Data/$1"
  # Without the list the swap itself goes unnoticed: the stall is what names it.
  rm "$copy/Data/digests"
  start=$(date +%s)
  # The game waits on no other process or server: its stall is named by the run's clock alone, not after
  # 20 s of real time spent spinning through the stalled story's refreshes.
  TORVO_APP_ROOT=$root timeout -s KILL 300 "$player" --bundle "$copy" --frames 20000 --idle-seconds 20 "${scale[@]}" \
    --idle-real-seconds 0 >"$root.log" 2>&1
  code=$?
  grep -a "The run failed" "$root.log"
  echo "exit code $code after $(($(date +%s) - start)) s"
  [ "$code" -eq 1 ] || verdict failed "exit code $code"
  grep -a -q "The run failed: no progress of the pilots for 20 s" "$root.log" || verdict failed "no stall named"
  verdict ok "the swapped levels failed the run"
  ;;
altered)
  copy=$(damaged_copy)
  offset=$(grep -a -b -o -F -m1 "$2" "$bundle/Data/$1" | head -n1 | cut -d: -f1)
  [ -n "$offset" ] || verdict failed "no '$2' in $1"
  rm "$copy/Data/$1"
  cp "$bundle/Data/$1" "$copy/Data/$1"
  dd if=/dev/zero of="$copy/Data/$1" bs=1 seek=$((offset + 4)) count=$((${#2} - 4)) conv=notrunc status=none
  TORVO_APP_ROOT=$root timeout -s KILL 300 "$player" --bundle "$copy" --frames 20000 "${scale[@]}" >"$root.log" 2>&1
  code=$?
  grep -a "The run failed\|is damaged" "$root.log"
  echo "exit code $code"
  [ "$code" -eq 1 ] || verdict failed "exit code $code"
  grep -a -q "The run failed: the file '$1' is corrupted (its checksum differs" "$root.log" ||
    verdict failed "the file's checksum is not named"
  verdict ok "the altered $1 failed the run"
  ;;
removed)
  copy=$(damaged_copy)
  rm "$copy/Data/$1"
  TORVO_APP_ROOT=$root timeout -s KILL 300 "$player" --bundle "$copy" --frames 20000 >"$root.log" 2>&1
  code=$?
  grep -a "The run failed\|could not be loaded\|first scene loading failed" "$root.log"
  echo "exit code $code"
  [ "$code" -eq 1 ] || verdict failed "exit code $code"
  grep -a -q "The run failed: .*'$1'\|The first scene .* could not be loaded: .*'$1'" "$root.log" ||
    verdict failed "the file is not named"
  verdict ok "the removed $1 failed the run"
  ;;
services)
  server=$1
  fifo=$(mktemp -u) && mkfifo "$fifo"
  "$server" --cloud >"$fifo" &
  spid=$!
  exec 3<"$fifo"
  rm -f "$fifo"
  url=
  while read -r -t 20 label value <&3; do
    [ "$label" = http ] && url=$value && break
  done
  cat <&3 >/dev/null &
  [ -n "$url" ] || { kill "$spid"; verdict failed "the test server printed no URL"; }
  TORVO_SERVICES_SERVER=$url TORVO_SERVICES_SECRET=${TORVO_TESTSERVER_SECRET:-secret} TORVO_GAME_FLOW_STOP=story \
    TORVO_APP_ROOT=$root timeout -s KILL 300 "$player" --bundle "$bundle" --frames 20000 "${scale[@]}" \
      >"$root.log" 2>&1
  code=$?
  kill "$spid" 2>/dev/null
  grep -a "^StartupSequence: \|login flow\|The run failed\|GamePilot: stopping" "$root.log"
  echo "exit code $code"
  [ "$code" -eq 0 ] || verdict failed "exit code $code"
  grep -a -q "^StartupSequence: start-up done" "$root.log" || verdict failed "the start-up did not end"
  grep -a -q "^GamePilot: stopping at the story's end" "$root.log" || verdict failed "the game did not reach the story"
  verdict ok "the start-up with a services server ended and the game played"
  ;;
setting)
  # setting "<VAR=value or ->" "<expected text>" [player args ...]
  assignment=$1 expected=$2
  shift 2
  env_args=()
  [ "$assignment" != - ] && env_args=("$assignment")
  mkdir -p "$root"
  out=$(cd "$root" && env TORVO_APP_ROOT="$root/app" "${env_args[@]}" "$player" --bundle "$bundle" --frames 10 "$@" 2>&1)
  code=$?
  printf '%s\n' "$out" | head -3
  echo "exit code $code"
  [ "$code" -eq 2 ] || verdict failed "exit code $code"
  printf '%s\n' "$out" | grep -q -F -- "$expected" || verdict failed "no '$expected'"
  [ -e "$root/missing" ] && verdict failed "a missing folder was made"
  verdict ok "refused: $expected"
  ;;
interrupted)
  mkdir -p "$root/Documents"
  echo "half a save" >"$root/Documents/progress.dat.tmp.Ab12Cd"
  TORVO_GAME_FLOW_STOP=running TORVO_APP_ROOT=$root timeout -s KILL 300 "$player" --bundle "$bundle" --frames 20000 \
    "${scale[@]}" >"$root.log" 2>&1
  code=$?
  grep -a "interrupted save\|The run failed" "$root.log"
  echo "exit code $code"
  [ "$code" -eq 0 ] || verdict failed "exit code $code"
  [ -e "$root/Documents/progress.dat.tmp.Ab12Cd" ] && verdict failed "the temporary is still there"
  grep -a -q "Removed the temporary of an interrupted save: $root/Documents/progress.dat.tmp.Ab12Cd" "$root.log" ||
    verdict failed "the removal is not said"
  verdict ok "the interrupted save's temporary was removed"
  ;;
*)
  verdict failed "unknown case $case"
  ;;
esac
