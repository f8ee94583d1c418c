// The shipped player run twice on the data builder's progress bundle (samples/progress.txt), on one
// application folder: the first run's game progress writes the enciphered store at data version 6 with the
// build configuration asset's version as the last build, sends one profile event with an empty profile id,
// and the build configuration logs its decorated label; the second run loads the store and saves the same
// bytes. The store is read back here with the game's own store class.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerStartup.h"
#include "game/core/PersistenceConstants.h"
#include "game/core/ProgressKeys.h"
#include "game/core/SecureKeyValueStore.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"
#include "tools/player/DemoScripts.h"
#include "tools/player/tests/SampleBundleBuild.h"

namespace fs = std::filesystem;

namespace
{
std::string s_Scratch;

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The player's runs on one bundle and one application folder, each run's output and exit status.
struct PlayerRuns
{
    fs::path bundle, root;

    int Run(const std::string& name, std::string& output) const
    {
        const fs::path log = fs::path(s_Scratch) / (name + ".log");
        const std::string command = "TORVO_APP_ROOT=" + ShellQuoted(root.string()) + " " +
                                    ShellQuoted(TORVO_PLAYER) + " --bundle " + ShellQuoted(bundle.string()) +
                                    " --frames 30 -batchmode >" + ShellQuoted(log.string()) + " 2>&1";
        const int status = std::system(command.c_str());
        output = ReadTextFile(log);
        return status;
    }
};

// The test process reads the store with the game's classes: the script runtime over the bundle's
// managed folder and the engine before graphics, as the player starts them (no scene is loaded).
class RuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(BuildSampleBundle(TORVO_SAMPLES "/progress.txt", s_Scratch + "/bundle",
                                      s_Scratch + "/databuilder.log"));
        const std::string data = s_Scratch + "/bundle/Data";
        RegisterScriptRuntimeModule("Assembly-CSharp", &InstallDemoScripts);
        ASSERT_TRUE(StartEngineScriptRuntime((data + "/Managed").c_str()));
        ASSERT_TRUE(InitializeEngine());
        InitPersistentManager();
        ASSERT_TRUE(PlayerInitEngineNoGraphics(data, s_Scratch + "/bundle"));
    }
    void TearDown() override { PlayerStop(true); }
};

TEST(GameProgressLifecycle, ThePlayerRunsTwiceOnABuilderBundleAndSavesTheSameStore)
{
    PlayerRuns runs{fs::path(s_Scratch) / "bundle", fs::path(s_Scratch) / "root"};
    std::string first;
    ASSERT_EQ(0, runs.Run("run1", first)) << first;
    // The decorated build label, and one profile event with an empty id.
    EXPECT_EQ(CountOf(first, "=====Progress 6.0=====\n"), 1u) << first;
    EXPECT_EQ(CountOf(first, "ProgressProbe: profile changed, profileId ''\n"), 1u) << first;
    EXPECT_EQ(CountOf(first, "ProgressProbe: 1 profile events\n"), 1u) << first;

    // The store in the player's persistent folder.
    fs::path file;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(runs.root))
        if (entry.path().filename() == game::kProgressFileName)
            file = entry.path();
    ASSERT_FALSE(file.empty()) << "the first run wrote no " << game::kProgressFileName;
    const std::string bytes = ReadTextFile(file);
    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(bytes.find("DataVersion"), std::string::npos) << "the store is enciphered";
    auto* store = rt::NewObject<SecureKeyValueStore>(rt::StringNew(file.c_str()), true,
                                                     rt::StringNew(game::kProgressDefaultPassPhrase));
    store->Load();
    EXPECT_EQ(store->GetInt(rt::StringNew(game::kDataVersionKey), 0), 6);
    rt::String* lastBuild = store->GetString(rt::StringNew(game::kLastBuildKey), nullptr);
    ASSERT_NE(lastBuild, nullptr);
    EXPECT_EQ(rt::StringToUtf8(lastBuild), "6.0.2") << "the build configuration asset's version";

    const fs::path previous = file.string() + game::kStorePreviousSuffix;
    EXPECT_FALSE(fs::exists(previous)) << "the first save had no older file to keep";

    // The second run loads that store and saves it again (the first run's file kept as the previous
    // copy), byte for byte.
    std::string second;
    ASSERT_EQ(0, runs.Run("run2", second)) << second;
    EXPECT_EQ(CountOf(second, "ProgressProbe: profile changed, profileId ''\n"), 1u) << second;
    EXPECT_TRUE(fs::exists(previous)) << "the second run saved";
    EXPECT_EQ(ReadTextFile(previous), bytes);
    EXPECT_EQ(ReadTextFile(file), bytes) << "an unchanged store saves to the same bytes";
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        char scratch[] = "/tmp/torvo-progress-lifecycle-XXXXXX";
        if (mkdtemp(scratch) == nullptr)
            return;
        s_Scratch = scratch;
        // The test process's own application folder, apart from the player runs'.
        setenv("TORVO_APP_ROOT", (s_Scratch + "/test-root").c_str(), 1);
        ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment());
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
