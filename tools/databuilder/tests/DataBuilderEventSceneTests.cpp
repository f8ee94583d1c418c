// The event-scene bundle (samples/events.txt) the data builder writes with its scene's type trees in the
// layout of older data, played through the player's start-up stages, first-scene load and loop: the
// probe's event reads its stored listeners under their former field names and runs them before the
// runtime listeners the probe adds, with the re-entrancy cases and a nested invoke; the probe then loads
// the second scene additively with LoadSceneAsync from a coroutine, the scene events reach its handlers
// with their arguments, and a single load keeps the probe's object, kept with DontDestroyOnLoad.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/Skybox.h"
#include "tools/player/DemoScripts.h"
#include "tools/player/EventSceneProbe.h"
#include "tools/player/tests/PlayerBundleTestStartup.h"

namespace
{
std::string s_Scratch;

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(
            BuildSampleBundle(TORVO_SAMPLES "/events.txt", s_Scratch, s_Scratch + "/databuilder.log"));
        const std::string data = s_Scratch + "/Data";
        ASSERT_NO_FATAL_FAILURE(StartPlayerUpToFirstScene(data, s_Scratch, nullptr));
        LoadFirstSceneEntry();
    }
    void TearDown() override { StopPlayerStages(); }
};

GameObject* FindGameObject(const char* name)
{
    dynamic_array<Object*, alignof(Object*)> found;
    Object::FindObjectsOfType(GameObject::kClassID, found, true);
    for (Object* object : found)
        if (std::string(object->GetName()) == name && !object->IsPersistent())
            return static_cast<GameObject*>(object);
    return nullptr;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

// Runs the player's loop until the probe's loads have completed (the probe starts on the first frame);
// every test of the group runs it, whichever runs first.
bool RunProbe()
{
    for (int frame = 0; frame < 600 && !IsEventSceneProbeDone(); ++frame)
        PlayerLoop();
    return IsEventSceneProbeDone();
}

// The probe's log from the first line equal to `first` on, `count` lines (fewer when the log ends).
std::vector<std::string> LogFrom(const std::string& first, size_t count)
{
    const std::vector<std::string>& log = GetEventSceneProbeLog();
    auto at = std::find(log.begin(), log.end(), first);
    std::vector<std::string> lines;
    for (; at != log.end() && lines.size() < count; ++at)
        lines.push_back(*at);
    return lines;
}

TEST(DataBuilderEventScene, TheSceneFileStoresTheListenersUnderTheirFormerNames)
{
    std::ifstream in(s_Scratch + "/Data/level0", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* former :
         {"m_PersistentListeners", "m_Listeners", "instance", "methodName", "mode", "arguments",
          "objectArgument", "objectArgumentAssemblyTypeName", "intArgument"})
        EXPECT_NE(bytes.find(former), std::string::npos) << former;
}

// Stored listeners first (the event's own value, a fixed 7, the stored object and a wrongly typed one as
// null; the five unresolvable ones dropped without a word), then the runtime ones: the one removed during
// the first pass is still called in it, the one added is not; both changes hold from the next pass on. A
// nested invoke with 6 runs a whole pass of its own; it wrote 6 into the event's shared argument array, so
// the outer pass goes on with 6 too.
TEST(DataBuilderEventScene, StoredListenersRunBeforeRuntimeOnesThroughEveryReentrancyCase)
{
    const std::vector<std::string> expected = {"invoke 1",
                                               "stored 1",
                                               "fixed 7",
                                               "object Events Root",
                                               "object null",
                                               "meddle 1",
                                               "removable 1",
                                               "runtime 1",
                                               "invoke 3",
                                               "stored 3",
                                               "fixed 7",
                                               "object Events Root",
                                               "object null",
                                               "meddle 3",
                                               "runtime 3",
                                               "late 3",
                                               "invoke 5",
                                               "stored 5",
                                               "fixed 7",
                                               "object Events Root",
                                               "object null",
                                               "meddle 5",
                                               "stored 6",
                                               "fixed 7",
                                               "object Events Root",
                                               "object null",
                                               "meddle 6",
                                               "runtime 6",
                                               "late 6",
                                               "runtime 6",
                                               "late 6"};
    ASSERT_TRUE(RunProbe()) << "the probe's log:" << Joined(GetEventSceneProbeLog());
    const std::vector<std::string> passes = LogFrom("invoke 1", expected.size());
    EXPECT_EQ(passes, expected) << "the probe's log:" << Joined(GetEventSceneProbeLog());
}

TEST(DataBuilderEventScene, AnAdditiveAndASingleLoadReachTheScriptEventsAndKeepTheKeptObject)
{
    const bool beforeLoads = !IsEventSceneProbeDone();
    if (beforeLoads) {
        EXPECT_NE(nullptr, FindGameObject("Bystander"));
    }
    ASSERT_TRUE(RunProbe()) << "the probe's log:" << Joined(GetEventSceneProbeLog());
    // The first scene's own load, then the probe's: the additive load reaches the handlers with the
    // second scene and its mode, the coroutine resumes once it is done; the single load unloads both
    // scenes, loads the second again and makes it the active scene (the previous one is gone by then).
    EXPECT_EQ(LogFrom("scene loaded Events single", 2),
              (std::vector<std::string>{"scene loaded Events single", "active scene (none) -> Events"}));
    const std::vector<std::string> loads = LogFrom("waiting for the additive load", 20);
    EXPECT_EQ(loads, (std::vector<std::string>{
                         "waiting for the additive load", "scene loaded Second additive",
                         "additive load done True", "waiting for the single load", "scene unloaded 1",
                         "scene unloaded 1", "scene loaded Second single", "active scene (none) -> Second",
                         "single load done True, active Second"}))
        << "the probe's log:" << Joined(GetEventSceneProbeLog());
    EXPECT_NE(nullptr, FindGameObject("Events Root")) << "kept with DontDestroyOnLoad";
    EXPECT_EQ(nullptr, FindGameObject("Bystander")) << "the single load unloads the first scene";
    EXPECT_NE(nullptr, FindGameObject("Second Root"));
}
} // namespace

namespace
{
constexpr char kScratchTemplate[] = "/tmp/torvo-databuilder-events-XXXXXX";
}

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<PlayerEnvironment, &s_Scratch, kScratchTemplate>();
}
