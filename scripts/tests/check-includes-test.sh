#!/usr/bin/env bash
# Runs scripts/check-includes.sh on small trees of its own: a clean tree passes; a file that includes
# another module's "internal/" or "src/" header, or a tool outside every module doing so, fails and is
# named; a module's own files and its tests may include its private headers.
set -u
check=$(cd "$(dirname "$0")/.." && pwd)/check-includes.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree of two modules: lib/a (with private headers in internal/ and src/, a sub-folder without a
# library of its own, and tests) and lib/b.
make_tree() {
  local t=$1
  mkdir -p "$t/lib/a/internal" "$t/lib/a/src" "$t/lib/a/part" "$t/lib/a/tests" "$t/lib/b" "$t/tool"
  echo 'torvo_module(SOURCES x.cpp)' >"$t/lib/a/CMakeLists.txt"
  echo 'add_library(lib_b STATIC y.cpp)' >"$t/lib/b/CMakeLists.txt"
  echo '# sources join lib_a' >"$t/lib/a/part/CMakeLists.txt"
  echo 'add_library(helper STATIC h.c)' >"$t/lib/a/tests/CMakeLists.txt"
  : >"$t/lib/a/internal/Private.h"
  : >"$t/lib/a/src/Impl.h"
  printf '#include "lib/a/internal/Private.h"\n#include "lib/a/src/Impl.h"\n' >"$t/lib/a/x.cpp"
  printf '#include "lib/a/internal/Private.h"\n' >"$t/lib/a/part/z.cpp"
  printf '#include "lib/a/src/Impl.h"\n' >"$t/lib/a/tests/xTests.cpp"
  printf '#include "lib/a/Public.h"\n' >"$t/lib/b/y.cpp"
  printf '#include "lib/a/Public.h"\n' >"$t/tool/main.cpp"
}

# run <name> <expected exit> <text the output must contain or ""> <tree>
run() {
  local out status
  out=$(bash "$check" "$4" 2>&1)
  status=$?
  if [ "$status" != "$2" ] || [[ "$out" != *"$3"* ]]; then
    echo "FAIL $1: exit $status (want $2), output:"
    echo "$out"
    failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}

make_tree "$work/clean"
run "clean tree passes" 0 "" "$work/clean"

make_tree "$work/internal"
printf '#include <vector>\n  #include "lib/a/internal/Private.h"\n' >"$work/internal/lib/b/y.cpp"
run "another module's internal/ header fails" 1 'lib/b/y.cpp:2: includes "lib/a/internal/Private.h", private to lib/a' \
  "$work/internal"

make_tree "$work/src"
printf '#include "lib/a/src/Impl.h"\n' >"$work/src/lib/b/y.cpp"
run "another module's src/ header fails" 1 'lib/b/y.cpp:1: includes "lib/a/src/Impl.h"' "$work/src"

make_tree "$work/tool"
printf '#include "lib/a/internal/Private.h"\n' >"$work/tool/tool/main.cpp"
run "a file outside every module fails" 1 'tool/main.cpp:1: includes "lib/a/internal/Private.h"' "$work/tool"

make_tree "$work/build"
mkdir -p "$work/build/build/gen"
printf '#include "lib/a/internal/Private.h"\n' >"$work/build/build/gen/g.cpp"
run "build folders are not checked" 0 "" "$work/build"

[ $failures = 0 ] && echo "all include-check checks passed"
exit $failures
