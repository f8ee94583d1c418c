// A game component calls the landed bodies through their slots and logs each answer; the log is
// compared with the text stored here, and the random words with an independent xorshift. Among them: a
// bundle the engine's writers made, loaded, an asset by name and the unload; and an additive, then a
// single scene load of level files through the scene manager's bodies, with the component's own object
// kept by DontDestroyOnLoad.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/camera/Camera.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/meshes/Renderer.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectFileWriter.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/player/ResourceManager.h"
#include "engine/interfaces/RuntimeSceneManager.h"
#include "engine/player/assetbundles/AssetBundleLoadOperation.h"
#include "engine/player/bindings/tests/BindingsTestClasses.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/player/bindings/tests/ReferenceXorshift.h"
#include "engine/player/preload/PreloadManager.h"
#include "engine/player/preload/PreloadSceneServices.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/TextAsset.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"

namespace landed_bodies_tests
{
namespace TE = TorvoEngine;

// Several lines pin rounding rules. 24 lies 8 away from both 16 and 32, and the tie goes up to 32.
// As a half float, 1 + 2^-11 lies midway between two values and goes to the even one, 3c00; 65504
// is the largest finite half, 7bff; 2^-25 is half of the smallest subnormal and goes to 0000. The
// text has one line per log message in the order logged, so a new report line must be added here
// at the same place.
const char kStoredLog[] = R"(random state 0000002a b93c8a93 49105700 f3015301
random value 0.000857710955
random value 0.417754471
random value 0.676343381
random value 0.424701154
random value 0.292351037
random range int (10, 3) 10
euler to quaternion 0.06407 0.09116 0.14357 0.98335
quaternion to euler 0.10000 0.20000 0.30000
Look rotation viewing vector is zero
look rotation of zero 0.0 0.0 0.0 1.0
closest power of two of 24: 32
perlin noise at (2, 3) 0.465273
perlin noise at (0.5, 1.25) 0.625125, at (-0.5, -1.25) 0.625125
layer of Water 4
curve keys after a NaN time 2, first at 1.0
pre-wrap mode 1 reads back 8
add key at an existing time -1
evaluate at 1.5 2.0000
get key -1 on a cleaned curve: IndexOutOfRangeException: GetKey
half of 1 + 2^-11 3c00, of 65504 7bff, of 2^-25 0000
resource Data\Notes found
resources under ui 2
text asset text "hi"
text asset bytes 68690021
bundle request checks 5 read back 5
bundle loaded: logbundle
bundle asset Assets\Notes.txt: "from the bundle"
bundle asset assets/missing.txt: none
bundle unloaded; its asset's text: NullReferenceException: 
bundle after unload: NullReferenceException: 
)";

::Object* Native(const void* wrapper)
{
    // The wrapper stores the pointer to its native object, and this reads it back. The const has
    // to be cast away because the scripting handle is not a const type.
    return Scripting::GetCachedPtrFromScriptingWrapper(
        reinterpret_cast<ScriptingObjectPtr>(const_cast<void*>(wrapper)));
}

// Formats one number with a printf format; a result longer than 63 characters would be cut. The
// random lines use %.9g, and nine significant digits are enough to tell any two floats apart.
std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

