/*
 * Keeps an engine object's ordered list of class ID and component pairs, along with its name,
 * layer, tag and active flag. Lookups and message delivery walk that list by the class ID in the
 * pair, so loading first prunes and repairs the list, then derives the wanted message flags and
 * the active-list membership from it. Activation starts at one game object and follows the
 * transform tree down: states are recomputed from parent to child, components are deactivated
 * during the walk, and components to be awakened wait in a queue until the walk is over. Game
 * objects active in the hierarchy are linked into one of two shared intrusive lists, tagged or
 * untagged, which the tag search reads. The class callbacks create and free those lists.
 */
#include "engine/objects/GameObject.h"

#include <new>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RunFailure.h"
#include "engine/objects/ActivationVersion.h"
#include "engine/objects/AwakeFromLoadQueue.h"
#include "engine/objects/BehaviourManager.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PersistentManagerInterface.h"
#include "engine/objects/StructureVersion.h"
#include "engine/objects/internal/TransformAccess.h"

TORVO_IMPLEMENT_CLASS(GameObject, "GameObject")

template <class TransferFunction> void GameObject::ComponentPair::Transfer(TransferFunction& transfer)
{
    // The pair is stored under the keys "first" and "second", not under its member names, so
    // renaming a member must leave these strings alone.
    transfer.Transfer(classID, "first");
    transfer.Transfer(component, "second");
}

template <class TransferFunction> void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version is declared before the fields because the old-version check at the end of this
    // method depends on it.
    transfer.SetVersion(4);
    // Copying state between live game objects keeps the target's own components.
    if (!transfer.IsCopyingLiveObject())
    {
        transfer.Transfer(m_Component, "m_Component",
                          kMetaFlagHierarchyLink | kMetaFlagOwningReference | kMetaFlagHidden);
        // Reading replaces the list in place, so whatever was worked out from the old component
        // structure has to be marked stale.
        if constexpr (TransferFunction::IsReading())
            StructureVersion::NoteChanged();
    }
    transfer.Transfer(m_Layer, "m_Layer");

    // The name is kept as a shared string; it travels as a "string".
    EngineString name(m_Name.c_str());
    transfer.Transfer(name, "m_Name");
    if constexpr (TransferFunction::IsReading())
        m_Name.Assign(name.c_str(), GetMemoryLabel());

    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
    // This runs after m_IsActive was transferred, so it overrides whatever that transfer left
    // there. A persistent object stored at version 3 ends up active, while one stored at version 4
    // keeps the flag it was saved with.
    if constexpr (TransferFunction::IsSafeBinaryReader())
    {
        // Before version 4 a game object stored in a file was active.
        if (transfer.IsVersionAtMost(3) && IsPersistent())
            m_IsActive = true;
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(GameObject)

namespace
{
// The file a loaded object was read from (empty when it is no file's).
std::string FileOfLoadedObject(int32_t instanceID)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    SerializedObjectKey key;
    if (manager == nullptr || !manager->InstanceIdToObjectKey(instanceID, key))
        return std::string();
    // The path is looked up under the manager's lock and kept in a local string, which the caller
    // can still use after the unlock.
    manager->Lock();
    std::string name = manager->GetPathName(key.serializedFileIndex);
    manager->Unlock();
    return name;
}

// Hide flags the engine sets on its own helper objects and on a component another game object claims.
constexpr uint32_t kHiddenHelperHideFlags = 61;
constexpr int32_t kClassTransform = 4;
constexpr int32_t kClassRectTransform = 224;

// Null until the first use or the class initialization, and null again after the class cleanup.
// Code that just reads the lists must test for null, as the tag search does.
ActiveGameObjectLists* s_ActiveLists = nullptr;

ActiveGameObjectLists& ActiveLists()
{
    if (s_ActiveLists == nullptr)
    {
        // The lists are built by placement new in memory from the engine's allocator, so they have
        // to be taken down by an explicit destructor call and TORVO_FREE with the same memory
        // label, not by delete.
        void* memory = TORVO_MALLOC_ALIGNED(kMemBaseObject, sizeof(ActiveGameObjectLists),
                                            alignof(ActiveGameObjectLists));
        s_ActiveLists = new (memory) ActiveGameObjectLists();
    }
    return *s_ActiveLists;
}

bool IsTransformClass(int32_t classID)
{
    return classID == kClassTransform || classID == kClassRectTransform;
}

// Both links are nulled after the neighbours are joined, which marks the node as out of any list.
// Calling this for a node that is not linked does nothing, so callers need not check first.
void Unlink(GameObjectListNode& node)
{
    if (!node.IsInList())
        return;
    node.prev->next = node.next;
    node.next->prev = node.prev;
    node.next = nullptr;
    node.prev = nullptr;
}

// The lists are circular and an empty head points to itself, so no null checks are needed: with an
// empty list, head.next->prev is the head's own prev. The old first node must be updated before
// head.next is overwritten. The node must not be in a list already, or its old neighbours would
// still point to it.
void InsertAtFront(GameObjectListNode& head, GameObjectListNode& node)
{
    node.next = head.next;
    node.prev = &head;
    head.next->prev = &node;
    head.next = &node;
}
} // namespace

