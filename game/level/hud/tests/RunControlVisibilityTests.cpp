// The HUD's run controls (the pause button): drawn and pressable while the level is built or run, hidden
// and unpressable in every other state the level passes through, from the state the level starts in and
// then from each state change; an object with no renderer or collider is left alone.
#include <gtest/gtest.h>

#include <map>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/level/hud/RunControlVisibility.h"

namespace run_control_visibility_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// The enabled flag last set on each renderer or collider, keyed by the object's base pointer so
// that one map serves both kinds. It is a global because the replacement engine bodies below
// capture nothing.
std::map<TE::Object*, bool> g_enabled;

// Builds one control with a renderer and a box collider on the same object, and a level set as the
// current controller. Awake and Start are left to each test, because some need the control to
// follow events and one needs Start alone.
class RunControlVisibilityTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The map outlives each fixture, so flags from an earlier test would otherwise remain and
        // satisfy the count check in Shown.
        g_enabled.clear();
        gametest::ReplaceBody<Id::Renderer_set_enabled>([](TE::Renderer* r, bool on) { g_enabled[r] = on; });
        gametest::ReplaceBody<Id::Renderer_get_enabled>([](TE::Renderer* r) -> bool { return g_enabled[r]; });
        // The collider's setter takes an integer where the renderer's takes a bool; reducing it to
        // a bool lets Shown compare the two flags directly.
        gametest::ReplaceBody<Id::Collider_set_enabled>([](TE::Collider* c, int32_t on) { g_enabled[c] = on != 0; });
        m_level = gametest::Create<LevelManager>();
        GameBehaviour::s_levelController = m_level;
        m_control = gametest::Create<RunControlVisibility>();
        // Both components are added before any test calls Awake or Start, so they are already
        // there when the control first runs.
        m_renderer = static_cast<TE::Renderer*>(gametest::AddSibling(m_control, rt::ClassOf<TE::Renderer>()));
        m_collider = static_cast<TE::Collider*>(gametest::AddSibling(m_control, rt::ClassOf<TE::BoxCollider>()));
    }
    void TearDown() override
    {
        // Runs only for a control that was woken and not yet destroyed by its test. It comes
        // before the level and engine are reset, so the control stops listening while they still
        // exist.
        if (m_awake)
            m_control->OnDestroy();
        GameBehaviour::s_levelController = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // Whether the renderer and the collider are on (they must agree).
    bool Shown()
    {
        // The count is checked before the lookups because operator[] inserts false for a missing
        // key, which would make a renderer that was never set look hidden.
        EXPECT_EQ(g_enabled.count(m_renderer), 1u) << "the renderer was set";
        EXPECT_EQ(g_enabled[m_renderer], g_enabled[m_collider]) << "the renderer and the collider go together";
        return g_enabled[m_renderer];
    }
    void Wake()
    {
        m_control->Awake();
        m_awake = true;
    }

    LevelManager* m_level = nullptr;
    RunControlVisibility* m_control = nullptr;
    TE::Renderer* m_renderer = nullptr;
    TE::Collider* m_collider = nullptr;
    // True between Wake and OnDestroy; a test that destroys the control itself must clear it.
    bool m_awake = false;
};

// One row of a state table: the level state entered and whether the control should then be shown.
struct StateCase
{
    int32_t state;
    bool shown;
};
constexpr StateCase kStates[] = {
    {LevelState::Building, true},       {LevelState::Running, true},       {LevelState::Completed, false},
    {LevelState::RunPaused, false},     {LevelState::BuildPaused, false},  {LevelState::PreviewStart, false},
    {LevelState::PreviewFlight, false}, {LevelState::BuildOverlay, false}, {LevelState::RunOverlay, false},
    {LevelState::Snapshot, false},      {LevelState::None, false},
};

TEST_F(RunControlVisibilityTest, ShowsOnlyWhileBuildingOrRunningFromTheStateChanges)
{
    Wake();
    m_control->Start();
    for (const StateCase& c : kStates)
    {
        // The previous state is Building in each row, and the level's own state is not changed, so
        // the result must follow from the new state carried by the event.
        EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{c.state, LevelState::Building});
        EXPECT_EQ(Shown(), c.shown) << "state " << c.state;
    }
    // The results after a run, then a replay's building.
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{LevelState::Completed, LevelState::Running});
    EXPECT_FALSE(Shown());
    // The control is hidden at this point, so this event has to turn both components back on.
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{LevelState::Building, LevelState::Completed});
    EXPECT_TRUE(Shown());
}

TEST_F(RunControlVisibilityTest, TakesTheLevelsStateAtStart)
{
    for (const StateCase& c : kStates)
    {
        // Awake is not called here and the field is written directly, so Start alone must apply
        // the state. Going from Running to Completed also shows that a repeated Start turns off
        // what an earlier one turned on.
        m_level->m_gameState = c.state;
        m_control->Start();
        EXPECT_EQ(Shown(), c.shown) << "state " << c.state;
    }
}

// The level's name in the HUD: shown in every state but the results, whose panel it peeked above.
TEST_F(RunControlVisibilityTest, ALabelHidesOnlyUnderTheResults)
{
    // RunPaused follows Completed, so the label must also come back after being hidden.
    constexpr StateCase kLabelStates[] = {
        {LevelState::Building, true},      {LevelState::Running, true},      {LevelState::Completed, false},
        {LevelState::RunPaused, true},     {LevelState::BuildPaused, true},  {LevelState::PreviewStart, true},
        {LevelState::PreviewFlight, true}, {LevelState::BuildOverlay, true}, {LevelState::Snapshot, true},
    };
    m_control->m_label = true;
    Wake();
    for (const StateCase& c : kLabelStates)
    {
        EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{c.state, LevelState::Building});
        EXPECT_EQ(Shown(), c.shown) << "state " << c.state;
    }
    // The last row left the label shown, so only Start can hide it here.
    m_level->m_gameState = LevelState::Completed;
    m_control->Start();
    EXPECT_FALSE(Shown()) << "a level that starts on its results";
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{LevelState::Building, LevelState::Completed});
    EXPECT_TRUE(Shown()) << "a replay's building";
}

TEST_F(RunControlVisibilityTest, StopsFollowingOnceDestroyed)
{
    Wake();
    // Hides the control first: a Building event would show it if it still listened, so staying
    // hidden afterwards proves that it does not.
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{LevelState::Completed, LevelState::Running});
    EXPECT_FALSE(Shown());
    m_control->OnDestroy();
    // Keeps TearDown from calling OnDestroy a second time.
    m_awake = false;
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{LevelState::Building, LevelState::Completed});
    EXPECT_FALSE(Shown()) << "a destroyed control no longer listens";
}
} // namespace run_control_visibility_tests
