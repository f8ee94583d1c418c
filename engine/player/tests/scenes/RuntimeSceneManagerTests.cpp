// The runtime scene manager: scene records and root lists, the active scene and its event, unloading
// rules, kept objects, per-scene settings managers, load targets and load creation.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/AwakeFromLoadQueue.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PPtr.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/RuntimeSceneManager.h"
#include "engine/player/tests/scenes/ScenesTestClasses.h"

namespace scenes_test
{
TORVO_IMPLEMENT_CLASS(RenderSettings, "RenderSettings")

void RegisterTestRenderSettings()
{
    // Only RenderSettings is registered. A settings class without a registration leaves its slot
    // in the scene at 0, which the test of the empty scene relies on for slot 0.
    RegisterClassCallbacks(RenderSettings::kClassID, &RenderSettings::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
} // namespace scenes_test

namespace
{
using objects_test::LogCapture;

// Holds the handles of the previous and the next scene, with 0 for none. Handles are stored
// instead of pointers because a scene may be gone by the time a test reads the record.
std::vector<std::pair<int32_t, int32_t>> g_ActiveChanges;

void RecordActiveChange(Scene* previous, Scene* next)
{
    g_ActiveChanges.push_back({previous != nullptr ? previous->GetHandle() : 0, next != nullptr ? next->GetHandle() : 0});
}

// The list is passed without a length, so the null entry marks its end.
const char* const kWithTransform[] = {"Transform", nullptr};

GameObject* MakeRoot(Scene* scene, const char* name)
{
    GameObject* gameObject = CreateGameObject(name, kWithTransform);
    // A new object may already be linked to a scene, and AddRootTransform does nothing for a
    // linked transform. The link is therefore removed before the wanted scene is given.
    Scene::RemoveRootTransform(*gameObject->GetTransform());
    Scene::AddRootTransform(scene, *gameObject->GetTransform());
    return gameObject;
}

// A loaded scene made the way a finished load leaves it.
Scene* MakeLoadedScene(RuntimeSceneManager& manager, const char* path)
{
    // Gives each scene of the process a build index of its own. Being static, it can be used in
    // the lambda below without a capture.
    static int32_t s_Index = 0;
    // CreateSceneLoad fails without an operation, so the factory returns an address that is merely
    // not null. No operation lives there, and nothing may be called through the pointer.
    SetSceneLoadOperationFactory([](Scene*, const std::string&, int32_t, bool) -> LoadSceneOperation* {
        return reinterpret_cast<LoadSceneOperation*>(&s_Index);
    });
    Scene* scene = nullptr;
    manager.CreateSceneLoad(path, "level", "shared", nullptr, s_Index++, kSceneLoadModeAdditive, false, &scene);
    SetSceneLoadOperationFactory(nullptr);
    // The settings step runs while the scene is marked as integrating; push and pop have to stay
    // paired around it.
    manager.PushIntegratingScene(scene);
    manager.LoadSceneSettingsManagers(scene, {});
    manager.PopIntegratingScene();
    return scene;
}

class SceneManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_ActiveChanges.clear();
        GetGlobalCallbacks().activeSceneChanged.Register(&RecordActiveChange);
    }
    void TearDown() override
    {
        // The recorder is removed before the scenes are unloaded, so the clean-up adds no records.
        GetGlobalCallbacks().activeSceneChanged.Unregister(&RecordActiveChange);
        manager.UnloadAllScenes();
    }
    RuntimeSceneManager manager;
};
} // namespace

