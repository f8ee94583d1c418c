// Transform helpers on the game's test engine: the recursive search prefers a direct child, otherwise
// the match below the lower-indexed child whatever its depth; find-or-create makes a named child once
// and refuses a prefab that is not a game object; the zeroing masks clear exactly their axes.
#include <gtest/gtest.h>

#include <map>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/GameBehaviour.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/TransformUtil.h"

namespace transform_util_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

std::map<gametest::NativeObject*, TE::Quaternion> g_rotations;

class TransformUtilTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    static GameBehaviour* Node(const char* name, GameBehaviour* parent)
    {
        auto* node = gametest::Create<GameBehaviour>();
        gametest::Place(node, name, parent);
        return node;
    }
    static TE::Transform* Find(GameBehaviour* root, const char* name)
    {
        return TransformUtil::FindChildRecursive(root->get_transform(), rt::StringNew(name));
    }
};

TEST_F(TransformUtilTest, RecursiveSearchPrefersADirectChildThenTheLowerIndexedBranch)
{
    // root -> a -> a1 -> deep "x"; root -> b -> "x" (shallower, but below the later child); root -> "t"
    // and a -> a2 -> "t" (deeper, below the earlier child).
    GameBehaviour* root = Node("root", nullptr);
    GameBehaviour* a = Node("a", root);
    GameBehaviour* b = Node("b", root);
    GameBehaviour* a1 = Node("a1", a);
    GameBehaviour* deepX = Node("x", a1);
    GameBehaviour* shallowX = Node("x", b);
    GameBehaviour* a2 = Node("a2", a);
    Node("t", a2);
    GameBehaviour* directT = Node("t", root);

    EXPECT_EQ(Find(root, "t"), directT->get_transform()) << "a direct child wins over a deeper match";
    EXPECT_EQ(Find(root, "x"), deepX->get_transform()) << "the lower-indexed branch wins whatever the depth";
    EXPECT_NE(Find(root, "x"), shallowX->get_transform());
    EXPECT_EQ(Find(b, "x"), shallowX->get_transform());
    EXPECT_EQ(Find(root, "missing"), nullptr);
    EXPECT_EQ(Find(root, "root"), nullptr) << "the root itself is not below the root";
    EXPECT_EQ(TransformUtil::FindChildRecursive(nullptr, rt::StringNew("x")), nullptr);
}

TEST_F(TransformUtilTest, FindOrCreateChildMakesTheNamedChildOnce)
{
    GameBehaviour* parent = Node("parent", nullptr);
    auto* prefab = rt::NewObject<TE::GameObject>(rt::StringNew("Prefab"));
    const int clonesBefore = gametest::Engine().clones;
    TE::Transform* first =
        TransformUtil::FindOrCreateChild(parent->get_transform(), rt::StringNew("slot"), prefab,
                                         TE::Vector3{1, 2, 3}, TE::Quaternion::get_identity());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(gametest::NativeOf(first->get_gameObject())->name, "slot");
    EXPECT_EQ(first->get_parent(), parent->get_transform());
    EXPECT_EQ(gametest::Engine().lastClonePosition, (TE::Vector3{1, 2, 3}));
    TE::Transform* second =
        TransformUtil::FindOrCreateChild(parent->get_transform(), rt::StringNew("slot"), prefab,
                                         TE::Vector3{9, 9, 9}, TE::Quaternion::get_identity());
    EXPECT_EQ(second, first);
    EXPECT_EQ(gametest::Engine().clones, clonesBefore + 1) << "the second call finds the child";

    // A prefab that is a component: the clone is no game object and the cast fails.
    gametest::ReplaceBody<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
        [](TE::Object*, TE::Vector3*, TE::Quaternion*) -> TE::Object*
        { return rt::NewObject<TE::Transform>(); });
    EXPECT_ANY_THROW(TransformUtil::FindOrCreateChild(parent->get_transform(), rt::StringNew("other"), prefab,
                                                      TE::Vector3{}, TE::Quaternion::get_identity()));
}

TEST_F(TransformUtilTest, ZeroingMasksClearExactlyTheirAxes)
{
    // Rotations stored as their Euler angles, so the test sees the masked angles directly.
    g_rotations.clear();
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_rotation>(
        [](TE::Transform* t, TE::Quaternion* out)
        {
            auto found = g_rotations.find(gametest::NativeOf(t->get_gameObject()));
            *out = found != g_rotations.end() ? found->second : TE::Quaternion{0, 0, 0, 1};
        });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_rotation>(
        [](TE::Transform* t, TE::Quaternion* q)
        { g_rotations[gametest::NativeOf(t->get_gameObject())] = *q; });
    gametest::ReplaceBody<Id::Quaternion_INTERNAL_CALL_Internal_ToEulerRad>(
        [](TE::Quaternion* q, TE::Vector3* out) {
            *out = TE::Vector3{q->x, q->y, q->z};
        });
    gametest::ReplaceBody<Id::Quaternion_INTERNAL_CALL_Internal_FromEulerRad>(
        [](TE::Vector3* e, TE::Quaternion* out) {
            *out = TE::Quaternion{e->x, e->y, e->z, 1};
        });

    struct Case
    {
        int32_t mask;
        TE::Vector3 position;
    };
    const Case cases[] = {
        {0, {1, 2, 3}}, {1, {0, 2, 3}}, {2, {1, 0, 3}}, {4, {1, 2, 0}},
        {5, {0, 2, 0}}, {7, {0, 0, 0}}, {8, {1, 2, 3}}, // no axis bit
    };
    GameBehaviour* node = Node("n", nullptr);
    for (const Case& c : cases)
    {
        node->get_transform()->set_position(TE::Vector3{1, 2, 3});
        TransformUtil::ZeroPositionAxes(node, c.mask);
        EXPECT_EQ(node->get_transform()->get_position(), c.position) << "mask " << c.mask;

        // 0.1, 0.2, 0.3 radians: degrees in the Euler angles, back to the same radians when untouched.
        g_rotations[gametest::NativeOf(node->get_gameObject())] = TE::Quaternion{0.1f, 0.2f, 0.3f, 1};
        TransformUtil::ZeroRotationAxes(node, c.mask);
        const TE::Quaternion r = g_rotations[gametest::NativeOf(node->get_gameObject())];
        const TE::Vector3 expected{c.position.x == 0 ? 0.0f : 0.1f, c.position.y == 0 ? 0.0f : 0.2f,
                                   c.position.z == 0 ? 0.0f : 0.3f};
        EXPECT_NEAR(r.x, expected.x, 1e-5f) << "mask " << c.mask;
        EXPECT_NEAR(r.y, expected.y, 1e-5f) << "mask " << c.mask;
        EXPECT_NEAR(r.z, expected.z, 1e-5f) << "mask " << c.mask;
    }
}
} // namespace transform_util_tests