ActiveGameObjectLists* GetActiveGameObjectLists()
{
    return s_ActiveLists;
}

void GameObjectClassInitialize()
{
    ActiveLists();
}

void GameObjectClassCleanup()
{
    // The lists may never have been made, in which case just the registry is destroyed. Each pass
    // of the inner loop unlinks the first node, so head->next moves on until it is the head
    // itself.
    if (s_ActiveLists != nullptr)
    {
        // Game objects still linked lose their links, so none points into the freed heads.
        for (GameObjectListNode* head : {&s_ActiveLists->tagged, &s_ActiveLists->untagged})
            while (head->next != head)
                Unlink(*head->next);
        s_ActiveLists->~ActiveGameObjectLists();
        TORVO_FREE(kMemBaseObject, s_ActiveLists);
        s_ActiveLists = nullptr;
    }
    DestroyMessageRegistry();
}

void RegisterObjectModelClassCallbacks()
{
    RegisterClassCallbacks(kClassObject, &Object::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(kClassGameObject, &GameObject::RegisterClassInfoStatic, &GameObjectClassInitialize,
                           nullptr, &GameObjectClassCleanup);
    RegisterClassCallbacks(kClassComponent, &Torvo::Component::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(kClassEditorExtension, &EditorExtension::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}

// Appends to out without clearing it. Both lists are walked, so tag 0 finds the untagged game
// objects too, and inactive game objects are not found because they are not linked. Within a list
// the most recently linked game object comes first.
void FindGameObjectsWithTag(uint32_t tag, dynamic_array<GameObject*>& out)
{
    if (s_ActiveLists == nullptr)
        return;
    for (GameObjectListNode* head : {&s_ActiveLists->tagged, &s_ActiveLists->untagged})
        for (GameObjectListNode* node = head->next; node != head; node = node->next)
            if (node->owner->GetTag() == tag)
                out.push_back(node->owner);
}

GameObject::GameObject(MemoryLabel label, CreationRegistration mode)
    : EditorExtension(label, mode), m_Component(label), m_Layer(0), m_Tag(0), m_IsActive(false),
      m_ActiveCache(kActiveCacheUnknown), m_IsDestroying(false), m_IsActivating(false), m_WantedMessages(0)
{
    // The tag search goes from a list node back to its game object through this pointer, so it
    // must be set before the node is ever linked.
    m_ActiveListNode.owner = this;
}

GameObject::~GameObject()
{
    // A game object deleted while active must not stay linked in an active list.
    Unlink(m_ActiveListNode);
}

void GameObject::AfterLoad(int32_t awakeMode)
{
    // The steps below depend on their order. Entries that do not resolve go first, the loss is
    // counted before the repair can add a transform, and the message flags and list membership are
    // taken from the finished list. With 5 entries of which 2 fail, the count gives 5 - 3 = 2;
    // taken after a transform was added it would give 5 - 4 = 1.
    Super::AfterLoad(awakeMode);
    // The list may have been read over or is repaired below (an activation alone reads nothing).
    if (awakeMode != kActivateAwakeFromLoad)
        StructureVersion::NoteChanged();
    // A damaged file can name a component that is not in it; the list never keeps such an entry,
    // since every message and lookup walks it.
    const size_t listed = m_Component.size();
    RemoveComponentsThatFailedToLoad();
    // Read from its file without them, the game object is not what the file stored: the run cannot be
    // what its data says.
    if (awakeMode == kDidLoadFromDisk && IsPersistent() && m_Component.size() < listed)
        NoteRunFailure(Format("the file '%s' is corrupted (the game object '%s' lists %d components it does "
                              "not hold)",
                              FileOfLoadedObject(GetInstanceID()).c_str(), GetName(),
                              int(listed - m_Component.size())));
    // A repair can create a transform and write back references, so it is kept to objects read
    // from disk and is not run on a mere activation.
    if (awakeMode == kDidLoadFromDisk)
        RepairAfterReading();
    RefreshWantedMessageUnion();
    RefreshActiveListMembership();
}

void GameObject::RemoveComponentsThatFailedToLoad()
{
    StructureVersion::NoteChanged();
    for (size_t i = 0; i < m_Component.size();)
    {
        if (Torvo::Component* component = m_Component[i].component.Get())
        {
            // The entry's class is the component's own: the one the file stored can be damaged, and the
            // transform lookup casts by it.
            m_Component[i].classID = component->GetStoredClassID();
            ++i;
            continue;
        }
        // The class ID is copied out before the erase because the log entry still needs it. The
        // index is not advanced, since the next entry has moved into this position.
        const int32_t classID = m_Component[i].classID;
        m_Component.erase(m_Component.begin() + i);
        ReportLogEntry(Format("Component %s could not be loaded when loading game object. Cleaning up!",
                              Object::ClassIdToName(classID)),
                       __LINE__, kLogModeError, GetInstanceID());
    }
}

void GameObject::RepairAfterReading()
{
    StructureVersion::NoteChanged();
    // A component whose own reference to its game object reads as null (the game object's path ID is
    // damaged) is this game object's: it is told so, or the component stays outside its messages,
    // names and hierarchy.
    for (const ComponentPair& pair : m_Component)
    {
        Torvo::Component* component = pair.component.Get();
        // A component that names some other game object as its owner is left alone here;
        // CheckConsistency is where such an entry is dropped.
        if (component == nullptr || component->GetGameObjectPtr() != nullptr)
            continue;
        component->SetGameObjectInternal(this);
        ReportLogEntry(Format("Component (%s) has a broken GameObject reference. Fixing!",
                              Object::GetClassName(component)),
                       __LINE__, kLogModeError, GetInstanceID());
    }
    // Read without a transform (its entry failed to load, or the list is damaged), the game object gets
    // a new one: every game object has its transform, and the engine's and the scripts' code rely on it.
    if (GetTransformComponent() == nullptr)
        EnsureSingleTransform(false, true);
}

// Puts back just the layer and the tag at this level; the name, the active flag and the component
// list are not touched here.
void GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.Assign(name != nullptr ? name : "", GetMemoryLabel());
}

// Components carry the same hide flags as their game object: they are pushed to the present
// components here, and AddComponentInternal passes them to later ones.
void GameObject::SetHideFlags(uint32_t hideFlags)
{
    Super::SetHideFlags(hideFlags);
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Torvo::Component* component = m_Component[i].component.Get())
            component->SetHideFlags(hideFlags);
}

// ---------------------------------------------------------------------------------------------------
// Components

namespace
{
// Game objects made in code gain their components one by one (a vehicle part gets its body and joints
// when a run is assembled): the first entry makes room for this many, so that they seldom move.
constexpr size_t kFirstComponentCapacity = 8;

void MakeRoomForComponent(GameObject::Container& components)
{
    // A capacity of 0 means the container has not allocated yet. A list that already has storage,
    // for example one filled by reading, is left to grow in its own way.
    if (components.capacity() == 0)
        components.reserve(kFirstComponentCapacity);
}
} // namespace

// The component gets its list entry, owner, hide flags and a share in the message union before
// AfterLoad runs, so code run from there sees a fully attached component. The awake mode tells it
// whether it joined a game object that is active in the hierarchy.
void GameObject::AddComponentInternal(Torvo::Component* component)
{
    MakeRoomForComponent(m_Component);
    m_Component.push_back(ComponentPair{component->GetClassID(), component});
    StructureVersion::NoteChanged();
    component->SetGameObjectInternal(this);
    component->SetHideFlags(GetHideFlags());
    RefreshWantedMessageUnion();
    component->AfterLoad(IsActiveInHierarchy() ? kActivateAwakeFromLoad : kDefaultAwakeFromLoad);
}

// Does the bare linking: entry and owner, with no hide flags, message union refresh or AfterLoad.
// A caller that needs those has to run them afterwards, or use AddComponentInternal.
void GameObject::AppendComponentPair(Torvo::Component* component)
{
    MakeRoomForComponent(m_Component);
    m_Component.push_back(ComponentPair{component->GetClassID(), component});
    StructureVersion::NoteChanged();
    component->SetGameObjectInternal(this);
}

void GameObject::RemoveComponentAtIndex(int32_t index)
{
    // Out-of-range indices are ignored, including the -1 that GetComponentIndex returns for a
    // component it does not find.
    if (index < 0 || static_cast<size_t>(index) >= m_Component.size())
        return;
    // The pointer is taken before the erase destroys its entry. The component is detached but not
    // deleted here, so it can still be passed along in the message below.
    Torvo::Component* component = m_Component[index].component.Get();
    m_Component.erase(m_Component.begin() + index);
    StructureVersion::NoteChanged();
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    MessageData data = MessageData::ObjectOfClass(component, kClassComponent);
    // The entry is already gone at this point, so the remaining components are told and the
    // removed one is not. The union is rebuilt last, without the flags of the removed component.
    SendMessage(kOnDidRemoveComponent, data);
    RefreshWantedMessageUnion();
}

int32_t GameObject::GetComponentIndex(const Torvo::Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component.Get() == component)
            return static_cast<int32_t>(i);
    return -1;
}

