// torvo_databuilder: turns a sample description (samples/*.txt, "key = value" lines) into a bundle
// folder the player starts from: Data/globalgamemanagers (the global managers at path ID = slot + 1),
// Data/globalgamemanagers.assets (the preload data and the script assets), Data/level0 with
// Data/sharedassets0.assets (the first scene), when the sample names a second scene Data/level1 with
// Data/sharedassets1.assets (a scene the scripts load by name; a third to a sixth likewise as level2 to
// level5), Data/torvo default resources (the built-in
// resources at their local IDs) and the Data/Managed folder of the script runtime. Either scene may also
// hold scripted game objects ("scripted.N", "scene2.scripted.N"), each with several script components
// whose stored fields the sample may set ("scripted.N.Class.field", "script.field.name"; the values as
// samples/fields.txt describes them). Text assets ("textasset.N") go to Data/resources.assets, listed by
// the resource manager under their paths; prefabs ("prefab.N") go to Data/sharedassets0.assets.
// Scripted and prefab objects carry engine components too ("OWNER.pose", ".layer", ".tag", ".renderer",
// ".text", ".collider", ".rigidbody", ".joint", ".particles"; samples/level.txt describes them;
// ".camera", a camera beside the root's, samples/menu.txt; ".light", samples/fields.txt; ".guitexture",
// samples/sample.txt; ".animation", a legacy animation of the sample's clips, samples/legacy.txt; ".rect",
// ".canvas", ".canvasgroup", ".canvasrenderer", samples/canvas.txt), made by the same writers as the scene's
// rendered objects and text meshes; "layers" and "tags" define the user layers and tags they name.
// Every file is written by the engine's own writers from objects made with their classes' defaults; the
// built-in meshes hold their procedural shapes.
//
// Usage: torvo_databuilder <sample.txt> <bundle folder> [key=value ...]
// The key=value arguments override the sample's lines; the keys are those of kSampleKeys. An input that
// is not a sample (unknown key, a line without '=', not a regular file) exits with 2, a failed write with
// 1 and "Writing failed: <path>: <reason>".
//
// Sections. Before main(): the helpers of the object writers, then the stages that read the input
// (ReadInput), write the streaming and data files (WriteStreamingFiles, WriteDataFiles), start the
// engine (StartEngine) and write the bundle's files (WriteBundle). main() makes the objects in this order:
//   - the global managers (the player, quality and graphics settings in GlobalManagers.cpp), the script
//     assets, the named shaders;
//   - the first scene's root (transform, camera, script component) and its sorting layers
//     (TagsAndLayers.cpp);
//   - the assets: textures, lightmap slots, sprites and atlases (Textures.cpp), physic materials
//     (PhysicMaterials.cpp), materials (Materials.cpp), audio clips (AudioClips.cpp), procedural packages
//     (ProceduralMaterials.cpp);
//   - the first scene's rendered objects and text meshes, then its render settings and skybox, light
//     probes, lightmap settings and realtime GI (SceneLighting.cpp);
//   - the second and later scenes, the built-in resources, the text assets (TextAssets.cpp), the asset
//     server's sealed files;
//   - the script components, prefabs and the camera's image filter, the user layers and tags
//     (TagsAndLayers.cpp), the animation clips and controllers (AnimationAssets.cpp), the engine
//     components of the scripted and prefab objects, their activation, the physics managers, the stored
//     fields; then WriteBundle.
// The rest of main() stays in this file because its later stages share what it holds as locals: the
// lookups of "@Name" (over the scenes, the prefabs, clips, textures, sprites, materials, audio clips and
// text assets), the writers of rendered objects and text meshes, and the field owners; the engine
// components' stage (about 1,400 lines) reaches all of them, and they leave main() together with it.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorController.h"
#include "engine/animation/animator/AvatarRootSearch.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/legacy/Animation.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFilters.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/mixer/AudioMixerGroup.h"
#include "engine/camera/CameraClasses.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasGroup.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/Flare.h"
#include "engine/camera/Light.h"
#include "engine/camera/Projector.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/ReflectionProbes.h"
#include "engine/camera/LightProbeProxyVolume.h"
#include "engine/camera/LightProbes.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/gi/GIFixtureWriter.h"
#include "engine/gi/GIDataReaders.h"
#include "engine/gi/RadiosityDataStore.h"
#include "engine/camera/RenderSettings.h"
#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/MathUtility.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/Format.h"
#include "platform/runtime/lib/Encoding.h"
#include "engine/core/utilities/Hash.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/files/FileSystem.h"
#include "engine/files/archive/ArchiveStorageWriter.h"
#include "engine/meshes/BuiltinMeshes.h"
#include "engine/meshes/LineRenderer.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/MeshEditing.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/meshes/SkinnedMeshRenderer.h"
#include "engine/meshes/SpriteRenderer.h"
#include "engine/meshes/WindZone.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectFileWriter.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PreloadData.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/player/BuildSettings.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/player/assetbundles/AssetBundleFileSystem.h"
#include "engine/player/InputManager.h"
#include "engine/player/PlayerSettings.h"
#include "engine/player/ResourceManager.h"
#include "engine/player/RuntimeInitializeOnLoadManager.h"
#include "engine/player/TimeManager.h"
#include "engine/player/bindings/CoreBindings.h"
#include "engine/player/startup/BuiltinResourceManager.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/TextAsset.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/imgui/script/IMGUIScript.h"
#include "engine/scripting/serialization/MonoBehaviourFieldTransfer.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "tools/shaderbake/MetalLibrarySource.h"
#include "engine/text/Font.h"
#include "engine/text/FontResources.h"
#include "engine/text/GUILayer.h"
#include "engine/text/GUITexture.h"
#include "engine/text/TextMesh.h"
#include "engine/text/TextMeshGenerator.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Image.h"
#include "engine/textures/Sprite.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/procedural/ProceduralMaterial.h"
#include "engine/textures/procedural/ProceduralTexture.h"
#include "engine/textures/procedural/SubstanceArchive.h"
#include "platform/proctex/ProcTex.h"
#include "tools/atlasmaker/AtlasMaker.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/BundleFiles.h"
#include "tools/databuilder/BuiltinShaders.h"
#include "tools/databuilder/BuiltinResources.h"
#include "tools/databuilder/SampleObjectLines.h"
#include "tools/databuilder/AnimationAssets.h"
#include "tools/databuilder/AudioClips.h"
#include "tools/databuilder/AudioMixers.h"
#include "tools/databuilder/Avatars.h"
#include "tools/databuilder/Materials.h"
#include "tools/databuilder/ObjectFileBuild.h"
#include "tools/databuilder/PhysicMaterials.h"
#include "tools/databuilder/SceneLighting.h"
#include "tools/databuilder/ProceduralMaterials.h"
#include "tools/databuilder/SealedDataFiles.h"
#include "tools/databuilder/TagsAndLayers.h"
#include "tools/databuilder/TextAssets.h"
#include "tools/databuilder/Textures.h"
#include "tools/databuilder/GeneratedPictures.h"
#include "tools/databuilder/GlobalManagers.h"
#include "tools/databuilder/GameSkin.h"
#include "tools/databuilder/LevelFileSource.h"
#include "tools/databuilder/SampleClips.h"
#include "tools/databuilder/SampleSounds.h"
#include "tools/databuilder/SampleFieldValues.h"
#include "tools/databuilder/TypeTreeFile.h"
#include "game/core/SaveCipher.h"
#include "game/flow/FlowConstants.h"
#include "game/ui/GameConfiguration.h"
#include "platform/runtime/Runtime.h"
#include "tools/imagediff/ImageDiff.h"
#include "tools/promowriter/PromoWriter.h"
#include "tools/player/DemoScripts.h"

namespace
{
// A game object with its transform (under `parent` when one is given); the caller marks it active once
// its components are added. Its pose is set with SetSamplePose.
// With `rect` the object's transform is a rect transform (canvas UI objects, the ".rect" key).
GameObject* AddSampleGameObject(const ObjectFileBuild& to, const std::string& name,
                                Transform* parent = nullptr, bool rect = false)
{
    GameObject* gameObject = AddFileObject<GameObject>(to);
    gameObject->SetName(name.c_str());
    Transform* transform = rect ? AddFileObject<UI::RectTransform>(to) : AddFileObject<Transform>(to);
    if (parent != nullptr)
    {
        transform->SetParentInternal(parent);
        parent->GetChildrenInternal().push_back(DirectRef<Transform>(transform));
    }
    // A rect transform is only listed: its wake-up would ask the script side to reapply driven layout
    // values, which has no script engine types to look up here; the player wakes it when it loads.
    if (rect)
        gameObject->AppendComponentPair(transform);
    else
        gameObject->AddComponentInternal(transform);
    return gameObject;
}

// Sets a transform's local pose, also in the transform tree a transform joins with its game object (a
// written transform carries the tree's pose).
void SetSamplePose(Transform& transform, const Vector3f& position, const Quaternionf& rotation,
                   const Vector3f& scale)
{
    transform.SetSerializedLocalPose(position, rotation, scale);
    transform.SetLocalPositionWithoutNotification(position);
    transform.SetLocalRotationWithoutNotification(rotation);
    transform.SetLocalScaleWithoutNotification(scale);
}

// A tube along y from 0 to `length`, twelve sides, `rings` rings, skinned on two bones: bone 0 at the base,
// bone 1 at half the length (its bind pose moves it back to the origin); the rings of the middle fifth blend
// from the first bone to the second. Positions and normals only: with the skin set first they make up the
// first vertex stream, the layout GPU skinning writes.
void BuildSkinnedTube(Mesh& mesh, float length, float radius, int32_t rings)
{
    constexpr int32_t kSides = 12;
    const uint32_t count = (uint32_t)(rings * kSides);
    std::vector<float> positions, normals;
    std::vector<BoneInfluence> skin(count);
    for (int32_t r = 0; r < rings; ++r)
    {
        const float t = (float)r / (float)(rings - 1);
        const float blend = std::clamp((t - 0.4f) / 0.2f, 0.0f, 1.0f);
        const float w = blend * blend * (3.0f - 2.0f * blend);
        for (int32_t side = 0; side < kSides; ++side)
        {
            const float a = 6.2831853f * (float)side / (float)kSides;
            const float c = std::cos(a), n = std::sin(a);
            positions.insert(positions.end(), {radius * c, length * t, radius * n});
            normals.insert(normals.end(), {c, 0.0f, n});
            BoneInfluence& influence = skin[(size_t)(r * kSides + side)];
            influence.weight[0] = 1.0f - w;
            influence.weight[1] = w;
            influence.boneIndex[0] = 0;
            influence.boneIndex[1] = 1;
        }
    }
    std::vector<uint32_t> triangles;
    for (int32_t r = 0; r + 1 < rings; ++r)
        for (int32_t side = 0; side < kSides; ++side)
        {
            const uint32_t a = (uint32_t)(r * kSides + side);
            const uint32_t b = (uint32_t)(r * kSides + (side + 1) % kSides);
            const uint32_t c = a + kSides, d = b + kSides;
            triangles.insert(triangles.end(), {a, c, d, a, d, b});
        }
    mesh.SetName("Tube");
    SetMeshVertices(mesh, positions.data(), count);
    SetMeshBoneWeights(mesh, skin.data(), count);
    SetMeshNormals(mesh, normals.data(), count);
    SetMeshIndices(mesh, triangles.data(), (uint32_t)triangles.size(), 0, kPrimitiveTriangles, true);
    Matrix4x4f poses[2] = {Matrix4x4f(Matrix4x4f::kIdentity), Matrix4x4f(Matrix4x4f::kIdentity)};
    poses[1].SetTranslate(Vector3f(0.0f, -0.5f * length, 0.0f));
    SetMeshBindposes(mesh, poses, 2);
}

template <class T> T* AddSampleComponent(GameObject& gameObject, const ObjectFileBuild& to)
{
    T* component = AddFileObject<T>(to);
    gameObject.AddComponentInternal(component);
    return component;
}

// "particles = legacy | field | ...": a legacy ellipsoid particle emitter with its animator. Fields:
// "emission MIN MAX" (per second, per burst with "oneshot"), "energy MIN MAX" (seconds), "size MIN MAX",
// "ellipsoid X Y Z" (half axes), "range R" (inner limit of the shell, 0 to 1), "velocity X Y Z" (world),
// "local X Y Z" (emitter axes), "random X Y Z" (random velocity extents), "tangent X Y Z", "spin DEG RND"
// (degrees per second), "rotation" (random start rotation), "oneshot", "emitterspace" (particles follow the
// emitter), "damping D", "force X Y Z", "randomforce X Y Z", "grow G", "fixedcolour" (no colour keys),
// "colours C0 C1 C2 C3 C4" (RGBA words, red in the low byte, from birth to death) and "autodestruct".
std::string BuildLegacyParticles(const std::vector<std::string>& f, EllipsoidParticleEmitter& emitter,
                                 ParticleAnimator& animator)
{
    LegacyEmitterSettings& e = emitter.GetSettings();
    LegacyAnimatorSettings& a = animator.GetSettings();
    for (size_t k = 1; k < f.size(); ++k)
    {
        const std::string field = Trim(f[k]);
        const auto [name, rest] = SplitOption(field);
        float v[5] = {};
        const auto vector = [&](Vector3f& out) {
            if (!ParseFloats(rest, v, 3) || !std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
                return false;
            out = Vector3f(v[0], v[1], v[2]);
            return true;
        };
        const auto range = [&](float& lo, float& hi) {
            if (!ParseFloats(rest, v, 2) || !(v[0] >= 0) || !(v[1] >= v[0]) || !std::isfinite(v[1]))
                return false;
            lo = v[0], hi = v[1];
            return true;
        };
        bool ok = true;
        if (name == "emission")
            ok = range(e.minEmission, e.maxEmission);
        else if (name == "energy")
            ok = range(e.minEnergy, e.maxEnergy);
        else if (name == "size")
            ok = range(e.minSize, e.maxSize);
        else if (name == "ellipsoid")
            ok = vector(emitter.ellipsoid);
        else if (name == "range" && ParseFloats(rest, v, 1) && v[0] >= 0 && v[0] <= 1)
            emitter.minEmitterRange = v[0];
        else if (name == "velocity")
            ok = vector(e.worldVelocity);
        else if (name == "local")
            ok = vector(e.localVelocity);
        else if (name == "random")
            ok = vector(e.rndVelocity);
        else if (name == "tangent")
            ok = vector(e.tangentVelocity);
        else if (name == "spin" && ParseFloats(rest, v, 2) && std::isfinite(v[0]) && std::isfinite(v[1]))
            e.angularVelocity = v[0], e.rndAngularVelocity = v[1];
        else if (field == "rotation")
            e.rndRotation = true;
        else if (field == "oneshot")
            e.oneShot = true;
        else if (field == "emitterspace")
            e.useWorldSpace = false;
        else if (name == "damping" && ParseFloats(rest, v, 1) && v[0] >= 0 && v[0] <= 1)
            a.damping = v[0];
        else if (name == "force")
            ok = vector(a.force);
        else if (name == "randomforce")
            ok = vector(a.rndForce);
        else if (name == "grow" && ParseFloats(rest, v, 1) && std::isfinite(v[0]))
            a.sizeGrow = v[0];
        else if (field == "fixedcolour")
            a.doesAnimateColor = false;
        else if (name == "colours")
        {
            // Five words, decimal or 0x hexadecimal.
            const char* at = rest.c_str();
            for (int i = 0; i < 5 && ok; ++i)
            {
                char* end = nullptr;
                const unsigned long word = std::strtoul(at, &end, 0);
                ok = end != at && word <= 0xFFFFFFFFul;
                a.colorAnimation[i] = uint32_t(word);
                at = end;
            }
            ok = ok && Trim(at).empty();
        }
        else if (field == "autodestruct")
            animator.SetAutodestruct(true);
        else
            ok = false;
        if (!ok)
            return "\"" + field +
                   "\" is not one of \"emission|energy|size MIN MAX\", \"ellipsoid|velocity|local|random|tangent|"
                   "force|randomforce X Y Z\", \"range R\", \"spin DEG RND\", \"damping D\", \"grow G\", "
                   "\"colours C0 C1 C2 C3 C4\", \"rotation\", \"oneshot\", \"emitterspace\", \"fixedcolour\", "
                   "\"autodestruct\"";
    }
    return std::string();
}

// Set once a "damage" line broke a hierarchy link in memory on purpose.
bool s_DamagedHierarchy = false;

// What the command line asks for: the sample's values (its lines, then the key=value arguments over them)
// and the bundle folder with its data folder. Reading it also sets where each key was set, the file left
// out on purpose, and the sample's and shader folders.
struct BuildInput
{
    std::map<std::string, std::string> sample;
    std::string swappedManagers;
    std::string omittedManager;
    std::string sceneLayout;
    std::string bundle;
    std::string data;
};

// The first stage: reads the sample and the arguments into `in`. Answers 2 for a refused input (its
// message on stderr), else 0.
int ReadInput(int argc, char** argv, BuildInput& in)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: torvo_databuilder <sample.txt> <bundle folder> [key=value ...]\n");
        return 2;
    }
    std::map<std::string, std::string>& sample = in.sample;
    const std::string failure = ReadSample(argv[1], sample);
    if (!failure.empty())
    {
        std::fprintf(stderr, "torvo_databuilder: %s\n", failure.c_str());
        return 2;
    }
    for (int i = 3; i < argc; ++i)
    {
        const std::string pair = argv[i];
        const size_t eq = pair.find('=');
        if (eq == std::string::npos || eq == 0)
        {
            std::fprintf(stderr, "torvo_databuilder: expected key=value, got %s\n", argv[i]);
            return 2;
        }
        const std::string key = pair.substr(0, eq);
        if (!IsKnownKey(key))
        {
            std::fprintf(stderr, "torvo_databuilder: unknown key \"%s\" in argument %d\n", key.c_str(), i);
            return 2;
        }
        sample[key] = pair.substr(eq + 1);
        s_KeyPlaces[key] = Format("argument %d", i);
    }
    s_OmittedFile = Get(sample, "omit.file");
    in.swappedManagers = Get(sample, "swap.managers");
    in.omittedManager = Get(sample, "omit.manager");
    in.sceneLayout = Get(sample, "scene.typetrees");
    {
        StoredLayout layout;
        if (!in.sceneLayout.empty() && !ParseStoredLayout(in.sceneLayout, layout))
        {
            std::fprintf(stderr, "torvo_databuilder: scene.typetrees expects current or former, got %s\n",
                         in.sceneLayout.c_str());
            return 2;
        }
    }
    in.bundle = argv[2];
    {
        const std::string samplePath = argv[1];
        const size_t slash = samplePath.find_last_of('/');
        s_SampleFolder = slash == std::string::npos ? std::string(".") : samplePath.substr(0, slash);
        s_ShaderFolder = s_SampleFolder + "/shaders";
    }
    in.data = in.bundle + "/Data";
    return 0;
}

