// The packed pose block on its own: free chain, run moves, subtree sizes, change propagation and the
// scale classification.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/objects/transform/TransformTree.h"
#include "engine/objects/transform/tests/TransformTestSupport.h"

namespace
{
using TreePtr = std::unique_ptr<TransformTree, TreeDeleter>;
using Slots = std::vector<int32_t>;

// Makes the free chain of a fully reserved block exactly `order` by pushing its slots in reverse.
void SetFreeChain(TransformTree& tree, const Slots& order)
{
    // FreeRange pushes at the head of the free chain, so the slot pushed last comes out first. For
    // the order 5, 2, 7, 9 the loop frees 9, 7, 2 and then 5, which leaves 5 as m_FirstFree.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
    {
        // A reserved slot still carries its links in the used chain, so both are reset to -1 to
        // make it a range of one. Only the slot's own links change here, unlike UnlinkRange, which
        // also joins the neighbours. Afterwards, rely on the free chain and not on the remaining
        // used chain.
        tree.m_NextIndices[*it] = -1;
        tree.m_PrevIndices[*it] = -1;
        tree.FreeRange(*it, *it);
    }
}
} // namespace

TEST(TransformTreeBlock, NewBlockChainsAllSlotsFree)
{
    TreePtr tree(TransformTree::Create(6));
    EXPECT_EQ(tree->m_Capacity, 6u);
    EXPECT_EQ(tree->m_FirstFree, 0);
    EXPECT_EQ(FreeChain(*tree), (Slots{0, 1, 2, 3, 4, 5}));
    // The chain is doubly linked, and -1 marks both ends: slot 0 has -1 before it and slot 5 has
    // 4.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(tree->m_PrevIndices[i], i - 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tree->m_LocalPoses) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tree->m_Transforms) % 8, 0u);
}

// Reserving n slots cuts the initial chain between n-1 and n. The leading part becomes a used
// chain ending in -1, and slot n becomes the free head, or -1 when the whole block is taken.
TEST(TransformTreeBlock, ReserveLeadingTakesSlotsOffTheFreeChain)
{
    TreePtr full(TransformTree::Create(4));
    full->ReserveLeading(4);
    EXPECT_EQ(full->m_FirstFree, -1);
    EXPECT_EQ(ChainFrom(*full, 0), (Slots{0, 1, 2, 3}));

    TreePtr part(TransformTree::Create(5));
    part->ReserveLeading(2);
    EXPECT_EQ(part->m_FirstFree, 2);
    // The new free head must not point back at slot 1, which now belongs to the used chain.
    EXPECT_EQ(part->m_PrevIndices[2], -1);
    EXPECT_EQ(FreeChain(*part), (Slots{2, 3, 4}));
    EXPECT_EQ(ChainFrom(*part, 0), (Slots{0, 1}));
}

