// The time-stop pickup on the game's test engine: the time scale over the frames after a collect as a
// table of the real clock's frame time (0.1: 1, 0.7, 0.4, 0.1, then paused; 1: 1, then paused), a second
// collect or one in state 8 doing nothing, the reward wait ending with the item gone and time running
// again, the sound-effect player woken and the top bar's entry 2 shown untappable until the item goes,
// and a reset bringing a collected item back.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/flow/GameTime.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/level/pickups/TimeStopPickup.h"
#include "game/liveops/RewardPopup.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/audio/SoundEffectPlayer.h"
#include "game/ui/GameData.h"
#include "game/ui/screens/TopBar.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include <map>
#include <string>

namespace time_stop_tests
{
namespace TE = TorvoEngine;

class TimeStop : public testing::Test
{
protected:
    void SetUp() override
    {
        store.Open(); // a fresh engine and progress store
        Fresh();
    }
    // The clock running and a new item.
    void Fresh()
    {
        if (CoroutineRunner::IsInstantiated())
            CoroutineRunner::get_Instance()->StopAllCoroutines();
        gametest::Engine().timeScale = 1.0f;
        GameTime::s_isPaused = false;
        GameTime::s_inFixedStep = false;
        GameBehaviour::s_levelController = nullptr;
        item = gametest::Create<TimeStopPickup>();
        item->Start();
    }
    void TearDown() override
    {
        store.Close();
        GameTime::s_isPaused = false;
        GameTime::s_frameRealDelta = 0.0f;
        gametest::Engine().timeScale = 1.0f;
    }
    // The time scale after each of `frames` frames (the collect's frame first), "p" once paused.
    std::vector<float> ScalesOver(int frames)
    {
        std::vector<float> scales;
        item->Collect();
        for (int i = 0; i < frames; ++i)
        {
            scales.push_back(GameTime::get_IsPaused() ? -1.0f : gametest::Engine().timeScale);
            gametest::StepCoroutines();
        }
        return scales;
    }
    gametest::LiveOpsProgress store;
    TimeStopPickup* item = nullptr;
};

TEST_F(TimeStop, TheTimeScaleFallsOverFramesOfTheRealClockThenTheGamePauses)
{
    struct Case
    {
        float realDelta;
        std::vector<float> scales; // -1: paused (time scale 0)
    } cases[] = {
        {0.1f, {1.0f, 0.7f, 0.4f, 0.1f, -1.0f}},
        {1.0f, {1.0f, -1.0f}},
    };
    for (const Case& c : cases)
    {
        Fresh();
        GameTime::s_frameRealDelta = c.realDelta;
        const std::vector<float> got = ScalesOver(static_cast<int>(c.scales.size()));
        ASSERT_EQ(got.size(), c.scales.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_NEAR(got[i], c.scales[i], 1e-5f) << "real delta " << c.realDelta << " frame " << i;
        }
        EXPECT_TRUE(GameTime::get_IsPaused());
        EXPECT_EQ(gametest::Engine().timeScale, 0.0f);
    }
}

TEST_F(TimeStop, ASecondCollectOrOneInStateEightDoesNothing)
{
    auto* level = gametest::Create<LevelManager>();
    level->m_gameState = 8;
    GameBehaviour::s_levelController = level;
    GameTime::s_frameRealDelta = 0.1f;
    item->Collect();
    EXPECT_FALSE(item->m_collected);
    level->m_gameState = 6;
    item->Collect();
    EXPECT_TRUE(item->m_collected);
    gametest::StepCoroutines();
    const float after = gametest::Engine().timeScale;
    item->Collect(); // starts no second routine
    gametest::StepCoroutines();
    EXPECT_NEAR(gametest::Engine().timeScale, after - 0.3f, 1e-5f);
    GameBehaviour::s_levelController = nullptr;
}

TEST_F(TimeStop, TheRewardWaitEndsWithTheItemGoneAndTimeRunningAgain)
{
    GameTime::s_frameRealDelta = 0.1f;
    TE::GameObject* object = item->get_gameObject();
    item->Collect();
    for (int i = 0; i < 6 && TE::Object::op_Implicit(object); ++i)
        gametest::StepCoroutines();
    EXPECT_FALSE(TE::Object::op_Implicit(object)) << "gone after 1/3 s of the real clock";
    item->OnDestroy(); // as the engine calls it
    for (int i = 0; i < 6; ++i)
        gametest::StepCoroutines();
    EXPECT_FALSE(GameTime::get_IsPaused());
    EXPECT_EQ(gametest::Engine().timeScale, 1.0f);
}

// The collect makes the sound-effect player live; the top bar's entry 2 shows, not tappable, once the
// reward sequence ends, and hides (tappable again) when the item goes.
TEST_F(TimeStop, TheCollectWakesTheEffectPlayerAndTheTopBarEntryShowsUntilTheItemGoes)
{
    auto* effects = gametest::Create<SoundEffectPlayer>();
    effects->Ctor();
    SoundEffectPlayer::s_instance = effects;
    effects->get_gameObject()->SetActive(false);
    auto* bar = gametest::Create<game::ObjectRegistry>();
    bar->Awake();
    // Taken over, the bar keeps each request as the state it gives back, which the test reads.
    bar->OverrideEntry(TimeStopPickup::kTopBarEntry, false, true, false);
    GameTime::s_frameRealDelta = 0.1f;
    TE::GameObject* object = item->get_gameObject();
    item->Collect();
    EXPECT_TRUE(effects->m_enabled);
    EXPECT_TRUE(effects->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(bar->GetEntryShown(TimeStopPickup::kTopBarEntry)) << "not before the reward shows";
    for (int i = 0; i < 6 && TE::Object::op_Implicit(object); ++i)
        gametest::StepCoroutines();
    ASSERT_FALSE(TE::Object::op_Implicit(object));
    EXPECT_TRUE(bar->GetEntryShown(TimeStopPickup::kTopBarEntry));
    EXPECT_FALSE(bar->GetEntryEnabled(TimeStopPickup::kTopBarEntry));
    item->OnDestroy();
    EXPECT_FALSE(bar->GetEntryShown(TimeStopPickup::kTopBarEntry));
    EXPECT_TRUE(bar->GetEntryEnabled(TimeStopPickup::kTopBarEntry));
    SoundEffectPlayer::s_instance = nullptr;
    game::ObjectRegistry::s_instance = nullptr;
}

TEST_F(TimeStop, TheFirstCollectEverSetsItsProgressFlag)
{
    rt::String* key = rt::StringNew(TimeStopPickup::kFirstPickupKey);
    EXPECT_FALSE(GameProgress::GetBool(key, false, GameProgress::kLocal, nullptr));
    item->Collect();
    EXPECT_TRUE(GameProgress::GetBool(key, false, GameProgress::kLocal, nullptr));
}

TEST_F(TimeStop, AResetBringsACollectedItemBack)
{
    gametest::NativeOf(item->get_gameObject())->position = TE::Vector3{3, 4, 0};
    item->Start();
    item->Collect();
    gametest::NativeOf(item->get_gameObject())->position = TE::Vector3{9, 9, 0};
    item->ResetPickup();
    EXPECT_FALSE(item->m_collected);
    EXPECT_EQ(gametest::NativeOf(item->get_gameObject())->position.x, 3.0f);
    item->Collect();
    EXPECT_TRUE(item->m_collected) << "collectable again";
}
std::map<gametest::NativeObject*, std::string> g_texts;
int g_closes = 0;
int32_t TwoRewards()
{
    return 2;
}
void CountClose()
{
    ++g_closes;
}

// The shared reward popup through the item: made from the game data's prefab and kept hidden at the
// item's start; the reward sequence's first step holds the level (state 21), its end shows the popup
// before the main camera with the reward's texts and count, waiting for a tap; the close gives the level
// its state back and tells the listeners once. A popup not waiting closes by itself on the real clock.
TEST_F(TimeStop, TheRewardPopupHoldsTheLevelShowsTheRewardAndGivesTheLevelBackOnClose)
{
    gametest::RecordTexts(g_texts);
    // The test engine's copies carry no components: the "copy" here is the prefab object itself.
    gametest::ReplaceBody<TE::icall::Id::Object_Internal_CloneSingle>([](TE::Object* original)
                                                                      { return original; });
    auto* prefab = gametest::Create<RewardPopup>();
    prefab->Ctor();
    for (TE::TextMesh** text : {&prefab->m_captionText, &prefab->m_secondText, &prefab->m_countText})
        *text = gametest::Create<TE::TextMesh>();
    auto* data = gametest::Create<GameData>();
    data->m_rewardPopupPrefab = prefab->get_gameObject();
    GameBehaviour::s_gameData = data;
    RewardPopup::s_instance = nullptr;
    Fresh();
    auto* level = gametest::Create<LevelManager>();
    level->m_gameMode = rt::NewObject<LevelGameMode>();
    level->m_gameState = 6;
    GameBehaviour::s_levelController = level;
    RewardPopup* popup = item->get_RewardPopup();
    ASSERT_TRUE(TE::Object::op_Implicit(popup));
    EXPECT_EQ(RewardPopup::get_Instance(), popup) << "shared";
    EXPECT_FALSE(popup->get_gameObject()->get_activeSelf());
    item->m_itemId = 4;
    item->SetReward(30, false);
    item->m_rewardCount = rt::NewDelegate<RewardCountProvider, &TwoRewards>();
    GameTime::s_frameRealDelta = 0.1f;
    item->Collect();
    gametest::StepCoroutines();
    EXPECT_EQ(level->get_GameState(), RewardPopup::kHeldLevelState);
    for (int i = 0; i < 6 && !popup->m_open; ++i)
        gametest::StepCoroutines();
    ASSERT_TRUE(popup->m_open);
    EXPECT_TRUE(popup->get_gameObject()->get_activeSelf());
    EXPECT_EQ(popup->m_itemId, 4);
    EXPECT_EQ(g_texts[gametest::NativeOf(popup->m_captionText)], "+30");
    EXPECT_EQ(g_texts[gametest::NativeOf(popup->m_secondText)], TimeStopPickup::kRewardSecondText);
    EXPECT_EQ(g_texts[gametest::NativeOf(popup->m_countText)], "x2");
    EXPECT_TRUE(popup->m_waitsForTap) << "the item's flag unset: the popup waits";
    g_closes = 0;
    popup->add_Closed(rt::NewDelegate<RewardPopupClosedHandler, &CountClose>());
    for (int i = 0; i < 40; ++i)
        popup->Update();
    EXPECT_TRUE(popup->m_open) << "waiting for its tap";
    popup->Close();
    popup->Close();
    EXPECT_FALSE(popup->get_gameObject()->get_activeSelf());
    EXPECT_EQ(level->get_GameState(), 6);
    EXPECT_EQ(g_closes, 1);

    // Not waiting: it closes once m_showSeconds of real time have gone.
    popup->m_showSeconds = 0.25f;
    popup->ShowReward(4, 1, nullptr, nullptr, false, 1);
    for (int i = 0; i < 2; ++i)
        popup->Update();
    EXPECT_TRUE(popup->m_open);
    popup->Update();
    EXPECT_FALSE(popup->m_open);
    EXPECT_EQ(g_closes, 2);
    GameBehaviour::s_levelController = nullptr;
    GameBehaviour::s_gameData = nullptr;
    RewardPopup::s_instance = nullptr;
    gametest::PutBackBodies();
}
} // namespace time_stop_tests
