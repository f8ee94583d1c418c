// The interface registry, the graphics interface's device-event callbacks and the GI settings record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/gfx/PluginInterfaces.h"
#include "engine/objects/tests/support/LogCapture.h"

namespace
{
// Shared log that the callbacks below append to. The fixture empties it before a test, and the
// tests compare it whole, so both the order and the number of calls count.
std::vector<std::string> g_Calls;

class GfxPluginEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry is torn down before it is set up, so a test does not see identifiers that
        // an earlier one registered.
        CleanupPluginInterfaces();
        InitializePluginInterfaces();
        // The event array is global and outlives a rebuild of the registry, so it has to be
        // emptied on its own.
        GetGlobalCallbacks().gfxDeviceEvent.Clear();
        SetRecordedGfxRenderer(4);
        g_Calls.clear();
        auto* found = static_cast<GraphicsPluginInterface*>(
            GetPluginInterfaces()->GetInterface(kGraphicsPluginInterfaceGUID));
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with a null
        // interface.
        ASSERT_NE(found, nullptr);
        graphics = found;
    }
    void TearDown() override
    {
        GetGlobalCallbacks().gfxDeviceEvent.Clear();
        SetRecordedGfxRenderer(4);
    }
    GraphicsPluginInterface* graphics = nullptr;
};

// Callbacks are plain functions and cannot capture the fixture, so a test that registers First or
// SelfRemoving must set this pointer before it sends an event.
GraphicsPluginInterface* g_Graphics = nullptr;
void First(int32_t e)
{
    // The renderer is read during the call, which shows whether it was recorded before the
    // callbacks ran.
    g_Calls.push_back("first " + std::to_string(e) + " renderer " + std::to_string(g_Graphics->GetRenderer()));
}
void Second(int32_t e)
{
    g_Calls.push_back("second " + std::to_string(e));
}
void Third(int32_t e)
{
    g_Calls.push_back("third " + std::to_string(e));
}
void SelfRemoving(int32_t e)
{
    g_Calls.push_back("self " + std::to_string(e));
    // The removal happens inside the dispatch that is calling this function, so the array changes
    // while it is being walked.
    g_Graphics->UnregisterDeviceEventCallback(&SelfRemoving);
}
} // namespace

TEST(PluginInterfaceRegistry, OrdersIdentifiersAndKeepsTheFirstPointer)
{
    // The first half decides and the second only breaks ties: {0, 5} sorts before {1, 0} although
    // 5 is larger than 0.
    EXPECT_TRUE((PluginInterfaceGUID{0x0, 0x5} < PluginInterfaceGUID{0x1, 0x0}));
    EXPECT_FALSE((PluginInterfaceGUID{0x1, 0x0} < PluginInterfaceGUID{0x0, 0x5}));
    EXPECT_TRUE((PluginInterfaceGUID{0x7, 0x1} < PluginInterfaceGUID{0x7, 0x2}));
    // The halves compare as unsigned numbers. Read as signed, 0x8000000000000000 would be negative
    // and sort before 1.
    EXPECT_TRUE((PluginInterfaceGUID{0x1, 0x0} < PluginInterfaceGUID{0x8000000000000000ull, 0x0}));

    CleanupPluginInterfaces();
    EXPECT_EQ(GetPluginInterfaces(), nullptr);
    InitializePluginInterfaces();
    PluginInterfaceRegistry* registry = GetPluginInterfaces();
    ASSERT_NE(registry, nullptr);
    int a = 0, b = 0;
    const PluginInterfaceGUID id{0x1234, 0x5678};
    EXPECT_EQ(registry->GetInterface(id), nullptr);
    registry->RegisterInterface(id, &a);
    registry->RegisterInterface(id, &b);
    // A second registration under the same identifier is ignored, so &a stays and &b is dropped.
    EXPECT_EQ(registry->GetInterface(id), &a);
    EXPECT_EQ(registry->GetInterface(PluginInterfaceGUID{0x1234, 0x5679}), nullptr);
    EXPECT_NE(registry->GetInterface(kGraphicsPluginInterfaceGUID), nullptr);
}

TEST_F(GfxPluginEvents, RendererIsRecordedOnInitialiseOnly)
{
    g_Graphics = graphics;
    EXPECT_EQ(graphics->GetRenderer(), 4);
    graphics->RegisterDeviceEventCallback(&First);
    // The initialise event records 11 before First is called, and the shutdown event sent with 16
    // leaves 11 in place. The expected strings also pin the event numbers: 0 for initialise, 1 for
    // shutdown.
    SendGfxDeviceEvent(11, kPluginGfxDeviceEventInitialize);
    SendGfxDeviceEvent(16, kPluginGfxDeviceEventShutdown);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"first 0 renderer 11", "first 1 renderer 11"}));
}

