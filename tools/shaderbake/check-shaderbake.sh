#!/bin/bash
# Bakes a sample shader and checks the record's start (the name as a length-prefixed string), then the
# exit codes of a bad command line and of a missing input.
set -u
tool="$1"
shaders="$2"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$tool" --name Legacy-Diffuse --es2 "$shaders/unlit-color.es2.glsl" "$shaders/Legacy-Diffuse.shader" \
    "$shaders/unlit-color.glsl" "$out/diffuse.bin" || fail "baking exited $?"
[ -s "$out/diffuse.bin" ] || fail "no record written"
head=$(od -An -tx1 -N18 "$out/diffuse.bin" | tr -d ' \n')
# length 14, then "Legacy-Diffuse"
[ "$head" = "0e0000004c65676163792d44696666757365" ] || fail "record starts with $head"

"$tool" "$shaders/Legacy-Diffuse.shader" "$shaders/unlit-color.glsl" "$out/default-name.bin" || fail "no name"
head=$(od -An -tx1 -N4 "$out/default-name.bin" | tr -d ' \n')
[ "$head" = "15000000" ] || fail "the default name is not the file name: $head"

"$tool" "$shaders/Legacy-Diffuse.shader" "$out/diffuse.bin"
[ $? -eq 1 ] || fail "a short command line does not exit 1"
"$tool" "$shaders/Missing.shader" "$shaders/unlit-color.glsl" "$out/missing.bin"
[ $? -eq 2 ] || fail "a missing input does not exit 2"
echo "ok"
