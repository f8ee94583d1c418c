#!/usr/bin/env bash
# Damaged bundles: builds each sample's bundle with the data builder, runs the player on it once as
# built, then, for every file of the bundle's "Data" folder, on copies of the bundle with that file cut
# short or with one byte flipped (all bits inverted) at a few chosen offsets. For an engine object file
# the offsets fall on its header fields, in its metadata (type trees, object table), in its object data
# and at its end; for other files at the start, the middle and the end. Files whose bytes an earlier
# bundle already had (shared managers, scripts, shaders) are damaged once.
#
# Each damaged run must end with exit code 0 or 1 within the time limit, with no sanitizer report and no
# signal. Exit code 1 must come with the shell's line of failed (engine or graphics) initialisation, of
# the failed first scene or of the failed run (a file it needs damaged, its pilots stalled); a run that exits with 0
# either logged what it could not read or read nothing wrong (a flipped byte in a stored value reads as
# another value). A level with a pilot (dash) that a bounded run stops before its goal ends with exit code
# 1 and the pilot's line of the unfinished run: for such a bundle that is the ordinary end, as built and
# damaged. Prints one line per run and a summary; the last line is "damaged bundles: all N runs
# ended cleanly" or "damaged bundles: N of M runs failed".
#
# Usage: check-damaged-bundle.sh <databuilder> <player> <sample.txt>... [-- player args]
# Environment: DAMAGE_JOBS runs at once (6), DAMAGE_TIMEOUT seconds per run (60), DAMAGE_KEEP=1 keeps
# the work folder of every run (else only those of failed runs).
set -u
builder=$1 player=$2
shift 2
samples=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  samples+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
run_args=("$@")
[ ${#run_args[@]} -eq 0 ] && run_args=(--frames 30)
jobs=${DAMAGE_JOBS:-6}
limit=${DAMAGE_TIMEOUT:-60}
# Every run reads, loads and updates all it would otherwise, and draws its last frame only (the others run
# their render passes with the draws into the back buffer left out), as the game's damaged copies do.
export TORVO_DRAWN_FRAMES=${TORVO_DRAWN_FRAMES:-stored}
work=$PWD/damaged-bundles
pilot="SampleLevelPilot: the player stopped before the pilot was done"
errors="error|exception|fail|corrupt|could not|cannot|unable|invalid|missing|not be loaded|unknown|mismatch|damaged|skipp|not found|out of range|broken|fixing|cleaning up|adding one|removing"
rm -rf "$work"
mkdir -p "$work"

# The big-endian 32-bit value at an offset of a file.
be32() { # file offset
  od -An -tu1 -j "$2" -N 4 "$1" | awk '{ printf "%d", (($1 * 256 + $2) * 256 + $3) * 256 + $4 }'
}

# The damages of one file, one per line: "cut N" or "flip N".
damages() { # file
  local file=$1 size meta fsize version data
  size=$(stat -c %s "$file")
  [ "$size" -eq 0 ] && return
  if [ "$size" -ge 20 ]; then
    meta=$(be32 "$file" 0) fsize=$(be32 "$file" 4) version=$(be32 "$file" 8) data=$(be32 "$file" 12)
  else
    meta=0 fsize=0 version=0 data=0
  fi
  if [ "$version" -ge 9 ] && [ "$version" -le 30 ] && [ "$fsize" -eq "$size" ] && [ "$data" -le "$size" ] &&
    [ $((20 + meta)) -le "$data" ]; then
    # An engine object file: header (20 bytes), metadata from 20, object data from the data offset.
    local objects=$((size - data))
    echo "cut 12"                        # inside the header
    echo "cut $((20 + meta / 2))"        # inside the metadata
    echo "cut $((data + objects / 2))"   # inside the object data
    echo "cut $((size - 1))"             # the last byte
    echo "flip 7"                        # the file size
    echo "flip $((20 + meta / 4))"       # the type trees
    echo "flip $((20 + meta / 2))"       # further on: type trees or the object table
    [ "$objects" -gt 2 ] && echo "flip $((data + objects / 3))" # an object
  else
    echo "cut 0"
    [ "$size" -gt 1 ] && echo "cut $((size / 2))"
    echo "flip 0"
    [ "$size" -gt 2 ] && echo "flip $((size / 2))"
    [ "$size" -gt 1 ] && echo "flip $((size - 1))"
  fi
}

# Flips every bit of the byte at an offset.
flip() { # file offset
  local byte
  byte=$(od -An -tu1 -j "$2" -N 1 "$1" | tr -d ' ')
  printf "$(printf '\\%03o' $((byte ^ 255)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# One damaged run; writes its verdict to <case>/verdict.
run_case() { # pristine case-folder relative-file kind offset
  local pristine=$1 dir=$2 rel=$3 kind=$4 offset=$5 rc verdict
  cp -r "$pristine" "$dir/bundle"
  if [ "$kind" = cut ]; then
    truncate -s "$offset" "$dir/bundle/Data/$rel"
  else
    flip "$dir/bundle/Data/$rel" "$offset"
  fi
  local asan=${ASAN_OPTIONS:-halt_on_error=1 detect_leaks=1}
  TORVO_APP_ROOT="$dir/root" ASAN_OPTIONS="$asan" UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1 print_stacktrace=1}" \
    timeout -k 5 "$limit" "$player" --bundle "$dir/bundle" "${run_args[@]}" >"$dir/output" 2>&1
  rc=$?
  # LeakSanitizer's tracer crashing at the exit of a process that drew with Mesa's software rasteriser is
  # a fault of the sanitizer runtime (see ./dev): that run is made again without the leak check.
  if grep -aq "Tracer caught signal" "$dir/output"; then
    rm -rf "$dir/root"
    TORVO_APP_ROOT="$dir/root" ASAN_OPTIONS="$asan detect_leaks=0" \
      UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1 print_stacktrace=1}" \
      timeout -k 5 "$limit" "$player" --bundle "$dir/bundle" "${run_args[@]}" >"$dir/output" 2>&1
    rc=$?
  fi
  if grep -aqE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|UndefinedBehaviorSanitizer|SUMMARY: " \
    "$dir/output"; then
    verdict="FAIL sanitizer report"
  elif [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
    verdict="FAIL no end within $limit s"
  elif [ $rc -gt 1 ]; then
    verdict="FAIL exit code $rc"
  elif [ $rc -eq 1 ] && ! grep -aqF "$pilot" "$dir/output"; then
    if grep -aqE "(engine|gfx) intialization failed|first scene loading failed|The run failed: " "$dir/output"; then
      verdict="ok exit 1, $(grep -avxFf "$pristine.output" "$dir/output" | grep -a -m1 -iE "$errors" | cut -c1-100)"
    else
      verdict="FAIL exit code 1 without the engine's line"
    fi
  else
    # Exit code 0, or 1 from the pilot of an unfinished run. Lines the undamaged bundle's run did not
    # print that tell of a failure.
    local logged
    logged=$(grep -avxFf "$pristine.output" "$dir/output" | grep -a -m1 -iE "$errors" | cut -c1-100)
    if [ -n "$logged" ]; then
      verdict="ok exit $rc, logged: $logged"
    else
      verdict="ok exit $rc, nothing logged"
    fi
  fi
  echo "$verdict" >"$dir/verdict"
  if [ "${DAMAGE_KEEP:-0}" != 1 ] && [ "${verdict#FAIL}" = "$verdict" ]; then
    rm -rf "$dir/bundle" "$dir/root"
  fi
}

declare -A seen
cases=()
status=0
for sample in "${samples[@]}"; do
  name=$(basename "$sample" .txt)
  pristine=$work/$name/pristine
  mkdir -p "$work/$name"
  if ! "$builder" "$sample" "$pristine" >"$work/$name/databuilder.log" 2>&1; then
    cat "$work/$name/databuilder.log"
    echo "data builder failed on $sample"
    exit 1
  fi
  # The bundle as built runs and ends with exit code 0 (1 with the pilot's line of an unfinished run).
  TORVO_APP_ROOT="$work/$name/root" timeout -k 5 "$limit" "$player" --bundle "$pristine" "${run_args[@]}" \
    >"$pristine.output" 2>&1
  rc=$?
  if [ $rc -ne 0 ] && { [ $rc -ne 1 ] || ! grep -aqF "$pilot" "$pristine.output"; }; then
    cat "$pristine.output"
    echo "the undamaged $name bundle ended with exit code $rc"
    exit 1
  fi
  while IFS= read -r rel; do
    sum=$(md5sum <"$pristine/Data/$rel" | cut -d' ' -f1)
    [ -n "${seen[$sum]:-}" ] && continue
    seen[$sum]=1
    while read -r kind offset; do
      cases+=("$pristine|$work/$name/case-$(echo "$rel" | tr '/' '_')-$kind-$offset|$rel|$kind|$offset")
    done < <(damages "$pristine/Data/$rel")
  done < <(cd "$pristine/Data" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
done

running=0
for c in "${cases[@]}"; do
  IFS='|' read -r pristine dir rel kind offset <<<"$c"
  mkdir -p "$dir"
  run_case "$pristine" "$dir" "$rel" "$kind" "$offset" &
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r pristine dir rel kind offset <<<"$c"
  verdict=$(cat "$dir/verdict" 2>/dev/null || echo "FAIL no verdict")
  echo "$(basename "$(dirname "$dir")") $rel $kind $offset: $verdict"
  if [ "${verdict#FAIL}" != "$verdict" ]; then
    failed=$((failed + 1))
    echo "---- output of $dir"
    tail -n 40 "$dir/output"
    echo "----"
  fi
done
if [ $failed -eq 0 ]; then
  echo "damaged bundles: all ${#cases[@]} runs ended cleanly"
else
  echo "damaged bundles: $failed of ${#cases[@]} runs failed"
  status=1
fi
exit $status
