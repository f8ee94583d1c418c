/*
 * Checks the search for the transform under which an avatar's skeleton hangs, over plain in-memory
 * trees instead of engine transforms. Hierarchy builds a tree, Skeleton gives a four-node skeleton
 * as parent indices, path hashes and name hashes, and AvatarRootSearch reads the tree through the
 * FakeTree adapter. With the full hierarchy a candidate scores by the paths below it, and in a
 * reduced one by the names of its direct children.
 */
#include "engine/animation/animator/AvatarRootSearch.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace
{
struct FakeNode
{
    std::string name;
    std::vector<FakeNode*> children;
};

struct FakeTree
{
    using Node = FakeNode;
    int32_t ChildCount(const FakeNode& n) const { return static_cast<int32_t>(n.children.size()); }
    FakeNode& Child(const FakeNode& n, int32_t i) const { return *n.children[static_cast<size_t>(i)]; }
    const char* Name(const FakeNode& n) const { return n.name.c_str(); }
};

// A hierarchy built by name: Add(parent, name) appends a child.
struct Hierarchy
{
    // A deque, because push_back leaves references to its elements valid; a vector would move the
    // nodes as it grows and break the pointers in children and those the tests hold.
    std::deque<FakeNode> nodes;
    FakeNode& Add(FakeNode* parent, const char* name)
    {
        nodes.push_back({name, {}});
        if (parent != nullptr)
            parent->children.push_back(&nodes.back());
        return nodes.back();
    }
};

uint32_t Hash(const char* text)
{
    return CRC32(text, std::strlen(text));
}

// Root -> Arm -> Hand, Leg as a skeleton: paths "", "Arm", "Arm/Hand", "Leg".
struct Skeleton
{
    std::vector<int32_t> parents{-1, 0, 1, 0};
    std::vector<uint32_t> paths{Hash(""), Hash("Arm"), Hash("Arm/Hand"), Hash("Leg")};
    std::vector<uint32_t> names{Hash("Root"), Hash("Arm"), Hash("Hand"), Hash("Leg")};
    // The view points into this object's vectors, so the Skeleton must outlive it and stay
    // unchanged.
    AvatarSkeletonView View() const
    {
        return {static_cast<uint32_t>(parents.size()), parents.data(), paths.data(), names.data()};
    }
};

TEST(AvatarRootSearchTest, PathHashesChainFromTheEmptyPath)
{
    // The register is the CRC before its final inversion: ~ gives the finished hash, while the
    // register itself can take the next name. The second append also feeds in the slash, so Arm
    // and then Hand gives the hash of Arm/Hand.
    const uint32_t arm = AppendPathHash(kEmptyPathRegister, "Arm");
    EXPECT_EQ(~arm, Hash("Arm"));
    // The literal pins the value itself, which a comparison with Hash alone would not do.
    EXPECT_EQ(~AppendPathHash(arm, "Hand"), 0xAA0D4AE4u);
    EXPECT_EQ(~AppendPathHash(arm, "Hand"), Hash("Arm/Hand"));
}

TEST(AvatarRootSearchTest, FindsTheTransformThatHoldsTheSkeleton)
{
    const Skeleton skeleton;
    const AvatarSkeletonView view = skeleton.View();
    const FakeTree tree;
    const AvatarRootSearch<FakeTree> search(tree, view);

    // The skeleton sits under a child of the animator's object.
    Hierarchy h;
    FakeNode& animator = h.Add(nullptr, "Animator");
    FakeNode& other = h.Add(&animator, "Other");
    h.Add(&other, "Leg");
    FakeNode& root = h.Add(&animator, "Root");
    FakeNode& arm = h.Add(&root, "Arm");
    h.Add(&arm, "Hand");
    h.Add(&root, "Leg");
    // Arm, Arm/Hand and Leg match, while the start node's own empty path adds nothing, so the
    // score is 3 and not 4. Other scores 1 for its Leg, and the animator 0, since its paths begin
    // with Other or Root.
    EXPECT_EQ(search.CountSkeletonMatches(root, 0, kEmptyPathRegister), 3);
    EXPECT_EQ(search.FindRoot(animator, true), &root);

    // Nothing matches: none, and the caller keeps its own transform.
    Hierarchy bare;
    FakeNode& lone = bare.Add(nullptr, "Lone");
    bare.Add(&lone, "Nothing");
    EXPECT_EQ(search.FindRoot(lone, true), nullptr);

    // Equal scores: the first in pre-order wins.
    Hierarchy twins;
    FakeNode& top = twins.Add(nullptr, "Top");
    FakeNode& first = twins.Add(&top, "First");
    twins.Add(&first, "Leg");
    FakeNode& second = twins.Add(&top, "Second");
    twins.Add(&second, "Leg");
    EXPECT_EQ(search.FindRoot(top, true), &first);

    // Reduced hierarchy: only the direct children's names count.
    Hierarchy reduced;
    FakeNode& flat = reduced.Add(nullptr, "Flat");
    reduced.Add(&flat, "Arm");
    reduced.Add(&flat, "Hand");
    reduced.Add(&flat, "Leg");
    // Hand counts although the skeleton has it at Arm/Hand, because this mode compares names and
    // ignores depth; by paths only Arm and Leg would match.
    EXPECT_EQ(search.CountNameMatches(flat, view.nodeCount), 3);
    EXPECT_EQ(search.FindRoot(flat, false), &flat);
}
} // namespace
