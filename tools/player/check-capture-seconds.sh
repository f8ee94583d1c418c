#!/usr/bin/env bash
# A sample's sound second by second: builds the bundle, runs the player headless once with --capture-audio
# (the player arguments after "--"), prints the pilot's lines and the left channel's RMS of every whole
# second of the capture ("second N: R dBFS", -999 for silence), then "capture checks pass" when every
# second is above the floor given (dBFS), else "capture checks fail: ..." for each second below it.
# Usage: check-capture-seconds.sh <databuilder> <player> <sample.txt> <bundle> <floor dBFS> -- [player args ...]
builder=$1 player=$2 sample=$3 bundle=$4 floor=$5
shift 5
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
"$player" --bundle "$bundle" --capture-audio "$wav" "$@" >"$bundle.run.log" 2>&1
code=$?
grep -a "Pilot: \|^Audio" "$bundle.run.log"
echo "exit code $code"
if [ "$code" -ne 0 ] || [ ! -s "$wav" ]; then
  tail -40 "$bundle.run.log"
  echo "capture checks fail: no capture"
  exit 0
fi
rate=$(od -An -v -t u4 -j 24 -N 4 "$wav" | tr -d ' ')
channels=$(od -An -v -t u2 -j 22 -N 2 "$wav" | tr -d ' ')
failed=0
i=0
while read -r r; do
  echo "second $i: $r dBFS"
  if ! awk -v r="$r" -v f="$floor" 'BEGIN { exit !(r > f) }'; then
    echo "capture checks fail: second $i is below $floor dBFS"
    failed=1
  fi
  i=$((i + 1))
done < <(od -An -v -t d2 -j 44 "$wav" | awk -v channels="$channels" -v rate="$rate" '
  function db(power) { return power > 0 ? 10 * log(power / 32767 / 32767) / log(10) : -999 }
  { for (i = 1; i <= NF; i++) { if (n % channels == 0) { x = $i; w += x * x; k++; if (k == rate) { printf "%.1f\n", db(w / k); w = 0; k = 0 } } n++ } }')
[ "$failed" -eq 0 ] && echo "capture checks pass"
exit 0