TEST(Scene, NameAndRootList)
{
    // The name lies between the last slash and the extension; a path with neither is its own name.
    EXPECT_EQ("Level1", SceneNameFromPath("Assets/Scenes/Level1.torvo"));
    EXPECT_EQ("plain", SceneNameFromPath("plain"));
    // This scene belongs to no manager, so its roots are linked and detached by hand.
    Scene scene(-2, "Assets/a.torvo", "", 0);
    GameObject* a = CreateGameObject("A", kWithTransform);
    GameObject* b = CreateGameObject("B", kWithTransform);
    Scene::AddRootTransform(&scene, *a->GetTransform());
    Scene::AddRootTransform(&scene, *b->GetTransform());
    Scene::AddRootTransform(&scene, *a->GetTransform()); // already linked: nothing
    EXPECT_EQ((std::vector<Transform*>{a->GetTransform(), b->GetTransform()}), scene.GetRoots());
    EXPECT_EQ(&scene, a->GetTransform()->GetOwningScene());
    Scene::RemoveRootTransform(*a->GetTransform());
    EXPECT_EQ(nullptr, a->GetTransform()->GetOwningScene());
    EXPECT_EQ((std::vector<Transform*>{b->GetTransform()}), scene.GetRoots());
    scene.DetachAllRoots();
    EXPECT_FALSE(scene.HasRoots());
    EXPECT_EQ(nullptr, b->GetTransform()->GetOwningScene());
    // Detaching only unlinks the transforms and leaves the objects alive, so the test has to
    // destroy them itself.
    DestroyObject(a);
    DestroyObject(b);
}

TEST_F(SceneManagerTest, EmptySceneIsActiveWithDefaultSettingsManagers)
{
    Scene* scene = manager.CreateEmptyActiveScene();
    EXPECT_EQ(scene, manager.GetActiveScene());
    EXPECT_TRUE(scene->IsLoaded());
    // The recorded changes use 0 for no scene, so a real handle must differ from it. The handle of
    // this scene is negative and even, as -2 would be.
    EXPECT_LT(scene->GetHandle(), 0);
    EXPECT_EQ(0, scene->GetHandle() % 2);
    // The scene stores an instance ID and not a pointer, so the object is looked up through it. As
    // the scene is active, the context must name the same object.
    Object* renderSettings = DereferencePPtr(scene->GetSettingsManager(1));
    ASSERT_NE(nullptr, renderSettings);
    EXPECT_STREQ("RenderSettings", renderSettings->GetName());
    EXPECT_EQ(renderSettings, GetManagerFromContext(kRenderSettings));
    EXPECT_EQ(0, scene->GetSettingsManager(0)); // no SceneSettings class registered
    ASSERT_EQ(1u, g_ActiveChanges.size());
    EXPECT_EQ(0, g_ActiveChanges[0].first);
    EXPECT_EQ(scene, manager.GetSceneByHandle(scene->GetHandle()));
}

TEST_F(SceneManagerTest, SecondSettingsManagerOfAClassIsReportedAndIgnored)
{
    Scene* scene = manager.CreateEmptyActiveScene();
    Object* first = Object::CreateByClassId(scenes_test::RenderSettings::kClassID, 0, kMemBaseObject, kRegisterNow);
    Object* second = Object::CreateByClassId(scenes_test::RenderSettings::kClassID, 0, kMemBaseObject, kRegisterNow);
    LogCapture log;
    // The order of the list decides: the first instance takes slot 1 in place of the default made
    // with the scene, and the second is turned away.
    manager.LoadSceneSettingsManagers(scene, {first, second});
    EXPECT_EQ(first->GetInstanceID(), scene->GetSettingsManager(1));
    EXPECT_EQ(1u, log.CountExact("Multiple managers are loaded of type: RenderSettings"));
    // The scene did not take over the rejected manager, so it is destroyed here.
    DestroyObject(second);
}

