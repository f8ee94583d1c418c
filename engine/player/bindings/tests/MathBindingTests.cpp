// The value types' native constructions on the engine's math library, and the script generator
// against an independent xorshift written here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/objects/TagManager.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/player/bindings/tests/ReferenceXorshift.h"
#include "engine/scripting/api/math/Matrix4x4.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Physics.h"

namespace
{
using bindtest::ReferenceXorshift;
using TorvoEngine::Mathf;
using TorvoEngine::Matrix4x4;
using TorvoEngine::Quaternion;
using TorvoEngine::Random;
using TorvoEngine::RandomState;
using TorvoEngine::Vector3;

// Both generators start from seed 7 and must advance in step. Each call compared with the
// reference has to use exactly one draw; an extra or missing one would make every later comparison
// fail.
TEST(RandomBindings, DrawsEqualAnIndependentXorshiftAndTheSavedStateRepeatsThem)
{
    Random::InitState(7);
    ReferenceXorshift ref(7);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Random::get_value(), ref.NextFloat()) << i;
    for (int i = 0; i < 20; ++i)
    {
        const float f = ref.NextFloat();
        // The draw weights the lower bound, not the upper one: a draw of 1 gives -2, a draw of 0
        // gives 5, and 0.25 gives -0.5 + 3.75 = 3.25. Equality is exact, so the arithmetic must
        // keep this form.
        EXPECT_EQ(Random::Range(-2.0f, 5.0f), f * -2.0f + (1.0f - f) * 5.0f);
    }
    // The second bound is excluded: the remainder by 7 is 0 to 6, so this yields 3 to 9. With the
    // bounds reversed the offset is subtracted, which yields 10 down to 4.
    EXPECT_EQ(Random::Range(3, 10), 3 + static_cast<int32_t>(ref.Next() % 7u));
    EXPECT_EQ(Random::Range(10, 3), 10 - static_cast<int32_t>(ref.Next() % 7u));

    const RandomState saved = Random::get_state();
    std::vector<float> after;
    for (int i = 0; i < 5; ++i)
        after.push_back(Random::get_value());
    // Restoring the state must replay the five values just drawn.
    Random::set_state(saved);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Random::get_value(), after[static_cast<size_t>(i)]);

    // An empty range takes no draw; (0, 1) always 0 and (1, 0) always 1.
    const RandomState before = Random::get_state();
    EXPECT_EQ(Random::Range(5, 5), 5);
    // An unchanged state word shows that the equal bounds consumed nothing.
    EXPECT_EQ(Random::get_state().w, before.w);
    for (int i = 0; i < 10; ++i)
    {
        // A range of width one leaves a remainder of 0, so the first bound comes back whatever was
        // drawn.
        EXPECT_EQ(Random::Range(0, 1), 0);
        EXPECT_EQ(Random::Range(1, 0), 1);
    }
    for (int i = 0; i < 50; ++i)
    {
        const TorvoEngine::Vector2 p = Random::get_pointInUnitCircle();
        // The squared length is enough to compare with a radius of 1, and the small excess allows
        // for rounding on the rim.
        EXPECT_LE(p.x * p.x + p.y * p.y, 1.0001f);
    }
}

