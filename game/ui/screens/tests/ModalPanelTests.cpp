// The modal panel: its events on opening and closing, the back key, and the input lock and listener
// stack it holds while enabled; the self deactivator.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/tests/GameTestNative.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/screens/ModalPanel.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace TE = TorvoEngine;
std::vector<std::string>* g_panelLog = nullptr;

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
        m_savedListeners = std::exchange(InputListenerHub::s_listeners, nullptr);
        m_savedCount = std::exchange(InputListenerHub::s_listenerCount, 0);
        m_savedKeys = std::exchange(InputListenerHub::s_event2, nullptr);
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
        g_panelLog = nullptr;
        gametest::ResetEngine();
    }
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
    EXPECT_EQ(InputLockRegistry::s_lockCount, 1);
    EXPECT_TRUE(InputListenerHub::IsTop(m_panel));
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
    InputListenerHub::RaiseEvent2(ModalPanel::kBackKey);
    EXPECT_EQ(m_log, (std::vector<std::string>{"opened", "closed"})) << "its key handler left with it";
}

TEST_F(ModalPanelTest, ClosingTwiceRaisesClosedTwiceAndKeepsTheHandlers)
{
    m_panel->Close();
    m_panel->Close();
    m_panel->Open();
    EXPECT_EQ(m_log, (std::vector<std::string>{"closed", "closed", "opened"}));
}

TEST_F(ModalPanelTest, TheSelfDeactivatorSwitchesItsOwnObjectOff)
{
    auto* self = gametest::Create<SelfDeactivator>();
    ASSERT_TRUE(self->get_gameObject()->get_activeSelf());
    self->Deactivate();
    EXPECT_FALSE(self->get_gameObject()->get_activeSelf());
}
} // namespace
