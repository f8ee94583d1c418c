// The drag view: its scale by the screen's aspect (a screen of height 0 counts as square), the bounds
// of a 40-unit content, the drag velocity over the last 0.1 s, the coasting decay per frame, and the
// continue button's two destinations.
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/tests/GameTestNative.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/EpisodeRecord.h"
#include "game/flow/GameSession.h"
#include "game/liveops/DragScrollView.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/GameData.h"
#include "game/ui/SceneLoader.h"

namespace
{
// Runs the view's arithmetic alone, with no session, progress store or scene loader behind it. The
// engine is reset on both sides of a test because the clock that the velocity test moves forward
// belongs to the engine, not to the view.
class DragScrollViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        m_view = gametest::Create<DragScrollView>();
        m_view->Ctor();
    }
    void TearDown() override { gametest::ResetEngine(); }
    DragScrollView* m_view = nullptr;
};

TEST_F(DragScrollViewTest, TheContentScalesWithTheAspect)
{
    // The scale is the aspect divided by 4:3, that is, width / height x 0.75. 1920 x 1080 gives
    // 1.7778 x 0.75 = 1.3333, and 640 x 960 gives 0.6667 x 0.75 = 0.5. With height 0 the aspect is
    // taken as 1, so the scale is 0.75 and nothing is divided by zero.
    struct Case
    {
        int32_t width, height;
        float scale;
    } cases[] = {{1024, 768, 1.0f}, {1920, 1080, 1.3333333f}, {640, 960, 0.5f}, {800, 0, 0.75f}};
    for (const Case& c : cases)
        EXPECT_NEAR(DragScrollView::AspectScale(c.width, c.height), c.scale, 1e-5f) << c.width << "x" << c.height;
}

TEST_F(DragScrollViewTest, BoundsOfATallContent)
{
    // The lower bound is the smaller of 10 minus half the content and the second argument:
    // min(-10, 5) = -10 here, min(-10, -15) = -15 on the next line.
    EXPECT_FLOAT_EQ(DragScrollView::LowerY(40, 5), -10) << "minY = 10 - 20";
    EXPECT_FLOAT_EQ(DragScrollView::LowerY(40, -15), -15) << "a view that started lower may stay lower";
    // MaxY works on the instance, so the reference height is set before the call. Half of the
    // 40-unit content is added and the height of 10 taken off: 13 + 20 - 10 = 23.
    m_view->m_referenceHeight = 10;
    EXPECT_FLOAT_EQ(m_view->MaxY(1.0f, 40), 13 + 20 - 10);
}

TEST_F(DragScrollViewTest, TheVelocityCountsTheLastTenthOfASecondAndDecaysWhileCoasting)
{
    // The samples are timed by the engine's clock, so each AddSample needs the time set before it.
    gametest::Engine().time = 1.0f;
    // With one sample there is no time span to divide by, so the velocity is the raw movement of
    // 0.5.
    m_view->AddSample(0, 0.5f, 0);
    EXPECT_FLOAT_EQ(m_view->m_velocity.y, 0.5f) << "a single sample gives its own movement";
    gametest::Engine().time = 1.05f;
    m_view->AddSample(0, 0.5f, 0);
    // Both movements count, divided by the time between the oldest and the newest sample: (0.5 +
    // 0.5) / 0.05 = 20. The tolerance absorbs the float error of 1.05 - 1.0.
    EXPECT_NEAR(m_view->m_velocity.y, 1.0f / 0.05f, 1e-2f);
    // The earlier samples are now 0.3 s and 0.25 s old, so both leave and the new one stays alone.
    gametest::Engine().time = 1.3f;
    m_view->AddSample(0, 0.2f, 0);
    EXPECT_EQ(m_view->m_samples->get_Count(), 1) << "samples older than 0.1 s leave";
    // Overwrites the sampled velocity so that coasting starts from a round number.
    m_view->m_velocity = TorvoEngine::Vector3{0, 6, 0};
    // One frame at 60 frames a second: the step is 6 / 60 = 0.1, taken at the full speed, and then
    // the speed falls to 6 x 0.925 = 5.55. Decaying first would shorten the step to 0.0925.
    const float step = m_view->Coast(0.016666668f);
    EXPECT_FLOAT_EQ(step, 0.1f) << "the movement of the velocity before it decays";
    EXPECT_NEAR(m_view->m_velocity.y, 6 * 0.925f, 1e-4f);
}

