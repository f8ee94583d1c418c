#!/usr/bin/env bash
# The game's audio through the capture output (samples/audiocapture.txt): builds the bundle, runs the
# player headless once with --capture-audio and reads the left channel of the WAV frame by frame (30 frames
# a second: a sound started in frame F's scripts begins at sample (2F - 7) x rate / 60, up to one mix block
# later; the capture starts with the start-up's own frame and its repaint, half a frame before the display
# link's first frame; a change of the listener's volume in frame F holds from sample (F - 2) x rate / 30,
# half way through frame F + 1). Prints the pilot's lines, then
#   "blast onset at sample S, frame F"
#   "click: frame 90 heard, frame 93 silent, frame 99 heard" (each as found)
#   "hum: before the switch-off P, while off M, after the switch-on Q" (peaks of the left channel)
#   "music: ..." (the menu's track, the listener's volume 0, the two fades into the level's track)
#   "voice: spectral centroid plain A Hz, with the driver's filters B Hz"
# and "audio capture checks pass" when the blast starts in its frame or the next, the clicks sound where
# they were let through and not where the throttle held one back, the hum sounds before and after the
# sound was off, every sample while off (and while the listener's volume is 0) is exactly zero, the music
# fades linearly over 0.4 s of game time with the level's track at 0.6 s (both a second later when the
# time scale stood at 0 for a second, the volume held meanwhile), and the driver's voice carrying the
# driver's low-pass sounds lower (a lower spectral centroid) than the plain voice; else "audio capture
# checks fail: ...".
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
        f = int((k + per / 2) / per) + 3
        if (x > peak[f]) peak[f] = x
        if (f > last) last = f
      }
      n++ } }
  END { printf "first %d\n", first; for (f = 3; f <= last; f++) printf "frame %d: %d\n", f, peak[f] + 0 }')
first=$(echo "$peaks" | awk '/^first/ { print $2 }')
peak() { echo "$peaks" | awk -v f="$1" '$1 == "frame" && $2 == f ":" { print $3 }'; }
range() { echo "$peaks" | awk -v a="$1" -v b="$2" 'BEGIN { m = 0 } $1 == "frame" { f = $2 + 0; if (f >= a && f <= b && $3 > m) m = $3 } END { print m }'; }
blastFrame=$(( first >= 0 ? (first * 60 / rate + 7) / 2 : -1 ))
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
# The music (frames of the pilot's lines: mode 1 at 180, listener volume 0 at 195 and 1 at 200, mode 4 at
# 210, mode 1 at 240, mode 4 at 255 with the time scale 0 from 258 to 288, mode 5 at 312).
lastHeard() { echo "$peaks" | awk -v a="$1" -v b="$2" 'BEGIN { l = -1 } $1 == "frame" { f = $2 + 0; if (f >= a && f <= b && $3 > 0) l = f } END { print l }'; }
firstHeard() { echo "$peaks" | awk -v a="$1" -v b="$2" 'BEGIN { l = -1 } $1 == "frame" { f = $2 + 0; if (l < 0 && f >= a && f <= b && $3 > 0) l = f } END { print l }'; }
near() { [ "$1" -ge $(( $2 - 1 )) ] && [ "$1" -le $(( $2 + 1 )) ]; }
menu=$(range 182 194) listenerOff=$(range 197 199)
echo "music: the menu's track $menu, while the listener's volume is 0 $listenerOff"
[ "$menu" -gt 0 ] || failed+=("no menu track")
[ "$listenerOff" -eq 0 ] || failed+=("not silent while the listener's volume is 0")
end1=$(lastHeard 211 227) onset1=$(firstHeard $(( end1 + 1 )) 240)
half=$(awk -v a="$(peak 216)" -v b="$(peak 209)" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
echo "music: the fade from frame 210 last heard in frame $end1 (half way $half), the level's track from frame $onset1"
near "$end1" 222 || failed+=("the fade does not last 0.4 s")
awk -v h="$half" 'BEGIN { exit !(h >= 0.4 && h <= 0.6) }' || failed+=("the fade is not linear")
near "$onset1" 228 || failed+=("the level's track does not start 0.6 s after the mode change")
heldLow=$(echo "$peaks" | awk '$1 == "frame" { f = $2 + 0; if (f >= 260 && f <= 288) { if (lo == "" || $3 < lo) lo = $3 } } END { print lo + 0 }')
heldHigh=$(range 260 288)
end2=$(lastHeard 256 302) onset2=$(firstHeard $(( end2 + 1 )) 312)
echo "music: the fade from frame 255 held at $heldLow to $heldHigh while the time stood, last heard in frame $end2, the level's track from frame $onset2"
[ "$heldLow" -eq "$heldHigh" ] && [ "$heldLow" -gt 0 ] && [ "$heldLow" -lt "$menu" ] ||
  failed+=("the fade does not hold while the time scale is 0")
near "$end2" 297 || failed+=("the held fade does not end a second late")
near "$onset2" 303 || failed+=("the level's track does not start a second late")
[ "$(range 314 319)" -eq 0 ] || failed+=("the music plays on out of the level")
# The driver's voice (frames 320 and 340, 0.3 s each): the spectral centroid of 2048 samples of the left
# channel from the frame after each start (a plain discrete Fourier transform up to half the rate).
centroid() {
  od -An -v -t d2 -j $(( 44 + (2 * $1 - 7) * rate / 60 * channels * 2 )) -N $(( 2048 * channels * 2 )) "$wav" |
    awk -v channels="$channels" -v rate="$rate" '
      { for (i = 1; i <= NF; i++) { if (n % channels == 0) x[m++] = $i; n++ } }
      END { pi = atan2(0, -1); num = 0; den = 0
        for (b = 1; b < m / 2; b++) { re = 0; im = 0
          for (t = 0; t < m; t++) { a = 2 * pi * b * t / m; re += x[t] * cos(a); im -= x[t] * sin(a) }
          mag = sqrt(re * re + im * im); num += mag * b * rate / m; den += mag }
        printf "%d", (den > 0 ? num / den : 0) }'
}
plain=$(centroid 321) filtered=$(centroid 341)
echo "voice: spectral centroid plain $plain Hz, with the driver's filters $filtered Hz"
[ "$plain" -gt 0 ] && [ "$filtered" -gt 0 ] && [ "$filtered" -lt "$plain" ] ||
  failed+=("the driver's low-pass does not lower the voice")
if [ ${#failed[@]} -eq 0 ]; then
  echo "audio capture checks pass"
else
  for f in "${failed[@]}"; do echo "audio capture checks fail: $f"; done
fi
exit 0
