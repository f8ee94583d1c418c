/*
 * Keeps a transform hierarchy in a single memory block of parallel arrays indexed by slot. Father
 * indices give the structure, while next and previous indices thread the slots into lists: the
 * used slots with fathers ahead of their descendants, and the free ones from m_FirstFree. A
 * subtree is a run of the used list as long as its subtree size, so copying and change collection
 * follow the next links that many times. Copied slots start without a father; whoever links a run
 * in must also set father indices and adjust the sizes with AddToSubtreeSizes.
 */
#include "engine/objects/transform/TransformTree.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/core/memory/MemoryManager.h"

namespace
{
size_t AlignUp(size_t offset, size_t align)
{
    // The alignment must be a power of two for the mask to work: offset 20 with alignment 16 gives
    // 35 & ~15 = 32.
    return (offset + align - 1) & ~(align - 1);
}

// Byte offsets of the per-slot arrays inside a block of n slots, in field order.
struct TreeLayout
{
    size_t poses, parents, sizes, listeners, transforms, pending, types, next, prev, total;

    explicit TreeLayout(uint32_t n)
    {
        // Listeners take one bit per slot, rounded up to whole words, so 33 slots need 2 words.
        size_t words = (n + 31u) / 32u;
        size_t at = sizeof(TransformTree);
        poses = AlignUp(at, 16);
        at = poses + sizeof(LocalPose) * n;
        parents = AlignUp(at, alignof(int32_t));
        at = parents + sizeof(int32_t) * n;
        sizes = AlignUp(at, alignof(uint32_t));
        at = sizes + sizeof(uint32_t) * n;
        listeners = AlignUp(at, alignof(uint32_t));
        at = listeners + sizeof(uint32_t) * words;
        transforms = AlignUp(at, 8);
        at = transforms + sizeof(Transform*) * n;
        // Pending flags are single bytes and need no alignment.
        pending = at;
        at = pending + n;
        types = AlignUp(at, alignof(int32_t));
        at = types + sizeof(int32_t) * n;
        next = AlignUp(at, alignof(int32_t));
        at = next + sizeof(int32_t) * n;
        prev = AlignUp(at, alignof(int32_t));
        at = prev + sizeof(int32_t) * n;
        total = at;
    }
};

bool SignBit(float f)
{
    return std::signbit(f);
}

// Copies one slot's data (pose, type, subtree size, transform, listener bit); pending flags become 0.
void CopySlot(const TransformTree& from, int32_t source, TransformTree& to, int32_t target)
{
    to.m_LocalPoses[target] = from.m_LocalPoses[source];
    to.m_TransformTypes[target] = from.m_TransformTypes[source];
    to.m_SubtreeSizes[target] = from.m_SubtreeSizes[source];
    to.m_Transforms[target] = from.m_Transforms[source];
    to.SetListenerBit(target, from.GetListenerBit(source));
    to.m_PendingChanges[target] = 0;
    // The source's father index names a slot of the other tree and would be meaningless here. The
    // list links are left alone too, because the two copy functions handle them differently.
    to.m_ParentIndices[target] = -1;
    to.MarkPosesChanged();
}
} // namespace

int32_t ComputeTransformType(const Vector3f& s)
{
    // The product of the three signs is negative when an odd number of sign bits is set (-0 included).
    bool mirrored = (SignBit(s.x) ^ SignBit(s.y) ^ SignBit(s.z)) != 0;
    // Mirroring is decided before anything else, so (-1, 1, 1) and even (-1, -1, -1) get both
    // flags. (-1, -1, 1) has two sign bits and goes on to the checks below, where it counts as
    // non-uniform.
    if (mirrored)
        return kNonUniformScaleTransform | kOddNegativeScaleTransform;
    const float kEpsilon = 1e-4f;
    bool nonUniform =
        std::fabs(s.x - s.y) > kEpsilon || std::fabs(s.y - s.z) > kEpsilon || std::fabs(s.z - s.x) > kEpsilon;
    // All three pairs are compared because closeness doesn't carry over: x may be near y and y
    // near z while z and x are too far apart.
    if (nonUniform)
        return kNonUniformScaleTransform;
    // Scale (2, 2, 2) is uniform. If even one axis lies within the tolerance of 1, the type is no
    // scale.
    if (std::fabs(s.x - 1.0f) > kEpsilon && std::fabs(s.y - 1.0f) > kEpsilon &&
        std::fabs(s.z - 1.0f) > kEpsilon)
        return kUniformScaleTransform;
    return kNoScaleTransform;
}

