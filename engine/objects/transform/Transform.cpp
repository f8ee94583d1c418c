/*
 * Keeps a transform's pose and place in the hierarchy, with the live poses in a TransformTree
 * whose arrays are indexed by slot. Father and child references describe the hierarchy; the tree
 * repeats it as a pre-order chain of slots, so a subtree is one run of that chain. Tree() builds a
 * missing tree from the references, and m_Tree and m_TreeIndex may be used only after it has run.
 * Notifying setters write the slot first and then dispatch change flags over the run. Reparenting
 * relinks or copies a run, binds its transforms to their new slots, and only then sends the change
 * messages.
 */
#include "engine/objects/transform/Transform.h"

#include <algorithm>
#include <cstring>

#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/objects/StructureVersion.h"

TORVO_IMPLEMENT_CLASS(Transform, "Transform")

namespace
{
// The index of a transform that has no tree, set together with a null m_Tree. Zero could not
// serve, because slot 0 marks the root that owns its tree.
constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
// Compared for equality with GetClassID in SetParent, so the reparent hooks run for exactly this
// class and not for classes derived from it.
constexpr int32_t kClassRectTransformExact = 224;
// Runs of up to this many slots collect their listeners on the stack.
constexpr uint32_t kStackEntries = 124;

// Lets the layout code take part in SetParent without this file depending on it. Either hook may
// be null; SetParent tests each before calling it.
RectTransformReparentHooks s_RectHooks;
// How many Find calls are on the stack, over all transforms together; Find gives up when it grows
// too large.
int32_t s_FindNesting = 0;

// Exact comparison without tolerance, so the smallest change is reported. A NaN component differs
// from everything, itself included, so writing one counts as a change each time; 0 and -0 count as
// equal.
bool Differs(const Vector3f& a, const Vector3f& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

// Compares components, not rotations: q and -q turn a vector the same way but count as different
// here.
bool Differs(const Quaternionf& a, const Quaternionf& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w;
}

// Storage for a list of n items: on the stack up to kCount, otherwise from the temporary allocator.
template <class T, uint32_t kCount> class ScratchList
{
public:
    explicit ScratchList(uint32_t n) : m_Data(m_Inline)
    {
        // Heap elements are raw memory: no constructor runs here and no destructor in
        // ~ScratchList, so T has to be a plain type that is written before it is read.
        if (n > kCount)
            m_Data = static_cast<T*>(TORVO_MALLOC(kMemTempAlloc, sizeof(T) * n));
    }
    ~ScratchList()
    {
        if (m_Data != m_Inline)
            TORVO_FREE(kMemTempAlloc, m_Data);
    }
    // A copy would either point into the other list's inline array or free the same heap block
    // twice.
    ScratchList(const ScratchList&) = delete;
    ScratchList& operator=(const ScratchList&) = delete;

    T* data() { return m_Data; }
    T& operator[](uint32_t i) { return m_Data[i]; }

private:
    T m_Inline[kCount];
    T* m_Data;
};

bool IsBeingDestroyed(const Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsDestroying();
}

// Accepts null because SetParent passes both fathers, and either one is null when the transform is
// or becomes a root.
bool IsActivating(const Transform* transform)
{
    if (transform == nullptr)
        return false;
    GameObject* gameObject = transform->GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActivationInProgress();
}

void SendToComponent(Transform& transform, const EngineMessage& message)
{
    MessageData data;
    transform.SendMessage(message, data);
}

// Removes transform from a child list, keeping the order of the others.
void EraseChild(Transform::TransformComList& children, const Transform* transform)
{
    // Removes the first match only and returns at once, since the erase shifts the entries behind
    // it. A transform that is not listed leaves the list as it is.
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].Get() == transform)
        {
            children.erase(children.begin() + i);
            return;
        }
}
} // namespace

void SetRectTransformReparentHooks(const RectTransformReparentHooks& hooks)
{
    s_RectHooks = hooks;
}

const RectTransformReparentHooks& GetRectTransformReparentHooks()
{
    return s_RectHooks;
}

