#!/usr/bin/env bash
# The sample level's sound: builds the bundle, runs the player headless on it once with --capture-audio,
# and measures the captured mix (16-bit WAV at the output rate, paced by the player's clock at 30 frames a
# second). The motor's loop (peaks below 0.32 of full scale) is the first sound above the music's bed
# (TORVO_AUDIO_BED: the peak level, in 16-bit units, under which the level's quiet music and nothing
# else stays; 0, the default, takes any sample that is not silence); the goal's chime lifts the mix above
# 0.32. A sound started in a frame's scripts begins at the kit's clock that frame's
# audio update reads, the mix rendered up to the clock of the frame before (frame F starts at sample
# (2F - 7) x rate / 60, up to one mix block later: the capture starts with the start-up's own frame and
# its repaint, at one clock, half a frame before the display link's first frame). Prints:
#   "motor onset at sample S, frame F; the pilot's propeller line in frame P (step N)"
#   "chime onset at sample S, frame F; goal in frame G"
#   "mix RMS R dBFS over T frames; the motor's loop from Q to L dBFS every 20 ms, median M"
# and "audio checks pass" when the motor starts within one frame of the frame of the pilot's "propeller on
# at step N" line (estimated from the goal's step and frame at 50 fixed steps a second, which is good to
# one frame more), the chime starts in the goal's frame (or the next), the RMS is above -40 dBFS and no
# 20 ms of the motor's loop before the chime is more than 0.5 dB below the median (the loop has no gap: a
# silent 5 ms would take 1.2 dB; the parts' knocks on the ground only add to a stretch, and their tones,
# multiples of 50 Hz apart from the motor's, cancel none of it); else "audio checks fail: ..." for each
# check that failed.
# Usage: check-sample-audio.sh <databuilder> <player> <sample.txt> <bundle> -- [player args ...]
builder=$1 player=$2 sample=$3 bundle=$4
bed=${TORVO_AUDIO_BED:-0}
shift 4
[ "${1:-}" = "--" ] && shift
rm -rf "$bundle" "$bundle".root
if ! "$builder" "$sample" "$bundle" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
grep "audio clip" "$bundle.log"
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
export TORVO_APP_ROOT="$PWD/$bundle.root"
wav="$PWD/$bundle.wav"
rm -f "$wav"
# No picture of this run is checked: it draws only its last frame (TORVO_DRAWN_FRAMES=stored), at one
# pixel per point (--screen-scale 1); drawing was most of its cost.
TORVO_DRAWN_FRAMES=${TORVO_DRAWN_FRAMES:-stored} "$player" --bundle "$bundle" --screen-scale 1 --capture-audio "$wav" "$@" >"$bundle.run.log" 2>&1
code=$?
grep -a "^SampleLevelPilot: \|^Audio" "$bundle.run.log"
echo "exit code $code"
if [ "$code" -ne 0 ] || [ ! -s "$wav" ]; then
  tail -40 "$bundle.run.log"
  echo "audio checks fail: no capture"
  exit 0
fi
rate=$(od -An -v -t u4 -j 24 -N 4 "$wav" | tr -d ' ')
channels=$(od -An -v -t u2 -j 22 -N 2 "$wav" | tr -d ' ')
step=$(grep -a -o "propeller on at step [0-9]*" "$bundle.run.log" | grep -o "[0-9]*$" | head -1)
goal=$(grep -a -o "goal reached at step [0-9]* in frame [0-9]*" "$bundle.run.log" | head -1)
goalStep=$(echo "$goal" | sed -E 's/.*step ([0-9]+) in frame ([0-9]+)/\1/')
goalFrame=$(echo "$goal" | sed -E 's/.*step ([0-9]+) in frame ([0-9]+)/\2/')
if [ -z "$step" ] || [ -z "$goalFrame" ] || [ -z "$rate" ] || [ -z "$channels" ]; then
  echo "audio checks fail: the pilot's lines or the WAV header are missing"
  exit 0
fi
# Left channel: the first sample above the bed, the first above 0.32 of full scale, the RMS of all, and
# the RMS of the quietest, the loudest and the median 20 ms from the motor's onset to the chime's (the
# motor's tones of 100, 150 and 200 Hz repeat every 20 ms, so each such stretch of its loop has the same
# RMS).
read -r motor chime frames rms quietest loudest median < <(od -An -v -t d2 -j 44 "$wav" | awk -v channels="$channels" \
  -v window="$((rate / 50))" -v bed="$bed" '
  function db(power) { return power > 0 ? 10 * log(power / 32767 / 32767) / log(10) : -999 }
  BEGIN { first = -1; loud = -1; quiet = -1; peak = -1 }
  { for (i = 1; i <= NF; i++) {
      if (n % channels == 0) {
        k = n / channels; x = $i; sum += x * x
        if (first < 0 && (x > bed || x < -bed)) first = k
        if (loud < 0 && (x > 10486 || x < -10486)) loud = k
        if (first >= 0 && loud < 0) {
          w += x * x; wn++
          if (wn == window) {
            if (quiet < 0 || w / wn < quiet) quiet = w / wn
            if (w / wn > peak) peak = w / wn
            p[m++] = w / wn
            w = 0; wn = 0
          }
        }
      }
      n++ } }
  END {
    for (i = 1; i < m; i++) { v = p[i]; for (j = i - 1; j >= 0 && p[j] > v; j--) p[j + 1] = p[j]; p[j + 1] = v }
    f = n / channels
    printf "%d %d %d %.1f %.2f %.2f %.2f\n", first, loud, f, db(sum / f), db(quiet), db(peak), (m > 0 ? db(p[int(m / 2)]) : -999) }')
frameOf() { # sample -> the frame whose sounds start there
  [ "$1" -lt 0 ] && { echo -1; return; }
  echo $(( ($1 * 60 / rate + 7) / 2 ))
}
motorFrame=$(frameOf "$motor")
chimeFrame=$(frameOf "$chime")
# 50 fixed steps a second, 30 frames: 3 steps every 5 frames.
propellerFrame=$(( goalFrame - ((goalStep - step) * 3 + 2) / 5 ))
echo "motor onset at sample $motor, frame $motorFrame; the pilot's propeller line in frame $propellerFrame (step $step)"
echo "chime onset at sample $chime, frame $chimeFrame; goal in frame $goalFrame"
echo "mix RMS $rms dBFS over $frames frames; the motor's loop from $quietest to $loudest dBFS every 20 ms, median $median"
failed=()
d=$(( motorFrame - propellerFrame ))
if [ "$motor" -lt 0 ] || [ "${d#-}" -gt 2 ]; then failed+=("the motor does not start with the propeller"); fi
if [ "$chime" -lt 0 ] || [ "$chimeFrame" -lt "$goalFrame" ] || [ "$chimeFrame" -gt $((goalFrame + 1)) ]; then
  failed+=("the chime does not sound at the goal's frame")
fi
if ! awk -v r="$rms" 'BEGIN { exit !(r > -40) }'; then failed+=("the mix is quieter than -40 dBFS"); fi
if ! awk -v q="$quietest" -v m="$median" 'BEGIN { exit !(q > -40 && m - q < 0.5) }'; then
  failed+=("the motor's loop has a gap")
fi
if [ ${#failed[@]} -eq 0 ]; then
  echo "audio checks pass"
else
  for f in "${failed[@]}"; do echo "audio checks fail: $f"; done
fi
