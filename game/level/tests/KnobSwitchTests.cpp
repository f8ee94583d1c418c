// The knob switch on the test engine (a 640-pixel screen: 32 pixels of drag move the knob one unit; no
// HUD camera: the switch's screen point is its position): a tap on the far side flips the setting and
// clicks, on the near side or held past the limit it does not; a drag across clicks once, and a fast
// back-and-forth clicks at most once per 0.3 clip lengths; a busy setting ignores all input; without a
// setting the switch stays off.
#include <gtest/gtest.h>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/KnobSwitch.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/SettingToggle.h"
#include "game/ui/UserSettings.h"

namespace knob_switch_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

class KnobSwitchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::Engine().deltaTime = 0.1f;
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
            [](TE::Transform* t, TE::Vector3* out) { *out = gametest::NativeOf(t->get_gameObject())->position; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](TE::Transform* t, TE::Vector3* v) { gametest::NativeOf(t->get_gameObject())->position = *v; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_rotation>(
            [](TE::Transform*, TE::Quaternion* out) { *out = TE::Quaternion{0, 0, 0, 1}; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
            [](TE::Transform*, TE::Vector3* out) { *out = TE::Vector3{1, 1, 1}; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](TE::Transform*, TE::Vector3*) {});
        m_registry = gametest::Create<InputLockRegistry>();
        m_registry->Awake();
        Singleton<InputLockRegistry>::s_instance = m_registry;
        m_switch = gametest::Create<KnobSwitch>();
        m_switch->Ctor();
        auto* knob = gametest::Create<gametest::Plain>();
        gametest::Place(knob, KnobSwitch::kKnobName, m_switch);
        gametest::NativeOf(knob->get_gameObject())->position = {-1.0f, 0.0f, 0.0f};
        m_toggle = gametest::Create<SettingToggle>();
        m_switch->m_toggle = m_toggle;
        m_switch->Start();
        // The primary touch stays on the switch while the tests drag it.
        m_registry->m_targets->get_Item(0)->hitObject = m_switch->get_gameObject();
    }
    void TearDown() override
    {
        Singleton<InputLockRegistry>::s_instance = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    void Input(int32_t code, float x)
    {
        auto* event = rt::NewObject<WidgetInputEvent>();
        event->position = TE::Vector3{x, 0.0f, 0.0f};
        m_switch->OnInput(code, event);
    }
    void Wait(float seconds) { gametest::Engine().realtime += seconds; }

    InputLockRegistry* m_registry = nullptr;
    KnobSwitch* m_switch = nullptr;
    SettingToggle* m_toggle = nullptr;
};

TEST_F(KnobSwitchTest, ATapOnTheFarSideFlipsAndClicksTheNearSideOrAHeldPressDoesNot)
{
    const struct
    {
        const char* name;
        bool on;
        float x; // the touch, the switch's screen point being 0
        float held;
        bool flips;
    } cases[] = {
        {"off, right of the switch", false, 5.0f, 0.2f, true},
        {"off, left of it", false, -5.0f, 0.2f, false},
        {"on, left of it", true, -5.0f, 0.2f, true},
        {"on, right of it", true, 5.0f, 0.2f, false},
        {"held past the limit", false, 5.0f, 1.5f, false},
    };
    for (const auto& c : cases)
    {
        m_toggle->m_isOn = c.on;
        const int32_t clicks = m_switch->m_clicks;
        Input(KnobSwitch::kPress, c.x);
        Wait(c.held);
        Input(KnobSwitch::kRelease, c.x);
        EXPECT_EQ(m_toggle->m_isOn, c.flips ? !c.on : c.on) << c.name;
        EXPECT_EQ(m_switch->m_clicks - clicks, c.flips ? 1 : 0) << c.name;
        EXPECT_EQ(m_switch->m_settleFrames, c.flips ? KnobSwitch::kSettleFrames : 0) << c.name;
        m_switch->m_settleFrames = 0;
    }
}

TEST_F(KnobSwitchTest, ADragAcrossClicksOnceAndABackAndForthAtMostOncePerSpacing)
{
    Input(KnobSwitch::kPress, 0.0f);
    Input(KnobSwitch::kMove, 64.0f); // two units: clamped at the on side
    EXPECT_TRUE(m_toggle->m_isOn) << "the drag value turned it on";
    m_switch->Update();
    EXPECT_EQ(m_switch->m_clicks, 1);
    // Without a click sound the spacing is 0 clip lengths: each crossing in a new moment clicks.
    for (float x : {0.0f, 64.0f, 0.0f})
    {
        Input(KnobSwitch::kMove, x);
        Wait(0.01f);
        m_switch->Update();
    }
    EXPECT_EQ(m_switch->m_clicks, 4);
    // Two crossings within one moment (a while after the last click) click once.
    Wait(0.01f);
    const int32_t before = m_switch->m_clicks;
    Input(KnobSwitch::kMove, 64.0f);
    m_switch->Update();
    Input(KnobSwitch::kMove, 0.0f);
    m_switch->Update();
    EXPECT_EQ(m_switch->m_clicks, before + 1);
}

TEST_F(KnobSwitchTest, ABusySettingIgnoresInputAndWithoutASettingTheSwitchIsOff)
{
    m_toggle->m_isBusy = true;
    Input(KnobSwitch::kPress, 5.0f);
    Input(KnobSwitch::kRelease, 5.0f);
    EXPECT_FALSE(m_toggle->m_isOn);
    EXPECT_FALSE(m_switch->m_dragging);
    m_switch->m_toggle = nullptr;
    EXPECT_FALSE(m_switch->IsOn());
}
} // namespace knob_switch_tests