// Compares the class ID stored in the pair, not the component's own, which is why loading brings
// the two into line. The first match decides: if its component does not resolve, the result is
// null and later entries are not tried.
Torvo::Component* GameObject::QueryComponentExactClass(int32_t classID) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].classID == classID)
            return m_Component[i].component.Get();
    return nullptr;
}

Torvo::Component* GameObject::QueryComponentDerivedFrom(int32_t classID) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (IsClassDerivedFrom(m_Component[i].classID, classID))
            return m_Component[i].component.Get();
    return nullptr;
}

// EnsureSingleTransform moves the transform to index 0, so this search normally ends at the first
// entry.
Torvo::Component* GameObject::GetTransformComponent() const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (IsTransformClass(m_Component[i].classID))
            return m_Component[i].component.Get();
    return nullptr;
}

int32_t GameObject::CountComponentsDerivedFrom(int32_t classID) const
{
    int32_t count = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (IsClassDerivedFrom(m_Component[i].classID, classID))
            ++count;
    return count;
}

// The component list is the outer loop, so list order decides which conflict is returned. With
// components [A, B] and conflicting classes [B, A], the result is A.
Torvo::Component* GameObject::FindConflictingComponent(const int32_t* conflictingClassIDs,
                                                       int32_t count) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        for (int32_t c = 0; c < count; ++c)
            if (IsClassDerivedFrom(m_Component[i].classID, conflictingClassIDs[c]))
                return m_Component[i].component.Get();
    return nullptr;
}

