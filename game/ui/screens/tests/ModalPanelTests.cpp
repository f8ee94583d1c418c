// The modal panel: its events on opening and closing, the back key, and the input lock and listener
// stack it holds while enabled; the self deactivator; the deactivation at an animation's end.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/tests/GameTestNative.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/screens/ModalPanel.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace TE = TorvoEngine;
// The tests play the engine's part: they call the panel's and the components' lifecycle methods by
// hand and check object states, static counters and logged events. SetUp moves the listener hub's
// statics into the fixture and leaves an empty hub, and TearDown puts them back, so each panel
// test starts with no listeners. Panel events reach m_log through this pointer, which is set only
// while a fixture lives. The animation test also swaps engine functions for lambdas without
// captures, which is why its data sits in globals.
std::vector<std::string>* g_panelLog = nullptr;

// The receiver of the panel's two events. Delegates need a runtime object with registered methods,
// so the fixture itself cannot be the receiver; the watcher keeps no state and writes through
// g_panelLog.
struct PanelWatcher : rt::Object
{
    void OnOpened() { g_panelLog->push_back("opened"); }
    void OnClosed() { g_panelLog->push_back("closed"); }
};

class ModalPanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            rt::ClassBuilder<PanelWatcher>(rt::ImageGetOrCreate("ModalPanelTests.dll"), "ModalPanelTests",
                                           "PanelWatcher", rt::TypeAttr::Public)
                .TORVO_RT_METHOD(PanelWatcher, OnOpened)
                .TORVO_RT_METHOD(PanelWatcher, OnClosed);
        }
        g_panelLog = &m_log;
        // The exchange saves each static and empties it in one step. A key raised by a test then
        // reaches only the panel's handler, and a listener count of 0 really means that the panel
        // has left.
        m_savedListeners = std::exchange(InputListenerHub::s_listeners, nullptr);
        m_savedCount = std::exchange(InputListenerHub::s_listenerCount, 0);
        m_savedKeys = std::exchange(InputListenerHub::s_event2, nullptr);
        // The count is static, and the tests compare it with exact numbers, so it has to start
        // from zero whatever ran before.
        InputLockRegistry::s_lockCount = 0;
        m_input = gametest::Create<InputLockRegistry>();
        Singleton<InputLockRegistry>::s_instance = m_input;
        m_panel = gametest::Create<ModalPanel>();
        auto* watcher = rt::NewObject<PanelWatcher>();
        m_panel->add_Opened(rt::NewDelegate<ModalPanel::OpenedHandler, &PanelWatcher::OnOpened>(watcher));
        m_panel->add_Closed(rt::NewDelegate<ModalPanel::ClosedHandler, &PanelWatcher::OnClosed>(watcher));
    }
    void TearDown() override
    {
        Singleton<InputLockRegistry>::s_instance = nullptr;
        InputLockRegistry::s_lockCount = 0;
        InputListenerHub::s_listeners = m_savedListeners;
        InputListenerHub::s_listenerCount = m_savedCount;
        InputListenerHub::s_event2 = m_savedKeys;
        // m_log dies with the fixture, so the pointer must not outlast it.
        g_panelLog = nullptr;
        gametest::ResetEngine();
    }
    // Reads the object's own switch, not whether its parents are active too.
    bool Active() { return m_panel->get_gameObject()->get_activeSelf(); }

    std::vector<std::string> m_log;
    InputLockRegistry* m_input = nullptr;
    ModalPanel* m_panel = nullptr;
    rt::List<rt::Object*>* m_savedListeners = nullptr;
    int32_t m_savedCount = 0;
    KeyCodeHandler* m_savedKeys = nullptr;
};