// A run need not occupy neighbouring or ascending slots after a copy; its order lives in the next
// indices alone. With the free chain 5, 2, 7, 9, source slots 0, 1 and 2 land in 5, 2 and 7. The
// returned range therefore names the ends of a chain, not a numeric interval.
TEST(TransformTreeBlock, CopyIntoTakesFreeSlotsInFreeChainOrder)
{
    // Source: a root with one child that has one child (a run of three slots).
    TreePtr from(MakePreOrderTree({-1, 0, 1}));
    from->SetPose(0, Vector3f(1, 0, 0), Quaternionf::identity, Vector3f(2, 2, 2));
    from->SetPose(1, Vector3f(2, 0, 0), Quaternionf::identity, Vector3f(1, 1, 1));
    from->SetPose(2, Vector3f(3, 0, 0), Quaternionf::identity, Vector3f(-1, 1, 1));
    from->SetListenerBit(1, true);
    from->m_PendingChanges[2] = kChangedRotation;

    TreePtr to(TransformTree::Create(10));
    // All ten slots are reserved first so that the free chain is empty and SetFreeChain alone
    // decides its contents.
    to->ReserveLeading(10);
    SetFreeChain(*to, {5, 2, 7, 9});
    // ASSERT ends the test here on a mismatch, because every slot number expected below depends on
    // this order.
    ASSERT_EQ(FreeChain(*to), (Slots{5, 2, 7, 9}));

    TransformSlotRange range = TransformTree::CopySubtreeInto(*from, 0, *to);
    EXPECT_EQ(range.first, 5);
    EXPECT_EQ(range.last, 7);
    EXPECT_EQ(ChainFrom(*to, 5), (Slots{5, 2, 7}));
    EXPECT_EQ(to->m_PrevIndices[2], 5);
    EXPECT_EQ(to->m_PrevIndices[7], 2);
    EXPECT_EQ(to->m_FirstFree, 9);
    EXPECT_EQ(to->m_PrevIndices[9], -1);
    EXPECT_EQ(FreeChain(*to), (Slots{9}));

    // Pose, type, subtree size and listener bit travel; pending flags do not.
    EXPECT_EQ(to->m_LocalPoses[5].position.x, 1.0f);
    EXPECT_EQ(to->m_LocalPoses[7].position.x, 3.0f);
    EXPECT_EQ(to->m_TransformTypes[5], kUniformScaleTransform);
    // The scale (-1, 1, 1) has unequal components and one negative sign, so both flags are set,
    // giving 2 | 4 = 6.
    EXPECT_EQ(to->m_TransformTypes[7], kNonUniformScaleTransform | kOddNegativeScaleTransform);
    EXPECT_EQ(to->m_SubtreeSizes[5], 3u);
    EXPECT_EQ(to->m_SubtreeSizes[2], 2u);
    EXPECT_EQ(to->m_SubtreeSizes[7], 1u);
    EXPECT_FALSE(to->GetListenerBit(5));
    EXPECT_TRUE(to->GetListenerBit(2));
    EXPECT_EQ(to->m_PendingChanges[7], 0);
}

// The source is 0 { 1 { 2, 3 }, 4 }, and the run copied starts at slot 1. Slots 1, 2 and 3 map to
// 0, 1 and 2, so the listener bit of 3 is expected on 2 and the pose of 2 on 1. Pending flags are
// left behind here as well.
TEST(TransformTreeBlock, CopyToEmptyCompactsARunIntoLeadingSlots)
{
    TreePtr from(MakePreOrderTree({-1, 0, 1, 1, 0}));
    from->SetListenerBit(3, true);
    from->m_PendingChanges[2] = kChangedScale;
    from->SetPose(2, Vector3f(7, 8, 9), Quaternionf(0, 1, 0, 0), Vector3f(1, 2, 3));

    // The capacity equals the size of the run, so no free slot remains after the copy and
    // m_FirstFree is -1.
    TreePtr to(TransformTree::Create(3));
    TransformTree::CopySubtreeToEmpty(*from, 1, *to);
    EXPECT_EQ(to->m_FirstFree, -1);
    EXPECT_EQ(ChainFrom(*to, 0), (Slots{0, 1, 2}));
    EXPECT_EQ(to->m_SubtreeSizes[0], 3u);
    EXPECT_EQ(to->m_LocalPoses[1].position, Vector3f(7, 8, 9));
    EXPECT_EQ(to->m_TransformTypes[1], kNonUniformScaleTransform);
    EXPECT_TRUE(to->GetListenerBit(2));
    EXPECT_EQ(to->m_PendingChanges[1], 0);
}

TEST(TransformTreeBlock, LinkUnlinkAndFreeKeepChainsConsistent)
{
    // 0 -> 1 -> 2 -> 3 -> 4; move the range 1..2 after 4, then free 3.
    TreePtr tree(MakePreOrderTree({-1, 0, 1, 0, 0}, 7));
    tree->UnlinkRange(1, 2);
    EXPECT_EQ(ChainFrom(*tree, 0), (Slots{0, 3, 4}));
    // An unlinked range has -1 at both outer ends, so it can be linked in elsewhere or handed to
    // FreeRange.
    EXPECT_EQ(tree->m_PrevIndices[1], -1);
    EXPECT_EQ(tree->m_NextIndices[2], -1);
    EXPECT_EQ(tree->m_NextIndices[1], 2) << "the range keeps its inner links";

    tree->LinkRangeAfter(4, 1, 2);
    EXPECT_EQ(ChainFrom(*tree, 0), (Slots{0, 3, 4, 1, 2}));
    EXPECT_EQ(tree->m_PrevIndices[1], 4);

    // Unlinking comes before freeing: it joins 0 to 4 while slot 3 still knows its neighbours.
    // FreeRange then reuses the links of slot 3 for the free chain.
    tree->UnlinkRange(3, 3);
    tree->FreeRange(3, 3);
    EXPECT_EQ(ChainFrom(*tree, 0), (Slots{0, 4, 1, 2}));
    EXPECT_EQ(FreeChain(*tree), (Slots{3, 5, 6}));
    EXPECT_EQ(tree->m_PrevIndices[5], 3);
    // Walking backwards from the end of the used chain reaches slot 0.
    Slots backwards;
    for (int32_t s = 2; s != -1; s = tree->m_PrevIndices[s])
        backwards.push_back(s);
    EXPECT_EQ(backwards, (Slots{2, 1, 4, 0}));
}