TEST(LandedBodies, AGameComponentsLogOfEveryAnswerEqualsTheStoredText)
{
    rt::Frame frame;
    ResourceManager* resources = GetResourceManagerPtr();
    ASSERT_NE(resources, nullptr);
    // Instance ids are kept instead of pointers. During cleanup each id is looked up again, so an
    // object that has already gone is skipped rather than destroyed twice.
    std::vector<int32_t> made;
    // The paths are chosen for the lookup rules. The log finds "data/notes" under Data\Notes, so
    // case and slash direction do not matter, and it counts 2 resources under ui: "UI/panel"
    // belongs there, while "uix/thing" only shares its first letters.
    for (const char* path : {"data/notes", "ui/button", "UI/panel", "uix/thing"})
    {
        TextAsset* asset = CreateObjectOfClass<TextAsset>();
        asset->SetScript(path);
        resources->AddResource(path, PPtr<Object>(asset));
        made.push_back(asset->GetInstanceID());
    }
    TextAsset* text = CreateObjectOfClass<TextAsset>();
    // Listed byte by byte, so there is no closing zero and sizeof gives 4. The zero in the middle
    // separates the two readings in the log: as text it ends at "hi", as bytes it is 68690021.
    static const char kBytes[] = {'h', 'i', '\0', '!'};
    text->SetScriptBytes(kBytes, sizeof(kBytes));
    made.push_back(text->GetInstanceID());
    // The report methods take no objects as arguments; the component finds its inputs in static
    // members, which must be set before it runs.
    bindtest::Reporter::s_text =
        reinterpret_cast<TE::TextAsset*>(Scripting::GetOrCreateScriptingObject(text));

    // A bundle the engine's writers made, loaded by its operation; the script side gets the request.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "landed-bodies-bundle";
    std::filesystem::create_directories(folder);
    const std::string bundlePath = (folder / "log.bundle").string();
    // The bundle holds two assets, so loading by name has to pick the right one. The stored name
    // is lower case with a forward slash, while the log asks for Assets\Notes.txt.
    ASSERT_TRUE(bindtest::WriteTextAssetBundle(
        bundlePath, "logbundle", {{"assets/notes.txt", "from the bundle"}, {"assets/other.txt", "x"}}));
    AssetBundleLoadFromAsyncOperation* load = AssetBundleLoadFromAsyncOperation::Create("log.bundle");
    // The two calls signal success in opposite ways: OpenArchive with 0, CompleteNow with a value
    // other than 0.
    ASSERT_EQ(load->OpenArchive(bundlePath), 0);
    ASSERT_NE(load->CompleteNow(), 0) << load->GetErrorMessage();
    auto* request = rt::NewObject<TE::AssetBundleCreateRequest>();
    request->m_NativePtr = static_cast<::AsyncOperation*>(load); // the request holds the owner's reference
    bindtest::Reporter::s_bundleRequest = request;

    auto* go = rt::NewObject<TE::GameObject>(rt::StringNew("Reporter"));
    made.push_back(Native(go)->GetInstanceID());
    auto* reporter = go->AddComponent<bindtest::Reporter>();
    ASSERT_NE(reporter, nullptr);

    std::string log;
    {
        // The capture lives only around the two reports, so messages from the setup and the
        // cleanup stay out of the compared text. The entries are copied out while it still exists.
        objects_test::LogCapture capture;
        reporter->Report();
        reporter->ReportBundle();
        for (const auto& entry : capture.Entries())
            log += entry.message + "\n";
    }
    // Ends the request that was given the load operation above; only then is the folder with the
    // bundle file removed.
    request->InternalDestroy();
    std::filesystem::remove_all(folder);
    // Static members outlive the test, so they are cleared before the objects behind them are
    // destroyed.
    bindtest::Reporter::s_bundleRequest = nullptr;
    bindtest::Reporter::s_text = nullptr;
    // Goes backwards, so the reporter, made last, is destroyed before the assets it was reading.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (::Object* object = ::Object::IDToPointer(*it))
            DestroyObject(object);
    // The slot is emptied before the manager is deleted, and a new manager then takes its place,
    // so the paths registered above are not found by later tests.
    SetManagerPtrInContext(kResourceManager, nullptr);
    ::Object::DeleteInstance(resources);
    SetManagerPtrInContext(kResourceManager, CreateObjectOfClass<ResourceManager>());

    // The random lines against the generator's description.
    bindtest::ReferenceXorshift ref(42);
    // The state is written before any number is drawn, because drawing changes it. The seed is
    // visible in the first word: 42 is 0000002a.
    char state[80];
    std::snprintf(state, sizeof(state), "random state %08x %08x %08x %08x\n", ref.s[0], ref.s[1], ref.s[2],
                  ref.s[3]);
    std::string expectedRandom = state;
    for (int i = 0; i < 5; ++i)
        expectedRandom += Format("random value %.9g\n", ref.NextFloat());
    // Checks the start of the log against a second generator, computed here. If only the full
    // comparison below fails, the random numbers were right and the difference lies further down.
    EXPECT_EQ(log.substr(0, expectedRandom.size()), expectedRandom);

    EXPECT_EQ(log, kStoredLog);
}
const char kStoredRenderingLog[] = R"(Matrix stack empty
Matrix stack empty
Matrix stack empty
Matrix stack full depth reached
Matrix stack full depth reached
Matrix stack full depth reached
GL.Begin(2): TorvoException: Invalid mode for GL.Begin
viewport of (10.4, 20.6, 100.3, 50.2): 10 21 101 50
Mesh.vertices is too large. A mesh may not have more than 65000 vertices.
mesh vertices after 65,536 positions 0
materials after set_material on three slots 3, slot 0 set
sorting order 40000 reads back -25536
pixels of TorvoException: Texture 'Sealed' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the Texture Import Settings.
rect offset (5, 10, 2, 3) removed from (0, 0, 100, 50): 5 2 85 45
main camera Lead
)";