void RegisterTransformClassCallbacks()
{
    RegisterClassCallbacks(Transform::kClassID, &Transform::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Tree operations that reach the transforms

void TransformTree::BindTransforms(int32_t first)
{
    // Tells the transforms of the run starting at first which tree and slot they now occupy, and
    // derives the parent indices from their fathers. In pre-order a father comes before its
    // children, so its m_TreeIndex is already the new one when a child reads it. The father of the
    // first transform lies outside the run, so m_Father must be set and that father bound to this
    // tree before the call.
    MarkPosesChanged();
    uint32_t n = m_SubtreeSizes[first];
    int32_t s = first;
    for (uint32_t i = 0; i < n; ++i)
    {
        Transform* transform = m_Transforms[s];
        transform->m_Tree = this;
        transform->m_TreeIndex = static_cast<uint32_t>(s);
        Transform* father = transform->m_Father.Get();
        // Slot 0 is the root of the tree and gets -1 whatever its father reference says.
        if ((i == 0 && first == 0) || father == nullptr)
            m_ParentIndices[s] = -1;
        else
            m_ParentIndices[s] = static_cast<int32_t>(father->m_TreeIndex);
        s = m_NextIndices[s];
    }
}

void TransformTree::RebuildTransformLinks(Transform* const* sources, const int32_t* map, int32_t first)
{
    // Gives cloned transforms their fathers and child lists by copying the structure of the
    // sources. sources is indexed by the clone's slot, while map is indexed by the source's slot
    // and yields the clone's slot.
    MarkPosesChanged();
    StructureVersion::NoteChanged();
    uint32_t n = m_SubtreeSizes[first];
    int32_t s = first;
    for (uint32_t i = 0; i < n && s != -1; ++i)
    {
        Transform* clone = m_Transforms[s];
        clone->m_Tree = this;
        clone->m_TreeIndex = static_cast<uint32_t>(s);
        // For slots after the first this was written while the father was visited, which pre-order
        // puts earlier. The parent index of the first slot has to be right before the call.
        int32_t parent = m_ParentIndices[s];
        clone->m_Father = parent >= 0 ? m_Transforms[parent] : nullptr;
        clone->m_Children.clear();
        const Transform* source = sources[s];
        for (size_t c = 0; c < source->m_Children.size(); ++c)
        {
            const Transform* sourceChild = source->m_Children[c].Get();
            if (sourceChild == nullptr)
                continue;
            // Example: a source child in slot 5 with map[5] = 2 has its clone in m_Transforms[2].
            // Going through the source's list keeps the sibling order.
            int32_t copy = map[sourceChild->m_TreeIndex];
            clone->m_Children.push_back(DirectRef<Transform>(m_Transforms[copy]));
            m_ParentIndices[copy] = s;
        }
        s = m_NextIndices[s];
    }
}

void TransformTree::DispatchChanges(int32_t slot, uint32_t flags)
{
    // The run's length serves as the upper bound for the number of entries, so up to 124
    // transforms are collected without an allocation.
    uint32_t n = m_SubtreeSizes[slot];
    ScratchList<TransformChangeEntry, kStackEntries> entries(n);
    uint32_t count = CollectChanges(slot, flags, entries.data());
    // Every listener was collected and every pending flag cleared before the first message, so a
    // receiver that writes a transform starts a new dispatch on a clean run.
    for (uint32_t i = 0; i < count; ++i)
    {
        GameObject* gameObject =
            entries[i].transform != nullptr ? entries[i].transform->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
            continue;
        // Made anew for each entry, because entries carry flags of their own, which need not equal
        // the flags passed in.
        MessageData data = MessageData::Int(static_cast<int32_t>(entries[i].flags));
        gameObject->SendMessage(kOnTransformChanged, data);
    }
}

// ---------------------------------------------------------------------------------------------------
// Object operations

Transform::Transform(MemoryLabel label, CreationRegistration mode)
    : Torvo::Component(label, mode), m_Tree(nullptr), m_TreeIndex(kNoSlot),
      m_LocalRotation(Quaternionf::identity), m_LocalPosition(Vector3f::zero), m_LocalScale(Vector3f::one),
      m_Children(label), m_Father(nullptr), m_OwningScene(nullptr)
{
    m_RootListNode.owner = this;
}

Transform::~Transform()
{
    // A root destroyed without the player's services (which take it out of its scene's list in
    // CleanupBeforeDestroy) must still not leave a freed node in that list.
    if (m_RootListNode.IsLinked())
    {
        m_RootListNode.prev->next = m_RootListNode.next;
        m_RootListNode.next->prev = m_RootListNode.prev;
        m_RootListNode.prev = m_RootListNode.next = nullptr;
    }
    // Only the root, in slot 0, frees the tree. Other transforms in it merely drop their pointer,
    // as the rest of the hierarchy still uses the arrays.
    if (m_TreeIndex == 0 && m_Tree != nullptr)
        TransformTree::Destroy(m_Tree);
    m_Tree = nullptr;
}

void Transform::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    // Only transforms without a father stand in a scene's root list, so a child has nothing to
    // take out.
    if (m_Father.Get() == nullptr)
        GetPlayerServices().RemoveRootTransform(*this);
}

void Transform::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    // The father may have been read over (an activation alone reads nothing).
    if (awakeMode != kActivateAwakeFromLoad)
        StructureVersion::NoteChanged();
    // A child entry that names no transform (a damaged file's) is dropped once the transform is loaded: every
    // walk of the hierarchy (the garbage collector's, a clone's, the tree's) takes the entries as transforms,
    // and objects read from disk are not checked otherwise (a scene's own link check, which runs before
    // they wake, has already dropped those of a scene's objects, each with its line).
    if ((awakeMode & kDidLoadFromDisk) == kDidLoadFromDisk)
    {
        const size_t listed = m_Children.size();
        m_Children.erase(std::remove_if(m_Children.begin(), m_Children.end(),
                                        [](const DirectRef<Transform>& child) { return child.Get() == nullptr; }),
                         m_Children.end());
        if (m_Children.size() != listed)
        {
            ReportLogEntry(Format("Transform: %d of its %d child entries name no transform; dropped",
                                  static_cast<int>(listed - m_Children.size()), static_cast<int>(listed)),
                           __LINE__, kLogModeError, GetInstanceID());
            StructureVersion::NoteChanged();
        }
    }
    // A transform whose game object holds another one (a damaged file's: the game object lost its entry
    // and was given a transform of its own on reading) leaves the hierarchy and the game object, so no walk
    // down its parent reaches that game object a second time, besides as the root it now is.
    // A transform read without a game object (its reference names none) likewise: every walk of the
    // hierarchy (a clone's first) takes each transform's game object as there.
    GameObject* owner = GetGameObjectPtr();
    // True when the game object already answers with a different transform than this one. A game
    // object that has no transform yet does not count as foreign.
    const bool foreign = owner != nullptr && owner->GetTransform() != nullptr && owner->GetTransform() != this;
    if ((awakeMode & kDidLoadFromDisk) == kDidLoadFromDisk && (owner == nullptr || foreign))
    {
        ReportLogEntry(owner == nullptr ? "Transform has no game object: taken out of the hierarchy"
                                        : "Transform is not its game object's transform: taken out of the hierarchy",
                       __LINE__, kLogModeError, GetInstanceID());
        if (m_Father.Get() != nullptr)
        {
            // Whether this transform already occupies slots in its father's tree. If so they must
            // be released along with the child entry; otherwise only the entry goes.
            const bool shared = m_Tree != nullptr && m_Tree == m_Father.Get()->m_Tree;
            RemoveFromParent(shared);
            m_Father = DirectRef<Transform>(nullptr);
            StructureVersion::NoteChanged();
            if (shared)
            {
                // The slots were just freed, so the pointer and index must not be used again.
                // RebuildTree below then makes a tree with this transform as root, since m_Father
                // is null by now, and takes its pose from the serialized fields.
                m_Tree = nullptr;
                m_TreeIndex = kNoSlot;
            }
        }
        SetGameObjectInternal(nullptr);
        if (m_Tree == nullptr)
            RebuildTree();
        return;
    }
    // A build covers the whole hierarchy. With a father and three linked children, the first one
    // to get here builds a tree of four and the others find m_Tree set.
    if (m_Tree == nullptr)
        RebuildTree();
    if (awakeMode == kDefaultAwakeFromLoad)
    {
        // The tree may be older than the serialized fields, for instance after Reset, so the
        // fields are written over the slot before listeners are told.
        m_Tree->SetPose(static_cast<int32_t>(m_TreeIndex), m_LocalPosition, m_LocalRotation, m_LocalScale);
        m_Tree->DispatchChanges(static_cast<int32_t>(m_TreeIndex),
                                kChangedPositionRotationScale | kChangedInternally);
    }
    // A root not yet listed joins the scene being loaded, or the active scene when none is
    // loading. Persistent transforms and those with a father stay out of the lists.
    if (!m_RootListNode.IsLinked())
    {
        PlayerServices& player = GetPlayerServices();
        Scene* scene = player.GetLastLoadingScene();
        if (scene == nullptr)
            scene = player.GetActiveScene();
        if (m_Father.Get() == nullptr && scene != nullptr && !IsPersistent())
            player.AddRootTransform(scene, *this);
    }
}

