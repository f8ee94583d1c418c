// The reward machine: tiers and the needle against the thresholds, the thresholds and prices read from
// the configuration as outside data, loads that stop at the next threshold and offer the shortfall for
// the premium balance (the price in 64 bits), redeeming that spends the tier's price once, the
// character's animation notifications, and the timed steps that end when the screen is gone.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/SoundEffectPlayer.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/ConfigData.h"
#include "game/level/ScreenHost.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/AnalyticsReporter.h"
#include "game/ui/AnimatedCounter.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/RewardMachineParts.h"
#include "game/ui/RewardMachineScreen.h"
#include "game/ui/ScreenOverlay.h"
#include "game/ui/tests/AchievementSetup.h"
#include "game/vehicle/screens/BackgroundOverlay.h"
#include "platform/runtime/ClassBuilder.h"
#include <map>

namespace reward_machine_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;
using R = RewardMachineScreen;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// Action and value of each RewardMachineEvent, in the order raised. The tests here see action 3
// with the meter after a load, 4 with the meter after a redeem, 5 with the redeemed tier, and 1
// first in the intro.
std::vector<std::pair<int32_t, int32_t>> g_events;

struct MachineEventLog : rt::Object
{
    void Ctor() {}
    void OnEvent(RewardMachineEvent e) { g_events.push_back({e.action, e.value}); }
};

// The character as text: one animation per line, with its name and its length in seconds. Tests
// step time against these lengths; "nothing" lasts 0.5, so an update of 0.6 carries it past its
// end. The names must match those that Character() hands to the screen.
constexpr const char* kCharacter =
    "skeleton machine\nanimation intro 1\nanimation add 0.5\nanimation add_0 0.5\n"
    "animation add_1 0.5\nanimation add_2 0.5\nanimation add_3 0.5\n"
    "animation loop_0 1\nanimation loop_1 1\nanimation loop_2 1\nanimation loop_3 1\n"
    "animation redeem 2\nanimation nothing 0.5\nanimation empty 0.5\nanimation close 0.5\n";

