#!/usr/bin/env bash
# The game's audio through the capture output (samples/audiocapture.txt): builds the bundle, runs the
# player headless once with --capture-audio and reads the left channel of the WAV frame by frame (30 frames
# a second: a sound started in frame F's scripts begins at sample (F - 2) x rate / 30, up to one mix block
# later). Prints the pilot's lines, then
#   "blast onset at sample S, frame F"
#   "click: frame 90 heard, frame 93 silent, frame 99 heard" (each as found)
#   "hum: before the switch-off P, while off M, after the switch-on Q" (peaks of the left channel)
# and "audio capture checks pass" when the blast starts in its frame or the next, the clicks sound where
# they were let through and not where the throttle held one back, the hum sounds before and after the
# sound was off, and every sample while off is exactly zero; else "audio capture checks fail: ...".
# Usage: check-audio-capture.sh <databuilder> <player> <sample.txt> <bundle> -- [player args ...]
builder=$1 player=$2 sample=$3 bundle=$4
shift 4
[ "${1:-}" = "--" ] && shift
rm -rf "$bundle" "$bundle".root
if ! "$builder" "$sample" "$bundle" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
export TORVO_APP_ROOT="$PWD/$bundle.root"
wav="$PWD/$bundle.wav"
rm -f "$wav"
"$player" --bundle "$bundle" --capture-audio "$wav" "$@" >"$bundle.run.log" 2>&1
code=$?
grep -a "^AudioCapturePilot: \|^Audio" "$bundle.run.log"
echo "exit code $code"
if [ "$code" -ne 0 ] || [ ! -s "$wav" ]; then
  tail -40 "$bundle.run.log"
  echo "audio capture checks fail: no capture"
  exit 0
fi
rate=$(od -An -v -t u4 -j 24 -N 4 "$wav" | tr -d ' ')
channels=$(od -An -v -t u2 -j 22 -N 2 "$wav" | tr -d ' ')
# The left channel's peak in each frame's stretch of samples ("frame F: peak"), F counted as the frames
# whose sounds start there; and the first sample that is not silence.
peaks=$(od -An -v -t d2 -j 44 "$wav" | awk -v channels="$channels" -v rate="$rate" '
  BEGIN { first = -1; per = rate / 30 }
  { for (i = 1; i <= NF; i++) {
      if (n % channels == 0) {
        k = n / channels; x = $i < 0 ? -$i : $i
        if (first < 0 && x != 0) first = k
        f = int(k / per) + 2
        if (x > peak[f]) peak[f] = x
        if (f > last) last = f
      }
      n++ } }
  END { printf "first %d\n", first; for (f = 2; f <= last; f++) printf "frame %d: %d\n", f, peak[f] + 0 }')
first=$(echo "$peaks" | awk '/^first/ { print $2 }')
peak() { echo "$peaks" | awk -v f="$1" '$1 == "frame" && $2 == f ":" { print $3 }'; }
range() { echo "$peaks" | awk -v a="$1" -v b="$2" 'BEGIN { m = 0 } $1 == "frame" { f = $2 + 0; if (f >= a && f <= b && $3 > m) m = $3 } END { print m }'; }
blastFrame=$(( first >= 0 ? first * 30 / rate + 2 : -1 ))
echo "blast onset at sample $first, frame $blastFrame"
failed=()
[ "$blastFrame" -eq 30 ] || [ "$blastFrame" -eq 31 ] || failed+=("the blast does not start in its frame or the next")
heard() { [ "$(range "$1" "$(( $1 + 1 ))")" -gt 0 ] && echo heard || echo silent; }
c90=$(heard 90) c93=$(heard 93) c99=$(heard 99)
# The click lasts 0.05 s: frames 93 to 98 hold only what a held-back click would have played.
quiet=$(range 93 97)
[ "$quiet" -eq 0 ] || c93=heard
echo "click: frame 90 $c90, frame 93 $c93, frame 99 $c99"
[ "$c90" = heard ] && [ "$c93" = silent ] && [ "$c99" = heard ] || failed+=("the clicks do not follow the throttle")
before=$(range 108 120) off=$(range 123 149) after=$(range 153 170)
echo "hum: before the switch-off $before, while off $off, after the switch-on $after"
[ "$before" -gt 0 ] || failed+=("no hum before the sound went off")
[ "$off" -eq 0 ] || failed+=("not silent while the sound is off")
[ "$after" -gt 0 ] || failed+=("no hum after the sound came back")
if [ ${#failed[@]} -eq 0 ]; then
  echo "audio capture checks pass"
else
  for f in "${failed[@]}"; do echo "audio capture checks fail: $f"; done
fi
exit 0