void Transform::Reset()
{
    Super::Reset();
    // These are the serialized fields. An existing tree keeps its old pose until AfterLoad runs
    // with kDefaultAwakeFromLoad and copies them into the slot.
    m_LocalRotation = Quaternionf::identity;
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
}

bool Transform::GameObjectListensForChanges() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->WillHandleMessage(kOnTransformChanged);
}

uint32_t Transform::GetWantedMessageFlags() const
{
    return GameObjectListensForChanges() ? static_cast<uint32_t>(kTransformChangedMessageGroup) : 0u;
}

// The tree keeps one listener bit per slot. Without a tree there is nothing to update, because
// RebuildTreeFrom asks GameObjectListensForChanges itself when it fills a slot for a transform
// that had no tree.
void Transform::WantedMessageFlagsChanged(uint32_t newUnion)
{
    if (m_Tree != nullptr)
        m_Tree->SetListenerBit(static_cast<int32_t>(m_TreeIndex),
                               (newUnion & kTransformChangedMessageGroup) != 0);
}

// ---------------------------------------------------------------------------------------------------
// Local pose

TransformTree& Transform::Tree() const
{
    // Builds the tree on first use, so both m_Tree and m_TreeIndex are valid after this returns.
    // Any build can move a transform to another tree and slot, so references and indices taken
    // earlier must not be kept across one.
    if (m_Tree == nullptr)
    {
        // The const getters come through here too; building the tree changes where the pose is
        // stored but not its value.
        Transform* self = const_cast<Transform*>(this);
        self->RebuildTree();
        // A transform its father does not list (a broken link not yet repaired) gets a tree of its own.
        if (m_Tree == nullptr)
            self->RebuildTreeFrom(*self);
    }
    return *m_Tree;
}

// Needs m_Tree to be set already. For a root the stored -1 becomes 0xFFFFFFFF, which is kNoSlot.
uint32_t Transform::FatherSlot() const
{
    return static_cast<uint32_t>(m_Tree->m_ParentIndices[m_TreeIndex]);
}

void Transform::RecordPending(uint32_t flags)
{
    // Flags are added to those already waiting, so several silent writes end in one combined
    // change. A slot has eight bits, and higher flags would be cut off by the cast.
    m_Tree->m_PendingChanges[m_TreeIndex] =
        static_cast<uint8_t>(m_Tree->m_PendingChanges[m_TreeIndex] | flags);
}

Vector3f Transform::GetLocalPosition() const
{
    // Tree() has to run before m_TreeIndex is read, since a build assigns the index. The
    // serialized field is not used here because it can lag behind the tree.
    return Tree().m_LocalPoses[m_TreeIndex].position;
}

Quaternionf Transform::GetLocalRotation() const
{
    return Tree().m_LocalPoses[m_TreeIndex].rotation;
}

Vector3f Transform::GetLocalScale() const
{
    return Tree().m_LocalPoses[m_TreeIndex].scale;
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    // The comparison comes before the write because pose refers to the stored value itself. The
    // dispatch comes last, so receivers read the new position, and pose is not touched afterwards
    // since a receiver may cause the tree to be replaced.
    LocalPose& pose = Tree().m_LocalPoses[m_TreeIndex];
    m_Tree->MarkPosesChanged();
    bool changed = Differs(pose.position, position);
    pose.position = position;
    if (changed)
        DispatchChanges(kChangedPosition);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    LocalPose& pose = Tree().m_LocalPoses[m_TreeIndex];
    m_Tree->MarkPosesChanged();
    // The stored form is what gets compared. Otherwise setting the same rotation twice could
    // report a change the second time merely because the input was not normalized.
    Quaternionf stored = NormalizeStoredRotation(rotation);
    bool changed = Differs(pose.rotation, stored);
    pose.rotation = stored;
    if (changed)
        DispatchChanges(kChangedRotation);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    TransformTree& tree = Tree();
    LocalPose& pose = tree.m_LocalPoses[m_TreeIndex];
    tree.MarkPosesChanged();
    bool changed = Differs(pose.scale, scale);
    pose.scale = scale;
    if (changed)
    {
        // The slot's transform type depends on the scale, so it is brought up to date before
        // receivers ask for world values. A scale change is reported as a change of position and
        // rotation too.
        tree.UpdateTransformType(static_cast<int32_t>(m_TreeIndex));
        DispatchChanges(kChangedPositionRotationScale);
    }
}

void Transform::SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation,
                                              const Vector3f& scale)
{
    TransformTree& tree = Tree();
    LocalPose& pose = tree.m_LocalPoses[m_TreeIndex];
    tree.MarkPosesChanged();
    Quaternionf stored = NormalizeStoredRotation(rotation);
    // Both comparisons are made before any field is written, because pose refers to the stored
    // values.
    bool positionOrRotation = Differs(pose.position, position) || Differs(pose.rotation, stored);
    bool scaleChanged = Differs(pose.scale, scale);
    pose.position = position;
    pose.rotation = stored;
    pose.scale = scale;
    // A single dispatch covers the whole call. The flags for a changed scale already include
    // position and rotation, so the second branch is needed only when the scale stayed the same.
    if (scaleChanged)
    {
        tree.UpdateTransformType(static_cast<int32_t>(m_TreeIndex));
        DispatchChanges(kChangedPositionRotationScale);
    }
    else if (positionOrRotation)
        DispatchChanges(kChangedPositionRotation);
}

void Transform::SetLocalPositionWithoutNotification(const Vector3f& position)
{
    // Writes the position but only notes the change in the slot's pending flags. Listeners hear of
    // it when FlushPendingChanges, or another dispatch that covers this slot, collects them.
    LocalPose& pose = Tree().m_LocalPoses[m_TreeIndex];
    m_Tree->MarkPosesChanged();
    if (Differs(pose.position, position))
        RecordPending(kChangedPosition);
    pose.position = position;
}

void Transform::SetLocalRotationWithoutNotification(const Quaternionf& rotation)
{
    LocalPose& pose = Tree().m_LocalPoses[m_TreeIndex];
    m_Tree->MarkPosesChanged();
    Quaternionf stored = NormalizeStoredRotation(rotation);
    if (Differs(pose.rotation, stored))
        RecordPending(kChangedRotation);
    pose.rotation = stored;
}

