// The in-level option selector: UI commands 40 to 42 store options 0 to 2 under the mode's key and show
// that option's marker only (39 and 43 change nothing); a toggle slides the moving objects five units up
// (speed 2: about half a second, ending on the target) and a toggle asked for during a slide is consumed
// and ignored; in a level whose manager lacks the mode flag the panel records nothing and ignores the
// commands.
#include <gtest/gtest.h>

#include <map>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/PressButton.h"
#include "game/level/LevelManager.h"
#include "game/level/OptionSelectorPanel.h"

namespace option_selector_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// The tests run the panel against replaced engine calls: world positions land in g_world and
// renderer switches in g_rendererOn, both keyed by native object, so the checks read what the
// panel did. SetUp builds one panel with three options, a marker under each and one moving object;
// the cases then call Start and OnEnable, send events and advance frames by hand. The maps, the
// event handler and the panel's level manager outlive a test, so SetUp resets them before it
// creates the panel.
std::map<const void*, TE::Vector3> g_world;
std::map<const void*, bool> g_rendererOn;

class OptionSelectorPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        // The handler is static, so a panel still subscribed from an earlier test would also
        // receive the commands sent here.
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        g_world.clear();
        g_rendererOn.clear();
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_position>(
            [](TE::Transform* t, TE::Vector3* out)
            { *out = g_world[gametest::NativeOf(t->get_gameObject())]; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_position>(
            [](TE::Transform* t, TE::Vector3* v) { g_world[gametest::NativeOf(t->get_gameObject())] = *v; });
        // Local positions read as zero and local writes are dropped, so only a write of the world
        // position can move an object in g_world.
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>([](TE::Transform*, TE::Vector3* out)
                                                                        { *out = TE::Vector3{}; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>([](TE::Transform*, TE::Vector3*) {});
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localRotation>(
            [](TE::Transform*, TE::Quaternion*) {});
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](TE::Transform*, TE::Vector3*) {});
        gametest::ReplaceBody<Id::Renderer_set_enabled>(
            [](TE::Renderer* r, bool on) { g_rendererOn[gametest::NativeOf(r->get_gameObject())] = on; });
        gametest::ReplaceBody<Id::GameObject_SetActive>([](TE::GameObject* g, bool on)
                                                        { gametest::NativeOf(g)->active = on; });
        // With no level manager at all the commands still work; the last test shows that a manager
        // whose flag is false is what switches the panel off.
        OptionSelectorPanel::s_levelManager = nullptr;
        m_panel = gametest::Create<OptionSelectorPanel>();
        gametest::Place(m_panel, "Panel", nullptr);
        // The names count from 1 and m_markers from 0: command 41 picks option 1, whose marker is
        // m_markers[1] under "Option2".
        for (int32_t i = 1; i <= 3; ++i)
        {
            auto* option = gametest::Create<PressButton>();
            gametest::Place(option, ("Option" + std::to_string(i)).c_str(), m_panel);
            auto* marker = gametest::Create<PressButton>();
            gametest::Place(marker, OptionSelectorPanel::kMarkerChild, option);
            // The renderer sits on the marker's own object, so the replaced set_enabled records it
            // under the key that Markers() looks up.
            gametest::AddSibling(marker, rt::ClassOf<TE::Renderer>());
            m_markers[i - 1] = marker->get_gameObject();
        }
        m_moving = gametest::Create<PressButton>()->get_gameObject();
        // Placed before any test calls Start, so this is the closed position: y is 2 closed and 2
        // + 5 = 7 open.
        g_world[gametest::NativeOf(m_moving)] = TE::Vector3{1.0f, 2.0f, 0.0f};
        m_panel->m_movingObjects->Add(m_moving);
        m_panel->m_moveSpeed = 2.0f;
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        OptionSelectorPanel::s_levelManager = nullptr;
        gametest::PutBackBodies();
    }
    int32_t Choice()
    {
        // The default of -1 is no option's number, so a key never written can be told from stored
        // option 0.
        return GameProgress::GetInt(OptionSelectorPanel::GetChoiceKey(), -1, GameProgress::kLocal, nullptr);
    }
    std::string Markers()
    {
        // One digit per option, in order. A renderer that was never switched also reads as 0.
        std::string shown;
        for (TE::GameObject* marker : m_markers)
            shown += g_rendererOn[gametest::NativeOf(marker)] ? '1' : '0';
        return shown;
    }
    OptionSelectorPanel* m_panel = nullptr;
    TE::GameObject* m_markers[3] = {};
    TE::GameObject* m_moving = nullptr;
};