class RewardMachineTest : public testing::Test
{
protected:
    // Registers the log class with its constructor and handler method once, before any SetUp
    // creates a MachineEventLog and binds OnEvent.
    static void SetUpTestSuite()
    {
        rt::Image* image = rt::ImageGetOrCreate("Assembly-CSharp.dll");
        rt::ClassBuilder<MachineEventLog>(image, "Tests", "MachineEventLog", rt::TypeAttr::Public)
            .constructor<&MachineEventLog::Ctor>()
            .TORVO_RT_METHOD(MachineEventLog, OnEvent);
    }
    void SetUp() override
    {
        BackgroundOverlay::ResetState();
        m_dir = gametest::FreshProgressFolder();
        gametest::InstallBuildConfig();
        // The progress store points at a file inside the fresh folder, so the stock, balance and
        // meter of one test are not carried into the next. TearDown deletes that folder.
        GameProgress::s_store = rt::NewObject<SecureKeyValueStore>(rt::StringNew((m_dir / "p.dat").c_str()),
                                                                   false, rt::StringNew("k"));
        EventManager::ListenerHolder<RewardMachineEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<PointerPressEvent>::m_handler = nullptr;
        gametest::ReplaceBody<Id::GameObject_SetActive>([](TE::GameObject* g, bool on)
                                                        { gametest::NativeOf(g)->active = on; });
        // Random integers give the low bound, which makes any draw among several candidates
        // repeatable.
        gametest::ReplaceBody<Id::Random_RandomRangeInt>([](int32_t low, int32_t) { return low; });
        g_events.clear();
        m_log = rt::NewObject<MachineEventLog>();
        EventManager::AddListener<RewardMachineEvent>(
            EventManager::Handler<RewardMachineEvent, &MachineEventLog::OnEvent>(m_log));
        // The default setup most tests count on: tiers start at 100, 300 and 600, tier 1 costs 80
        // and tier 2 costs 250, tier 3 has no price, and a missing point costs 5. It stands before
        // the screen's Awake so that the sections exist when the screen starts.
        Configure({{"Tier1", "100"}, {"Tier2", "300"}, {"Tier3", "600"}}, {{"Tier1", "80"}, {"Tier2", "250"}},
                  "5");
        // One reward for each of the tiers 1 to 3, all of kind 0, with ids reward_1 to reward_3.
        // The entry of tier n sits at index n - 1, which is how later tests reach in to change or
        // remove a reward.
        m_catalog = gametest::Create<RewardCatalog>();
        m_catalog->m_entries = rt::NewArray<RewardCatalogEntry*>(3);
        for (int32_t i = 0; i < 3; ++i)
        {
            auto* e = rt::NewObject<RewardCatalogEntry>();
            e->m_tier = i + 1;
            e->m_kind = 0;
            e->m_id = rt::StringNew(("reward_" + std::to_string(i + 1)).c_str());
            (*m_catalog->m_entries)[i] = e;
        }
        m_catalog->Awake();
        // The flag is static, so it is put to "no screen" before the new screen wakes, the same
        // state that TearDown leaves behind.
        R::s_screenGone = true;
        m_screen = gametest::Create<R>();
        m_screen->Awake();
    }
    void TearDown() override
    {
        // A test that destroys the screen itself sets m_screen to null, and this check then skips
        // the second OnDestroy.
        if (TE::Object::op_Implicit(m_screen))
            m_screen->OnDestroy();
        EventManager::ListenerHolder<RewardMachineEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<PointerPressEvent>::m_handler = nullptr;
        // The configuration, the catalog and the flag below are statics that would otherwise keep
        // pointing at this test's objects after the engine is reset.
        GameConfiguration::s_sections = nullptr;
        RewardCatalog::s_instance = nullptr;
        R::s_screenGone = true;
        BackgroundOverlay::ResetState();
        gametest::PutBackBodies();
        gametest::ResetEngine();
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    using Pairs = std::vector<std::pair<const char*, const char*>>;
    // Builds one named section from key and value texts and stores it in the shared dictionary.
    // Configure must have created that dictionary first.
    static void Section(const char* name, const Pairs& pairs)
    {
        auto* section = rt::NewObject<ConfigData>(S(name), static_cast<rt::Hashtable*>(nullptr));
        for (const auto& [key, value] : pairs)
            section->Add(S(key), S(value));
        GameConfiguration::s_sections->set_Item(S(name), section);
    }
    // Starts a new dictionary on every call, so nothing of an earlier configuration remains: a
    // pair left out is really missing. Values stay texts, which lets a test pass "lots" or "-40"
    // just as outside data could.
    static void Configure(const Pairs& thresholds, const Pairs& prices, const char* perPoint)
    {
        GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
        Section(R::kSection, thresholds);
        Section(R::kPriceSection, prices);
        Section(R::kShopSection, {{R::kPricePerPointKey, perPoint}});
    }
    // A screen past its intro: idle, with the thresholds read.
    void Ready()
    {
        // A screen fresh from SetUp still counts as busy in its intro and refuses actions.
        // Clearing both flags skips the intro without running its routine.
        m_screen->m_busy = false;
        m_screen->m_introRunning = false;
    }
    // Gives the screen a character and the animation names it plays by. Tests that wait for an
    // animation's end also call RegisterAnimationHandlers, which this helper does not do.
    SkeletonAnimation* Character()
    {
        auto* character = gametest::Create<SkeletonAnimation>();
        character->Ctor();
        character->InitializeWithText(S(kCharacter));
        // The character does not advance by itself; its time moves when a test calls UpdateState,
        // so a test decides exactly when an animation ends.
        character->m_autoUpdate = false;
        auto names = [](std::initializer_list<const char*> list)
        {
            auto* a = rt::NewArray<rt::String*>(static_cast<int32_t>(list.size()));
            int32_t i = 0;
            for (const char* n : list)
                (*a)[i++] = S(n);
            return a;
        };
        m_screen->m_character = character;
        m_screen->m_introAnimation = S("intro");
        m_screen->m_addAnimation = S("add");
        m_screen->m_redeemAnimation = S("redeem");
        m_screen->m_nothingToRedeemAnimation = S("nothing");
        // Four entries each, for tiers 0 to 3. The test with arrays of two entries replaces them
        // to reach past the end.
        m_screen->m_tierAddAnimations = names({"add_0", "add_1", "add_2", "add_3"});
        m_screen->m_tierLoopAnimations = names({"loop_0", "loop_1", "loop_2", "loop_3"});
        return character;
    }
    // True when some line logged since the last clear contains the text. A test that expects a
    // message to be absent, or to come from its latest step, has to clear LogLines first.
    bool Logged(const std::string& part)
    {
        for (const std::string& line : gametest::LogLines())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    MachineEventLog* m_log = nullptr;
    RewardCatalog* m_catalog = nullptr;
    R* m_screen = nullptr;
    std::filesystem::path m_dir;
};

TEST_F(RewardMachineTest, TheTierAndTheNeedleFollowTheThresholds)
{
    // Inside a tier the angle grows linearly from the tier's start. For 50 it is 1 + 36 * 50 / 100
    // = 19, for 150 it is 63 + 22 * 50 / 200 = 68.5, and for 450 it is 116 + 22 * 150 / 300 = 127.
    // The needle jumps at a threshold and stays at 164 from the third on. Tier 4 starts at 3000, a
    // bound that is not among the configured thresholds.
    const struct
    {
        int32_t value;
        int32_t tier;
        float angle;
        float frequency;
    } cases[] = {{0, 0, 1.0f, 1.0f},      {50, 0, 19.0f, 3.0f},     {100, 1, 63.0f, 6.0f},
                 {150, 1, 68.5f, 6.0f},   {300, 2, 116.0f, 9.0f},   {450, 2, 127.0f, 9.0f},
                 {600, 3, 164.0f, 12.0f}, {2999, 3, 164.0f, 12.0f}, {3000, 4, 164.0f, 12.0f}};
    for (const auto& c : cases)
    {
        float frequency = 0.0f;
        EXPECT_EQ(R::GetTier(c.value, 100, 300, 600), c.tier) << c.value;
        EXPECT_FLOAT_EQ(R::NeedleAngle(c.value, 100, 300, 600, &frequency), c.angle) << c.value;
        EXPECT_EQ(frequency, c.frequency) << c.value;
    }
    // Equal thresholds skip their empty segment; thresholds at 0 divide by nothing.
    float frequency = 0.0f;
    // With the first two thresholds both 100, the value 100 already belongs to tier 2 and gets
    // that tier's start angle, 116. With all three at 0, a value of 10 is past the last one and
    // gives 164.
    EXPECT_FLOAT_EQ(R::NeedleAngle(100, 100, 100, 600, &frequency), 116.0f);
    EXPECT_FLOAT_EQ(R::NeedleAngle(10, 0, 0, 0, &frequency), 164.0f);
}

TEST_F(RewardMachineTest, BadConfiguredThresholdsFallBackToZeroAndAreSortedWithALogLine)
{
    // A missing key, a negative number and a word each become 0 while the other two thresholds
    // keep their values. The last case has good numbers in the wrong order: 600, 100, 300 becomes
    // 100, 300, 600. A null message means that the log must stay empty.
    const struct
    {
        Pairs thresholds;
        int32_t t1, t2, t3;
        const char* logged;
    } cases[] = {
        {{{"Tier1", "100"}, {"Tier2", "300"}, {"Tier3", "600"}}, 100, 300, 600, nullptr},
        {{{"Tier2", "300"}, {"Tier3", "600"}}, 0, 300, 600, "no reward_machine/Tier1"},
        {{{"Tier1", "-40"}, {"Tier2", "300"}, {"Tier3", "600"}},
         0,
         300,
         600,
         "\"-40\" is not a number from 0"},
        {{{"Tier1", "lots"}, {"Tier2", "300"}, {"Tier3", "600"}}, 0, 300, 600, "\"lots\" is not a number"},
        {{{"Tier1", "600"}, {"Tier2", "100"}, {"Tier3", "300"}}, 100, 300, 600, "sorted to 100, 300, 600"},
    };
    for (const auto& c : cases)
    {
        gametest::LogLines().clear();
        Configure(c.thresholds, {}, "5");
        // Called directly because the screen woke in SetUp with the default configuration; the
        // case's section has just replaced that one.
        m_screen->ReadThresholds();
        EXPECT_EQ(m_screen->m_t1, c.t1);
        EXPECT_EQ(m_screen->m_t2, c.t2);
        EXPECT_EQ(m_screen->m_t3, c.t3);
        if (c.logged != nullptr)
            EXPECT_TRUE(Logged(c.logged)) << c.logged;
        else
            EXPECT_TRUE(gametest::LogLines().empty());
    }
}

// The price of the missing points is computed in 64 bits: a product past the largest int is no offer
// (in 32 bits it wrapped to a small or negative price), and so is a price per point below 1.
int g_stockChanges = 0;
// A plain function used as the delegate's target, so its count has to live in a global.
void CountStockChange()
{
    ++g_stockChanges;
}

TEST_F(RewardMachineTest, TheOfferPriceIsComputedInSixtyFourBitsAndRefusesNonPositivePrices)
{
    // 5 * 60 = 300, and 1 * INT32_MAX is the largest product still accepted as a price. 100000 *
    // 30000 is 3000000000, past the limit of 2147483647, so the result is 0, which stands for no
    // offer. 65536 * 65536 is 2 to the power 32 and is refused the same way.
    EXPECT_EQ(R::OfferPrice(5, 60), 300);
    EXPECT_EQ(R::OfferPrice(1, INT32_MAX), INT32_MAX);
    EXPECT_EQ(R::OfferPrice(100000, 30000), 0);
    EXPECT_EQ(R::OfferPrice(65536, 65536), 0);
    EXPECT_EQ(R::OfferPrice(0, 60), 0);
    EXPECT_EQ(R::OfferPrice(-3, 60), 0);
    EXPECT_EQ(R::OfferPrice(5, 0), 0);
    // A negative stock spend is refused, not credited; each change of the stock (an addition, a
    // granted spend) is announced, a refused spend is not.
    g_stockChanges = 0;
    // The delegate is kept in a variable because the same one is passed to the removal below.
    auto* handler = rt::NewDelegate<ProgressNotification, &CountStockChange>();
    GameProgress::add_ProgressChanged(handler);
    GameProgress::AddStock(10);
    EXPECT_FALSE(GameProgress::TrySpendStock(-5));
    EXPECT_FALSE(GameProgress::TrySpendStock(0));
    // One more than the 10 held. A spend is all or nothing, so the stock stays at 10 and the count
    // stays at the 1 from the addition.
    EXPECT_FALSE(GameProgress::TrySpendStock(11));
    EXPECT_EQ(GameProgress::GetStock(), 10);
    EXPECT_EQ(g_stockChanges, 1);
    EXPECT_TRUE(GameProgress::TrySpendStock(4));
    EXPECT_EQ(g_stockChanges, 2);
    GameProgress::remove_ProgressChanged(handler);
    // The stock holds 6 here, and adding the largest int stops at that limit instead of wrapping
    // to a negative stock. The handler is already removed, so this change is not counted.
    GameProgress::AddStock(INT32_MAX);
    EXPECT_EQ(GameProgress::GetStock(), INT32_MAX);
    EXPECT_EQ(g_stockChanges, 2) << "removed";
}

TEST_F(RewardMachineTest, ALoadStopsAtTheNextThresholdAndOffersTheShortfall)
{
    Ready();
    // An empty stock: the dialog for all 100 points of tier 1 and nothing loaded.
    m_screen->AddPoints();
    EXPECT_TRUE(Logged("buy dialog for 100 points of tier 1, price 500"));
    EXPECT_EQ(R::GetMeterValue(), 0);
    EXPECT_TRUE(g_events.empty());
    // 40 free where 100 are needed: the dialog for 60, and 40 loaded.
    gametest::LogLines().clear();
    // All 40 points are free, so 100 - 40 = 60 are missing and cost 60 * 5 = 300. The free ones
    // are loaded even though the dialog opens for the rest.
    GameProgress::AddStock(40);
    m_screen->AddPoints();
    EXPECT_TRUE(Logged("buy dialog for 60 points of tier 1, price 300"));
    EXPECT_EQ(R::GetMeterValue(), 40);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0], std::make_pair(3, 40));
    // Enough stock loads up to the next threshold only.
    GameProgress::AddStock(1000);
    // The stock is now 1040 with 40 of it in the meter. This load takes just the 60 points up to
    // 100, and the next one the 200 up to 300, although far more is free.
    m_screen->AddPoints();
    EXPECT_EQ(R::GetMeterValue(), 100);
    m_screen->AddPoints();
    EXPECT_EQ(R::GetMeterValue(), 300);
    EXPECT_EQ(R::GetTier(R::GetMeterValue(), 100, 300, 600), 2);
    // With a price per point of 0 no dialog opens even though points are missing.
    Configure({{"Tier1", "100"}, {"Tier2", "300"}, {"Tier3", "600"}}, {}, "0");
    gametest::LogLines().clear();
    // Brings the meter and the stock back to 0, so the full 100 points of tier 1 are missing
    // again. Spending the whole stock is how these tests empty it; at a stock of 0 that spend is
    // refused, which leaves the 0 as it is.
    R::SetStoredMeterValue(0);
    GameProgress::TrySpendStock(GameProgress::GetStock());
    m_screen->AddPoints();
    EXPECT_FALSE(Logged("buy dialog"));
    EXPECT_TRUE(Logged("no offer for 100 points"));
}

