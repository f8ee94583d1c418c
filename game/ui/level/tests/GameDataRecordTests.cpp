// The level's screen set: eight hidden copies of its prefabs under the set, named as the prefabs, and
// the one screen the game state shows (the states of one slot keep it shown, state 21 shows none, the
// states without a slot keep what is shown); a current screen destroyed elsewhere is not touched.
#include <gtest/gtest.h>

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/GameBehaviour.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/ui/level/GameDataRecord.h"
#include "game/ui/level/ModeContentLoader.h"

namespace screen_set_tests
{
namespace TE = TorvoEngine;

class ScreenSetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        // Parts of earlier suites that were never destroyed still listen for game states; this suite's
        // state changes are for its screen set only.
        EventManager::ListenerHolder<GameStateChangedEvent>::m_handler = nullptr;
        m_set = gametest::Create<GameDataRecord>();
        gametest::NativeOf(m_set->get_gameObject())->position = TE::Vector3{0.0f, 5.0f, 2.0f};
        TE::GameObject** prefabs[] = {&m_set->m_screenPrefab0, &m_set->m_screenPrefab1, &m_set->m_screenPrefab2,
                                      &m_set->m_screenPrefab3, &m_set->m_screenPrefab4, &m_set->m_screenPrefab5,
                                      &m_set->m_screenPrefab6, &m_set->m_screenPrefab7};
        for (int i = 0; i < 8; ++i)
            *prefabs[i] = rt::NewObject<TE::GameObject>(rt::StringNew(("Screen" + std::to_string(i)).c_str()));
        m_set->Awake();
        m_set->OnEnable();
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<GameStateChangedEvent>::m_handler = nullptr;
        gametest::ResetEngine();
    }
    void State(int32_t state) { EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{state, 0}); }
    // The index of the one active screen, -1 when none is, -2 when several are.
    int Shown()
    {
        int shown = -1;
        for (int i = 0; i < 8; ++i)
            if (gametest::NativeOf(m_set->Screen(i))->active)
                shown = shown == -1 ? i : -2;
        return shown;
    }
    GameDataRecord* m_set = nullptr;
};

TEST_F(ScreenSetTest, TheScreensAreHiddenCopiesNamedAsTheirPrefabsUnderTheSet)
{
    for (int i = 0; i < 8; ++i)
    {
        gametest::NativeObject* screen = gametest::NativeOf(m_set->Screen(i));
        EXPECT_EQ(screen->name, "Screen" + std::to_string(i));
        EXPECT_FALSE(screen->active) << i;
        EXPECT_EQ(rt::GCHandleGetTarget(screen->parent), m_set->get_gameObject()) << i;
        EXPECT_EQ(screen->position.y, 5.0f) << i;
    }
    EXPECT_EQ(Shown(), -1);
    EXPECT_EQ(m_set->get_CurrentScreen(), nullptr);
}

TEST_F(ScreenSetTest, EachStateShowsItsSlotsScreenAndTheOthersKeepIt)
{
    struct Step
    {
        int32_t state;
        int shown;
    };
    const Step steps[] = {{1, 0},  {6, 1},  {7, 1},  {2, 1},   {4, 2},  {5, 2},  {9, 3},  {10, 3},
                          {8, 4},  {13, 5}, {18, 6}, {23, 7},  {21, -1}, {2, -1}, {3, -1}, {14, 0},
                          {11, 0}, {0, 0},  {24, 0}, {-3, 0},  {21, -1}, {1, 0}};
    for (const Step& step : steps)
    {
        State(step.state);
        EXPECT_EQ(Shown(), step.shown) << "state " << step.state;
    }
}

TEST_F(ScreenSetTest, TheCurrentScreenCanBeHiddenForAMomentAndAGoneScreenIsLeftAlone)
{
    m_set->SetCurrentScreenActive(true); // nothing current: nothing happens
    EXPECT_EQ(Shown(), -1);
    State(6);
    m_set->SetCurrentScreenActive(false);
    EXPECT_EQ(Shown(), -1);
    State(7); // the same screen stays current and keeps its own flag
    EXPECT_EQ(Shown(), -1);
    m_set->SetCurrentScreenActive(true);
    EXPECT_EQ(Shown(), 1);
    // While the set is disabled it follows no state.
    m_set->OnDisable();
    State(8);
    EXPECT_EQ(Shown(), 1);
    m_set->OnEnable();
    // The current screen destroyed by other code: the next state shows its screen without touching it.
    TE::GameObject* running = m_set->Screen(1);
    gametest::Destroy(running);
    State(8);
    EXPECT_TRUE(gametest::NativeOf(m_set->Screen(4))->active);
    EXPECT_EQ(m_set->get_CurrentScreen(), m_set->Screen(4));
}
TEST(ModeContent, TheLevelsModePicksTheContentWhichLivesUnderTheLoaderUntilItGoes)
{
    gametest::ResetEngine();
    auto* level = gametest::Create<LevelManager>();
    GameBehaviour::s_levelController = level;
    for (bool cakeRace : {false, true})
    {
        level->m_gameMode = cakeRace ? rt::NewObject<CakeRaceMode>() : rt::NewObject<LevelGameMode>();
        auto* loader = gametest::Create<ModeContentLoader>();
        loader->m_normalContent = rt::NewObject<TE::GameObject>(rt::StringNew("Normal"));
        loader->m_alternativeContent = rt::NewObject<TE::GameObject>(rt::StringNew("Alternative"));
        loader->Start();
        ASSERT_TRUE(TE::Object::op_Implicit(loader->m_content));
        EXPECT_EQ(gametest::NativeOf(loader->m_content)->name, cakeRace ? "Alternative(Clone)" : "Normal(Clone)");
        EXPECT_EQ(rt::GCHandleGetTarget(gametest::NativeOf(loader->m_content)->parent), loader->get_gameObject());
        TE::GameObject* content = loader->m_content;
        loader->OnDestroy();
        EXPECT_FALSE(TE::Object::op_Implicit(content));
    }
    GameBehaviour::s_levelController = nullptr;
    gametest::ResetEngine();
}
// The level's one-shot flag: cleared when the content goes, with the seen flag stored once.
TEST(ModeContent, TheOneShotFlagIsClearedAndRememberedWhenTheContentGoes)
{
    gametest::LiveOpsProgress store;
    store.Open();
    auto* level = gametest::Create<LevelManager>();
    level->m_gameMode = rt::NewObject<LevelGameMode>();
    GameBehaviour::s_levelController = level;
    rt::String* key = rt::StringNew(ModeContentLoader::kSeenKey);
    auto* plain = gametest::Create<ModeContentLoader>();
    plain->Start();
    plain->OnDestroy();
    EXPECT_FALSE(GameProgress::GetBool(key, false, ModeContentLoader::kLocalStore, nullptr));
    level->m_oneShotFlag = true;
    auto* loader = gametest::Create<ModeContentLoader>();
    loader->Start();
    loader->OnDestroy();
    EXPECT_FALSE(level->m_oneShotFlag);
    EXPECT_TRUE(GameProgress::GetBool(key, false, ModeContentLoader::kLocalStore, nullptr));
    GameBehaviour::s_levelController = nullptr;
    store.Close();
}
} // namespace screen_set_tests