void GameObject::GameObjectWillBeDestroyed()
{
    // The flag is set before the components are told, so if one of them tries to activate this
    // game object in response, Activate refuses, and a rebuild of the message union leaves it at
    // 0.
    m_IsDestroying = true;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Torvo::Component* component = m_Component[i].component.Get())
            component->GameObjectWillBeDestroyed();
}

// ---------------------------------------------------------------------------------------------------
// Layer and tag

void GameObject::SetLayer(uint32_t layer)
{
    // The parameter is unsigned, so a negative value passed by mistake is refused as well: -1
    // arrives as 4294967295. A refused layer leaves the old one in place and sends no message.
    if (layer >= 32)
    {
        ReportLogEntry("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                       __LINE__, kLogModeError);
        return;
    }
    m_Layer = layer;
    MessageData data;
    SendMessage(kOnLayersChanged, data);
}

void GameObject::SetTag(uint32_t tag)
{
    m_Tag = static_cast<uint16_t>(tag);
    // The tag decides which active list holds the game object, so a change from 0 to 5 has to move
    // its node from the untagged to the tagged list. Tag changes are announced with the same
    // message as layer changes.
    RefreshActiveListMembership();
    MessageData data;
    SendMessage(kOnLayersChanged, data);
}

// ---------------------------------------------------------------------------------------------------
// Activation

bool GameObject::ComputeActiveInHierarchy()
{
    // A game object that belongs to an engine object file is never active in the hierarchy.
    const bool own = m_IsActive && !IsPersistent();
    // The object's own state is cached first and stands as the answer when there is no transform,
    // no parent or no game object on the parent. Below, the parent can turn a 1 into a 0 but
    // cannot turn a 0 into a 1.
    m_ActiveCache = own ? 1 : 0;
    Torvo::Component* transform = GetTransformComponent();
    if (transform == nullptr)
        return own;
    Torvo::Component* parent = transform_access::GetParent(*transform);
    if (parent == nullptr || parent->GetGameObjectPtr() == nullptr)
        return own;
    if (!own)
    {
        m_ActiveCache = 0;
        return false;
    }
    // Asks the parent, whose answer depends on its own parent in turn. With an active child under
    // an active parent under an inactive root, the root gives false, and both the parent and the
    // child end with 0 in their caches.
    const bool result = parent->GetGameObjectPtr()->IsActiveInHierarchy();
    m_ActiveCache = result ? 1 : 0;
    return result;
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(0);
}

void GameObject::Activate()
{
    // Returning here skips the whole walk for a game object that is already active in the
    // hierarchy, so its components are not awakened a second time.
    if (IsActiveInHierarchy())
        return;
    if (m_IsDestroying)
    {
        ReportLogEntry("GameObjects can not be made active when they are being destroyed.", __LINE__,
                       kLogModeError, GetInstanceID());
        return;
    }
    // The flag is set before the walk because the walk recomputes the state from it. Under an
    // inactive parent the flag is still kept, so the game object becomes active once the parent
    // does.
    m_IsActive = true;
    ActivateAwakeRecursively(0);
}

void GameObject::Deactivate(int32_t deactivationMode)
{
    if (IsActiveInHierarchy())
    {
        m_IsActive = false;
        ActivateAwakeRecursively(deactivationMode);
    }
    else
    {
        // An object already inactive in the hierarchy, say under an inactive parent, has no state
        // change to pass on. Clearing the flag is enough, and it keeps the object inactive when
        // the parent is activated later.
        m_IsActive = false;
    }
}

void GameObject::ActivateAwakeRecursively(int32_t deactivationMode)
{
    // One queue serves the whole tree. Components awake after every visited game object has its
    // new state and has left the activating state, so an awakening component can activate or
    // deactivate game objects of this tree without running into the guard in the walk.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    ActivateAwakeRecursivelyInternal(deactivationMode, queue);
    queue.AwakeAll(kActivateAwakeFromLoad, false);
    queue.Clear();
}

void GameObject::ActivateAwakeRecursivelyInternal(int32_t deactivationMode, AwakeFromLoadQueue& queue)
{
    // Deactivation calls run into component code in the middle of the walk. If that code toggles a
    // game object still being processed, the nested walk stops here instead of handling its
    // components twice.
    if (m_IsActivating)
    {
        ReportLogEntry("GameObject is already being activated or deactivated.", __LINE__, kLogModeError,
                       GetInstanceID());
        return;
    }
    m_IsActivating = true;
    ActivationVersion::NoteChanged();

    bool changed;
    bool nowActive;
    // With an unknown cache there is no earlier state to compare with, so the components are told
    // in either case. A fresh clone is in this state.
    if (m_ActiveCache == kActiveCacheUnknown)
    {
        nowActive = IsActiveInHierarchy();
        changed = true;
    }
    else
    {
        const bool before = m_ActiveCache != 0;
        // The update passes' prepared calls stand for members whose game objects were known active.
        if (before)
            InvalidateBehaviourPassCalls();
        // The old value is dropped so that the state is worked out again. This must come before
        // the children are visited, because each child takes its parent's new state into account.
        // A child whose own flag is off goes from 0 to 0, counts as unchanged, and its components
        // are left alone.
        m_ActiveCache = kActiveCacheUnknown;
        nowActive = IsActiveInHierarchy();
        changed = nowActive != before;
    }

    // Children first: deactivation reaches the deepest objects before their parents.
    if (Torvo::Component* transform = GetTransformComponent())
    {
        for (int32_t i = 0; i < transform_access::GetChildCount(*transform); ++i)
        {
            Torvo::Component* child = transform_access::GetChild(*transform, i);
            if (child != nullptr && child->GetGameObjectPtr() != nullptr)
                child->GetGameObjectPtr()->ActivateAwakeRecursivelyInternal(deactivationMode, queue);
        }
    }

    if (changed)
    {
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Torvo::Component* component = m_Component[i].component.Get();
            if (component == nullptr)
                continue;
            if (nowActive)
            {
                component->SetGameObjectInternal(this);
                queue.Add(*component);
            }
            else
            {
                component->Deactivate(deactivationMode);
            }
        }
        // A newly active game object is linked before the queue is awakened, so a tag search from
        // an awakening component already finds it. On deactivation the node is removed after the
        // components were told, so a search from their Deactivate still finds it.
        if (nowActive)
            RefreshActiveListMembership();
        else
            RemoveFromActiveList();
    }
    m_IsActivating = false;
}