TEST_F(SceneManagerTest, UnloadingRules)
{
    Scene* first = MakeLoadedScene(manager, "Assets/First.torvo");
    Scene* second = MakeLoadedScene(manager, "Assets/Second.torvo");
    // The first loaded scene becomes active without a call to SetActiveScene, and loading a second
    // one does not displace it.
    EXPECT_EQ(first, manager.GetActiveScene());
    GameObject* root = MakeRoot(first, "Root");
    // The pointer dangles once the scene is unloaded, while looking up the ID gives null for a
    // destroyed object.
    const int32_t rootID = root->GetInstanceID();
    // Loading has recorded changes of its own; they are dropped so that the count below covers
    // just the unload.
    g_ActiveChanges.clear();

    // Unloading the active scene of two makes the other active and destroys its roots.
    EXPECT_TRUE(manager.UnloadScene(first));
    EXPECT_EQ(second, manager.GetActiveScene());
    ASSERT_EQ(1u, g_ActiveChanges.size());
    EXPECT_EQ(second->GetHandle(), g_ActiveChanges[0].second);
    EXPECT_EQ(nullptr, DereferencePPtr(rootID));
    EXPECT_EQ(1u, manager.GetSceneCount());

    // The last loaded scene stays.
    LogCapture log;
    EXPECT_FALSE(manager.UnloadScene(second));
    // The text is matched only up to the build index, because that number comes from the static
    // counter in MakeLoadedScene and depends on which tests ran earlier.
    EXPECT_EQ(1u, log.Count("Unloading the last scene Assets/Second.torvo(build index: "));
    EXPECT_EQ(second, manager.GetActiveScene());
}

TEST_F(SceneManagerTest, DontDestroyOnLoadTakesRootsOnlyAndSurvivesUnload)
{
    Scene* scene = manager.CreateEmptyActiveScene();
    GameObject* root = MakeRoot(scene, "Kept");
    GameObject* child = CreateGameObject("Child", kWithTransform);
    child->GetTransform()->SetParent(root->GetTransform());
    GameObject* other = MakeRoot(scene, "Other");
    const int32_t otherID = other->GetInstanceID();

    LogCapture log;
    EXPECT_FALSE(manager.DontDestroyOnLoad(child));
    EXPECT_EQ(1u, log.CountExact("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects."));
    // A component on a root object is accepted as well as the object itself.
    EXPECT_TRUE(manager.DontDestroyOnLoad(root->GetTransform()));
    // Keeping a root takes it out of its scene, which is why unloading the scene no longer reaches
    // it.
    EXPECT_EQ(nullptr, root->GetTransform()->GetOwningScene());

    std::set<int32_t> keep;
    manager.CollectKeptObjects(keep);
    // Only the root was handed over, but the collection adds its whole hierarchy; otherwise the
    // child would not be in the set that protects objects from the unload.
    EXPECT_EQ(1u, keep.count(root->GetInstanceID()));
    EXPECT_EQ(1u, keep.count(child->GetInstanceID()));
    manager.UnloadCurrentScenes(keep);
    EXPECT_EQ(nullptr, DereferencePPtr(otherID));
    EXPECT_NE(nullptr, DereferencePPtr(root->GetInstanceID()));
    EXPECT_EQ(0u, manager.GetSceneCount());
    EXPECT_EQ(nullptr, manager.GetActiveScene());

    // A kept object destroyed elsewhere leaves the list at the next collection.
    const int32_t rootID = root->GetInstanceID();
    DestroyObject(root);
    keep.clear();
    manager.CollectKeptObjects(keep);
    EXPECT_TRUE(keep.empty());
    EXPECT_TRUE(manager.GetKeptObjects().empty());
    EXPECT_EQ(nullptr, DereferencePPtr(rootID));
}