void Transform::SetLocalScaleWithoutNotification(const Vector3f& scale)
{
    TransformTree& tree = Tree();
    LocalPose& pose = tree.m_LocalPoses[m_TreeIndex];
    tree.MarkPosesChanged();
    bool changed = Differs(pose.scale, scale);
    pose.scale = scale;
    if (changed)
    {
        tree.UpdateTransformType(static_cast<int32_t>(m_TreeIndex));
        RecordPending(kChangedScale);
    }
}

void Transform::FlushPendingChanges()
{
    // Sends what the silent local setters recorded in this subtree.
    TransformTree& tree = Tree();
    // The runs with pending flags are found first and dispatched afterwards, each through its own
    // transform, so that receivers that move transforms cannot derail the walk.
    uint32_t n = tree.m_SubtreeSizes[m_TreeIndex];
    ScratchList<Transform*, kStackEntries> heads(n);
    uint32_t count = 0;
    int32_t s = static_cast<int32_t>(m_TreeIndex);
    for (uint32_t passed = 0; passed < n && s != -1;)
    {
        // A dispatch from this slot covers its whole run, so pending flags further down need no
        // head of their own and the run is skipped. Example with six slots: the first has nothing
        // pending, passed becomes 1; the second is pending with a run of 3, so s moves on three
        // links and passed becomes 4.
        if (tree.m_PendingChanges[s] != 0)
        {
            heads[count++] = tree.m_Transforms[s];
            uint32_t run = tree.m_SubtreeSizes[s];
            for (uint32_t i = 0; i < run && s != -1; ++i)
                s = tree.m_NextIndices[s];
            passed += run;
        }
        else
        {
            s = tree.m_NextIndices[s];
            ++passed;
        }
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* head = heads[i];
        // Receivers of an earlier head's messages may have taken this transform out of its tree.
        if (head == nullptr || head->m_Tree == nullptr)
            continue;
        // Read again through the head's present tree and slot, because an earlier receiver may
        // have moved the transform or already caused its flags to be sent.
        uint32_t pending = head->m_Tree->m_PendingChanges[head->m_TreeIndex];
        if (pending != 0)
            head->m_Tree->DispatchChanges(static_cast<int32_t>(head->m_TreeIndex), pending);
    }
}

// ---------------------------------------------------------------------------------------------------
// World space

Vector3f Transform::GetPosition() const
{
    return Tree().GetWorldPosition(static_cast<int32_t>(m_TreeIndex));
}

Quaternionf Transform::GetRotation() const
{
    return Tree().GetWorldRotation(static_cast<int32_t>(m_TreeIndex));
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    Tree().GetWorldPositionAndRotation(static_cast<int32_t>(m_TreeIndex), position, rotation);
}

Vector3f Transform::GetWorldScale() const
{
    return Tree().GetWorldScale(static_cast<int32_t>(m_TreeIndex));
}

Matrix3x3f Transform::GetWorldScaleMatrix() const
{
    Matrix3x3f m;
    Tree().GetWorldScaleMatrix(static_cast<int32_t>(m_TreeIndex), m);
    return m;
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f m;
    GetLocalToWorldMatrix(m);
    return m;
}

void Transform::GetLocalToWorldMatrix(Matrix4x4f& out) const
{
    Tree().GetLocalToWorldMatrix(static_cast<int32_t>(m_TreeIndex), out);
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f m;
    Tree().GetWorldToLocalMatrix(static_cast<int32_t>(m_TreeIndex), m);
    return m;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Matrix4x4f m;
    Tree().GetLocalToWorldMatrixNoScale(static_cast<int32_t>(m_TreeIndex), m);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Matrix4x4f m;
    Tree().GetWorldToLocalMatrixNoScale(static_cast<int32_t>(m_TreeIndex), m);
    return m;
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    return Tree().TransformPointAt(static_cast<int32_t>(m_TreeIndex), point);
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    return Tree().InverseTransformPointAt(static_cast<int32_t>(m_TreeIndex), point);
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return Tree().TransformDirectionAt(static_cast<int32_t>(m_TreeIndex), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return Tree().InverseTransformDirectionAt(static_cast<int32_t>(m_TreeIndex), direction);
}

void Transform::CaptureChain(TransformChain& chain) const
{
    chain.Capture(Tree(), static_cast<int32_t>(m_TreeIndex));
}

void Transform::SetPosition(const Vector3f& position)
{
    // The tree turns the world position into a local one and answers whether a change has to be
    // reported; only then do messages go out.
    if (Tree().SetWorldPosition(static_cast<int32_t>(m_TreeIndex), position))
        DispatchChanges(kChangedPosition);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    if (Tree().SetWorldRotation(static_cast<int32_t>(m_TreeIndex), rotation))
        DispatchChanges(kChangedRotation);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    TransformTree& tree = Tree();
    bool changed = tree.SetWorldPosition(static_cast<int32_t>(m_TreeIndex), position);
    // Uses |= so that the rotation is written even when the position already reported a change.
    // One dispatch then covers both.
    changed |= tree.SetWorldRotation(static_cast<int32_t>(m_TreeIndex), rotation);
    if (changed)
        DispatchChanges(kChangedPositionRotation);
}

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position,
                                                          const Quaternionf& rotation)
{
    TransformTree& tree = Tree();
    // The answers of both writes are ignored, so no message goes out from here.
    tree.SetWorldPosition(static_cast<int32_t>(m_TreeIndex), position);
    tree.SetWorldRotation(static_cast<int32_t>(m_TreeIndex), rotation);
}

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    Tree().SetWorldPosition(static_cast<int32_t>(m_TreeIndex), position);
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    Tree().SetWorldRotation(static_cast<int32_t>(m_TreeIndex), rotation);
}

void Transform::RotateAround(const Vector3f& axis, float angle)
{
    Quaternionf r = AxisAngleRotationPolynomial(axis, angle);
    // Rotating by the identity changes nothing; going through the father would only add rounding.
    if (r == Quaternionf::identity)
        return;
    // Multiplying from the left applies r after the present world rotation, so the axis is taken
    // in world space. The position is not changed; the transform turns in place.
    SetRotation(r * GetRotation());
}

bool Transform::SetWorldPose(const Vector3f& position, const Quaternionf& rotation,
                             const Matrix3x3f& scaleMatrix)
{
    // Sends no messages itself. SetParent relies on this: it restores the pose first and reports
    // everything once afterwards.
    return Tree().SetWorldPose(static_cast<int32_t>(m_TreeIndex), position, rotation, scaleMatrix);
}

// ---------------------------------------------------------------------------------------------------
// Hierarchy

