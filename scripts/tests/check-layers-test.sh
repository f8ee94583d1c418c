#!/usr/bin/env bash
# Runs cmake/check-layers.cmake on small graphs of its own: a clean graph passes; an SDK library that
# reaches an engine library (directly or through a chain), an engine library that reaches the game or the
# SDK, the game that reaches the app shell, and a packaged source compiled by two libraries each fail and
# are named; test code and libraries of platform/ that both layers link are fine. Over small source trees:
# a test that includes a header of a layer above its own fails and is named; its own layer, those below and
# tools/ helpers that sit on them pass; two engine modules that include each other fail.
# Usage: check-layers-test.sh [cmake]
set -u
cmake=${1:-cmake}
check=$(cd "$(dirname "$0")/../.." && pwd)/cmake/check-layers.cmake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The tree as it stands: both layers link the coders of platform/lzma; an engine test helper uses the SDK.
clean='engine_files|engine/files|torvo_lzmadec,ZLIB::ZLIB|
engine_core|engine/core|engine_files|
nimbrel_core|Nimbrel/source/core|torvo_lzmadec,torvo_lzmaenc,vortel_net|
vortel_net|Vortel/modules/net|platform_net|
platform_net|platform/net||
torvo_lzmadec|platform/lzma||/build/lzma/LzmaDecGuarded.c
torvo_lzmaenc|platform/lzma||/usr/include/lzma/LzmaEnc.c,/usr/include/lzma/LzFind.c
engine_web_testhelper|engine/player/web/tests|nimbrel_core,tools_testserver|
tools_testserver|tools/testserver|vortel_net|'

# run <name> <expected exit> <text the output must contain or ""> <graph text> [source tree] [pairs left]
run() {
  local out status
  printf '%s\n' "$4" >"$work/graph.txt"
  out=$("$cmake" -DGRAPH="$work/graph.txt" ${5:+-DSOURCE_ROOT="$5"} ${6:+-DTWO_WAY_LEFT="$6"} -P "$check" 2>&1)
  status=$?
  [ "$status" -ne 0 ] && status=1
  if [ "$status" != "$2" ] || [[ "$out" != *"$3"* ]]; then
    echo "FAIL $1: exit $status (want $2), output:"
    echo "$out"
    failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}

run clean 0 "check-layers: ok" "$clean"
# The decoder made in an engine folder, as it once was: the SDK linked an engine target.
run sdk-links-engine 1 "nimbrel_core (Nimbrel/source/core) reaches torvo_lzmadec (engine/files/archive)" \
  "${clean/torvo_lzmadec|platform\/lzma|/torvo_lzmadec|engine/files/archive|}"
run sdk-reaches-engine-through-a-chain 1 \
  "nimbrel_core -> vortel_net -> platform_net -> engine_core; the SDK layer may not use engine" \
  "${clean/platform_net|platform\/net||/platform_net|platform/net|engine_core|}"
run platform-links-engine 1 "platform_net (platform/net) reaches engine_core (engine/core)" \
  "${clean/platform_net|platform\/net||/platform_net|platform/net|engine_core|}"
run engine-links-sdk 1 "the engine layer may not use SDK" \
  "${clean/engine_core|engine\/core|engine_files|/engine_core|engine/core|engine_files,vortel_net|}"
run engine-links-game 1 "engine_core (engine/core) reaches game (game)" \
  "${clean/engine_core|engine\/core|engine_files|/engine_core|engine/core|engine_files,game|}
game|game|engine_core|"
# The encoder compiled a second time for the engine's tests, as it once was.
run encoder-compiled-twice 1 \
  "/usr/include/lzma/LzmaEnc.c is compiled by 2 libraries (torvo_lzmaenc, engine_files_archive_lzmaenc)" \
  "$clean