// The script side's scene events reach the installed notifications; with none installed (or null
// given) they go to the silent default, never through a null pointer.
TEST_F(SceneManagerTest, SceneEventsReachTheInstalledNotificationsOrNone)
{
    struct Recorder : SceneScriptNotifications
    {
        std::vector<std::string> events;
        void SceneUnloaded(int32_t) override { events.push_back("unloaded"); }
        void SceneLoaded(int32_t, int32_t mode) override
        {
            events.push_back("loaded " + std::to_string(mode));
        }
        void ActiveSceneChanged(int32_t, int32_t) override { events.push_back("active"); }
    };
    // The notifications are process-wide, and the recorder dies with this test, so the earlier
    // ones are put back at the end.
    SceneScriptNotifications* const installed = GetSceneScriptNotifications();
    ASSERT_NE(installed, nullptr);
    Recorder recorder;
    // The casts give both entries the same type, without which the list in the loop would not
    // compile.
    for (SceneScriptNotifications* notifications :
         {static_cast<SceneScriptNotifications*>(&recorder), static_cast<SceneScriptNotifications*>(nullptr)})
    {
        SetSceneScriptNotifications(notifications);
        EXPECT_NE(GetSceneScriptNotifications(), nullptr);
        recorder.events.clear();
        Scene* first = manager.CreateEmptyActiveScene();
        Scene* second = MakeLoadedScene(manager, "Assets/Second.torvo");
        AwakeFromLoadQueue queue(kMemTempAlloc);
        // MakeLoadedScene does not run the awake step of a real load, so the test raises this
        // callback itself to bring about the loaded event.
        GetGlobalCallbacks().afterSceneAwake.Invoke(second, queue, kSceneLoadModeAdditive);
        EXPECT_TRUE(manager.SetActiveScene(second));
        EXPECT_TRUE(manager.UnloadScene(first));
        manager.UnloadAllScenes();
        // The first event comes from creating the empty scene, the second from the awake callback,
        // the third from SetActiveScene and the last from UnloadScene. By then the first scene is
        // no longer active, so its unload brings no further change of the active scene.
        const std::vector<std::string> expected =
            notifications != nullptr
                ? std::vector<std::string>{"active", "loaded " + std::to_string(kSceneLoadModeAdditive),
                                           "active", "unloaded"}
                : std::vector<std::string>{};
        // Each live scene manager (the fixture's and the process's) registers the same handlers, so an
        // event may arrive once per manager: repeats in a row count once.
        recorder.events.erase(std::unique(recorder.events.begin(), recorder.events.end()), recorder.events.end());
        EXPECT_EQ(recorder.events, expected);
    }
    SetSceneScriptNotifications(installed);
}