TEST(MathBindings, PowersOfTwo)
{
    // Unsigned arithmetic: above 2^30 the power below is 2^30 and the power above 2^31 (INT32_MIN).
    const int32_t closest[][2] = {{3, 4},
                                  {5, 4},
                                  {6, 8},
                                  {0, 0},
                                  {1, 1},
                                  {-5, 0},
                                  {24, 32},
                                  {23, 16},
                                  {1500000000, 1 << 30},
                                  {2000000000, INT32_MIN},
                                  {INT32_MIN, INT32_MIN}};
    // Ties go up: 3 lies midway between 2 and 4 and gives 4, and 24 gives 32 while 23 gives 16.
    // Near the top, 1500000000 is closer to 2^30 and 2000000000 closer to 2^31. Read as unsigned,
    // -5 is 4294967291, whose nearest power, 2^32, does not fit in 32 bits, leaving 0.
    for (const auto& c : closest)
        EXPECT_EQ(Mathf::ClosestPowerOfTwo(c[0]), c[1]) << c[0];
    // A number that is already a power returns itself, which includes INT32_MIN, the bit pattern
    // of 2^31. One past 2^30 must go up to that same pattern.
    const int32_t next[][2] = {
        {0, 0}, {1, 1}, {5, 8}, {1024, 1024}, {-3, 0}, {(1 << 30) + 1, INT32_MIN}, {INT32_MIN, INT32_MIN}};
    for (const auto& c : next)
        EXPECT_EQ(Mathf::NextPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST(MathBindings, RotationsAndMatricesOnTheEngineMathLibrary)
{
    // The inverse only negates x, y and z and does not divide by the squared length: w stays 2,
    // where a full inverse would give 0.5. It is therefore a true inverse only for unit
    // quaternions.
    const Quaternion inv = Quaternion::Inverse(Quaternion{0, 0, 0, 2});
    EXPECT_EQ(inv.w, 2.0f);
    // Negative and positive zero compare equal, so this does not pin the sign.
    EXPECT_EQ(inv.x, -0.0f);
    // An axis of zero length has no direction, and the result is the identity rather than NaN.
    EXPECT_TRUE(Quaternion::AngleAxis(90.0f, Vector3{0, 0, 0}).EqualsValue(Quaternion::get_identity()));
    // The axis has length 2 on purpose: it must be normalised for the quarter turn about y to
    // carry +x onto -z at length 1, as checked below.
    const Quaternion q = Quaternion::AngleAxis(90.0f, Vector3{0, 2, 0});
    const Vector3 turned = q * Vector3{1, 0, 0};
    EXPECT_NEAR(turned.z, -1.0f, 1e-6f);
    const Vector3 euler = Quaternion::Euler(10.0f, 20.0f, 30.0f).get_eulerAngles();
    EXPECT_NEAR(euler.x, 10.0f, 1e-3f);
    EXPECT_NEAR(euler.y, 20.0f, 1e-3f);
    EXPECT_NEAR(euler.z, 30.0f, 1e-3f);
    EXPECT_TRUE(Quaternion::FromToRotation(Vector3{0, 0, 0}, Vector3{1, 0, 0})
                    .EqualsValue(Quaternion::get_identity()));
    EXPECT_TRUE(
        Quaternion::LookRotation(Vector3{0, 0, 0}, Vector3{0, 1, 0}).EqualsValue(Quaternion::get_identity()));

    const Matrix4x4 zero{};
    // A matrix without an inverse gives the zero matrix, not infinities.
    EXPECT_TRUE(Matrix4x4::Inverse(zero).EqualsValue(zero));
    // Fields are named row then column, so the translation 1, 2, 3 sits in e03, e13 and e23.
    const Matrix4x4 trs = Matrix4x4::TRS(Vector3{1, 2, 3}, q, Vector3{2, 2, 2});
    EXPECT_EQ(trs.e03, 1.0f);
    EXPECT_EQ(trs.e23, 3.0f);
    EXPECT_EQ(trs.e33, 1.0f);
    // Rotation, scale and translation all have to be undone for the product to be the identity.
    // The tolerance covers rounding.
    const Matrix4x4 back = trs * Matrix4x4::Inverse(trs);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(back.get_Item(i), Matrix4x4::get_identity().get_Item(i), 1e-5f) << i;
    // With near 0.5 and far 10.5 the depth is 10, so e22 is -0.2 and e23 is -1.1. A point at z =
    // -0.5 then maps to 0.1 - 1.1 = -1, and one at z = -10.5 to 2.1 - 1.1 = 1.
    const Matrix4x4 o = Matrix4x4::Ortho(-2, 2, -1, 1, 0.5f, 10.5f);
    EXPECT_EQ(o.e00, 2.0f / 4.0f);
    EXPECT_EQ(o.e22, -2.0f / 10.0f);
    EXPECT_EQ(o.e23, -(0.5f + 10.5f) / 10.0f);
    EXPECT_EQ(o.e33, 1.0f);
    // Length is interpolated apart from direction: halfway between lengths 1 and 2 is 1.5. A
    // straight blend would give (0.5, 0, 1), about 1.118 long.
    const Vector3 half = Vector3::Slerp(Vector3{1, 0, 0}, Vector3{0, 0, 2}, 0.5f);
    EXPECT_NEAR(half.get_magnitude(), 1.5f, 1e-5f);
    // A factor of 3 is clamped to 1 and ends on the second vector instead of running past it.
    const Vector3 clamped = Vector3::Slerp(Vector3{1, 0, 0}, Vector3{0, 0, 2}, 3.0f);
    EXPECT_NEAR(clamped.z, 2.0f, 1e-5f);
}

TEST(MathBindings, LookRotationAlongTheUpVectorTurnsForwardOntoTheViewAndAZeroViewLogs)
{
    // The view is also passed as the up vector, so the two are parallel and up cannot settle the
    // roll. The test fixes only where forward ends up, not the roll.
    const Vector3 views[] = {{0, 2, 0}, {0, -3, 0}, {0, 0, 5}};
    for (const Vector3& view : views)
    {
        objects_test::LogCapture log;
        const Vector3 turned = Quaternion::LookRotation(view, view) * Vector3{0, 0, 1};
        const Vector3 unit = view.get_normalized();
        EXPECT_NEAR(turned.x, unit.x, 1e-5f);
        EXPECT_NEAR(turned.y, unit.y, 1e-5f);
        EXPECT_NEAR(turned.z, unit.z, 1e-5f);
        // Parallel vectors are accepted silently; only a view of zero length is reported, as the
        // capture below shows.
        EXPECT_EQ(log.Entries().size(), 0u);
    }
    objects_test::LogCapture log;
    EXPECT_TRUE(
        Quaternion::LookRotation(Vector3{0, 0, 0}, Vector3{0, 1, 0}).EqualsValue(Quaternion::get_identity()));
    EXPECT_EQ(log.CountExact("Look rotation viewing vector is zero"), 1u);
}

TEST(MathBindings, PerlinNoiseIsMappedOntoZeroToOneAndMirrored)
{
    // Every lattice point is a zero of the noise.
    const float atLattice = 0.69f / 1.483f;
    // Includes negative coordinates and ones at and past 255, so the zeros must survive mirroring
    // and wrapping.
    const float lattice[][2] = {{0, 0}, {3, 7}, {-4, 2}, {255, 256}};
    for (const auto& p : lattice)
        EXPECT_FLOAT_EQ(Mathf::PerlinNoise(p[0], p[1]), atLattice) << p[0] << "," << p[1];
    // The extremes start at the opposite ends, so the first sample replaces both.
    float low = 1.0f;
    float high = 0.0f;
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
        {
            // These uneven steps reach about 10.9 in x and 18.3 in y, so the samples fall at many
            // different places inside many cells.
            const float x = static_cast<float>(i) * 0.173f;
            const float y = static_cast<float>(j) * 0.291f;
            const float n = Mathf::PerlinNoise(x, y);
            EXPECT_EQ(n, Mathf::PerlinNoise(-x, -y));
            EXPECT_EQ(n, Mathf::PerlinNoise(-x, y));
            EXPECT_EQ(n, Mathf::PerlinNoise(x, -y));
            // The noise repeats every 256 units on each axis. The larger coordinates leave fewer
            // bits for the fraction, so this comparison needs a tolerance where the mirrored ones
            // are exact.
            EXPECT_NEAR(n, Mathf::PerlinNoise(x + 256.0f, y + 512.0f), 1e-4f);
            low = std::min(low, n);
            high = std::max(high, n);
        }
    EXPECT_GE(low, 0.0f);
    EXPECT_LE(high, 1.0f);
    // The bounds above would also pass for a constant. These two demand a real spread on both
    // sides of the lattice value, which is about 0.465.
    EXPECT_LT(low, 0.3f);
    EXPECT_GT(high, 0.7f);
    // NaN has no cell and gives the lattice value. Beyond the integer range the cell saturates and the
    // fraction is clamped to 1: the far edge of cell 255, which is where cell 0 begins.
    EXPECT_FLOAT_EQ(Mathf::PerlinNoise(NAN, 1.5f), atLattice);
    EXPECT_FLOAT_EQ(Mathf::PerlinNoise(1.5f, NAN), atLattice);
    // The rows at 1.5, 2.25 repeat one value through mirroring and through a shift of 256. At 2^31
    // the expected value is that of 255, the near edge of the last cell, whereas 1e30 and the
    // infinities land on its far edge and so match 0.
    const struct
    {
        float x, y, expected;
    } cases[] = {
        {0.5f, 0.5f, 0.2966959f},
        {1.5f, 2.25f, 0.7006885f},
        {-1.5f, -2.25f, 0.7006885f},
        {257.5f, 2.25f, 0.7006885f},
        {INFINITY, 0.5f, Mathf::PerlinNoise(0.0f, 0.5f)},
        {-INFINITY, 0.5f, Mathf::PerlinNoise(0.0f, 0.5f)},
        {2147483648.0f, 0.25f, Mathf::PerlinNoise(255.0f, 0.25f)},
        {1.0e30f, 0.25f, Mathf::PerlinNoise(0.0f, 0.25f)},
        {0.25f, 1.0e30f, Mathf::PerlinNoise(0.25f, 0.0f)},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Mathf::PerlinNoise(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(MathBindings, LayerNamesAndSortingLayerValuesComeFromTheTagManager)
{
    using TorvoEngine::icall::Id;
    rt::Frame frame;
    // Names match by exact case, so "water" is as unknown as a name that was never registered, and
    // both give -1.
    const struct
    {
        const char* name;
        int32_t layer;
    } layers[] = {{"Default", 0}, {"Water", 4}, {"UI", 5}, {"water", -1}, {"NoSuchLayer", -1}};
    for (const auto& c : layers)
    {
        // The internal call and the public method are checked separately, so neither can drift
        // from the other.
        EXPECT_EQ(TorvoEngine::icall::Call<Id::LayerMask_NameToLayer>(rt::StringNew(c.name)), c.layer)
            << c.name;
        EXPECT_EQ(TorvoEngine::LayerMask::NameToLayer(rt::StringNew(c.name)), c.layer) << c.name;
    }
    // Names of every form: spaces, text beyond ASCII, an embedded NUL, lengths about the short names'
    // edge (64 characters); layers the test names are dropped again by the reset.
    TagManager* tags = GetTagManagerPtr();
    ASSERT_NE(tags, nullptr);
    const std::string edge(64, 'e'), beyond(65, 'b');
    tags->RegisterLayer(28, "Schr\xC3\xA4g");
    tags->RegisterLayer(29, edge);
    tags->RegisterLayer(30, beyond);
    // Built from three pieces because a plain literal would end at the NUL. The explicit length
    // below keeps all six units, and the name must not be cut to "Wat" or taken for "Water".
    const std::u16string nul = u"Wat" + std::u16string(1, u'\0') + u"er";
    // Near misses sit beside the real names: 63 and 66 characters beside the registered 64 and 65,
    // a plain a for the accented letter, and a trailing space. A null name gives -1 as well.
    const struct
    {
        rt::String* name;
        int32_t layer;
    } forms[] = {
        {rt::StringNew("Ignore Raycast"), 2},
        {rt::StringNew("Schr\xC3\xA4g"), 28},
        {rt::StringNew("Schrag"), -1},
        {rt::StringNew(edge.c_str()), 29},
        {rt::StringNew(edge.substr(1).c_str()), -1},
        {rt::StringNew(beyond.c_str()), 30},
        {rt::StringNew((beyond + "b").c_str()), -1},
        {rt::StringNewUtf16(nul.data(), static_cast<int32_t>(nul.size())), -1},
        {rt::StringNew("Water "), -1},
        {nullptr, -1},
    };
    for (const auto& c : forms)
        EXPECT_EQ(TorvoEngine::icall::Call<Id::LayerMask_NameToLayer>(c.name), c.layer)
            << (c.name != nullptr ? rt::StringToUtf8(c.name) : "null");
    // The rows above are done with the added layers. The lookup that follows proves that they are
    // gone and not merely hidden.
    tags->Reset();
    EXPECT_EQ(TorvoEngine::icall::Call<Id::LayerMask_NameToLayer>(rt::StringNew(edge.c_str())), -1);

    // Scripts reach the mask as the engine's value type: its word, its value, the conversions, the lookup.
    rt::Class* mask = rt::ClassFromName("TorvoEngine", "LayerMask");
    ASSERT_NE(mask, nullptr);
    EXPECT_NE(rt::ClassGetFieldFromName(mask, "m_Mask"), nullptr);
    // The last argument is the parameter count: the getter takes none and the conversion takes
    // one.
    for (const char* method : {"get_value", "op_Implicit"})
        EXPECT_NE(rt::ClassGetMethodFromName(mask, method, method[0] == 'g' ? 0 : 1), nullptr) << method;
    EXPECT_NE(rt::ClassGetMethodFromName(mask, "NameToLayer", 1), nullptr);

    // The tag manager is shared with other tests, so its sorting layers are kept and put back at
    // the end. Only EXPECT checks stand in between, and those do not leave the function early.
    const std::vector<SortingLayerEntry> saved = tags->GetSortingLayers();
    tags->SetSortingLayers({{"Back", 77}, {"Default", 0}, {"Front", 99}});
    // A layer's value is its place in the list relative to Default, not its ID. Default is at
    // place 1, so Back gives 0 - 1 = -1 and Front 2 - 1 = 1. Unknown IDs give 0, which cannot be
    // told apart from Default.
    const int32_t values[][2] = {{0, 0}, {77, -1}, {99, 1}, {12345, 0}, {-1, 0}};
    for (const auto& c : values)
        EXPECT_EQ(TorvoEngine::icall::Call<Id::SortingLayer_GetLayerValueFromID>(c[0]), c[1]) << c[0];
    tags->SetSortingLayers(saved);
}
} // namespace