TEST_F(OptionSelectorPanelTest, TheCommandsChooseAnOptionAndShowItsMarkerOnly)
{
    m_panel->Start();
    m_panel->OnEnable();
    // No command has come yet, so this 0 was stored while the panel started; no marker goes with
    // it.
    EXPECT_EQ(Choice(), 0);
    EXPECT_EQ(Markers(), "000");
    EventManager::Send<UICommandEvent>(UICommandEvent{41});
    EXPECT_EQ(Choice(), 1);
    EXPECT_EQ(Markers(), "010");
    // The codes just outside 40 to 42 on either side catch a range check that is off by one.
    for (int32_t code : {39, 43})
    {
        EventManager::Send<UICommandEvent>(UICommandEvent{code});
        EXPECT_EQ(Choice(), 1) << code;
        EXPECT_EQ(Markers(), "010") << code;
    }
    EventManager::Send<UICommandEvent>(UICommandEvent{42});
    EXPECT_EQ(Markers(), "001");
    // Once disabled the panel no longer listens: command 40 would have stored 0, but the 2 stays.
    m_panel->OnDisable();
    EventManager::Send<UICommandEvent>(UICommandEvent{40});
    EXPECT_EQ(Choice(), 2);
}

TEST_F(OptionSelectorPanelTest, AToggleSlidesUpFiveUnitsAndOneAskedForDuringTheSlideIsIgnored)
{
    m_panel->Start();
    m_panel->OnEnable();
    m_panel->m_toggleRequested = true;
    m_panel->Update();
    EXPECT_TRUE(m_panel->get_IsOpen());
    EXPECT_TRUE(m_panel->m_isMoving);
    // A second toggle during the slide is consumed and changes nothing.
    m_panel->m_toggleRequested = true;
    m_panel->Update();
    EXPECT_FALSE(m_panel->m_toggleRequested);
    EXPECT_TRUE(m_panel->get_IsOpen());
    int32_t frames = 0;
    // The frame limit keeps a slide that never ends from hanging the test.
    while (m_panel->m_isMoving && frames < 1000)
    {
        gametest::AdvanceFrame();
        ++frames;
    }
    const float seconds = frames * TE::Time::get_deltaTime();
    // Speed 2 gives 1 / 2 = 0.5 seconds; the two frames of tolerance allow for the slide ending on
    // a whole frame.
    EXPECT_NEAR(seconds, 0.5f, 2 * TE::Time::get_deltaTime());
    const TE::Vector3 at = g_world[gametest::NativeOf(m_moving)];
    EXPECT_EQ(at.x, 1.0f);
    // Compared exactly, because the slide has to finish on the target and not merely near it.
    EXPECT_EQ(at.y, 7.0f);
    // Toggled again: back down to where it started.
    m_panel->Toggle();
    while (m_panel->m_isMoving)
        gametest::AdvanceFrame();
    EXPECT_FALSE(m_panel->get_IsOpen());
    EXPECT_EQ(g_world[gametest::NativeOf(m_moving)].y, 2.0f);
}

TEST_F(OptionSelectorPanelTest, WithoutTheModeFlagThePanelRecordsNothingAndIgnoresTheCommands)
{
    auto* level = gametest::Create<LevelManager>();
    level->m_modeFlag = false;
    OptionSelectorPanel::s_levelManager = level;
    m_panel->Start();
    // Null, not an empty list: Start gave up before recording where the objects stand.
    EXPECT_EQ(m_panel->m_closedPositions, nullptr);
    EXPECT_EQ(m_panel->m_optionMarkers->get_Count(), 0);
    m_panel->OnEnable();
    EventManager::Send<UICommandEvent>(UICommandEvent{41});
    EXPECT_EQ(Choice(), -1);
}
} // namespace option_selector_tests
