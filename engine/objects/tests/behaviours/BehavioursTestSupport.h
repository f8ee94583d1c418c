#pragma once
// Test classes and helpers of the behaviour, delayed-call, tag and utility tests.
#include "engine/objects/tests/support/LogCapture.h"
#include <functional>
#include <string>
#include <vector>

#include "engine/objects/Behaviour.h"
#include "engine/objects/BehaviourManager.h"
#include "engine/objects/GameObject.h"

namespace behaviours_test
{
enum : int32_t
{
    kRecordingBehaviourID = 1101,
    kMessageListenerID = 1102,
};

// What ran, in order: "<name>.<operation>".
std::vector<std::string>& Calls();

// A behaviour that joins the update, fixed-update and late-update managers under its order.
class RecordingBehaviour : public Behaviour
{
    TORVO_DECLARE_CLASS(RecordingBehaviour, Behaviour, 1101)

public:
    RecordingBehaviour(MemoryLabel label, CreationRegistration mode);

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    std::string m_Label;
    int32_t m_Order = 0;
    // Runs inside Update when set.
    std::function<void(RecordingBehaviour&)> m_OnUpdate;

    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
    BehaviourListNode m_LateNode;
};

// Stands in for the script component class (its real ID and base).
class TestScriptComponent : public Behaviour
{
    TORVO_DECLARE_CLASS(TestScriptComponent, Behaviour, 114)

public:
    TestScriptComponent(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// A component that records "OnApplicationFocus" and "OnApplicationQuit".
class MessageListener : public Torvo::Component
{
    TORVO_DECLARE_CLASS(MessageListener, Torvo::Component, 1102)

public:
    MessageListener(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    void OnFocus(MessageData& data);
    void OnQuit(MessageData& data);

    std::function<void(MessageListener&)> m_OnQuit;
};

// Captures log entries with their mode and instance ID, and keeps them off the console.
using LogCapture = objects_test::LogCapture;

void RegisterTestClasses();
void RegisterTestMessageHandlers();

GameObject* MakeGameObject(const char* name, bool active = true);
template <class T> T* AddComponent(GameObject& gameObject)
{
    T* component = CreateObjectOfClass<T>();
    component->Reset();
    gameObject.AddComponentInternal(component);
    return component;
}
RecordingBehaviour* AddBehaviour(GameObject& gameObject, const char* label, int32_t order);
// Deletes a game object with its components and children, children first.
void DestroyHierarchy(GameObject* gameObject);
// Leaves the managers and deletes one component.
void DestroyComponent(Torvo::Component* component);
} // namespace behaviours_test
