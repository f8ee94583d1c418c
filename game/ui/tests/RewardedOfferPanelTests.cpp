// The rewarded offer panel's looks as its controller reports, the grant (stored counter, the panel
// hidden, the effect's count and interval, the cooldown) and the callbacks that run once; the level
// overlay spawner without a prefab; the kind-four prop's kind and flag.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameProgress.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/ConfigData.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelOverlaySpawner.h"
#include "game/level/MeshPropBehaviour.h"
#include "game/level/PropStateSwitch.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/RewardedOfferPanel.h"
#include "game/ui/AnimatedCounter.h"

namespace rewarded_offer_panel_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// Globals, because the log object is handed straight to the delegate and the test keeps no pointer
// to it. SetUp resets only the count, so the value means something only after at least one call.
int g_availableCalls = 0;
bool g_availableValue = false;
// A managed type, since the panel's callback is a managed delegate and needs a managed target. It
// must be registered with the runtime before the first NewObject.
struct OfferLog : rt::Object
{
    void Ctor() {}
    void OnAvailable(bool on)
    {
        ++g_availableCalls;
        g_availableValue = on;
    }
};

// The panel is driven by direct calls to its controller callbacks. What a test can observe is the
// active flag of three stand-alone look objects, the stored balance and a few static fields, which
// is why SetUp and TearDown deal so much with statics.
class RewardedOfferPanelTest : public testing::Test
{
protected:
    // Registers the log type once for the whole suite, before any test creates an instance.
    static void SetUpTestSuite()
    {
        rt::Image* image = rt::ImageGetOrCreate("Assembly-CSharp.dll");
        rt::ClassBuilder<OfferLog>(image, "Tests", "RewardedOfferLog", rt::TypeAttr::Public)
            .constructor<&OfferLog::Ctor>()
            .TORVO_RT_METHOD(OfferLog, OnAvailable);
    }
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        gametest::InstallBuildConfig();
        // The balance is kept in a file inside this test's own folder, so a grant neither sees nor
        // changes progress from another test.
        GameProgress::s_store = rt::NewObject<SecureKeyValueStore>(rt::StringNew((m_dir / "p.dat").c_str()),
                                                                   false, rt::StringNew("k"));
        // Activation only sets the flag on the native record, the same flag that Active() and
        // Looks() read.
        gametest::ReplaceBody<Id::GameObject_SetActive>([](TE::GameObject* g, bool on)
                                                        { gametest::NativeOf(g)->active = on; });
        g_availableCalls = 0;
        PropStateSwitch::s_availablePlacements = nullptr;
        // A grant moves this static time 240 s ahead; without the reset, the cooldown of one test
        // would reach into the next.
        LevelManager::s_nextOfferTime = 0.0f;
        m_panel = gametest::Create<RewardedOfferPanel>();
        // GameData serves only as some component to hang a game object on; the panel just switches
        // these objects on and off.
        m_panel->m_loadingLook = gametest::Create<GameData>()->get_gameObject();
        m_panel->m_offerLook = gametest::Create<GameData>()->get_gameObject();
        m_panel->m_unavailableLook = gametest::Create<GameData>()->get_gameObject();
    }
    // The replaced bodies are put back before the engine is reset. The folder is removed with an
    // error code, so a failed removal does not throw out of the teardown.
    void TearDown() override
    {
        GameConfiguration::s_sections = nullptr;
        PropStateSwitch::s_availablePlacements = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    bool Active(TE::GameObject* o) { return gametest::NativeOf(o)->active; }
    // Loading, offer, unavailable: which look is shown.
    std::string Looks()
    {
        // Each look has a fixed place, so a wrong combination is visible too: "-O-" is the offer
        // alone, while "LO-" would mean that two looks are on together.
        return std::string(Active(m_panel->m_loadingLook) ? "L" : "-") +
               (Active(m_panel->m_offerLook) ? "O" : "-") + (Active(m_panel->m_unavailableLook) ? "U" : "-");
    }
    RewardedOfferPanel* m_panel = nullptr;
    std::filesystem::path m_dir;
};

