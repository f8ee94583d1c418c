#pragma once
// EditorExtension, the class between Object and everything a user sees in a scene or project, and
// Torvo::Component, the base of every component attached to a game object.
#include "engine/objects/Object.h"
#include "engine/objects/PPtr.h"

class GameObject;
struct EngineMessage;
struct MessageData;

class EditorExtension : public Object
{
    TORVO_DECLARE_CLASS(EditorExtension, Object, 18)

public:
    EditorExtension(MemoryLabel label, CreationRegistration mode) : Object(label, mode) {}
    ~EditorExtension() override {}
};

// Message-group bits of GetWantedMessageFlags.
enum : uint32_t
{
    kTransformChangedMessageGroup = 8, // a component of the game object handles "OnTransformChanged"
};

namespace Torvo
{
class Component : public EditorExtension
{
    TORVO_DECLARE_CLASS(Component, EditorExtension, 2)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Component(MemoryLabel label, CreationRegistration mode) : EditorExtension(label, mode) {}
    ~Component() override {}

    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    const char* GetName() const override;
    void SetName(const char* name) override;

    // Operations through which a game object talks to its components, after Object's.
    virtual uint32_t GetWantedMessageFlags() const { return 0; }
    virtual void WantedMessageFlagsChanged(uint32_t /*newUnion*/) {}
    virtual void GameObjectWillBeDestroyed() {}
    virtual void Deactivate(int32_t /*deactivationMode*/) {}

    GameObject* GetGameObjectPtr() const { return m_GameObject.Get(); }
    GameObject& GetGameObject() const { return *m_GameObject.Get(); }
    bool IsAttached() const { return m_GameObject.Get() != nullptr; }
    int32_t GetGameObjectInstanceID() const { return m_GameObject.GetInstanceID(); }
    // Written by the game object when the component joins or leaves it.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }

    // The game object's SendMessage; nothing while detached.
    void SendMessage(const EngineMessage& message, MessageData& data);

    // Whether the component's game object is active in the hierarchy (false while detached).
    bool IsActive() const;

protected:
    DirectRef<GameObject> m_GameObject;
};
} // namespace Torvo

using Torvo::Component;
