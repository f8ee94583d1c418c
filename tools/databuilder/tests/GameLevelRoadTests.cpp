// The road of a level through the shipped player: the data builder writes the level road bundle
// (samples/levelroad.txt: a level manager with its part counts, construction spot, preview target, a
// resettable object, the game session, data and progress, the building screen and the level camera on
// the tagged main camera),
// the player starts it headless through its one start-up path with a scripted tap from the app shell's
// headless back end, and the level probe prints the level's state changes with their frames: the
// set-up requests the preview (state 2), the tap starts the preview flight (3) in the frame that sees
// the touch, and the end of the camera's preview path gives building (1), the camera at the construction
// spot at its minimum size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/tests/support/EngineTestMain.h"

namespace fs = std::filesystem;

namespace
{
std::string s_Scratch;

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One state change the probe printed.
struct StateChange
{
    int frame, state, previous, touches;
};

std::vector<StateChange> StateChanges(const std::string& output)
{
    static const std::regex line("LevelRoadProbe: frame (\\d+) state (\\d+) from (\\d+), (\\d+) touches");
    std::vector<StateChange> changes;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator();
         ++it)
        changes.push_back(
            {std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])});
    return changes;
}

// Runs the player on the bundle for `refreshes` display refreshes with the app shell's script.
int RunPlayer(const std::string& name, int refreshes, const std::string& script, std::string& output)
{
    const fs::path root = fs::path(s_Scratch) / (name + "-root");
    fs::create_directories(root);
    const fs::path log = fs::path(s_Scratch) / (name + ".log");
    const std::string command = "TORVO_APP_ROOT=" + Quoted(root.string()) + " " + Quoted(TORVO_PLAYER) +
                                " --bundle " + Quoted(s_Scratch + "/bundle") + " --frames " +
                                std::to_string(refreshes) +
                                (script.empty() ? "" : " --script " + Quoted(script)) + " -batchmode >" +
                                Quoted(log.string()) + " 2>&1";
    const int status = std::system(command.c_str());
    output = ReadText(log);
    return status;
}

class BundleEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const std::string command = Quoted(TORVO_DATABUILDER) + " " + Quoted(TORVO_SAMPLES "/levelroad.txt") +
                                    " " + Quoted(s_Scratch + "/bundle") + " >" +
                                    Quoted(s_Scratch + "/databuilder.log") + " 2>&1";
        ASSERT_EQ(0, std::system(command.c_str())) << ReadText(s_Scratch + "/databuilder.log");
    }
};

TEST(GameLevelRoad, SetUpPreviewsTheLevelATapFliesThePreviewAndItsPathEndsInBuilding)
{
    std::string output;
    ASSERT_EQ(0, RunPlayer("preview", 600, "20:tap 100 100", output)) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
    const std::vector<StateChange> changes = StateChanges(output);
    ASSERT_EQ(changes.size(), 3u) << output;
    // The set-up's request, before the first frame.
    EXPECT_EQ(changes[0].state, 2);
    EXPECT_EQ(changes[0].previous, 0);
    EXPECT_EQ(changes[0].frame, 0);
    // The tap moves the preview on in the frame whose input holds the touch.
    EXPECT_EQ(changes[1].state, 3);
    EXPECT_EQ(changes[1].previous, 2);
    EXPECT_EQ(changes[1].touches, 1);
    EXPECT_GT(changes[1].frame, 0);
    // The camera's preview path ends later, in building.
    EXPECT_EQ(changes[2].state, 1);
    EXPECT_EQ(changes[2].previous, 3);
    EXPECT_GT(changes[2].frame, changes[1].frame + 10);
    // The set-up's other steps: the standard mode object, the resettable object kept switched off as the
    // template of every retry, the level's name stored as the current level; building views the
    // construction spot from the camera's depth at the minimum size.
    for (const char* line :
         {"LevelRoadProbe: quit in state 1\n", "LevelRoadProbe: mode DefaultLevelMode\n",
          "LevelRoadProbe: template Crate, active 0\n", "LevelRoadProbe: current level Level\n",
          "LevelRoadProbe: camera at -4.00 0.00 -15.00, size 7.00\n",
          // The building screen's stock: the driver once and the frame twice, with their
          // icons; the game data's third part type is not stocked by the level.
          "LevelRoadProbe: stock type 10, limit 1, used 0, icon 1\n",
          "LevelRoadProbe: stock type 5, limit 2, used 0, icon 1\n",
          // The HUD's counter slots show the stored counts (none yet; without the purchase
          // manager a zero shows as "0"), none highlighted with nothing switched on.
          "LevelRoadProbe: hud slot 1 text '0', highlighted 0\n",
          "LevelRoadProbe: hud slot 4 text '0', highlighted 0\n",
          "LevelRoadProbe: hud slot 5 text '0', highlighted 0\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
}

TEST(GameLevelRoad, WithoutATouchThePreviewWaitsItsFiveSecondsBeforeFlying)
{
    std::string output;
    ASSERT_EQ(0, RunPlayer("wait", 600, "", output)) << output;
    const std::vector<StateChange> changes = StateChanges(output);
    ASSERT_GE(changes.size(), 2u) << output;
    EXPECT_EQ(changes[0].state, 2);
    EXPECT_EQ(changes[1].state, 3);
    EXPECT_EQ(changes[1].touches, 0);
    EXPECT_GT(changes[1].frame, 100) << "the wait ends only after 5 s of level time";
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        char scratch[] = "/tmp/torvo-level-road-XXXXXX";
        if (mkdtemp(scratch) == nullptr)
            return;
        s_Scratch = scratch;
        setenv("TORVO_APP_ROOT", (s_Scratch + "/test-root").c_str(), 1);
        ::testing::AddGlobalTestEnvironment(new BundleEnvironment());
    };
    startup.engineCore = false;
    startup.afterStart = [] { return !s_Scratch.empty(); };
    startup.afterStop = []
    {
        GetStaticCallbackList().RunDestroy();
        if (!s_Scratch.empty())
            fs::remove_all(s_Scratch);
    };
    return startup;
}