TEST_F(RewardMachineTest, ALoadDuringAnAwaitedAnimationIsReplayedWhenItEnds)
{
    SkeletonAnimation* character = Character();
    Ready();
    GameProgress::AddStock(500);
    // The handlers must be registered before the animation plays, since its end is what releases
    // the busy state.
    m_screen->RegisterAnimationHandlers();
    m_screen->PlayAnimation(S("nothing"), false, false, true);
    ASSERT_TRUE(m_screen->get_IsBusy());
    // A load asked for while the screen is busy is counted in m_pendingLoads instead of being
    // carried out or dropped. Update leaves it waiting until the screen is free.
    m_screen->AddPoints();
    m_screen->Update();
    EXPECT_EQ(R::GetMeterValue(), 0);
    EXPECT_EQ(m_screen->m_pendingLoads, 1);
    character->UpdateState(0.6f); // "nothing" ends
    EXPECT_FALSE(m_screen->m_busy);
    // Replays the one waiting load: 500 free points fill the meter to the first threshold, 100,
    // and the count returns to 0.
    m_screen->Update();
    EXPECT_EQ(R::GetMeterValue(), 100);
    EXPECT_EQ(m_screen->m_pendingLoads, 0);
}

TEST_F(RewardMachineTest, RedeemingSpendsTheTiersPriceOnceAndRaisesSpentThenRedeemed)
{
    Character();
    Ready();
    m_screen->RegisterAnimationHandlers();
    GameProgress::AddStock(150);
    // A meter of 150 is tier 1, whose price is 80. The price leaves both the stock and the meter,
    // 150 - 80 = 70, so the points still in the machine remain covered by the stock.
    R::SetStoredMeterValue(150);
    m_screen->Redeem();
    EXPECT_EQ(GameProgress::GetStock(), 70);
    EXPECT_EQ(R::GetMeterValue(), 70);
    ASSERT_EQ(g_events.size(), 2u);
    // The spending is reported before the reward: first action 4 with the 70 left in the meter,
    // then action 5 with tier 1.
    EXPECT_EQ(g_events[0], std::make_pair(4, 70));
    EXPECT_EQ(g_events[1], std::make_pair(5, 1));
    EXPECT_TRUE(GameProgress::IsCollected(S(RewardCatalog::kCollectOwner), S("reward_1")));
    // The catalog had a single reward for tier 1, and once it is collected none is left to give.
    EXPECT_EQ(RewardCatalog::CountForTier(1), 0);
    // The redeem animation keeps the screen locked until the reveal closes.
    EXPECT_TRUE(m_screen->get_IsBusy());
    // A second press while the screen is locked must neither spend again nor raise events, so the
    // count stays at 2.
    m_screen->Redeem();
    EXPECT_EQ(g_events.size(), 2u);
    m_screen->CloseReveal();
    EXPECT_FALSE(m_screen->m_busy);
}