Transform& Transform::GetRoot()
{
    // Climbs the father references and not the tree, because RebuildTree needs the root while no
    // tree exists yet.
    Transform* t = this;
    while (t->m_Father.Get() != nullptr)
        t = t->m_Father.Get();
    return *t;
}

bool Transform::IsChildOf(const Transform& other) const
{
    // Starts at the transform itself, so a transform counts as a child of itself. SetParent
    // depends on that to refuse making a transform its own father.
    for (const Transform* t = this; t != nullptr; t = t->m_Father.Get())
        if (t == &other)
            return true;
    return false;
}

int32_t Transform::GetDepth() const
{
    int32_t depth = 0;
    for (const Transform* t = m_Father.Get(); t != nullptr; t = t->m_Father.Get())
        ++depth;
    return depth;
}

int32_t Transform::CountHierarchy() const
{
    // Counts the transform itself and skips null entries, just as the fill in RebuildTreeFrom
    // does. The two must agree, because this number sizes the new tree's arrays.
    int32_t count = 1;
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (const Transform* child = m_Children[i].Get())
            count += child->CountHierarchy();
    return count;
}

int32_t Transform::LastDescendantIndex() const
{
    // In pre-order the last slot of a subtree is reached by following the last child down. With A
    // holding B and C, and C holding D, the walk from A ends at D; a leaf answers its own slot. It
    // reads the child lists, so they must match the tree when it is called.
    const Transform* t = this;
    while (!t->m_Children.empty() && t->m_Children.back().Get() != nullptr)
        t = t->m_Children.back().Get();
    return static_cast<int32_t>(t->m_TreeIndex);
}

bool Transform::SetParent(Transform* newParent, SetParentOption option)
{
    // Returns true when the transform ends up under newParent, also when it was there already, and
    // false when a check refuses the move. Null makes it a root. The checks come before any
    // change, so a refusal leaves the links alone.
    Transform* oldFather = m_Father.Get();
    // 1. Nothing to do.
    if (newParent == oldFather)
        return true;
    // 2. Game objects being destroyed.
    if (IsBeingDestroyed(*this) || (newParent != nullptr && IsBeingDestroyed(*newParent)))
        return false;
    // 3. Activation in progress on either father.
    if (IsActivating(oldFather) || IsActivating(newParent))
    {
        TORVO_ERROR_OBJ("Cannot change GameObject hierarchy while activating or deactivating the parent.",
                        GetInstanceID());
        return false;
    }
    // 4. Cycles.
    if (newParent != nullptr && newParent->IsChildOf(*this))
        return false;

    // Both hierarchies need their trees from here on.
    Tree();
    if (newParent != nullptr)
        newParent->Tree();

    // The subtree hears that its parent is about to change.
    {
        MessageData data;
        SendToSubtree(kOnBeforeTransformParentChanged, data);
    }
    // A receiver may have changed the hierarchy meanwhile.
    oldFather = m_Father.Get();
    if (newParent == oldFather)
        return true;
    if (newParent != nullptr && newParent->IsChildOf(*this))
        return false;

    // 6, 7. Capture what is to be kept.
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldScale;
    if (option == kKeepWorldPose)
    {
        // Taken while the old links still stand, because world values are worked out through the
        // old father and cannot be recovered once the run has moved.
        GetPositionAndRotation(worldPosition, worldRotation);
        worldScale = GetWorldScaleMatrix();
    }
    bool isRect = GetClassID() == kClassRectTransformExact && s_RectHooks.capture != nullptr;
    RectTransformReparentState rectState;
    if (isRect)
        s_RectHooks.capture(*this, rectState);

    // 8. Leave the old father's child list.
    if (oldFather != nullptr)
        EraseChild(oldFather->m_Children, this);

    // 9. Room in the new tree, and the slot the run goes after.
    uint32_t n = m_Tree->m_SubtreeSizes[m_TreeIndex];
    int32_t after = -1;
    if (newParent != nullptr)
    {
        // Within one tree the run keeps its slots and needs no room. Growing a tree renumbers its
        // slots, so this has to come before a slot index of the new tree is read.
        if (oldFather == nullptr || oldFather->m_Tree != newParent->m_Tree)
            newParent->EnsureTreeCapacity(n);
        // Read after the transform has left the old list and before it enters the new one;
        // otherwise the walk could end inside the run being moved. Example: A holds B, B holds C,
        // and C moves to A. With C unlisted the walk from A ends at B, so C is linked behind B.
        after = newParent->LastDescendantIndex();
        newParent->m_Children.push_back(this);
    }

    // The new father.
    m_Father = newParent;
    StructureVersion::NoteChanged();

    // 11. Move the run.
    TransformTree* old = m_Tree;
    // The first and last slot of the run in the tree it is leaving; delta is its length as a
    // signed number, so it can be both added and subtracted.
    int32_t s = static_cast<int32_t>(m_TreeIndex);
    int32_t r = old->LastSlotOfRun(s);
    int32_t delta = static_cast<int32_t>(n);
    if (oldFather == nullptr)
    {
        // A root joins a tree.
        TransformTree* to = newParent->m_Tree;
        // A former root brings its whole tree, hence the copy from slot 0. The transforms are
        // bound to the new slots before the old tree is destroyed, so none is left pointing at it.
        TransformSlotRange range = TransformTree::CopySubtreeInto(*old, 0, *to);
        to->LinkRangeAfter(after, range.first, range.last);
        to->AddToSubtreeSizes(static_cast<int32_t>(newParent->m_TreeIndex), delta);
        to->BindTransforms(range.first);
        TransformTree::Destroy(old);
    }
    else if (newParent == nullptr)
    {
        // The transform becomes a root with a tree of its own.
        TransformTree* fresh = TransformTree::Create(n);
        // The copy comes first because it reads the slots that are unlinked and freed next.
        // Binding from slot 0 then marks the transform as a root.
        TransformTree::CopySubtreeToEmpty(*old, s, *fresh);
        old->UnlinkRange(s, r);
        old->FreeRange(s, r);
        old->AddToSubtreeSizes(static_cast<int32_t>(oldFather->m_TreeIndex), -delta);
        fresh->BindTransforms(0);
    }
    else if (oldFather->m_Tree == newParent->m_Tree)
    {
        // The run keeps its slots and poses; only links, sizes and the parent index change. For a
        // run of 3 moving between two children of a root with size 10, the root goes to 7 and back
        // to 10.
        old->UnlinkRange(s, r);
        old->AddToSubtreeSizes(static_cast<int32_t>(oldFather->m_TreeIndex), -delta);
        old->LinkRangeAfter(after, s, r);
        old->AddToSubtreeSizes(static_cast<int32_t>(newParent->m_TreeIndex), delta);
        old->BindTransforms(s);
    }
    else
    {
        TransformTree* to = newParent->m_Tree;
        // Copied before the old slots are freed, and bound only after the copied run is linked,
        // because BindTransforms follows the links.
        TransformSlotRange range = TransformTree::CopySubtreeInto(*old, s, *to);
        old->UnlinkRange(s, r);
        old->AddToSubtreeSizes(static_cast<int32_t>(oldFather->m_TreeIndex), -delta);
        old->FreeRange(s, r);
        to->LinkRangeAfter(after, range.first, range.last);
        to->AddToSubtreeSizes(static_cast<int32_t>(newParent->m_TreeIndex), delta);
        to->BindTransforms(range.first);
    }

    // 12. Keep the world pose through the new father.
    if (option == kKeepWorldPose)
    {
        // Works through the new father, so it has to wait until the run is bound. The rectangle is
        // restored after the world pose, so the layout has the last word on the position.
        SetWorldPose(worldPosition, worldRotation, worldScale);
        if (isRect && s_RectHooks.restore != nullptr)
            s_RectHooks.restore(*this, rectState);
    }

    // 13, 14.
    DispatchHierarchyChange(kChangedPositionRotationScale | kChangedParent);
    // The fathers hear of their changed child lists only after the moved subtree has been told,
    // when both lists and trees are already final for this move.
    if (oldFather != nullptr)
        SendToComponent(*oldFather, kOnTransformChildrenChanged);
    if (newParent != nullptr)
        SendToComponent(*newParent, kOnTransformChildrenChanged);

    // 15. Root lists.
    PlayerServices& player = GetPlayerServices();
    // Keeps the rule that scene root lists hold only transforms without a father: one that gained
    // a father leaves its list, one that lost it joins a list.
    if (oldFather == nullptr)
        player.RemoveRootTransform(*this);
    else if (newParent == nullptr)
    {
        // The owning scene is read from a root, so the old father is used when it is a listed root
        // itself and its topmost ancestor otherwise. The new root thereby stays in the scene it
        // came from.
        Transform* holder = oldFather->m_RootListNode.IsLinked() ? oldFather : &oldFather->GetRoot();
        Scene* scene = holder->m_OwningScene;
        if (scene == nullptr)
            scene = player.GetActiveScene();
        // The father is tested again because receivers of the messages above may have given the
        // transform a new one.
        if (m_Father.Get() == nullptr && scene != nullptr && !IsPersistent())
            player.AddRootTransform(scene, *this);
    }
    return true;
}

