#pragma once
// TransformTree: the packed pose block of one transform hierarchy. One slot per transform, the slots
// chained in depth-first pre-order so that a transform and all of its descendants form one run of the
// chain. The block is one allocation; its per-slot arrays are laid out in it in field order.
#include <atomic>
#include <cstdint>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;
class Transform;

// Scale classification of a slot's own local scale; combined along the father chain for the world type.
enum TransformType : int32_t
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4,
};

// Change flags: recorded per slot (the low five bits) and sent as the argument of "OnTransformChanged".
enum TransformChange : uint32_t
{
    kChangedPosition = 0x01,
    kChangedRotation = 0x02,
    kChangedScale = 0x08,
    kChangedByAncestor = 0x10,
    kChangedParent = 0x40,
    kChangedInternally = 0x80,
    kChangedSiblingOrder = 0x100,

    kPendingChangeMask = 0x1F,
    kChangedPositionRotation = kChangedPosition | kChangedRotation,
    kChangedPositionRotationScale = kChangedPosition | kChangedRotation | kChangedScale,
};

// A slot's local pose. The fourth lanes of position and scale are 0 so that the three vectors load as
// four-lane registers.
struct alignas(16) LocalPose
{
    Vector3f position;
    float positionPad;
    Quaternionf rotation;
    Vector3f scale;
    float scalePad;
};
static_assert(sizeof(LocalPose) == 48, "LocalPose is three four-lane vectors");

// One listener found by a dispatch: the transform and the flags its game object is told.
struct TransformChangeEntry
{
    Transform* transform;
    uint32_t flags;
};

// A range of chained slots, first ... last.
struct TransformSlotRange
{
    int32_t first;
    int32_t last;
};

struct TransformTree
{
    uint32_t m_Capacity;
    int32_t m_FirstFree;
    LocalPose* m_LocalPoses;
    int32_t* m_ParentIndices;
    uint32_t* m_SubtreeSizes;
    uint32_t* m_ListenerBits;
    Transform** m_Transforms;
    uint8_t* m_PendingChanges;
    int32_t* m_TransformTypes;
    int32_t* m_NextIndices;
    int32_t* m_PrevIndices;
    // A number no other tree of the process gets, and a count bumped by every write of a pose, a rect
    // transform's rect, a parent link or the chain: caches of world-space values (a rect's world
    // corners) hold while both match.
    uint64_t m_Serial;
    uint64_t m_PoseVersion;