// A reward of kind 3 reports the machine's achievement at 100 percent when it is redeemed; other kinds
// report nothing.
TEST_F(RewardMachineTest, RedeemingARewardOfKindThreeReportsTheMachinesAchievement)
{
    // Installed for this test alone and removed at its end, because TearDown does not take the
    // achievements down.
    const gametest::AchievementSetup achievements = gametest::InstallAchievements();
    achievements.Define(R::kAchievementKey, 1);
    Character();
    Ready();
    m_screen->RegisterAnimationHandlers();
    GameProgress::AddStock(1000);
    // Tier 1 holds a reward of kind 0, the case that must report nothing.
    R::SetStoredMeterValue(150);
    m_screen->Redeem();
    EXPECT_EQ(achievements.Reports(R::kAchievementKey), 0) << "kind 0";
    // Releases the lock of the first redeem. Without it the second Redeem would be ignored and no
    // report could arrive.
    m_screen->CloseReveal();
    (*m_catalog->m_entries)[1]->m_kind = R::kAchievementKind;
    // Exactly at the second threshold, so this redeem takes tier 2, whose reward was just changed
    // to the achievement kind. Its price of 250 is covered by what is left of the 1000 points.
    R::SetStoredMeterValue(300);
    m_screen->Redeem();
    EXPECT_EQ(achievements.Reports(R::kAchievementKey), 1);
    EXPECT_EQ(achievements.Progress(R::kAchievementKey), 100.0);
    m_screen->CloseReveal();
    gametest::RemoveAchievements();
}

TEST_F(RewardMachineTest, ATierWithoutAPositivePriceOrWithoutStockIsNotRedeemed)
{
    Character();
    Ready();
    m_screen->RegisterAnimationHandlers();
    // Three prices that are no positive number, each with plenty of stock, and then a good price
    // of 80 against a stock of 50. The meter of 120 is tier 1 in all of them, so the refusal comes
    // from the price or the stock and not from the tier.
    const struct
    {
        const char* price;
        int32_t stock;
    } cases[] = {{"0", 500}, {"-80", 500}, {"abc", 500}, {"80", 50}};
    for (const auto& c : cases)
    {
        Configure({{"Tier1", "100"}, {"Tier2", "300"}, {"Tier3", "600"}}, {{"Tier1", c.price}}, "5");
        // Emptied first and then filled, so the round starts with exactly the case's stock.
        GameProgress::TrySpendStock(GameProgress::GetStock());
        GameProgress::AddStock(c.stock);
        R::SetStoredMeterValue(120);
        g_events.clear();
        // Frees the screen by hand. If an earlier round left it busy, Redeem would return early
        // and the checks below would pass without testing the price.
        m_screen->m_busy = false;
        m_screen->Redeem();
        EXPECT_EQ(GameProgress::GetStock(), c.stock) << c.price;
        EXPECT_EQ(R::GetMeterValue(), 120) << c.price;
        EXPECT_TRUE(g_events.empty()) << c.price;
    }
    // Tier 0 plays the refusal and changes nothing.
    R::SetStoredMeterValue(20);
    m_screen->m_busy = false;
    m_screen->Redeem();
    EXPECT_EQ(R::GetMeterValue(), 20);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(RewardMachineTest, TierAnimationIndexesPastTheScenesArraysAreLoggedAndSkipped)
{
    Character();
    Ready();
    m_screen->RegisterAnimationHandlers();
    // Two entries where the tiers need more. Both the add and the loop animations use this array,
    // so neither lookup has an entry for tier 3.
    auto* two = rt::NewArray<rt::String*>(2);
    (*two)[0] = S("add_0");
    (*two)[1] = S("add_1");
    m_screen->m_tierAddAnimations = two;
    m_screen->m_tierLoopAnimations = two;
    GameProgress::AddStock(1000);
    R::SetStoredMeterValue(300);
    // The missing animation must not stop the load: the meter still goes from 300 to 600 and the
    // event is still raised.
    m_screen->AddPoints(); // reaches tier 3: no third entry
    EXPECT_EQ(R::GetMeterValue(), 600);
    EXPECT_TRUE(Logged("no tier add animation 3 (the scene gives 2)"));
    EXPECT_EQ(g_events.back(), std::make_pair(3, 600));
}

TEST_F(RewardMachineTest, TheIntroEndsItsBusyStateAndReportsTheIntrosEnd)
{
    SkeletonAnimation* character = Character();
    // Makes waits inside the routines last for engine time, so the intro moves on as AdvanceFrame
    // adds to the clock.
    gametest::Engine().timedWaits = true;
    R::SetStoredMeterValue(150);
    m_screen->StartIntro();
    EXPECT_TRUE(m_screen->get_IsBusy());
    // At most 200 frames, so an intro that never ends fails the checks below instead of hanging
    // the test. The character is updated in step with the clock because it does not update itself.
    for (int i = 0; i < 200 && m_screen->m_introRunning; ++i)
    {
        character->UpdateState(gametest::Engine().deltaTime);
        gametest::AdvanceFrame();
    }
    EXPECT_FALSE(m_screen->get_IsBusy());
    // The shown value has reached the stored meter by the time the intro ends.
    EXPECT_EQ(m_screen->m_meterShown, 150);
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events.front(), std::make_pair(1, 0));
    // Animation event names reach the particles and sounds; unknown names do nothing.
    const int32_t sounds = m_screen->m_soundsPlayed;
    character->FireEvent(0, S("clank"));
    character->FireEvent(0, S("whirl")); // extended mode only
    character->FireEvent(0, S("unknown"));
    EXPECT_EQ(m_screen->m_soundsPlayed, sounds + 1);
}

// A scene change destroys the screen while its intro waits: the routine ends at its next step without
// touching the screen, and points spent before stay spent.
TEST_F(RewardMachineTest, TheIntroEndsWhenTheScreenIsGone)
{
    Character();
    gametest::Engine().timedWaits = true;
    GameProgress::AddStock(150);
    R::SetStoredMeterValue(150);
    m_screen->StartIntro();
    // The destroy callback runs while the routine is still waiting, and then the object itself
    // goes away, as in a scene change.
    m_screen->OnDestroy();
    gametest::Destroy(m_screen);
    // Gives the waiting routine frames in which to wake up and notice that its screen is gone. The
    // absent "intro done" line shows that it did not run to its end.
    for (int i = 0; i < 200; ++i)
        gametest::AdvanceFrame();
    EXPECT_TRUE(R::s_screenGone);
    EXPECT_EQ(GameProgress::GetStock(), 150);
    EXPECT_FALSE(Logged("intro done"));
    // Tells TearDown that there is no screen left to destroy.
    m_screen = nullptr;
}