TEST_F(ModalPanelTest, WhileEnabledItHoldsTheLockAndTheStackAndOnlyTheBackKeyClosesIt)
{
    m_panel->Open();
    m_panel->OnEnable(); // the engine's message on activation
    EXPECT_TRUE(Active());
    // Open and OnEnable have both run by now, so a count of 1 also shows that the pair takes the
    // lock once, not twice.
    EXPECT_EQ(InputLockRegistry::s_lockCount, 1);
    EXPECT_TRUE(InputListenerHub::IsTop(m_panel));
    // None of these codes may close the panel, and each is checked at once, so a failure names the
    // key that did it.
    for (int32_t key : {13, 32, 8, 26, 28, 273})
    {
        InputListenerHub::RaiseEvent2(key);
        EXPECT_TRUE(Active()) << "key " << key;
    }
    InputListenerHub::RaiseEvent2(ModalPanel::kBackKey);
    EXPECT_FALSE(Active());
    m_panel->OnDisable(); // the engine's message on deactivation
    EXPECT_EQ(InputLockRegistry::s_lockCount, 0);
    EXPECT_EQ(InputListenerHub::s_listenerCount, 0);
    // The panel is closed and disabled by now. A handler still subscribed would add a second
    // "closed" to the log.
    InputListenerHub::RaiseEvent2(ModalPanel::kBackKey);
    EXPECT_EQ(m_log, (std::vector<std::string>{"opened", "closed"})) << "its key handler left with it";
}

TEST_F(ModalPanelTest, ClosingTwiceRaisesClosedTwiceAndKeepsTheHandlers)
{
    // Close raises its event without asking whether the panel is already closed. The "opened" that
    // follows shows that closing does not drop the subscribers either.
    m_panel->Close();
    m_panel->Close();
    m_panel->Open();
    EXPECT_EQ(m_log, (std::vector<std::string>{"closed", "closed", "opened"}));
}

TEST_F(ModalPanelTest, TheSelfDeactivatorSwitchesItsOwnObjectOff)
{
    auto* self = gametest::Create<SelfDeactivator>();
    // Checked first, since an object that was inactive from the start would make the check after
    // Deactivate pass for nothing.
    ASSERT_TRUE(self->get_gameObject()->get_activeSelf());
    self->Deactivate();
    EXPECT_FALSE(self->get_gameObject()->get_activeSelf());
}
// The animation end: the clip of the named state (the default clip for an empty name) gets an event at
// its length that names OnAnimationEnd, one more at every start; without an animation component, a
// target or a clip nothing is added; the event deactivates the target.
struct EndClips
{
    // One element for each event added, in call order, so that repeats show up as well.
    std::vector<std::pair<std::string, std::pair<float, std::string>>> added; // clip, (time, function)
};
EndClips g_ends;
// Garbage collector handles, not plain pointers: they keep the clips and the state alive while
// only the replaced functions refer to them. Each one must be freed at the end of the test.
uint32_t g_defaultClip = 0, g_namedClip = 0, g_namedState = 0;
// Only the address of this variable is used, as a native address that is not null; its value plays
// no part.
int g_stateAddress = 0;

