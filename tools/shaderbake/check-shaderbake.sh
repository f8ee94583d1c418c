#!/bin/bash
# Bakes a sample shader and checks the record's start (the name as a length-prefixed string), the sky-sphere
# mark, then the exit codes of a bad command line and of a missing input; with --metal, the Metal libraries
# written beside the record (the vertex library with both stages, uniforms in std140 blocks, inputs at channel
# locations) and the exit code of a program that does not translate.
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

# --sky-sphere marks every sub-shader of the stored source; without it no mark is written.
"$tool" --sky-sphere "$shaders/Legacy-Diffuse.shader" "$shaders/unlit-color.glsl" "$out/sphere.bin" ||
  fail "baking a sky sphere exited $?"
grep -qaF 'Tags { "SkyboxFaces"="Off" }' "$out/sphere.bin" || fail "the sky sphere's source carries no mark"
grep -qaF 'SkyboxFaces' "$out/diffuse.bin" && fail "a shader baked without --sky-sphere carries the mark"

"$tool" "$shaders/Legacy-Diffuse.shader" "$out/diffuse.bin"
[ $? -eq 1 ] || fail "a short command line does not exit 1"
"$tool" "$shaders/Missing.shader" "$shaders/unlit-color.glsl" "$out/missing.bin"
[ $? -eq 2 ] || fail "a missing input does not exit 2"
"$tool" --metal-libraries "$out/unlit" "$shaders/Unlit-Texture.shader" "$shaders/unlit-texture.glsl" \
    "$out/unlit.bin" || fail "baking for Metal exited $?"
# Records 0 and 1 the GLSL program (no ES 2 one given), 2 and 3 the Metal programs.
grep -qaF 'SubProgram "metal " { GpuProgramIndex 2 }' "$out/unlit.bin" || fail "the source names no Metal vertex program"
grep -qaF 'SubProgram "metal " { GpuProgramIndex 3 }' "$out/unlit.bin" || fail "the source names no Metal fragment program"
vertex="$out/unlit.vertex.glsl" fragment="$out/unlit.fragment.glsl"
for want in '#pragma torvo_function xlatMtlMain vertex' '#pragma torvo_function xlatMtlFragment fragment' \
    'layout(location = 0) in vec4 _glesVertex;' 'layout(location = 3) in vec4 _glesMultiTexCoord0;' \
    'layout(std140, binding = 0) uniform VGlobals' 'layout(binding = 16) uniform sampler2D _MainTex;'; do
  grep -qF "$want" "$vertex" || fail "the vertex library lacks: $want"
done
grep -qF '#pragma torvo_function xlatMtlMain fragment' "$fragment" || fail "the fragment library has no entry"
grep -qF 'layout(std140, binding = 16) uniform FGlobals' "$fragment" || fail "the fragment library has no block"
grep -qF 'vertex' "$fragment" && fail "the fragment library holds a vertex function"
# Conditions of "defined(NAME)" terms are resolved per variant: the lit shader's fragment library keeps
# only its forward branch, and its block declares the light's values there (a block left inside a dropped
# "#if defined" branch made them undeclared).
"$tool" --metal-libraries "$out/lit" "$shaders/Lit-Diffuse.shader" "$shaders/lit-diffuse.glsl" "$out/lit.bin" ||
  fail "baking the lit shader for Metal exited $?"
grep -q '^#if defined\|^#elif defined' "$out/lit.fragment.glsl" && fail "the lit fragment library keeps a defined() condition"
awk '/uniform FGlobals/ { on = 1 } on && /_WorldSpaceLightPos0;/ { found = 1 } on && /^};/ { on = 0 } END { exit !found }' \
  "$out/lit.fragment.glsl" || fail "the lit fragment block lacks _WorldSpaceLightPos0"
printf '#version 300 es\n#ifdef VERTEX\nin vec4 position;\nvoid main() { gl_Position = position; }\n#endif\n#ifdef FRAGMENT\nout highp vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n' >"$out/odd.glsl"
"$tool" --metal "$shaders/Unlit-Texture.shader" "$out/odd.glsl" "$out/odd.bin" 2>"$out/odd.err"
[ $? -eq 3 ] || fail "a vertex input that is no channel does not exit 3"
grep -q "position is no vertex channel" "$out/odd.err" || fail "the reason is missing: $(cat "$out/odd.err")"
echo "ok"
