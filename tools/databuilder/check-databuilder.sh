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

# The samples build, and nothing is logged on the way (a log entry prints a "(Filename:" line).
for name in sample fields level progress menu events dash web clips legacy canvas animator controllers probes mirror volume controls lightmaps procedural skinning skinanimator sprites; do
  out=$("$builder" "$samples/$name.txt" "$work/$name" 2>&1)
  status=$?
  if [[ $sanitizers == *address* ]]; then
    # AddressSanitizer's heap lies above the range the engine's block table covers directly, so each
    # allocator says once that it uses its overflow set: a fact of that build, not of the sample.
    out=$(printf '%s\n' "$out" | awk '/^Using memoryadresses from more that 16GB of memory$/ { skip = 3; next }
      skip > 0 { skip--; next } { print }')
  fi
  if [ $status != 0 ] || [[ "$out" == *"(Filename:"* ]] || [[ "$out" != *Done* ]]; then
    echo "FAIL $name: exit $status, output:"
    echo "$out"
    failures=$((failures + 1))
  else
    echo "ok   $name builds without log lines"
  fi
done

# (The sample reads controllers.txt beside it.)
cp "$samples/controllers.txt" "$work/"
{ cat "$samples/sample.txt"; echo "script.clas = CameraMover"; } >"$work/typo.txt"
typo_line=$(wc -l <"$work/typo.txt")
expect "unknown key" 2 "typo.txt:$typo_line: unknown key \"script.clas\"" -- "$work/typo.txt" "$work/out"

{ cat "$samples/levelroad.txt"; echo "scripted.8 = Another | Contraption"; } >"$work/twice.txt"
first=$(grep -n "^scripted\\.8 =" "$samples/levelroad.txt" | cut -d: -f1)
expect "an object given twice" 2 \
  "twice.txt:$(wc -l <"$work/twice.txt"): key \"scripted.8\" is already given at $work/twice.txt:$first" -- \
  "$work/twice.txt" "$work/out"

printf 'product = A\n\njust words\n' >"$work/noequals.txt"
expect "line without =" 2 "noequals.txt:3: expected \"key = value\"" -- "$work/noequals.txt" "$work/out"

head -c 4096 /dev/urandom >"$work/random.bin"
expect "random bytes" 2 "random.bin:" -- "$work/random.bin" "$work/out"

mkdir "$work/folder"
expect "a folder as input" 2 "cannot read $work/folder: not a regular file" -- "$work/folder" "$work/out"
expect "a missing input" 2 "cannot read $work/missing.txt: No such file or directory" -- "$work/missing.txt" "$work/out"
expect "unknown override" 2 "unknown key \"scene.path\" in argument 3" -- "$samples/sample.txt" "$work/out" scene.path=x

# The first scene's objects, camera and sorting layers: each bad value names its key and what is wrong.
good="Box | Cube.fbx | Unlit-Color | 1 1 1 1 | 0 0 0 | 0 | 1 1 1 | Default | 0"
expect "object with too few fields" 2 'argument 3: object.1: expected "name | mesh | shader |' -- \
  "$samples/sample.txt" "$work/out" "object.1=Box | Cube.fbx"
expect "object with a bad number" 2 "object.2: a field is empty or not a number" -- \
  "$samples/sample.txt" "$work/out" "object.2=Box | Cube.fbx | Unlit-Color | 1 1 x 1 | 0 0 0 | 0 | 1 1 1 | Default | 0"
expect "object with an unknown shader" 2 'object.3: no shader named "Nope"' -- \
  "$samples/sample.txt" "$work/out" "object.3=${good/Unlit-Color/Nope}"
expect "object with an unknown mesh" 2 'object.4: no built-in mesh "Teapot.fbx"' -- \
  "$samples/sample.txt" "$work/out" "object.4=${good/Cube.fbx/Teapot.fbx}"
expect "object on an unknown sorting layer" 2 'object.5: no sorting layer "Back"' -- \
  "$samples/sample.txt" "$work/out" "object.5=${good/Default/Back}"
expect "sorting layer without an id" 2 'sorting.layers expects "Name:id,...", got Front' -- \
  "$samples/sample.txt" "$work/out" "sorting.layers=Front"
expect "camera background not numbers" 2 "camera.background, camera.position, camera.pitch and camera.clear expect numbers" -- \
  "$samples/sample.txt" "$work/out" "camera.background=blue"
expect "orthographic size of 0" 2 "argument 3: camera.orthographic: expected the view's half height, a number above 0" -- \
  "$samples/sample.txt" "$work/out" "camera.orthographic=0"
expect "skybox colour not numbers" 2 "skybox.colour expects r g b a" -- \
  "$samples/sample.txt" "$work/out" "skybox.colour=1 1"
expect "halo strength above one" 2 "halo.strength expects a number from 0 to 1" -- \
  "$samples/sample.txt" "$work/out" "halo.strength=1.5"
expect "halo strength without render settings" 2 "halo.strength needs skybox.colour" -- \
  "$samples/sample.txt" "$work/out" "skybox.colour="
expect "lightmap slot without its line" 2 "no lightmap slot 1 (the sample lists 1 \"lightmap.N\" lines)" -- \
  "$samples/lightmaps.txt" "$work/out" "object.1=Floor | Plane.fbx | Lit-Diffuse | 1 1 1 1 | 0 0 0 | 0 | 1 1 1 | Default | 0 | lightmap 1"
expect "lightmap slot out of range" 2 "expected \"lightmap I\" with a slot from 0 to 3" -- \
  "$samples/lightmaps.txt" "$work/out" "object.1=Floor | Plane.fbx | Lit-Diffuse | 1 1 1 1 | 0 0 0 | 0 | 1 1 1 | Default | 0 | lightmap 70000"
expect "procedural row of an unknown pattern" 2 "procedural.1: expected \"name | bricks, checker, noise or gradient" -- \
  "$samples/procedural.txt" "$work/out" "procedural.1=Bricks | marble | 1 1 1 | 0 0 0 | 7 | 4"
expect "procedural loading behaviour without generation" 2 "procedural.1: expected \"name | bricks" -- \
  "$samples/procedural.txt" "$work/out" "procedural.1=Bricks | bricks | 1 1 1 | 0 0 0 | 7 | 2"
expect "skinned renderer of another shape" 2 "is not \"tube LENGTH RADIUS RINGS\"" -- \
  "$samples/skinning.txt" "$work/out" "scripted.5.skinned=cone 3 0.35 16 | Lit-Diffuse | 1 1 1 1 | bones @Shoulder @Elbow"
expect "skinned renderer with one bone" 2 "is not \"bones @Base @Joint\"" -- \
  "$samples/skinning.txt" "$work/out" "scripted.5.skinned=tube 3 0.35 16 | Lit-Diffuse | 1 1 1 1 | bones @Shoulder"
expect "skinned renderer on a bone of no object" 2 "\"@Wrist\" names no game object" -- \
  "$samples/skinning.txt" "$work/out" "scripted.5.skinned=tube 3 0.35 16 | Lit-Diffuse | 1 1 1 1 | bones @Shoulder @Wrist"
expect "skinned bones by path without an animator" 2 "\"animator\" needs an animator on the object or above it" -- \
  "$samples/skinning.txt" "$work/out" "scripted.5.skinned=tube 3 0.35 16 | Lit-Diffuse | 1 1 1 1 | bones @Shoulder @Elbow | animator"
expect "anti-aliasing of three samples" 2 "quality.antialiasing expects 0, 2, 4 or 8" -- \
  "$samples/sample.txt" "$work/out" "quality.antialiasing=3"
expect "anisotropic filtering of mode three" 2 "quality.anisotropic expects 0, 1 or 2" -- \
  "$samples/sample.txt" "$work/out" "quality.anisotropic=3"
expect "sprite renderer of no sprite" 2 "expected \"NAME\" (a \"sprite.N\" name) first" -- \
  "$samples/sprites.txt" "$work/out" "scripted.1.sprite=seven"
expect "sprite renderer on an unknown sorting layer" 2 "is not one of \"color r g b a\", \"layer NAME\"" -- \
  "$samples/sprites.txt" "$work/out" "scripted.1.sprite=one | layer Back"
expect "sprite renderer flipped along z" 2 "is not one of \"color r g b a\"" -- \
  "$samples/sprites.txt" "$work/out" "scripted.1.sprite=one | flip z"
expect "wind zone of no radius" 2 "is not \"directional\" or \"spherical R\" (above 0)" -- \
  "$samples/sprites.txt" "$work/out" "scripted.15.windzone=spherical 0"
expect "wind zone of an unknown option" 2 "is not \"main M\" or \"pulse MAGNITUDE FREQUENCY\"" -- \
  "$samples/sprites.txt" "$work/out" "scripted.14.windzone=directional | gust 2"
expect "line renderer of an unknown shader" 2 "expected \"shader | r g b a\" (a known shader)" -- \
  "$samples/rollmarker.txt" "$work/out" "prefab.42.line=Glow | 1 1 1 1"
expect "line renderer of no width" 2 "\"width 0\" is not \"width W\" (above 0) or \"world\"" -- \
  "$samples/rollmarker.txt" "$work/out" "prefab.42.line=Unlit-Color | 1 1 1 1 | width 0"
expect "skinned renderer of an unknown option" 2 "is not \"quality 1|2|4\" or \"animator\"" -- \
  "$samples/skinanimator.txt" "$work/out" "scripted.5.skinned=tube 3 0.35 16 | Lit-Diffuse | 1 1 1 1 | bones @Skeletal/Shoulder @Skeletal/Shoulder/Elbow | skeleton"
expect "skinned bone by a path of no object" 2 "\"@Skeletal/Wrist\" names no game object" -- \
  "$samples/skinanimator.txt" "$work/out" "scripted.5.skinned=tube 3 0.35 16 | Lit-Diffuse | 1 1 1 1 | bones @Skeletal/Shoulder @Skeletal/Wrist | animator"
expect "skinned bone outside the animator" 2 "a bone is not below the renderer's animator" -- \
  "$samples/skinanimator.txt" "$work/out" "scripted.5.skinned=tube 3 0.35 16 | Lit-Diffuse | 1 1 1 1 | bones @Sun @Skeletal/Shoulder/Elbow | animator"
expect "animator of an unknown option" 2 "unknown animator option \"flat\" (cull always|transforms|all, physics, optimized)" -- \
  "$samples/skinanimator.txt" "$work/out" "scripted.2.animator=Flexer | flat"
expect "renderer of an unlisted procedural material" 2 "no procedural material \"Stones\" (a \"procedural.N\" name)" -- \
  "$samples/procedural.txt" "$work/out" "object.1=Floor | Plane.fbx | Unlit-Texture | 1 1 1 1 | 0 0 0 | 0 | 1 1 1 | Default | 0 | procedural Stones"
expect "lightmap spot not colours" 2 "lightmap.1: expected \"spot r g b | r g b\"" -- \
  "$samples/lightmaps.txt" "$work/out" "lightmap.1=spot 1 1 | 0 0 0"
expect "lightmap slots with a gap" 2 "the lightmap slots are numbered from \"lightmap.1\" on without a gap" -- \
  "$samples/lightmaps.txt" "$work/out" "lightmap.3=spot 1 1 1 | 0 0 0"
expect "light probes without colours" 2 "lightprobes.grid: expected" -- \
  "$samples/probes.txt" "$work/out" "lightprobes.colours="
expect "light probes of one per side" 2 "lightprobes.grid: the probes per side are a whole number from 2 to 8" -- \
  "$samples/probes.txt" "$work/out" "lightprobes.grid=-1 -1 -1 1 1 1 1"
expect "light probes of a flat grid" 2 "lightprobes.grid: the last corner lies beyond the first on every axis" -- \
  "$samples/probes.txt" "$work/out" "lightprobes.grid=-1 -1 -1 1 -1 1 3"
expect "an object option twice" 2 "object.1:" -- \
  "$samples/probes.txt" "$work/out" "object.1=Ball | Sphere.fbx | Lit-Diffuse | 1 1 1 1 | 0 1 0 | 0 | 1 1 1 | Default | 0 | probes | probes"
expect "a proxy volume option twice" 2 "object.1:" -- \
  "$samples/volume.txt" "$work/out" "object.1=Bar | Cube.fbx | Lit-Diffuse | 1 1 1 1 | 0 1 0 | 0 | 3 1 1 | Default | 0 | volume | volume"
expect "text with too few fields" 2 'text.2: expected "name | text | x y z |' -- \
  "$samples/sample.txt" "$work/out" "text.2=Label | Hello"
expect "text with a bad anchor" 2 "text.3: the anchor is a whole number from 0 to 8" -- \
  "$samples/sample.txt" "$work/out" "text.3=Label | Hello | 0 0 0 | 1 | 9 | 1 1 1 1"

# Scripted game objects: an unknown class, no class, or the second scene's objects without a second scene.
expect "scripted object of an unknown class" 2 'scripted.1: no script class "Nope" in namespace "Demo" of Assembly-CSharp.dll' -- \
  "$samples/sample.txt" "$work/out" "scripted.1=Manager | Demo.CameraMover Demo.Nope"
expect "scripted object without a class" 2 'scripted.2: no script class' -- \
  "$samples/sample.txt" "$work/out" "scripted.2=Manager | "
expect "scripted object without a name" 2 'scripted.3: expected "name | Class Class ..."' -- \
  "$samples/sample.txt" "$work/out" "scripted.3=Demo.CameraMover"
expect "second scene's object without a second scene" 2 'scene2.scripted.1: the sample names no second scene (scene2)' -- \
  "$samples/sample.txt" "$work/out" scene2= "scene2.scripted.1=Manager | GameTime"
# A third and a fourth scene: each only after the one before it, their objects only with their scene.
expect "third scene without a second" 2 'scene3 comes after scene2, which the sample does not name' -- \
  "$samples/sample.txt" "$work/out" scene2= "scene3=Assets/Scenes/Third.torvo"
expect "fourth scene without a third" 2 'scene4 comes after scene3, which the sample does not name' -- \
  "$samples/sample.txt" "$work/out" "scene2=Assets/Scenes/Second.torvo" "scene4=Assets/Scenes/Fourth.torvo"
expect "third scene's object without a third scene" 2 'scene3.scripted.2: the sample names no scene3' -- \
  "$samples/sample.txt" "$work/out" "scene3.scripted.2=Manager | GameTime"
expect "a fourth scene with its objects" 0 'level3: 5 objects' -- \
  "$samples/sample.txt" "$work/out" "scene2=Assets/Scenes/Second.torvo" "scene3=Assets/Scenes/Third.torvo" \
  "scene4=Assets/Scenes/Fourth.torvo" "scene4.scripted.40=Manager | GameTime"
# Up to six scenes, in the same way: a sixth only after a fifth, and its objects in level5.
expect "sixth scene without a fifth" 2 'scene6 comes after scene5, which the sample does not name' -- \
  "$samples/sample.txt" "$work/out" "scene2=Assets/Scenes/Second.torvo" "scene3=Assets/Scenes/Third.torvo" \
  "scene4=Assets/Scenes/Fourth.torvo" "scene6=Assets/Scenes/Sixth.torvo"
expect "a sixth scene with its objects" 0 'level5: 5 objects' -- \
  "$samples/sample.txt" "$work/out" "scene2=Assets/Scenes/Second.torvo" "scene3=Assets/Scenes/Third.torvo" \
  "scene4=Assets/Scenes/Fourth.torvo" "scene5=Assets/Scenes/Fifth.torvo" "scene6=Assets/Scenes/Sixth.torvo" \
  "scene6.scripted.40=Manager | GameTime"
# Up to twelve scenes: the twelfth's objects in level11 under its default root; a thirteenth is no key.
scenes="scene2=Assets/Scenes/S2.torvo"
for k in $(seq 3 19); do scenes="$scenes scene$k=Assets/Scenes/S$k.torvo"; done
# shellcheck disable=SC2086
expect "a twentieth scene with its objects" 0 'level19: 5 objects' -- \
  "$samples/sample.txt" "$work/out" $scenes "scene20=Assets/Scenes/S20.torvo" "scene20.scripted.40=Manager | GameTime"
# shellcheck disable=SC2086
expect "twentieth scene without a nineteenth" 2 'scene20 comes after scene19, which the sample does not name' -- \
  "$samples/sample.txt" "$work/out" ${scenes% scene19=*} "scene20=Assets/Scenes/S20.torvo"
expect "a twenty-first scene" 2 'unknown key "scene21" in argument 3' -- \
  "$samples/sample.txt" "$work/out" "scene21=Assets/Scenes/S21.torvo"
expect "a scene's object past the last scene" 2 'unknown key "scene21.scripted.1" in argument 3' -- \
  "$samples/sample.txt" "$work/out" "scene21.scripted.1=Manager | GameTime"
# 1200 scripted objects a scene: the first two scenes' objects past the listed forty are numbered on.
expect "a second scene's sixtieth object" 0 'level1: 6 objects' -- \
  "$samples/sample.txt" "$work/out" "scene2=Assets/Scenes/S2.torvo" "scene2.scripted.60=Manager | GameTime"
expect "a later scene's 1200th object" 0 'level1: 6 objects' -- \
  "$samples/sample.txt" "$work/out" "scene2=Assets/Scenes/S2.torvo" "scene2.scripted.1200=Manager | GameTime"
expect "a first scene's forty-first object" 0 'level0: 70 objects' -- \
  "$samples/sample.txt" "$work/out" "scripted.41=Clock | GameTime"
expect "a 1201st object" 2 'unknown key "scripted.1201" in argument 3' -- \
  "$samples/sample.txt" "$work/out" "scripted.1201=Manager | GameTime"
expect "a numbered object of five digits" 2 'unknown key "scene2.scripted.10250" in argument 4' -- \
  "$samples/sample.txt" "$work/out" "scene2=Assets/Scenes/S2.torvo" "scene2.scripted.10250=Manager | GameTime"

# Stored field values: each bad one names its line (or argument), the key and what is wrong.
cp "$samples/fields.txt" "$samples/fields-buildconfig.json" "$samples/fields-checker.png" "$work/"
ln -s "$samples/shaders" "$work/shaders"
# expect_field <name> <text the output must contain> <line appended to the fields sample>
expect_field() {
  { cat "$work/fields.txt"; echo "$3"; } >"$work/field-check.txt"
  expect "$1" 2 "field-check.txt:$(wc -l <"$work/field-check.txt"): $2" -- "$work/field-check.txt" "$work/out"
}
episode=scripted.1.EpisodeRecord
expect_field "unknown field" "$episode.m_nope: EpisodeRecord has no stored field \"m_nope\"" "$episode.m_nope = 1"
expect_field "field not stored" "scripted.2.BuildConfig.m_data: BuildConfig has no stored field \"m_data\"" \
  "scripted.2.BuildConfig.m_data = null"
expect_field "text for a whole number" "$episode.m_levelCount: expected a whole number in the field's range, got \"twelve\"" \
  "$episode.m_levelCount = twelve"
expect_field "number out of range" "$episode.m_levelCount: expected a whole number in the field's range, got \"4294967296\"" \
  "$episode.m_levelCount = 4294967296"
expect_field "yes for a bool" "$episode.m_flag: expected true or false, got \"yes\"" "$episode.m_flag = yes"
expect_field "text without its closing quote" "$episode.m_name: expected a text" "$episode.m_name = \"Harbour"
expect_field "bad list element" "$episode.m_pageStarRequirements: element 2: expected a whole number" \
  "$episode.m_pageStarRequirements = [1, x, 3]"
expect_field "list without brackets" "$episode.m_pageStarRequirements: expected a list \"[a, b, ...]\"" \
  "$episode.m_pageStarRequirements = 1, 2"
expect_field "list of serializable classes" "$episode.m_levels: a list of this element type is not set from a sample" \
  "$episode.m_levels = []"
expect_field "list element without a number" "$episode.m_levels.first.m_assetPath: \"m_levels\" is a list of a serializable type: name an element by its number 0 to 1023" \
  "$episode.m_levels.first.m_assetPath = x"
expect_field "list element past the limit" "$episode.m_levels.1024.m_assetPath: \"m_levels\" is a list of a serializable type" \
  "$episode.m_levels.1024.m_assetPath = x"
expect_field "a whole list element" "$episode.m_levels.1: \"m_levels.1\" is an element of a serializable type: set its fields" \
  "$episode.m_levels.1 = x"
expect_field "unknown member of a list element" "$episode.m_levels.1.m_nope: \"m_levels.1\" has no stored field \"m_nope\"" \
  "$episode.m_levels.1.m_nope = x"
expect_field "reference to nothing" "$episode.m_objectA: no object \"Nobody\" to refer to" "$episode.m_objectA = @Nobody"
expect_field "reference without @" "$episode.m_objectA: expected a reference \"@Name\"" "$episode.m_objectA = Main Camera"
expect_field "reference of the wrong class" "scripted.2.BuildConfig.m_startupPrefab: \"resource:BuildConfig\" is no GameObject" \
  "scripted.2.BuildConfig.m_startupPrefab = @resource:BuildConfig"
expect_field "class not on the object" "scripted.1.BuildConfig.m_startupPrefab: scripted.1 has no script component BuildConfig" \
  "scripted.1.BuildConfig.m_startupPrefab = null"
expect_field "object not in the sample" "scripted.5.EpisodeRecord.m_flag: the sample has no scripted object scripted.5" \
  "scripted.5.EpisodeRecord.m_flag = true"
expect_field "member of no field" "$episode.m_musicA.m_nope: \"m_musicA\" has no stored field \"m_nope\"" \
  "$episode.m_musicA.m_nope = x"
expect_field "member of a plain field" "$episode.m_name.m_x: \"m_name\" has no fields of its own" "$episode.m_name.m_x = 1"
expect_field "a whole serializable class" "$episode.m_musicA: \"m_musicA\" is of a serializable class" \
  "$episode.m_musicA = x"
expect_field "float field given text" "script.field.speed: expected a number, got \"fast\"" "script.field.speed = fast"
expect "field key without a field" 2 'unknown key "scripted.1.EpisodeRecord"' -- \
  "$work/fields.txt" "$work/out" "scripted.1.EpisodeRecord=1"
# Prefabs: a child names an object listed before it; a path is listed once.
expect_field "prefab child without its parent" 'prefab.3: no prefab object "Trailer" listed before it' \
  "prefab.3 = Trailer/Axle"
# A child may be listed under a lower number than its parent (and its own child lower still): each is
# made under its parent, which a field can then refer to by the child's path.
{ cat "$work/fields.txt"; printf '%s\n' "prefab.3 = Trailer/Axle/Pin" "prefab.4 = Trailer/Axle" "prefab.5 = Trailer | EpisodeRecord" \
  "prefab.5.EpisodeRecord.m_objectA = @Trailer/Axle/Pin"; } >"$work/child-first.txt"
expect "prefab children listed before their parents" 0 "Done" -- "$work/child-first.txt" "$work/out"
{ cat "$work/fields.txt"; printf '%s\n' "prefab.3 = Trailer/Axle/Pin" "prefab.5 = Trailer"; } >"$work/no-middle.txt"
expect "prefab child whose parent is listed nowhere" 2 'prefab.3: no prefab object "Trailer/Axle" listed before it' -- \
  "$work/no-middle.txt" "$work/out"
expect_field "prefab path listed twice" 'prefab.3: a prefab object "Vehicle/Wheel" is listed twice' \
  "prefab.3 = Vehicle/Wheel"
expect_field "prefab of an unknown class" 'prefab.3: no script class "Nope" in namespace "" of Assembly-CSharp.dll' \
  "prefab.3 = Trailer | Nope"
expect_field "prefab child as a resource" 'prefab.3: only a prefab'"'"'s root is listed as a resource' \
  "prefab.3 = Vehicle/Seat | | resource Prefabs/Seat"
expect_field "reference to no prefab" "$episode.m_objectA: no object \"prefab:Trailer\" to refer to" \
  "$episode.m_objectA = @prefab:Trailer"
# Text assets.
expect_field "text asset of a missing file" "textasset.3: cannot read $work/missing.json: No such file or directory" \
  "textasset.3 = Missing | file | missing.json"
expect_field "text asset of an unknown kind" "textasset.3: the second field is \"text\", \"file\" or \"drawing\", got \"blob\"" \
  "textasset.3 = Missing | blob | x"
expect_field "text asset drawing of a bad size" \
  "textasset.3: expected \"drawing FILE.svg W H\" with 1 to 4096 whole pixels a side" \
  "textasset.3 = Missing | drawing | missing.svg 0 100"
expect_field "text asset drawing of a missing file" "textasset.3: $work/missing.svg: " \
  "textasset.3 = Missing | drawing | missing.svg 300 100"
expect_field "text asset listed twice" 'textasset.3: a text asset "Levels/Intro" is listed twice' \
  "textasset.3 = Levels/Intro | text | again"
expect_field "text asset without contents" "textasset.3: expected \"path | text | contents\"" "textasset.3 = Missing"

# Textures: a readable PNG, listed once, named by the renderers and fields that use it.
head -c 100 /dev/urandom >"$work/noise.png"
expect_field "texture of a missing file" "texture.2: $work/missing.png: " \
  "texture.2 = Missing | missing.png"
expect_field "texture of a file that is no PNG" "texture.2: $work/noise.png: " \
  "texture.2 = Noise | noise.png"
expect_field "texture listed twice" 'texture.2: a texture "Checker" is listed twice' "texture.2 = Checker | fields-checker.png"
expect_field "texture without its file" 'texture.2: expected "name | file.png"' "texture.2 = Lonely"
expect_field "texture of an anisotropic level past 16" 'texture.2: expected "anisotropy N" (0 to 16), got "anisotropy 17"' \
  "texture.2 = Stripes | fields-checker.png | anisotropy 17"
expect_field "texture of another third field" 'texture.2: expected "anisotropy N" (0 to 16), got "filter 0"' \
  "texture.2 = Stripes | fields-checker.png | filter 0"
expect_field "renderer of an unknown texture" 'scripted.4.renderer: no texture "Stripes" (a "texture.N" name)' \
  "scripted.4.renderer = Quad.fbx | Unlit-Texture | 1 1 1 1 | texture Stripes"
expect_field "reference to no built-in resource" "$episode.m_objectC: no object \"builtin:Teapot.psd\" to refer to" \
  "$episode.m_objectC = @builtin:Teapot.psd"
expect_field "reference to no texture" "$episode.m_objectC: no object \"texture:Stripes\" to refer to" \
  "$episode.m_objectC = @texture:Stripes"

# Sprites: a rectangle inside a listed texture, a border within it, pixels per unit above 0.
expect_field "sprite of an unknown texture" 'sprite.1: no texture "Stripes" (a "texture.N" name)' \
  "sprite.1 = Tile | Stripes | 0 0 4 4"
expect_field "sprite past its texture" 'sprite.1: expected a rectangle "x y w h" inside the texture, got "0 0 4096 4"' \
  "sprite.1 = Tile | Checker | 0 0 4096 4"
expect_field "sprite border wider than it" 'sprite.1: expected "border l b r t" (within the rectangle), "ppu P" (above 0) or "resource PATH", got "border 1 0 2 0"' \
  "sprite.1 = Tile | Checker | 0 0 2 2 | border 1 0 2 0"
expect_field "sprite of no pixels per unit" 'sprite.1: expected "border l b r t" (within the rectangle), "ppu P" (above 0) or "resource PATH", got "ppu 0"' \
  "sprite.1 = Tile | Checker | 0 0 2 2 | ppu 0"
expect_field "sprite of an empty resource path" 'sprite.1: expected "border l b r t" (within the rectangle), "ppu P" (above 0) or "resource PATH", got "resource"' \
  "sprite.1 = Tile | Checker | 0 0 2 2 | resource "
expect_field "sprite of two resource paths" 'sprite.1: expected "border l b r t" (within the rectangle), "ppu P" (above 0) or "resource PATH", got "resource Icons/b"' \
  "sprite.1 = Tile | Checker | 0 0 2 2 | resource Icons/a | resource Icons/b"
expect_field "reference to no sprite" "$episode.m_objectC: no object \"sprite:Tile\" to refer to" \
  "$episode.m_objectC = @sprite:Tile"

# Engine components of scripted and prefab objects (the level sample's part prefabs): each bad line names
# its place, its key and what is wrong.
# expect_component <name> <text after "argument 3: "> <key=value>
expect_component() {
  expect "$1" 2 "argument 3: $2" -- "$samples/level.txt" "$work/out" "$3"
}
expect_component "pose with too few fields" 'prefab.9.pose: expected "x y z | rx ry rz | sx sy sz"' "prefab.9.pose=0 0 0"
expect_component "active neither true nor false" 'prefab.9.active: expected "true" or "false"' "prefab.9.active=no"
expect_component "unknown layer" 'prefab.6.layer: no layer "Roof"' "prefab.6.layer=Roof"
expect_component "layer number out of range" 'prefab.6.layer: no layer "32"' "prefab.6.layer=32"
expect_component "unknown tag" 'prefab.6.tag: no tag "Wheel"' "prefab.6.tag=Wheel"
expect_component "renderer of an unknown mesh" 'prefab.6.renderer: no built-in mesh "Teapot.fbx"' \
  "prefab.6.renderer=Teapot.fbx | Unlit-Color | 1 1 1 1"
expect_component "renderer of an unknown shader" 'prefab.6.renderer: no shader named "Glow"' \
  "prefab.6.renderer=Cube.fbx | Glow | 1 1 1 1"
expect_component "renderer without a colour" 'prefab.6.renderer: expected "mesh | shader | r g b a"' \
  "prefab.6.renderer=Cube.fbx | Unlit-Color"
expect_component "text with a bad anchor" 'prefab.6.text: the anchor is a whole number from 0 to 8' \
  "prefab.6.text=Go | 0.1 | 12 | 1 1 1 1"
expect_component "collider of an unknown shape" 'prefab.6.collider: the first field is box, sphere, mesh, box2d or circle2d, got "cone"' \
  "prefab.6.collider=cone | 0 0 0 | 1"
expect_component "box collider of size 0" 'prefab.6.collider: expected "box | cx cy cz | sx sy sz" (sizes above 0)' \
  "prefab.6.collider=box | 0 0 0 | 1 0 1"
expect_component "sphere collider without a radius" 'prefab.8.collider: expected "sphere | cx cy cz | radius"' \
  "prefab.8.collider=sphere | 0 0 0"
expect_component "mesh collider of an unknown mesh" 'prefab.4.collider: expected "mesh | built-in mesh" or "mesh | none"' \
  "prefab.4.collider=mesh | Teapot.fbx | convex"
expect_component "2D box of one number" 'prefab.7.collider.2: expected "box2d | ox oy | sx sy"' \
  "prefab.7.collider.2=box2d | 0 0 | 1"
expect_component "rigidbody of mass 0" 'prefab.6.rigidbody: "mass 0" is not one of "mass M" (above 0)' \
  "prefab.6.rigidbody=mass 0 | drag 0.2"
expect_component "rigidbody frozen sideways" 'prefab.6.rigidbody: "constraints positionZ sideways" is not one of' \
  "prefab.6.rigidbody=constraints positionZ sideways"
expect_component "joint without its own rigidbody" 'prefab.2.joint: a joint needs a rigidbody on its own object' \
  "prefab.2.joint=fixed | none"
expect_component "joint to an object without a rigidbody" 'prefab.9.joint: "@Terrain" names no other game object with a rigidbody' \
  "prefab.9.joint=hinge | @Terrain"
expect_component "joint of an unknown kind" 'prefab.9.joint: expected "fixed | @Other" or "hinge | @Other"' \
  "prefab.9.joint=ball | @Propeller"
expect_component "joint with an axis of 0" 'prefab.9.joint: "axis 0 0 0" is not one of' \
  "prefab.9.joint=hinge | @Propeller | axis 0 0 0"
expect_component "camera drawing an unknown layer" 'prefab.9.camera: no layer "Sky" (a built-in or "layers" name)' \
  "prefab.9.camera=orthographic 15 | layers Parts Sky"
expect_component "camera of size 0" 'prefab.9.camera: "orthographic 0" is not one of "orthographic S" (above 0)' \
  "prefab.9.camera=orthographic 0"
expect_component "camera whose far plane is before its near" 'prefab.9.camera: "clip 6 4" is not one of "orthographic S" (above 0)' \
  "prefab.9.camera=orthographic 5 | clip 6 4"
expect_component "camera of a near plane at 0" 'prefab.9.camera: "clip 0 4" is not one of "orthographic S" (above 0)' \
  "prefab.9.camera=orthographic 5 | clip 0 4"
expect_component "audio source too loud" 'prefab.8.audiosource: "volume 1.5" is not one of "clip name" (an audio clip), "volume V", "spatialBlend B" (0 to 1)' \
  "prefab.8.audiosource=volume 1.5"
expect_component "audio source of an unknown clip" 'prefab.8.audiosource: "clip Hum" is not one of "clip name"' \
  "prefab.8.audiosource=clip Hum | loop"
expect_component "audio clip of an unknown format" 'audioclip.1: expected "name | wav|ogg | option ..."' \
  "audioclip.1=Hum | mp3 | tone 100"
expect_component "audio clip without a tone" 'audioclip.1: a sound needs "tone HZ [HZ ...]"' \
  "audioclip.1=Hum | wav | seconds 1"
expect_component "audio clip of no frequency" 'audioclip.1: "tone 100 0": every frequency is above 0 and at most 20000 Hz' \
  "audioclip.1=Hum | ogg | tone 100 0"
expect_component "audio clip of an endless sound" 'audioclip.1: "seconds inf" is not one of "tone HZ [HZ ...]"' \
  "audioclip.1=Hum | wav | tone 100 | seconds inf"
expect_component "audio mixer without a group" 'audiomixer.1: a mixer has at least one group' \
  "audiomixer.1=Mix | snapshot Full"
expect_component "audio mixer group under no group" 'audiomixer.1: the parent "Bus" of group "Music" is not an earlier group' \
  "audiomixer.1=Mix | group Master | group Music Bus"
expect_component "audio mixer value of no snapshot" 'audiomixer.1: "Loud" is not a snapshot of the mixer' \
  "audiomixer.1=Mix | group Master | snapshot Full | volume Loud Master -6"
expect_component "audio mixer volume out of range" 'audiomixer.1: "volume Full Master -90": a volume is -80 to 20 dB' \
  "audiomixer.1=Mix | group Master | snapshot Full | volume Full Master -90"
expect_component "audio mixer parameter of no group" 'audiomixer.1: "Bus" is not a group of the mixer' \
  "audiomixer.1=Mix | group Master | expose BusVolume Bus volume"
expect_component "audio mixer parameter exposed twice" 'audiomixer.1: the exposed parameter "Level" is listed twice' \
  "audiomixer.1=Mix | group Master | expose Level Master volume | expose Level Master pitch"
expect_component "avatar of no kind" 'avatar.1: expected "name | humanoid | scale S"' \
  "avatar.1=Hero | robot"
expect_component "avatar of no size" 'avatar.1: "scale 0" is not "scale S" (above 0)' \
  "avatar.1=Hero | humanoid | scale 0"
expect_component "audio source into no mixer group" 'prefab.8.audiosource: "output Mix/Music" is not one of "clip name"' \
  "prefab.8.audiosource=output Mix/Music"
expect_component "filter of an unknown kind" 'prefab.8.audiofilter: expected "lowpass|highpass|echo|distortion|chorus|reverb | field value | ..."' \
  "prefab.8.audiofilter=flanger | rate 2"
expect_component "filter field of another filter" 'prefab.8.audiofilter.2: "wetMix1 0.5" is not a field of the echo filter' \
  "prefab.8.audiofilter.2=echo | wetMix1 0.5"
expect_component "filter field without a number" 'prefab.8.audiofilter: "cutoffFrequency loud": expected a field and a number' \
  "prefab.8.audiofilter=lowpass | cutoffFrequency loud"
expect_component "reverb preset beyond the user preset" 'prefab.8.audiofilter: "reverbPreset 28" is not a field of the reverb filter' \
  "prefab.8.audiofilter=reverb | reverbPreset 28"
expect_component "listener neither on nor off" 'prefab.8.audiolistener: expected "enabled" or "disabled"' \
  "prefab.8.audiolistener=loud"
expect "audio clip given twice" 2 'argument 4: audioclip.2: an audio clip "Hum" is listed twice' -- \
  "$samples/level.txt" "$work/out" "audioclip.1=Hum | wav | tone 100" "audioclip.2=Hum | ogg | tone 200"
expect_component "audio source of an unknown rolloff" 'prefab.8.audiosource: "rolloff steep" is not one of' \
  "prefab.8.audiosource=loop | rolloff steep"
expect_component "audio source nearer than its minimum" 'prefab.8.audiosource: the maximum distance is not above the minimum distance' \
  "prefab.8.audiosource=minDistance 5 | maxDistance 5"
expect_component "particles of an unknown kind" 'prefab.6.particles: expected "system"' "prefab.6.particles=fountain"
expect_component "legacy particles with an unknown field" 'prefab.6.particles: "sparkle" is not one of "emission|energy|size MIN MAX"' \
  "prefab.6.particles=legacy | emission 5 10 | sparkle"
expect_component "legacy particles emitting backwards" 'prefab.6.particles: "emission 10 5" is not one of' \
  "prefab.6.particles=legacy | emission 10 5"
expect_component "legacy particles with four colour keys" 'prefab.6.particles: "colours 1 2 3 4" is not one of' \
  "prefab.6.particles=legacy | colours 1 2 3 4"
expect_component "legacy particles damping above 1" 'prefab.6.particles: "damping 2" is not one of' \
  "prefab.6.particles=legacy | damping 2"
expect_component "particles at a negative rate" 'prefab.6.particles: "rate -1" is not one of "duration D"' \
  "prefab.6.particles=system | rate -1"
expect_component "particles with a fifth burst" 'prefab.6.particles: "burst 4 1 1" is not one of' \
  "prefab.6.particles=system | burst 0 1 1 | burst 1 1 1 | burst 2 1 1 | burst 3 1 1 | burst 4 1 1"
expect_component "particles living shorter than the least lifetime" 'prefab.6.particles: "lifetime 0.01" is not one of' \
  "prefab.6.particles=system | lifetime 0.01"
expect_component "particles picking sizes backwards" 'prefab.6.particles: "size 0.3 0.1" is not one of' \
  "prefab.6.particles=system | size 0.3 0.1"
expect_component "light of an unknown type" 'prefab.9.light: "type area" is not one of "type spot|directional|point"' \
  "prefab.9.light=type area"
expect_component "light of a negative range" 'prefab.9.light: "range -1" is not one of' \
  "prefab.9.light=type point | range -1"
expect_component "reflection probe of an unknown mode" 'prefab.9.reflectionprobe: "mode live" is not one of' \
  "prefab.9.reflectionprobe=mode live"
expect_component "reflection probe with the far plane before the near" \
  'prefab.9.reflectionprobe: "clip 5 1" is not one of' "prefab.9.reflectionprobe=clip 5 1"
expect_component "spot light past 179 degrees" 'prefab.9.light: "spotAngle 200" is not one of' \
  "prefab.9.light=type spot | spotAngle 200"
expect_component "light of an unknown layer" 'prefab.9.light: no layer "Sky" (a built-in or "layers" name)' \
  "prefab.9.light=type point | layers Sky"
expect_component "GUI texture of an unknown texture" 'prefab.9.guitexture: "texture Missing" is not one of "texture NAME"' \
  "prefab.9.guitexture=texture Missing"
expect_component "GUI texture with a negative border" 'prefab.9.guitexture: "borders 2 -1 2 2" is not one of' \
  "prefab.9.guitexture=borders 2 -1 2 2"
expect_component "GUI texture with a short inset" 'prefab.9.guitexture: "inset 1 2 3" is not one of' \
  "prefab.9.guitexture=inset 1 2 3"
expect_component "camera GUI layer of 2" 'camera.guilayer: expected 0 or 1' "camera.guilayer=2"
expect_component "camera filter of no class" 'camera.filter: no script class Demo.Sharpen' "camera.filter=Sharpen"
expect_component "component of no object" 'scripted.5.collider: the sample has no scripted or prefab object scripted.5' \
  "scripted.5.collider=box | 0 0 0 | 1 1 1"
expect_component "user layer below 8" 'layers: expected "number:Name,..." with numbers from 8 to 31' "layers=7:Low"
expect_component "layer named twice" 'layers: expected "number:Name,..." with numbers from 8 to 31, each number and name once, got "9:Ground"' \
  "layers=8:Ground, 9:Ground"
expect_component "tag named twice" 'tags: expected "Name,Name,...", each name once' "tags=Level, Level"
expect_canvas() {
  expect "$1" 2 "argument 3: $2" -- "$samples/canvas.txt" "$work/out" "$3"
}
expect_canvas "canvas of an unknown mode" 'scripted.1.canvas: expected "overlay", "camera" or "world"' \
  "scripted.1.canvas=sideways"
expect_canvas "canvas with an unknown option" 'scripted.1.canvas: "tilt" is not "order N"' "scripted.1.canvas=overlay tilt"
expect_canvas "camera canvas before no camera" 'scripted.9.canvas: "@Nobody" names no game object with a camera' \
  "scripted.9.canvas=camera camera @Nobody"
expect_canvas "rect with too few fields" 'scripted.2.rect: expected "ax ay | bx by | px py | w h | x y"' \
  "scripted.2.rect=0 0 | 1 1"
expect_canvas "group alpha that is no number" "scripted.5.canvasgroup: expected the group's alpha" \
  "scripted.5.canvasgroup=half"
expect_component "canvas renderer without a rect transform" 'prefab.6.canvasrenderer: a canvas UI object needs a "rect" line' \
  "prefab.6.canvasrenderer=on"
expect "a fifth collider" 2 'unknown key "prefab.6.collider.5" in argument 3' -- \
  "$samples/level.txt" "$work/out" "prefab.6.collider.5=box | 0 0 0 | 1 1 1"

# The generated parts of a bundle (the dash sample's atlas, physic material, level file and parents):
# each bad line names its place, its key and what is wrong.
# expect_dash <name> <text after "argument 3: "> <key=value>
expect_dash() {
  expect "$1" 2 "argument 3: $2" -- "$samples/dash.txt" "$work/out" "$3"
}
expect_dash "atlas with too few fields" 'atlas.1: expected "name | description.txt | sprite table path | UV table path"' \
  "atlas.1=Atlas | dash_atlas.txt"
expect_dash "atlas of a missing description" "atlas.2: cannot read $samples/missing_atlas.txt" \
  "atlas.2=Other | missing_atlas.txt | GUI/A | GUI/B"
expect_dash "atlas named like a texture" 'atlas.2: a texture "Atlas" is listed twice' \
  "atlas.2=Atlas | dash_atlas.txt | GUI/A | GUI/B"
# Drawn textures and atlas sprites: a missing drawing and a drawing without its size are refused with
# the file's name; the font face must be there.
expect_dash "drawn texture of a missing file" "texture.2: $samples/missing.svg: no such file" \
  "texture.2=Picture | missing.svg 64 64"
expect_dash "drawn texture without its size" 'texture.2: expected "drawing.svg W H" with 1 to 4096 whole pixels a side' \
  "texture.2=Picture | art/sky.svg"
expect "drawn texture" 0 "Building" -- "$samples/dash.txt" "$work/out" "texture.2=Picture | art/sky.svg 96 48"
expect "missing font face" 1 "cannot read the default font face $samples/missing.ttf" -- "$samples/dash.txt" \
  "$work/out" "font.face=missing.ttf"
expect_dash "physic material option unknown" 'physicmaterial.2: "grip 3" is not one of "dynamicFriction F"' \
  "physicmaterial.2=Rubber | grip 3"
expect_dash "physic material of a negative friction" 'physicmaterial.1: "friction -1" is not one of' \
  "physicmaterial.1=Ice | friction -1"
expect_dash "physic material combining unknown" 'physicmaterial.1: "frictionCombine least" is not one of' \
  "physicmaterial.1=Ice | frictionCombine least"
expect_dash "material of an unknown shader" 'material.1: no shader named "Glow"' \
  "material.1=Rope | Glow | 1 1 1 1"
expect_dash "material of a colour too short" 'material.1: expected a colour "r g b a", got "1 1"' \
  "material.1=Rope | Unlit-Color | 1 1"
expect_dash "material of an unknown texture" 'material.1: expected "texture name" (a "texture.N" or atlas name), got "texture Missing"' \
  "material.1=Rope | Unlit-Texture | 1 1 1 1 | texture Missing"
expect_dash "material without its shader" 'material.2: expected "name | shader | r g b a"' \
  "material.2=Rope"
# A renderer sharing a "material.N" row: the row must be listed, the mesh known, and the short form takes
# no other fields.
expect_dash "renderer of an unlisted shared material" 'scripted.7.renderer: no material "Missing" (a "material.N" name)' \
  "scripted.7.renderer=none | @material:Missing"
expect "renderer of a shared material and an unknown mesh" 2 'scripted.7.renderer: no built-in mesh "Cube"' -- \
  "$samples/dash.txt" "$work/out" "material.1=Rope | Unlit-Texture | 1 1 1 1 | texture Atlas" \
  "scripted.7.renderer=Cube | @material:Rope"
expect "renderer of a shared material and a texture" 2 'scripted.7.renderer: expected "mesh | shader | r g b a"' -- \
  "$samples/dash.txt" "$work/out" "material.1=Rope | Unlit-Texture | 1 1 1 1 | texture Atlas" \
  "scripted.7.renderer=none | @material:Rope | texture Atlas"
expect "renderers of a shared material" 0 "Building" -- "$samples/dash.txt" "$work/out" \
  "material.1=Rope | Unlit-Texture | 1 1 1 1 | texture Atlas" "scripted.7.renderer=none | @material:Rope" \
  "scripted.9.renderer=none | @material:Rope"
expect_dash "collider of an unknown material" 'prefab.5.collider: no physic material "Rubber"' \
  "prefab.5.collider=mesh | none | material Rubber"
expect_dash "level file of an unknown preset" 'levelfile.1: no noise preset "Bumpy"' \
  "levelfile.1=Levels/Dash.txt | noise Bumpy 1"
expect_dash "level file of an empty span" 'levelfile.1: "span 5 1" is not one of "span x0 x1" (x0 below x1)' \
  "levelfile.1=Levels/Dash.txt | span 5 1"
expect_dash "level file bottom inside the line" 'levelfile.1: the bottom must lie below the line' \
  "levelfile.1=Levels/Dash.txt | line 0 2 | bottom -0.5"
expect_dash "level file of too many points" 'levelfile.1: the terrain generator made no profile of these options' \
  "levelfile.1=Levels/Dash.txt | span -1000 1000 | step 0.01 | noise Rolling 1"
expect_dash "level file over a text asset" 'levelfile.1: a text asset "BuildConfig" is listed twice' \
  "levelfile.1=BuildConfig | noise Rolling 1"
expect_dash "a second level file of the first's path" 'levelfile.2: a text asset "Levels/Dash.txt" is listed twice' \
  "levelfile.2=Levels/Dash.txt | noise Rolling 1"
expect_dash "orientation unknown" 'orientation: expected portrait, portrait-upside-down, landscape-left, landscape-right or auto, got "sideways"' \
  "orientation=sideways"
expect_dash "parent of nothing" 'scripted.8.parent: "@Nobody" names no other game object' "scripted.8.parent=@Nobody"
expect_dash "parent of itself" 'scripted.8.parent: "@Parallax" names no other game object' "scripted.8.parent=@Parallax"
expect "parents in a ring" 2 'scripted.7.parent: "@Goal" is below the object itself' -- \
  "$samples/dash.txt" "$work/out" "scripted.6.parent=@Goal Marker"

# The clip sample's lines: each bad clip, curve or event names its key and what is wrong.
# expect_clip <name> <text after "argument 3: "> <key=value>
expect_clip() {
  expect "$1" 2 "argument 3: $2" -- "$samples/clips.txt" "$work/out" "$3"
}
expect_clip "clip of no kind" 'clip.1: expected "name | legacy|muscle | rate R | wrap MODE"' "clip.1=Wave | looping"
expect_clip "clip option unknown" 'clip.1: unknown clip option "wrap sideways"' "clip.1=Wave | legacy | wrap sideways"
expect_clip "curves of no clip" 'clip.3.curves: curves or events of no clip' "clip.3.curves=position Arm : 0 0 0 0"
expect_clip "clip named twice" 'clip.2: a clip "Wave" is listed twice' "clip.2=Wave | muscle"
expect_clip "legacy curve kind unknown" 'clip.1.curves: unknown curve kind "colour"' "clip.1.curves=colour Arm : 0 1"
expect_clip "position key of two numbers" 'clip.1.curves: a position key is "t x y z", got "0 1"' \
  "clip.1.curves=position Arm : 0 1"
expect_clip "float curve without a class" 'clip.1.curves: expected "float PATH ATTRIBUTE CLASSID : keys"' \
  "clip.1.curves=float Arm m_Intensity : 0 1"
expect_clip "object key naming nothing" 'clip.1.curves: nothing is named "@texture:Missing"' \
  "clip.1.curves=pptr Arm m_Sprite 212 : 0 @texture:Missing"
expect_clip "legacy curve kind in a muscle clip" 'clip.2.curves: unknown muscle curve kind "position"' \
  "clip.2.curves=position Arm : 0 0 0 0"
expect_clip "streamed keys going back" 'clip.2.curves: a streamed key is "t v" in increasing time, got "0.5 2"' \
  "clip.2.curves=streamed - 7 95 : 1 0, 0.5 2"
expect_clip "animator value of no name" 'clip.2.curves: no animator value is named "MotionT.w"' \
  "clip.2.curves=streamed - MotionT.w 95 : 0 0"
expect_clip "animator value past the slots" 'clip.2.curves: no animator value is named "#100000"' \
  "clip.2.curves=streamed - #100000 95 : 0 0"
expect_clip "event without a function" 'clip.1.events: an event is "time function [string [float [int]]]", got "0.5"' \
  "clip.1.events=0.5"

# Legacy animations: clips by their clip.N names, legacy ones only; the options of the line.
expect_animation() {
  expect "$1" 2 "argument 3: $2" -- "$samples/legacy.txt" "$work/out" "$3"
}
expect_animation "animation of no clip" 'scripted.1.animation: no clip "Swim" (a clip.N name)' \
  "scripted.1.animation=Slide Swim | auto"
expect_animation "animation without clips" 'scripted.1.animation: expected "CLIP [CLIP...] | auto | wrap MODE | cull always|visible | physics"' \
  "scripted.1.animation= | auto"
expect "animation of a muscle clip" 2 'scripted.1.animation: the clip "Slide" is no legacy clip' -- \
  "$samples/legacy.txt" "$work/out" "clip.1=Slide | muscle" "clip.1.curves=constant - 9 95 : 0.5"
expect_animation "animation option unknown" 'scripted.1.animation: unknown animation option "wrap sideways"' \
  "scripted.1.animation=Slide | wrap sideways"
expect_animation "linear keys going back" 'clip.1.curves: the keys of a linear position curve go forward in time' \
  "clip.1.curves=position Arm linear : 1 0 0 0, 0 2 0 0"

# Animator controllers: the parameters, layers, states and transitions of controller.N lines.
expect_controller() {
  expect "$1" 2 "argument 3: $2" -- "$samples/controllers.txt" "$work/out" "$3"
}
expect_controller "parameter of no type" 'controller.1: unknown parameter type "double" (float, int, bool, trigger)' \
  "controller.1=Walker | Walk double"
expect_controller "parameter named twice" 'controller.1: a parameter is "NAME float|int|bool|trigger [DEFAULT]" with a name of its own, got "Walk float"' \
  "controller.1=Walker | Walk bool | Walk float"
expect_controller "bool default of a number" 'controller.1: the default of "Walk" is no true or false' \
  "controller.1=Walker | Walk bool 2"
expect_controller "state of a legacy or missing clip" 'controller.1.states: no muscle clip "Wave" (a clip.N name)' \
  "controller.1.states=Idle clip Wave"
expect_controller "state named twice" 'controller.1.states: a state "Idle" is listed twice in its layer' \
  "controller.1.states=Idle clip Still ; Idle clip Stride"
expect_controller "blend thresholds falling" 'controller.1.states: the thresholds of a blend rise from clip to clip' \
  "controller.1.states=Idle clip Still ; Walk blend Speed Stride@1 Still@0"
expect_controller "blend by a bool" 'controller.1.states: no float parameter "Walk" to blend by' \
  "controller.1.states=Idle clip Still ; Walk blend Walk Stride@0"
expect "layer of no state" 2 'controller.1.states: the layer "Upper" has no state' -- \
  "$samples/controllers.txt" "$work/out" "controller.1.layers=Base ; Upper additive weight 0.5"
expect_controller "transition to nowhere" 'controller.1.transitions: no state or selector "Run"' \
  "controller.1.transitions=Idle -> Run when Walk"
expect_controller "condition on a missing parameter" 'controller.1.transitions: no parameter "Nope"' \
  "controller.1.transitions=Idle -> Walk when Nope"
expect_controller "trigger negated" 'controller.1.transitions: "!Jump" needs a bool (or, not negated, a trigger) parameter' \
  "controller.1.transitions=Idle -> Walk when !Jump"
expect_controller "equality on a float" 'controller.1.transitions: "==" does not compare a parameter of that type (== and != take ints, > and < numbers)' \
  "controller.1.transitions=Idle -> Walk when Speed == 1"
expect_controller "transition of no condition" 'controller.1.transitions: a transition without an exit time needs a condition: "Idle -> Walk duration 0"' \
  "controller.1.transitions=Idle -> Walk duration 0"
expect_controller "states of no controller" 'controller.3.states: layers, states or transitions of no controller' \
  "controller.3.states=Idle clip Still"
expect_controller "interruption source unknown" 'controller.1.transitions: unknown interruption source "sideways" (none, source, destination, source-destination, destination-source)' \
  "controller.1.transitions=Idle -> Walk when Walk interrupt sideways"
expect_controller "selector named as a state" 'controller.1.selectors: a selector takes a name no state has: "Idle"' \
  "controller.1.selectors=Idle -> Walk"
expect_controller "selector route to nowhere" 'controller.1.selectors: no state "Run"' \
  "controller.1.selectors=Pick -> Run"
expect_controller "selector route option" 'controller.1.selectors: unknown selector route option "duration" (when CONDITION, and CONDITION)' \
  "controller.1.selectors=Pick -> Walk duration 1"
expect_controller "selectors of no controller" 'controller.3.selectors: layers, states or transitions of no controller' \
  "controller.3.selectors=Pick -> Idle"
expect_controller "layer option unknown" 'controller.1.layers: unknown layer option "sideways" (additive, weight W, ik)' \
  "controller.1.layers=Base ik sideways"
expect_controller "behaviour of no form" 'controller.5.behaviours: a behaviour is "[LAYER.]STATE Namespace.Class", got "Idle"' \
  "controller.5.behaviours=Idle"
expect_controller "behaviour on no state" 'controller.5.behaviours: no state "Run" in its layer' \
  "controller.5.behaviours=Run Demo.StateLogger"
expect_controller "behaviour in no layer" 'controller.5.behaviours: no layer "Upper"' \
  "controller.5.behaviours=Upper.Idle Demo.StateLogger"
expect_controller "behaviour of a class that is none" 'controller.5.behaviours: no state machine behaviour class "Demo.RootMoveProbe"' \
  "controller.5.behaviours=Idle Demo.RootMoveProbe"
expect_controller "behaviours of no controller" 'controller.3.behaviours: layers, states or transitions of no controller' \
  "controller.3.behaviours=Idle Demo.StateLogger"
expect "controller named twice" 2 'argument 3: controller.3: a controller "Walker" is listed twice' -- \
  "$samples/controllers.txt" "$work/out" "controller.3=Walker | Walk bool" "controller.3.states=Idle clip Still"
printf 'include = twice-included.txt\n' >"$work/includer.txt"
printf 'include = includer.txt\n' >"$work/twice-included.txt"
expect "include of an include" 2 "twice-included.txt:1: an included sample includes no other" -- "$work/includer.txt" "$work/out"

expect "scene layout unknown" 2 'scene.typetrees expects current or former, got older' -- \
  "$samples/events.txt" "$work/out" "scene.typetrees=older"
expect "component of no object" 2 'no object "component:Nowhere/EventSceneProbe" to refer to' -- \
  "$samples/events.txt" "$work/out" \
  "script.field.onScore.m_StoredListeners.m_Entries.0.m_TargetObject=@component:Nowhere/EventSceneProbe"
expect "component of no such class" 2 'no object "component:Events Root/Rigidbody" to refer to' -- \
  "$samples/events.txt" "$work/out" \
  "script.field.onScore.m_StoredListeners.m_Entries.0.m_TargetObject=@component:Events Root/Rigidbody"

# The asset server's generated pictures: one is written as a PNG of its size under Data/Raw/AssetServer; a
# name that is no plain file name, a side out of range and a malformed value fail and name the key.
if "$builder" "$samples/sample.txt" "$work/pictures" "assetserver.1=preview-a.png | 16 8 | 0.2 0.4 0.8 1" \
  >"$work/pictures.log" 2>&1 && [ "$(head -c 8 "$work/pictures/Data/Raw/AssetServer/preview-a.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] &&
  [ "$(od -An -tu1 -j16 -N8 "$work/pictures/Data/Raw/AssetServer/preview-a.png" | tr -s ' ')" = " 0 0 0 16 0 0 0 8" ]; then
  echo "ok   asset server picture written"
else
  echo "FAIL asset server picture written:"
  cat "$work/pictures.log"
  failures=$((failures + 1))
fi
expect "asset server picture outside the folder" 2 'assetserver.1: the name "../escape.png" is not a plain file name' -- \
  "$samples/sample.txt" "$work/out" "assetserver.1=../escape.png | 8 8 | 1 0 0 1"
expect "asset server picture side" 2 'assetserver.2: a side is a whole number from 1 to 1024' -- \
  "$samples/sample.txt" "$work/out" "assetserver.2=big.png | 2048 8 | 1 0 0 1"
expect "asset server picture value" 2 'assetserver.3: expected "NAME | width height | r g b a"' -- \
  "$samples/sample.txt" "$work/out" "assetserver.3=only.png | 8 8"

# A sealed sample file of the asset server: written under its name as the 20-byte digest and the sealed
# text (the plain text nowhere in it); a name that is no plain file name and a file that cannot be read fail
# and name the key.
printf '{"0": [1, 2, 3]}' >"$work/plain.json"
if "$builder" "$samples/sample.txt" "$work/sealed" "assetserver.4=table.json | sealed Some-Key | $work/plain.json" \
  >"$work/sealed.log" 2>&1 && [ -f "$work/sealed/Data/Raw/AssetServer/table.json" ] &&
  [ "$(stat -c %s "$work/sealed/Data/Raw/AssetServer/table.json")" -gt 36 ] &&
  ! grep -q '"0": \[1, 2, 3\]' "$work/sealed/Data/Raw/AssetServer/table.json"; then
  echo "ok   asset server sealed file written"
else
  echo "FAIL asset server sealed file written:"
  cat "$work/sealed.log"
  failures=$((failures + 1))
fi
expect "asset server sealed file outside the folder" 2 'assetserver.5: the name "sub/table.json" is not a plain file name' -- \
  "$samples/sample.txt" "$work/out" "assetserver.5=sub/table.json | sealed Some-Key | $work/plain.json"
expect "asset server sealed file missing" 2 "assetserver.6: cannot read $work/absent.json" -- \
  "$samples/sample.txt" "$work/out" "assetserver.6=table.json | sealed Some-Key | $work/absent.json"
# The enciphered data files: written under Data/Raw as the 20-byte digest then whole cipher blocks; a path
# leaving the streaming assets, a missing text file and a malformed value fail and name the key.
printf '{"a": {"b": "1"}}' >"$work/data-text.json"
if "$builder" "$samples/sample.txt" "$work/datafiles" "datafile.1=Data/settings.dat | $work/data-text.json" \
  >"$work/datafiles.log" 2>&1 && size=$(stat -c %s "$work/datafiles/Data/Raw/Data/settings.dat") &&
  [ $(((size - 20) % 16)) = 0 ] && [ "$size" -gt 20 ]; then
  echo "ok   data file written"
else
  echo "FAIL data file written:"
  cat "$work/datafiles.log"
  failures=$((failures + 1))
fi
expect "data file outside the streaming assets" 2 'datafile.1: the path must be relative, without ".."' -- \
  "$samples/sample.txt" "$work/out" "datafile.1=../escape.dat | $work/data-text.json"
expect "data file without its text" 2 "datafile.2: cannot read $work/absent.json" -- \
  "$samples/sample.txt" "$work/out" "datafile.2=Data/x.dat | $work/absent.json"
expect "data file value" 2 'datafile.1: expected "PATH | FILE [| damaged]"' -- \
  "$samples/sample.txt" "$work/out" "datafile.1=Data/x.dat | $work/data-text.json | broken"

: >"$work/blocker"
expect "writing failed" 1 "Writing failed: $work/blocker/Data/globalgamemanagers: Not a directory" -- \
  "$samples/sample.txt" "$work/blocker"

[ $failures = 0 ] && echo "all data builder checks passed"
exit $failures
