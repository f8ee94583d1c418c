#include "tools/databuilder/SampleKeys.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sys/stat.h>

#include "engine/objects/Object.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/legacy/Animation.h"
#include "engine/core/utilities/Format.h"
#include "engine/textures/Sprite.h"

namespace
{
// Every key a sample (or a command-line override) may set, with the value used when it is not set. One
// table: a new key is one more row here, read with Get where it is used. Beside them, the stored-field
// keys of script components (SplitFieldKey): "scripted.N.Class.field" and "scene2.scripted.N.Class.field"
// for a component of a scripted object, "prefab.N.Class.field" for one of a prefab object and
// "script.field.name" for the first scene's script component; "field.member" sets a member of a field of
// a serializable class or struct.
struct SampleKey
{
    const char* name;
    const char* fallback;
};

const SampleKey kSampleKeys[] = {
    {"product", "Torvo Sample"}, // the player settings' product name
    {"company", "Torvo"},        // the player settings' company name
    // The player settings' screen orientation: portrait, portrait-upside-down, landscape-left or
    // landscape-right (the screen turns to it at start; a device may turn it to the other one of its kind,
    // upright or sideways), or auto (empty: auto, any orientation).
    {"orientation", ""},
    {"scene", "Assets/Scenes/Main.torvo"},      // the build settings' scene path of level0
    {"root", "Main Camera"},                    // the name of the scene's root game object
    {"tag", "MainCamera"},                      // "MainCamera" tags the root, anything else leaves it
    {"script.class", "CameraMover"},            // the script component's class ...
    {"script.namespace", "Demo"},               // ... its namespace ...
    {"script.assembly", "Assembly-CSharp.dll"}, // ... and its assembly
    {"scene2", ""},                             // the scene path of level1 (empty: one scene only)
    {"scene2.root", "Second Root"},             // the name of that scene's root game object
    {"scene2.script.class", ""},                // a script component on it (same namespace and assembly)
    // Further scenes, level2 to level19 (scene3 to scene20, each only with scene2 and the one before it): the
    // scene path and the name of its root game object ("Scene K Root" past scene6 when not named); their
    // scripted objects are "sceneK.scripted.N" (N up to 1200).
    {"scene3", ""},
    {"scene3.root", "Third Root"},
    {"scene4", ""},
    {"scene4.root", "Fourth Root"},
    {"scene5", ""},
    {"scene5.root", "Fifth Root"},
    {"scene6", ""},
    {"scene6.root", "Sixth Root"},
    {"omit.file", ""}, // a file of Data not written (broken bundles for tests)
    // A folder of the streaming assets (Data/Raw) the cross-promotion drawer's sample files go to (empty:
    // none).
    {"promo", ""},
    // Generated pictures in the asset server folder of the streaming assets (Data/Raw/AssetServer), which
    // the game's asset service serves on this machine: "NAME | width height | r g b a" (a file name, 1 to
    // 1024 pixels a side, colour channels 0 to 1), drawn as the colour with a darker diagonal band; or
    // "NAME | sealed KEY | PATH", a sample file sealed with the key text KEY as the game's remote files are.
    {"assetserver.1", ""},
    {"assetserver.2", ""},
    {"assetserver.3", ""},
    {"assetserver.4", ""},
    {"assetserver.5", ""},
    {"assetserver.6", ""},
    // The game's enciphered data files in the streaming assets (Data/Raw): "PATH | FILE [| damaged]", PATH
    // a relative path under Data/Raw (the built-in copies' "Data/" folder, the asset server's folder), FILE a
    // text file of the samples folder, enciphered under the data files' pass phrase; "damaged" flips a byte
    // of the cipher text after the digest was taken (a tampered copy).
    {"datafile.1", ""},
    {"datafile.2", ""},
    {"omit.manager", ""},  // the class name of a global manager left out
    {"swap.managers", ""}, // "A,B": managers of classes A and B at each other's path IDs
    // The file name of an asset bundle that downloads stream, written beside Data (empty: none), in an
    // archive stored under "TorvoWeb"; "<name>.crc" holds the CRC of its data in hex. Its text asset's text,
    // and the byte count of a second text asset of random bytes (so that a download of it spans chunks).
    {"webbundle", ""},
    {"webbundle.text", "Hello from the web bundle"},
    {"webbundle.filler", "65536"},
    // The particle raycast budget of the quality level in use (the particles of world-collision systems
    // of medium and low quality cast in a frame; empty: the level's own).
    {"quality.raycastbudget", ""},
    // The anti-aliasing samples of the quality level in use: 0, 2, 4 or 8 (empty: the level's own). A
    // display multisamples as it asks where the device can (Metal always; OpenGL ES 3, or 2 with the
    // multisample extension).
    {"quality.antialiasing", ""},
    // The anisotropic filtering of the quality level in use: 0 off, 1 as each texture asks, 2 forced on
    // every texture that does not turn it off (empty: the level's own; the highest level forces it).
    {"quality.anisotropic", ""},
    {"camera.background", "0.19 0.30 0.47 0"}, // the camera's background colour (r g b a, 0 to 1)
    {"camera.clear", "1"},                     // its clear flags: 1 skybox, 2 colour, 3 depth, 4 nothing
    {"camera.position", "0 0 0"},              // its local position (x y z) ...
    {"camera.pitch", "0"},                     // ... and its downward pitch in degrees
    {"graphics.apis", ""},                     // the player's graphics APIs by renderer code, in order
    {"gpuskinning", "0"}, // 1: the player setting that lets skinned meshes skin on the device when it can
    {"camera.orthographic", ""}, // the half height of an orthographic view (empty: perspective)
    {"camera.path", ""},         // its rendering path: 0 to 3 (2 the light pre-pass; empty: the default)
    // An image filter of the camera: a script class of script.namespace with "OnRenderImage", added to
    // the root after its script component (empty: none).
    {"camera.filter", ""},
    {"camera.guilayer", "0"},   // 1: the camera has a GUI layer, which draws the scene's GUI textures
    {"camera.flarelayer", "0"}, // 1: the camera has a flare layer, which draws the lights' lens flares
    {"sorting.layers", ""},     // sorting layers above "Default", "Name:id,Name:id"
    {"skybox.colour", ""},      // a one-pass skybox material of this colour (empty: none)
    {"halo.strength", ""},      // 0..1: the lights' halo size and brightness (with skybox.colour; empty: 0.5)
    {"lightprobes.grid", ""},   // "x0 y0 z0 x1 y1 z1 n": n x n x n light probes (empty: none)
    {"lightprobes.colours", ""}, // "r0 g0 b0 r1 g1 b1": their ambient colours, first corner to last
    // The baked lightmap slots 0 to 3: "spot r g b | r g b" (a generated 64 x 64 lightmap, the first colour
    // at its centre fading to the second at its rim) or "file.png"; objects name a slot with "lightmap I".
    {"lightmap.1", ""},
    {"lightmap.2", ""},
    {"lightmap.3", ""},
    {"lightmap.4", ""},
    // The face of the built-in dynamic font every text draws with: a TrueType file, absolute or relative
    // to the sample's folder (empty: DejaVu Sans).
    {"font.face", ""},
    {"layers", ""}, // user layers, "number:Name,..." (numbers 8 to 31)
    {"tags", ""},   // user tags, "Name,Name,..."
    // Rendered objects of the first scene, "name | mesh | shader | r g b a | x y z | yaw | sx sy sz |
    // sorting layer | order": a built-in mesh, a named shader of the bundle with its _Color.
    {"object.1", ""},
    {"object.2", ""},
    {"object.3", ""},
    {"object.4", ""},
    {"object.5", ""},
    {"object.6", ""},
    {"object.7", ""},
    {"object.8", ""},
    // Text meshes of the first scene, "name | text | x y z | character size | anchor | r g b a": a root game
    // object with a transform, a mesh renderer without material and a text mesh on the built-in font
    // "Arial.ttf" (the renderer takes the font's material when the scene loads).
    {"text.1", ""},
    {"text.2", ""},
    {"text.3", ""},
    {"text.4", ""},
    // Scripted game objects of the first scene ("scripted.N") and of the second ("scene2.scripted.N"),
    // "name | Class Class ...": a root game object with a transform and one script component per class, in
    // that order ("name | none": no script component). "Namespace.Class" names a class of a namespace, a bare
    // name one of the global namespace; the classes are those of the bundle's script assembly
    // (script.assembly). N runs from 1 to 1200 in every scene (kScriptedObjectCount); the keys are matched
    // by FindSampleKey.
    // Text assets scripts load with Resources.Load(path), "path | text | contents" (the contents as
    // written, with \n, \t and \\ undone) or "path | file | name" (the bytes of a file, its name
    // relative to the sample's folder). The asset is named after the path's last part.
    {"textasset.1", ""},
    {"textasset.2", ""},
    {"textasset.3", ""},
    {"textasset.4", ""},
    {"textasset.5", ""},
    {"textasset.6", ""},
    {"textasset.7", ""},
    {"textasset.8", ""},
    {"textasset.9", ""},
    {"textasset.10", ""},
    {"textasset.11", ""},
    {"textasset.12", ""},
    // Textures in the first scene's assets file, "name | file.png": a PNG next to the sample, decoded into
    // an ARGB32 texture of that name; or generated: "name | sheet X Y" (a texture sheet of X x Y numbered
    // tiles, 32 pixels each) or "name | radial" (a soft round sprite). Renderers draw with one ("texture
    // name" after a renderer's colour or sorting fields) and fields refer to one with "@texture:name". A
    // third field "anisotropy N" (0 to 16) sets the texture's anisotropic level (0 keeps it off even where
    // the quality level forces it).
    {"texture.1", ""},
    {"texture.2", ""},
    {"texture.3", ""},
    {"texture.4", ""},
    {"texture.5", ""},
    {"texture.6", ""},
    {"texture.7", ""},
    {"texture.8", ""},
    {"texture.9", ""},
    {"texture.10", ""},
    {"texture.11", ""},
    {"texture.12", ""},
    // Procedural materials, "name | pattern | r g b | r g b | size | loading": a package of one graph of
    // that name whose output draws the pattern ("bricks", "checker", "noise" or "gradient") between the
    // two colours (bricks: the mortar's, then the bricks') at 2^size pixels a side, and its loading behaviour
    // (1 generated at load, 4 generated at load and kept in the output cache). Renderers draw with one
    // ("procedural name" after their fields): their material becomes a procedural material of the renderer's
    // shader and colour whose _MainTex is the generated output.
    {"procedural.1", ""},
    {"procedural.2", ""},
    // Sprites of those textures, "name | texture | x y w h" (the sprite's rectangle in the texture, pixels
    // from the lower left), then optionally "| border left bottom right top" (pixels) and "| ppu P" (pixels
    // per unit, 100 without it). The pivot is the centre. Fields refer to one with "@sprite:name".
    {"sprite.1", ""},
    {"sprite.2", ""},
    {"sprite.3", ""},
    {"sprite.4", ""},
    // Prefabs in the first scene's assets file, "path | Class Class ...": a game object with a transform
    // and one script component per class (none is fine). The path "Root" makes a prefab's root, "Root/Child"
    // a child of the prefab object of the path "Root" (listed before it). Scene fields refer to a prefab's
    // root with "@prefab:Root"; Object.Instantiate of that reference clones the whole hierarchy. A third
    // field "resource Prefabs/Root" on a root lists it for Resources.Load under that path.
    {"prefab.1", ""},
    {"prefab.2", ""},
    {"prefab.3", ""},
    {"prefab.4", ""},
    {"prefab.5", ""},
    {"prefab.6", ""},
    {"prefab.7", ""},
    {"prefab.8", ""},
    {"prefab.9", ""},
    {"prefab.10", ""},
    {"prefab.11", ""},
    {"prefab.12", ""},
    {"prefab.13", ""},
    {"prefab.14", ""},
    {"prefab.15", ""},
    {"prefab.16", ""},
    {"prefab.17", ""},
    {"prefab.18", ""},
    {"prefab.19", ""},
    {"prefab.20", ""},
    {"prefab.21", ""},
    {"prefab.22", ""},
    {"prefab.23", ""},
    {"prefab.24", ""},
    {"prefab.25", ""},
    {"prefab.26", ""},
    {"prefab.27", ""},
    {"prefab.28", ""},
    {"prefab.29", ""},
    {"prefab.30", ""},
    {"prefab.31", ""},
    {"prefab.32", ""},
    {"prefab.33", ""},
    {"prefab.34", ""},
    {"prefab.35", ""},
    {"prefab.36", ""},
    {"prefab.37", ""},
    {"prefab.38", ""},
    {"prefab.39", ""},
    {"prefab.40", ""},
    // Sprite atlases generated when the bundle is built, "name | description.txt | sprite table path |
    // UV table path": the atlas maker's sprites of the description (a file next to the sample) packed into
    // one picture, stored as a texture of that name (as "texture.N" makes one) and its two tables as text
    // assets at the two resource paths, where the game's atlas table reads them.
    {"atlas.1", ""},
    {"atlas.2", ""},
    // Physic materials in the first scene's assets file, "name | option | option ...", the options
    // "dynamicFriction F", "staticFriction F", "friction F" (both), "bounciness B", "frictionCombine C"
    // and "bounceCombine C" (average, minimum, multiply, maximum). A collider takes one with "material
    // name" after its shape.
    {"physicmaterial.1", ""},
    {"physicmaterial.2", ""},
    // Materials in the first scene's assets file that no renderer of the sample owns, "name | shader | r g
    // b a", then optionally "| texture name" (a "texture.N" or atlas name): fields refer to one with
    // "@material:name" (a part that draws with renderers it adds itself, such as a rope's lines), and an
    // object's "renderer = mesh | @material:name" draws with it (the renderers sharing it batch).
    {"material.1", ""},
    {"material.2", ""},
    {"material.3", ""},
    {"material.4", ""},
    // Audio clips in the first scene's assets file, "name | wav|ogg | tone HZ [HZ ...] | seconds S | level
    // L | decay D | rate R | channels C" (BuildSampleSound): the sound's bytes go to
    // Data/sharedassets0.resource, which the clip names. An audio source plays one with "clip name" and
    // fields refer to one with "@audioclip:name".
    {"audioclip.1", ""},
    {"audioclip.2", ""},
    {"audioclip.3", ""},
    {"audioclip.4", ""},
    {"audioclip.5", ""},
    {"audioclip.6", ""},
    {"audioclip.7", ""},
    {"audioclip.8", ""},
    {"audioclip.9", ""},
    {"audioclip.10", ""},
    {"audioclip.11", ""},
    {"audioclip.12", ""},
    {"audioclip.13", ""},
    {"audioclip.14", ""},
    {"audioclip.15", ""},
    {"audioclip.16", ""},
    {"audioclip.17", ""},
    {"audioclip.18", ""},
    {"audioclip.19", ""},
    {"audioclip.20", ""},
    {"audioclip.21", ""},
    {"audioclip.22", ""},
    {"audioclip.23", ""},
    {"audioclip.24", ""},
    {"audioclip.25", ""},
    {"audioclip.26", ""},
    {"audioclip.27", ""},
    {"audioclip.28", ""},
    {"audioclip.29", ""},
    {"audioclip.30", ""},
    {"audioclip.31", ""},
    {"audioclip.32", ""},
    // Audio mixers in the first scene's assets file, "name | group NAME [PARENT] | snapshot NAME | volume
    // SNAPSHOT GROUP DB | ..." (AudioMixers.h): an audio source plays into a group with "output
    // Mixer/Group".
    {"audiomixer.1", ""},
    {"audiomixer.2", ""},
    // Avatars in the first scene's assets file, "name | humanoid | scale S" (Avatars.h): an animator takes
    // one with "avatar name".
    {"avatar.1", ""},
    {"avatar.2", ""},
    // Level files generated when the bundle is built, stored as text assets of their bytes (what the level
    // loader reads): "path | option | option ...", one ground terrain (prefab 0 of the loader's list, at
    // the origin) whose line the game's terrain profile generator makes. Options: "span x0 x1" (the
    // line's ends), "line y h" (the middle height of the generator's rectangle and its height: the
    // profile stays within y - h/2 to y + h/2), "step S" (between the line's points), "bottom B" (the
    // terrain's lowest y), "seed N" (of the generator's random numbers), "smoothing N" (passes), and per
    // stage "noise | displacement | curve | walk PRESET WEIGHT" (a preset of the stage by its name).
    {"levelfile.1", ""},
    {"levelfile.2", ""}, // further level files, each its own text asset (a game of several grounds)
    {"levelfile.3", ""},
    {"levelfile.4", ""},
    // The first scene's file with the type trees of its objects: "current" as the classes describe
    // themselves, "former" with the stored event listeners under the field names older data used (empty:
    // no type trees, the streamed layout alone).
    {"scene.typetrees", ""},
    // Another sample's lines read in this one's place ("include = controllers.txt", a file beside it).
    {"include", ""},
    // Animation clips in the first scene's assets file, "name | legacy|muscle | rate R | wrap MODE" with
    // their curves ("clip.N.curves") and events ("clip.N.events"), as BuildSampleClip reads them. Fields
    // refer to one with "@clip:name".
    {"clip.1", ""},
    {"clip.1.curves", ""},
    {"clip.1.events", ""},
    {"clip.2", ""},
    {"clip.2.curves", ""},
    {"clip.2.events", ""},
    {"clip.3", ""},
    {"clip.3.curves", ""},
    {"clip.3.events", ""},
    {"clip.4", ""},
    {"clip.4.curves", ""},
    {"clip.4.events", ""},
    {"clip.5", ""},
    {"clip.5.curves", ""},
    {"clip.5.events", ""},
    {"clip.6", ""},
    {"clip.6.curves", ""},
    {"clip.6.events", ""},
    {"clip.7", ""},
    {"clip.7.curves", ""},
    {"clip.7.events", ""},
    {"clip.8", ""},
    {"clip.8.curves", ""},
    {"clip.8.events", ""},
    {"clip.9", ""},
    {"clip.9.curves", ""},
    {"clip.9.events", ""},
    {"clip.10", ""},
    {"clip.10.curves", ""},
    {"clip.10.events", ""},
    {"clip.11", ""},
    {"clip.11.curves", ""},
    {"clip.11.events", ""},
    {"clip.12", ""},
    {"clip.12.curves", ""},
    {"clip.12.events", ""},
    // Animator controllers in the first scene's assets file, "name | PARAMETER TYPE [DEFAULT] | ..." with
    // their layers ("controller.N.layers"), states ("controller.N.states"), transitions
    // ("controller.N.transitions") and entry selectors ("controller.N.selectors"), as BuildSampleController
    // reads them, and the state machine behaviours of its states ("controller.N.behaviours", as
    // AttachSampleBehaviours reads them). An animator plays one by its name.
    {"controller.1", ""},
    {"controller.1.layers", ""},
    {"controller.1.states", ""},
    {"controller.1.transitions", ""},
    {"controller.1.selectors", ""},
    {"controller.1.behaviours", ""},
    {"controller.2", ""},
    {"controller.2.layers", ""},
    {"controller.2.states", ""},
    {"controller.2.transitions", ""},
    {"controller.2.selectors", ""},
    {"controller.2.behaviours", ""},
    {"controller.3", ""},
    {"controller.3.layers", ""},
    {"controller.3.states", ""},
    {"controller.3.transitions", ""},
    {"controller.3.selectors", ""},
    {"controller.3.behaviours", ""},
    {"controller.4", ""},
    {"controller.4.layers", ""},
    {"controller.4.states", ""},
    {"controller.4.transitions", ""},
    {"controller.4.selectors", ""},
    {"controller.4.behaviours", ""},
    {"controller.5", ""},
    {"controller.5.layers", ""},
    {"controller.5.states", ""},
    {"controller.5.transitions", ""},
    {"controller.5.selectors", ""},
    {"controller.5.behaviours", ""},
};

constexpr int32_t kLastSceneNumber = kLaterSceneCount + 2;

// The number K of a key's "sceneK." prefix (2 to 20; no leading zero) with the prefix's length, or 0 for a
// key of the first scene. The key must go on past the prefix.
int32_t SceneNumberOf(const std::string& name, size_t* prefixLength = nullptr)
{
    if (name.compare(0, 5, "scene") != 0 || name.size() < 7 || name[5] < '1' || name[5] > '9')
        return 0;
    size_t end = 6;
    if (end < name.size() && name[end] >= '0' && name[end] <= '9')
        ++end;
    if (end + 1 >= name.size() || name[end] != '.')
        return 0;
    const int32_t number = std::stoi(name.substr(5, end - 5));
    if (number < 2 || number > kLastSceneNumber)
        return 0;
    if (prefixLength != nullptr)
        *prefixLength = end + 1;
    return number;
}

// The length of a later scene's prefix of a key ("scene2." to "scene20."), 0 for the first scene's keys.
size_t ScenePrefixLength(const std::string& name)
{
    size_t length = 0;
    return SceneNumberOf(name, &length) != 0 ? length : 0;
}

// The path key of a later scene ("scene7") or its root's name ("scene7.root") past the scenes the key table
// lists with their fallbacks.
bool IsFurtherSceneKey(const std::string& name)
{
    // "sceneK" reads as "sceneK.root": both are the scene number's prefix and "root", nothing else.
    const std::string key = name.find('.') == std::string::npos ? name + ".root" : name;
    size_t prefix = 0;
    return key.size() > 5 && key.compare(key.size() - 5, 5, ".root") == 0 &&
           SceneNumberOf(key, &prefix) > 6 && prefix + 4 == key.size();
}

const SampleKey* FindSampleKey(const std::string& name)
{
    for (const SampleKey& key : kSampleKeys)
        if (name == key.name)
            return &key;
    static const SampleKey kNumberedPrefab{"prefab.N", ""};
    static const SampleKey kSceneObject{"scripted.N", ""};
    static const SampleKey kFurtherScene{"sceneK", ""};
    size_t prefix = 0;
    // Any scene's numbered scripted object.
    SceneNumberOf(name, &prefix);
    if (name.compare(prefix, 9, "scripted.") == 0 && name.size() > prefix + 9 && name.size() <= prefix + 13 &&
        name.find_first_not_of("0123456789", prefix + 9) == std::string::npos && name[prefix + 9] != '0' &&
        std::stoi(name.substr(prefix + 9)) <= kScriptedObjectCount)
        return &kSceneObject;
    if (IsFurtherSceneKey(name))
        return &kFurtherScene;
    if (name.compare(0, 7, "prefab.") == 0 && name.size() > 7 && name.size() <= 11 &&
        name.find_first_not_of("0123456789", 7) == std::string::npos && name[7] != '0' &&
        std::stoi(name.substr(7)) <= kPrefabObjectCount)
        return &kNumberedPrefab;
    return nullptr;
}

// The engine components a scripted object ("scripted.N", "scene2.scripted.N") or a prefab object
// ("prefab.N") may carry beside its script components, one key each: "OWNER.KIND" or, for the kinds an
// object may have several of, "OWNER.KIND.M" (M from 2 to kMaxComponentsOfAKind).
const char* const kComponentKinds[] = {
    "pose",        "layer",         "tag",         "renderer",      "text",       "collider",
    "rigidbody",   "joint",         "parent",      "camera",        "particles",  "damage",
    "audiosource", "audiolistener", "audiofilter", "light",         "guitexture", "animation",
    "rect",        "canvas",        "canvasgroup", "canvasrenderer", "reflectionprobe", "animator",
    "projector",   "skinned",       "sprite",      "windzone",
    // A line renderer whose points a script sets.
    "line"};

constexpr int kMaxComponentsOfAKind = 4;

bool IsRepeatableComponentKind(const std::string& kind)
{
    return kind == "collider" || kind == "joint" || kind == "audiofilter";
}
} // namespace