Quaternionf NormalizeStoredRotation(const Quaternionf& q)
{
    float d = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // A NaN sum fails this test as well, so it also ends in the identity.
    if (d > 1e-30f)
    {
        float length = std::sqrt(d);
        return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
    }
    return Quaternionf::identity;
}

TransformTree* TransformTree::Create(uint32_t n)
{
    if (n == 0)
        n = 1;
    TreeLayout layout(n);
    // One allocation holds the header and all arrays, so the array pointers stay valid as long as
    // the block does and Destroy frees everything with one call.
    char* block = static_cast<char*>(TORVO_MALLOC_ALIGNED(kMemDefault, layout.total, 16));
    TransformTree* tree = reinterpret_cast<TransformTree*>(block);
    tree->m_Capacity = n;
    tree->m_FirstFree = 0;
    tree->m_LocalPoses = reinterpret_cast<LocalPose*>(block + layout.poses);
    tree->m_ParentIndices = reinterpret_cast<int32_t*>(block + layout.parents);
    tree->m_SubtreeSizes = reinterpret_cast<uint32_t*>(block + layout.sizes);
    tree->m_ListenerBits = reinterpret_cast<uint32_t*>(block + layout.listeners);
    tree->m_Transforms = reinterpret_cast<Transform**>(block + layout.transforms);
    tree->m_PendingChanges = reinterpret_cast<uint8_t*>(block + layout.pending);
    tree->m_TransformTypes = reinterpret_cast<int32_t*>(block + layout.types);
    tree->m_NextIndices = reinterpret_cast<int32_t*>(block + layout.next);
    tree->m_PrevIndices = reinterpret_cast<int32_t*>(block + layout.prev);
    static std::atomic<uint64_t> s_NextSerial{1};
    // Relaxed order is enough, since the counter only has to hand out distinct numbers and guards
    // no other data.
    tree->m_Serial = s_NextSerial.fetch_add(1, std::memory_order_relaxed);
    tree->m_PoseVersion = 0;

    std::memset(tree->m_ListenerBits, 0, sizeof(uint32_t) * ((n + 31u) / 32u));
    std::memset(tree->m_PendingChanges, 0, n);
    for (uint32_t i = 0; i < n; ++i)
    {
        LocalPose& pose = tree->m_LocalPoses[i];
        pose.position = Vector3f::zero;
        pose.positionPad = 0.0f;
        pose.rotation = Quaternionf::identity;
        pose.scale = Vector3f::one;
        pose.scalePad = 0.0f;
        tree->m_ParentIndices[i] = -1;
        tree->m_SubtreeSizes[i] = 0;
        tree->m_Transforms[i] = nullptr;
        tree->m_TransformTypes[i] = kNoScaleTransform;
        // At first all slots form the free list in index order. With n = 3 the next links are 1,
        // 2, -1 and the previous links are -1, 0, 1.
        tree->m_NextIndices[i] = (i + 1 < n) ? static_cast<int32_t>(i + 1) : -1;
        tree->m_PrevIndices[i] = static_cast<int32_t>(i) - 1;
    }
    return tree;
}

void TransformTree::Destroy(TransformTree* tree)
{
    if (tree != nullptr)
        TORVO_FREE(kMemDefault, tree);
}