void GameObject::RefreshActivationAfterReparent()
{
    // An unknown state has not been passed on to the components yet, so there is nothing to
    // correct. A known one may differ under the new parent, and the walk compares the two.
    if (m_ActiveCache != kActiveCacheUnknown)
        ActivateAwakeRecursively(0);
}

void GameObject::RemoveFromActiveList()
{
    Unlink(m_ActiveListNode);
}

// The node is always taken out first, because it may be in the list for its former tag or may no
// longer belong in either. A game object that stays active is put in again at the front, so a
// refresh can change the order in which searches return it.
void GameObject::RefreshActiveListMembership()
{
    Unlink(m_ActiveListNode);
    if (!IsActiveInHierarchy())
        return;
    ActiveGameObjectLists& lists = ActiveLists();
    InsertAtFront(m_Tag != 0 ? lists.tagged : lists.untagged, m_ActiveListNode);
}

// ---------------------------------------------------------------------------------------------------
// Messages

void GameObject::SendMessage(const EngineMessage& message, MessageData& data)
{
    const MessageRegistry* registry = GetMessageRegistry();
    const int32_t messageID = message.messageID;
    if (registry == nullptr || messageID < 0)
        return;
    // The count is re-read after every delivery: a handler may change the list.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int32_t classID = m_Component[i].classID;
        // The message bit is tested first because the handler table is used without a null check.
        if (registry->HasMessageBit(classID, messageID))
            registry->GetClassHandlers(classID)->Call(m_Component[i].component.Get(), messageID, data);
    }
}