// The tree is 0 { 1 { 2 { 3 } }, 4 }, with sizes 5, 3, 2, 1, 1. The delta is applied to the given
// slot and to each father up to the root: -2 at slot 2 gives 0, 1 and 3, while slot 4 lies off
// that path and keeps 1.
TEST(TransformTreeBlock, SubtreeSizesAddUpTheAncestorChain)
{
    TreePtr tree(MakePreOrderTree({-1, 0, 1, 2, 0}));
    EXPECT_EQ(tree->m_SubtreeSizes[0], 5u);
    tree->AddToSubtreeSizes(2, -2);
    EXPECT_EQ(tree->m_SubtreeSizes[2], 0u);
    EXPECT_EQ(tree->m_SubtreeSizes[1], 1u);
    EXPECT_EQ(tree->m_SubtreeSizes[0], 3u);
    EXPECT_EQ(tree->m_SubtreeSizes[4], 1u);
    // Slot -1, the father of a root, ends the walk at once, so callers may pass a root's parent
    // index without a check.
    tree->AddToSubtreeSizes(-1, 100);
    EXPECT_EQ(tree->m_SubtreeSizes[0], 3u);
    EXPECT_EQ(tree->LastSlotOfRun(4), 4);
}

// ---------------------------------------------------------------------------------------------
// Change propagation and collection

namespace
{
// The two vectors run in parallel: flags[i] belongs to slots[i].
struct Collected
{
    std::vector<int32_t> slots;
    std::vector<uint32_t> flags;
};

// Dispatch steps 1 to 3; the transform pointers of the tree are the slot numbers, for identification.
Collected Collect(TransformTree& tree, int32_t slot, uint32_t flags)
{
    // The fake pointer is the slot number plus one, so slot 0 does not turn into a null pointer;
    // the 1 is taken off again when the entries are read. These pointers serve only as labels and
    // must not be dereferenced.
    for (uint32_t i = 0; i < tree.m_Capacity; ++i)
        tree.m_Transforms[i] = reinterpret_cast<Transform*>(static_cast<uintptr_t>(i + 1));
    // A run yields at most one entry per slot, so its subtree size is a sufficient buffer length.
    // The returned count can be smaller, since slots without a listener add no entry.
    std::vector<TransformChangeEntry> entries(tree.m_SubtreeSizes[slot]);
    uint32_t n = tree.CollectChanges(slot, flags, entries.data());
    Collected out;
    for (uint32_t i = 0; i < n; ++i)
    {
        out.slots.push_back(static_cast<int32_t>(reinterpret_cast<uintptr_t>(entries[i].transform)) - 1);
        out.flags.push_back(entries[i].flags);
    }
    return out;
}
} // namespace

// A descendant with nothing pending receives the passed flags plus 0x11, here 0x01 | 0x11 = 0x11.
// Slot 2 has its own rotation pending, so it reports 0x01 | 0x02 = 0x03, without the 0x10 bit.
TEST(TransformTreeDispatch, DescendantsGetPositionAndAncestorFlagsUnlessTheyHaveTheirOwn)
{
    // 0 { 1 { 2 }, 3 { 4 } }
    TreePtr tree(MakePreOrderTree({-1, 0, 1, 0, 3}));
    for (int32_t i = 0; i < 5; ++i)
        tree->SetListenerBit(i, true);
    tree->m_PendingChanges[2] = kChangedRotation;

    Collected c = Collect(*tree, 0, kChangedPosition);
    EXPECT_EQ(c.slots, (Slots{0, 1, 2, 3, 4}));
    EXPECT_EQ(c.flags, (std::vector<uint32_t>{0x01, 0x11, 0x03, 0x11, 0x11}));
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(tree->m_PendingChanges[i], 0) << i;
}