bool SplitComponentKey(const std::string& name, std::string* objectKey, std::string* kind)
{
    const size_t prefix = ScenePrefixLength(name);
    size_t ownerEnd = 0;
    if (name.compare(prefix, 9, "scripted.") == 0)
        ownerEnd = prefix + 9;
    else if (prefix == 0 && name.compare(0, 7, "prefab.") == 0)
        ownerEnd = 7;
    else
        return false;
    const size_t dot = name.find('.', ownerEnd);
    if (dot == std::string::npos)
        return false;
    std::string rest = name.substr(dot + 1);
    const size_t second = rest.find('.');
    // "particles.renderer": the renderer of an object's particle system.
    if (second != std::string::npos && rest != "particles.renderer")
    {
        const std::string number = rest.substr(second + 1);
        rest = rest.substr(0, second);
        if (!IsRepeatableComponentKind(rest) || number.size() != 1 || number[0] < '2' ||
            number[0] > '0' + kMaxComponentsOfAKind)
            return false;
    }
    // "active" is no component: "active = false" stores the object inactive (a dialog that waits to be
    // opened).
    if (std::find(std::begin(kComponentKinds), std::end(kComponentKinds), rest) ==
            std::end(kComponentKinds) &&
        rest != "particles.renderer" && rest != "active")
        return false;
    if (FindSampleKey(name.substr(0, dot)) == nullptr)
        return false;
    if (objectKey != nullptr)
        *objectKey = name.substr(0, dot);
    if (kind != nullptr)
        *kind = rest;
    return true;
}