void Transform::DispatchHierarchyChange(uint32_t flags)
{
    DispatchChanges(flags);
    if (flags & kChangedParent)
    {
        // The new father can change whether the game object is active, so this is settled before
        // the subtree hears kOnTransformParentChanged.
        if (GameObject* gameObject = GetGameObjectPtr())
            gameObject->RefreshActivationAfterReparent();
        MessageData data;
        SendToSubtree(kOnTransformParentChanged, data);
    }
    else if ((flags & kChangedSiblingOrder) && m_Father.Get() != nullptr)
        SendToComponent(*m_Father.Get(), kOnTransformChildrenChanged);
}

void Transform::SetSiblingIndex(int32_t index, bool notify)
{
    // Moves the transform among its siblings; a root has no siblings here and is left alone. With
    // notify the father is told of the new order.
    Transform* father = m_Father.Get();
    if (father == nullptr)
        return;
    TransformComList& children = father->m_Children;
    int32_t c = static_cast<int32_t>(children.size());
    if (index >= 0 && index < c && children[index].Get() == this)
        return;
    // Clamps to the list. With four children, index 9 becomes 3, 2 stays 2, and -5 ends as 0.
    int32_t b = index < c - 1 ? index : c - 1;
    if (b < 0)
        b = 0;
    // The index counts positions after the removal, so it is the final one: moving A to 2 in A, B,
    // C, D gives B, C, D and then B, C, A, D.
    EraseChild(children, this);
    children.insert(children.begin() + b, DirectRef<Transform>(this));
    StructureVersion::NoteChanged();

    if (m_Tree != nullptr)
    {
        // In pre-order the run follows the last descendant of the sibling before it, or the
        // father's own slot when it comes first. Sizes and parent indices stay right, because the
        // father is the same.
        int32_t after =
            b > 0 ? children[b - 1].Get()->LastDescendantIndex() : static_cast<int32_t>(father->m_TreeIndex);
        int32_t s = static_cast<int32_t>(m_TreeIndex);
        int32_t last = LastDescendantIndex();
        m_Tree->UnlinkRange(s, last);
        m_Tree->LinkRangeAfter(after, s, last);
    }
    if (notify)
        DispatchHierarchyChange(kChangedSiblingOrder);
}

void Transform::RemoveFromParent(bool releaseSlots)
{
    // Takes the transform out of its father's list but leaves m_Father as it is. With releaseSlots
    // the slots are freed as well while m_Tree and m_TreeIndex stay, so the caller has to reset
    // all three, as AfterLoad does.
    Transform* father = m_Father.Get();
    if (father == nullptr)
        return;
    TransformComList& children = father->m_Children;
    // Trying the last entry first spares the search when children are removed from back to front.
    if (!children.empty() && children.back().Get() == this)
        children.pop_back();
    else
        EraseChild(children, this);
    StructureVersion::NoteChanged();

    if (releaseSlots && m_Tree != nullptr)
    {
        int32_t s = static_cast<int32_t>(m_TreeIndex);
        // The last slot and the size are read while the run is still linked and in use.
        int32_t last = m_Tree->LastSlotOfRun(s);
        int32_t n = static_cast<int32_t>(m_Tree->m_SubtreeSizes[s]);
        m_Tree->UnlinkRange(s, last);
        m_Tree->FreeRange(s, last);
        m_Tree->AddToSubtreeSizes(static_cast<int32_t>(father->m_TreeIndex), -n);
        SendToComponent(*father, kOnTransformChildrenChanged);
    }
}

Scene* Transform::GetScene() const
{
    // A listed root knows its scene directly. Other transforms take it from their topmost
    // ancestor, so a moved child needs no scene pointer of its own.
    if (m_RootListNode.IsLinked())
        return m_OwningScene;
    const Transform* t = this;
    while (t->m_Father.Get() != nullptr)
        t = t->m_Father.Get();
    return t->m_OwningScene;
}

int32_t Transform::GetTransformType() const
{
    return Tree().GetWorldTransformType(static_cast<int32_t>(m_TreeIndex));
}

