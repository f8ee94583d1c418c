#!/usr/bin/env bash
# Checks the data builder's handling of its input: the sample builds with no log line, and each input
# that is not a sample, or an output it cannot write, fails with its exit code and a message naming the
# place (line number, path and the system's reason).
# Usage: check-databuilder.sh <databuilder> <samples folder> [sanitizers the builder was built with]
set -u
builder=$1 samples=$2 sanitizers=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect <name> <exit code> <text the output must contain> -- <builder arguments ...>
expect() {
  local name=$1 code=$2 text=$3
  shift 4
  local out status
  out=$("$builder" "$@" 2>&1)
  status=$?
  if [ "$status" != "$code" ] || [[ "$out" != *"$text"* ]]; then
    echo "FAIL $name: exit $status (want $code), output:"
    echo "$out"
    echo "(wanted it to contain: $text)"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

# The sample builds, and nothing is logged on the way (a log entry prints a "(Filename:" line).
out=$("$builder" "$samples/sample.txt" "$work/sample" 2>&1)
status=$?
if [[ $sanitizers == *address* ]]; then
  # AddressSanitizer's heap lies above the range the engine's block table covers directly, so each
  # allocator says once that it uses its overflow set: a fact of that build, not of the sample.
  out=$(printf '%s\n' "$out" | awk '/^Using memoryadresses from more that 16GB of memory$/ { skip = 3; next }
    skip > 0 { skip--; next } { print }')
fi
if [ $status != 0 ] || [[ "$out" == *"(Filename:"* ]] || [[ "$out" != *Done* ]]; then
  echo "FAIL sample: exit $status, output:"
  echo "$out"
  failures=$((failures + 1))
else
  echo "ok   sample builds without log lines"
fi

{ cat "$samples/sample.txt"; echo "script.clas = CameraMover"; } >"$work/typo.txt"
typo_line=$(wc -l <"$work/typo.txt")
expect "unknown key" 2 "typo.txt:$typo_line: unknown key \"script.clas\"" -- "$work/typo.txt" "$work/out"

printf 'product = A\n\njust words\n' >"$work/noequals.txt"
expect "line without =" 2 "noequals.txt:3: expected \"key = value\"" -- "$work/noequals.txt" "$work/out"

head -c 4096 /dev/urandom >"$work/random.bin"
expect "random bytes" 2 "random.bin:" -- "$work/random.bin" "$work/out"

mkdir "$work/folder"
expect "a folder as input" 2 "cannot read $work/folder: not a regular file" -- "$work/folder" "$work/out"
expect "a missing input" 2 "cannot read $work/missing.txt: No such file or directory" -- "$work/missing.txt" "$work/out"
expect "unknown override" 2 "unknown key \"scene.path\" in argument 3" -- "$samples/sample.txt" "$work/out" scene.path=x

: >"$work/blocker"
expect "writing failed" 1 "Writing failed: $work/blocker/Data/globalgamemanagers: Not a directory" -- \
  "$samples/sample.txt" "$work/blocker"

[ $failures = 0 ] && echo "all data builder checks passed"
exit $failures