TEST(LandedBodies, TheRenderingFamiliesAnswersEqualTheStoredText)
{
    rt::Frame frame;
    // The null device stands in for real graphics hardware, so the rendering calls have a device
    // to reach. The test owns it and deletes it at the end.
    GfxDevice* device = CreateNullGfxDevice();
    SetGfxDevice(device);
    std::vector<int32_t> made;
    auto keep = [&](::Object* object) { made.push_back(object->GetInstanceID()); };

    // The list of parts has no length, so the closing nullptr marks its end and must stay last.
    static const char* const kRendererParts[] = {"Transform", "MeshRenderer", nullptr};
    ::GameObject* shape = CreateGameObject("Shape", kRendererParts);
    keep(shape);
    bindtest::Reporter::s_renderer = reinterpret_cast<TE::Renderer*>(
        Scripting::GetOrCreateScriptingObject(shape->QueryComponent<::Renderer>()));
    // A bare nullptr could fit more than one constructor, so the cast names the shader one.
    auto* material = rt::NewObject<TE::Material>(static_cast<TE::Shader*>(nullptr));
    keep(Native(material));
    bindtest::Reporter::s_material = material;
    auto* sealed = rt::NewObject<TE::Texture2D>(2, 2);
    keep(Native(sealed));
    // The name must be set because the stored error message quotes it.
    Native(sealed)->SetName("Sealed");
    sealed->Apply(false, true); // the pixels leave memory
    bindtest::Reporter::s_sealed = sealed;
    auto* mesh = rt::NewObject<TE::Mesh>();
    keep(Native(mesh));
    bindtest::Reporter::s_mesh = mesh;
    static const char* const kCameraParts[] = {"Transform", "Camera", nullptr};
    // This camera is made first and gets no tag. The log still names "Lead" as the main camera, so
    // the tag decides and not the order of creation.
    keep(CreateGameObject("Side", kCameraParts));
    ::GameObject* lead = CreateGameObject("Lead", kCameraParts);
    lead->SetTag(5); // the main-camera tag
    keep(lead);
    lead->QueryComponent<::Camera>()->SetName("Lead");

    auto* go = rt::NewObject<TE::GameObject>(rt::StringNew("Reporter"));
    keep(Native(go));
    auto* reporter = go->AddComponent<bindtest::Reporter>();
    ASSERT_NE(reporter, nullptr);
    std::string log;
    {
        objects_test::LogCapture capture;
        reporter->ReportRendering();
        for (const auto& entry : capture.Entries())
            log += entry.message + "\n";
    }
    bindtest::Reporter::s_renderer = nullptr;
    bindtest::Reporter::s_material = nullptr;
    bindtest::Reporter::s_sealed = nullptr;
    bindtest::Reporter::s_mesh = nullptr;
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (::Object* object = ::Object::IDToPointer(*it))
            DestroyObject(object);
    // The objects are destroyed while the device is still in place; it is then taken out of its
    // global slot, and only after that deleted.
    SetGfxDevice(nullptr);
    delete device;

    EXPECT_EQ(log, kStoredRenderingLog);
}

// The additive load adds Extra Root and leaves Start active. The single load makes Next active and
// removes Extra Root, while Reporter is still there in the last line.
const char kStoredSceneLog[] = R"(active scene Start; game objects Reporter
additive load of Extra: queued
load done true, progress 1.00
active scene Start; game objects Extra Root, Reporter
single load of Next: queued
load done true, progress 1.00
active scene Next; game objects Next Root, Reporter
)";