TEST_F(RewardedOfferPanelTest, TheLooksFollowTheControllerAndTheAvailableCallbackRunsOnce)
{
    m_panel->m_itemCount = 3;
    m_panel->Initialise();
    EXPECT_EQ(Looks(), "--U"); // no offer for the placement
    m_panel->OnOfferLoading();
    EXPECT_EQ(Looks(), "L--");
    // The callback is dropped after its first run: two reports in a row give one call, with true
    // as its argument.
    m_panel->m_onAvailable =
        rt::NewDelegate<ProgressBoolCallback, &OfferLog::OnAvailable>(rt::NewObject<OfferLog>());
    m_panel->OnOfferAvailable();
    m_panel->OnOfferAvailable();
    EXPECT_EQ(Looks(), "-O-");
    EXPECT_EQ(g_availableCalls, 1);
    EXPECT_TRUE(g_availableValue);
    // Unavailable clears a waiting callback: it never runs after.
    m_panel->m_onAvailable =
        rt::NewDelegate<ProgressBoolCallback, &OfferLog::OnAvailable>(rt::NewObject<OfferLog>());
    m_panel->OnOfferUnavailable();
    m_panel->OnOfferAvailable();
    EXPECT_EQ(g_availableCalls, 1);
    // No items: never the offer look; another look number changes nothing shown.
    m_panel->m_itemCount = 0;
    // The controller reports an offer, but with zero items the panel shows its unavailable look
    // instead.
    m_panel->OnOfferAvailable();
    EXPECT_EQ(Looks(), "--U");
    // The number is stored in m_look even though it matches no look, and the objects keep what
    // they showed before.
    m_panel->SetLook(7);
    EXPECT_EQ(Looks(), "--U");
    EXPECT_EQ(m_panel->m_look, 7);
}

// The interval is one second divided by the count, so 5 items give 0.2 s. The clock does not
// advance in this test, so the end of the cooldown can be compared with the current time plus 240
// s.
TEST_F(RewardedOfferPanelTest, AGrantAddsTheItemsHidesThePanelAndStartsTheCooldown)
{
    m_panel->m_itemCount = 5;
    m_panel->Initialise();
    const int32_t before = GameProgress::GetBalance();
    m_panel->OnRewardGranted();
    EXPECT_EQ(GameProgress::GetBalance(), before + 5);
    EXPECT_FALSE(Active(m_panel->get_gameObject()));
    EXPECT_EQ(m_panel->m_effectCount, 5);
    EXPECT_FLOAT_EQ(m_panel->m_effectInterval, 0.2f);
    EXPECT_FLOAT_EQ(LevelManager::s_nextOfferTime, gametest::Engine().realtime + 240.0f);
    // A count below 1 grants nothing.
    auto* empty = gametest::Create<RewardedOfferPanel>();
    empty->OnRewardGranted();
    EXPECT_EQ(GameProgress::GetBalance(), before + 5);
}