engine_files_archive_lzmaenc|engine/files/archive/tests||/usr/include/lzma/LzmaEnc.c,/usr/include/lzma/LzFind.c"
run empty-graph 1 "names no library" ""
# Test sources: each includes its own layer, the layers below and the helpers of tools/ that sit on them.
tools='torvo_imagediff|tools/imagediff|PNG::PNG|
torvo_clipbuilder|tools/clipbuilder|engine_core|
torvo_demo|tools/player|game|
torvo_options|tools/player||
game|game|engine_core|
shell|Classes|engine_core|'
make_tree() {
  local t=$1
  mkdir -p "$t/platform/net/tests" "$t/engine/core/tests/support" "$t/Classes/tests" "$t/game/tests" \
    "$t/Nimbrel/source/core/tests" "$t/tools/player/tests"
  printf '#include "platform/net/Net.h"\n#include "tools/imagediff/ImageDiff.h"\n' >"$t/platform/net/tests/NetTests.cpp"
  printf '#include "engine/core/tests/support/Helper.h"\n#include "Nimbrel/source/core/Core.h"\n#include "platform/net/Net.h"\n#include "tools/clipbuilder/Clip.h"\n#include "Local.h"\n' \
    >"$t/engine/core/tests/CoreTests.cpp"
  printf '#include "engine/core/Core.h"\n' >"$t/Nimbrel/source/core/tests/CoreTests.cpp"
  printf '#include "Classes/Shell.h"\n#include "game/Game.h"\n#include "engine/core/Core.h"\n' >"$t/Classes/tests/ShellTests.cpp"
  printf '#include "game/Game.h"\n#include "engine/core/Core.h"\n#include "tools/player/DemoScripts.h"\n' >"$t/game/tests/GameTests.cpp"
  printf '#include "game/Game.h"\n#include "tools/player/tests/Startup.h"\n' >"$t/tools/player/tests/PlayerTests.cpp"
  # Product code is the link check's to judge, not this one's.
  printf '#include "tools/player/Options.h"\n' >"$t/engine/core/Core.cpp"
}
make_tree "$work/clean-sources"
run clean-test-sources 0 "check-layers: ok" "$clean
$tools" "$work/clean-sources"
make_tree "$work/up"
printf '#include <vector>\n  #  include "engine/core/tests/support/Helper.h"\n' >>"$work/up/platform/net/tests/NetTests.cpp"
printf '#include "Classes/Shell.h"\n' >"$work/up/engine/core/tests/support/Helper.h"
printf '#include "tools/player/tests/Startup.h"\n' >>"$work/up/game/tests/GameTests.cpp"
printf '#include "Classes/Shell.h"\n' >>"$work/up/game/tests/GameTests.cpp"
printf '#include "tools/clipbuilder/Clip.h"\n' >>"$work/up/Nimbrel/source/core/tests/CoreTests.cpp"
for text in \
  'platform/net/tests/NetTests.cpp includes "engine/core/tests/support/Helper.h": a test of the platform layer may not include a header of engine' \
  'engine/core/tests/support/Helper.h includes "Classes/Shell.h": a test of the engine layer' \
  'game/tests/GameTests.cpp includes "tools/player/tests/Startup.h": a test of the game layer' \
  'game/tests/GameTests.cpp includes "Classes/Shell.h": a test of the game layer may not include a header of Classes' \
  'check-layers: 4 fault(s)'; do
  run "upward-test-include: ${text%%:*}" 1 "$text" "$clean
$tools" "$work/up"
done
# The game below the app shell: a game library may not link it.
run game-links-the-shell 1 "game (game) reaches shell (Classes): game -> shell; the game layer may not use Classes" \
  "$clean
${tools/game|game|engine_core|/game|game|engine_core,shell|}"
# A tools/ library that links the game counts as the game's: an engine test may not use it.
printf '#include "tools/player/DemoScripts.h"\n' >>"$work/clean-sources/engine/core/tests/CoreTests.cpp"
run engine-test-uses-a-game-tool 1 'includes "tools/player/DemoScripts.h": a test of the engine layer may not include a header of tools' \
  "$clean
$tools" "$work/clean-sources"

# The engine's modules include one way: two that include each other fail, each way named; tests may include
# any module; a listed pair not yet one-way passes, and once it includes one way it must leave the list.
mkdir -p "$work/modules/engine/alpha/tests" "$work/modules/engine/beta/part" "$work/modules/engine/beta/tests" \
  "$work/modules/engine/gamma"
printf '#include "engine/beta/part/B.h"\n#include "engine/alpha/A.h"\n' >"$work/modules/engine/alpha/A.cpp"
printf '#include "engine/gamma/G.h"\n' >"$work/modules/engine/beta/part/B.h"
printf '#include <vector>\n' >"$work/modules/engine/gamma/G.cpp"
printf '#include "engine/alpha/A.h"\n' >"$work/modules/engine/beta/tests/BTests.cpp"
printf '#include "engine/gamma/G.h"\n#include "engine/beta/part/B.h"\n' >"$work/modules/engine/alpha/tests/ATests.cpp"
run engine-modules-one-way 0 "check-layers: ok" "$clean" "$work/modules"
printf '  #  include "engine/beta/part/B.h"\n' >>"$work/modules/engine/gamma/G.cpp"
run engine-modules-two-way 1 'engine/beta and engine/gamma include each other (engine/beta/part/B.h includes "engine/gamma/G.h"; engine/gamma/G.cpp includes "engine/beta/part/B.h"): the engine'"'"'s modules include one way only' \
  "$clean" "$work/modules"
run engine-modules-two-way-counted 1 "check-layers: 1 fault(s)" "$clean" "$work/modules"
mkdir -p "$work/listed/engine/player" "$work/listed/engine/ui"
printf '#include "engine/player/P.h"\n' >"$work/listed/engine/ui/U.cpp"
printf '#include "engine/ui/U.h"\n' >"$work/listed/engine/player/P.cpp"
run listed-pair-two-way 0 "check-layers: ok" "$clean" "$work/listed" "audio|player;player|ui"
run unlisted-pair-two-way 1 "engine/player and engine/ui include each other" "$clean" "$work/listed" "audio|player"
: >"$work/listed/engine/player/P.cpp"
run listed-pair-one-way-now 1 "engine/player and engine/ui include one way now: take the pair off the list" \
  "$clean" "$work/listed" "audio|player;player|ui"

if "$cmake" -DGRAPH="$work/missing.txt" -P "$check" >/dev/null 2>&1; then
  echo "FAIL missing-graph: passed"
  failures=$((failures + 1))
else
  echo "ok   missing-graph"
fi

if [ "$failures" -gt 0 ]; then
  echo "check-layers-test: $failures failure(s)"
  exit 1
fi
echo "check-layers-test: all cases pass"
