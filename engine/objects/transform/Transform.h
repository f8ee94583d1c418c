#pragma once
// Transform: the component that places a game object. It holds its father and its children in sibling
// order; the local poses of a whole hierarchy live in one TransformTree owned by the hierarchy's root,
// and every world-space value is computed on demand along the parent chain. Components learn of
// changes only through "OnTransformChanged".
#include <cstdint>
#include <string>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/TransformTree.h"

class Matrix3x3f;
class Matrix4x4f;
class Scene;
struct EngineMessage;
struct MessageData;

// Links a root transform into the root list of its scene. The scene's list is circular through a head
// in the scene record, so a linked node always has both neighbours; both are null when not linked.
struct TransformRootListNode
{
    TransformRootListNode* prev = nullptr;
    TransformRootListNode* next = nullptr;
    Transform* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
};

// Argument of Transform::SetParent.
enum SetParentOption : int32_t
{
    kKeepWorldPose = 1, // world position, rotation and (as far as a scale can express it) scale stay
    kKeepLocalPose = 2, // the local values stay; the world pose follows the new father
};

// What a rect transform keeps across a reparent (its rectangle and world position). The rect transform
// module installs the two hooks; without them reparenting a rect transform keeps only the pose.
struct RectTransformReparentState
{
    float rect[4];
    Vector3f worldPosition;
};
struct RectTransformReparentHooks
{
    void (*capture)(Transform& transform, RectTransformReparentState& state) = nullptr;
    void (*restore)(Transform& transform, const RectTransformReparentState& state) = nullptr;
};
void SetRectTransformReparentHooks(const RectTransformReparentHooks& hooks);
const RectTransformReparentHooks& GetRectTransformReparentHooks();

class Transform : public Torvo::Component
{
    TORVO_DECLARE_CLASS(Transform, Torvo::Component, 4)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    typedef dynamic_array<DirectRef<Transform>> TransformComList;

    Transform(MemoryLabel label, CreationRegistration mode);
    ~Transform() override;

    // Object and component operations.
    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;
    void Reset() override;
    uint32_t GetWantedMessageFlags() const override;
    void WantedMessageFlagsChanged(uint32_t newUnion) override;