bool SplitFieldKey(const std::string& name, std::string* objectKey, std::string* className,
                   std::string* field)
{
    static const std::string kScriptField = "script.field.";
    if (name.compare(0, kScriptField.size(), kScriptField) == 0)
    {
        const std::string rest = name.substr(kScriptField.size());
        if (rest.empty() || rest.front() == '.' || rest.back() == '.' || rest.find("..") != std::string::npos)
            return false;
        if (objectKey != nullptr)
            *objectKey = "script";
        if (className != nullptr)
            className->clear();
        if (field != nullptr)
            *field = rest;
        return true;
    }
    const size_t prefix = ScenePrefixLength(name);
    size_t ownerEnd = 0;
    if (name.compare(prefix, 9, "scripted.") == 0)
        ownerEnd = prefix + 9;
    else if (prefix == 0 && name.compare(0, 7, "prefab.") == 0)
        ownerEnd = 7;
    else
        return false;
    const size_t classDot = name.find('.', ownerEnd);
    const size_t fieldDot = classDot == std::string::npos ? classDot : name.find('.', classDot + 1);
    if (fieldDot == std::string::npos || fieldDot == classDot + 1 || fieldDot + 1 == name.size() ||
        name.back() == '.' || name.find("..", fieldDot) != std::string::npos)
        return false;
    const std::string owner = name.substr(0, classDot);
    if (FindSampleKey(owner) == nullptr)
        return false;
    // A kind of engine component is no script class ("prefab.1.collider.9" is no field key).
    const std::string klass = name.substr(classDot + 1, fieldDot - classDot - 1);
    if (std::find(std::begin(kComponentKinds), std::end(kComponentKinds), klass) != std::end(kComponentKinds))
        return false;
    if (objectKey != nullptr)
        *objectKey = owner;
    if (className != nullptr)
        *className = name.substr(classDot + 1, fieldDot - classDot - 1);
    if (field != nullptr)
        *field = name.substr(fieldDot + 1);
    return true;
}

