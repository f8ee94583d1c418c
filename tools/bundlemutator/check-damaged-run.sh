#!/usr/bin/env bash
# One damaged copy of the game's bundle (made by prepare.sh) through the player, to the same stop moment as
# the undamaged reference run. The run must end by itself within the time limit, without a signal or a
# sanitizer report, and must not end with exit code 0 unless it played as the undamaged run did (its flow
# equals the reference's): a damaged copy either fails the run with its reason, or its damage did not
# matter. Prints the copy's damage, the run's last lines and exit code, then "damaged run ok: ..." or
# "damaged run failed: ...".
# Usage: check-damaged-run.sh <player> <work> <copy-NNN> <stop> [seconds]
set -u
player=$1 work=$2 copy=$3 stop=$4 limit=${5:-300}
here=$(cd "$(dirname "$0")" && pwd)
dir="$work/copies/$copy"
log="$work/$copy.log"
grep "^$copy " "$work/copies/copies.txt"
rm -rf "$work/$copy.root"
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
# A damaged run that stalls is ended by the pilots' idle watchdog; 20 s of the run is well above the
# longest pause of the undamaged run's pilots. The game waits on no other process or server (its one
# connection, the hardware report's, is refused at once), so the stall is named by the run's clock alone:
# waiting for 20 s of real time too spun a stalled copy through thousands of refreshes more. No picture is
# checked: the run draws at one pixel per point (--screen-scale 1) and only its last frame
# (TORVO_DRAWN_FRAMES=stored), as the reference run does.
TORVO_GAME_FLOW_STOP=$stop TORVO_DRAWN_FRAMES=stored TORVO_APP_ROOT="$work/$copy.root" \
  timeout -s KILL "$limit" "$player" --bundle "$dir" --frames 20000 --idle-seconds 20 --idle-real-seconds 0 \
  --screen-scale 1 >"$log" 2>&1
code=$?
bash "$here/flow.sh" "$log" >"$work/$copy.flow"
grep -a "The run failed\|could not be loaded\|is corrupted\|not starting\|first scene\|Pilot: failed: " "$log" | head -5
tail -3 "$log"
echo "exit code $code"
if grep -a -q "ERROR: AddressSanitizer\|ERROR: LeakSanitizer\|runtime error:" "$log"; then
  grep -a -A12 "ERROR: AddressSanitizer\|ERROR: LeakSanitizer\|runtime error:" "$log" | head -40
  echo "damaged run failed: a sanitizer report"
  exit 1
fi
if [ "$code" -eq 137 ]; then
  echo "damaged run failed: no end within $limit s (a hang)"
  exit 1
fi
if [ "$code" -gt 128 ]; then
  echo "damaged run failed: ended by signal $((code - 128))"
  exit 1
fi
if [ "$code" -eq 0 ]; then
  if diff "$work/reference.flow" "$work/$copy.flow" >"$work/$copy.diff"; then
    echo "damaged run ok: the damage did not matter (the flow equals the undamaged run's, exit code 0)"
    exit 0
  fi
  head -20 "$work/$copy.diff"
  echo "damaged run failed: exit code 0 although the flow differs from the undamaged run's"
  exit 1
fi
echo "damaged run ok: the run failed with exit code $code"
