#!/usr/bin/env bash
# The carrier target's strike counter over plays: builds the bundle (with the given key=value overrides),
# then plays it headless four times in one app root. Each play strikes the target once in mode 4, so the
# stored counter reads 1, 2, 3 and 4 after the strikes; the achievement the counter feeds unlocks above its
# count, so the table stored at each goal holds it incomplete after plays 1 to 3 and complete after play
# 4. Prints each play's counter and table lines and "carrier counter: ..." verdicts, the last "carrier
# counter checks passed" when all hold.
# Usage: check-carrier-counter.sh <databuilder> <player> <sample.txt> <bundle> <achievement> [key=value ...]
#        -- [player args ...]
builder=$1 player=$2 sample=$3 bundle=$4 achievement=$5
shift 5
overrides=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  overrides+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
rm -rf "$bundle" "$bundle".root
if ! "$builder" "$sample" "$bundle" "${overrides[@]}" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
export TORVO_APP_ROOT="$PWD/$bundle.root"
failed=0
verdict() { # condition text
  if eval "$1"; then echo "carrier counter: $2"; else echo "carrier counter: NOT $2"; failed=1; fi
}
for n in 1 2 3 4; do
  log="$bundle.play$n.log"
  # No picture of this run is checked: it draws only its last frame (TORVO_DRAWN_FRAMES=stored), at one
  # pixel per point (--screen-scale 1); drawing was most of its cost.
  TORVO_DRAWN_FRAMES=${TORVO_DRAWN_FRAMES:-stored} "$player" --bundle "$bundle" --screen-scale 1 "$@" >"$log" 2>&1
  code=$?
  grep -a "^SampleLevelPilot: the carrier target\|^SampleLevelPilot: the session in mode\|^SampleLevelPilot: achievement table stored" "$log" |
    sed "s/^/play $n: /"
  echo "play $n: exit code $code"
  [ "$code" -eq 0 ] || { tail -30 "$log"; failed=1; }
  verdict 'grep -aq "^SampleLevelPilot: the session in mode 4, the strike counter at $n\$" "$log"' \
    "play $n counted its strike (the counter at $n)"
  if [ "$n" -lt 4 ]; then
    verdict 'grep -aq "^SampleLevelPilot: achievement table stored, .*$achievement [0-9.]* False " "$log"' \
      "play $n left the achievement incomplete"
  else
    verdict 'grep -aq "^SampleLevelPilot: achievement table stored, .*$achievement 100 True " "$log"' \
      "play $n completed the achievement"
  fi
done
[ "$failed" -eq 0 ] && echo "carrier counter checks passed"
exit 0