// The granted items fly from the panel into the currency display, one every 1 / count seconds of real
// time (five: 0.2 s apart, all launched within the second); without the display nothing flies.
TEST_F(RewardedOfferPanelTest, AGrantFliesTheItemsIntoTheCurrencyDisplayOverASecond)
{
    // Always taking the lower bound makes each random draw the same on every run.
    gametest::ReplaceBody<Id::Random_Range>([](float lo, float) -> float { return lo; });
    auto* counter = gametest::Create<CurrencyCounter>();
    // Constructor and Awake are called by hand, and the collector is linked before the grant,
    // since the flight goes through the counter's m_flyIn.
    counter->Ctor();
    counter->Awake();
    auto* collector = gametest::Create<FlyingRewardCollector>();
    collector->Ctor();
    collector->m_rewardPrefab = gametest::Create<GameData>()->get_gameObject();
    collector->m_target = gametest::Create<GameData>()->get_transform();
    collector->m_target->set_position(TE::Vector3{1000.0f, 0.0f, 0.0f});
    counter->m_flyIn = collector;
    // Makes waits last their stated time as AdvanceFrame moves the clock; without it the launches
    // could not be told apart by time. It is switched off again at the end because it is a setting
    // of the shared engine.
    gametest::Engine().timedWaits = true;
    m_panel->m_itemCount = 5;
    m_panel->Initialise();
    m_panel->OnRewardGranted();
    EXPECT_EQ(collector->m_launched, 0) << "the first waits its interval";
    const float start = gametest::Engine().realtime;
    // The -1 means not sampled yet, so the count is taken once, in the first frame at or after 0.5
    // s.
    int32_t at_half = -1;
    // The fifth launch is due at 1.0 s; the extra 0.05 s leaves room for the frame length and for
    // rounding in the summed times.
    while (gametest::Engine().realtime < start + 1.05f)
    {
        gametest::AdvanceFrame();
        if (at_half < 0 && gametest::Engine().realtime >= start + 0.5f)
            at_half = collector->m_launched;
    }
    // The third launch is due only at 0.6 s, so the sample at half a second must be 2.
    EXPECT_EQ(at_half, 2) << "0.2 and 0.4 s";
    EXPECT_EQ(collector->m_launched, 5);
    gametest::Engine().timedWaits = false;
    CurrencyCounter::s_instance = nullptr;
}

// The placement is listed as available throughout, so the look alone decides: a press in look 0
// shows nothing, and the same press in look 1 shows one offer.
TEST_F(RewardedOfferPanelTest, APressPlaysTheOfferOnlyInTheOfferLook)
{
    PropStateSwitch::s_availablePlacements = rt::NewObject<rt::List<rt::String*>>();
    PropStateSwitch::s_availablePlacements->Add(rt::StringNew(RewardedOfferPanel::kPlacement));
    m_panel->m_itemCount = 2;
    // The counter is static and is not reset between tests, so the checks are relative to its
    // value at the start.
    const int32_t shown = PropStateSwitch::s_shown;
    m_panel->Initialise();
    m_panel->SetLook(0);
    m_panel->OnPressed();
    EXPECT_EQ(PropStateSwitch::s_shown, shown);
    m_panel->SetLook(1);
    m_panel->OnPressed();
    EXPECT_EQ(PropStateSwitch::s_shown, shown + 1);
}

// Start must accept a missing prefab quietly; the engine's clone counter would reveal anything it
// instantiated.
TEST(LevelOverlaySpawner, AGameDataWithoutAnOverlayPrefabLeavesTheLevelUnchanged)
{
    gametest::ResetEngine();
    auto* data = gametest::Create<GameData>();
    data->m_levelOverlayPrefab = nullptr;
    GameBehaviour::s_gameData = data;
    const int clones = gametest::Engine().clones;
    auto* spawner = gametest::Create<LevelOverlaySpawner>();
    spawner->Start();
    EXPECT_EQ(gametest::Engine().clones, clones);
    // The game data belongs to the engine state that is reset next, so the static pointer to it is
    // cleared first.
    GameBehaviour::s_gameData = nullptr;
    gametest::ResetEngine();
}

// Both props point at the same flag, which shows that the difference lies in the type: with the
// flag on, the kind-four prop answers true and the base prop still false. Without a reference the
// answer is false.
TEST(KindFourProp, AnswersKindFourAndTheFlagOfItsReference)
{
    gametest::ResetEngine();
    auto* base = gametest::Create<MeshPropBehaviour>();
    auto* prop = gametest::Create<KindFourPropBehaviour>();
    EXPECT_EQ(base->get_Kind(), 0);
    EXPECT_EQ(prop->get_Kind(), 4);
    EXPECT_FALSE(prop->get_Flag()); // no reference
    auto* flag = gametest::Create<PropFlag>();
    prop->m_reference = flag;
    base->m_reference = flag;
    flag->m_flag = true;
    EXPECT_TRUE(prop->get_Flag());
    EXPECT_FALSE(base->get_Flag());
    // The flag is read at each call and not remembered, so switching it off shows at once.
    flag->m_flag = false;
    EXPECT_FALSE(prop->get_Flag());
    gametest::ResetEngine();
}
} // namespace rewarded_offer_panel_tests