// The continue button over a session whose game data holds episode 0 ("Meadow"); the loader's scene
// name tells where the button went.
class DragScrollContinueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        // A fresh store: the continue keys of earlier tests are gone.
        m_store.Open();
        // The store's own set-up does not forget these singletons. They are cleared before the
        // Awake calls below, since clearing them afterwards would wipe whatever the new objects
        // register.
        Singleton<GameSession>::s_instance = nullptr;
        Singleton<SceneLoader>::s_instance = nullptr;
        SceneLoader::s_isLoading = false;
        InputLockRegistry::s_instance = nullptr;
        TorvoEngine::SceneManagement::SceneManager::sceneLoaded = nullptr;
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        GameAssetBundleManager::s_isReady = true;
        m_session = gametest::Create<GameSession>();
        m_session->Awake();
        auto* data = gametest::Create<GameData>();
        auto* episode = gametest::Create<EpisodeRecord>();
        episode->m_name = rt::StringNew("Meadow");
        data->m_episodes->Add(episode);
        m_session->m_gameData = data;
        m_session->m_returnScene = rt::StringNew("EpisodeSelect");
        m_loader = gametest::Create<SceneLoader>();
        m_loader->Awake();
        m_view = gametest::Create<DragScrollView>();
        m_view->Ctor();
    }
    // These statics outlive the fixture, so they are put back by hand. Closing the store comes
    // last, because it also resets the engine in which the objects live.
    void TearDown() override
    {
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        TorvoEngine::SceneManagement::SceneManager::sceneLoaded = nullptr;
        GameAssetBundleManager::s_isReady = false;
        Singleton<GameSession>::s_instance = nullptr;
        Singleton<SceneLoader>::s_instance = nullptr;
        SceneLoader::s_isLoading = false;
        m_store.Close();
    }
    std::string Requested()
    {
        const std::string name = m_loader->m_sceneName != nullptr ? rt::StringToUtf8(m_loader->m_sceneName) : "";
        return name.empty() ? std::string("<none>") : name;
    }
    gametest::LiveOpsProgress m_store;
    GameSession* m_session = nullptr;
    SceneLoader* m_loader = nullptr;
    DragScrollView* m_view = nullptr;
};

TEST_F(DragScrollContinueTest, TheFirstContinueOpensEpisodeZeroAndLaterOnesTheNamedScene)
{
    // Mode 4 makes the session's text stable (the return scene of a level-kind-2 session).
    m_session->m_mode = 4;
    m_session->m_levelKind = 2;
    m_session->m_setBLevelName = rt::StringNew("PackLevel");
    // The view's mode picks the destination and is separate from the session's mode above, which
    // settles the name that the key is built from.
    m_view->m_mode = 0;
    m_view->OnContinuePressed();
    EXPECT_EQ(Requested(), "Level") << "never continued: the level scene of episode 0";
    EXPECT_EQ(m_session->m_episodeIndex, 0);
    EXPECT_EQ(rt::StringToUtf8(m_session->m_currentLevelName), "Meadow");
    // The key is the session's text plus "_continued". The store is fresh, so a 1 here was written
    // by the press.
    EXPECT_EQ(GameProgress::GetInt(rt::StringNew("PackLevel_continued"), 0, 1, nullptr), 1);

    // Without this the "Level" of the first press would still be there. The key keeps its 1, and
    // that alone sends the second press elsewhere.
    m_loader->m_sceneName = nullptr;
    m_view->OnContinuePressed();
    EXPECT_EQ(Requested(), "EpisodeSelect") << "continued before: the session's named scene";
}

TEST_F(DragScrollContinueTest, ModeOneGoesHomeAndOtherModesStayButMarkTheKey)
{
    m_session->m_mode = 4;
    m_session->m_levelKind = 2;
    m_session->m_setBLevelName = rt::StringNew("PackLevel");
    m_view->m_mode = 1;
    m_view->OnContinuePressed();
    EXPECT_EQ(Requested(), "Home");
    EXPECT_EQ(GameProgress::GetInt(rt::StringNew("PackLevel_continued"), 0, 1, nullptr), 1);

    // Puts the mark back to 0, so that the 1 read at the end must come from the second press and
    // not from the first.
    GameProgress::SetInt(rt::StringNew("PackLevel_continued"), 0, 1);
    m_loader->m_sceneName = nullptr;
    m_view->m_mode = 2;
    m_view->OnContinuePressed();
    EXPECT_EQ(Requested(), "<none>");
    EXPECT_EQ(GameProgress::GetInt(rt::StringNew("PackLevel_continued"), 0, 1, nullptr), 1);
}

TEST_F(DragScrollContinueTest, WithoutEpisodesNothingLoads)
{
    m_session->m_mode = 4;
    m_session->m_levelKind = 2;
    m_session->m_setBLevelName = rt::StringNew("PackLevel");
    // Empties the list that the set-up filled. The key was never set, so the press takes the path
    // to episode 0, finds no such episode and must leave the loader alone.
    m_session->m_gameData->m_episodes->Clear();
    m_view->m_mode = 0;
    m_view->OnContinuePressed();
    EXPECT_EQ(Requested(), "<none>");
}
} // namespace