// The files the builder writes before the engine starts, into the streaming assets of the data folder.
// Answers 2 for a refused value (its message on stderr), else 0.
int WriteStreamingFiles(const std::map<std::string, std::string>& sample, const std::string& data)
{
    // The cross-promotion drawer's sample files (atlas, bitmap font, content documents) in a folder of the
    // streaming assets ("promo = FOLDER"), where a pilot or a test server hands them out.
    if (const std::string promoFolder = Get(sample, "promo"); !promoFolder.empty())
    {
        std::string error;
        if (promoFolder.find('/') != std::string::npos || promoFolder[0] == '.' ||
            !promowriter::WriteSampleFiles(data + "/Raw/" + promoFolder, &error))
        {
            std::fprintf(stderr, "torvo_databuilder: promo expects a folder name: %s %s\n", promoFolder.c_str(),
                         error.c_str());
            return 2;
        }
    }

    // The asset server's generated pictures ("assetserver.N").
    for (int i = 1; i <= 6; ++i)
    {
        const std::string key = "assetserver." + std::to_string(i);
        const std::string value = Get(sample, key.c_str());
        if (value.empty() || IsSealedAssetServerFile(value))
            continue; // sealed files are written once the script runtime runs
        std::string error;
        if (!WriteAssetServerPicture(data + "/Raw/" + game::kAssetServerFolder, value, &error))
        {
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", key.c_str(), error.c_str());
            return 2;
        }
    }
    return 0;
}

// The engine as the builder runs it: its main thread, memory and file system, and the script runtime with
// the engine's script classes and the sample's scripts (Data/Managed).
void StartEngine(const std::string& data)
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    FileSystem::Create();
    GetStaticCallbackList().RunCreate();
    // The runtime with the engine's script classes and the sample's scripts, so script components are
    // written with their script fields.
    TorvoEngine::InstallEngineScriptingApi();
    TorvoEngine::InstallIMGUIScriptClasses();
    InstallCoreBindings();
    InstallDemoScripts();
    guisystem::InstallGuiSystem(); // the UI library's components (namespace "guisystem")
    StartScriptingRuntime((data + "/Managed").c_str(), (data + "/Managed").c_str(), 0, nullptr);
    InstallScriptFieldSerialization();
}

// The enciphered data files ("datafile.N"), written once the script runtime runs. Answers 2 for a refused
// value (its message on stderr), else 0.
int WriteDataFiles(const std::map<std::string, std::string>& sample, const std::string& data)
{
    for (int i = 1; i <= 2; ++i)
    {
        const std::string key = "datafile." + std::to_string(i);
        const std::string value = Get(sample, key.c_str());
        if (value.empty())
            continue;
        std::string error;
        if (!WriteDataFile(data + "/Raw", value, &error))
        {
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", key.c_str(), error.c_str());
            return 2;
        }
    }
    return 0;
}

// What the last stage writes: the bundle's files, each from the objects the stages before made (the
// managers, the script and shader assets, the scenes with their assets, the resources, the scene's
// sounds, the default resources) and, when the sample asks for one, the web bundle beside them.
struct BundleOutput
{
    const std::map<std::string, std::string>& sample;
    const std::string& bundle;
    const std::string& data;
    const char* managersFile;
    const std::vector<ObjectFileEntry>& managers;
    const std::vector<ObjectFileEntry>& scriptAssets;
    std::vector<RecordEntry>& shaderAssets; // AssetRecords moves its entries out
    const std::map<int64_t, int32_t>& formerClips;
    const std::vector<ObjectFileEntry>& sceneAssets;
    const std::string& sceneLayout;
    const char* sceneFile;
    const std::vector<ObjectFileEntry>& sceneObjects;
    const char* secondSceneFile;
    const std::vector<ObjectFileEntry>& secondScene;
    const std::string (&laterSceneFiles)[kLaterSceneCount];
    const std::vector<ObjectFileEntry> (&laterScenes)[kLaterSceneCount];
    const char* resourcesFile;
    const std::vector<ObjectFileEntry>& resourceAssets;
    const dynamic_array<uint8_t>& sceneResource;
    const std::vector<RecordEntry>& builtinResources;
};