bool GameObject::WillHandleMessage(const EngineMessage& message)
{
    const MessageRegistry* registry = GetMessageRegistry();
    if (registry == nullptr || message.messageID < 0)
        return false;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (registry->WillHandleMessage(m_Component[i].component.Get(), m_Component[i].classID,
                                        message.messageID))
            return true;
    return false;
}

void GameObject::RefreshWantedMessageUnion()
{
    // The old union is kept so that components are called just when it changes. Flags 1 and 4 give
    // 5; adding another component with 4 leaves 5 and calls nobody, while removing both components
    // with 4 gives 1 and tells the rest.
    const uint32_t old = m_WantedMessages;
    m_WantedMessages = 0;
    // While the game object is being destroyed the union stays 0 and the components are not told.
    if (m_IsDestroying)
        return;
    uint32_t wanted = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Torvo::Component* component = m_Component[i].component.Get())
            wanted |= component->GetWantedMessageFlags();
    m_WantedMessages = wanted;
    if (wanted == old)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Torvo::Component* component = m_Component[i].component.Get())
            component->WantedMessageFlagsChanged(wanted);
}

// ---------------------------------------------------------------------------------------------------
// Load-time repair

namespace
{
// Produces a Transform and attaches it the way the component-adding sequence does.
Torvo::Component* AddRepairTransform(GameObject& gameObject)
{
    Object* object = Object::CreateByClassId(kClassTransform, 0, gameObject.GetMemoryLabel(), kRegisterNow);
    Torvo::Component* transform = dynamic_instanceID_cast<Torvo::Component>(object);
    if (transform == nullptr)
    {
        // The object was created but is not a component, so nobody else owns it and it is deleted
        // here. The caller sees null and leaves the game object without a transform.
        Object::DeleteInstance(object);
        return nullptr;
    }
    transform->Reset();
    gameObject.AddComponentInternal(transform);
    transform->Reset();
    transform->ApplyDefaults();
    MessageData data = MessageData::ObjectOfClass(transform, kClassComponent);
    gameObject.SendMessage(kOnDidAddComponent, data);
    transform->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return transform;
}

// Removes the entry of a duplicate transform and deletes it.
void RemoveAndDeleteTransform(GameObject::Container& components, Torvo::Component* transform)
{
    for (size_t i = 0; i < components.size(); ++i)
        if (components[i].component.Get() == transform)
        {
            components.erase(components.begin() + i);
            StructureVersion::NoteChanged();
            break;
        }
    // The entry and the back reference are both cleared before the deletion, so the list does not
    // keep a deleted transform and the dying transform no longer names this game object.
    transform->SetGameObjectInternal(nullptr);
    Object::DeleteInstance(transform);
}

// The count of transforms found (-1 when a persistent object may not be repaired).
int32_t EnsureSingleTransformCounting(GameObject& gameObject, bool preferLater, bool allowRepairOfPersistent)
{
    GameObject::Container& components = gameObject.GetComponentContainerInternal();
    StructureVersion::NoteChanged();
    // The transform that survives so far. The others are merged into it or replace it, and found
    // counts every transform met, including those deleted on the way.
    Torvo::Component* kept = nullptr;
    int32_t found = 0;
    bool mismatchHandled = false;

    for (size_t i = 0; i < components.size();)
    {
        Torvo::Component* component = components[i].component.Get();
        if (component == nullptr || !IsTransformClass(component->GetClassID()))
        {
            ++i;
            continue;
        }
        ++found;
        if (kept == nullptr)
        {
            kept = component;
            ++i;
            continue;
        }
        // This is reached at the second transform, before anything has been merged or removed, so
        // a refused persistent object keeps its list as it was.
        if (!allowRepairOfPersistent && gameObject.IsPersistent())
            return -1;

        // A choice between the two transform classes is made once. After that, further transforms
        // are merged into the kept one whatever their class.
        if (component->GetClassID() == kept->GetClassID() || mismatchHandled)
        {
            transform_access::MergeInto(*component, *kept, false);
            RemoveAndDeleteTransform(components, component);
            continue; // the entry at i is gone
        }
        mismatchHandled = true;
        // Without preferLater a RectTransform wins over a Transform in either order. With
        // preferLater the later of the two is kept.
        if (kept->GetClassID() == kClassRectTransform && !preferLater)
        {
            transform_access::MergeInto(*component, *kept, true);
            RemoveAndDeleteTransform(components, component);
            continue;
        }
        // Takes the list [Transform, X, RectTransform] to [X, RectTransform]: the later one
        // receives the merge and becomes the kept one, the earlier is deleted, and i is set to 1 +
        // 1 = 2, just past the kept entry.
        transform_access::MergeInto(*kept, *component, true);
        Torvo::Component* previous = kept;
        kept = component;
        RemoveAndDeleteTransform(components, previous);
        // The previous one stood before i; the list shifted by one.
        i = static_cast<size_t>(gameObject.GetComponentIndex(kept)) + 1;
    }

    if (kept == nullptr)
    {
        ReportLogEntry("Transform component could not be found on game object. Adding one!", __LINE__,
                       kLogModeError, gameObject.GetInstanceID());
        // The new transform is appended at the end of the list, and the code below moves it to the
        // front.
        kept = AddRepairTransform(gameObject);
        if (kept == nullptr)
            return found;
    }

    const int32_t index = gameObject.GetComponentIndex(kept);
    if (index > 0)
    {
        // The pair is copied before the erase, which would invalidate a reference to it. The other
        // entries keep their relative order: [X, Transform, Y] becomes [Transform, X, Y].
        GameObject::ComponentPair pair = components[index];
        components.erase(components.begin() + index);
        components.insert(components.begin(), pair);
        StructureVersion::NoteChanged();
    }
    return found;
}
} // namespace