TEST_F(GfxPluginEvents, RegistrationOrderTwiceAndRemoval)
{
    g_Graphics = graphics;
    // One function twice: two entries; unregistering removes only the first.
    graphics->RegisterDeviceEventCallback(&Second);
    graphics->RegisterDeviceEventCallback(&Second);
    graphics->UnregisterDeviceEventCallback(&Second);
    SendGfxDeviceEvent(4, 0);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"second 0"}));

    // The middle one of three goes; the others keep their order.
    GetGlobalCallbacks().gfxDeviceEvent.Clear();
    g_Calls.clear();
    graphics->RegisterDeviceEventCallback(&First);
    graphics->RegisterDeviceEventCallback(&Second);
    graphics->RegisterDeviceEventCallback(&Third);
    graphics->UnregisterDeviceEventCallback(&Second);
    graphics->UnregisterDeviceEventCallback(&Second); // not registered any more: nothing changes
    SendGfxDeviceEvent(4, 1);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"first 1 renderer 4", "third 1"}));
}

TEST_F(GfxPluginEvents, ACallbackThatUnregistersItselfDoesNotHideTheNext)
{
    g_Graphics = graphics;
    graphics->RegisterDeviceEventCallback(&SelfRemoving);
    graphics->RegisterDeviceEventCallback(&Second);
    graphics->RegisterDeviceEventCallback(&Third);
    SendGfxDeviceEvent(4, 0);
    // Second must still run in the dispatch during which SelfRemoving leaves. Closing the gap
    // while stepping on by index would skip it.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"self 0", "second 0", "third 0"}));
    g_Calls.clear();
    SendGfxDeviceEvent(4, 1);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"second 1", "third 1"}));
}

TEST_F(GfxPluginEvents, TheSixtyFifthRegistrationIsRefusedWithItsMessage)
{
    objects_test::LogCapture log;
    for (int i = 0; i < 64; ++i)
        graphics->RegisterDeviceEventCallback(&Second);
    EXPECT_EQ(log.Count("Callback registration failed"), 0u);
    // Third differs from the 64 entries already there, so its absence from the log proves that the
    // refused entry was not called.
    graphics->RegisterDeviceEventCallback(&Third);
    EXPECT_EQ(log.CountExact("Callback registration failed. Increase kMaxCallback."), 1u);
    EXPECT_EQ(GetGlobalCallbacks().gfxDeviceEvent.GetNumRegistered(), 64u);
    SendGfxDeviceEvent(4, 0);
    EXPECT_EQ(g_Calls.size(), 64u);
    EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "third 0"), 0);
}

TEST_F(GfxPluginEvents, PluginHookRunsAfterTheCallbacks)
{
    g_Graphics = graphics;
    graphics->RegisterDeviceEventCallback(&Second);
    SetPluginDeviceEventHook([](int32_t renderer, int32_t e) {
        g_Calls.push_back("plug-in " + std::to_string(renderer) + " " + std::to_string(e));
    });
    SendGfxDeviceEvent(8, 0);
    // The hook is global and the fixture does not reset it, so it is taken out here and cannot
    // reach later tests.
    SetPluginDeviceEventHook(nullptr);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"second 0", "plug-in 8 0"}));
}

TEST(GISettings, DefaultsAndRealtimeEnvironmentLighting)
{
    GISettings settings;
    // Two fields are moved off their defaults first, so the reset has to write them back.
    settings.m_BounceScale = 3.0f;
    settings.m_EnableBakedLightmaps = false;
    ResetGISettings(settings);
    EXPECT_FLOAT_EQ(settings.m_BounceScale, 1.0f);
    EXPECT_FLOAT_EQ(settings.m_IndirectOutputScale, 1.0f);
    EXPECT_FLOAT_EQ(settings.m_AlbedoBoost, 1.0f);
    EXPECT_FLOAT_EQ(settings.m_TemporalCoherenceThreshold, 1.0f);
    EXPECT_EQ(settings.m_EnvironmentLightingMode, 0u);
    EXPECT_TRUE(settings.m_EnableBakedLightmaps);
    EXPECT_TRUE(settings.m_EnableRealtimeLightmaps);
    struct Case
    {
        bool realtime, baked;
        uint32_t mode;
        bool uses;
    };
    // The cases fit one rule: realtime must be on, and either the mode is 0 or baked is off. With
    // both on and mode 1 the answer is false; turning baked off, or setting the mode to 0, makes
    // it true.
    const Case cases[] = {{true, true, 1, false}, {true, false, 1, true}, {true, true, 0, true}, {false, false, 0, false}};
    for (const Case& c : cases)
    {
        settings.m_EnableRealtimeLightmaps = c.realtime;
        settings.m_EnableBakedLightmaps = c.baked;
        settings.m_EnvironmentLightingMode = c.mode;
        EXPECT_EQ(UsesRealtimeEnvironmentLighting(settings), c.uses);
    }
}