TEST_F(ModalPanelTest, TheAnimationEndLandsOnTheNamedOrDefaultClipAndSwitchesTheTargetOff)
{
    using TorvoEngine::icall::Id;
    g_ends = EndClips{};
    // Makes a clip and names its native side, which is how the replaced functions below tell one
    // clip from another. The caller owns the returned handle.
    auto clip = [](const char* name)
    {
        auto* made = rt::Cast<TE::AnimationClip>(
            static_cast<rt::Object*>(gametest::CreateComponent(rt::ClassOf<TE::AnimationClip>())));
        gametest::NativeOf(made)->name = name;
        return rt::GCHandleNew(made);
    };
    g_defaultClip = clip("Idle");
    g_namedClip = clip("Fade");
    auto* state = rt::NewObject<TE::AnimationState>();
    state->m_NativeAddress = &g_stateAddress;
    g_namedState = rt::GCHandleNew(state);
    gametest::ReplaceBody<Id::Animation_get_clip>(
        [](TE::Animation*) { return static_cast<TE::AnimationClip*>(rt::GCHandleGetTarget(g_defaultClip)); });
    // "Fade" is the only state this animation has; any other name gives null, as for a state that
    // does not exist.
    gametest::ReplaceBody<Id::Animation_GetState>(
        [](TE::Animation*, rt::String* name) -> TE::AnimationState*
        {
            return rt::StringToUtf8(name) == "Fade"
                       ? static_cast<TE::AnimationState*>(rt::GCHandleGetTarget(g_namedState))
                       : nullptr;
        });
    gametest::ReplaceBody<Id::AnimationState_get_clip>(
        [](TE::AnimationState*)
        { return static_cast<TE::AnimationClip*>(rt::GCHandleGetTarget(g_namedClip)); });
    // The two lengths differ, so the recorded time shows whose length was read. Both are exact in
    // binary, which lets the test compare floats for equality.
    gametest::ReplaceBody<Id::AnimationClip_get_length>(
        [](TE::AnimationClip* c) { return gametest::NativeOf(c)->name == "Fade" ? 0.5f : 2.0f; });
    // Records the event instead of attaching it. Time and name are copied out, so the record does
    // not depend on the event object afterwards.
    gametest::ReplaceBody<Id::AnimationClip_AddEventInternal>(
        [](TE::AnimationClip* c, TE::AnimationEvent* e)
        {
            g_ends.added.push_back(
                {gametest::NativeOf(c)->name, {e->get_time(), rt::StringToUtf8(e->get_functionName())}});
        });

    // This one has a target but no animation, and the next an animation but no target, so each
    // case leaves a single reason for adding nothing.
    auto* bare = gametest::Create<DeactivateAfterAnimation>();
    bare->m_target = gametest::Create<SelfDeactivator>()->get_gameObject();
    bare->Start();
    EXPECT_TRUE(g_ends.added.empty()) << "no animation component: nothing";

    auto* ending = gametest::Create<DeactivateAfterAnimation>();
    gametest::AddSibling(ending, rt::ClassOf<TE::Animation>());
    ending->Start();
    EXPECT_TRUE(g_ends.added.empty()) << "no target: nothing";
    TE::GameObject* target = gametest::Create<SelfDeactivator>()->get_gameObject();
    ending->m_target = target;
    ending->m_clipName = rt::StringNew("");
    ending->Start();
    ending->m_clipName = rt::StringNew("Fade");
    ending->Start();
    // The second start with the same name: Start does not look for an event it has already added,
    // so "Fade" appears twice in the list.
    ending->Start();
    using Added = std::vector<std::pair<std::string, std::pair<float, std::string>>>;
    EXPECT_EQ(g_ends.added, (Added{{"Idle", {2.0f, "OnAnimationEnd"}},
                                   {"Fade", {0.5f, "OnAnimationEnd"}},
                                   {"Fade", {0.5f, "OnAnimationEnd"}}}))
        << "an empty name takes the default clip; every start adds one more event";
    // Animation and target are both still in place, so only the failed state lookup can stop the
    // event. The size stays at the 3 reached above, and the default clip does not step in.
    ending->m_clipName = rt::StringNew("Missing");
    ending->Start();
    EXPECT_EQ(g_ends.added.size(), 3u) << "a state the animation lacks has no clip";

    ASSERT_TRUE(target->get_activeSelf());
    // Nothing plays the clips here, so the method that the event names is called directly.
    ending->OnAnimationEnd();
    EXPECT_FALSE(target->get_activeSelf());
    gametest::Destroy(target);
    ending->OnAnimationEnd(); // a target gone by then: nothing
    for (uint32_t handle : {g_defaultClip, g_namedClip, g_namedState})
        rt::GCHandleFree(handle);
    // The replaced functions apply to the whole process and read handles that are now freed, so no
    // later test may run with them.
    gametest::PutBackBodies();
}
} // namespace