bool IsKnownKey(const std::string& name)
{
    return FindSampleKey(name) != nullptr || SplitComponentKey(name, nullptr, nullptr) ||
           SplitFieldKey(name, nullptr, nullptr, nullptr);
}

std::string PlaceOf(const std::string& key)
{
    auto it = s_KeyPlaces.find(key);
    return it != s_KeyPlaces.end() ? it->second + ": " + key : key;
}

std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    const size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::string ReadSample(const std::string& path, std::map<std::string, std::string>& values, int depth)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return Format("cannot read %s: %s", path.c_str(), std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return Format("cannot read %s: not a regular file", path.c_str());
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Format("cannot read %s: %s", path.c_str(), std::strerror(errno));
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
    {
        const std::string text = Trim(line);
        if (text.empty() || text[0] == '#')
            continue;
        const size_t eq = text.find('=');
        if (eq == std::string::npos || line.find('\0') != std::string::npos)
            return Format("%s:%d: expected \"key = value\"", path.c_str(), number);
        const std::string key = Trim(text.substr(0, eq));
        // "include = NAME.txt": the lines of a sample beside this one, read here (an included sample
        // includes no other, and gives no setting the including one has already given).
        if (key == "include")
        {
            const size_t slash = path.rfind('/');
            const std::string beside =
                (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + Trim(text.substr(eq + 1));
            if (depth > 0)
                return Format("%s:%d: an included sample includes no other", path.c_str(), number);
            const std::string failure = ReadSample(beside, values, depth + 1);
            if (!failure.empty())
                return failure;
            continue;
        }
        if (!IsKnownKey(key))
            return Format("%s:%d: unknown key \"%s\"", path.c_str(), number, key.c_str());
        // A later line may give a value again and wins, but a key that names an object (its last part is
        // the object's number: "scripted.19", "prefab.10.collider.2") may be given once: a second one
        // would silently replace the first object, and the sample's fields for it would land on the other.
        const size_t lastDot = key.rfind('.');
        const bool namesObject = lastDot != std::string::npos && lastDot + 1 < key.size() &&
                                 key.find_first_not_of("0123456789", lastDot + 1) == std::string::npos;
        // An included sample gives what the including one has not: the including sample's own lines win.
        if (depth > 0 && !namesObject && values.count(key) != 0)
            continue;
        if (auto it = s_KeyPlaces.find(key); namesObject && it != s_KeyPlaces.end() && values.count(key) != 0)
            return Format("%s:%d: key \"%s\" is already given at %s", path.c_str(), number, key.c_str(),
                          it->second.c_str());
        values[key] = Trim(text.substr(eq + 1));
        s_KeyPlaces[key] = Format("%s:%d", path.c_str(), number);
    }
    if (in.bad())
        return Format("cannot read %s: %s", path.c_str(), std::strerror(errno));
    return std::string();
}

std::string Get(const std::map<std::string, std::string>& values, const char* name)
{
    auto it = values.find(name);
    if (it != values.end())
        return it->second;
    const SampleKey* key = FindSampleKey(name);
    return key != nullptr ? key->fallback : "";
}