std::string Transform::GetPathTo(const Transform* ancestor) const
{
    if (ancestor == this)
        return std::string();
    bool found = false;
    for (const Transform* t = m_Father.Get(); t != nullptr; t = t->m_Father.Get())
        if (t == ancestor)
            found = true;
    // A transform that is not above this one is treated like null, which gives the path from the
    // root. For Root/Arm/Hand, asking from Hand up to Root gives "Arm/Hand", and with null
    // "Root/Arm/Hand".
    if (!found)
        ancestor = nullptr;

    std::string path;
    for (const Transform* t = this; t != nullptr && t != ancestor; t = t->m_Father.Get())
    {
        std::string name = t->GetName();
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

// ---------------------------------------------------------------------------------------------------
// Lookups by name and path

namespace
{
// Lowers the count on each way out of Find, early returns included.
struct FindNestingGuard
{
    FindNestingGuard() { ++s_FindNesting; }
    ~FindNestingGuard() { --s_FindNesting; }
    FindNestingGuard(const FindNestingGuard&) = delete;
    FindNestingGuard& operator=(const FindNestingGuard&) = delete;
};

bool NameMatches(const char* name, const char* segment, size_t length)
{
    // The segment is not null-terminated, since it points into a longer path. Comparing lengths
    // first keeps "Arm" from matching a segment "Army".
    return std::strlen(name) == length && std::memcmp(name, segment, length) == 0;
}
} // namespace

Transform* Transform::Find(const char* path, bool activeOnly)
{
    FindNestingGuard guard;
    // Bounds the recursion, which goes one level deeper per path segment; a path that needs more
    // than 2000 nested calls finds nothing.
    if (s_FindNesting > 2000)
        return nullptr;
    if (path == nullptr || path[0] == '\0')
        return this;
    // Only a whole segment of two dots means the father; a name such as "..x" is looked up among
    // the children like others.
    if (path[0] == '.' && path[1] == '.' && (path[2] == '\0' || path[2] == '/'))
    {
        Transform* father = m_Father.Get();
        // At a root ".." answers null. Otherwise path + 3 skips "../", and if nothing follows, the
        // empty rest answers the father itself.
        if (path[2] == '\0' || father == nullptr)
            return father;
        return father->Find(path + 3, false);
    }
    if (path[0] == '/')
        return FindActiveTransformWithPath(path);

    const char* slash = std::strchr(path, '/');
    size_t length = slash != nullptr ? static_cast<size_t>(slash - path) : std::strlen(path);
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i].Get();
        if (child == nullptr)
            continue;
        // Applies to this level only, because the recursive calls pass false: below an active
        // child, inactive ones are found too.
        if (activeOnly)
        {
            GameObject* gameObject = child->GetGameObjectPtr();
            if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
                continue;
        }
        if (!NameMatches(child->GetName(), path, length))
            continue;
        if (slash == nullptr)
            return child;
        // A failed search goes on with the next sibling of the same name. If two children are
        // called "Arm" and only the second has a "Hand", "Arm/Hand" is still found.
        if (Transform* found = child->Find(slash + 1, false))
            return found;
    }
    return nullptr;
}

