#!/usr/bin/env bash
# The dash level's sound second by second: runs check-sample-audio.sh (the headless run with
# --capture-audio, the motor's and the chime's onsets against the pilot's lines), then reads its WAV and
# prints the left channel's RMS of every second of the capture ("second N: R dBFS", -999 for silence).
# "dash audio checks pass" when the sample's checks pass and every second from the one in which the motor
# starts (the propeller's line) to the end of the capture is above -60 dBFS, and every second before it is
# silent, or with the level's music (TORVO_AUDIO_BED, the bed's peak level in 16-bit units) no louder than
# that bed; else "dash audio checks fail: ..." for each check that failed.
# Usage: check-dash-audio.sh <databuilder> <player> <sample.txt> <bundle> -- [player args ...]
here=$(cd "$(dirname "$0")" && pwd)
bundle=$4
bed=${TORVO_AUDIO_BED:-0}
# The loudest RMS a second before the motor may have: none, or the bed's peak as RMS.
quiet=$(awk -v bed="$bed" 'BEGIN { print (bed > 0 ? 20 * log(bed / 32767) / log(10) : -999) }')
output=$(bash "$here/check-sample-audio.sh" "$@")
echo "$output"
wav="$PWD/$bundle.wav"
if [ ! -s "$wav" ]; then
  echo "dash audio checks fail: no capture"
  exit 0
fi
rate=$(od -An -v -t u4 -j 24 -N 4 "$wav" | tr -d ' ')
channels=$(od -An -v -t u2 -j 22 -N 2 "$wav" | tr -d ' ')
motor=$(echo "$output" | grep -o "^motor onset at sample [0-9-]*" | grep -o "[0-9-]*$")
failed=()
echo "$output" | grep -q "^audio checks pass$" || failed+=("the sample's audio checks failed")
[ -n "$motor" ] && [ "$motor" -ge 0 ] || { motor=-1; failed+=("no motor onset"); }
# Left channel: the RMS of each whole second and of the last part second.
seconds=$(od -An -v -t d2 -j 44 "$wav" | awk -v channels="$channels" -v rate="$rate" '
  function db(power) { return power > 0 ? 10 * log(power / 32767 / 32767) / log(10) : -999 }
  { for (i = 1; i <= NF; i++) { if (n % channels == 0) { x = $i; w += x * x; k++; if (k == rate) { printf "%.1f\n", db(w / k); w = 0; k = 0 } } n++ } }
  END { if (k > rate / 10) printf "%.1f\n", db(w / k) }')
first=$(( motor >= 0 ? motor / rate : 0 ))
i=0
while read -r r; do
  echo "second $i: $r dBFS"
  if [ "$i" -lt "$first" ]; then
    awk -v r="$r" -v q="$quiet" 'BEGIN { exit !(r <= q) }' || failed+=("second $i, before the motor, is not silent")
  elif [ "$i" -gt "$first" ] || [ "$((motor % rate))" -lt $((rate / 2)) ]; then
    awk -v r="$r" 'BEGIN { exit !(r > -60) }' || failed+=("second $i, while the propeller runs, is silent")
  fi
  i=$((i + 1))
done <<<"$seconds"
echo "the propeller runs from second $first of $i"
if [ ${#failed[@]} -eq 0 ]; then
  echo "dash audio checks pass"
else
  for f in "${failed[@]}"; do echo "dash audio checks fail: $f"; done
fi
exit 0
