// The HUD button's companions: the animation toggle answering on/off events of its number (taken from
// its button's event description) and its button's touches, and the swipe trigger's threshold along its
// direction in screen heights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/EventManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/EventDescription.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/HudButton.h"

namespace hud_button_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

std::vector<std::string> g_animation;

class HudButtonTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        EventManager::ListenerHolder<IntFlagPair>::m_handler = nullptr;
        g_animation.clear();
        gametest::ReplaceBody<Id::Animation_Play>(
            [](TE::Animation*, rt::String* name, TE::PlayMode) -> bool
            {
                g_animation.push_back("play " + rt::StringToUtf8(name));
                return true;
            });
        gametest::ReplaceBody<Id::Animation_INTERNAL_CALL_Stop>([](TE::Animation*)
                                                                { g_animation.push_back("stop"); });
        gametest::Engine().screenHeight = 1000;
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<IntFlagPair>::m_handler = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // A button carrying an on/off event description whose first parameter names a channel.
    HudButton* Button(const char* channel)
    {
        auto* button = gametest::Create<HudButton>();
        button->Ctor();
        if (channel != nullptr)
        {
            auto* parameters = rt::NewObject<rt::List<EventParameter*>>();
            auto* first = rt::NewObject<EventParameter>();
            first->Ctor();
            first->m_textValue = rt::StringNew(channel);
            parameters->Add(first);
            button->m_event = rt::NewObject<EventDescription>();
            button->m_event->Ctor();
            button->m_event->Set(rt::StringNew(EventAnimationToggle::kToggleEventType), parameters);
        }
        return button;
    }
    EventAnimationToggle* Toggle(HudButton* button)
    {
        gametest::AddSibling(button, rt::ClassOf<TE::Animation>());
        auto* toggle = static_cast<EventAnimationToggle*>(
            gametest::AddSibling(button, rt::ClassOf<EventAnimationToggle>()));
        toggle->Ctor();
        return toggle;
    }
    static void Touch(HudButton* button, int32_t kind, float x, float y)
    {
        // As the input manager hands a widget its pointer event.
        auto* event = rt::NewObject<WidgetInputEvent>();
        event->kind = kind;
        event->position = TE::Vector3{x, y, 0.0f};
        UIElement::InputHierarchy(button, kind, event);
    }
};

// The toggle takes its number from the button's description ("Reward" is 3), plays on its number's on
// event and stops on the off one, leaves other numbers alone, and subscribes once however often it is
// initialised.
TEST_F(HudButtonTest, TheToggleAnswersOnlyItsOwnNumbersOnAndOffEvents)
{
    EventAnimationToggle* toggle = Toggle(Button("Reward"));
    toggle->Initialise();
    toggle->Initialise();
    EXPECT_EQ(toggle->m_toggleNumber, 3);
    EventManager::Send<IntFlagPair>(IntFlagPair{2, true});
    EXPECT_TRUE(g_animation.empty()) << "another number";
    EventManager::Send<IntFlagPair>(IntFlagPair{3, true});
    EventManager::Send<IntFlagPair>(IntFlagPair{3, false});
    EXPECT_EQ(g_animation, (std::vector<std::string>{"play Toggle", "stop"}))
        << "once each: one subscription";
    toggle->BroadcastStop();
    EXPECT_EQ(g_animation.back(), "stop");
    toggle->OnDestroy();
    g_animation.clear();
    EventManager::Send<IntFlagPair>(IntFlagPair{3, true});
    EXPECT_TRUE(g_animation.empty());
}

// Playing on press: any touch of its own button plays the animation; without it a touch does nothing. An
// unknown channel name keeps number 0.
TEST_F(HudButtonTest, AToggleThatPlaysOnPressPlaysOnItsButtonsTouch)
{
    HudButton* button = Button("reward");
    EventAnimationToggle* toggle = Toggle(button);
    toggle->Initialise();
    EXPECT_EQ(toggle->m_toggleNumber, 0) << "the names are case-sensitive";
    Touch(button, InputLockRegistry::kEventPress, 10.0f, 10.0f);
    EXPECT_TRUE(g_animation.empty());
    toggle->m_playOnPress = true;
    Touch(button, InputLockRegistry::kEventPress, 10.0f, 10.0f);
    EXPECT_EQ(g_animation, (std::vector<std::string>{"play Toggle"}));
    toggle->OnDestroy();
}

// A swipe upward on a 1000-pixel-high screen: exactly 0.3 screen heights does not activate, 0.31 does; a
// swipe against the direction never does; with the tap blocked a click activates nothing; without a
// direction the length counts.
TEST_F(HudButtonTest, TheSwipeActivatesItsButtonPastTheThresholdAlongItsDirection)
{
    HudButton* button = Button(nullptr);
    auto* swipe = static_cast<SwipeTrigger*>(gametest::AddSibling(button, rt::ClassOf<SwipeTrigger>()));
    swipe->Ctor();
    swipe->m_direction = TE::Vector3{0.0f, 2.0f, 0.0f};
    swipe->m_blockTap = true;
    swipe->Start();
    const struct
    {
        float dy;
        int32_t activations;
    } cases[] = {{300.0f, 0}, {310.0f, 1}, {-900.0f, 0}, {250.0f, 0}};
    for (const auto& c : cases)
    {
        const int32_t before = button->m_activations;
        Touch(button, InputLockRegistry::kEventPress, 100.0f, 200.0f);
        Touch(button, InputLockRegistry::kEventHeld, 100.0f, 200.0f + c.dy);
        EXPECT_EQ(button->m_activations - before, c.activations) << "dy " << c.dy;
    }
    Touch(button, InputLockRegistry::kEventClick, 100.0f, 200.0f);
    EXPECT_EQ(button->m_activations, 1) << "the tap is blocked";
    swipe->m_useDirection = false;
    Touch(button, InputLockRegistry::kEventPress, 100.0f, 200.0f);
    Touch(button, InputLockRegistry::kEventHeld, 100.0f, -200.0f);
    EXPECT_EQ(button->m_activations, 2) << "0.4 screen heights in any direction";
    swipe->OnDestroy();
}

// A click activates a button whose tap is on; a description of a value event (the bus cannot send it)
// logs and sends nothing.
TEST_F(HudButtonTest, AClickActivatesTheButtonAndAnUnsendableEventOnlyLogs)
{
    HudButton* button = Button("Hint");
    gametest::LogLines().clear();
    Touch(button, InputLockRegistry::kEventClick, 0.0f, 0.0f);
    EXPECT_EQ(button->m_activations, 1);
    bool logged = false;
    for (const std::string& line : gametest::LogLines())
        logged = logged || line.find("HudButton: cannot send the event IntFlagPair") != std::string::npos;
    EXPECT_TRUE(logged);
}
} // namespace hud_button_tests
