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
//     components of the scripted and prefab objects (ObjectComponents.cpp, which hands each kind to
//     RendererComponents.cpp, CameraComponents.cpp, CanvasComponents.cpp, ParticleComponents.cpp,
//     AudioComponents.cpp and PhysicsComponents.cpp), their activation, the physics managers, the stored
//     fields; then WriteBundle.
// The rest of main() stays in this file because its later stages share what it holds as locals: the
// lookups of "@Name" (over the scenes, the prefabs, clips, textures, sprites, materials, audio clips and
// text assets), the writers of rendered objects and text meshes, and the field owners; the engine
// components' stage reaches them through ObjectComponentSources.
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
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/animation/animator/AnimatorController.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/mixer/AudioMixerGroup.h"
#include "engine/camera/CameraClasses.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/Flare.h"
#include "engine/camera/QualitySettings.h"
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
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/MeshEditing.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectFileWriter.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PreloadData.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/player/assetbundles/AssetBundleFileSystem.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/player/ResourceManager.h"
#include "engine/player/RuntimeInitializeOnLoadManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/bindings/CoreBindings.h"
#include "engine/interfaces/BuiltinResourceManager.h"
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
#include "engine/text/TextMesh.h"
#include "engine/text/TextMeshGenerator.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Image.h"
#include "engine/textures/Sprite.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "engine/objects/DataDigests.h"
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
#include "tools/databuilder/ObjectComponents.h"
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
    // Last, the digest list of every file written into Data (the player compares each file it opens).
    if (written)
        if (const std::string failed = WriteDataDigestList(out.data); !failed.empty())
        {
            s_WriteFailure = failed;
            written = false;
        }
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
    std::vector<std::pair<std::string, Sprite*>> resourceSprites; // (resource path, sprite)
    if (const int refused = WriteSprites(sample, sceneAssetFile, textures, sprites, resourceSprites); refused != 0)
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
        const int32_t mesh = o.mesh == "none" ? 0 : BuiltinResourceInstanceID(o.mesh);
        // A renderer of a shared "material.N" row: the row gives its shader, colour and texture.
        if (!o.material.empty())
        {
            const auto shared = materials.find(o.material);
            if (shared == materials.end())
                return "no material \"" + o.material + "\" (a \"material.N\" name)";
            if (mesh == 0 && o.mesh != "none")
                return "no built-in mesh \"" + o.mesh + "\"";
            MeshFilter* filter = AddSampleComponent<MeshFilter>(gameObject, to);
            if (mesh != 0)
                filter->SetSharedMesh(mesh);
            MeshRenderer* renderer = AddSampleComponent<MeshRenderer>(gameObject, to);
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(shared->second->GetInstanceID(), 0);
            return std::string();
        }
        Shader* shader = findShader(o.shader);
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
    // The sprites listed under resource paths, as the scene's assets hold them.
    for (const auto& [path, sprite] : resourceSprites)
    {
        if (resources == nullptr)
        {
            resources = MakeObjectAt<ResourceManager>(managersFile, kResourceManager + 1);
            managers.push_back({kResourceManager + 1, resources});
        }
        resources->AddResource(LowerAscii(path), PPtr<Object>(sprite));
    }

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
    // The numbers order the prefab objects, their paths give the hierarchy: a child listed under a lower
    // number than its parent is made right after its parent (a parent listed nowhere is refused below).
    {
        std::vector<std::string> paths;
        std::map<std::string, size_t> listedAt;
        for (const auto& [key, index] : pendingPrefabs)
        {
            paths.push_back(Trim(SplitFields(Get(sample, key.c_str()), '|')[0]));
            listedAt.emplace(paths.back(), paths.size() - 1);
        }
        std::vector<std::pair<std::string, int>> ordered;
        std::multimap<std::string, size_t> waiting; // parent path -> the children listed before it
        std::function<void(size_t)> emit = [&](size_t i)
        {
            ordered.push_back(pendingPrefabs[i]);
            std::vector<size_t> children;
            for (auto [it, end] = waiting.equal_range(paths[i]); it != end; ++it)
                children.push_back(it->second);
            waiting.erase(paths[i]);
            for (size_t child : children)
                emit(child);
        };
        for (size_t i = 0; i < pendingPrefabs.size(); ++i)
        {
            const size_t slash = paths[i].find_last_of('/');
            const std::string parent = slash == std::string::npos ? std::string() : paths[i].substr(0, slash);
            const auto listed = listedAt.find(parent);
            if (!parent.empty() && listed != listedAt.end() && listed->second > i)
                waiting.emplace(parent, i);
            else
                emit(i);
        }
        pendingPrefabs = std::move(ordered);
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

    // The engine components of the scripted and prefab objects (ObjectComponents.cpp); the physics
    // managers follow them.
    bool physics3D = false, physics2D = false;
    const ObjectComponentSources componentSources{sample, sceneAssetFile, tags, textures, sprites,
                                                  physicMaterials, audioClips, mixerGroups, avatars, clips,
                                                  controllers, fieldOwners, findShader, makeMaterial,
                                                  setParticleMaterial, addRenderer, addTextMesh, lookupFor};
    if (const int refused = WriteObjectComponents(componentSources, physics3D, physics2D, s_DamagedHierarchy);
        refused != 0)
        return refused;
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
