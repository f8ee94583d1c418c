#!/usr/bin/env bash
# The achievement table's file through the player: builds the bundle of a level whose services hold the
# table, then plays it headless four times in one app root. Run 1 starts without a file (the table writes
# its zero records, the pilot stores the run's achievements); run 2 reads the untouched file back as run 1
# stored it; before run 3 one byte after the digest is flipped, before run 4 the file is cut to 19 bytes,
# and each of those runs rejects the file and starts anew with zero records, written at once. Prints each
# run's table lines and "achievement file: ..." verdicts, the last "achievement file checks passed" when
# all hold.
# Usage: check-achievement-file.sh <databuilder> <player> <sample.txt> <bundle> -- [player args ...]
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
failed=0
play() { # run number, player args
  local n=$1
  shift
  local log="$bundle.run$n.log"
  # No picture of this run is checked: it draws only its last frame (TORVO_DRAWN_FRAMES=stored), at one
  # pixel per point (--screen-scale 1); drawing was most of its cost.
  TORVO_DRAWN_FRAMES=${TORVO_DRAWN_FRAMES:-stored} "$player" --bundle "$bundle" --screen-scale 1 "$@" >"$log" 2>&1
  local code=$?
  grep -a "^SampleLevelPilot: achievement table\|Achievement table: " "$log" | sed "s/^/run $n: /"
  echo "run $n: exit code $code"
  [ "$code" -eq 0 ] || { tail -30 "$log"; failed=1; }
}
table_file() { find "$TORVO_APP_ROOT" -name achievements.dat | head -1; }
line() { # run number, "read from its file" | "started anew" | "stored"
  grep -a -o "SampleLevelPilot: achievement table $2, .*" "$bundle.run$1.log" | head -1 | sed -E 's/.*records: //'
}
verdict() { # condition text
  if eval "$1"; then echo "achievement file: $2"; else echo "achievement file: NOT $2"; failed=1; fi
}

play 1 "$@"
file=$(table_file)
verdict '[ -n "$file" ] && [ -s "$file" ]' "written by the first run"
verdict '[ -n "$(line 1 "started anew")" ]' "the first run started anew"
# The disable zone's capture went through the achievement manager to the inert backend the services
# install, and from there into the table.
verdict 'line 1 "stored" | grep -q "achievement_part_disabled 100 True False"' \
  "the zone's capture reached the table through the installed backend"
play 2 "$@"
verdict '[ -n "$(line 2 "read from its file")" ] && [ "$(line 2 "read from its file")" = "$(line 1 "stored")" ]' \
  "an untouched file reads back equal"
cp "$file" "$bundle.untouched"
# One byte after the digest, flipped.
python3 - "$file" <<'PY'
import sys
p = sys.argv[1]
b = bytearray(open(p, 'rb').read())
b[20] ^= 0x01
open(p, 'wb').write(bytes(b))
PY
play 3 "$@"
verdict 'grep -aq "Achievement table: .* is rejected (The store file does not match its digest.)" "$bundle.run3.log"' \
  "a flipped byte after the digest is rejected"
verdict '[ -n "$(line 3 "started anew")" ] && ! line 3 "started anew" | grep -qv "^[^,]* 0 False False\(, [^,]* 0 False False\)*$"' \
  "the rejected file gives zero records"
head -c 19 "$bundle.untouched" >"$file"
play 4 "$@"
verdict 'grep -aq "Achievement table: .* is rejected (The store file is too short to hold its digest.)" "$bundle.run4.log"' \
  "a 19-byte file is rejected"
verdict '[ -n "$(line 4 "started anew")" ] && [ "$(line 4 "started anew")" = "$(line 3 "started anew")" ]' \
  "the short file gives the same zero records"
verdict '[ "$(stat -c %s "$file")" -gt 19 ]' "the rejected file was written again"
[ "$failed" -eq 0 ] && echo "achievement file checks passed"
exit 0
