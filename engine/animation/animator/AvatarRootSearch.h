#pragma once
// Finds which transform of an animator's hierarchy plays its avatar's root: every candidate (the animator's
// transform and everything below it) is scored by how many skeleton nodes are found below it by path hash,
// and the best one wins. A path hash is the CRC-32 of the names below the root joined by "/", built
// incrementally from the parent's running register (the CRC state before the final complement).
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/Hash.h"

#include <cstdint>
#include <cstring>

class Transform;

// What the search reads of an avatar's skeleton: node 0 is the root and every node's parent comes first.
struct AvatarSkeletonView
{
    uint32_t nodeCount = 0;
    const int32_t* parentIndices = nullptr;
    const uint32_t* pathIDs = nullptr;
    const uint32_t* nameHashes = nullptr;
};

constexpr uint32_t kEmptyPathRegister = 0xFFFFFFFFu;

// The child's register from its parent's: "/" and the name, or the name alone below the empty path.
uint32_t AppendPathHash(uint32_t parentRegister, const char* name);

// The best root below (or at) `animatorTransform`, or null when no candidate finds a single node. With the
// hierarchy reduced to the exposed transforms only the names of direct children are compared.
Transform* FindAvatarRoot(const AvatarSkeletonView& skeleton, Transform& animatorTransform, bool hasTransformHierarchy);

// The search over any hierarchy; Tree gives ChildCount(node), Child(node, i) and Name(node).
template <class Tree> class AvatarRootSearch
{
public:
    using Node = typename Tree::Node;

    AvatarRootSearch(const Tree& tree, const AvatarSkeletonView& skeleton) : m_Tree(tree), m_Skeleton(skeleton) {}

    // Tries the children at start, start + 1, ... (modulo their count); the first whose path hash is `pathID`.
    Node* FindChildByPathHash(Node& parent, uint32_t parentRegister, uint32_t pathID, int32_t start,
                              uint32_t& childRegister) const
    {
        const int32_t count = m_Tree.ChildCount(parent);
        for (int32_t tried = 0; tried < count; ++tried)
        {
            Node& child = m_Tree.Child(parent, (start + tried) % count);
            const uint32_t reg = AppendPathHash(parentRegister, m_Tree.Name(child));
            if (~reg == pathID)
            {
                childRegister = reg;
                return &child;
            }
        }
        return nullptr;
    }

    // The skeleton nodes below `nodeIndex` that are found below `node`.
    int32_t CountSkeletonMatches(Node& node, uint32_t nodeIndex, uint32_t nodeRegister) const
    {
        if (m_Skeleton.nodeCount <= nodeIndex)
            return 0;
        int32_t matches = 0;
        int32_t found = 0;
        for (uint32_t j = nodeIndex; j < m_Skeleton.nodeCount; ++j)
        {
            if (m_Skeleton.parentIndices[j] != static_cast<int32_t>(nodeIndex))
                continue;
            uint32_t childRegister = 0;
            if (Node* child = FindChildByPathHash(node, nodeRegister, m_Skeleton.pathIDs[j], found, childRegister))
            {
                matches += 1 + CountSkeletonMatches(*child, j, childRegister);
                ++found;
            }
        }
        return matches;
    }

    // Pairs of (direct child, one of the first `count` name hashes) that are equal.
    int32_t CountNameMatches(Node& node, uint32_t count) const
    {
        int32_t matches = 0;
        for (int32_t i = 0; i < m_Tree.ChildCount(node); ++i)
        {
            const char* name = m_Tree.Name(m_Tree.Child(node, i));
            const uint32_t hash = CRC32(name, std::strlen(name));
            for (uint32_t k = 0; k < count; ++k)
                matches += m_Skeleton.nameHashes[k] == hash ? 1 : 0;
        }
        return matches;
    }

    Node* FindRoot(Node& top, bool hasTransformHierarchy) const
    {
        dynamic_array<Node*> candidates;
        candidates.reserve(static_cast<size_t>(m_Skeleton.nodeCount) * 2);
        Collect(top, candidates);
        int32_t bestScore = 0;
        Node* best = nullptr;
        for (size_t i = 0; i < candidates.size(); ++i)
        {
            const int32_t score = hasTransformHierarchy
                                      ? CountSkeletonMatches(*candidates[i], 0, kEmptyPathRegister)
                                      : (m_Skeleton.nameHashes == nullptr
                                             ? 0
                                             : CountNameMatches(*candidates[i], m_Skeleton.nodeCount));
            if (score > bestScore)
            {
                bestScore = score;
                best = candidates[i];
            }
            // Every match is a distinct transform below the candidate: later candidates cannot do better.
            if (static_cast<size_t>(bestScore) >= candidates.size() - i - 1)
                break;
        }
        return best;
    }

private:
    void Collect(Node& node, dynamic_array<Node*>& out) const
    {
        out.push_back(&node);
        for (int32_t i = 0; i < m_Tree.ChildCount(node); ++i)
            Collect(m_Tree.Child(node, i), out);
    }

    const Tree& m_Tree;
    const AvatarSkeletonView& m_Skeleton;
};
