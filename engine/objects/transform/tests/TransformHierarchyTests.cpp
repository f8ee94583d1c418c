// Transforms in a live object world: reparenting, sibling order, the messages and flags listeners
// receive, pending changes, root lists, lookups by path, and a property test of the tree invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/objects/transform/tests/TransformWorld.h"

namespace
{
using Messages = std::vector<ReceivedMessage>;

// The flags are the exact sum of the TransformChange bits, so an expected value is compared whole:
// a missing bit fails a test just as an extra one does.
ReceivedMessage Changed(const char* name, int32_t flags)
{
    return ReceivedMessage{name, "OnTransformChanged", flags};
}
// This message and the two built below carry no flags; -1 is what their flags field must hold for
// a whole-message comparison to match.
ReceivedMessage Before(const char* name)
{
    return ReceivedMessage{name, "OnBeforeTransformParentChanged", -1};
}
ReceivedMessage ParentChanged(const char* name)
{
    return ReceivedMessage{name, "OnTransformParentChanged", -1};
}
ReceivedMessage ChildrenChanged(const char* name)
{
    return ReceivedMessage{name, "OnTransformChildrenChanged", -1};
}

// Compares component by component with an absolute tolerance. Callers whose values grow with
// distance pass a tolerance scaled to the value, as the property test does through Tolerance.
void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Normalises the axis first, so callers can pass unnormalised ones such as (1, 2, 3). The axis
// must have a length; the angle is in radians.
Quaternionf About(const Vector3f& axis, float angle)
{
    return AxisAngleToQuaternion(Normalize(axis), angle);
}
} // namespace

// Adds nothing to the shared fixture; it only gives the tests below a suite name of their own.
class TransformHierarchy : public TransformWorldTest
{
};

// Fixes the starting state the other tests build on: a lone transform owns a block, sits in slot
// 0, has the identity pose and is a root of the active scene.
TEST_F(TransformHierarchy, NewTransformAndTreeAfterCreation)
{
    Transform& t = Make("a");
    EXPECT_NE(t.GetTree(), nullptr) << "AfterLoad in mode 0 builds the tree";
    EXPECT_EQ(t.GetTreeIndex(), 0u);
    EXPECT_EQ(t.GetLocalRotation(), Quaternionf::identity);
    EXPECT_EQ(t.GetLocalScale(), Vector3f::one);
    EXPECT_EQ(m_Scene.Roots(), std::vector<Transform*>{&t})
        << "a new root joins the active scene's root list";
    EXPECT_EQ(t.GetScene(), &m_Scene);
    EXPECT_EQ(t.GetTransformType(), kNoScaleTransform);
    ExpectTreeInvariants(t, "single");
}