    // Local pose. A transform without a tree builds its hierarchy's tree first.
    Vector3f GetLocalPosition() const;
    Quaternionf GetLocalRotation() const;
    Vector3f GetLocalScale() const;
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation,
                                       const Vector3f& scale);
    // Store like the setters above and only record the change as pending; nothing is sent.
    void SetLocalPositionWithoutNotification(const Vector3f& position);
    void SetLocalRotationWithoutNotification(const Quaternionf& rotation);
    void SetLocalScaleWithoutNotification(const Vector3f& scale);
    // Dispatches what the pending flags of this transform and its descendants hold.
    void FlushPendingChanges();

    // World-space queries (no side effects besides building a missing tree).
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    Vector3f GetWorldScale() const;
    Matrix3x3f GetWorldScaleMatrix() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    void GetLocalToWorldMatrix(Matrix4x4f& out) const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    // Copies this transform's chain of poses, for several of the queries above from one walk.
    void CaptureChain(TransformChain& chain) const;

    // World-space setters.
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    // Neither dispatch nor record pending flags: listeners never learn of these writes.
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    // Rotates by angle (radians) about a world axis.
    void RotateAround(const Vector3f& axis, float angle);
    // Stores the local values that give this world pose; answers whether any changed. No dispatch.
    bool SetWorldPose(const Vector3f& position, const Quaternionf& rotation, const Matrix3x3f& scaleMatrix);

    // Hierarchy.
    Transform* GetParent() const { return m_Father.Get(); }
    int32_t GetChildCount() const { return static_cast<int32_t>(m_Children.size()); }
    // Callers keep 0 <= index < GetChildCount().
    Transform& GetChild(int32_t index) const { return *m_Children[index].Get(); }
    bool SetParent(Transform* newParent, SetParentOption option = kKeepWorldPose);
    void SetSiblingIndex(int32_t index, bool notify = true);
    void SetAsFirstSibling() { SetSiblingIndex(0, true); }
    void SetAsLastSibling() { SetSiblingIndex(0x7FFFFFFF, true); }
    Transform& GetRoot();
    // True when other is this transform or one of its ancestors.
    bool IsChildOf(const Transform& other) const;
    int32_t GetDepth() const;
    // 1 + the counts of all children, through the child lists.
    int32_t CountHierarchy() const;
    // A relative path of child names ("a/b", "..", "../x"); a leading "/" searches the active objects.
    Transform* Find(const char* path, bool activeOnly = false);
    // Names of this transform and its ancestors up to (excluding) ancestor, outermost first, "/"-joined.
    std::string GetPathTo(const Transform* ancestor) const;
    // Used when a hierarchy is destroyed: leaves the father's child list; with releaseSlots the run also
    // leaves the father's tree. m_Father stays as it is.
    void RemoveFromParent(bool releaseSlots);
    Scene* GetScene() const;
    int32_t GetTransformType() const;

    // Trees.
    void RebuildTree();
    void DestroyTree();
    void SyncSerializedFromTree();
    // Copies the slot's pose into the serialized fields and forgets the tree (which is not released).
    void DetachFromTree();
    void DispatchChanges(uint32_t flags);
    void DispatchHierarchyChange(uint32_t flags);
    void SendToSubtree(const EngineMessage& message, MessageData& data);
    void EnsureTreeCapacity(uint32_t extra);
    void ResizeTree(uint32_t capacity);
    int32_t LastDescendantIndex() const;
    TransformTree* GetTree() const { return m_Tree; }
    uint32_t GetTreeIndex() const { return m_TreeIndex; }
    void GetTreeAndIndex(TransformTree*& tree, uint32_t& index) const
    {
        tree = m_Tree;
        index = m_TreeIndex;
    }

    // The serialized copies of the local pose (authoritative only while there is no tree).
    const Vector3f& GetSerializedLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetSerializedLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetSerializedLocalScale() const { return m_LocalScale; }
    void SetSerializedLocalPose(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
    {
        m_LocalPosition = position;
        m_LocalRotation = rotation;
        m_LocalScale = scale;
    }

    // Scene root lists (the player's scene code links and unlinks the node).
    TransformRootListNode& GetRootListNode() { return m_RootListNode; }
    const TransformRootListNode& GetRootListNode() const { return m_RootListNode; }
    Scene* GetOwningScene() const { return m_OwningScene; }
    void SetOwningScene(Scene* scene) { m_OwningScene = scene; }

    // Direct access to the links for load-time repairs and merges, which rebuild the tree afterwards.
    TransformComList& GetChildrenInternal() { return m_Children; }
    const TransformComList& GetChildrenInternal() const { return m_Children; }
    void SetParentInternal(Transform* father) { m_Father = father; }

    // Repairs read state: non-finite pose values, the rotation's length and the child links.
    void CheckConsistency() override;

    // The game object handles "OnTransformChanged" (the listener bit of a fresh slot).
    bool GameObjectListensForChanges() const;

private:
    friend struct TransformTree;

    TransformTree& Tree() const;
    // Builds a new tree for top and everything below it (top takes slot 0).
    void RebuildTreeFrom(Transform& top);
    uint32_t FatherSlot() const;
    void RecordPending(uint32_t flags);

    TransformTree* m_Tree;
    uint32_t m_TreeIndex;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    TransformComList m_Children;
    DirectRef<Transform> m_Father;
    TransformRootListNode m_RootListNode;
    Scene* m_OwningScene;
};

// The transform found by an absolute or relative path from the active game objects; the native side
// of finding a game object by path.
Transform* FindActiveTransformWithPath(const char* path);

// Hands the transform class's callbacks to the class registry (class-info registration only).
void RegisterTransformClassCallbacks();
