// The player started on damaged data files written with the engine's own writer. A
// "globalgamemanagers" whose time manager holds values no frame can live with (a fixed step of 0 or
// NaN, a time scale of 1e30, all fields zeroed) is repaired when it is read, and the player runs its
// frames instead of spinning in the fixed-step loop. A scene whose object table lists a component
// under another path ID loads its game object without that component, with an error line, and
// messages to the game object reach only what loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/core/utilities/RunFailure.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectFileWriter.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PreloadData.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/objects/ApplicationPause.h"
#include "engine/player/RuntimeInitializeOnLoadManager.h"
#include "engine/interfaces/RuntimeSceneManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/scripting/MonoBehaviour.h"

extern std::string g_StartupDataFolder;

namespace
{
// Sixty frames a second, whatever the machine does.
class FrameClock : public RealTimeClock
{
public:
    double GetTimeSinceStartup() override
    {
        m_Now += 1.0 / 60.0;
        return m_Now;
    }

private:
    double m_Now = 0.0;
};

struct TimeFields
{
    const char* name;
    float fixedStep;
    float maximumStep;
    float timeScale;
    // What the manager holds once it is read.
    float expectedFixedStep;
    float expectedMaximumStep;
    float expectedTimeScale;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kThird = 1.0f / 3.0f;

const TimeFields kDamagedTimeManagers[] = {
    {"fixed step 0", 0.0f, kThird, 1.0f, 0.0001f, kThird, 1.0f},
    {"fixed step NaN", kNaN, kThird, 1.0f, 0.0001f, kThird, 1.0f},
    {"time scale 1e30", 0.02f, kThird, 1e30f, 0.02f, kThird, 100.0f},
    {"zeroed object data", 0.0f, 0.0f, 0.0f, 0.0001f, 0.0001f, 0.0f},
};

// Marker values the writer stores for the three time fields; the file is then damaged by replacing
// them with the case's bytes, as a broken build or a bad disk would.
const float kMarkers[3] = {0.0123f, 0.777f, 3.25f};

std::vector<uint8_t> FloatBytes(const float (&values)[3])
{
    std::vector<uint8_t> bytes(sizeof(values));
    std::memcpy(bytes.data(), values, sizeof(values));
    return bytes;
}

void WriteDamagedDataFile(const std::string& name, const std::vector<ObjectFileEntry>& objects,
                   const TimeFields* damage = nullptr)
{
    const dynamic_array<uint8_t> written = WriteObjectFile(name, objects);
    for (const ObjectFileEntry& entry : objects)
        Object::DeleteInstance(entry.object);
    std::vector<uint8_t> bytes(written.begin(), written.end());
    if (damage != nullptr)
    {
        const std::vector<uint8_t> marker = FloatBytes(kMarkers);
        auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
        ASSERT_NE(bytes.end(), at) << "the time manager's fields were not found in " << name;
        const float values[3] = {damage->fixedStep, damage->maximumStep, damage->timeScale};
        const std::vector<uint8_t> replacement = FloatBytes(values);
        std::copy(replacement.begin(), replacement.end(), at);
    }
    std::ofstream out(g_StartupDataFolder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

template <class T> void AddManager(std::vector<ObjectFileEntry>& managers, int32_t slot)
{
    managers.push_back({slot + 1, MakeObjectAt<T>("globalgamemanagers", slot + 1)});
}

// The start-up files; the time manager's fields are replaced when damage is given. With
// moveSceneComponent the first scene's root also has a script component, listed in the object table
// under a path ID nothing refers to (its game object still refers to the old one). With unlistedChild it
// has a second game object whose transform names the root's as its father, which does not list it. With
// damagedPrefab the shared assets hold a game object (path ID 2, "Prefab") whose script component is
// listed in the object table under a path ID nothing refers to.
void WriteStartupFiles(const TimeFields* damage, bool moveSceneComponent, bool unlistedChild = false,
                       bool damagedPrefab = false)
{
    InitializeEngine();
    InitPersistentManager();
    std::vector<ObjectFileEntry> managers;
    AddManager<PlayerSettings>(managers, kPlayerSettings);
    AddManager<InputManager>(managers, kInputManager);
    AddManager<GraphicsSettings>(managers, kGraphicsSettings);
    TimeManager* time = MakeObjectAt<TimeManager>("globalgamemanagers", kTimeManager + 1);
    time->SetFixedDeltaTime(kMarkers[0]);
    time->SetMaximumDeltaTime(kMarkers[1]);
    time->SetTimeScale(kMarkers[2]);
    managers.push_back({kTimeManager + 1, time});
    BuildSettings* build = MakeObjectAt<BuildSettings>("globalgamemanagers", kBuildSettings + 1);
    build->scenes = {"Assets/Scenes/Main.torvo"};
    build->levels = {"level0"};
    managers.push_back({kBuildSettings + 1, build});
    AddManager<QualitySettings>(managers, kQualitySettings);
    AddManager<RuntimeInitializeOnLoadManager>(managers, kRuntimeInitializeOnLoadManager);
    WriteDamagedDataFile("globalgamemanagers", managers, damage);
    WriteDamagedDataFile("globalgamemanagers.assets", {{1, MakeObjectAt<PreloadData>("globalgamemanagers.assets", 1)}});
    if (damagedPrefab)
    {
        GameObject* prefab = MakeObjectAt<GameObject>("sharedassets0.assets", 2);
        prefab->SetName("Prefab");
        Transform* prefabTransform = MakeObjectAt<Transform>("sharedassets0.assets", 3);
        prefab->AddComponentInternal(prefabTransform);
        MonoBehaviour* prefabBehaviour = MakeObjectAt<MonoBehaviour>("sharedassets0.assets", 4);
        prefab->AddComponentInternal(prefabBehaviour);
        WriteDamagedDataFile("sharedassets0.assets",
                             {{1, MakeObjectAt<PreloadData>("sharedassets0.assets", 1)},
                              {2, prefab},
                              {3, prefabTransform},
                              {5, prefabBehaviour}});
    }
    else
        WriteDamagedDataFile("sharedassets0.assets", {{1, MakeObjectAt<PreloadData>("sharedassets0.assets", 1)}});

    GameObject* root = MakeObjectAt<GameObject>("level0", 1);
    Transform* transform = MakeObjectAt<Transform>("level0", 2);
    root->AddComponentInternal(transform);
    if (unlistedChild)
    {
        GameObject* child = MakeObjectAt<GameObject>("level0", 3);
        Transform* childTransform = MakeObjectAt<Transform>("level0", 4);
        child->AddComponentInternal(childTransform);
        childTransform->SetParentInternal(transform);
        WriteDamagedDataFile("level0", {{1, root}, {2, transform}, {3, child}, {4, childTransform}});
        return;
    }
    if (!moveSceneComponent)
    {
        WriteDamagedDataFile("level0", {{1, root}, {2, transform}});
        return;
    }
    root->SetSelfActiveInternal(true); // messages reach active game objects only
    MonoBehaviour* behaviour = MakeObjectAt<MonoBehaviour>("level0", 3);
    root->AddComponentInternal(behaviour);
    WriteDamagedDataFile("level0", {{1, root}, {2, transform}, {4, behaviour}});
}

void RemoveStartupFiles()
{
    for (const char* name : {"globalgamemanagers", "globalgamemanagers.assets", "sharedassets0.assets", "level0"})
        std::filesystem::remove(g_StartupDataFolder + "/" + name);
}
} // namespace

TEST(DamagedGlobalManagers, TimeManagerValuesAreRepairedOnLoadAndSixtyFramesRun)
{
    for (const TimeFields& fields : kDamagedTimeManagers)
    {
        SCOPED_TRACE(fields.name);
        WriteStartupFiles(&fields, false);
        if (HasFatalFailure())
            break;
        ASSERT_TRUE(PlayerInitEngineNoGraphics(g_StartupDataFolder, g_StartupDataFolder + "/.."));
        ASSERT_TRUE(PlayerInitEngineGraphics());
        TimeManager* time = GetTimeManagerPtr();
        ASSERT_NE(nullptr, time);
        EXPECT_FLOAT_EQ(fields.expectedFixedStep, time->GetFixedDeltaTime());
        EXPECT_FLOAT_EQ(fields.expectedMaximumStep, time->GetMaximumDeltaTime());
        EXPECT_FLOAT_EQ(fields.expectedTimeScale, time->GetTimeScale());

        FrameClock clock;
        time->SetClock(&clock);
        time->ResetTime(true);
        LoadFirstSceneEntry();
        for (int frame = 0; frame < 60; ++frame)
            PlayerLoop();
        EXPECT_EQ(60, time->GetFrameCount());
        EXPECT_TRUE(std::isfinite(time->GetDynamicTime()));
        EXPECT_LE(time->GetFixedTime(), time->GetDynamicTime());
        time->SetClock(nullptr);
        EXPECT_TRUE(PlayerStop(true));
    }
    RemoveStartupFiles();
}

TEST(DamagedScene, AComponentMissingFromTheObjectTableIsDroppedFromItsGameObject)
{
    ClearRunFailure();
    WriteStartupFiles(nullptr, true);
    objects_test::LogCapture log;
    ASSERT_TRUE(PlayerInitEngineNoGraphics(g_StartupDataFolder, g_StartupDataFolder + "/.."));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    LoadFirstSceneEntry();
    // What the shell sends when the window gains and loses focus reaches every component of the
    // root's list.
    SetApplicationFocus(true);
    SetApplicationFocus(false);
    Scene* scene = GetSceneManager().GetActiveScene();
    ASSERT_NE(nullptr, scene);
    const std::vector<Transform*> roots = scene->GetRoots();
    ASSERT_EQ(1u, roots.size());
    GameObject* root = roots[0]->GetGameObjectPtr();
    ASSERT_NE(nullptr, root);
    ASSERT_EQ(1, root->GetComponentCount());
    EXPECT_EQ(roots[0], root->GetComponentPtrAtIndex(0));
    EXPECT_EQ(1u, log.CountExact("Component MonoBehaviour could not be loaded when loading game object. "
                                 "Cleaning up!"));
    // The scene is not what its file stored: the run fails, naming the file.
    EXPECT_NE(std::string::npos, GetRunFailure().find("level0' is corrupted")) << GetRunFailure();
    ClearRunFailure();
    EXPECT_TRUE(PlayerStop(true));
    RemoveStartupFiles();
}

// A scene whose file breaks a hierarchy link is repaired as it loads (the link refused with its line), but
// it is not what its file says: the run fails naming the file. The same scene undamaged fails nothing.
TEST(DamagedScene, ABrokenHierarchyLinkFailsTheRunNamingTheFile)
{
    for (const bool damaged : {false, true})
    {
        SCOPED_TRACE(damaged ? "a child its father does not list" : "undamaged");
        ClearRunFailure();
        WriteStartupFiles(nullptr, false, damaged);
        objects_test::LogCapture log;
        ASSERT_TRUE(PlayerInitEngineNoGraphics(g_StartupDataFolder, g_StartupDataFolder + "/.."));
        ASSERT_TRUE(PlayerInitEngineGraphics());
        LoadFirstSceneEntry();
        EXPECT_EQ(damaged ? 1u : 0u, log.Count("does not list it as a child; it is appended to its children"));
        EXPECT_EQ(damaged, HasRunFailure()) << GetRunFailure();
        if (damaged)
        {
            EXPECT_NE(std::string::npos,
                      GetRunFailure().find("level0' is corrupted (1 broken hierarchy links refused)"))
                << GetRunFailure();
        }
        ClearRunFailure();
        EXPECT_TRUE(PlayerStop(true));
        RemoveStartupFiles();
    }
}

// A game object of the first scene's shared assets read without a component its list names (the object
// table lists it under another path ID) drops the entry with its line, and the run fails naming the file:
// what the game takes from it is not what the file stored.
TEST(DamagedSharedAssets, AGameObjectReadWithoutAListedComponentFailsTheRunNamingTheFile)
{
    ClearRunFailure();
    WriteStartupFiles(nullptr, false, false, true);
    objects_test::LogCapture log;
    ASSERT_TRUE(PlayerInitEngineNoGraphics(g_StartupDataFolder, g_StartupDataFolder + "/.."));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    // The shared assets load whole with the first scene.
    LoadFirstSceneEntry();
    const int32_t id = GetPersistentManager().PathAndPathIdToInstanceId("sharedassets0.assets", 2);
    GameObject* prefab = dynamic_cast<GameObject*>(Object::FindOrReadThreaded(id, false));
    ASSERT_NE(nullptr, prefab);
    EXPECT_EQ(1, prefab->GetComponentCount());
    EXPECT_EQ(1u, log.CountExact("Component MonoBehaviour could not be loaded when loading game object. "
                                 "Cleaning up!"));
    EXPECT_EQ("the file 'sharedassets0.assets' is corrupted (the game object 'Prefab' lists 1 components it "
              "does not hold)",
              GetRunFailure());
    ClearRunFailure();
    EXPECT_TRUE(PlayerStop(true));
    RemoveStartupFiles();
}