TEST(TransformTreeDispatch, FlagsTableOverRunsAndPendingStates)
{
    struct Case
    {
        const char* name;
        int32_t slot;
        uint32_t flags;
        // Pending flags are combined with the passed ones: 0x08 under a 0x01 change gives 0x09,
        // and on the starting slot itself 0x02 with 0x01 gives 0x03.
        uint8_t pendingOfSlot4;
        std::vector<uint32_t> expected; // for slots of the run, in order
    };
    // 0 { 1 { 2 }, 3 { 4 } }, every slot listens.
    const Case cases[] = {
        {"rotation at root", 0, 0x02, 0, {0x02, 0x13, 0x13, 0x13, 0x13}},
        {"scale at a child", 3, 0x0B, 0, {0x0B, 0x1B}},
        {"own scale pending below", 3, 0x01, 0x08, {0x01, 0x09}},
        {"sibling order: nothing stored on the slot", 1, 0x100, 0, {0x100, 0x111}},
        {"reparent", 3, 0x4B, 0, {0x4B, 0x5B}},
        {"internal change", 0, 0x8B, 0, {0x8B, 0x9B, 0x9B, 0x9B, 0x9B}},
        {"leaf", 4, 0x01, 0x02, {0x03}},
    };
    for (const Case& k : cases)
    {
        // Collecting clears pending flags, so each row starts from a fresh tree.
        TreePtr tree(MakePreOrderTree({-1, 0, 1, 0, 3}));
        for (int32_t i = 0; i < 5; ++i)
            tree->SetListenerBit(i, true);
        tree->m_PendingChanges[4] = k.pendingOfSlot4;
        Collected c = Collect(*tree, k.slot, k.flags);
        EXPECT_EQ(c.flags, k.expected) << k.name;
        EXPECT_EQ(tree->m_PendingChanges[4], 0) << k.name;
    }
}

// Clearing does not depend on listening: slot 3 loses its pending scale flag although no entry
// reports it.
TEST(TransformTreeDispatch, WithoutListenersNothingIsCollectedAndPendingIsCleared)
{
    TreePtr tree(MakePreOrderTree({-1, 0, 0, 2, 2}));
    tree->m_PendingChanges[3] = kChangedScale;
    Collected c = Collect(*tree, 0, kChangedPosition);
    EXPECT_TRUE(c.slots.empty());
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(tree->m_PendingChanges[i], 0);
}

// Slot 3 starts the run but does not listen, so only slot 4 is reported, with 0x02 | 0x11 = 0x13.
// Slot 0 listens too, yet it lies above the run and is neither reported nor cleared.
TEST(TransformTreeDispatch, OnlyTheRunIsTouched)
{
    TreePtr tree(MakePreOrderTree({-1, 0, 1, 0, 3}));
    tree->SetListenerBit(0, true);
    tree->SetListenerBit(4, true);
    tree->m_PendingChanges[0] = kChangedScale;
    Collected c = Collect(*tree, 3, kChangedRotation);
    EXPECT_EQ(c.slots, (Slots{4}));
    EXPECT_EQ(c.flags, (std::vector<uint32_t>{0x13}));
    EXPECT_EQ(tree->m_PendingChanges[0], kChangedScale) << "the father of the run keeps its pending flags";
}

TEST(TransformTreeDispatch, LargeRunCollectsInDepthFirstOrder)
{
    // A chain of 200 slots, all listening.
    std::vector<int32_t> parents(200);
    for (int32_t i = 0; i < 200; ++i)
        parents[i] = i - 1;
    TreePtr tree(MakePreOrderTree(parents));
    for (int32_t i = 0; i < 200; ++i)
        tree->SetListenerBit(i, true);
    Collected c = Collect(*tree, 0, kChangedPosition);
    // ASSERT protects the loop below, which indexes 200 elements.
    ASSERT_EQ(c.slots.size(), 200u);
    for (int32_t i = 0; i < 200; ++i)
        EXPECT_EQ(c.slots[i], i);
    EXPECT_EQ(c.flags[0], 0x01u);
    // The flags do not build up with depth: slot 199 gets the same 0x11 as a direct child would.
    EXPECT_EQ(c.flags[199], 0x11u);
}

