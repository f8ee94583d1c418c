// TorvoEngine.Transform: the property pattern, the composed operations and the enumerator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/tests/ApiTestClasses.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "engine/scripting/api/tests/FakeNative.h"

namespace
{
using namespace TorvoEngine;
using apitest::Raised;
using apitest::State;

// A transform is not created alone: it comes with its game object, so the object is made first and
// asked for it.
Transform* NewTransform(const char* name)
{
    return rt::NewObject<GameObject>(rt::StringNew(name))->get_transform();
}

// Stricter than ==, which takes 0.0 and -0.0 as equal; this compares the stored bytes and tells
// them apart.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(TransformApi, EachPropertyAccessIsOneCallByAddress)
{
    Transform* t = NewTransform("t");
    const int before = State().getPositionCalls;
    t->set_position(Vector3{1.5f, -2.0f, 3.25f});
    const Vector3 p = t->get_position();
    // The three components come from a single native read; reading x, y and z does not go back to
    // the engine.
    EXPECT_EQ(State().getPositionCalls, before + 1);
    EXPECT_EQ(p.x, 1.5f);
    EXPECT_EQ(p.y, -2.0f);
    EXPECT_EQ(p.z, 3.25f);
    // Identity rotation: right is exactly (1, 0, 0).
    const Vector3 r = t->get_right();
    EXPECT_TRUE(SameBits(r.x, 1.0f) && SameBits(r.y, 0.0f) && SameBits(r.z, 0.0f));
    apitest::FakeDestroy(t);
    EXPECT_EQ(Raised([&] { t->get_position(); }), "NullReferenceException: ");
}

TEST(TransformApi, TranslateSelfUsesOwnAxesWorldUsesWorldAxes)
{
    Transform* t = NewTransform("t");
    apitest::NativeOf(t)->rotation = Quaternion{0.0f, 0.70710677f, 0.0f, 0.70710677f}; // 90 degrees about y
    // Without a space argument the move follows the object's own axes: turned 90 degrees about y,
    // its forward (0, 0, 1) points along world x, so the position becomes (1, 0, 0).
    t->Translate(Vector3{0.0f, 0.0f, 1.0f});
    Vector3 p = t->get_position();
    // The rotation's components are rounded, so the result is only close. The world-space move
    // below involves no rotation and is compared exactly.
    EXPECT_NEAR(p.x, 1.0f, 1e-6f);
    EXPECT_NEAR(p.z, 0.0f, 1e-6f);
    // Back to the origin, so the second move is measured alone.
    t->set_position(Vector3{});
    t->Translate(Vector3{0.0f, 0.0f, 1.0f}, Space::World);
    p = t->get_position();
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.z, 1.0f);
}

TEST(TransformApi, RotateInWorldSpaceReadsThreeTimesAndMultipliesInOrder)
{
    Transform* t = NewTransform("t");
    // A unit quaternion about a slanted axis: with the identity, a wrong order of the factors
    // would not show.
    const Quaternion start{0.1f, 0.2f, 0.3f, 0.9273618f};
    apitest::NativeOf(t)->rotation = start;
    const int reads = State().getRotationCalls;
    const int writes = State().setRotationCalls;
    t->Rotate(Vector3{10.0f, 20.0f, 30.0f}, Space::World);
    // The rotation is read afresh for each of its three uses in the product and written once.
    // Keeping it in a local would give the same value but change the number of native calls.
    EXPECT_EQ(State().getRotationCalls - reads, 3);
    EXPECT_EQ(State().setRotationCalls - writes, 1);
    const Quaternion q = Quaternion::Euler(Vector3{10.0f, 20.0f, 30.0f});
    const Quaternion inv{-start.x, -start.y, -start.z, start.w};
    // The grouping matters as well as the order: float multiplication is not associative, so other
    // brackets could change the last bits and fail the bitwise check. Negating x, y and z inverts
    // the rotation because it has unit length.
    const Quaternion expected = start * ((inv * q) * start);
    const Quaternion got = apitest::NativeOf(t)->rotation;
    EXPECT_TRUE(SameBits(got.x, expected.x) && SameBits(got.y, expected.y) && SameBits(got.z, expected.z) &&
                SameBits(got.w, expected.w));
}

