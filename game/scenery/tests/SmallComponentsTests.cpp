// The notification effect (only its listed codes play it, and it stops listening when destroyed), the
// panel close button, the counter panel and the menu button spawner.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/level/CounterWidget.h"
#include "game/level/LevelPanels.h"
#include "game/scenery/SmallComponents.h"

namespace
{
namespace TE = TorvoEngine;

// Fixture that wires one notification effect to a one-slot counter panel. The tests call Start,
// Activate and OnDestroy by hand, so each test picks the moment at which the effect begins and
// stops listening.
class SmallComponentsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        m_effect = gametest::Create<NotificationEffect>();
        // A position away from the origin, so a played effect that was moved can be told from one
        // still at x 0.
        m_effect->get_transform()->set_position(TE::Vector3{3.0f, 4.0f, 0.0f});
        m_effect->m_effectPrefab = gametest::Create<TE::ParticleSystem>()->get_gameObject();
        m_panel = gametest::Create<CounterPanel>();
        m_counter = gametest::Create<CounterWidget>();
        // Counters and keys are paired by index: slot 0 shows the value stored under "stars".
        m_panel->m_counters = rt::NewArray<CounterWidget*>(1);
        (*m_panel->m_counters)[0] = m_counter;
        m_panel->m_keys = rt::NewArray<rt::String*>(1);
        (*m_panel->m_keys)[0] = rt::StringNew("stars");
        m_effect->m_counterPanel = m_panel;
    }
    void TearDown() override
    {
        // A test that destroyed the effect itself sets the pointer to null, which skips this call.
        // It runs before the engine reset, while the effect's objects still exist.
        if (m_effect != nullptr)
            m_effect->OnDestroy();
        // With an error code, remove_all reports a failed deletion instead of throwing out of the
        // teardown.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
        gametest::ResetEngine();
    }
    // Replaces the whole list. An empty argument gives an array of length 0, which is a different
    // case from a null list.
    void Codes(std::initializer_list<int32_t> codes)
    {
        m_effect->m_codes = rt::NewArray<int32_t>(static_cast<int32_t>(codes.size()));
        int32_t i = 0;
        for (int32_t code : codes)
            (*m_effect->m_codes)[i++] = code;
    }
    static void SendCode(int32_t code) { EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{code, 0}); }
    // "none" means that no text was ever set, so a test can tell an untouched counter from a
    // refreshed one.
    std::string CounterText() { return m_counter->m_text ? rt::StringToUtf8(m_counter->m_text) : "none"; }

    std::filesystem::path m_dir;
    NotificationEffect* m_effect = nullptr;
    CounterPanel* m_panel = nullptr;
    CounterWidget* m_counter = nullptr;
};

TEST_F(SmallComponentsTest, OnlyAListedCodeMovesAndPlaysTheEffectAndRefreshesTheCounters)
{
    // Two codes, with the second one sent first, so a match on the first entry alone would not
    // pass.
    Codes({12, 40});
    m_effect->Start();
    ASSERT_NE(m_effect->m_effect, nullptr);
    EXPECT_FALSE(m_effect->m_effect->get_isPlaying()); // made stopped
    // Stored before any code is sent: the counter must still read "none" after code 13 and turn to
    // "7" after code 40.
    GameProgress::SetInt(rt::StringNew("stars"), 7, GameProgress::kLocal);

    SendCode(13);
    EXPECT_FALSE(m_effect->m_effect->get_isPlaying());
    EXPECT_EQ(CounterText(), "none");
    EXPECT_EQ(m_effect->m_effect->get_transform()->get_position().x, 0.0f);

    SendCode(40);
    EXPECT_TRUE(m_effect->m_effect->get_isPlaying());
    TE::Vector3 at = m_effect->m_effect->get_transform()->get_position();
    EXPECT_EQ(at.x, 3.0f);
    EXPECT_EQ(at.y, 4.0f);
    EXPECT_EQ(CounterText(), "7");

    // Destroyed, it hears nothing more.
    m_effect->m_effect->Stop();
    m_effect->OnDestroy();
    // Code 12 is in the list, so the silence here comes from OnDestroy and not from the filter.
    // The Stop above clears the playing state that code 40 left.
    SendCode(12);
    EXPECT_FALSE(m_effect->m_effect->get_isPlaying());
    m_effect = nullptr;
}

TEST_F(SmallComponentsTest, AnEffectWithoutCodesIsInert)
{
    for (bool empty : {true, false})
    {
        SCOPED_TRACE(empty ? "empty list" : "no list");
        if (empty)
        {
            Codes({});
        }
        else
        {
            m_effect->m_codes = nullptr;
        }
        m_effect->Start();
        SendCode(0);
        EXPECT_FALSE(m_effect->m_effect->get_isPlaying());
        // Ends this pass's listening before the next pass starts the same effect again.
        m_effect->OnDestroy();
    }
    EXPECT_EQ(CounterText(), "none");
}

TEST_F(SmallComponentsTest, TheCloseButtonStopsThePanelsTimerAndHidesIt)
{
    // The first press runs with no timer assigned, so the button has to hide the panel without
    // one.
    auto* panel = gametest::Create<ClosablePanel>();
    auto* button = gametest::Create<PanelCloseButton>();
    button->m_panel = panel;
    button->Activate();
    EXPECT_FALSE(panel->get_gameObject()->get_activeSelf());

    // Shown again, or the last check would pass on the result of the first press.
    panel->get_gameObject()->SetActive(true);
    auto* timer = gametest::Create<CounterWidget>();
    timer->set_enabled(true);
    panel->m_timer = timer;
    button->Activate();
    EXPECT_FALSE(timer->get_enabled());
    EXPECT_FALSE(panel->get_gameObject()->get_activeSelf());
}

TEST_F(SmallComponentsTest, ASpawnedButtonSitsHalfAUnitInFrontOfTheAnchorUnderIt)
{
    // The resource path is the prefix plus the button's name. The prefab's own name differs from
    // it, so the name check below proves that the copy is renamed to "Play".
    gametest::Engine().resources[std::string(PrefabButtonSpawner::kResourcePrefix) + "Play"] = "PlayPrefab";
    auto* anchor = rt::NewObject<TE::GameObject>(rt::StringNew(PrefabButtonSpawner::kAnchorName));
    anchor->get_transform()->set_position(TE::Vector3{1.0f, 2.0f, 3.0f});
    TE::GameObject* copy = PrefabButtonSpawner::Spawn(rt::StringNew("Play"), rt::StringEmpty());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(rt::StringToUtf8(copy->get_name()), "Play");
    EXPECT_EQ(copy->get_transform()->get_parent(), anchor->get_transform());
    TE::Vector3 at = copy->get_transform()->get_position();
    EXPECT_EQ(at.x, 1.0f);
    EXPECT_EQ(at.y, 2.0f);
    // World position: the anchor's z of 3.0 plus 0.5 gives 3.5, with x and y unchanged.
    EXPECT_EQ(at.z, 3.5f);
}
} // namespace