// Dead entries leave the kept list by a swap with its last entry: the entry swapped in is collected too,
// also when it is dead itself, whichever entries died.
TEST_F(SceneManagerTest, KeptObjectsSurviveTheRemovalOfDeadOnes)
{
    struct Case
    {
        const char* name;
        std::vector<int> destroyed; // indices of the four kept roots
    };
    // In FirstAndLast, removing entry 0 moves entry 3 into its place, and that one is dead too.
    // The collection has to look at position 0 again before it moves on, or a dead ID would stay
    // in the list.
    const Case cases[] = {
        {"First", {0}},           {"Middle", {1}},          {"Last", {3}},
        {"FirstAndLast", {0, 3}}, {"AllButOne", {0, 1, 3}}, {"All", {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        Scene* scene = manager.CreateEmptyActiveScene();
        std::vector<int32_t> roots, children;
        for (int i = 0; i < 4; ++i)
        {
            GameObject* root = MakeRoot(scene, "Kept");
            GameObject* child = CreateGameObject("Child", kWithTransform);
            child->GetTransform()->SetParent(root->GetTransform());
            ASSERT_TRUE(manager.DontDestroyOnLoad(root));
            roots.push_back(root->GetInstanceID());
            children.push_back(child->GetInstanceID());
        }
        // The objects are destroyed without telling the manager, so its list still holds four IDs
        // when the collection starts.
        for (int index : c.destroyed)
            DestroyObject(DereferencePPtr(roots[(size_t)index]));
        std::set<int32_t> keep;
        manager.CollectKeptObjects(keep);
        std::set<int32_t> expectedList;
        for (int i = 0; i < 4; ++i)
        {
            const bool alive = std::find(c.destroyed.begin(), c.destroyed.end(), i) == c.destroyed.end();
            // A kept root brings its hierarchy; a destroyed one brings nothing.
            EXPECT_EQ(keep.count(roots[(size_t)i]), alive ? 1u : 0u) << c.name << " root " << i;
            EXPECT_EQ(keep.count(children[(size_t)i]), alive ? 1u : 0u) << c.name << " child " << i;
            if (alive)
                expectedList.insert(roots[(size_t)i]);
        }
        // The comparison uses sets because a swap changes the order: without entry 0, four entries
        // become 3, 1, 2. The size check then finds duplicates, which a set would hide.
        const std::vector<int32_t>& kept = manager.GetKeptObjects();
        EXPECT_EQ(std::set<int32_t>(kept.begin(), kept.end()), expectedList) << c.name;
        EXPECT_EQ(kept.size(), expectedList.size()) << c.name;
        // Kept objects belong to no scene, so UnloadAllScenes would not destroy them. The
        // survivors and the list are cleared by hand, so that the next case starts with nothing
        // kept.
        for (int32_t id : expectedList)
            DestroyObject(DereferencePPtr(id));
        manager.ClearKeptObjects();
        manager.UnloadAllScenes();
    }
}

TEST_F(SceneManagerTest, ResolveSceneLoadTarget)
{
    BuildSettings* build = CreateObjectOfClass<BuildSettings>();
    // The two lists run in parallel: the scene at index 1 has its level file at index 1, and the
    // same number appears in the name sharedassets1.assets.
    build->scenes = {"Assets/Scenes/Menu.torvo", "Assets/Scenes/Level1.torvo"};
    build->levels = {"level0", "level1"};
    SetManagerPtrInContext(kBuildSettings, build);

    SceneLoadTarget target;
    ASSERT_TRUE(manager.ResolveSceneLoadTarget("Level1", -1, target));
    EXPECT_EQ("Assets/Scenes/Level1.torvo", target.scenePath);
    EXPECT_EQ("level1", target.levelFileName);
    EXPECT_EQ("sharedassets1.assets", target.sharedAssetsPath);
    EXPECT_EQ(1, target.buildIndex);

    // The target still holds the values for Level1, so a successful call has to overwrite them.
    ASSERT_TRUE(manager.ResolveSceneLoadTarget("", 0, target));
    EXPECT_EQ("level0", target.levelFileName);

    LogCapture log;
    EXPECT_FALSE(manager.ResolveSceneLoadTarget("", 5, target)); // beyond the list: no message
    EXPECT_EQ(0u, log.Entries().size());
    EXPECT_FALSE(manager.ResolveSceneLoadTarget("Missing", -1, target));
    EXPECT_EQ(1u, log.Count("Scene 'Missing' (-1) couldn't be loaded because it has not been added to the build "
                            "settings or the AssetBundle has not been loaded."));
    // The context entry is cleared before the object is destroyed, so that it does not point to
    // freed memory.
    SetManagerPtrInContext(kBuildSettings, nullptr);
    DestroyObject(build);
}

// A scene of a loaded asset bundle is taken from the bundle before the build settings, by name only.
TEST_F(SceneManagerTest, ResolveSceneLoadTargetPrefersALoadedBundlesScene)
{
    BuildSettings* build = CreateObjectOfClass<BuildSettings>();
    build->scenes = {"Assets/Scenes/Menu.torvo", "Assets/Scenes/Arena.torvo"};
    build->levels = {"level0", "level1"};
    SetManagerPtrInContext(kBuildSettings, build);
    // The lookup is process-wide, so the one found here is put back at the end.
    const SceneBundlePathLookup before = GetSceneBundlePathLookup();
    // An empty result means that no bundle has the scene, and the search goes on to the build
    // settings.
    SetSceneBundlePathLookup([](const std::string& name) {
        return name == "Arena" ? std::string("archive:/CAB-1/BuildPlayer-Arena") : std::string();
    });

    SceneLoadTarget target;
    ASSERT_TRUE(manager.ResolveSceneLoadTarget("Arena", -1, target));
    // The path from the lookup serves as both the scene path and the level file, and the shared
    // assets file adds a suffix to it. The build index is -1 because the answer does not come from
    // the build list, although Arena is also listed there at 1.
    EXPECT_EQ("archive:/CAB-1/BuildPlayer-Arena", target.scenePath);
    EXPECT_EQ("archive:/CAB-1/BuildPlayer-Arena", target.levelFileName);
    EXPECT_EQ("archive:/CAB-1/BuildPlayer-Arena.sharedAssets", target.sharedAssetsPath);
    EXPECT_EQ(-1, target.buildIndex);
    // Not in a bundle, or asked by index: the build settings answer.
    ASSERT_TRUE(manager.ResolveSceneLoadTarget("Menu", -1, target));
    EXPECT_EQ("level0", target.levelFileName);
    EXPECT_EQ("sharedassets0.assets", target.sharedAssetsPath);
    // The name alone would find the bundle, but a given index of 1 takes precedence and selects
    // level1.
    ASSERT_TRUE(manager.ResolveSceneLoadTarget("Arena", 1, target));
    EXPECT_EQ("level1", target.levelFileName);

    SetSceneBundlePathLookup(before);
    SetManagerPtrInContext(kBuildSettings, nullptr);
    DestroyObject(build);
}

TEST_F(SceneManagerTest, LoadCreationWithoutAFactoryFailsCleanly)
{
    LogCapture log;
    // Starts as a pointer that is not null and is never dereferenced, so the check below proves
    // that the failed call has written null to it.
    Scene* scene = reinterpret_cast<Scene*>(1);
    EXPECT_EQ(nullptr, manager.CreateSceneLoad("Assets/x.torvo", "level0", "", nullptr, 0, 0, false, &scene));
    EXPECT_EQ(nullptr, scene);
    // A failed creation must not leave a half-made scene in the manager.
    EXPECT_EQ(0u, manager.GetSceneCount());
    EXPECT_EQ(1u, log.Count("no load operation factory"));
}

TEST_F(SceneManagerTest, MergeMovesRootsAndUnloadsTheSource)
{
    Scene* destination = MakeLoadedScene(manager, "Assets/D.torvo");
    Scene* source = MakeLoadedScene(manager, "Assets/S.torvo");
    GameObject* moved = MakeRoot(source, "Moved");
    manager.MergeScenes(source, destination);
    // Unloading a scene destroys its roots, so the object lives on only because it was moved
    // before the source went away.
    EXPECT_EQ(destination, moved->GetTransform()->GetOwningScene());
    EXPECT_EQ(1u, manager.GetSceneCount());
    EXPECT_EQ(nullptr, manager.GetSceneByHandle(-1));
    DestroyObject(moved);
}

// The clean-up after a scene load runs the after-load callbacks and the renderers' bookkeeping once each,
// in that order.
TEST_F(SceneManagerTest, CleanupAfterALoadRunsTheCallbacksThenTheRendererBookkeeping)
{
    // Static storage lets the plain function pointers below reach the list without a capture. It
    // outlives the test, so it is cleared for a repeated run.
    static std::vector<std::string> s_Steps;
    s_Steps.clear();
    // Held in a variable so that Unregister is given the same function address as Register.
    void (*const afterLoad)() = [] { s_Steps.push_back("after load"); };
    GetGlobalCallbacks().afterLoadCleanup.Register(afterLoad);
    // This is a reference to the live services and not a copy, so the assignment takes effect at
    // once and the former function has to be put back.
    PlayerLoopServices& services = GetPlayerLoopServices();
    void (*const saved)() = services.rendererBookkeeping;
    services.rendererBookkeeping = [] { s_Steps.push_back("renderers"); };
    manager.CleanupAfterSceneLoad();
    services.rendererBookkeeping = saved;
    GetGlobalCallbacks().afterLoadCleanup.Unregister(afterLoad);
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"after load", "renderers"}));
}