// Takes slots 0 to n - 1 off the free list by cutting it after the last of them. This holds only
// while the list is still in the order Create gave it, and n must not exceed the capacity.
void TransformTree::ReserveLeading(uint32_t n)
{
    if (n == 0)
        return;
    int32_t last = static_cast<int32_t>(n) - 1;
    m_FirstFree = m_NextIndices[last];
    if (m_FirstFree != -1)
        m_PrevIndices[m_FirstFree] = -1;
    m_NextIndices[last] = -1;
}

void TransformTree::CopySubtreeToEmpty(const TransformTree& from, int32_t slot, TransformTree& to)
{
    uint32_t n = from.m_SubtreeSizes[slot];
    to.ReserveLeading(n);
    int32_t source = slot;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Targets count upwards while the source follows its links, so a scattered run becomes
        // compact. The next links from Create already join the targets in the same order.
        CopySlot(from, source, to, static_cast<int32_t>(i));
        source = from.m_NextIndices[source];
    }
}

TransformSlotRange TransformTree::CopySubtreeInto(const TransformTree& from, int32_t slot, TransformTree& to)
{
    // The target tree must have at least this many free slots. The copied run is linked within
    // itself but not to the rest of the tree; LinkRangeAfter does that.
    uint32_t n = from.m_SubtreeSizes[slot];
    TransformSlotRange range = {-1, -1};
    int32_t source = slot;
    int32_t previous = -1;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Take the first free slot.
        int32_t target = to.m_FirstFree;
        to.m_FirstFree = to.m_NextIndices[target];
        if (to.m_FirstFree != -1)
            to.m_PrevIndices[to.m_FirstFree] = -1;

        CopySlot(from, source, to, target);
        to.m_PrevIndices[target] = previous;
        to.m_NextIndices[target] = -1;
        if (previous != -1)
            to.m_NextIndices[previous] = target;
        else
            range.first = target;
        previous = target;
        source = from.m_NextIndices[source];
    }
    range.last = previous;
    return range;
}

void TransformTree::LinkRangeAfter(int32_t after, int32_t first, int32_t last)
{
    MarkPosesChanged();
    // The old successor has to be read before the link is replaced. Inserting 5, 6 after 0 in the
    // list 0, 1 gives 0, 5, 6, 1.
    int32_t next = m_NextIndices[after];
    m_NextIndices[after] = first;
    m_PrevIndices[first] = after;
    m_NextIndices[last] = next;
    if (next != -1)
        m_PrevIndices[next] = last;
}

void TransformTree::UnlinkRange(int32_t first, int32_t last)
{
    MarkPosesChanged();
    int32_t prev = m_PrevIndices[first];
    int32_t next = m_NextIndices[last];
    if (prev != -1)
        m_NextIndices[prev] = next;
    if (next != -1)
        m_PrevIndices[next] = prev;
    // Closing both ends makes the run a list of its own, ready to be linked elsewhere or freed.
    m_PrevIndices[first] = -1;
    m_NextIndices[last] = -1;
}

void TransformTree::FreeRange(int32_t first, int32_t last)
{
    // Freed slots no longer name their transforms, so nothing reaches a destroyed transform through them.
    for (int32_t s = first; s != -1; s = m_NextIndices[s])
    {
        m_Transforms[s] = nullptr;
        m_PendingChanges[s] = 0;
        SetListenerBit(s, false);
        if (s == last)
            break;
    }
    // The run goes in front of the free list in one step, so its slots are the next to be reused.
    // It must have been unlinked before, because its former neighbours are not adjusted here.
    m_NextIndices[last] = m_FirstFree;
    if (m_FirstFree != -1)
        m_PrevIndices[m_FirstFree] = last;
    m_PrevIndices[first] = -1;
    m_FirstFree = first;
}

