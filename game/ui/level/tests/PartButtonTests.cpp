// The part buttons and their bar: the bar's row for screen sizes and counts (the quarter spacing, the
// squeeze), its placing of the enabled buttons only and its sorting by order; a button following the
// running vehicle (active and idle, the icon's shake and its snap back, its parts shown only while the
// vehicle counts such parts, the power button never switching them), the pump curve, the staggered
// refresh and the press's event.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/ui/GameData.h"
#include "game/ui/level/HudNeighbours.h"
#include "game/ui/level/PartButton.h"
#include "game/ui/level/PartButtonBar.h"
#include "game/ui/level/PartControlScreen.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/parts/PropellerPart.h"
#include "game/vehicle/parts/PumpPart.h"

namespace part_button_tests
{
namespace TE = TorvoEngine;
using TE::Vector3;

// Local positions and scales of the test engine's transforms, by native object.
std::map<gametest::NativeObject*, Vector3> g_localPosition, g_localScale;
std::vector<std::pair<int32_t, int32_t>> g_codes;
void OnCode(ObjectCodeEvent event)
{
    g_codes.push_back({event.code, event.value});
}

class PartButtonTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        g_localPosition.clear();
        g_localScale.clear();
        g_codes.clear();
        using Id = TE::icall::Id;
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](TE::Transform* t, Vector3* v) { g_localPosition[gametest::NativeOf(t->get_gameObject())] = *v; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
            [](TE::Transform* t, Vector3* v) { *v = g_localPosition[gametest::NativeOf(t->get_gameObject())]; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>(
            [](TE::Transform* t, Vector3* v) { g_localScale[gametest::NativeOf(t->get_gameObject())] = *v; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
            [](TE::Transform* t, Vector3* v)
            {
                auto* native = gametest::NativeOf(t->get_gameObject());
                *v = g_localScale.count(native) != 0 ? g_localScale[native] : Vector3{1.0f, 1.0f, 1.0f};
            });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_rotation>(
            [](TE::Transform* t, TE::Quaternion* q) { *q = gametest::NativeOf(t->get_gameObject())->rotation; });
        // Points of the unit disc: a new one at every call, on the circle of radius 1.
        gametest::ReplaceBody<Id::Random_GetRandomUnitCircle>(
            [](TE::Vector2* out)
            {
                static int calls = 0;
                const float angle = 0.7f * static_cast<float>(++calls);
                *out = TE::Vector2{std::cos(angle), std::sin(angle)};
            });
        GameBehaviour::s_levelController = nullptr;
        EventManager::AddListener<ObjectCodeEvent>(
            rt::NewDelegate<EventManager::EventHandler<ObjectCodeEvent>, &OnCode>());
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<ObjectCodeEvent>::m_handler = nullptr;
        GameBehaviour::s_levelController = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    PartButton* Button(int32_t type, int32_t group, bool enabled)
    {
        auto* button = gametest::Create<PartButton>();
        button->m_partType = type;
        button->m_groupIndex = group;
        button->m_partsEnabled = enabled;
        return button;
    }
    // A level whose mode runs a vehicle holding one propeller, with the button's icon child.
    PropellerPart* RunningPropeller()
    {
        auto* level = gametest::Create<LevelManager>();
        auto* mode = rt::NewObject<LevelGameMode>();
        m_vehicle = gametest::Create<Contraption>();
        mode->m_contraptionRunning = m_vehicle;
        level->m_gameMode = mode;
        GameBehaviour::s_levelController = level;
        auto* propeller = gametest::Create<PropellerPart>();
        propeller->m_partType = 22;
        m_vehicle->AddPart(propeller);
        return propeller;
    }
    PartButton* ButtonWithIcon(int32_t type, int32_t group)
    {
        PartButton* button = Button(type, group, false);
        auto* icon = gametest::Create<PartButton>(); // any component: the icon's object
        gametest::Place(icon, PartButton::kIconChild, button);
        m_icon = icon->get_gameObject();
        button->Awake();
        button->Start();
        return button;
    }
    Vector3 IconPosition() { return g_localPosition[gametest::NativeOf(m_icon)]; }
    Vector3 IconScale() { return g_localScale[gametest::NativeOf(m_icon)]; }

    Contraption* m_vehicle = nullptr;
    TE::GameObject* m_icon = nullptr;
};

TEST(PartBarLayout, TheRowFitsByTheQuarterSpacingElseTheBarIsSqueezed)
{
    struct Case
    {
        int32_t count;
        float width, height;
        float step, scale, firstOffset;
    };
    const float squeeze = 13.875f / 14.625f;
    const Case cases[] = {
        {4, 1024, 768, 3.0f, 1.0f, -4.5f},                  // m = 11.83: fits as it is
        {10, 480, 320, 3.0f, 1.0f, -13.5f},                 // exactly at the edge (m = 13.5)
        {12, 480, 320, 2.25f, 1.0f, -12.375f},              // only with a quarter of the spacing
        {14, 480, 320, 2.25f, squeeze, -14.625f * squeeze}, // still too wide: squeezed
        {12, 1024, 768, 2.25f, 12.208333f / 12.375f, -12.208333f}, // m = 12.21 for step 2.25: squeezed
        {11, 1024, 768, 2.25f, 1.0f, -11.25f},
        {1, 480, 320, 3.0f, 1.0f, 0.0f},
        {0, 480, 320, 3.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        const PartBarLayout layout = PartButtonBar::ComputeLayout(c.count, 2.0f, 1.0f, c.width, c.height);
        const std::string name = std::to_string(c.count) + " on " + std::to_string(int(c.width)) + "x" +
                                 std::to_string(int(c.height));
        EXPECT_FLOAT_EQ(layout.step, c.step) << name;
        EXPECT_FLOAT_EQ(layout.scale, c.scale) << name;
        EXPECT_FLOAT_EQ(layout.firstOffset, c.firstOffset) << name;
    }
    EXPECT_NEAR(squeeze, 0.9487f, 1e-4f);
    EXPECT_NEAR(2.25f * squeeze, 2.135f, 1e-3f);
}

TEST_F(PartButtonTest, TheBarPlacesItsEnabledButtonsAroundItsCentreAndSortsByOrder)
{
    auto* bar = gametest::Create<PartButtonBar>();
    gametest::NativeOf(bar->get_gameObject())->position = Vector3{0.0f, -8.0f, 1.0f};
    bar->m_buttonWidth = 2.0f;
    std::vector<PartButton*> buttons;
    const bool enabled[] = {true, false, true, true, true};
    for (int i = 0; i < 5; ++i)
    {
        PartButton* button = Button(20 + i, 0, enabled[i]);
        gametest::NativeOf(button->get_gameObject())->position = Vector3{99.0f, 99.0f, 99.0f};
        buttons.push_back(button);
        bar->m_buttons->Add(button);
    }
    gametest::Engine().screenWidth = 1024;
    gametest::Engine().screenHeight = 768;
    bar->Update();
    const float expected[] = {-4.5f, 99.0f, -1.5f, 1.5f, 4.5f};
    for (int i = 0; i < 5; ++i)
    {
        const Vector3 at = gametest::NativeOf(buttons[i]->get_gameObject())->position;
        EXPECT_FLOAT_EQ(at.x, expected[i]) << i;
        EXPECT_FLOAT_EQ(at.y, enabled[i] ? -8.0f : 99.0f) << i;
    }
    EXPECT_FLOAT_EQ(g_localScale[gametest::NativeOf(bar->get_gameObject())].x, 1.0f);

    // Sorted by order (a destroyed button counts with the default order 2): 4, 0, gone, 3, 1.
    const float orders[] = {1.0f, 5.0f, 0.0f, 3.0f, -1.0f};
    for (int i = 0; i < 5; ++i)
        buttons[i]->SetOrder(orders[i]);
    EXPECT_FLOAT_EQ(buttons[3]->m_refreshTimer, 0.03f);
    gametest::Destroy(buttons[2]);
    bar->SortButtons(rt::NewObject<ButtonOrderComparer>(2.0f));
    const std::vector<TE::Object*> sorted{buttons[4], buttons[0], nullptr, buttons[3], buttons[1]};
    for (int i = 0; i < 5; ++i)
        if (sorted[i] != nullptr)
        {
            EXPECT_EQ(bar->m_buttons->get_Item(i), sorted[i]) << i;
        }
    EXPECT_TRUE(TE::Object::RtIsNull(bar->m_buttons->get_Item(2)));
    // Three enabled buttons remain (4, 0, 3): placed again in their new order.
    EXPECT_FLOAT_EQ(gametest::NativeOf(buttons[4]->get_gameObject())->position.x, -3.0f);
    EXPECT_FLOAT_EQ(gametest::NativeOf(buttons[0]->get_gameObject())->position.x, 0.0f);
    EXPECT_FLOAT_EQ(gametest::NativeOf(buttons[3]->get_gameObject())->position.x, 3.0f);

    // A screen that changed: fourteen enabled buttons on 480 x 320 squeeze the bar and their steps.
    bar->m_buttons->Clear();
    buttons.clear();
    for (int i = 0; i < 14; ++i)
    {
        buttons.push_back(Button(1, i % 8, true));
        bar->m_buttons->Add(buttons.back());
    }
    gametest::Engine().screenWidth = 480;
    gametest::Engine().screenHeight = 320;
    bar->Update();
    const float c = 13.875f / 14.625f;
    EXPECT_FLOAT_EQ(g_localScale[gametest::NativeOf(bar->get_gameObject())].x, c);
    EXPECT_FLOAT_EQ(gametest::NativeOf(buttons[0]->get_gameObject())->position.x, -14.625f * c);
    EXPECT_NEAR(gametest::NativeOf(buttons[1]->get_gameObject())->position.x -
                    gametest::NativeOf(buttons[0]->get_gameObject())->position.x,
                2.25f * c, 1e-5f);
    EXPECT_NEAR(gametest::NativeOf(buttons[13]->get_gameObject())->position.x, 13.875f, 1e-4f);
    // The same size again lays nothing out.
    gametest::NativeOf(buttons[0]->get_gameObject())->position.x = 50.0f;
    bar->Update();
    EXPECT_FLOAT_EQ(gametest::NativeOf(buttons[0]->get_gameObject())->position.x, 50.0f);
}

TEST_F(PartButtonTest, AButtonFollowsTheRunningVehiclesPartsOfItsTypeAndGroup)
{
    PropellerPart* propeller = RunningPropeller();
    const int32_t group = propeller->GetFacingDirection();
    PartButton* button = ButtonWithIcon(22, group);
    PartButton* otherGroup = ButtonWithIcon(22, (group + 1) % 4);
    m_icon = button->m_icon; // the icon watched below
    // No counted parts yet: the button is hidden, and idle.
    EXPECT_FALSE(button->get_PartsEnabled());
    EXPECT_FALSE(button->m_isActive);
    m_vehicle->AddActivatableCountWithUnits(22, group, 1);
    propeller->m_isOn = true;
    button->RefreshState();
    otherGroup->RefreshState();
    EXPECT_TRUE(button->get_PartsEnabled());
    EXPECT_TRUE(button->m_isActive);
    EXPECT_FALSE(otherGroup->get_PartsEnabled());
    EXPECT_FALSE(otherGroup->m_isActive);
    // The level's buttons-off flag keeps the parts off while the button still follows the state.
    auto* level = rt::As<LevelManager>(GameBehaviour::s_levelController);
    level->m_partButtonsOff = true;
    button->RefreshState();
    EXPECT_FALSE(button->get_PartsEnabled());
    EXPECT_TRUE(button->m_isActive);
    level->m_partButtonsOff = false;
    button->RefreshState();
    EXPECT_TRUE(button->get_PartsEnabled());

    // While active the icon shakes within 0.075 of its rest, a new point every frame.
    gametest::Engine().deltaTime = 0.02f;
    std::vector<Vector3> points;
    for (int i = 0; i < 5; ++i)
    {
        button->Update();
        points.push_back(IconPosition());
        EXPECT_LE(std::hypot(points.back().x, points.back().y), PartButton::kShakeRadius + 1e-6f) << i;
        EXPECT_FLOAT_EQ(points.back().z, -0.1f) << i;
    }
    EXPECT_NE(points[0].x, points[1].x);
    EXPECT_FLOAT_EQ(button->m_animTime, 0.1f);

    // The propeller stops: the icon snaps back at scale 1 and the time starts again.
    g_localScale[gametest::NativeOf(m_icon)] = Vector3{1.0f, 0.5f, 1.0f};
    propeller->m_isOn = false;
    button->RefreshState();
    EXPECT_FALSE(button->m_isActive);
    EXPECT_FLOAT_EQ(IconPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(IconPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(IconPosition().z, -0.1f);
    EXPECT_FLOAT_EQ(IconScale().y, 1.0f);
    EXPECT_FLOAT_EQ(button->m_animTime, 0.0f);
    button->Update();
    EXPECT_FLOAT_EQ(button->m_animTime, 0.0f); // idle: no animation

    // The power button reads the power parts and never switches its parts.
    PartButton* power = ButtonWithIcon(PartButton::kPowerType, 0);
    power->m_partsEnabled = true;
    power->RefreshState();
    EXPECT_TRUE(power->get_PartsEnabled());
    power->m_partsEnabled = false;
    power->RefreshState();
    EXPECT_FALSE(power->get_PartsEnabled());

    // Without a running vehicle a refresh changes nothing.
    rt::As<LevelManager>(GameBehaviour::s_levelController)->m_gameMode->m_contraptionRunning = nullptr;
    button->m_isActive = true;
    button->RefreshState();
    EXPECT_TRUE(button->m_isActive);
    EXPECT_TRUE(button->get_PartsEnabled());
}

TEST_F(PartButtonTest, TheRefreshRunsEveryFifthOfASecondFromTheStaggeredStart)
{
    PropellerPart* propeller = RunningPropeller();
    m_vehicle->AddActivatableCountWithUnits(22, propeller->GetFacingDirection(), 1);
    propeller->m_isOn = true;
    gametest::Engine().deltaTime = 0.0625f;
    // Order 0 starts at 0 and refreshes on frame 4 (0.25 s); order 12.5 starts at 0.125 and refreshes
    // on frame 2, then again 0.2 s later (frame 6: 4 x 0.0625 = 0.25).
    const std::pair<float, std::vector<int>> cases[] = {{0.0f, {4}}, {12.5f, {2, 6}}};
    for (const auto& [order, expected] : cases)
    {
        PartButton* button = ButtonWithIcon(22, propeller->GetFacingDirection());
        button->m_isActive = false;
        button->SetOrder(order);
        std::vector<int> refreshes;
        for (int frame = 1; frame <= 6; ++frame)
        {
            button->m_isActive = false;
            button->Update();
            if (button->m_isActive)
                refreshes.push_back(frame);
        }
        EXPECT_EQ(refreshes, expected) << order;
    }
}

TEST(PartButtonPump, TheIconSqueezesToThirtyPercentAndTheLoopEndsByTheUpgrade)
{
    struct Case
    {
        float t;
        bool upgraded;
        float scale;
    };
    const Case cases[] = {{0.0f, false, 1.0f},  {0.25f, false, 0.65f}, {0.6f, false, 0.3f},
                          {0.95f, false, 0.65f}, {0.9f, true, 0.7666667f}, {0.95f, true, 1.0f},
                          {1.2f, false, 1.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(PartButton::PumpScale(c.t, c.upgraded), c.scale, 1e-5f) << c.t << " " << c.upgraded;
    EXPECT_FLOAT_EQ(PartButton::PumpLoopLength(false), 1.1f);
    EXPECT_FLOAT_EQ(PartButton::PumpLoopLength(true), 0.95f);
}

TEST_F(PartButtonTest, APressSendsThePartTypeAndTheGroup)
{
    PartButton* button = Button(22, 3, true);
    button->Activate();
    button->OnRefresh();
    EXPECT_EQ(g_codes, (std::vector<std::pair<int32_t, int32_t>>{{22, 3}, {22, 3}}));
}

TEST_F(PartButtonTest, APumpButtonPumpsItsIconAndRestartsTheLoopAfterItsLength)
{
    RunningPropeller();
    PartButton* pump = ButtonWithIcon(PartButton::kPumpType, 0);
    pump->m_isActive = true;
    pump->m_refreshTimer = -100.0f; // no refresh in this test
    gametest::Engine().deltaTime = 0.25f;
    pump->Update();
    EXPECT_NEAR(IconScale().y, 0.65f, 1e-5f);
    for (int i = 0; i < 4; ++i)
        pump->Update(); // 1.25 s: past the loop's 1.1 s
    EXPECT_FLOAT_EQ(pump->m_animTime, 0.0f);
    EXPECT_FLOAT_EQ(IconScale().y, 1.0f);
}
TEST(PartControlScreenTypes, ButtonTypesAndTheDefaultOrder)
{
    const std::pair<int32_t, int32_t> types[] = {{2, 1}, {3, 1}, {1, 1},   {11, 9}, {12, 9},
                                                 {25, 16}, {26, 16}, {16, 16}, {22, 22}, {6, 6}};
    for (auto [type, button] : types)
        EXPECT_EQ(PartControlScreen::GetButtonPartType(type), button) << type;
    const std::pair<int32_t, float> orders[] = {{5, 3.0f}, {4, 2.0f}, {1, 1.0f}, {0, 0.0f}};
    for (auto [available, order] : orders)
        EXPECT_FLOAT_EQ(PartControlScreen::DefaultOrder(available), order) << available;
}

TEST_F(PartButtonTest, TheScreenShowsTheButtonsWhosePartsTheVehicleHasInTheOrderOfItsGroups)
{
    auto* screen = gametest::Create<PartControlScreen>();
    auto* bar = gametest::Create<PartButtonBar>();
    bar->m_buttonWidth = 2.0f;
    screen->m_buttonBar = bar;
    struct Case
    {
        int32_t type, group;
        bool enabled;
        float order;
    };
    // Groups: 22 facing 1 (2 parts), 16 facing 0 (from a type-25 part), 22 facing 1 again (ignored),
    // 9 facing 0 with no parts left, 22 facing 3.
    auto* groups = rt::NewObject<rt::List<PartGroup*>>();
    groups->Add(PartGroup::Make(22, 1, 2, Vector3{}));
    groups->Add(PartGroup::Make(25, 0, 1, Vector3{}));
    groups->Add(PartGroup::Make(22, 1, 5, Vector3{}));
    groups->Add(PartGroup::Make(9, 0, 0, Vector3{}));
    groups->Add(PartGroup::Make(22, 3, 1, Vector3{}));
    const Case cases[] = {{22, 3, true, 4.0f}, {16, 0, true, 1.0f}, {33, 0, false, -1.0f},
                          {9, 0, false, 3.0f}, {22, 1, true, 0.0f}};
    std::vector<PartButton*> buttons;
    for (const Case& c : cases)
    {
        buttons.push_back(Button(c.type, c.group, !c.enabled));
        buttons.back()->m_order = -1.0f;
        bar->m_buttons->Add(buttons.back());
    }
    gametest::Engine().screenWidth = 1024;
    gametest::Engine().screenHeight = 768;
    screen->MatchButtons(groups);
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        EXPECT_EQ(buttons[i]->get_PartsEnabled(), cases[i].enabled) << i;
        EXPECT_FLOAT_EQ(buttons[i]->get_Order(), cases[i].order) << i;
    }
    // Sorted by order: 33 (-1), 22/1 (0), 16 (1), 9 (3), 22/3 (4); the three shown ones laid out.
    const std::vector<PartButton*> sorted{buttons[2], buttons[4], buttons[1], buttons[3], buttons[0]};
    for (size_t i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(bar->m_buttons->get_Item(static_cast<int32_t>(i)), sorted[i]) << i;
    EXPECT_FLOAT_EQ(gametest::NativeOf(buttons[4]->get_gameObject())->position.x, -3.0f);
    EXPECT_FLOAT_EQ(gametest::NativeOf(buttons[1]->get_gameObject())->position.x, 0.0f);
    EXPECT_FLOAT_EQ(gametest::NativeOf(buttons[0]->get_gameObject())->position.x, 3.0f);
}
} // namespace part_button_tests

namespace part_button_tests
{
// A pump button's icon follows the part's own stroke: once a pump upgrade is held, the stroke is shorter
// and the icon's loop starts again sooner.
TEST_F(PartButtonTest, APumpButtonsLoopFollowsThePumpUpgrade)
{
    gametest::Engine().deltaTime = 0.25f;
    struct Case
    {
        int32_t upgrades;
        float scaleAtOneSecond;
        int restartFrame;
    };
    const Case cases[] = {{0, 0.7666667f, 5}, {1, 1.0f, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.upgrades);
        PumpPart::s_upgradeCount = c.upgrades;
        PartButton* button = ButtonWithIcon(PartButton::kPumpType, 0);
        button->m_isActive = true;
        int restart = 0;
        for (int frame = 1; frame <= 5 && restart == 0; ++frame)
        {
            button->Update();
            if (frame == 4)
            {
                EXPECT_NEAR(IconScale().y, c.scaleAtOneSecond, 1e-5f);
            }
            if (button->m_animTime == 0.0f)
                restart = frame;
        }
        EXPECT_EQ(restart, c.restartFrame);
    }
    PumpPart::s_upgradeCount = 0;
}
} // namespace part_button_tests

namespace part_button_tests
{
std::map<gametest::NativeObject*, std::vector<bool>> g_rendererCalls;

// A button linked to one of the level's shared switches: the screen's matching brings the linked object's
// renderers in line with its switch; no table, or an index the table lacks, changes nothing.
TEST_F(PartButtonTest, TheScreenBringsAButtonsLinkedObjectInLineWithItsSharedSwitch)
{
    gametest::ReplaceBody<TE::icall::Id::Renderer_set_enabled>(
        [](TE::Renderer* r, bool on)
        { g_rendererCalls[gametest::NativeOf(r->get_gameObject())].push_back(on); });
    auto* screen = gametest::Create<PartControlScreen>();
    auto* bar = gametest::Create<PartButtonBar>();
    screen->m_buttonBar = bar;
    PartButton* button = Button(22, 1, false);
    auto* sync = static_cast<LevelSwitchSync*>(gametest::AddSibling(button, rt::ClassOf<LevelSwitchSync>()));
    auto* lamp = static_cast<TE::Renderer*>(gametest::CreateComponent(rt::ClassOf<TE::Renderer>()));
    sync->m_target = lamp->get_gameObject();
    button->Awake();
    ASSERT_EQ(button->get_SwitchSync(), sync);
    bar->m_buttons->Add(button);
    struct Case
    {
        std::vector<bool> switches; // empty: no table
        int32_t index;
        std::vector<bool> calls;
    };
    const Case cases[] = {
        {{}, 1, {}}, {{false, true}, 1, {true}}, {{true, false}, 1, {false}}, {{true}, 5, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        LevelSwitchSync::ClearSharedSwitches();
        for (size_t i = 0; i < c.switches.size(); ++i)
            LevelSwitchSync::SetSharedSwitch(static_cast<int32_t>(i), c.switches[i]);
        sync->m_switchIndex = c.index;
        g_rendererCalls.clear();
        screen->MatchButtons(rt::NewObject<rt::List<PartGroup*>>());
        EXPECT_EQ(g_rendererCalls[gametest::NativeOf(lamp->get_gameObject())], c.calls);
    }
    LevelSwitchSync::ClearSharedSwitches();
}
} // namespace part_button_tests

namespace part_button_tests
{
// A part button without its own press sound clicks with the game data's part-button sound; one with its
// own keeps it.
TEST_F(PartButtonTest, AButtonWithoutItsOwnPressSoundTakesTheGameDatasPartButtonSound)
{
    auto* data = gametest::Create<GameData>();
    TE::Object* shared = gametest::Create<PartButton>(); // any engine object stands for the clip
    TE::Object* own = gametest::Create<PartButton>();
    data->m_partButtonSound = shared;
    GameBehaviour::s_gameData = data;
    PartButton* plain = Button(22, 0, false);
    PartButton* voiced = Button(22, 1, false);
    voiced->m_sound = own;
    plain->Awake();
    voiced->Awake();
    EXPECT_EQ(plain->m_sound, shared);
    EXPECT_EQ(voiced->m_sound, own);
    GameBehaviour::s_gameData = nullptr;
}
} // namespace part_button_tests

#include "game/flow/BuildConfig.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/liveops/DeviceInfo.h"
#include "game/ui/ChildLayouts.h"
#include "platform/runtime/ClassBuilder.h"

namespace part_button_tests
{
int g_layouts = 0;
struct LayoutCounter : rt::Object
{
    void Count() { ++g_layouts; }
};

// At the end of its first frame the screen has the row of its mode controls lay its children out again;
// a first mode control without a laid-out row leaves nothing to do.
TEST_F(PartButtonTest, TheScreenRelaysOutTheRowOfItsModeControlsAtTheEndOfItsFirstFrame)
{
    static const bool registered = []
    {
        rt::ClassBuilder<LayoutCounter>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "LayoutCounter")
            .TORVO_RT_METHOD(LayoutCounter, Count);
        return true;
    }();
    (void)registered;
    for (bool withGrid : {true, false})
    {
        SCOPED_TRACE(withGrid);
        g_layouts = 0;
        auto* screen = gametest::Create<PartControlScreen>();
        auto* row = gametest::Create<PartButton>(); // any component: the row's object
        if (withGrid)
        {
            auto* grid = static_cast<layout::GridLayout*>(
                gametest::AddSibling(row, rt::ClassOf<layout::GridLayout>()));
            grid->add_LaidOut(
                rt::NewDelegate<GameAction, &LayoutCounter::Count>(rt::NewObject<LayoutCounter>()));
        }
        auto* control = gametest::Create<PartButton>();
        gametest::Place(control, "Normal", row);
        screen->m_modeControls = rt::NewArray<TE::GameObject*>(1);
        (*screen->m_modeControls)[0] = control->get_gameObject();
        screen->Start();
        EXPECT_EQ(g_layouts, 0) << "not before the frame's end";
        gametest::StepCoroutines();
        gametest::StepCoroutines();
        EXPECT_EQ(g_layouts, withGrid ? 1 : 0);
    }
}
// The screen's extra controls at start: the debug pair stays only in a debug-option build, in the normal
// mode, while the level's mode flag is off; the editor control only in the editor in the normal mode;
// the mode controls follow the mode (also without a running vehicle); the platform control goes outside
// the editor on a device of another platform variant.
TEST_F(PartButtonTest, TheScreenShowsItsExtraControlsWhereTheyBelong)
{
    struct Case
    {
        const char* what;
        bool debugOption, alternative, modeFlag, editor;
        int32_t platform;
        bool debugKept, editorKept, platformKept;
    };
    const Case cases[] = {
        {"a debug build in the normal mode", true, false, false, false, 0, true, false, true},
        {"a debug build with the mode flag on", true, false, true, false, 0, false, false, true},
        {"a debug build in the alternative mode", true, true, false, false, 0, false, false, true},
        {"a build without the debug option", false, false, false, false, 0, false, false, true},
        {"the editor in the normal mode", false, false, false, true, 1, false, true, true},
        {"the editor in the alternative mode", false, true, false, true, 0, false, false, true},
        {"a device of another platform variant", true, false, false, false, 1, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* config = gametest::Create<BuildConfig>();
        config->m_data = rt::NewObject<BuildConfigData>();
        config->m_data->m_option04 = c.debugOption;
        Singleton<BuildConfig>::s_instance = config;
        auto* level = gametest::Create<LevelManager>();
        level->m_gameMode = c.alternative ? rt::NewObject<CakeRaceMode>() : rt::NewObject<LevelGameMode>();
        level->m_modeFlag = c.modeFlag;
        GameBehaviour::s_levelController = level;
        gametest::Engine().isEditor = c.editor;
        DeviceInfo::s_activePlatform = c.platform;
        auto* screen = gametest::Create<PartControlScreen>();
        auto control = [] { return gametest::Create<PartButton>()->get_gameObject(); };
        screen->m_debugControlA = control();
        screen->m_debugControlB = control();
        screen->m_editorControl = control();
        screen->m_platformControl = control();
        for (int32_t i = 0; i < 3; ++i)
        {
            (*screen->m_modeControls)[i] = control();
            (*screen->m_modeControls)[i]->SetActive(i == 1 ? !c.alternative : c.alternative);
        }
        screen->Start();
        EXPECT_EQ(screen->m_debugControlA->get_activeSelf(), c.debugKept);
        EXPECT_EQ(screen->m_debugControlB->get_activeSelf(), c.debugKept);
        EXPECT_EQ(screen->m_editorControl->get_activeSelf(), c.editorKept);
        EXPECT_EQ(screen->m_platformControl->get_activeSelf(), c.platformKept);
        EXPECT_EQ((*screen->m_modeControls)[0]->get_activeSelf(), !c.alternative);
        EXPECT_EQ((*screen->m_modeControls)[1]->get_activeSelf(), c.alternative);
        EXPECT_EQ((*screen->m_modeControls)[2]->get_activeSelf(), !c.alternative);
    }
    Singleton<BuildConfig>::s_instance = nullptr;
    DeviceInfo::s_activePlatform = 0;
}
} // namespace part_button_tests