TEST_F(RewardMachineTest, BuyingTheMissingPointsSpendsTheBalanceOnceAndLoadsThem)
{
    Ready();
    auto* dialog = gametest::Create<MachineBuyDialog>();
    // The offer is 60 points for tier 1 at a price of 300.
    dialog->SetOffer(60, 1, 300);
    m_screen->m_buyDialog = dialog;
    // One below the price: the purchase is refused as a whole, with neither balance nor stock
    // changed. The dialog keeps its offer, so the next call can buy without a new SetOffer.
    GameProgress::SetBalance(299);
    m_screen->BuyMissingPoints();
    EXPECT_EQ(GameProgress::GetBalance(), 299);
    EXPECT_EQ(GameProgress::GetStock(), 0);
    GameProgress::SetBalance(400);
    // 400 - 300 leaves 100. The 60 bought points are added to the stock and loaded at once, so
    // stock and meter both read 60.
    m_screen->BuyMissingPoints();
    EXPECT_EQ(GameProgress::GetBalance(), 100);
    EXPECT_EQ(GameProgress::GetStock(), 60);
    EXPECT_EQ(R::GetMeterValue(), 60);
    // A dialog left with a price below 1 never credits the balance.
    dialog->SetOffer(60, 1, -300);
    m_screen->BuyMissingPoints();
    EXPECT_EQ(GameProgress::GetBalance(), 100);
}

// The HUD currency display goes off with its touch area when a tier is redeemed (also one the stock
// cannot pay), not when there is nothing to redeem; a bought load makes it show the spent balance at
// once, a refused one leaves it.
TEST_F(RewardMachineTest, RedeemingHidesTheCurrencyDisplayAndABoughtLoadShowsTheSpentBalance)
{
    // Static, so that the replaced body can write to it without a capture. It outlives the test
    // and is therefore cleared first.
    static std::map<TE::Collider*, bool> s_colliderOn;
    s_colliderOn.clear();
    gametest::ReplaceBody<Id::Collider_set_enabled>([](TE::Collider* c, int32_t on) { s_colliderOn[c] = on != 0; });
    gametest::ReplaceBody<Id::TextMesh_set_text>([](TE::TextMesh*, rt::String*) {});
    auto* display = gametest::Create<CurrencyCounter>();
    display->Awake();
    auto* text = static_cast<TE::TextMesh*>(gametest::AddSibling(display, rt::ClassOf<TE::TextMesh>()));
    display->m_texts = rt::NewArray<TE::TextMesh*>(1);
    (*display->m_texts)[0] = text;
    display->m_panel = gametest::Create<gametest::Plain>()->get_transform();
    auto* collider =
        static_cast<TE::Collider*>(gametest::AddSibling(display, rt::ClassOf<TE::BoxCollider>()));
    // Starts with the panel and its touch area on, so that both changes below can be seen.
    display->SetShown(true);
    TE::GameObject* panel = display->m_panel->get_gameObject();

    Ready();
    m_screen->Redeem(); // meter 0: nothing to redeem
    EXPECT_TRUE(gametest::NativeOf(panel)->active);
    EXPECT_TRUE(s_colliderOn[collider]);
    R::SetStoredMeterValue(150); // tier 1, but no stock to pay its price
    // The stock is 0 and tier 1 costs 80, so nothing is redeemed, yet the display is already off:
    // it is hidden before the stock is checked.
    m_screen->Redeem();
    EXPECT_FALSE(gametest::NativeOf(panel)->active);
    EXPECT_FALSE(s_colliderOn[collider]);

    auto* dialog = gametest::Create<MachineBuyDialog>();
    m_screen->m_buyDialog = dialog;
    GameProgress::SetBalance(400);
    // Brings the shown number to the balance of 400, the starting point for the two purchases.
    display->Refresh(true);
    EXPECT_EQ(display->m_shownValue, 400);
    // 500 is more than the 400 held, so the purchase is refused and the shown number stays.
    dialog->SetOffer(60, 1, 500);
    m_screen->BuyMissingPoints();
    EXPECT_EQ(display->m_shownValue, 400);
    dialog->SetOffer(60, 1, 300);
    m_screen->BuyMissingPoints();
    EXPECT_EQ(GameProgress::GetBalance(), 100);
    // 400 - 300 = 100, and the display shows it right after the call, with no frame advanced in
    // between.
    EXPECT_EQ(display->m_shownValue, 100);
    // Drops the static reference to this test's display, so that a later test's screen does not
    // find it.
    CurrencyCounter::s_instance = nullptr;
}

// A short balance closes the offer; with a screen host the shop panel opens, and the offer comes back
// when that panel closes.
TEST_F(RewardMachineTest, AShortBalanceOpensTheShopAndTheOfferReturnsWhenItCloses)
{
    Ready();
    auto* dialog = gametest::Create<MachineBuyDialog>();
    dialog->SetOffer(60, 1, 300);
    m_screen->m_buyDialog = dialog;
    GameProgress::SetBalance(10);
    // A balance of 10 against a price of 300, with no screen host set yet.
    m_screen->BuyMissingPoints();
    EXPECT_FALSE(dialog->get_IsOpen()) << "closed; no host, nothing more";
    auto* host = gametest::Create<ScreenHost>();
    Singleton<ScreenHost>::s_instance = host;
    // The first attempt closed the offer, so it is opened again to show the same refusal with a
    // host present.
    dialog->Open();
    m_screen->BuyMissingPoints();
    EXPECT_FALSE(dialog->get_IsOpen());
    ASSERT_NE(host->get_PanelKey(), nullptr);
    EXPECT_EQ(rt::StringToUtf8(host->get_PanelKey()), R::kShortBalancePanel);
    // Closing the shop is what brings the offer back, without another call to the screen.
    host->ClosePanel();
    EXPECT_TRUE(dialog->get_IsOpen()) << "the offer is back";
    Singleton<ScreenHost>::s_instance = nullptr;
}

