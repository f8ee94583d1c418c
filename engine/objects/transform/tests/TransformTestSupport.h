#pragma once
// Helpers of the transform tests: trees built straight from a pre-order parent list, without
// transform objects.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/objects/transform/TransformTree.h"

// A tree whose used slots 0 .. n-1 hold a hierarchy given in pre-order: parents[i] is the slot of the
// father of slot i (-1 for slot 0). Slots n .. capacity-1 stay free.
inline TransformTree* MakePreOrderTree(const std::vector<int32_t>& parents, uint32_t capacity = 0)
{
    uint32_t n = static_cast<uint32_t>(parents.size());
    TransformTree* tree = TransformTree::Create(capacity > n ? capacity : n);
    tree->ReserveLeading(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        tree->m_ParentIndices[i] = parents[i];
        tree->m_SubtreeSizes[i] = 1;
        tree->SetPose(static_cast<int32_t>(i), Vector3f::zero, Quaternionf::identity, Vector3f::one);
    }
    for (int32_t i = static_cast<int32_t>(n) - 1; i > 0; --i)
        tree->m_SubtreeSizes[parents[i]] += tree->m_SubtreeSizes[i];
    return tree;
}

// The slots visited by following the next indices from slot 0.
inline std::vector<int32_t> ChainFrom(const TransformTree& tree, int32_t slot)
{
    std::vector<int32_t> order;
    for (int32_t s = slot; s != -1 && order.size() <= tree.m_Capacity; s = tree.m_NextIndices[s])
        order.push_back(s);
    return order;
}

// The slots of the free chain, in order.
inline std::vector<int32_t> FreeChain(const TransformTree& tree)
{
    return ChainFrom(tree, tree.m_FirstFree);
}

struct TreeDeleter
{
    void operator()(TransformTree* tree) const { TransformTree::Destroy(tree); }
};