// Returns true just when exactly one transform was found on entry. After a repair the result is
// false, even though a list with none or two may now hold one.
bool GameObject::EnsureSingleTransform(bool preferLaterTransform, bool allowRepairOfPersistent)
{
    return EnsureSingleTransformCounting(*this, preferLaterTransform, allowRepairOfPersistent) == 1;
}

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    const int32_t selfID = GetInstanceID();

    // 1. Duplicate entries.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // Duplicates are matched by instance ID, so the components need not be resolved for this.
        // The first entry stays and the later ones go: IDs [7, 9, 7, 7] become [7, 9].
        const int32_t id = m_Component[i].component.GetInstanceID();
        for (size_t j = i + 1; j < m_Component.size();)
        {
            if (m_Component[j].component.GetInstanceID() != id)
            {
                ++j;
                continue;
            }
            ReportLogEntry(Format("Object %s (named '%s') has multiple entries of the same %s component. "
                                  "Removing it!",
                                  Object::GetClassName(this), GetName(),
                                  Object::ClassIdToName(m_Component[i].classID)),
                           __LINE__, kLogModeError, selfID);
            m_Component.erase(m_Component.begin() + j);
        }
    }

    // 2. Entries whose component neither exists nor can be loaded.
    for (size_t i = 0; i < m_Component.size();)
    {
        const int32_t id = m_Component[i].component.GetInstanceID();
        if (Object::InstanceIdExists(id))
        {
            ++i;
            continue;
        }
        const int32_t classID = m_Component[i].classID;
        m_Component.erase(m_Component.begin() + i);
        // Entries of class 17 are dropped without a log entry, and a deletion is requested for
        // their ID.
        if (classID == 17)
        {
            Object::DeleteByInstanceId(id);
            continue;
        }
        ReportLogEntry(Format("Component %s could not be loaded when loading game object. Cleaning up!",
                              Object::ClassIdToName(classID)),
                       __LINE__, kLogModeError, selfID);
    }

    // 3. Class IDs from the components' flag words.
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Torvo::Component* component = m_Component[i].component.Get())
            m_Component[i].classID = component->GetStoredClassID();

    // 4. Null components and broken back references.
    for (size_t i = 0; i < m_Component.size();)
    {
        Torvo::Component* component = m_Component[i].component.Get();
        if (component == nullptr)
        {
            ReportLogEntry(Format("Failed to load component (%s)! Removing it!",
                                  Object::ClassIdToName(m_Component[i].classID)),
                           __LINE__, kLogModeError, selfID);
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        GameObject* owner = component->GetGameObjectPtr();
        // The component belongs to another game object, so just this entry is dropped. The
        // component itself is not deleted and keeps its owner.
        if (owner != nullptr && owner != this)
        {
            ReportLogEntry(
                Format("Failed to load component (%s)! Removing it!", Object::GetClassName(component)),
                __LINE__, kLogModeError, selfID);
            component->SetHideFlags(kHiddenHelperHideFlags);
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        if (owner == nullptr)
        {
            component->SetGameObjectInternal(this);
            ReportLogEntry(Format("Component (%s) has a broken GameObject reference. Fixing!",
                                  Object::GetClassName(component)),
                           __LINE__, kLogModeError, selfID);
        }
        ++i;
    }

    // 5. Exactly one transform, kept first.
    const int32_t transforms = EnsureSingleTransformCounting(*this, false, false);
    // A result of 0 needs no message here, since the function has already logged the missing
    // transform. A persistent object with several transforms gives -1 and was left unchanged; a
    // count above 1 means that they were merged.
    if (transforms > 1 || transforms == -1)
    {
        if (IsPersistent())
            ReportLogEntry("Prefab has multiple Transform components! Removing them automatically would not "
                           "be safe.",
                           __LINE__, kLogModeError, selfID);
        else
            ReportLogEntry("GameObject has multiple Transform components! Merged into single one.", __LINE__,
                           kLogModeError, selfID);
    }
}

// ---------------------------------------------------------------------------------------------------
// Cloning

void GameObject::CopyValuesForClone(const GameObject& source, GameObject& target)
{
    target.m_Layer = source.m_Layer;
    target.m_Tag = source.m_Tag;
    target.m_IsActive = source.m_IsActive;
    target.m_Name = source.m_Name;
    // The source's cached state says nothing about the clone, which may get another parent.
    // Unknown forces the state to be computed anew, and makes the first activation walk tell the
    // clone's components. The components themselves are not copied here.
    target.m_ActiveCache = kActiveCacheUnknown;
}