// With analytics on, a bought load reports the stock's gain from the purchase and the purchase itself
// (amount, price, tier name and the mode); a short balance reports nothing.
TEST_F(RewardMachineTest, ABoughtLoadReportsTheStockGainAndThePurchase)
{
    // Analytics needs the application to count as playing and a build configuration that enables
    // it. The configuration installed here takes the place of the one from SetUp.
    gametest::ReplaceBody<Id::Application_get_isPlaying>([]() -> bool { return true; });
    gametest::InstallBuildConfig(R"({"appVersion":"1.0","analyticsEnabled":true})");
    // The event list and the shared parameters are static; they are dropped so that the counts
    // below include this test's events alone.
    AnalyticsEvents::s_events = nullptr;
    AnalyticsEvents::s_sharedParameters = nullptr;
    Ready();
    auto* dialog = gametest::Create<MachineBuyDialog>();
    dialog->SetOffer(60, 3, 120);
    m_screen->m_buyDialog = dialog;
    // 100 against a price of 120 makes the first attempt fail, which lets the test check that a
    // refused purchase leaves no event.
    GameProgress::SetBalance(100);
    m_screen->BuyMissingPoints();
    // Counts the recorded events that have this name and carry this parameter with exactly this
    // text. Events without parameters, or without that key, are passed over. Numbers are compared
    // as texts, so 60 points are looked up as "60".
    const auto named = [](const char* name, const char* key, const char* value)
    {
        int32_t n = 0;
        for (int32_t i = 0; i < AnalyticsEvents::Events()->get_Count(); ++i)
        {
            AnalyticsRecord* r = AnalyticsEvents::Events()->get_Item(i);
            rt::String* found = nullptr;
            if (rt::StringToUtf8(r->m_name) == name && r->m_parameters != nullptr &&
                r->m_parameters->TryGetValue(S(key), &found) && found != nullptr && rt::StringToUtf8(found) == value)
                ++n;
        }
        return n;
    };
    EXPECT_EQ(named(AnalyticsReporter::kGainedEvent, "item", R::kPurchaseSource), 0) << "short balance";
    GameProgress::SetBalance(200);
    m_screen->BuyMissingPoints();
    EXPECT_EQ(named(AnalyticsReporter::kGainedEvent, "item", R::kPurchaseSource), 1);
    EXPECT_EQ(named(AnalyticsReporter::kGainedEvent, "amount", "60"), 1);
    EXPECT_EQ(named(AnalyticsReporter::kSpentEvent, "event", R::kPurchaseEvent), 1);
    EXPECT_EQ(named(AnalyticsReporter::kSpentEvent, "tier", "Tier3"), 1);
    EXPECT_EQ(named(AnalyticsReporter::kSpentEvent, "price", "120"), 1);
    AnalyticsEvents::s_events = nullptr;
    // Removes the configuration with analytics switched on, so that later code does not read it
    // from the singleton.
    Singleton<BuildConfig>::s_instance = nullptr;
}

TEST_F(RewardMachineTest, TheBonusDialogGrantsTheFullBonusFliesAtMostTwoHundredAndRefusesANegativeOne)
{
    // The stock receives the whole bonus while the effect stops at 200: 500 grants 500 and flies
    // 200, and 50 is below the cap and gives 50 for both. A negative number or a word counts as 0,
    // so nothing is taken away.
    const struct
    {
        const char* bonus;
        int32_t granted;
        int32_t effect;
    } cases[] = {{"500", 500, 200}, {"50", 50, 50}, {"-40", 0, 0}, {"x", 0, 0}};
    for (const auto& c : cases)
    {
        // The bonus sits in the same section as the thresholds, which are left out here because
        // the dialog does not need them.
        Configure({{R::kBonusKey, c.bonus}}, {}, "5");
        // Empties the stock left by the round before, so the stock after closing equals what was
        // granted.
        GameProgress::TrySpendStock(GameProgress::GetStock());
        auto* bonus = gametest::Create<BonusPointsDialog>();
        bonus->Initialize();
        bonus->OnClosed();
        EXPECT_EQ(GameProgress::GetStock(), c.granted) << c.bonus;
        EXPECT_EQ(bonus->m_lastEffect, c.effect) << c.bonus;
    }
}

TEST_F(RewardMachineTest, TheMenuButtonStaysHiddenUntilTheMachineUnlocks)
{
    // The listener list is static and must start empty, because the last check expects it to be
    // null once the button has left.
    MachineUnlockNotifier::s_unlocked = nullptr;
    auto* button = gametest::Create<RewardMachineButton>();
    button->Setup();
    EXPECT_FALSE(gametest::NativeOf(button->get_gameObject())->active);
    EXPECT_TRUE(button->m_subscribed);
    // Setting the flag notifies the listeners, and the button, still subscribed while hidden,
    // switches itself on.
    R::set_UnlockFlagB(true);
    EXPECT_TRUE(gametest::NativeOf(button->get_gameObject())->active);
    // Destroying the button must take its listener off the static list, which would otherwise go
    // on calling a dead object.
    button->OnDestroy();
    EXPECT_EQ(MachineUnlockNotifier::s_unlocked, nullptr);
}

// The screen overlay is the shared background overlay: the newest owner's request decides its layer and
// place (its parent's position plus the facing), a second push of the same owner changes nothing, a pop
// returns to the request below, and the last pop switches the overlay off.
TEST_F(RewardMachineTest, TheScreenOverlayShowsTheNewestOwnersRequestUntilTheLastPop)
{
    auto* a = gametest::Create<GameBehaviour>();
    auto* b = gametest::Create<GameBehaviour>();
    a->get_transform()->set_position(TE::Vector3{2.0f, 1.0f, 0.0f});
    // Reads the instance at each call, because SetUp has reset the overlay and this lambda is made
    // before the first push.
    auto overlayAt = [] { return BackgroundOverlay::s_instance->get_transform()->get_position(); };
    auto topLayer = []
    {
        ListStack<BackgroundData*>* requests = BackgroundOverlay::s_requests;
        // Peek needs at least one request, so an empty stack is answered with "none".
        return requests->Count() > 0 ? rt::StringToUtf8(requests->Peek()->sortingLayer) : std::string("none");
    };
    // Without a parent the facing alone is the place, (0, 0, 1). The push for b names a's
    // transform, which gives (2, 1, 0) + (0, 0, -1) = (2, 1, -1).
    ScreenOverlay::Push(a, S("Overlay"), nullptr, false, TE::Vector3{0.0f, 0.0f, 1.0f});
    ScreenOverlay::Push(b, S("Reveal"), a->get_transform(), false, TE::Vector3{0.0f, 0.0f, -1.0f});
    ScreenOverlay::Push(a, S("Front"), nullptr, false, TE::Vector3{0.0f, 0.0f, 1.0f});
    // The second push of a, with "Front", neither moved it to the top nor replaced its request:
    // after b is popped, a's first layer, "Overlay", shows again.
    EXPECT_EQ(topLayer(), "Reveal");
    EXPECT_EQ(overlayAt(), (TE::Vector3{2.0f, 1.0f, -1.0f}));
    EXPECT_TRUE(gametest::NativeOf(BackgroundOverlay::s_instance->get_gameObject())->active);
    ScreenOverlay::Pop(b);
    EXPECT_FALSE(ScreenOverlay::Has(b));
    EXPECT_EQ(topLayer(), "Overlay");
    EXPECT_EQ(overlayAt(), (TE::Vector3{0.0f, 0.0f, 1.0f}));
    ScreenOverlay::Pop(b);
    EXPECT_TRUE(ScreenOverlay::Has(a)) << "a second pop of the same owner changes nothing";
    ScreenOverlay::Pop(a);
    EXPECT_EQ(topLayer(), "none");
    EXPECT_FALSE(gametest::NativeOf(BackgroundOverlay::s_instance->get_gameObject())->active);
}