TEST(TransformApi, RotateSelfComposesLocalRotation)
{
    Transform* t = NewTransform("t");
    const Quaternion local{0.0f, 0.0f, 0.38268343f, 0.9238795f};
    apitest::NativeOf(t)->localRotation = local;
    t->Rotate(Vector3{0.0f, 90.0f, 0.0f});
    // The new turn is multiplied on the right, so it is taken about the object's own axes. The
    // start is turned about z and the step about y, which makes the order visible.
    const Quaternion expected = local * Quaternion::Euler(Vector3{0.0f, 90.0f, 0.0f});
    const Quaternion got = apitest::NativeOf(t)->localRotation;
    EXPECT_TRUE(SameBits(got.x, expected.x) && SameBits(got.w, expected.w));
}

TEST(TransformApi, RotateAboutAxisConvertsDegreesAndSelfAxis)
{
    Transform* t = NewTransform("t");
    apitest::NativeOf(t)->rotation = Quaternion{0.0f, 0.70710677f, 0.0f, 0.70710677f};
    t->Rotate(Vector3{0.0f, 0.0f, 1.0f}, 90.0f);
    // Scripts pass degrees and the native call gets radians: 90 degrees arrives as 1.5707964.
    EXPECT_TRUE(SameBits(State().lastRotateAngle, 1.5707964f));
    EXPECT_NEAR(State().lastRotateAxis.x, 1.0f, 1e-6f); // the local axis in world space
    t->Rotate(Vector3{0.0f, 0.0f, 1.0f}, 90.0f, Space::World);
    EXPECT_EQ(State().lastRotateAxis.z, 1.0f);
    EXPECT_EQ(State().lastRotateAxis.x, 0.0f);
}

// The setter looks at the exact class: a RectTransform gives one warning with itself as context,
// while a class derived from it gives none. The warning does not stop the change of parent.
TEST(TransformApi, ParentSetterWarnsOnlyForExactRectTransform)
{
    Transform* parent = NewTransform("parent");
    auto* rect = static_cast<Transform*>(apitest::FakeCreate(rt::ClassOf<TorvoEngine::RectTransform>(), "rect"));
    auto* derived =
        static_cast<Transform*>(apitest::FakeCreate(rt::ClassOf<apitest::DerivedRect>(), "derived"));
    // The log is shared, so the checks count from its present length.
    const size_t lines = State().log.size();
    rect->set_parent(parent);
    ASSERT_EQ(State().log.size(), lines + 1);
    EXPECT_EQ(State().log.back().type, LogType::Warning);
    EXPECT_EQ(State().log.back().context, rect);
    EXPECT_EQ(rect->get_parent(), parent); // reparented all the same
    derived->set_parent(parent);
    EXPECT_EQ(State().log.size(), lines + 1);
}

// The enumerator keeps a position and compares it with the current child count at each MoveNext,
// not with a count taken at the start. With one child it would end after a; b, added in between,
// raises the count to 2 and is visited too.
TEST(TransformApi, EnumeratorReadsChildCountAtEachStep)
{
    Transform* parent = NewTransform("parent");
    Transform* a = NewTransform("a");
    Transform* b = NewTransform("b");
    a->set_parent(parent);
    rt::IEnumerator* it = parent->GetEnumerator();
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(it->get_Current(), a);
    b->set_parent(parent); // a child added during the walk is seen
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(it->get_Current(), b);
    EXPECT_FALSE(it->MoveNext());
    // Goes back to before the first child, so MoveNext has to be called again before Current is
    // read.
    it->Reset();
    EXPECT_TRUE(it->MoveNext());
    EXPECT_THAT(Raised([&] { parent->GetChild(-1); }), testing::HasSubstr("Transform child out of bounds"));
    // The parent has two children, so 0 and 1 are valid and 2 is the first index past the end.
    EXPECT_THAT(Raised([&] { parent->GetChild(2); }), testing::StartsWith("TorvoException"));
}
} // namespace