Transform* FindActiveTransformWithPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    // A leading slash restricts the start of the path to roots; without it any active game object
    // may be the start.
    bool absolute = path[0] == '/';
    if (absolute)
        ++path;
    if (path[0] == '\0')
        return nullptr;
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;

    // Tagged objects are searched before untagged ones, which decides between equal names. Both
    // lists are circular, with the head as an end marker that has no object.
    for (GameObjectListNode* head : {&lists->tagged, &lists->untagged})
    {
        for (GameObjectListNode* node = head->next; node != head; node = node->next)
        {
            GameObject* gameObject = node->owner;
            if (gameObject == nullptr)
                continue;
            const char* name = gameObject->GetName();
            size_t length = std::strlen(name);
            // The whole name must begin the path and end at a slash or the path's end. As the name
            // is compared in one piece, it may contain a slash: "A/B" matches the start of
            // "A/B/C". After a match, path[length] is within the string.
            if (std::strncmp(path, name, length) != 0 || (path[length] != '\0' && path[length] != '/'))
                continue;
            Transform* transform = static_cast<Transform*>(gameObject->GetTransformComponent());
            if (transform == nullptr || (absolute && transform->GetParent() != nullptr))
                continue;
            if (path[length] == '\0')
                return transform;
            // Steps over the slash and asks for active children at the next level. If the rest is
            // not found here, the search continues with the next game object.
            if (Transform* found = transform->Find(path + length + 1, true))
                return found;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Trees

namespace
{
// Releases a tree that a rebuild replaced. A transform that still names it (one that left the child
// lists without leaving the tree) keeps its pose in its serialized fields and builds a tree when next used.
void ReleaseReplacedTree(TransformTree* old, TransformTree* replacement)
{
    // Null when the root had no tree of its own before the rebuild.
    if (old == nullptr)
        return;
    uint32_t n = old->GetUsedCount();
    int32_t s = 0;
    for (uint32_t i = 0; i < n && s != -1; ++i)
    {
        Transform* t = old->m_Transforms[s];
        // Transforms taken into the replacement already point to it; those still naming the old
        // tree are detached, so none keeps a pointer to freed memory.
        if (t != nullptr && t->GetTree() == old && t->GetTree() != replacement)
            t->DetachFromTree();
        s = old->m_NextIndices[s];
    }
    TransformTree::Destroy(old);
}
} // namespace

void Transform::DetachFromTree()
{
    // The pose is saved first, because it is read through the pointer and index cleared below.
    SyncSerializedFromTree();
    m_Tree = nullptr;
    m_TreeIndex = kNoSlot;
}

void Transform::RebuildTree()
{
    RebuildTreeFrom(GetRoot());
}

void Transform::RebuildTreeFrom(Transform& root)
{
    // Only a root in slot 0 owns its tree. If root sits further down in another tree, that tree
    // still serves others and is not released here.
    TransformTree* old = root.m_TreeIndex == 0 ? root.m_Tree : nullptr;
    uint32_t n = static_cast<uint32_t>(root.CountHierarchy());
    TransformTree* tree = TransformTree::Create(n);
    // Takes slots 0 to n - 1 in order, so that the fill below can number them by simply counting.
    tree->ReserveLeading(n);

    // Pre-order fill with an explicit stack of (transform, parent slot).
    struct Pending
    {
        Transform* transform;
        int32_t parentSlot;
    };
    dynamic_array<Pending> stack(kMemDynamicArray);
    dynamic_array<TransformTree*> released(kMemDynamicArray);
    stack.push_back(Pending{&root, -1});
    int32_t k = 0;
    while (!stack.empty())
    {
        Pending item = stack.back();
        stack.pop_back();
        Transform* t = item.transform;
        // Slots are handed out in the order of popping, which is pre-order: a root with children A
        // and B, where A holds A1, gives root 0, A 1, A1 2, B 3.
        int32_t slot = k++;
        TransformTree* previousTree = t->m_Tree;
        uint32_t previousSlot = t->m_TreeIndex;
        t->m_Tree = tree;
        t->m_TreeIndex = static_cast<uint32_t>(slot);
        tree->m_ParentIndices[slot] = item.parentSlot;
        tree->MarkPosesChanged();
        tree->m_Transforms[slot] = t;
        tree->m_SubtreeSizes[slot] = 1;
        tree->m_PendingChanges[slot] = 0;
        if (previousTree != nullptr)
        {
            // The tree's pose is newer than the serialized fields, so it is carried over when
            // there is one. A transform without a tree falls back to its fields below.
            tree->m_LocalPoses[slot] = previousTree->m_LocalPoses[previousSlot];
            tree->m_TransformTypes[slot] = previousTree->m_TransformTypes[previousSlot];
            tree->SetListenerBit(slot, previousTree->GetListenerBit(static_cast<int32_t>(previousSlot)));
            // A tree whose owner is rebuilt into this one is released with the root's old tree.
            if (previousSlot == 0 && previousTree != old)
            {
                // Only noted here and released after the loop, because transforms further down
                // still copy their poses from it. The list holds a tree once, so it is not
                // destroyed twice.
                bool listed = false;
                for (size_t i = 0; i < released.size(); ++i)
                    listed |= released[i] == previousTree;
                if (!listed)
                    released.push_back(previousTree);
            }
        }
        else
        {
            tree->SetPose(slot, t->m_LocalPosition, t->m_LocalRotation, t->m_LocalScale);
            tree->SetListenerBit(slot, t->GameObjectListensForChanges());
        }
        // Pushed from last to first, so the first child is popped first and the slots follow the
        // sibling order.
        for (size_t i = t->m_Children.size(); i-- > 0;)
            if (Transform* child = t->m_Children[i].Get())
                stack.push_back(Pending{child, slot});
    }
    // Going backwards works because a father's slot is lower than its children's, so a size is
    // complete before it is added upward. With parents -1, 0, 1, 0 the sizes go from 1, 1, 1, 1 to
    // 4, 2, 1, 1.
    for (int32_t s = static_cast<int32_t>(n) - 1; s > 0; --s)
        tree->m_SubtreeSizes[tree->m_ParentIndices[s]] += tree->m_SubtreeSizes[s];

    ReleaseReplacedTree(old, tree);
    for (size_t i = 0; i < released.size(); ++i)
        ReleaseReplacedTree(released[i], tree);
}

void Transform::DestroyTree()
{
    // Writes the poses back into the serialized fields and leaves all transforms of the tree
    // without one; the next call of Tree() builds it again. The pointer is held locally because
    // the loop clears m_Tree.
    TransformTree* tree = m_Tree;
    if (tree == nullptr)
        return;
    uint32_t n = tree->GetUsedCount();
    int32_t s = 0;
    for (uint32_t i = 0; i < n && s != -1; ++i)
    {
        if (Transform* t = tree->m_Transforms[s])
        {
            const LocalPose& pose = tree->m_LocalPoses[s];
            t->m_LocalPosition = pose.position;
            t->m_LocalRotation = pose.rotation;
            t->m_LocalScale = pose.scale;
            t->m_Tree = nullptr;
            t->m_TreeIndex = kNoSlot;
        }
        s = tree->m_NextIndices[s];
    }
    TransformTree::Destroy(tree);
}

void Transform::SyncSerializedFromTree()
{
    // Without a tree the fields already hold the pose. Silent and notifying setters write only to
    // the tree, so code that reads the fields needs this first.
    if (m_Tree == nullptr)
        return;
    const LocalPose& pose = m_Tree->m_LocalPoses[m_TreeIndex];
    m_LocalPosition = pose.position;
    m_LocalRotation = pose.rotation;
    m_LocalScale = pose.scale;
}

void Transform::DispatchChanges(uint32_t flags)
{
    Tree().DispatchChanges(static_cast<int32_t>(m_TreeIndex), flags);
}

void Transform::SendToSubtree(const EngineMessage& message, MessageData& data)
{
    TransformTree& tree = Tree();
    // The game objects of the run are noted first, by instance ID: receivers may move or destroy
    // transforms of the run while the messages go out.
    uint32_t n = tree.m_SubtreeSizes[m_TreeIndex];
    ScratchList<int32_t, kStackEntries> targets(n);
    uint32_t count = 0;
    int32_t s = static_cast<int32_t>(m_TreeIndex);
    for (uint32_t i = 0; i < n && s != -1; ++i)
    {
        Transform* t = tree.m_Transforms[s];
        if (t != nullptr && t->GetGameObjectPtr() != nullptr)
            targets[count++] = t->GetGameObjectInstanceID();
        s = tree.m_NextIndices[s];
    }
    // Each ID is looked up again just before its message, so a game object destroyed by an earlier
    // receiver is skipped. All receivers share the same data object.
    for (uint32_t i = 0; i < count; ++i)
        if (GameObject* gameObject = dynamic_instanceID_cast<GameObject>(Object::IDToPointer(targets[i])))
            gameObject->SendMessage(message, data);
}

void Transform::EnsureTreeCapacity(uint32_t extra)
{
    TransformTree& tree = Tree();
    // Doubling keeps repeated additions from resizing each time. With 10 slots used, 3 extra and
    // room for 12, 13 is too many and the new capacity is 26.
    uint32_t used = tree.GetUsedCount();
    if (used + extra > tree.m_Capacity)
        ResizeTree(2 * (used + extra));
}

void Transform::ResizeTree(uint32_t capacity)
{
    TransformTree* old = &Tree();
    // Nothing to do for the same capacity, and a request too small for the slots in use is
    // ignored. Otherwise slots are renumbered, so indices read before the call are stale.
    if (capacity == old->m_Capacity || capacity < old->GetUsedCount())
        return;
    TransformTree* fresh = TransformTree::Create(capacity);
    TransformTree::CopySubtreeToEmpty(*old, 0, *fresh);
    // Binding comes before the old tree is destroyed, so the transforms already point to the new
    // one when it goes.
    fresh->BindTransforms(0);
    TransformTree::Destroy(old);
}