int g_bursts = 0;
struct BurstProbe : rt::Object
{
    void Ctor() {}
    void Done() { ++g_bursts; }
};

// A burst places that many effects within the radius around the object (the farthest draw lands on the
// rim) under the player, and runs its callback once; without an effect or a count it spawns none and
// still calls back.
TEST_F(RewardMachineTest, ABurstSpawnsItsEffectsAroundTheObjectAndCallsBackOnce)
{
    // Registered inside the test because no other test uses the probe; it has to happen before the
    // first NewObject of that class.
    rt::ClassBuilder<BurstProbe>(rt::ImageGetOrCreate("Assembly-CSharp.dll"), "Tests", "RewardBurstProbe",
                                 rt::TypeAttr::Public)
        .constructor<&BurstProbe::Ctor>()
        .TORVO_RT_METHOD(BurstProbe, Done);
    // Each draw gives its upper bound, which fixes both the angle and the distance, so all copies
    // land on the same point.
    gametest::ReplaceBody<Id::Random_Range>([](float, float hi) -> float { return hi; });
    gametest::ReplaceBody<Id::Object_Destroy>([](TE::Object*, float) {}); // the copies stay to be seen
    auto* player = gametest::Create<SoundEffectPlayer>();
    player->Ctor();
    auto* around = gametest::Create<GameBehaviour>();
    around->get_transform()->set_position(TE::Vector3{4.0f, 2.0f, -1.0f});
    auto* probe = rt::NewObject<BurstProbe>();
    g_bursts = 0;
    // No effect is set yet: the count returned is 0, but the callback still runs, so a caller
    // waiting for it is not left hanging.
    EXPECT_EQ(player->Burst(around->get_gameObject(), 5, rt::NewDelegate<GameAction, &BurstProbe::Done>(probe)), 0)
        << "no effect prefab";
    EXPECT_EQ(g_bursts, 1);
    player->m_burstEffect = gametest::Create<GameBehaviour>()->get_gameObject();
    player->m_burstRadius = 2.0f;
    // The effect is set now but the count is 0, the other case that spawns nothing and still calls
    // back.
    EXPECT_EQ(player->Burst(around->get_gameObject(), 0, rt::NewDelegate<GameAction, &BurstProbe::Done>(probe)), 0);
    EXPECT_EQ(player->Burst(around->get_gameObject(), 3, rt::NewDelegate<GameAction, &BurstProbe::Done>(probe)), 3);
    // Three calls of Burst and three callbacks: once per call, not once per effect.
    EXPECT_EQ(g_bursts, 3);
    EXPECT_EQ(player->m_burstSpawned, 3);
    TE::Transform* t = player->get_transform();
    ASSERT_EQ(t->get_childCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        const TE::Vector3 at = t->GetChild(i)->get_position();
        // 4 + 2 * cos(2 pi) = 6 and 2 + 2 * sin(2 pi) = 2. The tolerance is needed because the
        // sine of a float 2 pi is not exactly 0. The depth is taken over from the object
        // unchanged.
        EXPECT_NEAR(at.x, 6.0f, 1e-4f) << "angle 2 pi, distance the radius";
        EXPECT_NEAR(at.y, 2.0f, 1e-4f);
        EXPECT_EQ(at.z, -1.0f);
    }
}

// Last layer and last sorting layer set on each native object, written by the replaced bodies of
// the reveal test.
std::map<gametest::NativeObject*, int32_t> g_layers;
std::map<gametest::NativeObject*, std::string> g_sortingLayers;

