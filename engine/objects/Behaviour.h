#pragma once
// Behaviour: a component that can be switched on and off. While it is enabled and its game object is
// active in the hierarchy it is "added": it sits in the update managers its subclass joins.
#include "engine/objects/Component.h"

enum class BehaviourPass : uint8_t;
enum class BehaviourPassCallAnswer : uint8_t;
struct BehaviourPassCall;

class Behaviour : public Torvo::Component
{
    TORVO_DECLARE_CLASS(Behaviour, Torvo::Component, 8)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Behaviour(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    ~Behaviour() override {}

    void AfterLoad(int32_t awakeMode) override;
    void Deactivate(int32_t deactivationMode) override;

    // Called by the update managers; empty by default.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // The call an update manager may make from its array instead of the pass's operation (see
    // BehaviourManager.h); it must not run any code of the member's. None by default.
    virtual BehaviourPassCallAnswer PreparePassCall(BehaviourPass pass, BehaviourPassCall& call);
    virtual void SetEnabled(bool enabled);
    // Join and leave the managers; every concrete subclass defines both.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_IsAdded; }

    // Joins or leaves the managers so that "added" equals (enabled and active).
    void UpdateEnabledState(bool active);

    // Test and loader support: the switch without joining or leaving.
    void SetEnabledInternal(bool enabled) { m_Enabled = enabled ? 1 : 0; }

protected:
    uint8_t m_Enabled = 1;
    bool m_IsAdded = false;
};

// Class-8 lifecycle callbacks: they create and delete the four update managers.
void BehaviourClassInitialize();
void BehaviourClassCleanup();
// Registers Behaviour's class callbacks.
void RegisterBehaviourClassCallbacks();
