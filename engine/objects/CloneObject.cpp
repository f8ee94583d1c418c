/*
 * Builds clones in separate passes that share one table of source and clone instance IDs.
 * CloneObjectImpl first creates the empty clones under the registry lock, then sorts the table,
 * copies serialized state and redirects references, so a reference can point to a clone created
 * later in the pass. The public entry points then name the clone and set its pose, and CloneAwake
 * runs after that, so awake code sees the final name and place. When a parent is given, it is told
 * of its new child last.
 */
#include "engine/objects/CloneObject.h"

#include <algorithm>
#include <string>

#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RunFailure.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/AwakeFromLoadQueue.h"
#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/Object.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/objects/StructureVersion.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformTree.h"
#include "engine/serialize/CachedReader.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/PPtrRemapper.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"

namespace
{
// With 8-byte pointers both arrays take the same stack space: 248 * 8 = 1984 bytes of transform
// pointers and 496 * 4 = 1984 bytes of slot numbers.
constexpr int32_t kStackTransformSlots = 248;
constexpr int32_t kStackMapSlots = 496;

// An array on the stack up to kInline entries, else in temporary memory.
template <typename T, int32_t kInline> class TempArray
{
public:
    // Entries start uninitialised in both cases, so a slot must be written before it is read.
    explicit TempArray(int32_t n) : m_Heap(kMemTempAlloc)
    {
        if (n <= kInline)
            m_Data = m_Inline;
        else
        {
            m_Heap.resize_uninitialized(static_cast<size_t>(n));
            m_Data = m_Heap.data();
        }
    }
    // Not copyable: m_Data may point into the object's own m_Inline, and a copied pointer would
    // still refer to the first object's storage.
    TempArray(const TempArray&) = delete;
    TempArray& operator=(const TempArray&) = delete;
    T& operator[](int32_t i) { return m_Data[i]; }
    T* data() { return m_Data; }

private:
    T m_Inline[kInline];
    dynamic_array<T> m_Heap;
    T* m_Data;
};

// Copies the tree slots of the subtree in one block, then walks them to create a game object and
// its components for each slot. The caller must hold the registry lock, because the objects are
// created with kRegisterUnderLock. Serialized component state is not filled in here; the pairs
// added to the table let CopyStateAndRemap do that.
void CopyTransformSubtree(Transform& source, Transform* parent, TempRemapTable& table)
{
    if (source.GetTree() == nullptr)
        source.RebuildTree();
    // The count includes the transform itself, so a leaf gives n = 1 and, in a new tree, the range
    // 0 to 0.
    const uint32_t n = source.GetTree()->m_SubtreeSizes[source.GetTreeIndex()];

    TransformTree* destination = nullptr;
    TransformSlotRange range{0, static_cast<int32_t>(n) - 1};
    if (parent != nullptr)
    {
        if (parent->GetTree() == nullptr)
            parent->RebuildTree();
        // Growing may move the parent's block, which can be the source's block too.
        parent->EnsureTreeCapacity(n);
        // Read only after the capacity call, since a pointer taken earlier could refer to the
        // block from before the move. The source tree is fetched again below for the same reason.
        destination = parent->GetTree();
        range = TransformTree::CopySubtreeInto(*source.GetTree(), static_cast<int32_t>(source.GetTreeIndex()),
                                               *destination);
    }
    else
    {
        destination = TransformTree::Create(n);
        TransformTree::CopySubtreeToEmpty(*source.GetTree(), static_cast<int32_t>(source.GetTreeIndex()),
                                          *destination);
    }
    TransformTree& sourceTree = *source.GetTree();

    // The two arrays are indexed by different trees: sources by destination slot, map by source
    // slot. Each is therefore sized by the capacity of its own tree, not by n, as slots of a
    // subtree can lie anywhere in the block.
    TempArray<Transform*, kStackTransformSlots> sources(static_cast<int32_t>(destination->m_Capacity));
    TempArray<int32_t, kStackMapSlots> map(static_cast<int32_t>(sourceTree.m_Capacity));

    // The range is inclusive, so the end test comes after the body; the link that leaves the last
    // slot is never followed.
    for (int32_t slot = range.first;; slot = destination->m_NextIndices[slot])
    {
        // The block copy leaves the source's transform pointer in the destination slot. It has to
        // be saved in sources before the slot is overwritten with the clone at the end of this
        // pass.
        Transform* original = destination->m_Transforms[slot];
        sources[slot] = original;
        map[static_cast<int32_t>(original->GetTreeIndex())] = slot;
        GameObject* sourceObject = original->GetGameObjectPtr();

        GameObject* clone = static_cast<GameObject*>(
            Object::CreateByClassId(kClassGameObject, 0, kMemBaseObject, kRegisterUnderLock));
        table.push_back(std::make_pair(sourceObject->GetInstanceID(), clone->GetInstanceID()));
        GameObject::CopyValuesForClone(*sourceObject, *clone);
        GameObject::Container& entries = clone->GetComponentContainerInternal();
        StructureVersion::NoteChanged();
        Transform* cloneTransform = nullptr;
        for (int32_t i = 0; i < sourceObject->GetComponentCount(); ++i)
        {
            Torvo::Component* component = sourceObject->GetComponentPtrAtIndex(i);
            Torvo::Component* copy = static_cast<Torvo::Component*>(CloneSingleObject(*component));
            // The entry is added even for a null copy, which keeps the component indices of the
            // clone equal to those of the source.
            entries.push_back(GameObject::ComponentPair{sourceObject->GetComponentClassIDAtIndex(i), copy});
            if (copy == nullptr)
                continue;
            // The owner is set by hand because Component::Transfer leaves m_GameObject out when
            // live objects are copied.
            copy->SetGameObjectInternal(clone);
            table.push_back(std::make_pair(component->GetInstanceID(), copy->GetInstanceID()));
            if (component == original)
                cloneTransform = static_cast<Transform*>(copy);
        }
        destination->m_Transforms[slot] = cloneTransform;
        if (slot == range.last)
            break;
    }

    // Parent slots: each copy's parent is the copy of its source's parent; the root's is the parent's slot.
    for (int32_t slot = range.first;; slot = destination->m_NextIndices[slot])
    {
        // A second pass, so that map is complete whatever the slot order. Example: source slots 5
        // (root) and 6 (its child) were copied to 10 and 11. For slot 11 the source slot is 6, its
        // parent is 5, and map[5] gives 10.
        const int32_t sourceSlot = static_cast<int32_t>(sources[slot]->GetTreeIndex());
        if (slot == range.first)
            destination->m_ParentIndices[slot] =
                parent != nullptr ? static_cast<int32_t>(parent->GetTreeIndex()) : -1;
        else
            destination->m_ParentIndices[slot] = map[sourceTree.m_ParentIndices[sourceSlot]];
        if (slot == range.last)
            break;
    }

    destination->RebuildTransformLinks(sources.data(), map.data(), range.first);

    if (parent != nullptr)
    {
        Transform* rootClone = destination->m_Transforms[range.first];
        // Finds the last slot of the parent's subtree in depth-first order by following the last
        // child downwards. If the parent in slot 2 has children in 3 and 4, and 4 has a child in
        // 7, the result is 7; without children it is 2. This must run before the clone is added as
        // a child, or the walk would end inside the clone itself.
        int32_t after = static_cast<int32_t>(parent->GetTreeIndex());
        for (const Transform* t = parent; t->GetChildCount() > 0;)
        {
            t = &t->GetChild(t->GetChildCount() - 1);
            after = static_cast<int32_t>(t->GetTreeIndex());
        }
        parent->GetChildrenInternal().push_back(rootClone);
        StructureVersion::NoteChanged();
        destination->LinkRangeAfter(after, range.first, range.last);
        destination->AddToSubtreeSizes(static_cast<int32_t>(parent->GetTreeIndex()), static_cast<int32_t>(n));
    }
}

// Writes each source to memory and reads the bytes back into its clone, then redirects the
// references the clone now holds. The table must be complete and sorted, as every redirected
// reference is looked up in it by binary search.
void CopyStateAndRemap(TempRemapTable& table)
{
    RemapFunctorTempRemapTable functor(table);
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    for (const std::pair<int32_t, int32_t>& pair : table)
    {
        Object* source = Object::IDToPointer(pair.first);
        Object* clone = Object::IDToPointer(pair.second);
        if (source == nullptr || clone == nullptr)
            continue;
        const int32_t classID = source->GetClassID();
        // These two already have their values from CopyValuesForClone and the tree copy. The test
        // is for the exact class, so a RectTransform (224) still goes through the stream.
        if (classID == kClassGameObject || classID == kClassTransform)
            continue;

        // One writer serves all pairs; without the reset the previous object's bytes would remain
        // in front of this one's.
        writer.Reset();
        StreamedBinaryWriter write(TransferCopyLiveObject);
        CachedWriter& out = write.GetCachedWriter();
        out.BeginWriting(&writer);
        source->TransferStreamWrite(write);
        // Taken while the writer is still open; the reader needs it because the cache blocks have
        // a fixed size and the last one is usually only partly filled.
        const size_t length = out.GetPosition();
        out.EndWriting();

        MemoryCacherReadBlocks blocks(writer.GetBlocks(), length, kMemoryCacheBlockSize);
        StreamedBinaryReader read(
            static_cast<TransferInstructionFlags>(TransferCloneRead | TransferCopyLiveObject),
            clone->GetMemoryLabel());
        CachedReader& in = read.GetCachedReader();
        in.BeginReading(&blocks, 0, length);
        clone->TransferStreamRead(read);
        in.EndReading();

        PPtrRemapper remapper(TransferCopyLiveObject, true, &functor);
        clone->TransferRemapPPtrs(remapper);
    }
}

// Needs the table sorted by source ID and returns 0 for an ID that was not cloned. With pairs for
// 10 and 30, looking up 20 stops at 30, which does not match, so the answer is 0.
int32_t FindClone(const TempRemapTable& table, int32_t sourceID)
{
    auto it = std::lower_bound(table.begin(), table.end(), sourceID,
                               [](const std::pair<int32_t, int32_t>& p, int32_t id) { return p.first < id; });
    return it != table.end() && it->first == sourceID ? it->second : 0;
}

// Adds to whatever name is there, so cloning "Cube(Clone)" gives "Cube(Clone)(Clone)". For a
// component the name read and set is that of its game object.
void NameClone(Object& clone)
{
    std::string name = clone.GetName();
    name += "(Clone)";
    clone.SetName(name.c_str());
}

// Null for an object that is neither a game object nor a component, and for a component without a
// game object. CloneObjectImpl clones those alone.
Transform* TransformOf(Object& object)
{
    if (object.IsDerivedFromClass(kClassGameObject))
        return static_cast<GameObject&>(object).GetTransform();
    if (object.IsDerivedFromClass(kClassComponent))
        if (GameObject* gameObject = static_cast<Torvo::Component&>(object).GetGameObjectPtr())
            return gameObject->GetTransform();
    return nullptr;
}

void TellParent(Transform& parent)
{
    MessageData data;
    parent.SendMessage(kOnTransformChildrenChanged, data);
}
} // namespace