namespace setting_toggle_tests
{
// The switch's setting keeps its state in the user settings under its key: a tap flips and stores it,
// a drag across the middle sets the side's state, a busy one ignores the end of a drag, and a new
// toggle of the same key wakes in the stored state; its on and off looks follow.
TEST(SettingToggleTest, TheStateIsStoredUnderItsKeyAndShownByItsLooks)
{
    gametest::ResetEngine();
    UserSettings::s_store = nullptr; // the settings of this test's persistent folder
    rt::String* key = rt::StringNew("setting_toggle_test_sound");
    UserSettings::SetBool(key, true);
    auto make = [&]
    {
        auto* toggle = gametest::Create<SettingToggle>();
        toggle->m_settingKey = key;
        toggle->m_onLook = gametest::Create<gametest::Plain>()->get_gameObject();
        toggle->m_offLook = gametest::Create<gametest::Plain>()->get_gameObject();
        toggle->Awake();
        return toggle;
    };
    auto shows = [](SettingToggle* t)
    { return gametest::NativeOf(t->m_onLook)->active && !gametest::NativeOf(t->m_offLook)->active; };
    SettingToggle* toggle = make();
    EXPECT_TRUE(toggle->get_IsOn()) << "woke in the stored state";
    EXPECT_TRUE(shows(toggle));
    toggle->EndDrag(true);
    EXPECT_FALSE(toggle->get_IsOn());
    EXPECT_FALSE(UserSettings::GetBool(key, true));
    EXPECT_FALSE(shows(toggle));
    toggle->SetDragValue(0.6f);
    EXPECT_FALSE(toggle->get_IsOn()) << "no drag began";
    toggle->BeginDrag();
    toggle->SetDragValue(0.6f);
    EXPECT_TRUE(toggle->get_IsOn());
    EXPECT_TRUE(UserSettings::GetBool(key, false));
    toggle->SetDragValue(-0.2f);
    EXPECT_FALSE(toggle->get_IsOn());
    toggle->m_isBusy = true;
    toggle->EndDrag(true);
    EXPECT_FALSE(toggle->get_IsOn()) << "busy: the tap is ignored";
    EXPECT_FALSE(make()->get_IsOn()) << "a new toggle of the key wakes off";
    gametest::ResetEngine();
}
} // namespace setting_toggle_tests