TEST(LandedBodies, AnAdditiveThenASingleSceneLoadKeepTheObjectMarkedDontDestroyOnLoad)
{
    rt::Frame frame;
    // Scene loads as the player runs them: the scene services and the load-operation factory of the
    // preload manager, the build's scene list, and level files made by the engine's object writer.
    InstallScenePreloading();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "landed-bodies-scenes";
    std::filesystem::create_directories(folder);
    PersistentManager& persistent = GetPersistentManager();
    // Builds a level of one game object with a transform, writes it to the temporary folder and
    // maps the bare level name to that file. A later load of "level1" therefore opens the file
    // made here.
    auto writeLevel = [&](const std::string& level, const char* rootName)
    {
        GameObject* root = MakeObjectAt<GameObject>(level, 1);
        root->SetName(rootName);
        root->SetSelfActiveInternal(true); // stored active, as a scene's objects are
        ::Transform* transform = MakeObjectAt<::Transform>(level, 2);
        root->AddComponentInternal(transform);
        // The ids 1 and 2 are the same ones the objects were created under; the file's entries
        // have to agree with them.
        const std::vector<ObjectFileEntry> objects = {{1, root}, {2, transform}};
        const dynamic_array<uint8_t> bytes = WriteObjectFile(level, objects);
        // The live objects go as soon as their bytes exist, so a root seen in the log later can
        // only have come from loading the file.
        for (const ObjectFileEntry& entry : objects)
            ::Object::DeleteInstance(entry.object);
        const std::string path = (folder / level).string();
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before its path is mapped. Binary mode keeps newline translation from changing
        // the bytes.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        persistent.SetPathRemap(level, path);
    };
    writeLevel("level1", "Extra Root");
    writeLevel("level2", "Next Root");
    BuildSettings* build = CreateObjectOfClass<BuildSettings>();
    // The two lists run in parallel: index 1 pairs the Extra scene with level1, and index 2 pairs
    // Next with level2. No file is written for level0, because Start is created empty in memory
    // and is not loaded.
    build->scenes = {"Assets/Scenes/Start.torvo", "Assets/Scenes/Extra.torvo", "Assets/Scenes/Next.torvo"};
    build->levels = {"level0", "level1", "level2"};
    SetManagerPtrInContext(kBuildSettings, build);
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.CreateEmptyActiveScene()->SetName("Start");

    auto* go = rt::NewObject<TE::GameObject>(rt::StringNew("Reporter"));
    // The id is taken while the object surely exists. After a single load a raw pointer could be
    // stale, but an id can still be looked up.
    const int32_t reporterID = Native(go)->GetInstanceID();
    auto* reporter = go->AddComponent<bindtest::Reporter>();
    ASSERT_NE(reporter, nullptr);
    std::string log;
    {
        objects_test::LogCapture capture;
        // The log speaks both of queued loads and of finished ones, so each step's load has to be
        // completed before the next step reports on it. Without that call between the steps, the
        // later ones would find the scenes unchanged.
        for (int32_t step = 0; step < 3; ++step)
        {
            reporter->ReportSceneLoads(step);
            GetPreloadManager().CompleteAllOperations(); // the frames the loads take
        }
        for (const auto& entry : capture.Entries())
            log += entry.message + "\n";
    }
    // The object was marked to survive scene changes, so the test destroys it by hand. The lookup
    // gives null if a load removed it after all; the test then fails on the log and not with a
    // crash.
    if (::Object* kept = ::Object::IDToPointer(reporterID))
        DestroyObject(kept);
    scenes.UnloadAllScenes();
    // The slot is cleared first, so nothing can reach the build settings through the context once
    // they are destroyed.
    SetManagerPtrInContext(kBuildSettings, nullptr);
    DestroyObject(build);
    for (const char* level : {"level1", "level2"})
        persistent.SetPathRemap(level, "");
    std::filesystem::remove_all(folder);
    // The other tests of the program run without scene loading, as before.
    SetSceneLoadOperationFactory(nullptr);
    SetSceneLoadWaiter(nullptr);
    SetSceneLoadReleaser(nullptr);
    SetPreloadServices(nullptr);

    EXPECT_EQ(log, kStoredSceneLog);
}
} // namespace landed_bodies_tests