// The reveal: the display's children on the reveal layer and its renderers on the reveal sorting layer
// while it waits hidden; then the overlay sorting layer, z 0, the screen's overlay pushed and the children
// on the final layer; last the burst of the tier's effect count from the enabled sound-effect player.
// Closing pops the overlay and refreshes the status display (normal mode).
TEST_F(RewardMachineTest, TheRevealMovesTheDisplaysLayersPushesTheOverlayAndBurstsItsEffects)
{
    g_layers.clear();
    g_sortingLayers.clear();
    // The reveal layer becomes 8 and every other name 5, so the recorded number tells whether a
    // child is on the reveal layer or has moved on.
    gametest::ReplaceBody<Id::LayerMask_NameToLayer>([](rt::String* name) -> int32_t
                                                     { return rt::StringToUtf8(name) == R::kRevealLayer ? 8 : 5; });
    gametest::ReplaceBody<Id::GameObject_set_layer>([](TE::GameObject* g, int32_t layer)
                                                    { g_layers[gametest::NativeOf(g)] = layer; });
    gametest::ReplaceBody<Id::Renderer_set_sortingLayerName>([](TE::Renderer* r, rt::String* name)
                                                             { g_sortingLayers[gametest::NativeOf(r)] = rt::StringToUtf8(name); });
    gametest::ReplaceBody<Id::Renderer_set_sortingOrder>([](TE::Renderer*, int32_t) {});
    // Nothing is really destroyed, so the burst's effects do not vanish while the test is still
    // counting.
    gametest::ReplaceBody<Id::Object_Destroy>([](TE::Object*, float) {});
    gametest::ReplaceBody<Id::Random_Range>([](float lo, float) -> float { return lo; });
    gametest::Engine().timedWaits = true;
    Character();
    Ready();
    auto* player = gametest::Create<SoundEffectPlayer>();
    player->Ctor();
    // Awake is called by hand so that the screen can find this player when the burst is due.
    player->Awake();
    player->m_burstEffect = gametest::Create<GameBehaviour>()->get_gameObject();
    auto* status = gametest::Create<MachineStatusDisplay>();
    status->Ctor();
    // Three feature objects, one for each of the tiers 1 to 3, whose active state is checked after
    // the reveal closes.
    status->m_features = rt::NewArray<TE::GameObject*>(3);
    for (int32_t k = 0; k < 3; ++k)
        (*status->m_features)[k] = gametest::Create<GameBehaviour>()->get_gameObject();
    m_screen->m_statusDisplay = status;
    auto* display = gametest::Create<GameBehaviour>();
    auto* child = static_cast<TE::Renderer*>(gametest::CreateComponent(rt::ClassOf<TE::Renderer>()));
    gametest::Place(child, "Shine", display);
    // Starts at a depth of -3, so the later z of 0 shows that the reveal moved the display.
    display->get_transform()->set_position(TE::Vector3{1.0f, 2.0f, -3.0f});

    // The routine runs up to its first wait inside this call, so the reveal layers can be checked
    // before any frame has passed.
    m_screen->StartCoroutine(m_screen->RevealReward(display->get_gameObject(), 14));
    EXPECT_EQ(g_layers[gametest::NativeOf(child->get_gameObject())], 8);
    EXPECT_EQ(g_sortingLayers[gametest::NativeOf(child)], R::kRevealLayer);
    EXPECT_FALSE(ScreenOverlay::Has(m_screen));
    // The time limit ends the loop if the overlay is never pushed, and the check of the time then
    // fails instead of the test hanging.
    while (!ScreenOverlay::Has(m_screen) && gametest::Engine().time < 20.0f)
        gametest::AdvanceFrame();
    EXPECT_NEAR(gametest::Engine().time, 7.18f, 0.1f) << "after 1 + 6.18 s";
    EXPECT_EQ(g_sortingLayers[gametest::NativeOf(child)], R::kOverlaySortingLayer);
    EXPECT_EQ(g_layers[gametest::NativeOf(child->get_gameObject())], 5);
    EXPECT_EQ(display->get_transform()->get_position().z, 0.0f);
    ASSERT_TRUE(ScreenOverlay::Has(m_screen));
    ASSERT_EQ(BackgroundOverlay::s_requests->Count(), 1);
    EXPECT_EQ(rt::StringToUtf8(BackgroundOverlay::s_requests->Peek()->sortingLayer),
              R::kOverlaySortingLayer);
    EXPECT_EQ(player->m_burstSpawned, 0) << "the burst waits 2 s more";
    const float overlaid = gametest::Engine().time;
    // 0.2 s more than the burst's wait, which leaves room for the frame steps. The 14 is the
    // effect count given to RevealReward.
    while (gametest::Engine().time < overlaid + 2.2f)
        gametest::AdvanceFrame();
    EXPECT_EQ(player->m_burstSpawned, 14);

    (*m_catalog->m_entries)[1] = nullptr; // no reward of tier 2 left to give
    m_screen->CloseReveal();
    EXPECT_FALSE(ScreenOverlay::Has(m_screen));
    EXPECT_EQ(status->m_refreshes, 1);
    // Index 1 belongs to tier 2, whose catalog entry was just removed, so its feature is off while
    // the other two stay on.
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(gametest::NativeOf((*status->m_features)[k])->active, k != 1) << "feature " << k + 1;
    gametest::Engine().timedWaits = false;
}

// In extended mode closing shows the next collectible (tier 4) in the preview and hides the placeholder;
// once none is left the preview clears and the placeholder shows.
TEST_F(RewardMachineTest, TheCollectiblePreviewShowsTheNextCollectibleUntilNoneIsLeft)
{
    // The copy's local pose is set through these (this engine keeps only world positions).
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>([](TE::Transform*, TE::Vector3*) {});
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localRotation>([](TE::Transform*, TE::Quaternion*) {});
    Ready();
    // The companion carries the mode: with m_extended set, closing the reveal refreshes the
    // collectible preview.
    auto* companion = gametest::Create<MachineCompanion>();
    companion->m_extended = true;
    m_screen->m_companion = companion;
    auto* preview = gametest::Create<CollectiblePreview>();
    preview->Ctor();
    m_screen->m_collectiblePreview = preview;
    m_screen->m_collectiblePlaceholder = gametest::Create<GameBehaviour>()->get_gameObject();
    // Takes the place of the tier 3 entry, so it is the one reward of tier 4 in the catalog. The
    // model is what the preview copies.
    auto* collectible = rt::NewObject<RewardCatalogEntry>();
    collectible->m_tier = 4;
    collectible->m_id = S("golden_wheel");
    collectible->m_model = gametest::Create<GameBehaviour>()->get_gameObject();
    (*m_catalog->m_entries)[2] = collectible;

    m_screen->CloseReveal();
    ASSERT_NE(preview->get_Shown(), nullptr);
    // The preview shows a copy placed under its own transform, so the catalog's model is left
    // alone when the preview clears.
    EXPECT_NE(preview->get_Shown(), collectible->m_model) << "a copy";
    EXPECT_EQ(preview->get_Shown()->get_transform()->get_parent(), preview->get_transform());
    EXPECT_FALSE(gametest::NativeOf(m_screen->m_collectiblePlaceholder)->active);

    // Collecting the one entry of tier 4 leaves nothing to preview. Marking it does not update the
    // screen here; the refresh is called explicitly.
    RewardCatalog::MarkCollected(collectible);
    m_screen->RefreshCollectiblePreview();
    EXPECT_EQ(preview->get_Shown(), nullptr);
    EXPECT_TRUE(gametest::NativeOf(m_screen->m_collectiblePlaceholder)->active);
}

// The information panel: the screen hides and the host opens the panel, whose return shows the screen
// again; a busy screen opens nothing.
TEST_F(RewardMachineTest, TheInformationPanelHidesTheScreenUntilItReturns)
{
    auto* host = gametest::Create<ScreenHost>();
    Singleton<ScreenHost>::s_instance = host;
    auto* part = gametest::Create<GameBehaviour>()->get_gameObject();
    part->SetActive(true);
    m_screen->m_screenObjects = rt::NewArray<TE::GameObject*>(1);
    (*m_screen->m_screenObjects)[0] = part;
    // Ready has not been called yet, so the screen is still busy from its start and the request is
    // dropped.
    m_screen->OpenInfoPanel();
    EXPECT_EQ(host->get_PanelKey(), nullptr) << "busy in its intro";
    Ready();
    m_screen->OpenInfoPanel();
    EXPECT_FALSE(gametest::NativeOf(part)->active);
    ASSERT_NE(host->get_PanelKey(), nullptr);
    EXPECT_EQ(rt::StringToUtf8(host->get_PanelKey()), R::kInfoPanel);
    // The host's close calls back into the screen, which switches its objects on again; the test
    // itself does not touch them.
    host->ClosePanel();
    EXPECT_TRUE(gametest::NativeOf(part)->active);
    // Takes the host out of the singleton, so that a later test for a short balance can start
    // without one.
    Singleton<ScreenHost>::s_instance = nullptr;
}
} // namespace reward_machine_tests