// The last stage: writes the bundle's files. Answers 1 when a write failed (the first failure on stdout),
// else 0 after "Done".
int WriteBundle(const BundleOutput& out)
{
    bool written =
        WriteData(out.data, out.managersFile, out.managers) &&
        WriteRecordFile(out.data, "globalgamemanagers.assets",
                        AssetRecords(out.scriptAssets, out.shaderAssets)) &&
        (out.formerClips.empty() ? WriteData(out.data, "sharedassets0.assets", out.sceneAssets)
                                 : WriteDataWithTypeTrees(out.data, "sharedassets0.assets", out.sceneAssets,
                                                          "current", out.formerClips)) &&
        (out.sceneLayout.empty()
             ? WriteData(out.data, out.sceneFile, out.sceneObjects)
             : WriteDataWithTypeTrees(out.data, out.sceneFile, out.sceneObjects, out.sceneLayout));
    if (written && !out.secondScene.empty())
        written = WriteData(out.data, "sharedassets1.assets",
                            {{1, MakeObjectAt<PreloadData>("sharedassets1.assets", 1)}}) &&
                  WriteData(out.data, out.secondSceneFile, out.secondScene);
    for (int32_t k = 0; k < kLaterSceneCount; ++k)
        if (written && !out.laterScenes[k].empty())
        {
            const std::string shared = Format("sharedassets%d.assets", k + 2);
            written =
                WriteData(out.data, shared.c_str(), {{1, MakeObjectAt<PreloadData>(shared.c_str(), 1)}}) &&
                WriteData(out.data, out.laterSceneFiles[k].c_str(), out.laterScenes[k]);
        }
    if (written && !out.resourceAssets.empty())
        written = WriteData(out.data, out.resourcesFile, out.resourceAssets);
    if (written && !out.sceneResource.empty())
        written = WriteFile(out.data + "/" + kSceneResourceFile, out.sceneResource);
    written = written && WriteRecordFile(out.data, kBuiltinResourceFileName, out.builtinResources,
                                         "torvo default resources");
    if (const std::string webBundle = Get(out.sample, "webbundle"); written && !webBundle.empty())
        written =
            WriteWebBundle(out.bundle + "/" + webBundle, Get(out.sample, "webbundle.text"),
                           size_t(std::strtoul(Get(out.sample, "webbundle.filler").c_str(), nullptr, 10)));
    if (!written)
    {
        std::printf("Writing failed: %s\n", s_WriteFailure.c_str());
        return 1;
    }
    std::printf("Done\n");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    BuildInput input;
    if (const int refused = ReadInput(argc, argv, input); refused != 0)
        return refused;
    std::map<std::string, std::string>& sample = input.sample;
    const std::string& swappedManagers = input.swappedManagers;
    const std::string& omittedManager = input.omittedManager;
    const std::string& sceneLayout = input.sceneLayout;
    const std::string& bundle = input.bundle;
    const std::string& data = input.data;
    ::mkdir(bundle.c_str(), 0755);
    ::mkdir(data.c_str(), 0755);
    ::mkdir((data + "/Managed").c_str(), 0755);
    if (const int refused = WriteStreamingFiles(sample, data); refused != 0)
        return refused;
    StartEngine(data);
    if (const int refused = WriteDataFiles(sample, data); refused != 0)
        return refused;
    // The builder writes data and plays nothing: script components are made with their instances (for
    // their fields), but the checks that belong to a playing world stay quiet. The built-in GUI skin
    // is written with its styles.
    SetWorldPlayingQuery([] { return false; });
    InitializeEngine();
    InitPersistentManager();
    GetPersistentManager().SetDataFolder(data);
    // The layouts the text meshes' setters ask for (empty: their font is not loaded here) go on every exit.
    struct TextLayoutsCleanup
    {
        ~TextLayoutsCleanup() { TextRenderingPrivate::DestroyAllTextMeshGenerators(); }
    } textLayoutsCleanup;
    // Every object the builder made goes before it exits, on every path, through the engine's own teardown:
    // the objects with their components' script instances (whose finalisers free the script-side records
    // they held, a layout group's padding among them), the managers, the engine's caches.
    // A hierarchy damaged on purpose (the "damage" lines) cannot be walked by the teardown: its objects stay.
    struct BuiltObjectsTeardown
    {
        ~BuiltObjectsTeardown()
        {
            if (s_DamagedHierarchy)
                return;
            CleanupEngine();
            CleanupPersistentManager();
        }
    } builtObjectsTeardown;

    const std::string scenePath = Get(sample, "scene");
    const std::string scriptClass = Get(sample, "script.class");
    const std::string scriptNamespace = Get(sample, "script.namespace");
    const std::string scriptAssembly = Get(sample, "script.assembly");
    std::printf("Building %s from %s\n", bundle.c_str(), argv[1]);

    // Global managers, each at its slot's path ID.
    const char* const managersFile = "globalgamemanagers";
    PlayerSettings* player = nullptr;
    if (const int refused = WritePlayerSettings(sample, managersFile, player); refused != 0)
        return refused;
    MonoManager* mono = MakeObjectAt<MonoManager>(managersFile, kMonoManager + 1);
    // The UI library's image is listed only for a sample whose objects use its components, so that other
    // bundles stay as they were.
    bool usesGuiSystem = false;
    for (const auto& [name, value] : sample)
        usesGuiSystem = usesGuiSystem || value.find("guisystem.") != std::string::npos;
    if (usesGuiSystem)
        mono->SetAssemblyNames({"TorvoEngine.dll", scriptAssembly, "guisystem.dll"});
    else
        mono->SetAssemblyNames({"TorvoEngine.dll", scriptAssembly});
    mono->AfterLoad(0); // opens the assemblies, so script assets find their classes
    SetManagerPtrInContext(kMonoManager, mono);
    BuildSettings* build = MakeObjectAt<BuildSettings>(managersFile, kBuildSettings + 1);
    const std::string secondScenePath = Get(sample, "scene2");
    const std::string secondScriptClass = Get(sample, "scene2.script.class");
    build->scenes = {scenePath};
    build->levels = {"level0"};
    // "graphics.apis = 11 8": the graphics APIs the player prefers, in order, by renderer code (11 OpenGL
    // ES 3, 8 OpenGL ES 2, 16 Metal); without it the player takes OpenGL ES 2.
    {
        std::istringstream apis(Get(sample, "graphics.apis"));
        for (int32_t api = 0; apis >> api;)
            build->m_GraphicsAPIs.push_back(api);
    }
    if (!secondScenePath.empty())
    {
        build->scenes.push_back(secondScenePath);
        build->levels.push_back("level1");
    }
    // The later scenes, each after the one before it.
    std::string laterScenePaths[kLaterSceneCount];
    for (int32_t k = 0; k < kLaterSceneCount; ++k)
        laterScenePaths[k] = Get(sample, Format("scene%d", k + 3).c_str());
    for (int32_t k = 0; k < kLaterSceneCount; ++k)
    {
        if (laterScenePaths[k].empty())
            continue;
        const std::string before = k == 0 ? secondScenePath : laterScenePaths[k - 1];
        if (before.empty())
        {
            std::fprintf(stderr, "torvo_databuilder: %s: scene%d comes after scene%d, which the sample does not name\n",
                         PlaceOf(Format("scene%d", k + 3)).c_str(), k + 3, k + 2);
            return 2;
        }
        build->scenes.push_back(laterScenePaths[k]);
        build->levels.push_back(Format("level%d", k + 2));
    }

    // The script asset first, so the script manager lists it.
    MonoScript* script = MakeObjectAt<MonoScript>("globalgamemanagers.assets", 2);
    script->Init("", scriptClass, scriptNamespace, scriptAssembly, false);
    script->SetName(scriptClass.c_str());
    script->RebuildCache(); // finds the script class, so the component below gets its instance
    PreloadData* preload = MakeObjectAt<PreloadData>("globalgamemanagers.assets", 1);
    preload->m_Assets.push_back(PPtr<Object>(script));
    std::vector<ObjectFileEntry> scriptAssets = {{1, preload}, {2, script}};
    // The named shaders, found by the ScriptMapper under the names their sources declare, with the
    // built-in rows of the default resource file that carry a name of their own.
    ScriptMapper* mapper = MakeObjectAt<ScriptMapper>(managersFile, kScriptMapper + 1);
    std::vector<RecordEntry> shaderAssets;
    for (size_t i = 0; i < sizeof(kNamedShaderSources) / sizeof(kNamedShaderSources[0]); ++i)
    {
        const int64_t pathID = kFirstNamedShaderPathID + (int64_t)i;
        Shader* shader = MakeObjectAt<Shader>("globalgamemanagers.assets", pathID);
        shader->SetName(kNamedShaderSources[i].name);
        std::string declared;
        std::vector<uint8_t> bytes = BakeShaderRecord(kNamedShaderSources[i], &declared);
        if (bytes.empty())
            return 1;
        mapper->AddShader(PPtr<Shader>(shader), declared);
        shaderAssets.push_back({pathID, shader, std::move(bytes)});
    }
    for (const BakedShaderSource& source : kBuiltinShaderSources)
    {
        std::string declared;
        if (BakeShaderRecord(source, &declared).empty())
            return 1;
        for (const BuiltinResourceRow& row : GetBuiltinResourceRows())
            if (std::strcmp(row.name, source.name) == 0)
                mapper->AddShader(
                    PPtr<Shader>::FromInstanceID(GetPersistentManager().PathAndPathIdToInstanceId(
                        kBuiltinResourceFileName, row.localID)),
                    declared);
    }
    MonoScript* secondScript = nullptr;
    if (!secondScenePath.empty() && !secondScriptClass.empty())
    {
        secondScript = MakeObjectAt<MonoScript>("globalgamemanagers.assets", 3);
        secondScript->Init("", secondScriptClass, scriptNamespace, scriptAssembly, false);
        secondScript->SetName(secondScriptClass.c_str());
        secondScript->RebuildCache();
        preload->m_Assets.push_back(PPtr<Object>(secondScript));
        scriptAssets.push_back({3, secondScript});
    }

    QualitySettings* quality = nullptr;
    if (const int refused = WriteQualitySettings(sample, managersFile, quality); refused != 0)
        return refused;

    // The graphics settings' built-in shaders, of the bundle's named ones.
    GraphicsSettings* graphics = MakeGraphicsSettings(managersFile, shaderAssets);
    TagManager* tags = MakeObjectAt<TagManager>(managersFile, kTagManager + 1);
    SetManagerPtrInContext(kTagManager, tags); // the renderers check their sorting layers against it
    std::vector<ObjectFileEntry> managers = {
        {kPlayerSettings + 1, player},
        {kInputManager + 1, MakeObjectAt<InputManager>(managersFile, kInputManager + 1)},
        {kTagManager + 1, tags},
        {kAudioManager + 1, MakeObjectAt<AudioManager>(managersFile, kAudioManager + 1)},
        {kScriptMapper + 1, mapper},
        {kMonoManager + 1, mono},
        {kGraphicsSettings + 1, graphics},
        {kTimeManager + 1, MakeObjectAt<TimeManager>(managersFile, kTimeManager + 1)},
        {kDelayedCallManager + 1, MakeObjectAt<DelayedCallManager>(managersFile, kDelayedCallManager + 1)},
        {kBuildSettings + 1, build},
        {kQualitySettings + 1, quality},
        {kRuntimeInitializeOnLoadManager + 1,
         MakeObjectAt<RuntimeInitializeOnLoadManager>(managersFile, kRuntimeInitializeOnLoadManager + 1)},
    };

    // The first scene: a root game object with a transform, a camera and the script component.
    const char* const sceneFile = "level0";
    GameObject* root = MakeObjectAt<GameObject>(sceneFile, 1);
    root->SetName(Get(sample, "root").c_str());
    if (Get(sample, "tag") == "MainCamera")
        root->SetTag(kMainCameraTag);
    Transform* transform = MakeObjectAt<Transform>(sceneFile, 2);
    Camera* camera = MakeObjectAt<Camera>(sceneFile, 3);
    MonoBehaviour* behaviour = MakeObjectAt<MonoBehaviour>(sceneFile, 4);
    // The camera's pose is set before its transform joins the game object (which takes the stored pose).
    {
        float background[4], position[3], pitch = 0, clear = 0;
        if (!ParseFloats(Get(sample, "camera.background"), background, 4) ||
            !ParseFloats(Get(sample, "camera.position"), position, 3) ||
            !ParseFloats(Get(sample, "camera.pitch"), &pitch, 1) ||
            !ParseFloats(Get(sample, "camera.clear"), &clear, 1))
        {
            std::fprintf(stderr, "torvo_databuilder: camera.background, camera.position, camera.pitch and "
                                 "camera.clear expect numbers\n");
            return 2;
        }
        if (const std::string ortho = Get(sample, "camera.orthographic"); !ortho.empty())
        {
            float size = 0;
            if (!ParseFloats(ortho, &size, 1) || !(size > 0))
            {
                std::fprintf(stderr,
                             "torvo_databuilder: %s: expected the view's half height, a number above 0\n",
                             PlaceOf("camera.orthographic").c_str());
                return 2;
            }
            camera->SetOrthographic(true);
            camera->SetOrthographicSize(size);
        }
        if (const std::string path = Get(sample, "camera.path"); !path.empty())
        {
            float value = 0;
            if (!ParseFloats(path, &value, 1) || !(value >= 0 && value <= 3) || value != std::floor(value))
            {
                std::fprintf(stderr, "torvo_databuilder: %s: expected a rendering path, 0 to 3\n",
                             PlaceOf("camera.path").c_str());
                return 2;
            }
            camera->SetRenderingPath((int32_t)value);
        }
        camera->SetBackgroundColor(ColorRGBAf(background[0], background[1], background[2], background[3]));
        camera->SetClearFlags((uint32_t)clear);
        transform->SetSerializedLocalPose(Vector3f(position[0], position[1], position[2]),
                                          AxisAngleToQuaternion(Vector3f(1, 0, 0), pitch * kDeg2Rad),
                                          Vector3f(1, 1, 1));
    }
    behaviour->SetScript(PPtr<MonoScript>(script));
    root->AddComponentInternal(transform);
    root->AddComponentInternal(camera);
    root->AddComponentInternal(behaviour);
    // Active as stored; nothing is activated here (the player wakes the scene when it loads it).
    root->SetSelfActiveInternal(true);
    std::vector<ObjectFileEntry> sceneObjects = {{1, root}, {2, transform}, {3, camera}, {4, behaviour}};
    if (const std::string layer = Get(sample, "camera.guilayer"); layer == "1")
        AddSampleComponent<GUILayer>(*root, ObjectFileBuild{sceneFile, &sceneObjects});
    else if (layer != "0")
    {
        std::fprintf(stderr, "torvo_databuilder: %s: expected 0 or 1\n", PlaceOf("camera.guilayer").c_str());
        return 2;
    }
    if (const std::string layer = Get(sample, "camera.flarelayer"); layer == "1")
        AddSampleComponent<FlareLayer>(*root, ObjectFileBuild{sceneFile, &sceneObjects});
    else if (layer != "0")
    {
        std::fprintf(stderr, "torvo_databuilder: %s: expected 0 or 1\n", PlaceOf("camera.flarelayer").c_str());
        return 2;
    }
    std::vector<ObjectFileEntry> sceneAssets = {{1, MakeObjectAt<PreloadData>("sharedassets0.assets", 1)}};
    // The sorting layers above "Default".
    if (const int refused = WriteSortingLayers(sample, *tags); refused != 0)
        return refused;
    auto findShader = [&shaderAssets](const std::string& name) { return FindNamedShader(shaderAssets, name); };
    // One material per object (and the skybox's), in sharedassets0.assets from path ID 2.
    auto makeMaterial = [&sceneAssets](Shader* shader, const float colour[4], const std::string& name)
    { return MakeSceneMaterial(sceneAssets, shader, colour, name); };
    // The textures, decoded from their PNG files into the first scene's assets.
    std::map<std::string, Texture2D*> textures;
    // A particle renderer's one material: of that shader and colour, with the named texture (none for "").
    auto setParticleMaterial = [&](Renderer& renderer, const std::string& shader, const float colour[4],
                                   const std::string& texture)
    {
        Material* material = makeMaterial(findShader(shader), colour, renderer.GetGameObject().GetName());
        if (!texture.empty())
            material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].texture =
                textures[texture]->GetInstanceID();
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(material->GetInstanceID(), 0);
    };
    const ObjectFileBuild sceneAssetFile{"sharedassets0.assets", &sceneAssets};
    if (const int refused = WriteTextures(sample, sceneAssetFile, textures); refused != 0)
        return refused;
    // The baked lightmap slots, in order from slot 0: each a texture of the first scene's assets that the
    // lightmap settings list.
    std::vector<Texture2D*> lightmapTextures;
    if (const int refused = WriteLightmaps(sample, sceneAssetFile, textures, lightmapTextures); refused != 0)
        return refused;
    // The sprites, each a rectangle of one of those textures.
    std::map<std::string, Sprite*> sprites;
    if (const int refused = WriteSprites(sample, sceneAssetFile, textures, sprites); refused != 0)
        return refused;
    // The generated atlases: each description's sprites packed into one picture, which becomes a texture
    // like the PNG files' ones; the two tables become text assets once the resource file is made below.
    std::vector<std::pair<std::string, std::string>> atlasTables; // (resource path, table text)
    if (const int refused = WriteAtlases(sample, sceneAssetFile, textures, atlasTables); refused != 0)
        return refused;

    // The physic materials the colliders may name ("material name").
    std::map<std::string, PhysicMaterial*> physicMaterials;
    if (const int refused = WritePhysicMaterials(sample, sceneAssetFile, physicMaterials); refused != 0)
        return refused;

    // The materials fields may name ("@material:name").
    std::map<std::string, Material*> materials;
    if (const int refused = WriteMaterials(sample, shaderAssets, textures, sceneAssets, materials); refused != 0)
        return refused;

    // The audio clips the audio sources and fields may name, their sounds one after the other in the
    // scene's resource file.
    std::map<std::string, AudioClip*> audioClips;
    dynamic_array<uint8_t> sceneResource;
    if (const int refused = WriteAudioClips(sample, sceneAssetFile, audioClips, sceneResource); refused != 0)
        return refused;
    // The audio mixers, whose groups the audio sources may name as their output.
    std::map<std::string, AudioMixerGroup*> mixerGroups;
    if (const int refused = WriteAudioMixers(sample, sceneAssetFile, mixerGroups); refused != 0)
        return refused;
    // The avatars the animators may map through.
    std::map<std::string, Avatar*> avatars;
    if (const int refused = WriteAvatars(sample, sceneAssetFile, avatars); refused != 0)
        return refused;

    // The procedural rows: each a package of one graph named after the row, in the first scene's assets.
    std::map<std::string, SampleProcedural> procedurals;
    if (const int refused = WriteProceduralPackages(sample, sceneAssetFile, procedurals); refused != 0)
        return refused;
    // A mesh filter (of a built-in mesh row, or without a mesh for "none") and a mesh renderer drawing with
    // a material of its own: the one writer of rendered objects, their "object.N" lines and the renderer
    // components of scripted and prefab objects. The problem as text, empty when added.
    const ObjectFileBuild firstScene{sceneFile, &sceneObjects};
    auto addRenderer = [&](GameObject& gameObject, const ObjectFileBuild& to,
                           const SampleObject& o) -> std::string
    {
        Shader* shader = findShader(o.shader);
        const int32_t mesh = o.mesh == "none" ? 0 : BuiltinResourceInstanceID(o.mesh);
        uint32_t layerID = 0;
        bool layerKnown = o.sortingLayer.empty() || o.sortingLayer == "Default";
        for (const SortingLayerEntry& layer : tags->GetSortingLayers())
            if (layer.name == o.sortingLayer)
            {
                layerID = layer.uniqueID;
                layerKnown = true;
            }
        if (shader == nullptr)
            return "no shader named \"" + o.shader + "\"";
        if (mesh == 0 && o.mesh != "none")
            return "no built-in mesh \"" + o.mesh + "\"";
        if (!layerKnown)
            return "no sorting layer \"" + o.sortingLayer + "\"";
        if (!o.texture.empty() && textures.count(o.texture) == 0)
            return "no texture \"" + o.texture + "\" (a \"texture.N\" name)";
        if (!o.procedural.empty() && procedurals.count(o.procedural) == 0)
            return "no procedural material \"" + o.procedural + "\" (a \"procedural.N\" name)";
        if (o.lightmap >= 0 && size_t(o.lightmap) >= lightmapTextures.size())
            return "no lightmap slot " + std::to_string(o.lightmap) + " (the sample lists " +
                   std::to_string(lightmapTextures.size()) + " \"lightmap.N\" lines)";
        if (o.lightmap >= 0 && mesh == 0)
            return "a lightmapped object needs a mesh";
        MeshFilter* filter = AddSampleComponent<MeshFilter>(gameObject, to);
        if (o.lightmap >= 0)
        {
            // Its own copy of the built-in shape with lightmap UVs (the shape's texture layout again).
            Mesh* lightmapped = AddFileObject<Mesh>(sceneAssetFile);
            lightmapped->SetName((o.mesh + " (lightmapped)").c_str());
            if (!BuildBuiltinMesh(o.mesh.c_str(), *lightmapped, true))
                return "the built-in mesh \"" + o.mesh + "\" has no shape to lightmap";
            filter->SetSharedMesh(lightmapped->GetInstanceID());
        }
        else if (mesh != 0)
            filter->SetSharedMesh(mesh);
        MeshRenderer* renderer = AddSampleComponent<MeshRenderer>(gameObject, to);
        renderer->SetMaterialCount(1);
        Material* material =
            o.procedural.empty()
                ? makeMaterial(shader, o.colour, gameObject.GetName())
                : MakeProceduralMaterial(sceneAssetFile, procedurals, shader, o.colour, gameObject.GetName(),
                                         o.procedural);
        // Written as a saved entry, as the colour is: the builder's shaders have no parsed form, so the
        // material has no built sheet whose declared textures a SetTexture could change.
        if (!o.texture.empty())
            material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].texture =
                textures[o.texture]->GetInstanceID();
        if (o.reflects)
            material->GetSavedProperties().m_Colors[FastPropertyName("_ReflectColor")] =
                TorvoColor{o.reflect[0], o.reflect[1], o.reflect[2], 1.0f};
        renderer->SetMaterial(material->GetInstanceID(), 0);
        renderer->SetSortingLayerID((int32_t)layerID);
        renderer->SetSortingOrder(o.sortingOrder);
        if (o.probes)
            renderer->SetLightProbeUsage(1);
        if (o.lightmap >= 0)
        {
            renderer->m_LightmapIndex = uint16_t(o.lightmap);
            renderer->m_LightmapTilingOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
        }
        // A proxy volume on the object itself: its automatic box around the renderer in the object's
        // space, cells one unit apart, resampled when the probes or the box change.
        if (o.volume)
        {
            renderer->SetLightProbeUsage(2);
            AddSampleComponent<LightProbeProxyVolume>(gameObject, to);
        }
        return std::string();
    };
    // A mesh renderer without material and a text mesh on the built-in font "Arial.ttf" (the renderer takes
    // the font's material when the scene loads): the text meshes' one writer. The fields are set before
    // the component joins its game object, so nothing is laid out here; the scene's load builds each mesh.
    auto addTextMesh = [&](GameObject& gameObject, const ObjectFileBuild& to, const TextObject& o)
    {
        MeshRenderer* renderer = AddSampleComponent<MeshRenderer>(gameObject, to);
        renderer->SetMaterialCount(1);
        auto* textMesh = AddFileObject<TextRenderingPrivate::TextMesh>(to);
        textMesh->SetFont(BuiltinResourceInstanceID("Arial.ttf", TextRenderingPrivate::Font::kClassID));
        textMesh->SetCharacterSize(o.characterSize);
        textMesh->SetAnchor((int32_t)o.anchor);
        textMesh->SetColor(ColorRGBA32((uint8_t)(std::clamp(o.colour[0], 0.0f, 1.0f) * 255.0f + 0.5f),
                                       (uint8_t)(std::clamp(o.colour[1], 0.0f, 1.0f) * 255.0f + 0.5f),
                                       (uint8_t)(std::clamp(o.colour[2], 0.0f, 1.0f) * 255.0f + 0.5f),
                                       (uint8_t)(std::clamp(o.colour[3], 0.0f, 1.0f) * 255.0f + 0.5f)));
        textMesh->SetText(o.text.data(), o.text.size());
        gameObject.AddComponentInternal(textMesh);
    };
    std::vector<std::pair<SampleObject, MeshRenderer*>> giObjects; // the objects marked "gi"
    for (int i = 1; i <= kSampleObjectCount; ++i)
    {
        const std::string key = "object." + std::to_string(i);
        const std::string text = Get(sample, key.c_str());
        if (text.empty())
            continue;
        SampleObject o;
        std::string problem = ParseSampleObject(text, o);
        GameObject* gameObject = problem.empty() ? AddSampleGameObject(firstScene, o.name) : nullptr;
        if (gameObject != nullptr)
        {
            SetSamplePose(*gameObject->QueryComponent<Transform>(),
                          Vector3f(o.position[0], o.position[1], o.position[2]),
                          AxisAngleToQuaternion(Vector3f(0, 1, 0), o.yaw * kDeg2Rad),
                          Vector3f(o.scale[0], o.scale[1], o.scale[2]));
            problem = addRenderer(*gameObject, firstScene, o);
            gameObject->SetSelfActiveInternal(true);
            if (problem.empty() && o.gi)
            {
                if (o.mesh != "Plane.fbx" && o.mesh != "Quad.fbx")
                    problem = "a GI surface is a \"Plane.fbx\" or a \"Quad.fbx\"";
                else
                    giObjects.emplace_back(o, gameObject->QueryComponent<MeshRenderer>());
            }
        }
        if (!problem.empty())
        {
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(key).c_str(), problem.c_str());
            return 2;
        }
    }
    // The text meshes of the first scene.
    for (int i = 1; i <= kTextObjectCount; ++i)
    {
        const std::string key = "text." + std::to_string(i);
        const std::string text = Get(sample, key.c_str());
        if (text.empty())
            continue;
        TextObject o;
        const std::string problem = ParseTextObject(text, o);
        if (!problem.empty())
        {
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(key).c_str(), problem.c_str());
            return 2;
        }
        GameObject* gameObject = AddSampleGameObject(firstScene, o.name);
        SetSamplePose(*gameObject->QueryComponent<Transform>(),
                      Vector3f(o.position[0], o.position[1], o.position[2]), Quaternionf(0, 0, 0, 1),
                      Vector3f(1, 1, 1));
        addTextMesh(*gameObject, firstScene, o);
        gameObject->SetSelfActiveInternal(true);
    }
    // The scene's render settings with a one-pass skybox material of one colour.
    if (const int refused = WriteRenderSettings(sample, shaderAssets, sceneAssets, sceneFile, sceneObjects);
        refused != 0)
        return refused;

    // The scene's light probes, its lightmap settings and its realtime GI system.
    if (const int refused = WriteSceneLighting(sample, sceneFile, sceneObjects, lightmapTextures, giObjects,
                                               scenePath, data);
        refused != 0)
        return refused;

    // The second scene: a root game object with a transform and, when the sample names one, a script
    // component.
    const char* const secondSceneFile = "level1";
    std::vector<ObjectFileEntry> secondScene;
    if (!secondScenePath.empty())
    {
        GameObject* secondRoot = MakeObjectAt<GameObject>(secondSceneFile, 1);
        secondRoot->SetName(Get(sample, "scene2.root").c_str());
        Transform* secondTransform = MakeObjectAt<Transform>(secondSceneFile, 2);
        secondRoot->AddComponentInternal(secondTransform);
        secondScene = {{1, secondRoot}, {2, secondTransform}};
        if (secondScript != nullptr)
        {
            MonoBehaviour* secondBehaviour = MakeObjectAt<MonoBehaviour>(secondSceneFile, 3);
            secondBehaviour->SetScript(PPtr<MonoScript>(secondScript));
            secondRoot->AddComponentInternal(secondBehaviour);
            secondScene.push_back({3, secondBehaviour});
        }
        secondRoot->SetSelfActiveInternal(true);
    }
    // The later scenes: a root game object with a transform each.
    std::string laterSceneFiles[kLaterSceneCount];
    std::vector<ObjectFileEntry> laterScenes[kLaterSceneCount];
    for (int32_t k = 0; k < kLaterSceneCount; ++k)
    {
        laterSceneFiles[k] = Format("level%d", k + 2);
        if (laterScenePaths[k].empty())
            continue;
        const char* file = laterSceneFiles[k].c_str();
        GameObject* root = MakeObjectAt<GameObject>(file, 1);
        const std::string rootName = Get(sample, Format("scene%d.root", k + 3).c_str());
        root->SetName((rootName.empty() ? Format("Scene %d Root", k + 3) : rootName).c_str());
        Transform* transform = MakeObjectAt<Transform>(file, 2);
        root->AddComponentInternal(transform);
        laterScenes[k] = {{1, root}, {2, transform}};
        root->SetSelfActiveInternal(true);
    }

    // The built-in resources, made now so that fields may refer to them ("@builtin:Name").
    std::vector<RecordEntry> builtinResources;
    std::string fontFace = Get(sample, "font.face");
    if (!fontFace.empty() && fontFace[0] != '/')
        fontFace = s_SampleFolder + "/" + fontFace;
    if (!MakeBuiltinResources(builtinResources, fontFace))
        return 1;

    // The text assets, in resources.assets from path ID 1, listed by the resource manager under their
    // paths (lower-case, as Resources.Load looks them up).
    const char* const resourcesFile = "resources.assets";
    std::vector<ObjectFileEntry> resourceAssets;
    std::map<std::string, TextAsset*> textAssets; // by resource path
    ResourceManager* resources = nullptr;
    if (const int refused = WriteTextAssets(sample, atlasTables, managersFile, managers, resourcesFile,
                                            resourceAssets, textAssets, resources);
        refused != 0)
        return refused;

    // The asset server's sealed sample files ("assetserver.N = NAME | sealed KEY | PATH").
    for (int i = 1; i <= 6; ++i)
    {
        const std::string key = "assetserver." + std::to_string(i);
        const std::string value = Get(sample, key.c_str());
        std::string error;
        if (!value.empty() && IsSealedAssetServerFile(value) &&
            !WriteSealedAssetServerFile(data + "/Raw/" + game::kAssetServerFolder, value, &error))
        {
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", key.c_str(), error.c_str());
            return 2;
        }
    }

    // The script components whose stored fields the sample may set: the first scene's (key "script")
    // and each scripted object's, with the scene objects their references may name.
    struct FieldOwner
    {
        std::vector<std::pair<std::string, MonoBehaviour*>> components; // by class name
        std::vector<ObjectFileEntry>* objects;
        GameObject* gameObject = nullptr;       // the scripted or prefab object
        ObjectFileBuild file{nullptr, nullptr}; // where its engine components go
    };
    std::map<std::string, FieldOwner> fieldOwners;
    fieldOwners["script"] = FieldOwner{{{scriptClass, behaviour}}, &sceneObjects};

    // The prefabs, in sharedassets0.assets after the materials; their objects, found by path.
    std::map<std::string, GameObject*> prefabObjects;
    std::vector<ObjectFileEntry> prefabEntries; // their objects' names are their paths, for references
    std::vector<std::pair<std::string, int>> pendingPrefabs; // the prefab keys, made after the scripts
    for (int i = 1; i <= kPrefabObjectCount; ++i)
    {
        const std::string key = "prefab." + std::to_string(i);
        if (!Get(sample, key.c_str()).empty())
            pendingPrefabs.emplace_back(key, i);
    }

    std::map<std::string, MonoScript*> listedScripts;
    auto listedScript = [&](const std::string& nameSpace, const std::string& className) -> MonoScript*
    {
        MonoScript*& known = listedScripts[nameSpace + "." + className];
        if (known != nullptr)
            return known;
        const int64_t pathID = kFirstListedScriptPathID + (int64_t)listedScripts.size() - 1;
        MonoScript* listed = MakeObjectAt<MonoScript>("globalgamemanagers.assets", pathID);
        // The UI library's classes live in its own image; every other class in the bundle's assembly.
        listed->Init("", className, nameSpace, nameSpace == "guisystem" ? "guisystem.dll" : scriptAssembly, false);
        listed->SetName(className.c_str());
        listed->RebuildCache();
        if (listed->GetScriptClass() == nullptr)
            return nullptr;
        preload->m_Assets.push_back(PPtr<Object>(listed));
        scriptAssets.push_back({pathID, listed});
        known = listed;
        return listed;
    };
    // The camera's image filter, a script component after the root's own.
    if (const std::string filter = Get(sample, "camera.filter"); !filter.empty())
    {
        MonoScript* filterScript = listedScript(scriptNamespace, filter);
        if (filterScript == nullptr)
        {
            std::fprintf(stderr, "torvo_databuilder: %s: no script class %s.%s\n", PlaceOf("camera.filter").c_str(),
                         scriptNamespace.c_str(), filter.c_str());
            return 2;
        }
        MonoBehaviour* component = AddSampleComponent<MonoBehaviour>(*root, ObjectFileBuild{sceneFile, &sceneObjects});
        component->SetScript(PPtr<MonoScript>(filterScript));
    }
    for (const auto& [key, index] : pendingPrefabs)
    {
        const std::string text = Get(sample, key.c_str());
        const std::vector<std::string> f = SplitFields(text, '|');
        std::string problem;
        ScriptedObject o;
        if (f.size() > 3 || f[0].empty() || f[0].front() == '/' || f[0].back() == '/')
            problem = "expected \"path | Class Class ...\" or \"path | Class Class ... | resource path\"";
        else if (f.size() >= 2 && !f[1].empty())
            problem = ParseScriptedObject(f[0] + " | " + f[1], o);
        const std::string path = f[0];
        const size_t slash = path.find_last_of('/');
        const std::string parentPath = slash == std::string::npos ? std::string() : path.substr(0, slash);
        // A root may be listed by the resource manager, "resource Prefabs/Name".
        std::string resourcePath;
        if (problem.empty() && f.size() == 3)
        {
            if (f[2].compare(0, 9, "resource ") != 0 || Trim(f[2].substr(9)).empty())
                problem = "the third field is \"resource path\", got \"" + f[2] + "\"";
            else if (!parentPath.empty())
                problem = "only a prefab's root is listed as a resource";
            else
                resourcePath = Trim(f[2].substr(9));
        }
        if (problem.empty() && prefabObjects.count(path) != 0)
            problem = "a prefab object \"" + path + "\" is listed twice";
        if (problem.empty() && !parentPath.empty() && prefabObjects.count(parentPath) == 0)
            problem = "no prefab object \"" + parentPath + "\" listed before it";
        std::vector<MonoScript*> scripts;
        for (size_t c = 0; problem.empty() && c < o.classes.size(); ++c)
        {
            scripts.push_back(listedScript(o.classes[c].first, o.classes[c].second));
            if (scripts.back() == nullptr)
                problem = "no script class \"" + o.classes[c].second + "\" in namespace \"" +
                          o.classes[c].first + "\" of " + scriptAssembly;
        }
        if (!problem.empty())
        {
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(key).c_str(), problem.c_str());
            return 2;
        }
        const ObjectFileBuild prefabFile{"sharedassets0.assets", &sceneAssets};
        GameObject* gameObject = AddSampleGameObject(
            prefabFile, path.substr(slash == std::string::npos ? 0 : slash + 1),
            parentPath.empty() ? nullptr : prefabObjects[parentPath]->QueryComponent<Transform>());
        for (size_t c = 0; c < scripts.size(); ++c)
        {
            MonoBehaviour* component = AddSampleComponent<MonoBehaviour>(*gameObject, prefabFile);
            component->SetScript(PPtr<MonoScript>(scripts[c]));
            fieldOwners[key].components.emplace_back(o.classes[c].second, component);
        }
        fieldOwners[key].gameObject = gameObject;
        fieldOwners[key].file = prefabFile;
        prefabObjects[path] = gameObject;
        if (!resourcePath.empty())
        {
            if (resources == nullptr)
            {
                resources = MakeObjectAt<ResourceManager>(managersFile, kResourceManager + 1);
                managers.push_back({kResourceManager + 1, resources});
            }
            resources->AddResource(LowerAscii(resourcePath), PPtr<Object>(gameObject));
        }
        fieldOwners[key].objects = &prefabEntries;
    }
    for (const auto& [path, gameObject] : prefabObjects)
        prefabEntries.push_back({0, gameObject});

    struct ScriptedScene
    {
        std::string prefix;
        const char* file;
        std::vector<ObjectFileEntry>* objects;
    };
    std::vector<ScriptedScene> scriptedScenes = {{"scripted.", sceneFile, &sceneObjects},
                                                 {"scene2.scripted.", secondSceneFile, &secondScene}};
    for (int32_t k = 0; k < kLaterSceneCount; ++k)
        scriptedScenes.push_back(
            {Format("scene%d.scripted.", k + 3), laterSceneFiles[k].c_str(), &laterScenes[k]});
    for (const ScriptedScene& scene : scriptedScenes)
        for (int i = 1; i <= kScriptedObjectCount; ++i)
        {
            const std::string key = scene.prefix + std::to_string(i);
            const std::string text = Get(sample, key.c_str());
            if (text.empty())
                continue;
            ScriptedObject o;
            std::string problem = ParseScriptedObject(text, o);
            if (problem.empty() && scene.objects == &secondScene && secondScenePath.empty())
                problem = "the sample names no second scene (scene2)";
            for (int32_t k = 0; k < kLaterSceneCount; ++k)
                if (problem.empty() && scene.objects == &laterScenes[k] && laterScenePaths[k].empty())
                    problem = Format("the sample names no scene%d", k + 3);
            std::vector<MonoScript*> scripts;
            for (size_t c = 0; problem.empty() && c < o.classes.size(); ++c)
            {
                scripts.push_back(listedScript(o.classes[c].first, o.classes[c].second));
                if (scripts.back() == nullptr)
                    problem = "no script class \"" + o.classes[c].second + "\" in namespace \"" +
                              o.classes[c].first + "\" of " + scriptAssembly;
            }
            if (!problem.empty())
            {
                std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(key).c_str(), problem.c_str());
                return 2;
            }
            const ObjectFileBuild to{scene.file, scene.objects};
            GameObject* gameObject =
                AddSampleGameObject(to, o.name, nullptr, !Get(sample, (key + ".rect").c_str()).empty());
            for (size_t c = 0; c < scripts.size(); ++c)
            {
                MonoBehaviour* component = AddSampleComponent<MonoBehaviour>(*gameObject, to);
                component->SetScript(PPtr<MonoScript>(scripts[c]));
                fieldOwners[key].components.emplace_back(o.classes[c].second, component);
            }
            fieldOwners[key].objects = scene.objects;
            fieldOwners[key].gameObject = gameObject;
            fieldOwners[key].file = to;
        }

    // The user layers and tags the objects below may name.
    if (const int refused = WriteLayersAndTags(sample, *tags); refused != 0)
        return refused;

    // The animation clips, made before the lookup that names them; their object curves refer to the
    // first scene's objects and assets.
    std::map<std::string, AnimationClip*> clips;
    // "@Name" in the objects' lines: a game object of the owner's scene, or a prefab object by its path.
    auto lookupFor = [&](std::vector<ObjectFileEntry>* objects)
    {
        return [&, objects](const std::string& name) -> Object*
        {
            if (name.compare(0, 8, "builtin:") == 0)
            {
                // "builtin:Name#Class" picks the row of that class where several share the name.
                const size_t hash = name.find('#', 8);
                const std::string row = name.substr(8, hash == std::string::npos ? hash : hash - 8);
                const std::string klass = hash == std::string::npos ? std::string() : name.substr(hash + 1);
                for (const RecordEntry& entry : builtinResources)
                    if (row == entry.object->GetName() &&
                        (klass.empty() || klass == Object::GetClassName(entry.object)))
                        return entry.object;
                return nullptr;
            }
            if (name.compare(0, 8, "texture:") == 0)
            {
                auto texture = textures.find(name.substr(8));
                return texture != textures.end() ? texture->second : nullptr;
            }
            if (name.compare(0, 7, "sprite:") == 0)
            {
                auto sprite = sprites.find(name.substr(7));
                return sprite != sprites.end() ? sprite->second : nullptr;
            }
            if (name.compare(0, 9, "material:") == 0)
            {
                auto material = materials.find(name.substr(9));
                return material != materials.end() ? material->second : nullptr;
            }
            if (name.compare(0, 10, "audioclip:") == 0)
            {
                auto clip = audioClips.find(name.substr(10));
                return clip != audioClips.end() ? clip->second : nullptr;
            }
            if (name.compare(0, 5, "clip:") == 0)
            {
                auto clip = clips.find(name.substr(5));
                return clip != clips.end() ? clip->second : nullptr;
            }
            if (name.compare(0, 9, "resource:") == 0)
            {
                auto asset = textAssets.find(name.substr(9));
                return asset != textAssets.end() ? asset->second : nullptr;
            }
            if (name.compare(0, 10, "component:") == 0)
                return FindSampleComponent(*objects, name.substr(10));
            if (name.compare(0, 7, "prefab:") == 0 || objects == &prefabEntries)
            {
                auto prefab = prefabObjects.find(name.compare(0, 7, "prefab:") == 0 ? name.substr(7) : name);
                return prefab != prefabObjects.end() ? prefab->second : nullptr;
            }
            for (const ObjectFileEntry& entry : *objects)
                if (GameObject* gameObject = dynamic_instanceID_cast<GameObject>(entry.object);
                    gameObject != nullptr && name == gameObject->GetName())
                    return gameObject;
            return nullptr;
        };
    };

    // Clips stored in an older version's layout (path ID to version): the file then carries type trees.
    std::map<int64_t, int32_t> formerClips;
    if (const int refused = WriteClips(sample, sceneAssetFile, lookupFor(&sceneObjects), clips, formerClips);
        refused != 0)
        return refused;

    std::map<std::string, AnimatorController*> controllers;
    if (const int refused = WriteControllers(sample, sceneAssetFile, clips, listedScript, controllers);
        refused != 0)
        return refused;

    // The engine components of the scripted and prefab objects, through the writers the scene's own
    // objects use. Joints come last: they name the rigid body they connect to, which may be added here;
    // so do damaged links, written over the hierarchy the other lines made.
    bool physics3D = false, physics2D = false;
    // One material per sprite shader, shared by the sprite renderers that draw with it (so the sprites of
    // one atlas page batch); the tint is the renderer's.
    std::map<std::string, Material*> spriteMaterials;
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& entry : sample)
        {
            // Named references, not a structured binding: the lambdas below use value.
            const auto& componentKey = entry.first;
            const auto& value = entry.second;
            std::string objectKey, kind;
            if (!SplitComponentKey(componentKey, &objectKey, &kind) ||
                (kind == "joint" || kind == "damage") != (pass == 1))
                continue;
            std::string problem;
            auto owner = fieldOwners.find(objectKey);
            if (owner == fieldOwners.end() || owner->second.gameObject == nullptr)
                problem = "the sample has no scripted or prefab object " + objectKey;
            else
                problem = [&]() -> std::string
                {
                    GameObject& gameObject = *owner->second.gameObject;
                    const ObjectFileBuild& to = owner->second.file;
                    const std::vector<std::string> f = SplitFields(value, '|');
                    if (kind == "active")
                        return value == "true" || value == "false"
                                   ? std::string()
                                   : std::string("expected \"true\" or \"false\"");
                    if (kind == "pose")
                    {
                        float position[3], euler[3], scale[3];
                        if (f.size() != 3 || !ParseFloats(f[0], position, 3) ||
                            !ParseFloats(f[1], euler, 3) || !ParseFloats(f[2], scale, 3))
                            return "expected \"x y z | rx ry rz | sx sy sz\" (the rotation in degrees)";
                        SetSamplePose(*gameObject.QueryComponent<Transform>(),
                                      Vector3f(position[0], position[1], position[2]),
                                      EulerToQuaternion(Vector3f(euler[0], euler[1], euler[2]) * kDeg2Rad),
                                      Vector3f(scale[0], scale[1], scale[2]));
                        return std::string();
                    }
                    if (kind == "layer")
                    {
                        char* end = nullptr;
                        const long number = std::strtol(value.c_str(), &end, 10);
                        int32_t layer = tags->StringToLayer(value);
                        if (layer < 0 && end != value.c_str() && *end == 0 && number >= 0 &&
                            number < kLayerCount)
                            layer = (int32_t)number;
                        if (layer < 0)
                            return "no layer \"" + value + "\" (a built-in or \"layers\" name, or 0 to 31)";
                        gameObject.SetLayer((uint32_t)layer);
                        return std::string();
                    }
                    // "@Name": a game object of the object's scene (or prefab), with its transform.
                    // "@Name", or "@Name/Child/..." for an object below the first of that name (where
                    // several objects share a child's name).
                    auto namedObject = [&](const std::string& name, Transform** transform) -> GameObject*
                    {
                        const size_t slash = name.find('/');
                        Object* other = name.size() > 1 && name[0] == '@'
                                            ? lookupFor(owner->second.objects)(name.substr(1, slash - 1))
                                            : nullptr;
                        GameObject* found = dynamic_instanceID_cast<GameObject>(other);
                        for (size_t at = slash; found != nullptr && at != std::string::npos;)
                        {
                            const size_t next = name.find('/', at + 1);
                            const std::string child =
                                name.substr(at + 1, next == std::string::npos ? next : next - at - 1);
                            Transform* parent = found->QueryComponent<Transform>();
                            found = nullptr;
                            for (int32_t c = 0; parent != nullptr && c < parent->GetChildCount(); ++c)
                                if (child == parent->GetChild(c).GetGameObject().GetName())
                                {
                                    found = &parent->GetChild(c).GetGameObject();
                                    break;
                                }
                            at = next;
                        }
                        *transform = found != nullptr ? found->QueryComponent<Transform>() : nullptr;
                        return found;
                    };
                    // "parent = @Name": the object's transform under that game object of its scene (or
                    // prefab object of its prefab), its pose then local to it.
                    if (kind == "parent")
                    {
                        Transform* parent = nullptr;
                        GameObject* parentObject = namedObject(value, &parent);
                        Transform* self = gameObject.QueryComponent<Transform>();
                        if (parent == nullptr || parentObject == &gameObject)
                            return "\"" + value + "\" names no other game object of the object's scene";
                        for (Transform* up = parent; up != nullptr; up = up->GetParent())
                            if (up == self)
                                return "\"" + value + "\" is below the object itself";
                        if (self->GetParent() != nullptr)
                            return "the object has a parent already";
                        self->SetParentInternal(parent);
                        parent->GetChildrenInternal().push_back(DirectRef<Transform>(self));
                        return std::string();
                    }
                    // "damage = KIND [@Name]": a broken link written on purpose, for the fixtures of
                    // damaged scene files. father-unlisted: the object names the other as its father,
                    // which does not list it; child-elsewhere: the object lists the other's transform as
                    // a child that names another father; child-not-transform: the object lists the
                    // other game object as a child; child-twice: the object's father lists it twice;
                    // cycle: the object (the other's father) names the other as its father too;
                    // component-unlisted: the game object drops its last component from its list, the
                    // component still naming it.
                    if (kind == "damage")
                    {
                        const size_t space = value.find(' ');
                        const std::string damage = value.substr(0, space);
                        const std::string otherName =
                            space == std::string::npos ? std::string() : value.substr(space + 1);
                        Transform* otherTransform = nullptr;
                        GameObject* otherObject = namedObject(otherName, &otherTransform);
                        Transform* self = gameObject.QueryComponent<Transform>();
                        const bool needsOther = damage == "father-unlisted" || damage == "child-elsewhere" ||
                                                damage == "child-not-transform" || damage == "cycle";
                        if (needsOther && (otherTransform == nullptr || otherObject == &gameObject))
                            return "\"" + otherName + "\" names no other game object of the object's scene";
                        if (damage == "father-unlisted")
                            self->SetParentInternal(otherTransform);
                        else if (damage == "child-elsewhere")
                            self->GetChildrenInternal().push_back(DirectRef<Transform>(otherTransform));
                        else if (damage == "child-not-transform")
                            // The entry is written as the game object's reference; it reads as no transform.
                            self->GetChildrenInternal().push_back(DirectRef<Transform>(
                                reinterpret_cast<Transform*>(static_cast<Object*>(otherObject))));
                        else if (damage == "child-twice")
                        {
                            if (self->GetParent() == nullptr)
                                return "child-twice needs a parent";
                            self->GetParent()->GetChildrenInternal().push_back(DirectRef<Transform>(self));
                        }
                        else if (damage == "cycle")
                        {
                            if (otherTransform->GetParent() != self || self->GetParent() != nullptr)
                                return "cycle needs the other object as a child of a root object";
                            self->SetParentInternal(otherTransform);
                            otherTransform->GetChildrenInternal().push_back(DirectRef<Transform>(self));
                        }
                        else if (damage == "component-unlisted")
                        {
                            GameObject::Container& components = gameObject.GetComponentContainerInternal();
                            if (components.size() < 2)
                                return "component-unlisted needs a component besides the transform";
                            components.erase(components.end() - 1);
                        }
                        else
                            return "no damage \"" + damage + "\"";
                        s_DamagedHierarchy = true;
                        return std::string();
                    }
                    if (kind == "tag")
                    {
                        const int32_t tag = tags->StringToTag(value);
                        if (tag < 0)
                            return "no tag \"" + value + "\" (a built-in or \"tags\" name)";
                        gameObject.SetTag((uint32_t)tag);
                        return std::string();
                    }
                    if (kind == "renderer")
                    {
                        SampleObject o;
                        std::vector<std::string> f = SplitFields(value, '|');
                        std::string texture;
                        if (!f.empty() && f.back().compare(0, 8, "texture ") == 0)
                        {
                            texture = " | " + f.back();
                            f.pop_back();
                        }
                        if (f.size() != 3 && f.size() != 5)
                            return "expected \"mesh | shader | r g b a\" or \"mesh | shader | r g b a | "
                                   "sorting "
                                   "layer | order\", then \"texture name\" if wanted";
                        const std::string line = std::string(gameObject.GetName()) + " | " + f[0] + " | " +
                                                 f[1] + " | " + f[2] + " | 0 0 0 | 0 | 1 1 1 | " +
                                                 (f.size() == 5 ? f[3] + " | " + f[4] : std::string(" | 0")) +
                                                 texture;
                        const std::string parsed = ParseSampleObject(line, o);
                        return parsed.empty() ? addRenderer(gameObject, to, o) : parsed;
                    }
                    if (kind == "text")
                    {
                        TextObject o;
                        if (f.size() != 4)
                            return "expected \"text | character size | anchor | r g b a\"";
                        const std::string parsed = ParseTextObject(
                            "text | " + f[0] + " | 0 0 0 | " + f[1] + " | " + f[2] + " | " + f[3], o);
                        if (!parsed.empty())
                            return parsed;
                        addTextMesh(gameObject, to, o);
                        return std::string();
                    }
                    // A camera of its own beside the scene's root camera: "orthographic S" (the view's
                    // half height; perspective without it), "depth D" (cameras draw in rising depth),
                    // "clear N" (1 skybox, 2 colour, 3 depth, 4 nothing), "background r g b a" and
                    // "layers Name Name ..." (the layers it draws; all without it).
                    if (kind == "camera")
                    {
                        if (gameObject.QueryComponent<Camera>() != nullptr)
                            return "the object has a camera already";
                        Camera* camera = AddSampleComponent<Camera>(gameObject, to);
                        for (const std::string& field : f)
                        {
                            if (field.empty())
                                continue;
                            const auto [name, rest] = SplitOption(field);
                            float v[4];
                            if (name == "orthographic" && ParseFloats(rest, v, 1) && v[0] > 0)
                            {
                                camera->SetOrthographic(true);
                                camera->SetOrthographicSize(v[0]);
                            }
                            else if (name == "depth" && ParseFloats(rest, v, 1))
                                camera->SetDepth(v[0]);
                            else if (name == "clear" && ParseFloats(rest, v, 1) && v[0] >= 1 && v[0] <= 4)
                                camera->SetClearFlags((uint32_t)v[0]);
                            else if (name == "background" && ParseFloats(rest, v, 4))
                                camera->SetBackgroundColor(ColorRGBAf(v[0], v[1], v[2], v[3]));
                            else if (name == "layers" && !rest.empty())
                            {
                                uint32_t mask = 0;
                                if (std::string problem = ParseLayerMask(*tags, rest, &mask); !problem.empty())
                                    return problem;
                                camera->SetCullingMask(mask);
                            }
                            else
                                return "\"" + field +
                                       "\" is not one of \"orthographic S\" (above 0), \"depth D\", \"clear "
                                       "N\" "
                                       "(1 to 4), \"background r g b a\", \"layers Name ...\"";
                        }
                        return std::string();
                    }
                    // Canvas UI: "rect = ax ay | bx by | px py | w h | x y" (anchor minimum and maximum,
                    // pivot, size delta, anchored position; the object's transform is then a rect
                    // transform), "canvas = overlay|camera|world", then "order N", "override", "plane D",
                    // "bucket B" and, last, "camera @Name" (the camera a camera canvas stands before) if wanted, "canvasgroup = alpha" and "canvasrenderer = on".
                    if (kind == "rect")
                    {
                        auto* rect = dynamic_cast<UI::RectTransform*>(gameObject.QueryComponent<Transform>());
                        float v[5][2];
                        if (rect == nullptr || f.size() != 5)
                            return "expected \"ax ay | bx by | px py | w h | x y\"";
                        for (size_t i = 0; i < 5; ++i)
                            if (!ParseFloats(f[i], v[i], 2))
                                return "expected \"ax ay | bx by | px py | w h | x y\"";
                        rect->SetAnchorMin(Vector2f(v[0][0], v[0][1]));
                        rect->SetAnchorMax(Vector2f(v[1][0], v[1][1]));
                        rect->SetPivot(Vector2f(v[2][0], v[2][1]));
                        rect->SetSizeDelta(Vector2f(v[3][0], v[3][1]));
                        rect->SetAnchoredPosition(Vector2f(v[4][0], v[4][1]));
                        return std::string();
                    }
                    if (kind == "canvas" || kind == "canvasgroup" || kind == "canvasrenderer")
                    {
                        if (dynamic_cast<UI::RectTransform*>(gameObject.QueryComponent<Transform>()) == nullptr)
                            return "a canvas UI object needs a \"rect\" line";
                    }
                    if (kind == "canvas")
                    {
                        if (gameObject.QueryComponent<UI::Canvas>() != nullptr)
                            return "the object has a canvas already";
                        std::istringstream words(value);
                        std::string mode;
                        words >> mode;
                        const int32_t modes[] = {UI::kScreenOverlay, UI::kCameraScreen, UI::kWorld};
                        const char* const names[] = {"overlay", "camera", "world"};
                        const auto named = std::find(std::begin(names), std::end(names), mode);
                        if (named == std::end(names))
                            return "expected \"overlay\", \"camera\" or \"world\", then \"order N\", "
                                   "\"override\", \"plane D\", \"bucket B\"";
                        UI::Canvas* canvas = AddSampleComponent<UI::Canvas>(gameObject, to);
                        canvas->SetRenderModeInternal(modes[named - std::begin(names)]);
                        for (std::string option; words >> option;)
                        {
                            float number = 0.0f;
                            std::string cameraName;
                            if (option == "override")
                                canvas->SetOverrideSortingInternal(true);
                            else if (option == "camera" && std::getline(words >> std::ws, cameraName))
                            {
                                // The rest of the line: a camera's name may hold spaces.
                                Transform* cameraTransform = nullptr;
                                GameObject* cameraObject = namedObject(cameraName, &cameraTransform);
                                Camera* camera =
                                    cameraObject != nullptr ? cameraObject->QueryComponent<Camera>() : nullptr;
                                if (camera == nullptr)
                                    return "\"" + cameraName + "\" names no game object with a camera";
                                canvas->SetCameraInternal(camera);
                            }
                            else if ((option == "order" || option == "plane" || option == "bucket") &&
                                     (words >> number))
                            {
                                if (option == "order")
                                    canvas->SetSortingOrderInternal(static_cast<int16_t>(number));
                                else if (option == "plane")
                                    canvas->SetPlaneDistanceInternal(number);
                                else
                                    canvas->SetSortingBucketNormalizedSizeInternal(number);
                            }
                            else
                                return "\"" + option + "\" is not \"order N\", \"override\", \"plane D\", "
                                       "\"bucket B\" or \"camera @Name\"";
                        }
                        return std::string();
                    }
                    if (kind == "canvasgroup")
                    {
                        float alpha = 0.0f;
                        if (!ParseFloats(value, &alpha, 1))
                            return "expected the group's alpha";
                        AddSampleComponent<UI::CanvasGroup>(gameObject, to)->SetAlphaInternal(alpha);
                        return std::string();
                    }
                    if (kind == "canvasrenderer")
                    {
                        if (gameObject.QueryComponent<UI::CanvasRenderer>() != nullptr)
                            return "the object has a canvas renderer already";
                        AddSampleComponent<UI::CanvasRenderer>(gameObject, to);
                        return std::string();
                    }
                    // A light: "type spot|directional|point", "color r g b a", "intensity I" and "range R"
                    // (0 or more), "spotAngle A" (1 to 179), "renderMode N" (0 automatic, 1 important, 2
                    // not important), "shadows none|hard|soft", "layers Name ..." (the layers it lights;
                    // all without it), "halo on" and "flare NAME" (a lens flare of four elements along its
                    // axis, each the whole of texture NAME of "texture.N").
                    if (kind == "light")
                    {
                        if (gameObject.QueryComponent<Light>() != nullptr)
                            return "the object has a light already";
                        Light* light = AddSampleComponent<Light>(gameObject, to);
                        for (const std::string& field : f)
                        {
                            if (field.empty())
                                continue;
                            const auto [name, rest] = SplitOption(field);
                            const std::string word = Trim(rest);
                            float v[4];
                            if (name == "type" && (word == "spot" || word == "directional" || word == "point"))
                                light->SetType(word == "spot"          ? kLightSpot
                                               : word == "directional" ? kLightDirectional
                                                                       : kLightPoint);
                            else if (name == "color" && ParseFloats(rest, v, 4))
                                light->SetColor(ColorRGBAf(v[0], v[1], v[2], v[3]));
                            else if (name == "intensity" && ParseFloats(rest, v, 1) && v[0] >= 0)
                                light->SetIntensity(v[0]);
                            else if (name == "range" && ParseFloats(rest, v, 1) && v[0] >= 0)
                                light->SetRange(v[0]);
                            else if (name == "spotAngle" && ParseFloats(rest, v, 1) && v[0] >= 1 && v[0] <= 179)
                                light->SetSpotAngle(v[0]);
                            else if (name == "renderMode" && (word == "0" || word == "1" || word == "2"))
                                light->SetRenderMode(word[0] - '0');
                            else if (name == "shadows" && (word == "none" || word == "hard" || word == "soft"))
                                light->SetShadows(word == "none" ? 0 : word == "hard" ? 1 : 2);
                            else if (name == "layers" && !rest.empty())
                            {
                                uint32_t mask = 0;
                                if (std::string problem = ParseLayerMask(*tags, rest, &mask); !problem.empty())
                                    return problem;
                                light->SetCullingMask(mask);
                            }
                            else if (name == "halo" && word == "on")
                                light->SetDrawHalo(true);
                            else if (name == "flare" && textures.count(word) != 0)
                            {
                                Flare* flare = AddFileObject<Flare>(sceneAssetFile);
                                flare->SetName((gameObject.GetName() + std::string(" Flare")).c_str());
                                flare->SetTexture(textures[word]->GetInstanceID());
                                flare->SetTextureLayout(kFlareLayoutFirstGrid); // the whole texture
                                // position along the axis, size, colour
                                const float elements[4][6] = {{0.0f, 12.0f, 1.0f, 1.0f, 1.0f, 1.0f},
                                                              {0.45f, 3.0f, 0.4f, 0.8f, 1.0f, 1.0f},
                                                              {1.25f, 5.0f, 1.0f, 0.7f, 0.3f, 1.0f},
                                                              {1.7f, 2.0f, 0.5f, 1.0f, 0.6f, 1.0f}};
                                for (const auto& e : elements)
                                {
                                    FlareElement element;
                                    element.m_Position = e[0];
                                    element.m_Size = e[1];
                                    element.m_Color = ColorRGBAf(e[2], e[3], e[4], e[5]);
                                    flare->GetElements().push_back(element);
                                }
                                light->SetFlare(flare->GetInstanceID());
                            }
                            else
                                return "\"" + field +
                                       "\" is not one of \"type spot|directional|point\", \"color r g b a\", "
                                       "\"intensity I\", \"range R\" (0 or more), \"spotAngle A\" (1 to 179), "
                                       "\"renderMode N\" (0 to 2), \"shadows none|hard|soft\", \"layers Name ...\", "
                                       "\"halo on\", \"flare NAME\" (a texture.N name)";
                        }
                        return std::string();
                    }
                    // A projector at the object, looking along its z axis: "shader NAME" (a named shader of
                    // the bundle), "texture NAME" (of "texture.N", its "_ShadowTex"), "strength S" (0 to 1,
                    // the material colour's alpha), "size S" (an orthographic projector's half height;
                    // perspective without it), "fov F", "clip near far" and "ignore Name ..." (layers it
                    // does not project on).
                    if (kind == "projector")
                    {
                        if (gameObject.QueryComponent<Projector>() != nullptr)
                            return "the object has a projector already";
                        Projector* projector = AddSampleComponent<Projector>(gameObject, to);
                        std::string shader = "Projector-Blob", texture;
                        float strength = 1.0f;
                        for (const std::string& field : f)
                        {
                            if (field.empty())
                                continue;
                            const auto [name, rest] = SplitOption(field);
                            const std::string word = Trim(rest);
                            float v[2];
                            if (name == "shader" && findShader(word) != nullptr)
                                shader = word;
                            else if (name == "texture" && textures.count(word) != 0)
                                texture = word;
                            else if (name == "strength" && ParseFloats(rest, v, 1) && v[0] >= 0 && v[0] <= 1)
                                strength = v[0];
                            else if (name == "size" && ParseFloats(rest, v, 1) && v[0] > 0)
                            {
                                projector->SetOrthographic(true);
                                projector->SetOrthographicSize(v[0]);
                            }
                            else if (name == "fov" && ParseFloats(rest, v, 1) && v[0] > 0 && v[0] < 180)
                                projector->SetFieldOfView(v[0]);
                            else if (name == "clip" && ParseFloats(rest, v, 2) && v[0] > 0 && v[1] > v[0])
                            {
                                projector->SetNearClipPlane(v[0]);
                                projector->SetFarClipPlane(v[1]);
                            }
                            else if (name == "ignore" && !rest.empty())
                            {
                                uint32_t mask = 0;
                                if (std::string problem = ParseLayerMask(*tags, rest, &mask); !problem.empty())
                                    return problem;
                                projector->SetIgnoreLayers(mask);
                            }
                            else
                                return "\"" + field +
                                       "\" is not one of \"shader NAME\", \"texture NAME\" (a texture.N name), "
                                       "\"strength S\" (0 to 1), \"size S\" (above 0), \"fov F\", \"clip near far\", "
                                       "\"ignore Name ...\"";
                        }
                        const float colour[4] = {1, 1, 1, strength};
                        Material* material = makeMaterial(findShader(shader), colour, gameObject.GetName());
                        if (!texture.empty())
                            material->GetSavedProperties().m_TexEnvs[FastPropertyName("_ShadowTex")].texture =
                                textures[texture]->GetInstanceID();
                        projector->SetMaterial(material->GetInstanceID());
                        return std::string();
                    }
                    // A reflection probe at the object: "mode baked|realtime|custom" (realtime without it),
                    // "refresh everyframe|ondemand", "slicing all|face|none" (all faces in one step, one
                    // face per step, at once), "resolution N" (the face size), "box sx sy sz" (its box's
                    // full size), "offset x y z" (the box centre from the object), "importance N",
                    // "clip near far", "clear N" (1 skybox, 2 colour), "background r g b a" and
                    // "intensity I" and "hdr on|off" (a floating-point capture; on without it).
                    if (kind == "reflectionprobe")
                    {
                        if (gameObject.QueryComponent<ReflectionProbe>() != nullptr)
                            return "the object has a reflection probe already";
                        ReflectionProbe* probe = AddSampleComponent<ReflectionProbe>(gameObject, to);
                        probe->m_Mode = 1;
                        for (const std::string& field : f)
                        {
                            if (field.empty())
                                continue;
                            const auto [name, rest] = SplitOption(field);
                            const std::string word = Trim(rest);
                            float v[4];
                            if (name == "mode" && (word == "baked" || word == "realtime" || word == "custom"))
                                probe->m_Mode = word == "baked" ? 0 : word == "realtime" ? 1 : 2;
                            else if (name == "refresh" && (word == "everyframe" || word == "ondemand"))
                                probe->m_RefreshMode = word == "everyframe" ? 1 : 2;
                            else if (name == "slicing" && (word == "all" || word == "face" || word == "none"))
                                probe->m_TimeSlicingMode = word == "all" ? 0 : word == "face" ? 1 : 2;
                            else if (name == "resolution" && ParseFloats(rest, v, 1) && v[0] >= 1)
                                probe->m_Resolution = (int32_t)v[0];
                            else if (name == "box" && ParseFloats(rest, v, 3))
                                probe->m_BoxSize = Vector3f(v[0], v[1], v[2]);
                            else if (name == "offset" && ParseFloats(rest, v, 3))
                                probe->m_BoxOffset = Vector3f(v[0], v[1], v[2]);
                            else if (name == "importance" && ParseFloats(rest, v, 1))
                                probe->m_Importance = (int32_t)v[0];
                            else if (name == "clip" && ParseFloats(rest, v, 2) && v[0] > 0 && v[1] > v[0])
                            {
                                probe->m_NearClip = v[0];
                                probe->m_FarClip = v[1];
                            }
                            else if (name == "clear" && (word == "1" || word == "2"))
                                probe->m_ClearFlags = word[0] - '0';
                            else if (name == "background" && ParseFloats(rest, v, 4))
                                probe->m_BackgroundColor = ColorRGBAf(v[0], v[1], v[2], v[3]);
                            else if (name == "intensity" && ParseFloats(rest, v, 1) && v[0] >= 0)
                                probe->m_Intensity = v[0];
                            else if (name == "hdr" && (word == "on" || word == "off"))
                                probe->m_HDR = word == "on";
                            else
                                return "\"" + field +
                                       "\" is not one of \"hdr on|off\", \"mode baked|realtime|custom\", "
                                       "\"refresh "
                                       "everyframe|ondemand\", \"slicing all|face|none\", \"resolution N\", "
                                       "\"box sx sy sz\", \"offset x y z\", \"importance N\", \"clip near "
                                       "far\", "
                                       "\"clear 1|2\", \"background r g b a\", \"intensity I\"";
                        }
                        return std::string();
                    }
                    // A GUI texture, placed by the pose in viewport units (x and y; z orders them, the
                    // scale's x and y size them): "texture NAME" (of "texture.N"), "inset x y w h" (pixels),
                    // "borders l r t b" (texels left unstretched), "color r g b a" (0.5 shows the texture
                    // as it is). The camera draws it when "camera.guilayer" is 1.
                    if (kind == "guitexture")
                    {
                        if (gameObject.QueryComponent<GUITexture>() != nullptr)
                            return "the object has a GUI texture already";
                        GUITexture* element = AddSampleComponent<GUITexture>(gameObject, to);
                        for (const std::string& field : f)
                        {
                            if (field.empty())
                                continue;
                            const auto [name, rest] = SplitOption(field);
                            float v[4];
                            if (name == "texture" && textures.count(Trim(rest)) != 0)
                                element->SetTexture(textures[Trim(rest)]);
                            else if (name == "inset" && ParseFloats(rest, v, 4))
                                element->SetPixelInset(Rectf{v[0], v[1], v[2], v[3]});
                            else if (name == "borders" && ParseFloats(rest, v, 4) && v[0] >= 0 && v[1] >= 0 &&
                                     v[2] >= 0 && v[3] >= 0)
                                element->SetBorders((int32_t)v[0], (int32_t)v[1], (int32_t)v[2], (int32_t)v[3]);
                            else if (name == "color" && ParseFloats(rest, v, 4))
                                element->SetColor(ColorRGBAf(v[0], v[1], v[2], v[3]));
                            else
                                return "\"" + field +
                                       "\" is not one of \"texture NAME\" (a texture.N name), \"inset x y w h\", "
                                       "\"borders l r t b\" (0 or more), \"color r g b a\"";
                        }
                        return std::string();
                    }
                    // A skinned mesh renderer: "tube LENGTH RADIUS RINGS | shader | r g b a | bones @Base
                    // @Joint", then "quality 1|2|4" (bones per vertex) and "animator" if wanted. The tube
                    // (BuildSkinnedTube) lies in the object's space; the two bones are the named objects'
                    // transforms, at rest where the tube's base and middle are. With "animator" the
                    // renderer keeps no bone transforms: the mesh names its bones and root bone (the
                    // renderer's own object) by their path hashes below the nearest animator above, whose
                    // skeleton gives the bones.
                    if (kind == "skinned")
                    {
                        if (f.size() < 4 || f.size() > 6)
                            return "expected \"tube LENGTH RADIUS RINGS | shader | r g b a | bones @Base "
                                   "@Joint\", then \"quality 1|2|4\" and \"animator\" if wanted";
                        if (gameObject.QueryComponent<Renderer>() != nullptr)
                            return "the object has a renderer already";
                        const auto [shape, size] = SplitOption(f[0]);
                        float tube[3];
                        if (shape != "tube" || !ParseFloats(size, tube, 3) || tube[0] <= 0 || tube[1] <= 0 ||
                            tube[2] < 2 || tube[2] > 256)
                            return "\"" + f[0] +
                                   "\" is not \"tube LENGTH RADIUS RINGS\" (above 0, 2 to 256 rings)";
                        Shader* shader = findShader(f[1]);
                        if (shader == nullptr)
                            return "no shader named \"" + f[1] + "\"";
                        float colour[4];
                        if (!ParseFloats(f[2], colour, 4))
                            return "\"" + f[2] + "\" is not a colour \"r g b a\"";
                        const auto [bonesWord, boneNames] = SplitOption(f[3]);
                        std::vector<int32_t> bones;
                        std::istringstream names(boneNames);
                        for (std::string name; names >> name;)
                        {
                            Transform* bone = nullptr;
                            namedObject(name, &bone);
                            if (bone == nullptr)
                                return "\"" + name + "\" names no game object of the object's scene";
                            bones.push_back(bone->GetInstanceID());
                        }
                        if (bonesWord != "bones" || bones.size() != 2)
                            return "\"" + f[3] + "\" is not \"bones @Base @Joint\"";
                        int32_t quality = 0;
                        bool fromAnimator = false;
                        for (size_t k = 4; k < f.size(); ++k)
                        {
                            const auto [word, number] = SplitOption(f[k]);
                            if (word == "animator" && number.empty() && !fromAnimator)
                                fromAnimator = true;
                            else if (word == "quality" && (number == "1" || number == "2" || number == "4"))
                                quality = std::stoi(number);
                            else
                                return "\"" + f[k] + "\" is not \"quality 1|2|4\" or \"animator\"";
                        }
                        // Path hashes below the nearest animator at or above the renderer's object.
                        std::vector<uint32_t> boneHashes;
                        uint32_t rootHash = 0;
                        if (fromAnimator)
                        {
                            Transform* animatorRoot = nullptr;
                            for (Transform* t = gameObject.GetTransform(); t != nullptr && animatorRoot == nullptr;
                                 t = t->GetParent())
                                if (t->GetGameObject().QueryComponent<Animator>() != nullptr)
                                    animatorRoot = t;
                            if (animatorRoot == nullptr)
                                return "\"animator\" needs an animator on the object or above it";
                            auto pathHash = [&](Transform* t, uint32_t& out)
                            {
                                std::vector<std::string> names;
                                for (; t != nullptr && t != animatorRoot; t = t->GetParent())
                                    names.push_back(t->GetGameObject().GetName());
                                if (t == nullptr)
                                    return false;
                                uint32_t reg = kEmptyPathRegister;
                                for (auto name = names.rbegin(); name != names.rend(); ++name)
                                    reg = AppendPathHash(reg, name->c_str());
                                out = ~reg;
                                return true;
                            };
                            if (!pathHash(gameObject.GetTransform(), rootHash))
                                return "the renderer's object is not below its animator";
                            for (int32_t id : bones)
                            {
                                uint32_t hash = 0;
                                if (!pathHash(dynamic_cast<Transform*>(Object::IDToPointer(id)), hash))
                                    return "a bone is not below the renderer's animator";
                                boneHashes.push_back(hash);
                            }
                        }
                        Mesh* mesh = AddFileObject<Mesh>(sceneAssetFile);
                        BuildSkinnedTube(*mesh, tube[0], tube[1], (int32_t)tube[2]);
                        if (fromAnimator)
                        {
                            mesh->m_BoneNameHashes.assign(boneHashes.data(), boneHashes.data() + boneHashes.size());
                            mesh->m_RootBoneNameHash = rootHash;
                        }
                        auto* renderer = AddSampleComponent<SkinnedMeshRenderer>(gameObject, to);
                        renderer->SetMaterialCount(1);
                        Material* material = makeMaterial(shader, colour, gameObject.GetName());
                        renderer->SetMaterial(material->GetInstanceID(), 0);
                        renderer->SetMesh(mesh->GetInstanceID());
                        if (!fromAnimator)
                            renderer->SetBones(bones);
                        renderer->SetQuality(quality);
                        // Bounds that hold the tube bent either way about its middle.
                        const float reach = 0.5f * tube[0] + tube[1];
                        renderer->SetStoredAABB(
                            AABB(Vector3f(0.0f, 0.5f * tube[0], 0.0f), Vector3f(reach, reach, reach)));
                        return std::string();
                    }
                    // A sprite renderer: "NAME" (a "sprite.N" name: its rectangle of its texture, pivot in
                    // the middle), then "color r g b a" (the tint), "layer NAME" (a sorting layer),
                    // "order N", "flip x|y|xy" and "shader NAME" (UI-Default without it). The sprite's
                    // mesh is its rectangle as a quad, made for the first renderer that draws it.
                    if (kind == "sprite")
                    {
                        if (gameObject.QueryComponent<Renderer>() != nullptr)
                            return "the object has a renderer already";
                        if (f.empty() || sprites.count(Trim(f[0])) == 0)
                            return "expected \"NAME\" (a \"sprite.N\" name) first";
                        Sprite* sprite = sprites[Trim(f[0])];
                        float colour[4] = {1, 1, 1, 1};
                        std::string shaderName = "UI-Default";
                        uint32_t layerID = 0;
                        int32_t order = 0;
                        bool flipX = false, flipY = false;
                        for (size_t k = 1; k < f.size(); ++k)
                        {
                            const auto [name, rest] = SplitOption(f[k]);
                            const std::string word = Trim(rest);
                            float v[4];
                            bool known = false;
                            if (name == "color" && ParseFloats(rest, v, 4))
                            {
                                std::copy(v, v + 4, colour);
                                known = true;
                            }
                            else if (name == "shader" && findShader(word) != nullptr)
                            {
                                shaderName = word;
                                known = true;
                            }
                            else if (name == "order" && ParseFloats(rest, v, 1) && v[0] == std::floor(v[0]) &&
                                     std::fabs(v[0]) <= 32767)
                            {
                                order = int32_t(v[0]);
                                known = true;
                            }
                            else if (name == "flip" && (word == "x" || word == "y" || word == "xy"))
                            {
                                flipX = word != "y";
                                flipY = word != "x";
                                known = true;
                            }
                            else if (name == "layer")
                                for (const SortingLayerEntry& layer : tags->GetSortingLayers())
                                    if (layer.name == word)
                                    {
                                        layerID = layer.uniqueID;
                                        known = true;
                                    }
                            if (!known)
                                return "\"" + f[k] +
                                       "\" is not one of \"color r g b a\", \"layer NAME\" (a sorting layer), "
                                       "\"order N\", \"flip x|y|xy\", \"shader NAME\"";
                        }
                        SharedSpriteRenderData& data = sprite->GetRenderData().UnshareData();
                        Texture2D* page = sprite->GetRenderData().texture.Dereference();
                        if (data.vertices.empty() && page != nullptr)
                        {
                            // The rectangle in units about its middle, each corner's UV its texel place.
                            const UI::Rectf& r = sprite->m_Rect;
                            const float ppu = sprite->m_PixelsToUnits;
                            const float w = float(page->GetDataWidth()), h = float(page->GetDataHeight());
                            for (int corner = 0; corner < 4; ++corner)
                            {
                                const float px = r.x + ((corner == 1 || corner == 2) ? r.width : 0.0f);
                                const float py = r.y + (corner >= 2 ? r.height : 0.0f);
                                data.vertices.push_back(SpriteVertex{
                                    Vector3f((px - r.x - 0.5f * r.width) / ppu, (py - r.y - 0.5f * r.height) / ppu, 0),
                                    Vector2f(px / w, py / h)});
                            }
                            for (uint16_t index : {0, 1, 2, 0, 2, 3})
                                data.indices.push_back(index);
                            // The load makes the UVs again from the positions (texel = position x pixels per
                            // unit + the rectangle's middle): the same values.
                            sprite->GetRenderData().uvTransform =
                                Vector4f(ppu, r.x + 0.5f * r.width, ppu, r.y + 0.5f * r.height);
                        }
                        auto* renderer = AddSampleComponent<SpriteRenderer>(gameObject, to);
                        renderer->SetMaterialCount(1);
                        Material*& material = spriteMaterials[shaderName];
                        if (material == nullptr)
                        {
                            const float white[4] = {1, 1, 1, 1};
                            material = makeMaterial(findShader(shaderName), white, "Sprites " + shaderName);
                        }
                        renderer->SetMaterial(material->GetInstanceID(), 0);
                        renderer->SetSprite(sprite->GetInstanceID());
                        renderer->SetColor(ColorRGBAf(colour[0], colour[1], colour[2], colour[3]));
                        renderer->SetSortingLayerID(int32_t(layerID));
                        renderer->SetSortingOrder(order);
                        renderer->SetFlipX(flipX);
                        renderer->SetFlipY(flipY);
                        return std::string();
                    }
                    // A wind zone: "directional" (along the object's forward axis everywhere) or "spherical
                    // R" (outward within radius R), then "main M" (its strength, 1 without it) and "pulse
                    // MAGNITUDE FREQUENCY".
                    if (kind == "windzone")
                    {
                        if (gameObject.QueryComponent<WindZone>() != nullptr)
                            return "the object has a wind zone already";
                        if (f.empty())
                            return "expected \"directional\" or \"spherical R\"";
                        WindZone* zone = AddSampleComponent<WindZone>(gameObject, to);
                        const auto [mode, radius] = SplitOption(f[0]);
                        float v[2];
                        if (mode == "directional" && Trim(radius).empty())
                            zone->SetMode(WindZone::kDirectional);
                        else if (mode == "spherical" && ParseFloats(radius, v, 1) && v[0] > 0)
                        {
                            zone->SetMode(WindZone::kSpherical);
                            zone->SetRadius(v[0]);
                        }
                        else
                            return "\"" + f[0] + "\" is not \"directional\" or \"spherical R\" (above 0)";
                        for (size_t k = 1; k < f.size(); ++k)
                        {
                            const auto [name, rest] = SplitOption(f[k]);
                            if (name == "main" && ParseFloats(rest, v, 1) && std::isfinite(v[0]))
                                zone->SetWindMain(v[0]);
                            else if (name == "pulse" && ParseFloats(rest, v, 2) && v[0] >= 0 && v[1] >= 0)
                            {
                                zone->SetWindPulseMagnitude(v[0]);
                                zone->SetWindPulseFrequency(v[1]);
                            }
                            else
                                return "\"" + f[k] + "\" is not \"main M\" or \"pulse MAGNITUDE FREQUENCY\"";
                        }
                        return std::string();
                    }
                    // A line renderer whose points the object's scripts set: "shader | r g b a" (its
                    // material, in the colour), then "width W" (at both ends; 0.1 without it) and "world"
                    // (points in world space; the object's own space without it).
                    if (kind == "line")
                    {
                        if (gameObject.QueryComponent<LineRenderer>() != nullptr)
                            return "the object has a line renderer already";
                        float colour[4] = {};
                        if (f.size() < 2 || findShader(Trim(f[0])) == nullptr || !ParseFloats(f[1], colour, 4) ||
                            !std::isfinite(colour[0] + colour[1] + colour[2] + colour[3]))
                            return "expected \"shader | r g b a\" (a known shader), then \"width W\" and "
                                   "\"world\" if wanted";
                        LineRenderer* line = AddSampleComponent<LineRenderer>(gameObject, to);
                        float width = 0.1f;
                        bool world = false;
                        for (size_t k = 2; k < f.size(); ++k)
                        {
                            const auto [name, rest] = SplitOption(f[k]);
                            float v[1];
                            if (name == "width" && ParseFloats(rest, v, 1) && v[0] > 0 && std::isfinite(v[0]))
                                width = v[0];
                            else if (name == "world" && Trim(rest).empty())
                                world = true;
                            else
                                return "\"" + f[k] + "\" is not \"width W\" (above 0) or \"world\"";
                        }
                        line->SetWidth(width, width);
                        line->SetUseWorldSpace(world);
                        line->SetColors(ColorRGBAf(colour[0], colour[1], colour[2], colour[3]),
                                        ColorRGBAf(colour[0], colour[1], colour[2], colour[3]));
                        setParticleMaterial(*line, Trim(f[0]), colour, "");
                        return std::string();
                    }
                    // A legacy animation component playing clips of "clip.N" (SampleClips.h).
                    if (kind == "animation")
                    {
                        if (gameObject.QueryComponent<Animation>() != nullptr)
                            return "the object has an animation already";
                        return BuildSampleAnimation(value, clips, *AddSampleComponent<Animation>(gameObject, to));
                    }
                    // An animator playing a controller of "controller.N" (SampleClips.h).
                    if (kind == "animator")
                    {
                        if (gameObject.QueryComponent<Animator>() != nullptr)
                            return "the object has an animator already";
                        return BuildSampleAnimator(value, controllers, avatars,
                                                   *AddSampleComponent<Animator>(gameObject, to));
                    }
                    // "particles.renderer = SHADER | field | ...": the particle system's renderer, drawing
                    // with a material of that shader, and these fields: "mode billboard|stretch|horizontal|
                    // vertical|mesh MESH" (a built-in mesh), "sort distance|oldest|youngest", "sheet X Y"
                    // (the system's texture-sheet animation over tiles X x Y, whole sheet), "texture NAME"
                    // (of "texture.N"), "colour r g b a" (the material's, 1 1 1 1 without it), "max S" and
                    // "min S" (the drawn size limits as fractions of the view width), "length L" and
                    // "speed V" (a streak's length per size and per unit of speed).
                    // With a legacy emitter on the object, "particles.renderer = SHADER | field | ..." adds
                    // its renderer instead, with these fields: "mode billboard|forward|sorted|stretch|
                    // horizontal|vertical", "tiles X Y" (UV animation over X x Y tiles), "cycles C" (passes
                    // through the tiles in one life), "texture NAME", "colour r g b a", "max S" (largest
                    // size as a fraction of the view width), "length L", "speed V" and "camera C" (share of
                    // the camera's velocity taken off before stretching).
                    if (kind == "particles.renderer" && gameObject.QueryComponent<ParticleEmitter>() != nullptr)
                    {
                        if (gameObject.QueryComponent<ParticleRenderer>() != nullptr)
                            return "the legacy emitter has a renderer already";
                        if (f.empty() || findShader(Trim(f[0])) == nullptr)
                            return "no shader named \"" + (f.empty() ? std::string() : Trim(f[0])) + "\"";
                        float colour[4] = {1, 1, 1, 1};
                        std::string texture;
                        ParticleRenderer* renderer = AddSampleComponent<ParticleRenderer>(gameObject, to);
                        for (size_t k = 1; k < f.size(); ++k)
                        {
                            const std::string field = Trim(f[k]);
                            const auto [name, rest] = SplitOption(field);
                            float v[4] = {};
                            static const char* const kModes[] = {"billboard",  "forward",    "sorted",
                                                                 "stretch",    "horizontal", "vertical"};
                            const auto modeIndex = std::find(std::begin(kModes), std::end(kModes), rest);
                            if (name == "mode" && modeIndex != std::end(kModes))
                                renderer->renderMode = int32_t(modeIndex - std::begin(kModes));
                            else if (name == "tiles" && ParseFloats(rest, v, 2) && v[0] >= 1 && v[1] >= 1 &&
                                     v[0] <= 1024 && v[1] <= 1024)
                            {
                                renderer->uvAnimation.xTile = int32_t(v[0]);
                                renderer->uvAnimation.yTile = int32_t(v[1]);
                            }
                            else if (name == "cycles" && ParseFloats(rest, v, 1) && v[0] >= 0 && v[0] <= 1e6f)
                                renderer->uvAnimation.cycles = v[0];
                            else if (name == "texture" && textures.count(rest) != 0)
                                texture = rest;
                            else if (name == "colour" && ParseFloats(rest, v, 4))
                                std::copy(v, v + 4, colour);
                            else if (name == "max" && ParseFloats(rest, v, 1) && v[0] >= 0 && std::isfinite(v[0]))
                                renderer->maxParticleSize = v[0];
                            else if (name == "length" && ParseFloats(rest, v, 1) && std::isfinite(v[0]))
                                renderer->lengthScale = v[0];
                            else if (name == "speed" && ParseFloats(rest, v, 1) && std::isfinite(v[0]))
                                renderer->velocityScale = v[0];
                            else if (name == "camera" && ParseFloats(rest, v, 1) && std::isfinite(v[0]))
                                renderer->cameraVelocityScale = v[0];
                            else
                                return "\"" + field +
                                       "\" is not one of \"mode billboard|forward|sorted|stretch|horizontal|"
                                       "vertical\", \"tiles X Y\", \"cycles C\", \"texture NAME\" (of "
                                       "\"texture.N\"), \"colour r g b a\", \"max S\", \"length L\", \"speed "
                                       "V\", \"camera C\"";
                        }
                        renderer->CheckConsistency();
                        setParticleMaterial(*renderer, Trim(f[0]), colour, texture);
                        return std::string();
                    }
                    if (kind == "particles.renderer")
                    {
                        ParticleSystem* system = gameObject.QueryComponent<ParticleSystem>();
                        if (system == nullptr)
                            return "the object has no particle system (its \"particles\" line comes first)";
                        if (gameObject.QueryComponent<ParticleSystemRenderer>() != nullptr)
                            return "the particle system has a renderer already";
                        if (f.empty() || findShader(Trim(f[0])) == nullptr)
                            return "no shader named \"" + (f.empty() ? std::string() : Trim(f[0])) + "\"";
                        float colour[4] = {1, 1, 1, 1};
                        std::string texture;
                        ParticleSystemRenderer* renderer = AddSampleComponent<ParticleSystemRenderer>(gameObject, to);
                        ParticleRendererSettings& settings = renderer->GetSettings();
                        for (size_t k = 1; k < f.size(); ++k)
                        {
                            const std::string field = Trim(f[k]);
                            const auto [name, rest] = SplitOption(field);
                            const auto mode = SplitOption(rest);
                            float v[4] = {};
                            static const char* const kModes[] = {"billboard", "stretch", "horizontal", "vertical"};
                            static const char* const kSorts[] = {"distance", "oldest", "youngest"};
                            const auto modeIndex = std::find(std::begin(kModes), std::end(kModes), rest);
                            const auto sortIndex = std::find(std::begin(kSorts), std::end(kSorts), rest);
                            if (name == "mode" && modeIndex != std::end(kModes))
                                settings.renderMode = uint16_t(modeIndex - std::begin(kModes));
                            else if (name == "mode" && mode.first == "mesh" &&
                                     BuiltinResourceInstanceID(mode.second) != 0)
                            {
                                settings.renderMode = kParticleRenderMesh;
                                renderer->SetMesh(0, BuiltinResourceInstanceID(mode.second));
                            }
                            else if (name == "sort" && sortIndex != std::end(kSorts))
                                settings.sortMode = uint16_t(1 + (sortIndex - std::begin(kSorts)));
                            else if (name == "sheet" && ParseFloats(rest, v, 2) && v[0] >= 1 && v[1] >= 1 &&
                                     v[0] <= 1024 && v[1] <= 1024)
                            {
                                UVModule& uv = system->GetModules().uvModule;
                                uv.enabled = true;
                                uv.tilesX = int32_t(v[0]);
                                uv.tilesY = int32_t(v[1]);
                                uv.CheckConsistency();
                            }
                            else if (name == "texture" && textures.count(rest) != 0)
                                texture = rest;
                            else if (name == "colour" && ParseFloats(rest, v, 4))
                                std::copy(v, v + 4, colour);
                            else if ((name == "max" || name == "min") && ParseFloats(rest, v, 1) && v[0] >= 0)
                                (name == "max" ? settings.maxParticleSize : settings.minParticleSize) = v[0];
                            else if (name == "length" && ParseFloats(rest, v, 1) && std::isfinite(v[0]))
                                settings.lengthScale = v[0];
                            else if (name == "speed" && ParseFloats(rest, v, 1) && std::isfinite(v[0]))
                                settings.velocityScale = v[0];
                            else
                                return "\"" + field +
                                       "\" is not one of \"mode billboard|stretch|horizontal|vertical|mesh "
                                       "MESH\", \"sort distance|oldest|youngest\", \"sheet X Y\", \"texture "
                                       "NAME\" (of \"texture.N\"), \"colour r g b a\", \"max S\", \"min S\", "
                                       "\"length L\", \"speed V\"";
                        }
                        renderer->CheckConsistency();
                        setParticleMaterial(*renderer, Trim(f[0]), colour, texture);
                        return std::string();
                    }
                    // "particles = system | field | ...": a particle system with the engine's settings
                    // but not looping (the effect pools recycle a system once it stops playing), and
                    // these fields: "duration D", "loop yes|no", "rate R" (per second), "burst T MIN MAX"
                    // (up to four), "lifetime A [B]", "speed A [B]", "size A [B]" (a constant, or a
                    // random pick between A and B), "colour r g b a" (0 to 1), "shape sphere|hemisphere
                    // R", "shape cone ANGLE R", "gravity G" (the gravity modifier), "seed S" (a fixed
                    // seed instead of a new one at every start), "idle" (not playing on awake: a
                    // sub-emitter), "plane @Name" (a collision plane), "bounce B" and "loss L" (of the
                    // plane collisions), "world 3d|2d" (collisions with the colliders of that physics
                    // world instead), "quality high|medium|low" (of the world collisions: medium and low
                    // share the quality level's particle raycast budget, low casts every fifth frame),
                    // "messages" (collision messages), "birth|collision|death @Name" (a
                    // sub-emitter, a particle system made before), "trigger @Name" (a collider the
                    // trigger module tests) and "trigger inside|outside|enter|exit ignore|kill|callback".
                    if (kind == "particles" && !f.empty() && Trim(f[0]) == "legacy")
                    {
                        if (gameObject.QueryComponent<ParticleEmitter>() != nullptr)
                            return "the object has a legacy particle emitter already";
                        EllipsoidParticleEmitter* emitter = AddSampleComponent<EllipsoidParticleEmitter>(gameObject, to);
                        ParticleAnimator* animator = AddSampleComponent<ParticleAnimator>(gameObject, to);
                        return BuildLegacyParticles(f, *emitter, *animator);
                    }
                    if (kind == "particles")
                    {
                        if (f.empty() || Trim(f[0]) != "system")
                            return "expected \"system\" or \"legacy\"";
                        if (gameObject.QueryComponent<ParticleSystem>() != nullptr)
                            return "the object has a particle system already";
                        ParticleSystem* system = AddSampleComponent<ParticleSystem>(gameObject, to);
                        system->SetLooping(false);
                        ParticleSystemModules& m = system->GetModules();
                        Transform* otherTransform = nullptr;
                        for (size_t k = 1; k < f.size(); ++k)
                        {
                            const std::string field = Trim(f[k]);
                            const auto [name, rest] = SplitOption(field);
                            float v[4] = {};
                            const auto range = [&](MinMaxCurve& curve, float lowest)
                            {
                                if (ParseFloats(rest, v, 1) && std::isfinite(v[0]) && v[0] >= lowest)
                                    v[1] = v[0];
                                else if (!(ParseFloats(rest, v, 2) && std::isfinite(v[0]) &&
                                           std::isfinite(v[1]) && v[0] >= lowest && v[1] >= v[0]))
                                    return false;
                                SetMinMaxConstants(curve, v[0], v[1]);
                                return true;
                            };
                            const auto shape = SplitOption(rest);
                            if (name == "duration" && ParseFloats(rest, v, 1) && v[0] > 0)
                                m.settings.lengthInSec = v[0];
                            else if (name == "loop" && (rest == "yes" || rest == "no"))
                                m.settings.looping = rest == "yes";
                            else if (name == "rate" && ParseFloats(rest, v, 1) && v[0] >= 0)
                                SetMinMaxConstants(m.emissionModule.rate, v[0], v[0]);
                            else if (name == "burst" && ParseFloats(rest, v, 3) && v[0] >= 0 && v[1] >= 0 &&
                                     v[2] >= v[1] && v[2] < 1e6f &&
                                     m.emissionModule.m_BurstCount < EmissionModule::kMaxBursts)
                            {
                                const int32_t i = m.emissionModule.m_BurstCount++;
                                m.emissionModule.time[i] = v[0];
                                m.emissionModule.cnt[i] = int32_t(v[1]);
                                m.emissionModule.cntmax[i] = int32_t(v[2]);
                            }
                            else if (name == "lifetime" && range(m.initialModule.startLifetime, 0.05f))
                                continue;
                            else if (name == "speed" && range(m.initialModule.startSpeed, -100000.0f))
                                continue;
                            else if (name == "size" && range(m.initialModule.startSize, 0.0f))
                                continue;
                            else if (name == "colour" && ParseFloats(rest, v, 4) &&
                                     std::all_of(v, v + 4, [](float c) { return c >= 0 && c <= 1; }))
                            {
                                m.initialModule.startColor.minMaxState = kGradientOneColor;
                                m.initialModule.startColor.maxColor =
                                    ColorRGBA32::FromColorRGBA(ColorRGBAf(v[0], v[1], v[2], v[3]));
                            }
                            else if (name == "shape" &&
                                     (shape.first == "sphere" || shape.first == "hemisphere") &&
                                     ParseFloats(shape.second, v, 1) && v[0] >= 0)
                            {
                                m.shapeModule.enabled = true;
                                m.shapeModule.type =
                                    shape.first == "sphere" ? kShapeSphereVolume : kShapeHemisphereVolume;
                                m.shapeModule.radius = v[0];
                            }
                            else if (name == "shape" && shape.first == "cone" &&
                                     ParseFloats(shape.second, v, 2) && v[0] >= 0 && v[0] <= 90 && v[1] >= 0)
                            {
                                m.shapeModule.enabled = true;
                                m.shapeModule.type = kShapeConeBase;
                                m.shapeModule.angle = v[0];
                                m.shapeModule.radius = v[1];
                            }
                            else if (name == "gravity" && ParseFloats(rest, v, 1) && std::isfinite(v[0]))
                                m.initialModule.gravityModifier = v[0];
                            else if (name == "idle" && rest.empty())
                                m.settings.playOnAwake = false;
                            else if (name == "plane" && namedObject(rest, &otherTransform) != nullptr &&
                                     std::find(std::begin(m.collisionModule.planes),
                                               std::end(m.collisionModule.planes),
                                               PPtr<Transform>()) != std::end(m.collisionModule.planes))
                            {
                                m.collisionModule.enabled = true;
                                m.collisionModule.type = kCollisionPlanes;
                                *std::find(std::begin(m.collisionModule.planes), std::end(m.collisionModule.planes),
                                           PPtr<Transform>()) = otherTransform;
                            }
                            else if ((name == "bounce" || name == "loss") && ParseFloats(rest, v, 1) &&
                                     v[0] >= 0 && v[0] <= (name == "bounce" ? 2.0f : 1.0f))
                            {
                                MinMaxCurve& curve = name == "bounce" ? m.collisionModule.m_Bounce
                                                                      : m.collisionModule.m_EnergyLossOnCollision;
                                SetMinMaxConstants(curve, v[0], v[0]);
                            }
                            else if (name == "messages" && rest.empty())
                                m.collisionModule.collisionMessages = true;
                            else if (name == "world" && (rest == "3d" || rest == "2d"))
                            {
                                m.collisionModule.enabled = true;
                                m.collisionModule.type = kCollisionWorld;
                                m.collisionModule.collisionMode = rest == "3d" ? kCollision3D : kCollision2D;
                            }
                            else if (name == "quality" && (rest == "high" || rest == "medium" || rest == "low"))
                                m.collisionModule.quality = rest == "high"     ? kCollisionQualityHigh
                                                            : rest == "medium" ? kCollisionQualityMedium
                                                                               : kCollisionQualityLow;
                            else if ((name == "birth" || name == "collision" || name == "death") &&
                                     namedObject(rest, &otherTransform) != nullptr &&
                                     otherTransform->GetGameObject().QueryComponent<ParticleSystem>() != nullptr &&
                                     &otherTransform->GetGameObject() != &gameObject)
                            {
                                SubModule& sub = m.subModule;
                                PPtr<ParticleSystem>* slots[2] = {&sub.subEmitterBirth, &sub.subEmitterBirth1};
                                if (name == "collision")
                                    slots[0] = &sub.subEmitterCollision, slots[1] = &sub.subEmitterCollision1;
                                else if (name == "death")
                                    slots[0] = &sub.subEmitterDeath, slots[1] = &sub.subEmitterDeath1;
                                PPtr<ParticleSystem>* slot = slots[0]->GetInstanceID() == 0 ? slots[0] : slots[1];
                                if (slot->GetInstanceID() != 0)
                                    return "\"" + field + "\": both " + name + " sub-emitters are taken";
                                sub.enabled = true;
                                *slot = otherTransform->GetGameObject().QueryComponent<ParticleSystem>();
                            }
                            else if (name == "trigger" && !rest.empty() && rest[0] == '@' &&
                                     namedObject(rest, &otherTransform) != nullptr &&
                                     otherTransform->GetGameObject().QueryComponent<Collider>() != nullptr)
                            {
                                TriggerModule& trigger = m.triggerModule;
                                auto free = std::find(std::begin(trigger.collisionShapes),
                                                      std::end(trigger.collisionShapes), PPtr<Torvo::Component>());
                                if (free == std::end(trigger.collisionShapes))
                                    return "\"" + field + "\": six trigger colliders are taken";
                                trigger.enabled = true;
                                *free = otherTransform->GetGameObject().QueryComponent<Collider>();
                            }
                            else if (name == "trigger" && (shape.first == "inside" || shape.first == "outside" ||
                                                           shape.first == "enter" || shape.first == "exit") &&
                                     (shape.second == "ignore" || shape.second == "kill" ||
                                      shape.second == "callback"))
                            {
                                TriggerModule& trigger = m.triggerModule;
                                int32_t& action = shape.first == "inside"    ? trigger.inside
                                                  : shape.first == "outside" ? trigger.outside
                                                  : shape.first == "enter"   ? trigger.enter
                                                                             : trigger.exit;
                                action = shape.second == "ignore" ? kTriggerIgnore
                                         : shape.second == "kill" ? kTriggerKill
                                                                  : kTriggerCallback;
                            }
                            else if (name == "seed" && ParseFloats(rest, v, 1) && v[0] >= 0 &&
                                     v[0] < 4294967296.0f && v[0] == std::floor(v[0]))
                            {
                                m.settings.autoRandomSeed = false;
                                m.settings.randomSeed = uint32_t(v[0]);
                            }
                            else
                                return "\"" + field +
                                       "\" is not one of \"duration D\", \"loop yes|no\", \"rate R\", "
                                       "\"burst T MIN MAX\" (up to four), \"lifetime A [B]\", \"speed A "
                                       "[B]\", "
                                       "\"size A [B]\", \"colour r g b a\", \"shape sphere|hemisphere R\", "
                                       "\"shape cone ANGLE R\", \"gravity G\", \"seed S\", \"idle\", "
                                       "\"plane @Name\" (up to six), \"bounce B\" (0 to 2), \"loss L\" (0 to "
                                       "1), \"world 3d|2d\", \"quality high|medium|low\", \"messages\", "
                                       "\"birth|collision|death @Name\" (a particle system "
                                       "made before, two of each), \"trigger @Name\" (a collider, up to six), "
                                       "\"trigger inside|outside|enter|exit ignore|kill|callback\"";
                        }
                        m.settings.Validate();
                        m.ValidateModules();
                        return std::string();
                    }
                    // An audio source: "clip name" (an "audioclip.N" name), "output Mixer/Group" (a group of
                    // an "audiomixer.N"), "volume V" (0 to 1), "pitch P"
                    // (-3 to 3), "priority N" (0 to 256), "spatialBlend B" (0 to 1), "minDistance D" (0 or
                    // more), "maxDistance D" (above the minimum), "rolloff logarithmic|linear|custom",
                    // "loop", "mute", "noPlayOnAwake".
                    if (kind == "audiosource")
                    {
                        if (gameObject.QueryComponent<AudioSource>() != nullptr)
                            return "the object has an audio source already";
                        AudioSource* source = AddSampleComponent<AudioSource>(gameObject, to);
                        const char* const kRolloffModes[] = {"logarithmic", "linear", "custom"};
                        for (const std::string& field : f)
                        {
                            if (field.empty())
                                continue;
                            const auto [name, rest] = SplitOption(field);
                            float number = 0;
                            const bool isNumber = ParseFloats(rest, &number, 1) && std::isfinite(number);
                            const auto* mode =
                                std::find(std::begin(kRolloffModes), std::end(kRolloffModes), rest);
                            if (name == "clip" && audioClips.count(rest) != 0)
                                source->m_audioClip = audioClips[rest];
                            else if (name == "output" && mixerGroups.count(rest) != 0)
                                source->OutputAudioMixerGroup = mixerGroups[rest];
                            else if (name == "volume" && isNumber && number >= 0 && number <= 1)
                                source->m_Volume = number;
                            else if (name == "pitch" && isNumber && number >= -3 && number <= 3)
                                source->m_Pitch = number;
                            else if (name == "priority" && isNumber && number >= 0 && number <= 256 &&
                                     number == std::floor(number))
                                source->Priority = (int32_t)number;
                            else if (name == "spatialBlend" && isNumber && number >= 0 && number <= 1)
                                source->SetSpatialBlend(number);
                            else if (name == "minDistance" && isNumber && number >= 0)
                                source->MinDistance = number;
                            else if (name == "maxDistance" && isNumber && number > 0)
                                source->MaxDistance = number;
                            else if (name == "rolloff" && mode != std::end(kRolloffModes))
                                source->rolloffMode = (int32_t)(mode - std::begin(kRolloffModes));
                            else if (name == "loop" && rest.empty())
                                source->Loop = true;
                            else if (name == "mute" && rest.empty())
                                source->Mute = true;
                            else if (name == "noPlayOnAwake" && rest.empty())
                                source->m_PlayOnAwake = false;
                            else
                                return "\"" + field +
                                       "\" is not one of \"clip name\" (an audio clip), \"volume V\", "
                                       "\"spatialBlend B\" (0 to 1), \"pitch P\" (-3 to 3), \"priority N\" "
                                       "(0 to 256), \"minDistance D\", \"maxDistance D\", \"rolloff "
                                       "logarithmic|linear|custom\", \"output Mixer/Group\" (a group of an "
                                       "audio mixer), "
                                       "\"loop\", \"mute\", \"noPlayOnAwake\"";
                        }
                        if (source->MaxDistance < source->MinDistance + 0.000001f)
                            return "the maximum distance is not above the minimum distance";
                        return std::string();
                    }
                    // The audio listener: "enabled" or "disabled" (a listener that starts switched off).
                    if (kind == "audiolistener")
                    {
                        if (gameObject.QueryComponent<AudioListener>() != nullptr)
                            return "the object has an audio listener already";
                        if (value != "enabled" && value != "disabled")
                            return "expected \"enabled\" or \"disabled\"";
                        AddSampleComponent<AudioListener>(gameObject, to)
                            ->SetEnabledInternal(value == "enabled");
                        return std::string();
                    }
                    // An effect filter on the object's sound (a source's, or the listener's for every
                    // source): "KIND | field value | ...", the fields named as the script side names
                    // them. "lowpass": "cutoffFrequency HZ", "lowpassResonanceQ Q"; "highpass":
                    // "cutoffFrequency HZ", "highpassResonanceQ Q"; "echo": "delay MS", "decayRatio R",
                    // "dryMix M", "wetMix M"; "distortion": "distortionLevel L"; "chorus": "dryMix M",
                    // "wetMix1 M" to "wetMix3 M", "delay MS", "rate R", "depth D"; "reverb":
                    // "reverbPreset N" (0 to 27, 27 the user's own values) and the user values "dryLevel",
                    // "room", "roomHF", "roomRolloff", "decayTime", "decayHFRatio", "reflectionsLevel",
                    // "reflectionsDelay", "reverbLevel", "reverbDelay", "diffusion", "density",
                    // "hfReference", "roomLF", "lfReference". Values outside a filter's ranges are clamped
                    // as its consistency check clamps stored data. A sound runs through its filters in the
                    // reverse order of their lines.
                    if (kind == "audiofilter")
                    {
                        const std::string type = f.empty() ? std::string() : f[0];
                        AudioFilter* filter = nullptr;
                        std::vector<std::pair<const char*, float*>> fields;
                        if (type == "lowpass")
                        {
                            auto* lowPass = AddSampleComponent<AudioLowPassFilter>(gameObject, to);
                            filter = lowPass;
                            fields = {{"lowpassResonanceQ", &lowPass->m_LowpassResonanceQ}};
                        }
                        else if (type == "highpass")
                        {
                            auto* highPass = AddSampleComponent<AudioHighPassFilter>(gameObject, to);
                            filter = highPass;
                            fields = {{"cutoffFrequency", &highPass->m_CutoffFrequency},
                                      {"highpassResonanceQ", &highPass->m_HighpassResonanceQ}};
                        }
                        else if (type == "echo")
                        {
                            auto* echo = AddSampleComponent<AudioEchoFilter>(gameObject, to);
                            filter = echo;
                            fields = {{"decayRatio", &echo->m_DecayRatio},
                                      {"dryMix", &echo->m_DryMix},
                                      {"wetMix", &echo->m_WetMix}};
                        }
                        else if (type == "distortion")
                        {
                            auto* distortion = AddSampleComponent<AudioDistortionFilter>(gameObject, to);
                            filter = distortion;
                            fields = {{"distortionLevel", &distortion->m_DistortionLevel}};
                        }
                        else if (type == "chorus")
                        {
                            auto* chorus = AddSampleComponent<AudioChorusFilter>(gameObject, to);
                            filter = chorus;
                            fields = {{"dryMix", &chorus->m_DryMix},   {"wetMix1", &chorus->m_WetMix1},
                                      {"wetMix2", &chorus->m_WetMix2}, {"wetMix3", &chorus->m_WetMix3},
                                      {"delay", &chorus->m_Delay},     {"rate", &chorus->m_Rate},
                                      {"depth", &chorus->m_Depth}};
                        }
                        else if (type == "reverb")
                        {
                            auto* reverb = AddSampleComponent<AudioReverbFilter>(gameObject, to);
                            filter = reverb;
                            fields = {{"dryLevel", &reverb->m_DryLevel},
                                      {"room", &reverb->m_Room},
                                      {"roomHF", &reverb->m_RoomHF},
                                      {"roomRolloff", &reverb->m_RoomRolloff},
                                      {"decayTime", &reverb->m_DecayTime},
                                      {"decayHFRatio", &reverb->m_DecayHFRatio},
                                      {"reflectionsLevel", &reverb->m_ReflectionsLevel},
                                      {"reflectionsDelay", &reverb->m_ReflectionsDelay},
                                      {"reverbLevel", &reverb->m_ReverbLevel},
                                      {"reverbDelay", &reverb->m_ReverbDelay},
                                      {"diffusion", &reverb->m_Diffusion},
                                      {"density", &reverb->m_Density},
                                      {"hfReference", &reverb->m_HFReference},
                                      {"roomLF", &reverb->m_RoomLF},
                                      {"lfReference", &reverb->m_LFReference}};
                        }
                        else
                            return "expected \"lowpass|highpass|echo|distortion|chorus|reverb | field "
                                   "value | ...\"";
                        for (size_t k = 1; k < f.size(); ++k)
                        {
                            if (f[k].empty())
                                continue;
                            const auto [name, rest] = SplitOption(f[k]);
                            float number = 0;
                            if (!ParseFloats(rest, &number, 1) || !std::isfinite(number))
                                return "\"" + f[k] + "\": expected a field and a number";
                            auto field = std::find_if(fields.begin(), fields.end(),
                                                      [&](const auto& e) { return name == e.first; });
                            if (field != fields.end())
                                *field->second = number;
                            else if (type == "lowpass" && name == "cutoffFrequency")
                                static_cast<AudioLowPassFilter*>(filter)->SetCutoffFrequency(number);
                            else if (type == "echo" && name == "delay")
                                static_cast<AudioEchoFilter*>(filter)->m_Delay =
                                    AudioEchoFilter::DelayFromScript(number);
                            else if (type == "reverb" && name == "reverbPreset" && number >= 0 &&
                                     number <= AudioReverbFilter::kUserPreset && number == std::floor(number))
                                static_cast<AudioReverbFilter*>(filter)->m_ReverbPreset = int32_t(number);
                            else
                                return "\"" + f[k] + "\" is not a field of the " + type + " filter";
                        }
                        filter->CheckConsistency();
                        return std::string();
                    }
                    if (kind == "rigidbody")
                    {
                        Rigidbody* body = AddSampleComponent<Rigidbody>(gameObject, to);
                        physics3D = true;
                        for (const std::string& field : f)
                        {
                            if (field.empty())
                                continue;
                            const auto [name, rest] = SplitOption(field);
                            float number = 0;
                            const bool isNumber = ParseFloats(rest, &number, 1);
                            if (name == "mass" && isNumber && number > 0)
                                body->SetMass(number);
                            else if (name == "drag" && isNumber && number >= 0)
                                body->SetDrag(number);
                            else if (name == "angularDrag" && isNumber && number >= 0)
                                body->SetAngularDrag(number);
                            else if (name == "constraints" && ParseConstraints(rest) >= 0)
                                body->SetConstraints(ParseConstraints(rest));
                            else if (name == "kinematic" && rest.empty())
                                body->SetIsKinematic(true);
                            else if (name == "noGravity" && rest.empty())
                                body->SetUseGravity(false);
                            else
                                return "\"" + field +
                                       "\" is not one of \"mass M\" (above 0), \"drag D\", \"angularDrag D\" "
                                       "(0 or "
                                       "more), \"constraints ...\" (the flags, or positionX ... rotationZ), "
                                       "\"kinematic\", \"noGravity\"";
                        }
                        return std::string();
                    }
                    if (kind == "collider")
                    {
                        const std::string shape = f.empty() ? std::string() : f[0];
                        // The optional last words: "trigger", "material name" (a 3D collider's physic
                        // material), and "convex" for a mesh.
                        size_t fixed = f.size();
                        bool trigger = false, convex = false;
                        PhysicMaterial* physicMaterial = nullptr;
                        for (; fixed > 1; --fixed)
                        {
                            const std::string& word = f[fixed - 1];
                            if (word == "trigger" || (word == "convex" && shape == "mesh"))
                            {
                                trigger = trigger || word == "trigger";
                                convex = convex || word == "convex";
                                continue;
                            }
                            const auto [option, name] = SplitOption(word);
                            if (option != "material" || name.empty())
                                break;
                            auto known = physicMaterials.find(name);
                            if (known == physicMaterials.end() || shape == "box2d" || shape == "circle2d")
                                return "no physic material \"" + name +
                                       "\" for this collider (a \"physicmaterial.N\" name, on a 3D collider)";
                            physicMaterial = known->second;
                        }
                        float centre[3] = {0, 0, 0}, size[3] = {1, 1, 1};
                        if (shape == "box" || shape == "sphere")
                        {
                            const bool box = shape == "box";
                            if (fixed != 3 || !ParseFloats(f[1], centre, 3) ||
                                !ParseFloats(f[2], size, box ? 3 : 1) || size[0] <= 0 ||
                                (box && (size[1] <= 0 || size[2] <= 0)))
                                return box ? "expected \"box | cx cy cz | sx sy sz\" (sizes above 0)"
                                           : "expected \"sphere | cx cy cz | radius\" (above 0)";
                            physics3D = true;
                            Collider* collider = nullptr;
                            if (box)
                            {
                                auto* c = AddSampleComponent<BoxCollider>(gameObject, to);
                                c->m_Center = Vector3f(centre[0], centre[1], centre[2]);
                                c->m_Size = Vector3f(size[0], size[1], size[2]);
                                collider = c;
                            }
                            else
                            {
                                auto* c = AddSampleComponent<SphereCollider>(gameObject, to);
                                c->SetCenter(Vector3f(centre[0], centre[1], centre[2]));
                                c->SetRadius(size[0]);
                                collider = c;
                            }
                            collider->SetIsTrigger(trigger);
                            if (physicMaterial != nullptr)
                                collider->SetMaterial(PPtr<PhysicMaterial>(physicMaterial));
                            return std::string();
                        }
                        if (shape == "mesh")
                        {
                            const int32_t mesh =
                                fixed == 2 && f[1] != "none" ? BuiltinResourceInstanceID(f[1]) : 0;
                            if (fixed != 2 || (mesh == 0 && f[1] != "none"))
                                return "expected \"mesh | built-in mesh\" or \"mesh | none\", then "
                                       "\"convex\" or "
                                       "\"trigger\" if wanted";
                            physics3D = true;
                            auto* c = AddSampleComponent<MeshCollider>(gameObject, to);
                            c->SetSharedMesh(PPtr<Mesh>::FromInstanceID(mesh));
                            c->SetConvex(convex);
                            c->SetIsTrigger(trigger);
                            if (physicMaterial != nullptr)
                                c->SetMaterial(PPtr<PhysicMaterial>(physicMaterial));
                            return std::string();
                        }
                        if (shape == "box2d" || shape == "circle2d")
                        {
                            const bool box = shape == "box2d";
                            if (fixed != 3 || !ParseFloats(f[1], centre, 2) ||
                                !ParseFloats(f[2], size, box ? 2 : 1) || size[0] <= 0 ||
                                (box && size[1] <= 0))
                                return box ? "expected \"box2d | ox oy | sx sy\" (sizes above 0)"
                                           : "expected \"circle2d | ox oy | radius\" (above 0)";
                            physics2D = true;
                            Collider2D* collider = nullptr;
                            if (box)
                            {
                                auto* c = AddSampleComponent<BoxCollider2D>(gameObject, to);
                                c->SetSize(Vector2f(size[0], size[1]));
                                collider = c;
                            }
                            else
                            {
                                auto* c = AddSampleComponent<CircleCollider2D>(gameObject, to);
                                c->SetRadius(size[0]);
                                collider = c;
                            }
                            collider->SetOffset(Vector2f(centre[0], centre[1]));
                            collider->SetIsTrigger(trigger);
                            return std::string();
                        }
                        return "the first field is box, sphere, mesh, box2d or circle2d, got \"" + shape +
                               "\"";
                    }
                    // A joint: "fixed | @Other" or "hinge | @Other", "@Other" a game object with a rigid body
                    // ("none" for the world), then "anchor x y z", "axis x y z", "breakForce F", "breakTorque
                    // T".
                    if (f.size() < 2 || (f[0] != "fixed" && f[0] != "hinge"))
                        return "expected \"fixed | @Other\" or \"hinge | @Other\" (or none), then \"anchor x "
                               "y z\", "
                               "\"axis x y z\", \"breakForce F\", \"breakTorque T\" if wanted";
                    if (gameObject.QueryComponent<Rigidbody>() == nullptr)
                        return "a joint needs a rigidbody on its own object";
                    Rigidbody* connected = nullptr;
                    if (f[1] != "none")
                    {
                        Object* other = f[1].size() > 1 && f[1][0] == '@'
                                            ? lookupFor(owner->second.objects)(f[1].substr(1))
                                            : nullptr;
                        GameObject* otherObject = dynamic_instanceID_cast<GameObject>(other);
                        connected =
                            otherObject != nullptr ? otherObject->QueryComponent<Rigidbody>() : nullptr;
                        if (connected == nullptr || otherObject == &gameObject)
                            return "\"" + f[1] + "\" names no other game object with a rigidbody";
                    }
                    Torvo::Joint* joint = f[0] == "fixed"
                                              ? static_cast<Torvo::Joint*>(
                                                    AddSampleComponent<Torvo::FixedJoint>(gameObject, to))
                                              : AddSampleComponent<Torvo::HingeJoint>(gameObject, to);
                    if (connected != nullptr)
                        joint->SetConnectedBody(connected->GetInstanceID());
                    for (size_t i = 2; i < f.size(); ++i)
                    {
                        const auto [name, rest] = SplitOption(f[i]);
                        float v[3];
                        if (name == "anchor" && ParseFloats(rest, v, 3))
                            joint->SetAnchor(Vector3f(v[0], v[1], v[2]));
                        else if (name == "axis" && ParseFloats(rest, v, 3) &&
                                 (v[0] != 0 || v[1] != 0 || v[2] != 0))
                            joint->SetAxis(Vector3f(v[0], v[1], v[2]));
                        else if (name == "breakForce" && ParseFloats(rest, v, 1) && v[0] > 0)
                            joint->SetBreakForce(v[0]);
                        else if (name == "breakTorque" && ParseFloats(rest, v, 1) && v[0] > 0)
                            joint->SetBreakTorque(v[0]);
                        else
                            return "\"" + f[i] +
                                   "\" is not one of \"anchor x y z\", \"axis x y z\" (not 0 0 0), "
                                   "\"breakForce F\", \"breakTorque T\" (above 0)";
                    }
                    return std::string();
                }();
            if (!problem.empty())
            {
                std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(componentKey).c_str(),
                             problem.c_str());
                return 2;
            }
        }
    // Active as stored, now that their components are there (unless the object's "active" key says false).
    for (const auto& [key, owner] : fieldOwners)
        if (owner.gameObject != nullptr)
            owner.gameObject->SetSelfActiveInternal(Get(sample, (key + ".active").c_str()) != "false");
    // The physics managers the components need.
    if (physics3D)
        managers.push_back(
            {kPhysicsManager + 1, MakeObjectAt<PhysicsManager>(managersFile, kPhysicsManager + 1)});
    if (physics2D)
        managers.push_back(
            {kPhysics2DSettings + 1, MakeObjectAt<Physics2DSettings>(managersFile, kPhysics2DSettings + 1)});

    // The stored fields the sample sets, once every object they may refer to exists. "@Name" names a game
    // object of the same scene (or its component of the field's class), "@resource:path" a text asset.
    for (const auto& [fieldKey, value] : sample)
    {
        std::string objectKey, className, fieldName;
        if (SplitComponentKey(fieldKey, nullptr, nullptr) ||
            !SplitFieldKey(fieldKey, &objectKey, &className, &fieldName))
            continue;
        std::string problem;
        auto owner = fieldOwners.find(objectKey);
        MonoBehaviour* component = nullptr;
        if (owner == fieldOwners.end())
            problem = "the sample has no scripted object " + objectKey;
        else
        {
            for (const auto& [name, candidate] : owner->second.components)
                if (className.empty() || name == className)
                    component = candidate;
            if (component == nullptr)
                problem = objectKey + " has no script component " + className;
        }
        if (problem.empty())
        {
            auto lookup = lookupFor(owner->second.objects);
            problem = SetSampleFieldValue(*component, fieldName, value, lookup);
        }
        if (!problem.empty())
        {
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(fieldKey).c_str(), problem.c_str());
            return 2;
        }
    }

    if (!omittedManager.empty())
    {
        const size_t before = managers.size();
        std::erase_if(managers, [&](const ObjectFileEntry& entry)
                      { return omittedManager == Object::ClassIdToName(entry.object->GetClassID()); });
        if (managers.size() == before)
        {
            std::fprintf(stderr, "torvo_databuilder: no manager %s to leave out\n", omittedManager.c_str());
            return 2;
        }
        std::printf("  %s left out of %s\n", omittedManager.c_str(), managersFile);
    }

    if (!swappedManagers.empty())
    {
        const size_t comma = swappedManagers.find(',');
        const std::string first = swappedManagers.substr(0, comma);
        const std::string second = comma == std::string::npos ? "" : swappedManagers.substr(comma + 1);
        auto find = [&](const std::string& name)
        {
            return std::find_if(managers.begin(), managers.end(),
                                [&](const ObjectFileEntry& entry)
                                { return name == Object::ClassIdToName(entry.object->GetClassID()); });
        };
        auto a = find(first), b = find(second);
        if (a == managers.end() || b == managers.end() || a == b)
        {
            std::fprintf(stderr, "torvo_databuilder: swap.managers expects two managers \"A,B\", got %s\n",
                         swappedManagers.c_str());
            return 2;
        }
        std::swap(a->pathID, b->pathID);
        std::printf("  %s and %s swapped in %s\n", first.c_str(), second.c_str(), managersFile);
    }

    return WriteBundle({sample, bundle, data, managersFile, managers, scriptAssets, shaderAssets, formerClips,
                        sceneAssets, sceneLayout, sceneFile, sceneObjects, secondSceneFile, secondScene,
                        laterSceneFiles, laterScenes, resourcesFile, resourceAssets, sceneResource,
                        builtinResources});
}
