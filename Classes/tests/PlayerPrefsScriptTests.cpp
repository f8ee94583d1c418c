// Script code using the script-side PlayerPrefs over the shell's native bodies, with the runtime started
// through the player's own entry point (the engine's data start-up is the test program's).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/PlayerEntryPoints.h"
#include "Classes/PlayerPrefs.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "platform/appkit/Facts.h"
#include "platform/appkit/testing/TemporaryHome.h"
#include "platform/runtime/Runtime.h"

namespace
{
bool AfterStart()
{
    SetScriptingRuntimeUsesFinalizerThread(false);
    PlayerEngineHooks hooks = GetEnginePlayerEngineHooks();
    // The test program has already run the engine's start-up; the player's data folder is not needed.
    hooks.initEngineNoGraphics = [](const char*, const char*) { return true; };
    SetPlayerEngineHooks(hooks);
    PlayerInitEngineNoGraphicsIOS(ak::testing::UseTemporaryHome().c_str());
    return IsScriptingRuntimeStarted();
}

void BeforeStop()
{
    rt::GCWaitForPendingFinalizers();
    // What the player's stop destroys while the runtime still runs: the meshes and textures scripts made.
    DestroyRunTimeScriptAssets();
    UninstallScriptRuntimeHooks();
    ShutdownScriptingRuntime();
    ResetPlayerEngineHooks();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    // The engine classes the player registers (script textures, for one, need theirs).
    startup.registerClasses = &RegisterAllEngineClassCallbacks;
    startup.afterStart = &AfterStart;
    startup.beforeStop = &BeforeStop;
    return startup;
}

namespace
{
using Prefs = TorvoEngine::PlayerPrefs;
namespace icall = TorvoEngine::icall;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

std::string Text(rt::String* s)
{
    return s == nullptr ? std::string("<null>") : rt::StringToUtf8(s);
}

class PlayerPrefsScript : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Folder.Path().empty());
        ak::UserDefaults::SetStandardPathForTests(m_Folder.Path() + "/torvo.defaults");
    }
    void TearDown() override { ak::UserDefaults::ResetStandardForTests(); }
    ak::testing::ScopedTempFolder m_Folder{"torvo_prefs"};
};

TEST(PlayerPrefsScriptStartup, ThePlayersStartUpRegistersEveryPreferenceBody)
{
    using icall::Id;
    const std::vector<const char*> unregistered = icall::ListUnregistered();
    for (Id id : {Id::PlayerPrefs_TrySetInt, Id::PlayerPrefs_TrySetSetString, Id::PlayerPrefs_GetInt,
                  Id::PlayerPrefs_GetString, Id::PlayerPrefs_DeleteAll})
    {
        const std::string name = icall::Name(id);
        for (const char* missing : unregistered)
            EXPECT_NE(name, missing);
    }
}

TEST_F(PlayerPrefsScript, ValuesRoundTripThroughTheStoreAndTypedReadsAnswerTheDefaultForOtherKinds)
{
    EXPECT_TRUE(Prefs::TrySetInt(S("score"), -7));
    EXPECT_EQ(Prefs::GetInt(S("score"), 1), -7);
    EXPECT_EQ(PlayerPrefs::GetInt("score", 1), -7); // the native store holds what the script wrote
    EXPECT_EQ(Text(Prefs::GetString(S("score"), S("dflt"))), "dflt");

    // A string under the same key replaces the number.
    EXPECT_TRUE(Prefs::TrySetSetString(S("score"), S("h\xC3\xA9llo \xE2\x82\xAC")));
    EXPECT_EQ(Prefs::GetInt(S("score"), 1), 1);
    EXPECT_EQ(Text(Prefs::GetString(S("score"), S("dflt"))), "h\xC3\xA9llo \xE2\x82\xAC");

    // Another component's floating-point value is not an integer preference.
    ak::UserDefaults::Standard().SetDouble("volume", 0.5);
    EXPECT_EQ(Prefs::GetInt(S("volume"), 9), 9);

    // A missing key with a null default answers an empty string, not null.
    EXPECT_EQ(Text(Prefs::GetString(S("missing"), nullptr)), "");
    EXPECT_EQ(Text(Prefs::GetString(S("missing"))), "");

    // "@" and "_" name one preference.
    Prefs::SetInt(S("user@mail"), 3);
    EXPECT_EQ(Prefs::GetInt(S("user_mail"), 0), 3);
}

TEST_F(PlayerPrefsScript, ANullKeyIsTheEmptyKeyAndANullStringValueStoresTheEmptyString)
{
    // The store keeps no empty key: the write still answers true and reads answer the default.
    EXPECT_TRUE(Prefs::TrySetInt(nullptr, 42));
    EXPECT_EQ(Prefs::GetInt(S(""), 7), 7);
    EXPECT_EQ(Prefs::GetInt(nullptr, 7), 7);
    EXPECT_TRUE(Prefs::TrySetSetString(S("name"), nullptr));
    EXPECT_EQ(Text(Prefs::GetString(S("name"), S("dflt"))), "");
}

TEST_F(PlayerPrefsScript, DeleteAllRemovesEveryKeyAndSyncWritesTheStore)
{
    Prefs::SetInt(S("level"), 12);
    Prefs::SetString(S("name"), S("Ana"));
    ak::UserDefaults::Standard().SetString("torvo.cloud_userid", "abc");
    PlayerPrefs::Sync();
    {
        ak::UserDefaults reread(m_Folder.Path() + "/torvo.defaults");
        EXPECT_EQ(reread.ObjectForKey("level"), ak::Value((int64_t)12));
        EXPECT_EQ(reread.ObjectForKey("name"), ak::Value("Ana"));
    }
    Prefs::DeleteAll();
    EXPECT_EQ(Prefs::GetInt(S("level"), -1), -1);
    EXPECT_EQ(Text(Prefs::GetString(S("torvo.cloud_userid"), S("none"))), "none");
    PlayerPrefs::Sync();
    ak::UserDefaults reread(m_Folder.Path() + "/torvo.defaults");
    EXPECT_TRUE(reread.ObjectForKey("name").IsNone());
}
TEST_F(PlayerPrefsScript, ThePlayersCleanupWritesWhatTheQuitMessagesStored)
{
    PlayerEngineHooks hooks = GetPlayerEngineHooks();
    const PlayerEngineHooks saved = hooks;
    // The engine's stop stands in for the scripts' quit messages, which store a preference.
    hooks.playerStop = [](bool) { Prefs::SetInt(S("lastLevel"), 4); };
    hooks.destroyGfxDeviceAndCleanup = nullptr;
    SetPlayerEngineHooks(hooks);
    PlayerCleanupIOS();
    SetPlayerEngineHooks(saved);
    ResetPlayerEntryPointsForTests();

    EXPECT_FALSE(ak::UserDefaults::Standard().HasPendingChanges());
    ak::UserDefaults reread(m_Folder.Path() + "/torvo.defaults");
    EXPECT_EQ(reread.ObjectForKey("lastLevel"), ak::Value((int64_t)4));
}
} // namespace