// References to objects outside the cloned set keep their ID, so a clone shares such objects with
// its source.
int32_t RemapFunctorTempRemapTable::GenerateInstanceID(int32_t instanceID, TransferMetaFlags)
{
    const int32_t clone = FindClone(m_Table, instanceID);
    return clone != 0 ? clone : instanceID;
}

// Creates an object of the same class without its state, which CopyStateAndRemap adds later. The
// caller must hold the registry lock.
Object* CloneSingleObject(Object& source)
{
    Object* clone = Object::CreateByClassId(source.GetClassID(), 0, kMemBaseObject, kRegisterUnderLock);
    if (clone == nullptr)
        return nullptr;
    // A script component gets its source's script before any state is copied: by the script asset
    // when it resolves, else by the script class.
    if (source.IsDerivedFromClass(kClassMonoBehaviour) &&
        !GetScriptingBridge().CopyBehaviourScript(clone, source))
        if (ScriptingClassPtr script = GetScriptingBridge().GetBehaviourScriptClass(&source))
            GetComponentScriptHooks().AssignScript(clone, script);
    return clone;
}

// What makes a hierarchy uncopyable, or "": a transform of it without a game object, or a game object with
// an entry that holds no component. Only damaged data read from disk leaves such a hierarchy behind.
std::string BrokenSubtree(Transform& root)
{
    if (root.GetTree() == nullptr)
        root.RebuildTree();
    const TransformTree& tree = *root.GetTree();
    int32_t slot = static_cast<int32_t>(root.GetTreeIndex());
    const uint32_t n = tree.m_SubtreeSizes[slot];
    for (uint32_t k = 0; k < n; ++k, slot = tree.m_NextIndices[slot])
    {
        const Transform* transform = tree.m_Transforms[slot];
        // CopyTransformSubtree uses the game object and its components without testing them, so
        // this check has to pass first.
        const GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
            return Format("a transform (instance ID %d) of it has no game object",
                          transform != nullptr ? transform->GetInstanceID() : 0);
        for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
            if (gameObject->GetComponentPtrAtIndex(i) == nullptr)
                return Format("its game object '%s' lists a component that did not load", gameObject->GetName());
    }
    return std::string();
}