    // Relaxed atomic steps (plain loads and stores on this machine): writers on other threads race no
    // reader; two writers racing still leave a number the readers' copies do not hold.
    void MarkPosesChanged()
    {
        std::atomic_ref<uint64_t> version(m_PoseVersion);
        version.store(version.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    uint64_t PoseVersion() const
    {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(m_PoseVersion)).load(std::memory_order_relaxed);
    }

    // A block of n slots (n >= 1), all free, chained 0 -> 1 -> ... -> n-1.
    static TransformTree* Create(uint32_t n);
    // Releases the block; null is allowed.
    static void Destroy(TransformTree* tree);

    // Takes slots 0 to n-1 out of the free chain of a fresh block; they stay chained 0 -> ... -> n-1.
    void ReserveLeading(uint32_t n);

    // Copies the run of slot in `from` into slots 0, 1, 2, ... of the fresh block `to` (taking them out of
    // its free chain). Pose, type, subtree size, transform and listener bit are copied; pending flags 0.
    static void CopySubtreeToEmpty(const TransformTree& from, int32_t slot, TransformTree& to);
    // Copies the run of slot into free slots of `to`, taken one by one from its free chain; the copies
    // stay chained in depth-first order. Answers the first and last slot used. `to` must have room.
    static TransformSlotRange CopySubtreeInto(const TransformTree& from, int32_t slot, TransformTree& to);

    // Inserts the chained range first ... last into the depth-first chain directly after slot `after`.
    void LinkRangeAfter(int32_t after, int32_t first, int32_t last);
    // Removes first ... last from the depth-first chain; the range keeps its inner links, its ends get -1.
    void UnlinkRange(int32_t first, int32_t last);
    // Pushes an unlinked range onto the front of the free chain.
    void FreeRange(int32_t first, int32_t last);
    // Adds delta to the subtree size of slot and of every ancestor up to slot 0; nothing for slot -1.
    void AddToSubtreeSizes(int32_t slot, int32_t delta);

    // Writes a slot's pose and recomputes its transform type.
    void SetPose(int32_t slot, const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // Recomputes the transform type of a slot from its local scale.
    void UpdateTransformType(int32_t slot);

    // Binds every transform of the run of first to this block: m_Tree, m_TreeIndex, and the slot's
    // parent index from the transform's father (-1 for the first slot when first is 0).
    void BindTransforms(int32_t first);
    // For cloning: the slots of the run of first hold clone transforms, sources[slot] the transform each
    // was copied from and map[source slot] the slot of its copy. In depth-first order each clone is bound to
    // this block, gets its father from its slot's parent index (none for -1; for the first slot the
    // index the caller left, -1 after a copy) and its children from those of its source.
    void RebuildTransformLinks(Transform* const* sources, const int32_t* map, int32_t first);

    // Propagation and collection (steps 1 to 3 of a dispatch): records flags on slot, propagates to the
    // descendants, collects the listeners of the run with their flags into out (room for the subtree size
    // of slot) and clears the pending flags of the run. Answers the number of entries.
    uint32_t CollectChanges(int32_t slot, uint32_t flags, TransformChangeEntry* out);
    // A full dispatch: CollectChanges, then "OnTransformChanged" to each listener's game object.
    void DispatchChanges(int32_t slot, uint32_t flags);

    // When no transform of slot's run has a listener, clears the run's pending flags (all a dispatch would
    // leave behind: nobody is told) and answers true; else changes nothing and answers false.
    bool ClearPendingIfUnheard(int32_t slot)
    {
        const uint32_t n = m_SubtreeSizes[slot];
        int32_t s = slot;
        for (uint32_t i = 0; i < n && s != -1; ++i, s = m_NextIndices[s])
            if (GetListenerBit(s))
                return false;
        s = slot;
        for (uint32_t i = 0; i < n && s != -1; ++i, s = m_NextIndices[s])
            m_PendingChanges[s] = 0;
        return true;
    }

    bool GetListenerBit(int32_t slot) const { return (m_ListenerBits[slot >> 5] >> (slot & 31)) & 1u; }
    void SetListenerBit(int32_t slot, bool on)
    {
        uint32_t mask = 1u << (slot & 31);
        if (on)
            m_ListenerBits[slot >> 5] |= mask;
        else
            m_ListenerBits[slot >> 5] &= ~mask;
    }

    // The number of used slots (the subtree size of slot 0).
    uint32_t GetUsedCount() const { return m_SubtreeSizes[0]; }
    // The slot of the last transform of the run of slot (the run's end in the chain).
    int32_t LastSlotOfRun(int32_t slot) const;
    // The world transform type of slot: its own type combined along its father chain.
    int32_t GetWorldTransformType(int32_t slot) const;

    // World-space values of a slot, computed along its father chain on every call (nothing is cached).
    Vector3f GetWorldPosition(int32_t slot) const;
    Quaternionf GetWorldRotation(int32_t slot) const;
    void GetWorldPositionAndRotation(int32_t slot, Vector3f& position, Quaternionf& rotation) const;
    // The diagonal of the world scale matrix (lossy under rotated non-uniform scales).
    Vector3f GetWorldScale(int32_t slot) const;
    // R(world rotation)^T x the world 3x3 part.
    void GetWorldScaleMatrix(int32_t slot, Matrix3x3f& out) const;
    void GetLocalToWorldMatrix(int32_t slot, Matrix4x4f& out) const;
    // The inverse of the local-to-world matrix; a near-singular 3x3 part (|det| < 1e-30) inverts to the
    // identity, so the result then only undoes the translation.
    void GetWorldToLocalMatrix(int32_t slot, Matrix4x4f& out) const;
    void GetLocalToWorldMatrixNoScale(int32_t slot, Matrix4x4f& out) const;
    void GetWorldToLocalMatrixNoScale(int32_t slot, Matrix4x4f& out) const;
    // The world 3x3 part of slot (the product of R(q) x diag(s) over slot and its chain), column-major.
    void GetWorldRotationAndScale(int32_t slot, float out[9]) const;

    // Local point / direction of slot to world, and back.
    Vector3f TransformPointAt(int32_t slot, const Vector3f& point) const;
    Vector3f TransformDirectionAt(int32_t slot, const Vector3f& direction) const;
    // A world point in the local space of slot; scale components below 1e-9 in magnitude leave their
    // axis undivided.
    Vector3f InverseTransformPointAt(int32_t slot, const Vector3f& point) const;
    Vector3f InverseTransformDirectionAt(int32_t slot, const Vector3f& direction) const;
    // A world rotation relative to slot: the exact inverse of the world rotation walk.
    Quaternionf InverseTransformRotationAt(int32_t slot, const Quaternionf& rotation) const;

    // World-space setters of slot: each stores the local value that produces the world value and answers
    // whether the stored value changed. Nothing is dispatched here.
    bool SetWorldPosition(int32_t slot, const Vector3f& position);
    bool SetWorldRotation(int32_t slot, const Quaternionf& rotation);
    // Position, rotation and the world rotation-and-scale R(rotation) x scaleMatrix, as far as a local
    // scale under the father can express it.
    bool SetWorldPose(int32_t slot, const Vector3f& position, const Quaternionf& rotation,
                      const Matrix3x3f& scaleMatrix);
};

// The poses along one slot's father chain (the slot first), with their rotation matrices, copied in
// one walk. Several world-space answers for the slot then cost no walk of the tree each, and answer for
// the poses as they were when copied. Every answer is computed exactly as the tree's query of the same
// name computes it, to the bit.
class TransformChain
{
public:
    TransformChain() = default;
    TransformChain(const TransformChain& other);
    TransformChain& operator=(const TransformChain& other);
    ~TransformChain();

    void Capture(const TransformTree& tree, int32_t slot);
    uint32_t GetDepth() const { return m_Depth; }

    // GetWorldPosition, TransformPointAt, TransformDirectionAt, InverseTransformPointAt and
    // InverseTransformDirectionAt of the copied slot.
    Vector3f GetPosition() const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;

    // Column-major 3x3: element (r, c) at r + 3c.
    struct Matrix
    {
        float m[9];
    };
    struct Node
    {
        Vector3f position;
        Vector3f scale;
        // The matrix of the node's rotation.
        Matrix rotation;
    };

private:
    static constexpr uint32_t kInline = 8;
    Node m_Inline[kInline];
    // Chains deeper than kInline live on the heap.
    Node* m_Nodes = m_Inline;
    uint32_t m_Depth = 0;
    uint32_t m_Capacity = kInline;
};

// The rotation of RotateAround: angle radians about axis, with the half-angle sine and cosine taken
// from a fixed polynomial. A zero axis or angle gives the identity.
Quaternionf AxisAngleRotationPolynomial(const Vector3f& axis, float angle);

// The transform type of a local scale.
int32_t ComputeTransformType(const Vector3f& scale);

// The stored form of a rotation: q / |q| when x^2 + y^2 + z^2 + w^2 > 1e-30, otherwise the identity.
Quaternionf NormalizeStoredRotation(const Quaternionf& q);