// ---------------------------------------------------------------------------------------------
// Scale classification

TEST(TransformTreeTypes, LocalScaleClassification)
{
    struct Case
    {
        Vector3f scale;
        int32_t type;
    };
    // The type is 0 for unit scale, 1 for uniform and 2 for non-uniform, with 4 added for an odd
    // number of negative signs. Small deviations are tolerated: 1.00005 still counts as 1, while
    // 1.00005 against 1.0002 counts as unequal. Negative zero counts as negative, and (-1, -1, -1)
    // is classed as 6 although its components are equal.
    const Case cases[] = {
        {Vector3f(1, 1, 1), 0},
        {Vector3f(2, 2, 2), 1},
        {Vector3f(1, 1.00005f, 1), 0},
        {Vector3f(2, 3, 2), 2},
        {Vector3f(-1, 1, 1), 6},
        {Vector3f(-1, -1, 1), 2},
        {Vector3f(-1, -1, -1), 6},
        {Vector3f(-2, -2, 2), 2},
        {Vector3f(-0.0f, 1, 1), 6},
        {Vector3f(0, 0, 0), 1},
        {Vector3f(1.00005f, 1.00005f, 1.00005f), 0},
        {Vector3f(1.00005f, 1.0002f, 1.0002f), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeTransformType(c.scale), c.type)
            << c.scale.x << ", " << c.scale.y << ", " << c.scale.z;
}

// The world type is combined from the local types, not computed from the multiplied scale. Two
// (-1, 1, 1) scales multiply to (1, 1, 1), which alone would be type 0, but the result is 2: the
// mirror bits cancel and the non-uniform bit remains.
TEST(TransformTreeTypes, WorldTypeCombinesAlongTheChain)
{
    struct Case
    {
        Vector3f father, child;
        int32_t world;
    };
    const Case cases[] = {
        {Vector3f(-1, 1, 1), Vector3f(-1, 1, 1), 2}, // mirrors cancel, the non-uniform value stays
        {Vector3f(2, 2, 2), Vector3f(1, 1, 1), 1},
        {Vector3f(2, 2, 2), Vector3f(1, 3, 1), 2}, // non-uniform wins over uniform
        {Vector3f(-1, 1, 1), Vector3f(1, 1, 1), 6},
        {Vector3f(1, 1, 1), Vector3f(1, 1, 1), 0},
        {Vector3f(3, 3, 3), Vector3f(0.5f, 0.5f, 0.5f), 1},
    };
    for (const Case& c : cases)
    {
        TreePtr tree(MakePreOrderTree({-1, 0}));
        tree->SetPose(0, Vector3f::zero, Quaternionf::identity, c.father);
        tree->SetPose(1, Vector3f::zero, Quaternionf::identity, c.child);
        EXPECT_EQ(tree->GetWorldTransformType(1), c.world) << c.father.x << " / " << c.child.y;
        // A root has no father to combine with, so its world type equals its local type.
        EXPECT_EQ(tree->GetWorldTransformType(0), ComputeTransformType(c.father));
    }
}

// A quaternion too short to be divided by its length becomes identity; others are scaled to unit
// length.
TEST(TransformTreeTypes, StoredRotationNormalisation)
{
    EXPECT_EQ(NormalizeStoredRotation(Quaternionf(0, 0, 0, 0)), Quaternionf::identity);
    EXPECT_EQ(NormalizeStoredRotation(Quaternionf(0, 0, 0, 2)), Quaternionf::identity);
    EXPECT_EQ(NormalizeStoredRotation(Quaternionf(0, 0, 0, 1e-16f)), Quaternionf::identity)
        << "a squared length of 1e-32 is below the guard";
    Quaternionf q = NormalizeStoredRotation(Quaternionf(0, 0, 0, 1e-14f));
    EXPECT_FLOAT_EQ(q.w, 1.0f) << "a squared length of 1e-28 is above the guard";
    // The length is 5, from 9 + 16 = 25, so the components become 3/5 and 4/5.
    Quaternionf r = NormalizeStoredRotation(Quaternionf(0, 3, 0, 4));
    EXPECT_FLOAT_EQ(r.y, 0.6f);
    EXPECT_FLOAT_EQ(r.w, 0.8f);
}