TEST_F(TransformHierarchy, AfterLoadInCodeCopiesTheSerializedPoseAndDispatchesInternally)
{
    GameObject* gameObject = CreateObjectOfClass<GameObject>();
    gameObject->SetName("loaded");
    m_GameObjects.push_back(gameObject);
    // The listener goes in before the transform, because adding the transform is what sends the
    // message; a listener added later would have missed it.
    gameObject->AddComponentInternal(CreateObjectOfClass<TransformListener>());
    Transform* transform = CreateObjectOfClass<Transform>();
    transform->Reset();
    // Written before the transform joins its game object, since joining copies these serialized
    // values into the tree. Three equal scale components of 2 classify as uniform scale.
    transform->SetSerializedLocalPose(Vector3f(1, 2, 3), Quaternionf::identity, Vector3f(2, 2, 2));
    gameObject->AddComponentInternal(transform);
    EXPECT_EQ(transform->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(transform->GetTransformType(), kUniformScaleTransform);
    // 0x8B is 0x80 (internal) + 0x08 (scale) + 0x02 (rotation) + 0x01 (position). One message
    // covers the whole loaded pose.
    EXPECT_EQ(Take(), (Messages{Changed("loaded", 0x8B)}));
}

TEST_F(TransformHierarchy, SetParentToTheCurrentFatherDoesNothing)
{
    Transform& root = Make("root", true);
    Transform& child = MakeChild("child", root, true);
    // True means that the wanted father holds after the call, not that something moved. The same
    // goes for a root that is given no father. The property test relies on this when it expects
    // true for each request that forms no cycle.
    EXPECT_TRUE(child.SetParent(&root));
    EXPECT_TRUE(root.SetParent(nullptr));
    // Take hands over the recorded messages and leaves the record empty. An empty answer here also
    // shows that Make and MakeChild leave nothing behind from the set-up.
    EXPECT_TRUE(Take().empty());
}

TEST_F(TransformHierarchy, SetParentRefusesCycles)
{
    Transform& root = Make("root", true);
    Transform& child = MakeChild("child", root, true);
    Transform& grandchild = MakeChild("grandchild", child, true);
    std::vector<std::string> before = ChainNames(root);
    // Three shapes of a cycle: a transform under itself, one under its direct child, and a root
    // under a descendant two levels down. The last one passes an option, so the refusal does not
    // hang on the default.
    EXPECT_FALSE(child.SetParent(&child));
    EXPECT_FALSE(child.SetParent(&grandchild));
    EXPECT_FALSE(root.SetParent(&grandchild, kKeepLocalPose));
    EXPECT_TRUE(Take().empty()) << "refused without a message";
    EXPECT_EQ(ChainNames(root), before);
    ExpectTreeInvariants(root, "after refusals");
}

TEST_F(TransformHierarchy, SetParentRefusesGameObjectsBeingDestroyed)
{
    Transform& root = Make("root", true);
    Transform& other = Make("other", true);
    // Marks the game object as being destroyed without freeing it, so both directions can be
    // tried: moving the doomed transform, and moving another one below it.
    other.GetGameObject().GameObjectWillBeDestroyed();
    EXPECT_FALSE(other.SetParent(&root));
    EXPECT_FALSE(root.SetParent(&other));
    EXPECT_EQ(root.GetChildCount(), 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(TransformHierarchy, SetParentRefusedWhileAFatherIsBeingActivated)
{
    Transform& father = Make("father", true, true);
    Transform& child = MakeChild("child", father, false);
    Transform& other = Make("other", false, true);
    // The callbacks capture nothing and reach their objects through these statics. They are
    // assigned in the body rather than in an initialiser, which would run only once per process
    // and keep stale pointers if the test ran again.
    static Transform* s_Child;
    static Transform* s_Other;
    static bool s_Result;
    s_Child = &child;
    s_Other = &other;
    // Starts as true so that the false expected later can only come from a callback that ran and
    // was refused.
    s_Result = true;
    TransformListener* listener = ListenerOf(father);
    // Runs in the middle of the father's deactivation. The child's old father is then in
    // transition, which is enough for a refusal even though the new father is not being touched.
    listener->onDeactivate = [](TransformListener&, int32_t) { s_Result = s_Child->SetParent(s_Other); };
    {
        LogCapture log;
        father.GetGameObject().Deactivate(0);
        EXPECT_EQ(
            log.Count("Cannot change GameObject hierarchy while activating or deactivating the parent."), 1);
    }
    // Taken off before the father is activated and deactivated again, so the first callback cannot
    // run in the second half of the test.
    listener->onDeactivate = nullptr;
    EXPECT_FALSE(s_Result) << "the old father is being deactivated";
    EXPECT_EQ(child.GetParent(), &father);

    // The same for the new father's game object.
    static Transform* s_Loose;
    s_Loose = &Make("loose");
    // Here the moved transform is a root with no father in transition; only the new father, the
    // listener's own transform, is being deactivated.
    listener->onDeactivate = [](TransformListener& self, int32_t)
    { s_Result = s_Loose->SetParent(static_cast<Transform*>(self.GetGameObject().GetTransformComponent())); };
    // The father was deactivated above and has to be active again for the next Deactivate to reach
    // the callback.
    father.GetGameObject().Activate();
    {
        LogCapture log;
        father.GetGameObject().Deactivate(0);
        EXPECT_EQ(log.Count("Cannot change GameObject hierarchy"), 1);
    }
    listener->onDeactivate = nullptr;
    EXPECT_FALSE(s_Result);
    EXPECT_EQ(s_Loose->GetParent(), nullptr);
}

TEST_F(TransformHierarchy, GrandchildMovedToGrandparentKeepsLocalValues)
{
    Transform& a = Make("a");
    Transform& b = MakeChild("b", a);
    Transform& c = MakeChild("c", b);
    Transform& d = MakeChild("d", a);
    // The child below d makes the last descendant of a differ from its last child. The chain
    // starts as a, b, c, d, e; a run linked directly after d instead of after e would separate d
    // from its own child.
    MakeChild("e", d);
    // A rotated and scaled grandparent and a shifted father make the old and new world poses of c
    // differ, so local values that were recomputed by mistake would show.
    a.SetLocalPositionRotationScale(Vector3f(1, 0, 0), About(Vector3f(0, 0, 1), 0.5f), Vector3f(2, 2, 2));
    b.SetLocalPosition(Vector3f(0, 3, 0));
    c.SetLocalPositionRotationScale(Vector3f(4, 5, 6), About(Vector3f(1, 0, 0), 0.25f), Vector3f(1, 2, 3));
    Vector3f p = c.GetLocalPosition();
    Quaternionf q = c.GetLocalRotation();
    Vector3f s = c.GetLocalScale();

    ASSERT_TRUE(c.SetParent(&a, kKeepLocalPose));
    // Compared exactly, not within a tolerance: with kKeepLocalPose the stored values are carried
    // over and no arithmetic may touch them.
    EXPECT_EQ(c.GetLocalPosition(), p);
    EXPECT_EQ(c.GetLocalRotation(), q);
    EXPECT_EQ(c.GetLocalScale(), s);
    // The children of a were b and d, so the child list now reads b, d, c. The chain checked next
    // is a separate structure and has to agree with it.
    EXPECT_EQ(&a.GetChild(a.GetChildCount() - 1), &c) << "the child order of the grandparent ends with it";
    EXPECT_EQ(ChainNames(a), (std::vector<std::string>{"a", "b", "d", "e", "c"}))
        << "the run follows the grandparent's last descendant";
    ExpectTreeInvariants(a, "grandchild moved");
}

TEST_F(TransformHierarchy, BecomingARootCreatesATreeAndJoinsTheOldRootsScene)
{
    Scene& other = m_OtherScene;
    Transform& root = Make("root");
    Transform& child = MakeChild("child", root);
    MakeChild("grandchild", child);
    MakeChild("sibling", root);
    // The old root lives in a scene that is not the active one.
    m_Player.RemoveRootTransform(root);
    // Moving the root to the inactive scene tells two rules apart: a newly made root joins the
    // active scene, while a child that becomes a root must follow its old root.
    m_Player.AddRootTransform(&other, root);
    TransformTree* oldTree = root.GetTree();
    // Four slots are root, child, grandchild and sibling. The child takes its grandchild along, so
    // two stay behind.
    ASSERT_EQ(oldTree->GetUsedCount(), 4u);

    ASSERT_TRUE(child.SetParent(nullptr));
    // The child needs a block of its own because a tree holds one hierarchy, with its root in slot
    // 0.
    EXPECT_NE(child.GetTree(), oldTree);
    EXPECT_EQ(child.GetTreeIndex(), 0u);
    EXPECT_EQ(oldTree->GetUsedCount(), 2u) << "the run left the old tree";
    EXPECT_EQ(other.Roots(), (std::vector<Transform*>{&root, &child}));
    EXPECT_TRUE(m_Scene.Roots().empty());
    ExpectTreeInvariants(root, "old root");
    ExpectTreeInvariants(child, "new root");
}

TEST_F(TransformHierarchy, RootWithChildrenJoiningATreeKeepsTheirOrder)
{
    Transform& target = Make("target");
    MakeChild("existing", target);
    Transform& root = Make("root");
    for (const char* name : {"c0", "c1", "c2"})
        MakeChild(name, root);
    // Only the two roots are listed, in the order they were made; the three children under the
    // second one never appear here.
    EXPECT_EQ(m_Scene.Roots(), (std::vector<Transform*>{&target, &root}));

    ASSERT_TRUE(root.SetParent(&target, kKeepLocalPose));
    // The whole run changes blocks, not just the moved root. A descendant still bound to the old
    // block would read poses from a tree it no longer belongs to.
    EXPECT_EQ(root.GetTree(), target.GetTree());
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(root.GetChild(i).GetTree(), target.GetTree());
    // The run goes behind the target's existing descendants and keeps its inner order, so
    // depth-first order holds without sorting.
    EXPECT_EQ(ChainNames(target), (std::vector<std::string>{"target", "existing", "root", "c0", "c1", "c2"}));
    EXPECT_EQ(m_Scene.Roots(), std::vector<Transform*>{&target}) << "it left the root list";
    ExpectTreeInvariants(target, "joined");
}

TEST_F(TransformHierarchy, KeepWorldPoseUnderScaledAndRotatedFathers)
{
    // Each case describes only the father; the moved transform starts from the same pose in all of
    // them.
    struct Case
    {
        const char* name;
        Vector3f fatherScale;
        Quaternionf fatherRotation;
    };
    // The cases differ in what the father's scale does to the inverse. "mirrored" flips one axis
    // and has determinant -1; "two mirrors" flips two, so its determinant is -2 x -0.5 x 1 = 1 and
    // it keeps handedness although two components are negative.
    const Case cases[] = {
        {"uniform", Vector3f(2, 2, 2), About(Vector3f(0, 1, 0), 1.0f)},
        {"non-uniform", Vector3f(0.5f, 2, 3), About(Vector3f(1, 1, 0), -0.7f)},
        {"mirrored", Vector3f(-1, 1, 1), About(Vector3f(0, 0, 1), 2.0f)},
        {"two mirrors", Vector3f(-2, -0.5f, 1), Quaternionf::identity},
    };
    for (const Case& k : cases)
    {
        Transform& father = Make("father");
        father.SetLocalPositionRotationScale(Vector3f(3, -1, 2), k.fatherRotation, k.fatherScale);
        Transform& moved = Make("moved");
        moved.SetLocalPositionRotationScale(Vector3f(1, 2, 3), About(Vector3f(1, 2, 3), 0.9f),
                                            Vector3f(1, 1, 1));
        // Only position and rotation are kept for comparison. The world scale is left out because
        // a local scale cannot express every world scale under a rotated, non-uniformly scaled
        // father.
        Vector3f position = moved.GetPosition();
        Quaternionf rotation = moved.GetRotation();

        ASSERT_TRUE(moved.SetParent(&father, kKeepWorldPose));
        // The local pose is solved from the world pose and then multiplied back along the father
        // chain, so the result matches within rounding, not to the bit.
        ExpectNear(moved.GetPosition(), position, 1e-4f, k.name);
        EXPECT_TRUE(CompareRotationApproximately(moved.GetRotation(), rotation, 1e-4f)) << k.name;

        // And back to a root.
        ASSERT_TRUE(moved.SetParent(nullptr, kKeepWorldPose));
        // A root has no father chain, so its local values are its world values and can be compared
        // with the world pose taken at the start.
        ExpectNear(moved.GetLocalPosition(), position, 1e-4f, k.name);
        EXPECT_TRUE(CompareRotationApproximately(moved.GetLocalRotation(), rotation, 1e-4f)) << k.name;
    }
}

TEST_F(TransformHierarchy, ReparentMessagesAndListenerFlags)
{
    Transform& oldFather = Make("oldFather", true);
    Transform& moved = MakeChild("moved", oldFather, true);
    MakeChild("below", moved, true);
    // Has no listener, so it moves with the run but must not appear in any of the expected message
    // lists.
    MakeChild("quiet", moved, false);
    Transform& newFather = Make("newFather", true);
    MakeChild("sibling", newFather, true);

    ASSERT_TRUE(moved.SetParent(&newFather, kKeepLocalPose));
    // 0x4B is 0x40 (parent) + 0x08 + 0x02 + 0x01; the descendant adds 0x10 (by ancestor) and gets
    // 0x5B. The pose bits are sent even though the local pose is kept, since a new father can
    // change the world pose. The order is fixed: the run is warned, told of the change, then told
    // of the new father; after that the old father hears, then the new one.
    EXPECT_EQ(Take(), (Messages{Before("moved"), Before("below"), Changed("moved", 0x4B),
                                Changed("below", 0x5B), ParentChanged("moved"), ParentChanged("below"),
                                ChildrenChanged("oldFather"), ChildrenChanged("newFather")}));

    // Moving back within one tree: same flags.
    ASSERT_TRUE(moved.SetParent(&newFather.GetChild(0), kKeepWorldPose));
    EXPECT_EQ(Take(), (Messages{Before("moved"), Before("below"), Changed("moved", 0x4B),
                                Changed("below", 0x5B), ParentChanged("moved"), ParentChanged("below"),
                                ChildrenChanged("newFather"), ChildrenChanged("sibling")}));
    ExpectTreeInvariants(newFather, "moved within the tree");
    ExpectTreeInvariants(oldFather, "left behind");
}

TEST_F(TransformHierarchy, SiblingMoves)
{
    Transform& father = Make("father", true);
    Transform& first = MakeChild("first", father, true);
    Transform& middle = MakeChild("middle", father, true);
    MakeChild("under", middle, true);
    Transform& last = MakeChild("last", father, true);

    // Moving to the front returns early when nothing would change, while moving to the end does
    // not check. The next two steps pin down that difference.
    first.SetAsFirstSibling();
    EXPECT_TRUE(Take().empty()) << "the first child moved to the front changes nothing";

    last.SetAsLastSibling();
    EXPECT_EQ(Take(), (Messages{Changed("last", 0x100), ChildrenChanged("father")}))
        << "the last child moved to the end still dispatches";
    EXPECT_EQ(ChainNames(father), (std::vector<std::string>{"father", "first", "middle", "under", "last"}));

    middle.SetAsFirstSibling();
    // The moved transform gets 0x100 alone. Its descendant gets 0x111: the same 0x100, plus 0x10
    // for a change that came from an ancestor and 0x01, which a descendant also receives.
    EXPECT_EQ(Take(),
              (Messages{Changed("middle", 0x100), Changed("under", 0x111), ChildrenChanged("father")}));
    EXPECT_EQ(ChainNames(father), (std::vector<std::string>{"father", "middle", "under", "first", "last"}));
    ExpectTreeInvariants(father, "middle first");

    // The children are middle, first, last at this point; index 1 puts middle between the other
    // two. The order changes fully although nobody is told.
    middle.SetSiblingIndex(1, false);
    EXPECT_TRUE(Take().empty()) << "without notify nothing is sent";
    EXPECT_EQ(ChainNames(father), (std::vector<std::string>{"father", "first", "middle", "under", "last"}));
    // An index past the end counts as the last place: first moves from index 0 to index 2 of three
    // children. It has no descendants, so only one change message is expected.
    first.SetSiblingIndex(100, true);
    EXPECT_EQ(Take(), (Messages{Changed("first", 0x100), ChildrenChanged("father")}));
    EXPECT_EQ(ChainNames(father), (std::vector<std::string>{"father", "middle", "under", "last", "first"}));
    ExpectTreeInvariants(father, "indices past the end");

    father.SetAsFirstSibling();
    EXPECT_TRUE(Take().empty()) << "a root has no siblings";
}

TEST_F(TransformHierarchy, LocalSettersDispatchOnlyOnChange)
{
    Transform& root = Make("root", true);
    Transform& child = MakeChild("child", root, true);
    struct Case
    {
        const char* name;
        // Applied to the root only; the child is there to show what reaches a descendant.
        void (*apply)(Transform&);
        Messages expected;
    };
    // The cases run in order and each starts from the pose the one before left, so moving one
    // changes the meaning of the next. Descendants get the sent flags plus 0x11: 0x02 becomes
    // 0x13, and 0x0B becomes 0x1B. A scale change sends 0x0B, not 0x08 alone. The rotations (0, 0,
    // 1, 1) and (0, 0, 2, 2) both normalise to (0, 0, 0.7071, 0.7071), so the second one is no
    // change.
    const Case cases[] = {
        {"position",
         [](Transform& t) { t.SetLocalPosition(Vector3f(1, 0, 0)); },
         {Changed("root", 0x01), Changed("child", 0x11)}},
        {"same position", [](Transform& t) { t.SetLocalPosition(Vector3f(1, 0, 0)); }, {}},
        {"rotation",
         [](Transform& t) { t.SetLocalRotation(Quaternionf(0, 0, 1, 1)); },
         {Changed("root", 0x02), Changed("child", 0x13)}},
        {"same rotation unnormalised", [](Transform& t) { t.SetLocalRotation(Quaternionf(0, 0, 2, 2)); }, {}},
        {"scale",
         [](Transform& t) { t.SetLocalScale(Vector3f(2, 2, 2)); },
         {Changed("root", 0x0B), Changed("child", 0x1B)}},
        {"all, scale unchanged",
         [](Transform& t)
         { t.SetLocalPositionRotationScale(Vector3f(5, 0, 0), Quaternionf::identity, Vector3f(2, 2, 2)); },
         {Changed("root", 0x03), Changed("child", 0x13)}},
        {"all, nothing changed",
         [](Transform& t)
         { t.SetLocalPositionRotationScale(Vector3f(5, 0, 0), Quaternionf::identity, Vector3f(2, 2, 2)); },
         {}},
        {"world position kept", [](Transform& t) { t.SetPosition(t.GetPosition()); }, {}},
        {"rotate by nothing", [](Transform& t) { t.RotateAround(Vector3f::zero, 1.0f); }, {}},
        {"rotate by zero angle", [](Transform& t) { t.RotateAround(Vector3f(0, 1, 0), 0.0f); }, {}},
        {"world position",
         [](Transform& t) { t.SetPosition(Vector3f(0, 0, 1)); },
         {Changed("root", 0x01), Changed("child", 0x11)}},
        {"world position and rotation",
         [](Transform& t) { t.SetPositionAndRotation(Vector3f(0, 0, 2), About(Vector3f(1, 0, 0), 1.0f)); },
         {Changed("root", 0x03), Changed("child", 0x13)}},
        {"without notification",
         [](Transform& t)
         { t.SetPositionAndRotationWithoutNotification(Vector3f(9, 9, 9), Quaternionf::identity); },
         {}},
    };
    for (const Case& c : cases)
    {
        c.apply(root);
        EXPECT_EQ(Take(), c.expected) << c.name;
    }
    // The silent setter of the last case did write its value. Without this check, a setter that
    // did nothing would pass the table too.
    EXPECT_EQ(root.GetLocalPosition(), Vector3f(9, 9, 9));
    // Slot 0 is the root. A flag left here would be picked up by a later flush and announce a
    // change that was meant to stay silent.
    EXPECT_EQ(root.GetTree()->m_PendingChanges[0], 0) << "writes without notification record nothing";
    (void)child;
}

TEST_F(TransformHierarchy, RotateAroundAWorldAxis)
{
    Transform& root = Make("root", true);
    // The angle is a quarter turn, so z and w are the sine and cosine of half of it, both 0.7071.
    // They come from a polynomial, which is why those two allow a wider error than x and y.
    root.RotateAround(Vector3f(0, 0, 1), 1.5707964f);
    Quaternionf q = root.GetLocalRotation();
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_NEAR(q.z, 0.70710678f, 1e-4f);
    EXPECT_NEAR(q.w, 0.70710678f, 1e-4f);
    EXPECT_EQ(Take(), (Messages{Changed("root", 0x02)}));

    // Under a rotated father the axis stays a world axis.
    Transform& child = MakeChild("child", root, true);
    child.RotateAround(Vector3f(1, 0, 0), 0.5f);
    // The child starts with the father's world rotation q. A turn about a world axis multiplies
    // from the left; a turn about the child's own axis would be q times the turn instead.
    Quaternionf expected = About(Vector3f(1, 0, 0), 0.5f) * q;
    EXPECT_TRUE(CompareRotationApproximately(child.GetRotation(), expected, 1e-3f));
}

TEST_F(TransformHierarchy, PendingChangesAndFlush)
{
    Transform& root = Make("root", true);
    Transform& a = MakeChild("a", root, true);
    Transform& a1 = MakeChild("a1", a, true);
    Transform& b = MakeChild("b", root, true);
    Transform& b1 = MakeChild("b1", b, true);

    // A pending change of its own keeps 0x10 away from a descendant.
    a1.SetLocalRotationWithoutNotification(Quaternionf(0, 1, 0, 1));
    root.SetLocalPosition(Vector3f(1, 0, 0));
    // a1 already held 0x02 from its silent rotation. The root's move adds 0x01 and leaves out
    // 0x10, giving 0x03, where the clean descendants get 0x11.
    EXPECT_EQ(Take(), (Messages{Changed("root", 0x01), Changed("a", 0x11), Changed("a1", 0x03),
                                Changed("b", 0x11), Changed("b1", 0x11)}));

    // Flushing dispatches each pending run once, with the flags recorded.
    a.SetLocalPositionWithoutNotification(Vector3f(0, 1, 0));
    a1.SetLocalScaleWithoutNotification(Vector3f(3, 3, 3));
    // Two silent writes to one slot add up: 0x01 for the position and 0x02 for the rotation are
    // announced later as a single 0x03.
    b1.SetLocalPositionWithoutNotification(Vector3f(0, 0, 1));
    b1.SetLocalRotationWithoutNotification(Quaternionf(1, 0, 0, 1));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(a1.GetTransformType(), kUniformScaleTransform)
        << "the type follows a scale written without notice";
    root.FlushPendingChanges();
    // a was written itself and gets 0x01. a1 has its own 0x08 and takes 0x01 from a, which makes
    // 0x09, again without 0x10. b1 gets its two recorded bits. The root and b had nothing pending
    // above them or on them, so they hear nothing.
    EXPECT_EQ(Take(), (Messages{Changed("a", 0x01), Changed("a1", 0x09), Changed("b1", 0x03)}));
    root.FlushPendingChanges();
    EXPECT_TRUE(Take().empty()) << "nothing is left pending";
    (void)b;
}

TEST_F(TransformHierarchy, ListenersAreCollectedBeforeAnyMessageIsSent)
{
    Transform& root = Make("root", true);
    Transform& a = MakeChild("a", root, true);
    Transform& b = MakeChild("b", root, true);
    static Transform* s_B;
    s_B = &b;
    // The root's move reaches a as 0x11, and this is when the callback moves b, in the middle of
    // the outer dispatch. The test on the flags limits it to changes that come from an ancestor.
    ListenerOf(a)->onChanged = [](TransformListener&, int32_t flags)
    {
        if (flags == 0x11)
            s_B->SetLocalPosition(Vector3f(7, 0, 0));
    };
    root.SetLocalPosition(Vector3f(1, 0, 0));
    // b's own move starts a new dispatch on a clean run, then the first dispatch reaches b as collected.
    EXPECT_EQ(Take(),
              (Messages{Changed("root", 0x01), Changed("a", 0x11), Changed("b", 0x01), Changed("b", 0x11)}));
    // The callback uses a static pointer to b, so it must not stay in place for messages sent
    // after this test body.
    ListenerOf(a)->onChanged = nullptr;
}

TEST_F(TransformHierarchy, ListenerBitFollowsTheGameObjectsComponents)
{
    Transform& root = Make("root", false);
    Transform& child = MakeChild("child", root, false);
    EXPECT_FALSE(root.GetTree()->GetListenerBit(child.GetTreeIndex()));
    // The bit follows the component list at once, with no rebuild of the tree in between. A
    // dispatch finds listeners by this bit, so a stale 0 would silence the new component.
    child.GetGameObject().AddComponentInternal(CreateObjectOfClass<TransformListener>());
    EXPECT_TRUE(root.GetTree()->GetListenerBit(child.GetTreeIndex()));
    root.SetLocalPosition(Vector3f(1, 1, 1));
    EXPECT_EQ(Take(), (Messages{Changed("child", 0x11)}));

    GameObject& gameObject = child.GetGameObject();
    TransformListener* listener = ListenerOf(child);
    // Removed from the game object first and deleted afterwards, so the list never holds a pointer
    // to a freed component. The removal has to clear the slot's bit, or a dispatch would still
    // count the transform as a listener.
    gameObject.RemoveComponentAtIndex(gameObject.GetComponentIndex(listener));
    Object::DeleteInstance(listener);
    EXPECT_FALSE(root.GetTree()->GetListenerBit(child.GetTreeIndex()));
    root.SetLocalPosition(Vector3f(2, 2, 2));
    EXPECT_TRUE(Take().empty());
}

TEST_F(TransformHierarchy, LargeRunOfListenersInDepthFirstOrder)
{
    Transform& root = Make("n0", true);
    Transform* last = &root;
    std::vector<std::string> names{"n0"};
    for (int i = 1; i < 200; ++i)
    {
        // The name stays in the vector while its characters are passed to MakeChild below.
        names.push_back("n" + std::to_string(i));
        // Alternate between deepening the chain and adding siblings, to exercise growth and order.
        Transform& parent = (i % 3 == 0) ? root : *last;
        // Each multiple of three starts a new child of the root and the next two numbers go below
        // it: n3 under n0, n4 under n3, n5 under n4. Blocks have to grow many times on the way to
        // 200 slots if they start small.
        last = &MakeChild(names.back().c_str(), parent, true);
    }
    ExpectTreeInvariants(root, "200 listeners");
    root.SetLocalPosition(Vector3f(1, 0, 0));
    Messages received = Take();
    // An assertion rather than an expectation, because the loop below indexes the chain by message
    // number.
    ASSERT_EQ(received.size(), 200u);
    std::vector<std::string> chain = ChainNames(root);
    for (size_t i = 0; i < received.size(); ++i)
    {
        EXPECT_EQ(received[i].object, chain[i]);
        // Only the first message is the root's own change; the other 199 carry 0x10 for the
        // ancestor and 0x01.
        EXPECT_EQ(received[i].flags, i == 0 ? 0x01 : 0x11);
    }
}

TEST_F(TransformHierarchy, DestroyTreeAndRebuildKeepThePose)
{
    Transform& root = Make("root");
    Transform& child = MakeChild("child", root);
    child.SetLocalPositionRotationScale(Vector3f(1, 2, 3), About(Vector3f(0, 1, 0), 0.3f),
                                        Vector3f(-1, 2, 2));
    Vector3f world = child.GetPosition();
    // Releasing the block from the root unbinds the descendants too. The poses have to be written
    // back into the serialized copies first, since these are all that is left afterwards.
    root.DestroyTree();
    EXPECT_EQ(root.GetTree(), nullptr);
    EXPECT_EQ(child.GetTree(), nullptr);
    EXPECT_EQ(child.GetSerializedLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(child.GetSerializedLocalScale(), Vector3f(-1, 2, 2));
    // Called on the child on purpose: the rebuild has to start from the top of the hierarchy, so
    // both end up in one block.
    child.RebuildTree();
    EXPECT_EQ(root.GetTree(), child.GetTree());
    EXPECT_EQ(child.GetPosition(), world);
    // The scale (-1, 2, 2) has unequal magnitudes, which gives 2, and an odd number of negative
    // axes, which gives 4; the type is 6. It is computed again from the restored scale.
    EXPECT_EQ(child.GetTransformType(), kNonUniformScaleTransform | kOddNegativeScaleTransform);
    ExpectTreeInvariants(root, "rebuilt");

    // A rebuild over an existing tree keeps the tree's values, not the serialized copies.
    child.SetLocalPosition(Vector3f(4, 4, 4));
    root.RebuildTree();
    EXPECT_EQ(child.GetLocalPosition(), Vector3f(4, 4, 4));
    ExpectTreeInvariants(root, "rebuilt again");
}

TEST_F(TransformHierarchy, RemoveFromParentReleasesTheRun)
{
    Transform& root = Make("root", true);
    Transform& a = MakeChild("a", root);
    MakeChild("a1", a);
    Transform& b = MakeChild("b", root);
    a.RemoveFromParent(true);
    // The argument decides whether the father is told. The removed transform itself gets no change
    // message, unlike in a SetParent.
    EXPECT_EQ(Take(), (Messages{ChildrenChanged("root")}));
    EXPECT_EQ(root.GetChildCount(), 1);
    // Four slots were in use; a and a1 gave theirs back, which leaves the root and b.
    EXPECT_EQ(root.GetTree()->GetUsedCount(), 2u);
    EXPECT_EQ(a.GetParent(), &root) << "the father link stays for the destruction that follows";
    ExpectTreeInvariants(root, "after removal");
    b.RemoveFromParent(false);
    EXPECT_EQ(root.GetChildCount(), 0);
    EXPECT_TRUE(Take().empty());
    // Put the links back so that the world is consistent for tear-down.
    a.SetParentInternal(nullptr);
    a.RebuildTree();
}

TEST_F(TransformHierarchy, CloneLinksAreRebuiltFromTheTree)
{
    // A source hierarchy and one loose transform per source transform to serve as its clone.
    Transform& root = Make("root");
    Transform& a = MakeChild("a", root);
    Transform& a1 = MakeChild("a1", a);
    Transform& b = MakeChild("b", root);
    a1.SetLocalPosition(Vector3f(1, 2, 3));
    b.SetLocalScale(Vector3f(2, 3, 4));
    std::vector<Transform*> sourcesInOrder{&root, &a, &a1, &b};
    std::vector<Transform*> clones;
    for (Transform* source : sourcesInOrder)
    {
        Transform& clone = Make((std::string(source->GetName()) + "'").c_str());
        // Each clone gives up the block it was made with, so it is unbound when the rebuild binds
        // it to the shared one.
        clone.DestroyTree();
        clones.push_back(&clone);
    }

    // Copy the run, note the source of every new slot and the new slot of every source slot, then put
    // the clones into the slots.
    TransformTree* from = root.GetTree();
    // Exactly as many slots as the run has. The copy fills slots 0 to 3 in depth-first order,
    // whatever slots the sources occupy.
    TransformTree* tree = TransformTree::Create(4);
    TransformTree::CopySubtreeToEmpty(*from, 0, *tree);
    // The two tables are indexed from opposite sides: sources by the new slot, map by the old one.
    // Both are sized by capacity, not by the used count, because a used slot can have any number
    // below the capacity. -1 marks old slots that have no copy.
    std::vector<Transform*> sources(tree->m_Capacity);
    std::vector<int32_t> map(from->m_Capacity, -1);
    // Walks both chains in step; they have the same order, so each pair of slots belongs together.
    // The walk ends with the copy's chain, after four pairs.
    for (int32_t s = 0, d = 0; d != -1; s = from->m_NextIndices[s], d = tree->m_NextIndices[d])
    {
        // After the copy the new slot still names the source transform. It has to be saved here,
        // before the last line of the loop puts the clone in its place.
        sources[d] = tree->m_Transforms[d];
        map[s] = d;
        size_t which =
            std::find(sourcesInOrder.begin(), sourcesInOrder.end(), sources[d]) - sourcesInOrder.begin();
        tree->m_Transforms[d] = clones[which];
    }
    // Reads poses and order from the block and the children from the sources, translating old
    // slots to new ones through the map. Each slot must hold its clone by now.
    tree->RebuildTransformLinks(sources.data(), map.data(), 0);

    Transform& rootClone = *clones[0];
    EXPECT_EQ(rootClone.GetParent(), nullptr);
    ASSERT_EQ(rootClone.GetChildCount(), 2);
    // Clones have the indices of their sources: 0 root, 1 a, 2 a1, 3 b. The root's children are
    // therefore 1 and 3, in the source's order.
    EXPECT_EQ(&rootClone.GetChild(0), clones[1]);
    EXPECT_EQ(&rootClone.GetChild(1), clones[3]);
    EXPECT_EQ(clones[2]->GetParent(), clones[1]);
    EXPECT_EQ(clones[2]->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(clones[3]->GetLocalScale(), Vector3f(2, 3, 4));
    EXPECT_EQ(clones[3]->GetTransformType(), kNonUniformScaleTransform);
    ExpectTreeInvariants(rootClone, "clone");
    ExpectTreeInvariants(root, "source untouched");
}

TEST_F(TransformHierarchy, ATransformItsFatherDoesNotListStillGetsATree)
{
    Transform& root = Make("root");
    Transform& child = MakeChild("child", root);
    child.SetLocalPosition(Vector3f(1, 2, 3));
    root.DestroyTree();
    root.GetChildrenInternal().clear(); // a broken link, as a damaged file could leave it
    // The block was released above, so this read has to bring the child a tree again and still
    // give the pose it had before.
    EXPECT_EQ(child.GetLocalPosition(), Vector3f(1, 2, 3));
    // Slot 0 means that the new block begins at the child itself. The father link still names the
    // root, but a walk down from the root would not find the child.
    EXPECT_EQ(child.GetTreeIndex(), 0u);
    EXPECT_NE(child.GetTree(), root.GetTree());
    // Repair the link for tear-down.
    child.SetParentInternal(nullptr);
}

TEST_F(TransformHierarchy, QueriesOfTheHierarchy)
{
    Transform& root = Make("root");
    Transform& a = MakeChild("a", root);
    Transform& b = MakeChild("b", a);
    Transform& c = MakeChild("c", root);
    EXPECT_EQ(&b.GetRoot(), &root);
    EXPECT_TRUE(b.IsChildOf(root));
    // A transform counts as a child of itself. The property test uses this to treat a move under
    // itself as a cycle and to include the moved transform in its run.
    EXPECT_TRUE(b.IsChildOf(b));
    EXPECT_FALSE(root.IsChildOf(b));
    EXPECT_FALSE(c.IsChildOf(a));
    EXPECT_EQ(b.GetDepth(), 2);
    EXPECT_EQ(root.GetDepth(), 0);
    EXPECT_EQ(root.CountHierarchy(), 4);
    // The path to nothing includes the root's name. With an ancestor given, the ancestor's own
    // name is left out, so the path to the transform itself is empty.
    EXPECT_EQ(b.GetPathTo(nullptr), "root/a/b");
    EXPECT_EQ(b.GetPathTo(&root), "a/b");
    EXPECT_EQ(b.GetPathTo(&a), "b");
    EXPECT_EQ(b.GetPathTo(&b), "");
    EXPECT_EQ(b.GetPathTo(&c), "root/a/b") << "an ancestor that is not one counts as none";
    // Only roots are in a scene's list, so a descendant's scene is that of its root.
    EXPECT_EQ(b.GetScene(), &m_Scene);
}

TEST_F(TransformHierarchy, FindByRelativePath)
{
    Transform& root = Make("root", false, true);
    // Two siblings share a name and only the second one has a "leaf". The first has a "leafy",
    // which must not match "leaf" as a prefix.
    Transform& twin1 = MakeChild("twin", root);
    Transform& twin2 = MakeChild("twin", root);
    Transform& leaf = MakeChild("leaf", twin2);
    Transform& dot = MakeChild(".hidden", root);
    MakeChild("leafy", twin1);

    struct Case
    {
        Transform* from;
        const char* path;
        Transform* expected;
    };
    // ".." climbs one level and gives null above a root, while a name that merely starts with a
    // dot, like ".hidden", is an ordinary name. From leaf, "../../twin" climbs to twin2 and to
    // root, then takes the first child named twin.
    const Case cases[] = {
        {&root, "", &root},
        {&root, "..", nullptr},
        {&leaf, "..", &twin2},
        {&leaf, "../..", &root},
        {&leaf, "../../twin", &twin1},
        {&root, "twin", &twin1},
        {&root, "twin/leaf", &leaf}, // the first twin has no "leaf" and is passed over
        {&root, "twin/lea", nullptr},
        {&root, "tw", nullptr},
        {&root, ".hidden", &dot},
        {&root, "missing/leaf", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.from->Find(c.path), c.expected) << c.path;
}

// A lookup stops at 2000 nested calls: each "../" is one more call, and the count is back to 0 afterwards.
TEST_F(TransformHierarchy, FindGivesUpPast2000NestedCalls)
{
    Transform* deepest = &Make("root", false, true);
    std::vector<Transform*> chain{deepest};
    // The root and 2001 links make a chain of 2002 entries, deep enough that the limit is met
    // before the root.
    for (int32_t i = 0; i < 2001; ++i)
    {
        deepest = &MakeChild("link", *deepest);
        chain.push_back(deepest);
    }
    std::string up;
    for (int32_t i = 0; i < 1999; ++i)
        up += "../";
    // 1999 steps up and the final call for the empty rest make 2000. The result is chain[2002 - 1
    // - 1999], which is chain[2].
    EXPECT_EQ(deepest->Find(up.c_str()), chain[chain.size() - 1 - 1999]); // 2000 calls
    // One step more would land on chain[1], which exists, so null here comes from the limit and
    // not from running out of fathers.
    EXPECT_EQ(deepest->Find((up + "../").c_str()), nullptr);              // 2001 calls
    // A short lookup works again straight after the refused one, so the count was also taken back
    // on the path that gave up.
    EXPECT_EQ(deepest->Find(".."), chain[chain.size() - 2]);
}

TEST_F(TransformHierarchy, FindActiveTransformWithPathTable)
{
    Transform& car = Make("Car", false, true);
    Transform& wheel = MakeChild("Wheel", car);
    wheel.GetGameObject().Activate();
    Transform& nested = Make("Wheel", false, true); // an active object of the same name under a father
    // Both wheels are now children of the car, the first one in front. "Car/Wheel" must give the
    // first, and neither can answer to "/Wheel".
    nested.SetParent(&car, kKeepLocalPose);
    Make("Carpet", false, true);
    Make("inactive", false, false);

    EXPECT_EQ(FindActiveTransformWithPath("Car"), &car);
    EXPECT_EQ(FindActiveTransformWithPath("/Car"), &car);
    EXPECT_EQ(FindActiveTransformWithPath("Car/Wheel"), &wheel);
    EXPECT_EQ(FindActiveTransformWithPath("/Wheel"), nullptr)
        << "with a leading / a transform with a father is skipped";
    // Two active transforms have this name and the test does not fix which one is found, only that
    // having a father is no obstacle without the leading slash.
    EXPECT_NE(FindActiveTransformWithPath("Wheel"), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath("Carp"), nullptr) << "a prefix of a name does not match";
    EXPECT_EQ(FindActiveTransformWithPath("inactive"), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath("/"), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath(""), nullptr);
    // The search starts at the top, not at the car: relative to the car there is no child named
    // "Car".
    EXPECT_EQ(car.Find("/Car/Wheel"), &wheel) << "a leading / in Find searches the active objects";
}

TEST_F(TransformHierarchy, CleanupLeavesTheRootList)
{
    Transform& a = Make("a");
    Transform& b = Make("b");
    EXPECT_EQ(m_Scene.Roots(), (std::vector<Transform*>{&a, &b}));
    a.CleanupBeforeDestroy();
    EXPECT_EQ(m_Scene.Roots(), std::vector<Transform*>{&b});
    // Off the root list, the transform has no scene to answer with, and b keeps its place.
    EXPECT_EQ(a.GetScene(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Property test: random reparenting and sibling moves keep every tree consistent and keep the world
// poses that the option promises.

namespace
{
// The state of one transform before a step. World values are compared within a tolerance or
// exactly, depending on whether the step had to recompute them; local values are compared exactly.
struct Snapshot
{
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Vector3f localPosition;
    Quaternionf localRotation;
    Vector3f localScale;
};

Snapshot SnapshotOf(Transform& t)
{
    return Snapshot{t.GetPosition(), t.GetRotation(), t.GetLocalPosition(), t.GetLocalRotation(),
                    t.GetLocalScale()};
}

// Grows with the size of the vector, since rounding does too: for (3, -1, 2) it is 0.002 x (1 + 6)
// = 0.014. The 1 keeps it above zero near the origin.
float Tolerance(const Vector3f& v)
{
    return 2e-3f * (1.0f + std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z));
}
} // namespace

TEST_F(TransformHierarchy, RandomReparentAndSiblingSequencesKeepTheInvariants)
{
    // The fixed seed makes a failing step repeatable. The engine's sequence is set by the standard
    // but the distributions are not, so another standard library may produce other moves.
    std::mt19937 rng(0xC0FFEEu);
    auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    // Gives 0 to n-1; n must be at least 1.
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

    const int kCount = 14;
    std::vector<Transform*> all;
    for (int i = 0; i < kCount; ++i)
    {
        std::string name = "t" + std::to_string(i);
        Transform& t = Make(name.c_str(), i % 3 != 0);
        // Scales of magnitude 1 with free signs: every world rotation-and-scale can then be expressed as a
        // local scale under any new father (a kept world pose is kept whole), and the values stay bounded
        // over long sequences of moves.
        Vector3f scale(1, 1, 1);
        // With 14 transforms this mirrors t4 and t9 in x, and the next condition t6 and t13 in z.
        // No transform gets both, so these four are each mirrored on one axis.
        if (i % 5 == 4)
            scale.x = -scale.x;
        if (i % 7 == 6)
            scale.z = -scale.z;
        // The z part of the axis is at least 0.1, so the axis can never be zero and normalising it
        // is well defined.
        Quaternionf rotation =
            About(Vector3f(uniform(-1, 1), uniform(-1, 1), uniform(0.1f, 1)), uniform(-3, 3));
        t.SetLocalPositionRotationScale(Vector3f(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)), rotation,
                                        scale);
        all.push_back(&t);
    }
    // Drops the messages of the set-up; the steps below check poses and links, not messages.
    Take();

    for (int step = 0; step < 600; ++step)
    {
        Transform& t = *all[pick(kCount)];
        std::vector<Snapshot> before;
        for (Transform* x : all)
            before.push_back(SnapshotOf(*x));
        int op = pick(10);
        std::string context = "step " + std::to_string(step);
        // Six of ten steps change fathers and the other four change sibling order.
        if (op < 6)
        {
            // One in six moves makes a root. The other targets are drawn from all transforms,
            // including t itself and its descendants, so refused moves come up as well.
            Transform* target = pick(6) == 0 ? nullptr : all[pick(kCount)];
            SetParentOption option = pick(2) == 0 ? kKeepWorldPose : kKeepLocalPose;
            // Worked out before the move, from the links as they stand. It covers the target being
            // t, since IsChildOf is true for the same transform.
            bool cycle = target != nullptr && target->IsChildOf(t);
            // Read before the call, because afterwards the link already names the new father.
            Transform* oldFather = t.GetParent();
            bool result = t.SetParent(target, option);
            EXPECT_EQ(result, !cycle) << context;
            // A request for the father it already has answers true yet moves nothing, so the
            // answer alone does not tell whether a move took place.
            if (!result || target == oldFather)
            {
                // Refused or nothing to do: nothing moved.
                for (int i = 0; i < kCount; ++i)
                    EXPECT_EQ(all[i]->GetLocalPosition(), before[i].localPosition) << context;
            }
            else
            {
                EXPECT_EQ(t.GetParent(), target);
                int self = static_cast<int>(std::find(all.begin(), all.end(), &t) - all.begin());
                if (option == kKeepWorldPose)
                {
                    // The moved transform and, through it, its whole run keep their world poses.
                    for (int i = 0; i < kCount; ++i)
                    {
                        // The run is looked up after the move. Its members are the same as before,
                        // because only the link above t has changed.
                        if (!all[i]->IsChildOf(t))
                            continue;
                        ExpectNear(all[i]->GetPosition(), before[i].worldPosition,
                                   Tolerance(before[i].worldPosition),
                                   context + " world position kept, t" + std::to_string(i));
                        EXPECT_TRUE(CompareRotationApproximately(all[i]->GetRotation(),
                                                                 before[i].worldRotation, 2e-3f))
                            << context;
                    }
                }
                else
                {
                    // A kept local pose is carried between slots or blocks without arithmetic, so
                    // even a difference in the last bit is a failure.
                    EXPECT_EQ(t.GetLocalPosition(), before[self].localPosition) << context;
                    EXPECT_EQ(t.GetLocalRotation(), before[self].localRotation) << context;
                    EXPECT_EQ(t.GetLocalScale(), before[self].localScale) << context;
                }
                // Transforms outside the moved run keep their world values exactly.
                for (int i = 0; i < kCount; ++i)
                {
                    if (!all[i]->IsChildOf(t))
                    {
                        // Exact as well: the father chains of these transforms do not contain t,
                        // so the same stored values are multiplied in the same order as before,
                        // even if their block was changed around them.
                        EXPECT_EQ(all[i]->GetPosition(), before[i].worldPosition) << context << " t" << i;
                    }
                }
            }
        }
        else
        {
            // One in five indices is the largest int, to show that the clamping does not overflow.
            // The others are 0 to 4 and can also lie past the end of a short child list.
            int index = pick(5) == 0 ? 0x7FFFFFFF : pick(5);
            t.SetSiblingIndex(index, pick(2) == 0);
            for (int i = 0; i < kCount; ++i)
            {
                EXPECT_EQ(all[i]->GetLocalPosition(), before[i].localPosition) << context;
                // World values are exact here because sibling order plays no part in a father
                // chain; a difference would mean that a pose ended up in the wrong slot.
                EXPECT_EQ(all[i]->GetPosition(), before[i].worldPosition)
                    << context << " sibling moves move nothing";
            }
        }
        // Starting from each root covers all trees, including those a move has just split off or
        // left behind.
        for (Transform* x : all)
            if (x->GetParent() == nullptr)
                ExpectTreeInvariants(*x, context.c_str());
        // Stops at the first bad step. A damaged tree would make the following steps fail too and
        // bury the one that caused it.
        if (HasFailure())
            break;
    }
    // Every root is in the scene's root list exactly once.
    std::vector<Transform*> roots = m_Scene.Roots();
    // A root must be counted once and a transform with a father not at all. This catches both a
    // root entered twice and one that stayed listed after it got a father.
    for (Transform* x : all)
        EXPECT_EQ(std::count(roots.begin(), roots.end(), x), x->GetParent() == nullptr ? 1 : 0)
            << x->GetName();
}
