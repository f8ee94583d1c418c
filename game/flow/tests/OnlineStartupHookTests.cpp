// The online start-up hook: signed in before its start with the overlay there, its prefab's copy exists
// right after the start; signed in later, the copy comes with the sign-in, or with the
// overlay when that comes later still; the stored options switch options 2 and 11 off only once the cloud
// copy is ready and only while option 11 is on.
#include <gtest/gtest.h>

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/OnlineStartupHook.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/ScreenServices.h"

namespace online_startup_hook_tests
{
namespace TE = TorvoEngine;

// Fixture for the start-up hook. The sign-in flag, both event delegates, the overlay holder and
// the cloud-ready flag are statics that outlive a test, so they are cleared before and after each
// one. A value left over could make a hook copy its prefab too early or call a handler of an
// earlier test.
class OnlineStartupHookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        OnlineServicesManager::s_isStarted = false;
        OnlineServicesManager::s_signedIn = nullptr;
        GameStateAccess::s_overlayReady = nullptr;
        GameStateAccess::s_instance = nullptr;
        GameProgress::s_cloudStoreReady = false;
        m_hook = gametest::Create<OnlineStartupHook>();
        m_hook->m_prefab = rt::NewObject<TE::GameObject>(rt::StringNew("Prefab"));
    }
    void TearDown() override
    {
        OnlineServicesManager::s_isStarted = false;
        OnlineServicesManager::s_signedIn = nullptr;
        GameStateAccess::s_overlayReady = nullptr;
        GameStateAccess::s_instance = nullptr;
        GameProgress::s_cloudStoreReady = false;
        Singleton<BuildConfig>::s_instance = nullptr;
    }
    // The engine's counter covers every clone made so far, so a test takes its value first and
    // compares only the difference.
    int Copies(int before) { return gametest::Engine().clones - before; }
    OnlineStartupHook* m_hook = nullptr;
};

TEST_F(OnlineStartupHookTest, ThePrefabIsCopiedOnceSignedInAndTheOverlayIsThere)
{
    auto* holder = gametest::Create<GameStateAccess>();
    holder->Awake();
    holder->SetOverlay(holder->m_overlay);
    OnlineServicesManager::s_isStarted = true;
    const int before = gametest::Engine().clones;
    // Both conditions hold by now and the test raises no sign-in event, so the copy has to come
    // from Start itself.
    m_hook->Start();
    EXPECT_EQ(Copies(before), 1);
}

TEST_F(OnlineStartupHookTest, ALaterSignInAndALaterOverlayEachWaitForTheOther)
{
    // Taken once before Start, so the counts below are running totals: 0 after Start, 0 after the
    // sign-in, 1 after the overlay, and still 1 after a repeated sign-in.
    const int before = gametest::Engine().clones;
    m_hook->Start();
    EXPECT_EQ(Copies(before), 0);
    OnlineServicesManager::RaiseSignedIn();
    EXPECT_EQ(Copies(before), 0); // no overlay holder yet
    auto* holder = gametest::Create<GameStateAccess>();
    holder->Awake();
    holder->SetOverlay(holder->m_overlay);
    EXPECT_EQ(Copies(before), 1);
    OnlineServicesManager::RaiseSignedIn(); // the hook left the sign-in event
    EXPECT_EQ(Copies(before), 1);
}

TEST_F(OnlineStartupHookTest, TheStoredOptionsApplyOnceTheCloudCopyIsReadyAndOnlyWithOptionEleven)
{
    struct Case
    {
        const char* config;
        bool storedFlag;
        bool option2After;
        bool option11After;
    };
    // With the stored flag true and option 11 on, both options go off. With the flag false, both
    // stay on. In the third row option 11 is absent and reads as false, so option 2 stays on
    // although the flag is true.
    const Case cases[] = {
        {R"({"appVersion":"1","option02":true,"option11":true})", true, false, false},
        {R"({"appVersion":"1","option02":true,"option11":true})", false, true, true},
        {R"({"appVersion":"1","option02":true})", true, true, false},
    };
    for (const Case& c : cases)
    {
        BuildConfig* config = gametest::InstallBuildConfig(c.config);
        GameProgress::SetBool(rt::StringNew(GameProgress::kStoredFlagKey), c.storedFlag, 1);
        // The previous case left this true, which would spoil the check made before the cloud copy
        // is ready.
        GameProgress::s_cloudStoreReady = false;
        auto* hook = gametest::Create<OnlineStartupHook>();
        hook->Start();
        gametest::StepCoroutines();
        EXPECT_TRUE(config->get_Option02()) << c.config << " before the cloud copy";
        GameProgress::s_cloudStoreReady = true;
        gametest::StepCoroutines();
        EXPECT_EQ(config->get_Option02(), c.option2After) << c.config << " " << c.storedFlag;
        EXPECT_EQ(config->get_Option11(), c.option11After) << c.config << " " << c.storedFlag;
        // The engine is not reset between cases, so this keeps the finished case's hook from
        // staying subscribed while the next one runs.
        OnlineServicesManager::s_signedIn = nullptr;
    }
}
} // namespace online_startup_hook_tests
