#pragma once
// The manager's test fixture: behaviours whose OnGUI is a function over the display's GUI state, reached
// by instance ID as the shipped module reaches script behaviours.
#include <gtest/gtest.h>

#include "engine/imgui/GUIManager.h"
#include "engine/interfaces/GUIEventManager.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace imgui_test
{
// A behaviour of the test: its OnGUI is a function over the display's GUI state.
struct FakeGUIBehaviour
{
    int32_t instanceID = 0;
    bool layout = true;
    uint32_t displays = 1;
    bool alive = true;
    BehaviourListNode node;
    ControlIDSequence ids;
    std::function<void(DisplayGUIState&)> onGUI;
};

struct FakeBehaviourCalls : GUIBehaviourCalls
{
    std::map<BehaviourListNode*, FakeGUIBehaviour*> byNode;
    std::map<int32_t, FakeGUIBehaviour*> byID;
    // One line per call: instance ID, event type, layout type.
    std::vector<std::string> calls;

    int32_t GetInstanceID(BehaviourListNode& node) override { return byNode.at(&node)->instanceID; }
    // The instance ID of the behaviour standing in for a showing user-authorization dialog, 0 for none.
    int32_t dialog = 0;

    bool IsAlive(int32_t id) override { return byID.count(id) != 0 && byID[id]->alive; }
    int32_t GetAuthorizationDialog() override { return dialog; }
    bool UsesGUILayout(int32_t id) override { return byID.at(id)->layout; }
    uint32_t GetTargetDisplays(int32_t id) override { return byID.at(id)->displays; }
    bool CallOnGUI(int32_t id, int32_t displayIndex, int32_t layoutType, int32_t,
                   ControlIDSequence*& ids) override
    {
        FakeGUIBehaviour& behaviour = *byID.at(id);
        DisplayGUIState& state = GetDisplayGUIState(displayIndex);
        NativeEvent& event = state.GetCurrentEvent();
        calls.push_back(std::to_string(id) + ":" + std::to_string(event.type) + ":" +
                        std::to_string(layoutType) + (behaviour.alive ? "" : ":dead"));
        ids = &behaviour.ids;
        state.clip.Begin(event);
        state.BeginOnGUI(behaviour.ids);
        if (behaviour.onGUI)
            behaviour.onGUI(state);
        state.EndOnGUI();
        state.clip.End(event);
        return event.type == kNativeEventUsed;
    }
};

inline double FixedRealtime()
{
    return 3.5;
}

inline int g_TextFieldClears = 0;
inline void CountTextFieldClear()
{
    ++g_TextFieldClears;
}

struct GUIManagerFixture : ::testing::Test
{
    FakeBehaviourCalls calls;
    GUIEventManager queue;
    std::unique_ptr<GUIManager> manager;
    std::vector<std::unique_ptr<FakeGUIBehaviour>> behaviours;

    void SetUp() override
    {
        GUIManagerServices services;
        services.queue = &queue;
        services.realtime = &FixedRealtime;
        services.clearTextFieldInput = &CountTextFieldClear;
        manager = std::make_unique<GUIManager>(calls, services);
    }
    void TearDown() override
    {
        manager.reset();
        GetSharedControlState().hotControl = 0;
    }

    FakeGUIBehaviour& Add(int32_t id, bool layout, std::function<void(DisplayGUIState&)> onGUI = {})
    {
        behaviours.push_back(std::make_unique<FakeGUIBehaviour>());
        FakeGUIBehaviour& behaviour = *behaviours.back();
        behaviour.instanceID = id;
        behaviour.layout = layout;
        behaviour.onGUI = std::move(onGUI);
        calls.byNode[&behaviour.node] = &behaviour;
        calls.byID[id] = &behaviour;
        manager->AddGUIBehaviour(behaviour.node);
        return behaviour;
    }

    static NativeEvent Event(int64_t type, int32_t displayIndex = 0)
    {
        NativeEvent event(displayIndex);
        event.type = type;
        return event;
    }
};

// Uses every event of `type`.
inline std::function<void(DisplayGUIState&)> UseType(int64_t type)
{
    return [type](DisplayGUIState& state)
    {
        if (state.GetCurrentEvent().type == type)
            state.GetCurrentEvent().Use();
    };
}
} // namespace imgui_test