// Returns the counterpart of the object passed in: for a component, the cloned component and not
// its game object. The parent is used only when the source has a transform. The clones are not
// awake yet; the caller must pass the table to CloneAwake.
Object* CloneObjectImpl(Object& source, Transform* parent, TempRemapTable& table)
{
    table.reserve(64);
    {
        // The lock covers the check and the creation of all clones, and is released before any
        // state is streamed.
        ObjectRegistryScopedLock lock;
        Transform* transform = nullptr;
        if (source.IsDerivedFromClass(kClassGameObject) || source.IsDerivedFromClass(kClassComponent))
            transform = TransformOf(source);
        if (transform != nullptr)
            if (const std::string broken = BrokenSubtree(*transform); !broken.empty())
            {
                // Refused, not copied half: the data it came from is damaged, and so is the run.
                TORVO_ERROR(Format("'%s' cannot be cloned: %s", transform->GetName(), broken.c_str()).c_str());
                NoteRunFailure(Format("'%s' could not be cloned (%s)", transform->GetName(), broken.c_str()));
                return nullptr;
            }
        if (transform != nullptr)
            CopyTransformSubtree(*transform, parent, table);
        else if (Object* clone = CloneSingleObject(source))
            table.push_back(std::make_pair(source.GetInstanceID(), clone->GetInstanceID()));
    }
    // The pairs were added in hierarchy order; FindClone needs them ordered by source ID.
    std::sort(table.begin(), table.end(),
              [](const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b)
              { return a.first < b.first; });
    CopyStateAndRemap(table);
    return Object::IDToPointer(FindClone(table, source.GetInstanceID()));
}