void TransformTree::AddToSubtreeSizes(int32_t slot, int32_t delta)
{
    while (slot != -1)
    {
        // Adjusts the slot and all its ancestors, so the father links must be in place when this
        // is called. The signed casts let a negative delta shrink the sizes.
        m_SubtreeSizes[slot] = static_cast<uint32_t>(static_cast<int32_t>(m_SubtreeSizes[slot]) + delta);
        slot = m_ParentIndices[slot];
    }
}

void TransformTree::SetPose(int32_t slot, const Vector3f& position, const Quaternionf& rotation,
                            const Vector3f& scale)
{
    LocalPose& pose = m_LocalPoses[slot];
    pose.position = position;
    pose.positionPad = 0.0f;
    // The rotation is stored as given; SetWorldRotation, in contrast, normalises first.
    pose.rotation = rotation;
    pose.scale = scale;
    pose.scalePad = 0.0f;
    UpdateTransformType(slot);
    MarkPosesChanged();
}

void TransformTree::UpdateTransformType(int32_t slot)
{
    m_TransformTypes[slot] = ComputeTransformType(m_LocalPoses[slot].scale);
    MarkPosesChanged();
}

uint32_t TransformTree::CollectChanges(int32_t slot, uint32_t flags, TransformChangeEntry* out)
{
    uint32_t n = m_SubtreeSizes[slot];
    // Earlier pending flags are kept and the new ones added. Bits outside the mask aren't stored
    // here, but they still reach the entries through flags below.
    m_PendingChanges[slot] = static_cast<uint8_t>(m_PendingChanges[slot] | (flags & kPendingChangeMask));

    // Every descendant inherits its father's flags plus position-changed; changed-by-ancestor only when
    // it has no change of its own. The father's value is always the one just written.
    int32_t d = m_NextIndices[slot];
    for (uint32_t i = 1; i < n; ++i)
    {
        uint32_t own = m_PendingChanges[d];
        uint32_t v = own | m_PendingChanges[m_ParentIndices[d]] | (kChangedPosition | kChangedByAncestor);
        // A descendant without flags of its own reports position-changed, changed-by-ancestor and
        // whatever its father carries. One that had a flag gets the same set without
        // changed-by-ancestor.
        if (own != 0)
            v &= ~static_cast<uint32_t>(kChangedByAncestor);
        m_PendingChanges[d] = static_cast<uint8_t>(v);
        d = m_NextIndices[d];
    }

    uint32_t count = 0;
    int32_t s = slot;
    // Clearing needs a second pass, since the first one reads each father's flags after writing
    // them. The array out needs room for one entry per listening slot, at most n.
    for (uint32_t i = 0; i < n; ++i)
    {
        if (GetListenerBit(s))
        {
            out[count].transform = m_Transforms[s];
            out[count].flags = m_PendingChanges[s] | flags;
            ++count;
        }
        m_PendingChanges[s] = 0;
        s = m_NextIndices[s];
    }
    return count;
}

int32_t TransformTree::LastSlotOfRun(int32_t slot) const
{
    // Takes n - 1 steps along the list, so a slot without children is its own last slot.
    uint32_t n = m_SubtreeSizes[slot];
    for (uint32_t i = 1; i < n; ++i)
        slot = m_NextIndices[slot];
    return slot;
}

int32_t TransformTree::GetWorldTransformType(int32_t slot) const
{
    int32_t t = m_TransformTypes[slot];
    for (int32_t a = m_ParentIndices[slot]; a != -1; a = m_ParentIndices[a])
    {
        int32_t type = m_TransformTypes[a];
        // Scale flags add up along the chain, while the mirror flag toggles: a mirrored child
        // under a mirrored father is no longer mirrored but stays non-uniform.
        t = ((t | type) & (kUniformScaleTransform | kNonUniformScaleTransform)) |
            ((t ^ type) & kOddNegativeScaleTransform);
    }
    // Non-uniform outranks uniform, so the two are not reported together.
    if (t & kNonUniformScaleTransform)
        t &= ~kUniformScaleTransform;
    return t;
}
