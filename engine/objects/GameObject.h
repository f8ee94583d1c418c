#pragma once
// GameObject: a named container of components with a layer, a tag and an active flag. Its transform
// (always the first component) places it in the hierarchy; messages to its components go through it.
#include <cstdint>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/SharedConstantStrings.h"
#include "engine/objects/Component.h"

class Transform;
class GameObject;
struct EngineMessage;
struct MessageData;

// A link of one of the two circular lists of active game objects (a sentinel head has no owner).
struct GameObjectListNode
{
    GameObjectListNode* next = nullptr;
    GameObjectListNode* prev = nullptr;
    GameObject* owner = nullptr;

    bool IsInList() const { return next != nullptr; }
};

// The two lists of active game objects: tagged (tag != 0) and untagged. Insertion is at the front.
struct ActiveGameObjectLists
{
    GameObjectListNode tagged;
    GameObjectListNode untagged;

    ActiveGameObjectLists()
    {
        tagged.next = tagged.prev = &tagged;
        untagged.next = untagged.prev = &untagged;
    }
};

// Null before the game-object class's initialisation callback and after its cleanup.
ActiveGameObjectLists* GetActiveGameObjectLists();

class GameObject : public EditorExtension
{
    TORVO_DECLARE_CLASS(GameObject, EditorExtension, 1)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    struct ComponentPair
    {
        int32_t classID;
        DirectRef<Torvo::Component> component;

        Torvo::Component* GetComponentPtr() const { return component.Get(); }

        // Serialized as a "pair" of "first" (the class ID) and "second" (the reference).
        static const char* GetTypeString() { return "pair"; }
        static constexpr bool MightContainPPtr() { return true; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer);
    };
    typedef dynamic_array<ComponentPair> Container;

    GameObject(MemoryLabel label, CreationRegistration mode);
    ~GameObject() override;

    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(uint32_t hideFlags) override;

    // Components.
    int32_t GetComponentCount() const { return static_cast<int32_t>(m_Component.size()); }
    Torvo::Component& GetComponentAtIndex(int32_t index) const { return *m_Component[index].component.Get(); }
    Torvo::Component* GetComponentPtrAtIndex(int32_t index) const
    {
        return m_Component[index].component.Get();
    }
    int32_t GetComponentClassIDAtIndex(int32_t index) const { return m_Component[index].classID; }
    const Container& GetComponentContainer() const { return m_Component; }
    Container& GetComponentContainerInternal() { return m_Component; }

    void AddComponentInternal(Torvo::Component* component);
    void AppendComponentPair(Torvo::Component* component);
    void RemoveComponentAtIndex(int32_t index);
    int32_t GetComponentIndex(const Torvo::Component* component) const;
    Torvo::Component* QueryComponentExactClass(int32_t classID) const;
    Torvo::Component* QueryComponentDerivedFrom(int32_t classID) const;
    template <class T> T* QueryComponent() const
    {
        return static_cast<T*>(QueryComponentDerivedFrom(T::kClassID));
    }
    // The first component of class 4 or 224, or null.
    Torvo::Component* GetTransformComponent() const;
    Transform* GetTransform() const;
    int32_t CountComponentsDerivedFrom(int32_t classID) const;
    // The first component whose class derives from any class in the conflict list (given by the
    // component-adding rules for a class); null without a list.
    Torvo::Component* FindConflictingComponent(const int32_t* conflictingClassIDs, int32_t count) const;
    void GameObjectWillBeDestroyed();
    bool IsDestroying() const { return m_IsDestroying; }

    // Layer, tag.
    uint32_t GetLayer() const { return m_Layer; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint32_t tag);
    // The scripting API's static flag: reads false, setting it does nothing.
    bool IsStatic() const { return false; }
    void SetIsStatic(bool) {}

    // Activation.
    bool IsSelfActive() const { return m_IsActive; }
    // Answered from the cached answer when there is one (the per-frame case); worked out up the
    // hierarchy otherwise.
    bool IsActiveInHierarchy()
    {
        // The cache holds 1 (active), 0 or kActiveCacheUnknown.
        if (m_ActiveCache == 1) [[likely]]
            return true;
        return m_ActiveCache != 0 && ComputeActiveInHierarchy();
    }
    bool IsActive() { return IsActiveInHierarchy(); }
    // True when the cached answer is there and says active; false means inactive or not known yet
    // (IsActiveInHierarchy then works it out).
    bool IsKnownActiveInHierarchy() const { return m_ActiveCache == 1; }
    void SetActive(bool active);
    void Activate();
    void Deactivate(int32_t deactivationMode);
    void ActivateAwakeRecursively(int32_t deactivationMode);
    void RefreshActivationAfterReparent();
    // True while an activation or deactivation pass runs on this game object.
    bool IsActivationInProgress() const { return m_IsActivating; }
    // Test and loader support: the own active flag without an activation pass.
    void SetSelfActiveInternal(bool active) { m_IsActive = active; }
    uint8_t GetActiveCacheForTests() const { return m_ActiveCache; }

    // Messages.
    void SendMessage(const EngineMessage& message, MessageData& data);
    bool WillHandleMessage(const EngineMessage& message);
    uint32_t GetWantedMessageFlags() const { return m_WantedMessages; }
    void RefreshWantedMessageUnion();

    // Load-time repair of the transform entries; answers true when exactly one transform was present.
    bool EnsureSingleTransform(bool preferLaterTransform, bool allowRepairOfPersistent);

    // Cloning support.
    static void CopyValuesForClone(const GameObject& source, GameObject& target);

    // List membership.
    void RefreshActiveListMembership();
    const GameObjectListNode& GetActiveListNode() const { return m_ActiveListNode; }

private:
    // Drops the entries whose reference resolved to nothing, one error line each, and takes each kept
    // entry's class from its component.
    void RemoveComponentsThatFailedToLoad();
    // After a read from a file: components with a broken reference back to this game object get it
    // again, and a game object without a transform gets one (one error line per repair).
    void RepairAfterReading();
    void ActivateAwakeRecursivelyInternal(int32_t deactivationMode, class AwakeFromLoadQueue& queue);
    void RemoveFromActiveList();

    Container m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    static constexpr uint8_t kActiveCacheUnknown = 255;
    bool ComputeActiveInHierarchy();
    uint8_t m_ActiveCache;
    bool m_IsDestroying;
    bool m_IsActivating;
    uint32_t m_WantedMessages;
    RefCountedString m_Name;
    GameObjectListNode m_ActiveListNode;
};

// Class-1 lifecycle callbacks: the two active lists (initialise), and they with the message registry
// (cleanup). The engine's class list hands these to RegisterClassCallbacks.
void GameObjectClassInitialize();
void GameObjectClassCleanup();

// Registers the class callbacks of the classes of this module: Object, GameObject, Component and
// EditorExtension.
void RegisterObjectModelClassCallbacks();

// Appends every active game object whose tag equals the tag number, in list order.
void FindGameObjectsWithTag(uint32_t tag, dynamic_array<GameObject*>& out);