// Must follow naming and posing. Clones that no longer resolve from their ID are skipped, and an
// empty table, as left by a refused clone, queues nothing.
void CloneAwake(TempRemapTable& table)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Reserve(table.size());
    for (const std::pair<int32_t, int32_t>& pair : table)
        if (Object* clone = Object::IDToPointer(pair.second))
        {
            clone->SetHideFlags(0);
            queue.Add(*clone);
        }
    queue.AwakeAll(kInstantiateOrCreateFromCodeAwakeFromLoad, false);
    queue.Clear();
}

Object* CloneObject(Object& source)
{
    TempRemapTable table(kMemTempAlloc);
    Object* clone = CloneObjectImpl(source, nullptr, table);
    if (clone != nullptr)
        NameClone(*clone);
    CloneAwake(table);
    return clone;
}

// Without keepWorldPose the copied transform values are left as they are under the new parent.
// With it, the source's world pose is applied to the clone before anything awakes.
Object* CloneObjectWithParent(Object& source, Transform& parent, bool keepWorldPose)
{
    TempRemapTable table(kMemTempAlloc);
    Object* clone = CloneObjectImpl(source, &parent, table);
    if (clone != nullptr)
    {
        NameClone(*clone);
        Transform* sourceTransform = TransformOf(source);
        Transform* cloneTransform = TransformOf(*clone);
        if (keepWorldPose && sourceTransform != nullptr && cloneTransform != nullptr)
        {
            // A rect transform keeps its source's rectangle and world position through its layout
            // fields, as a reparent with the world pose kept does.
            const RectTransformReparentHooks& rectHooks = GetRectTransformReparentHooks();
            const bool isRect = cloneTransform->GetClassID() == kClassRectTransform &&
                                rectHooks.capture != nullptr && rectHooks.restore != nullptr;
            RectTransformReparentState rectState;
            // Captured from the source but restored to the clone after SetWorldPose, so the layout
            // fields have the last word on a rect transform.
            if (isRect)
                rectHooks.capture(*sourceTransform, rectState);
            Vector3f position;
            Quaternionf rotation;
            sourceTransform->GetPositionAndRotation(position, rotation);
            cloneTransform->SetWorldPose(position, rotation, sourceTransform->GetWorldScaleMatrix());
            if (isRect)
                rectHooks.restore(*cloneTransform, rectState);
        }
    }
    CloneAwake(table);
    // Sent after CloneAwake, so receivers find the new child already awake.
    TellParent(parent);
    return clone;
}

// Sets position and rotation on the clone's transform before it awakes; the scale stays as copied.
// The caller keeps the table and must call CloneAwake, also after a null result.
Object* InstantiateObjectImpl(Object& source, Transform* parent, const Vector3f& position,
                              const Quaternionf& rotation, TempRemapTable& table)
{
    Object* clone = CloneObjectImpl(source, parent, table);
    if (clone == nullptr)
        return nullptr;
    NameClone(*clone);
    if (Transform* transform = TransformOf(*clone))
    {
        // A rect transform is loaded first, so the position and rotation below are applied on top
        // of what its AfterLoad does.
        if (transform->GetClassID() == kClassRectTransform)
            transform->AfterLoad(kDefaultAwakeFromLoad);
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    return clone;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable table(kMemTempAlloc);
    Object* clone = InstantiateObjectImpl(source, nullptr, position, rotation, table);
    CloneAwake(table);
    return clone;
}

Object* InstantiateObjectWithParent(Object& source, Transform& parent, const Vector3f& position,
                                    const Quaternionf& rotation)
{
    TempRemapTable table(kMemTempAlloc);
    Object* clone = InstantiateObjectImpl(source, &parent, position, rotation, table);
    CloneAwake(table);
    TellParent(parent);
    return clone;
}
