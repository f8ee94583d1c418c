// World-space queries and setters on tree slots, checked against tables of known values and against
// the math kernel's own matrix products over random chains.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Quaternion.h"
#include "engine/objects/transform/TransformTree.h"
#include "engine/objects/transform/tests/TransformTestSupport.h"

namespace
{
using TreePtr = std::unique_ptr<TransformTree, TreeDeleter>;

// The fields are handed to SetPose in declaration order, and the braced initialisers throughout
// these tests rely on that order too. The quaternion need not have unit length, because MakeChain
// normalises it before storing.
struct Pose
{
    Vector3f p;
    Quaternionf q;
    Vector3f s;
};

// A chain 0 <- 1 <- ... with the given poses (slot i's father is slot i - 1).
TreePtr MakeChain(const std::vector<Pose>& poses)
{
    std::vector<int32_t> parents;
    // Three poses give the parents -1, 0, 1. The value -1 marks a slot without a father, and a
    // father has a smaller index than its child.
    for (size_t i = 0; i < poses.size(); ++i)
        parents.push_back(static_cast<int32_t>(i) - 1);
    TreePtr tree(MakePreOrderTree(parents));
    // The stored rotation is the normalised one and can differ from the given quaternion in the
    // last bits, so exact comparisons must read m_LocalPoses rather than the Pose passed in.
    for (size_t i = 0; i < poses.size(); ++i)
        tree->SetPose(static_cast<int32_t>(i), poses[i].p, NormalizeStoredRotation(poses[i].q), poses[i].s);
    return tree;
}

// The product of the node matrices from slot 0 down to slot, with the math kernel's own operations.
Matrix4x4f ChainProduct(const TransformTree& tree, int32_t slot)
{
    std::vector<int32_t> chain;
    // Walks from the slot up to -1 and inserts at the front, which leaves the root first: slot 2
    // yields {2}, then {1, 2}, then {0, 1, 2}.
    for (int32_t s = slot; s != -1; s = tree.m_ParentIndices[s])
        chain.insert(chain.begin(), s);
    Matrix4x4f result(Matrix4x4f::kIdentity);
    for (int32_t s : chain)
    {
        const LocalPose& pose = tree.m_LocalPoses[s];
        Matrix4x4f node;
        node.SetTRS(pose.position, pose.rotation, pose.scale);
        Matrix4x4f product;
        // The accumulated matrix stands on the left, so the result is root x ... x slot and a
        // point meets the slot's own node first. Swapping the operands would agree only where the
        // node matrices commute. The result goes to a matrix of its own, so no input is
        // overwritten during the multiplication.
        MultiplyMatrices4x4(&result, &node, &product);
        result = product;
    }
    return result;
}

// A tolerance of 0 demands equal values, though 0 and -0 still match. Failures are non-fatal, so
// one call can report several components.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Compares component by component, so q and -q count as different although they describe the same
// rotation. Callers therefore check the sign of the quaternion as well.
void ExpectNear(const Quaternionf& actual, const Quaternionf& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
    EXPECT_NEAR(actual.w, expected.w, tolerance) << what;
}

void ExpectNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance, const char* what)
{
    // Elements run down the columns: 3, 7, 11 and 15 form the bottom row, which helps to place the
    // index printed on failure.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " element " << i;
}

// One generator feeds all the draws, so the sequence of calls decides the values: adding or
// removing a draw changes the cases that follow it. The standard leaves the distribution's
// algorithm to the library, so expected values are best computed in the test and not recorded from
// a run.
class RandomPoses
{
public:
    explicit RandomPoses(uint32_t start) : m_Rng(start) {}

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_Rng); }
    Quaternionf Rotation()
    {
        // Four independent components do not give a unit quaternion, so the normalisation is
        // required before the value can serve as a rotation.
        Quaternionf q(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
        return NormalizeStoredRotation(q);
    }
    // Scales away from 0; about a third of the components negative when mirrors are allowed.
    Vector3f Scale(bool mirrors)
    {
        // With magnitudes between 0.5 and 2, a chain of six slots shrinks a length to no less than
        // 1/64. That keeps the inverses moderate enough to compare with an absolute tolerance.
        Vector3f s(Uniform(0.5f, 2.0f), Uniform(0.5f, 2.0f), Uniform(0.5f, 2.0f));
        // Mirrors cost three extra draws, so the same starting value gives different later poses
        // with and without them.
        if (mirrors)
            for (int i = 0; i < 3; ++i)
                if (Uniform(0, 1) < 0.33f)
                    s[i] = -s[i];
        return s;
    }
    Vector3f Position() { return Vector3f(Uniform(-5, 5), Uniform(-5, 5), Uniform(-5, 5)); }
    // Braced initialisers are evaluated left to right, so the position is drawn first, then the
    // rotation, then the scale.
    Pose Any(bool mirrors) { return Pose{Position(), Rotation(), Scale(mirrors)}; }

private:
    std::mt19937 m_Rng;
};

Quaternionf RotationAbout(const Vector3f& axis, float angle)
{
    // The axis may have any non-zero length; the angle is in radians.
    return AxisAngleToQuaternion(Normalize(axis), angle);
}
} // namespace

TEST(TransformSpatial, RootWorldValuesEqualLocalValues)
{
    Pose pose{Vector3f(1, -2, 3), RotationAbout(Vector3f(1, 2, 3), 0.7f), Vector3f(2, -1, 0.5f)};
    TreePtr tree = MakeChain({pose});
    // The expected values come from the slot itself, since normalising in MakeChain may have
    // changed the rotation's last bits and the checks below are exact.
    const LocalPose& stored = tree->m_LocalPoses[0];
    EXPECT_EQ(tree->GetWorldPosition(0), stored.position);
    EXPECT_EQ(tree->GetWorldRotation(0), stored.rotation);

    Matrix4x4f node;
    node.SetTRS(stored.position, stored.rotation, stored.scale);
    Matrix4x4f localToWorld;
    tree->GetLocalToWorldMatrix(0, localToWorld);
    // No tolerance here: with no father to combine with, the root's matrix has to equal what
    // SetTRS builds from the stored pose.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(localToWorld[i], node[i]) << i;

    Matrix4x4f worldToLocal, inverse;
    tree->GetWorldToLocalMatrix(0, worldToLocal);
    // Fatal on failure, because the comparison after it needs a filled inverse.
    ASSERT_TRUE(node.InvertFull(inverse));
    ExpectNear(worldToLocal, inverse, 1e-5f, "world-to-local of slot 0");
}

TEST(TransformSpatial, RandomChainsAgreeWithMatrixProducts)
{
    RandomPoses random(20240611u);
    for (int round = 0; round < 200; ++round)
    {
        bool mirrors = round % 2 == 1;
        // Depths run from 1 to 6. Since 6 is even, odd rounds give the mirrored chains depths 2, 4
        // and 6, and even rounds give the unmirrored ones 1, 3 and 5.
        int depth = 1 + round % 6;
        std::vector<Pose> poses;
        for (int i = 0; i < depth; ++i)
            poses.push_back(random.Any(mirrors));
        TreePtr tree = MakeChain(poses);
        int32_t leaf = depth - 1;
        Matrix4x4f product = ChainProduct(*tree, leaf);

        Matrix4x4f localToWorld;
        tree->GetLocalToWorldMatrix(leaf, localToWorld);
        ExpectNear(localToWorld, product, 1e-3f, "local-to-world");
        // The bottom row is checked exactly while the rest has a tolerance: an affine matrix must
        // end in 0, 0, 0, 1 with no rounding left over from the chain.
        EXPECT_EQ(localToWorld[3], 0.0f);
        EXPECT_EQ(localToWorld[7], 0.0f);
        EXPECT_EQ(localToWorld[11], 0.0f);
        EXPECT_EQ(localToWorld[15], 1.0f);

        ExpectNear(tree->GetWorldPosition(leaf), product.GetPosition(), 1e-3f, "world position");
        Vector3f point = random.Position();
        Vector3f world = tree->TransformPointAt(leaf, point);
        ExpectNear(world, product.MultiplyPoint3(point), 1e-3f, "transform point");
        // Starts from the tree's own world point, not the product's, so this checks that the two
        // conversions undo each other.
        ExpectNear(tree->InverseTransformPointAt(leaf, world), point, 1e-3f, "inverse transform point");

        Matrix4x4f worldToLocal, inverse, roundTrip;
        tree->GetWorldToLocalMatrix(leaf, worldToLocal);
        ASSERT_TRUE(product.InvertFull(inverse));
        ExpectNear(worldToLocal, inverse, 1e-3f, "world-to-local");
        MultiplyMatrices4x4(&worldToLocal, &localToWorld, &roundTrip);
        ExpectNear(roundTrip, Matrix4x4f(Matrix4x4f::kIdentity), 1e-3f, "inverse times matrix");

        // The world rotation and the world scale matrix recompose the world 3x3 part.
        Quaternionf rotation = tree->GetWorldRotation(leaf);
        // A unit quaternion can hold neither a mirror nor a shear. Whatever the rotation cannot
        // express must therefore sit in the scale matrix, which stands on the right: M = R x S.
        // This is why the full matrix is used here and not just its diagonal.
        EXPECT_NEAR(Magnitude(rotation), 1.0f, 1e-4f);
        Matrix3x3f r, scaleMatrix;
        QuaternionToMatrix(rotation, r);
        tree->GetWorldScaleMatrix(leaf, scaleMatrix);
        Matrix3x3f recomposed = r * scaleMatrix;
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row)
                EXPECT_NEAR(recomposed.Get(row, c), product.Get(row, c), 1e-3f) << "R x S, round " << round;

        // The world rotation relative to the slot itself is the identity; relative to its father it is the
        // local rotation.
        ExpectNear(tree->InverseTransformRotationAt(leaf, rotation), Quaternionf::identity, 1e-4f,
                   "world rotation relative to the slot");
        Quaternionf target = random.Rotation();
        int32_t father = tree->m_ParentIndices[leaf];
        // Chains of depth 1 have no father to convert through. The target is drawn before this
        // test, so roots use up the same draws as other slots.
        if (father != -1)
        {
            ExpectNear(tree->InverseTransformRotationAt(father, rotation), tree->m_LocalPoses[leaf].rotation,
                       1e-4f, "world rotation relative to the father");
            Quaternionf local = tree->InverseTransformRotationAt(father, target);
            // InverseTransformRotationAt gives the local rotation that makes the world rotation
            // equal the target. After this write, the product, localToWorld and rotation taken
            // earlier no longer describe the tree, so the direction checks below query it afresh.
            tree->m_LocalPoses[leaf].rotation = local;
            ExpectNear(tree->GetWorldRotation(leaf), target, 1e-4f, "rotation set through the chain");
        }

        // Directions: rotation and mirroring only.
        Vector3f direction(random.Uniform(-1, 1), random.Uniform(-1, 1), random.Uniform(-1, 1));
        Vector3f worldDirection = tree->TransformDirectionAt(leaf, direction);
        // Scale magnitudes must not reach a direction: a scale of -2 flips the component but does
        // not double it, so the length is kept.
        EXPECT_NEAR(Magnitude(worldDirection), Magnitude(direction), 1e-4f);
        ExpectNear(tree->InverseTransformDirectionAt(leaf, worldDirection), direction, 1e-4f,
                   "direction back");
        // With mirrors the flips are missing from the world rotation, so rotating by it alone
        // would not give the same direction.
        if (!mirrors)
            ExpectNear(worldDirection, RotateVectorByQuat(tree->GetWorldRotation(leaf), direction), 1e-4f,
                       "direction by the world rotation");
    }
}

// The father has no rotation and the child has unit scale, which isolates the effect of the
// father's signs. Mirroring x keeps the quaternion's x and w and negates y and z: (0.5, 0.5, 0.5,
// 0.5) becomes (0.5, -0.5, -0.5, 0.5). Mirroring y as well then negates x and z, giving (-0.5,
// -0.5, 0.5, 0.5).
TEST(TransformSpatial, MirroringFatherTable)
{
    struct Case
    {
        const char* name;
        Vector3f fatherScale;
        Quaternionf childRotation;
        Quaternionf expectedWorldRotation;
        Vector3f direction;
        Vector3f expectedDirection;
    };
    const float h = std::sqrt(0.5f);
    const Quaternionf q(0.5f, 0.5f, 0.5f, 0.5f);
    // Numerically -0 equals 0, so only the sign bit separates the last two rows. Rotations follow
    // that bit and directions do not. The last row uses a quarter turn about z, which a mirror on
    // x would turn into (0, 0, -h, h), so an unchanged result proves that no mirror was applied.
    const Case cases[] = {
        {"mirror x", Vector3f(-1, 1, 1), q, Quaternionf(0.5f, -0.5f, -0.5f, 0.5f), Vector3f(1, 0, 0),
         Vector3f(-1, 0, 0)},
        {"mirror y", Vector3f(1, -1, 1), q, Quaternionf(-0.5f, 0.5f, -0.5f, 0.5f), Vector3f(0, 1, 0),
         Vector3f(0, -1, 0)},
        {"two mirrors", Vector3f(-1, -1, 1), q, Quaternionf(-0.5f, -0.5f, 0.5f, 0.5f), Vector3f(1, 1, 0),
         Vector3f(-1, -1, 0)},
        {"negative zero mirrors rotations but not directions", Vector3f(-0.0f, 1, 1), q,
         Quaternionf(0.5f, -0.5f, -0.5f, 0.5f), Vector3f(1, 0, 0), Vector3f(1, 0, 0)},
        {"zero mirrors nothing", Vector3f(0, 1, 1), Quaternionf(0, 0, h, h), Quaternionf(0, 0, h, h),
         Vector3f(1, 0, 0), Vector3f(1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        TreePtr tree = MakeChain({{Vector3f::zero, Quaternionf::identity, c.fatherScale},
                                  {Vector3f::zero, c.childRotation, Vector3f::one}});
        ExpectNear(tree->GetWorldRotation(1), c.expectedWorldRotation, 1e-6f, c.name);
        // The identity child shows the father's step alone.
        tree->m_LocalPoses[1].rotation = Quaternionf::identity;
        ExpectNear(tree->TransformDirectionAt(1, c.direction), c.expectedDirection, 1e-6f, c.name);
        // A flip is its own inverse, so the same pair of vectors serves in both directions.
        ExpectNear(tree->InverseTransformDirectionAt(1, c.expectedDirection), c.direction, 1e-6f, c.name);
    }
}

TEST(TransformSpatial, DegenerateScalesTable)
{
    // A father with scale (0, 1, 1): the inverse point conversion leaves that axis undivided.
    TreePtr flat = MakeChain({{Vector3f(1, 2, 3), Quaternionf::identity, Vector3f(0, 1, 1)},
                              {Vector3f::zero, Quaternionf::identity, Vector3f::one}});
    // Subtracting the father's position gives (4, 0, 0). Dividing x by its scale of 0 would give
    // infinity; left undivided it stays 4.
    ExpectNear(flat->InverseTransformPointAt(1, Vector3f(5, 2, 3)), Vector3f(4, 0, 0), 0.0f,
               "undivided axis");
    ExpectNear(flat->InverseTransformPointAt(1, Vector3f(1, 4, 7)), Vector3f(0, 2, 4), 0.0f, "other axes");

    struct Case
    {
        const char* name;
        Vector3f scale;
        float diagonal; // of the inverse 3x3 part
    };
    // The fallback replaces the whole 3x3 part, not just the offending axis, so both fallback rows
    // expect a diagonal of 1. The two tiny scales bracket the threshold: 1e-9 must still invert
    // and 1e-11 must not.
    const Case cases[] = {
        {"flat x", Vector3f(0, 1, 1), 1.0f},
        {"1e-9 inverts", Vector3f(1e-9f, 1e-9f, 1e-9f), 1e9f},
        {"1e-11 falls back to identity", Vector3f(1e-11f, 1e-11f, 1e-11f), 1.0f},
        {"regular", Vector3f(2, 2, 2), 0.5f},
    };
    for (const Case& c : cases)
    {
        TreePtr root = MakeChain({{Vector3f(1, 2, 3), Quaternionf::identity, c.scale}});
        Matrix4x4f m;
        root->GetWorldToLocalMatrix(0, m);
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row)
            {
                float expected = row == col ? c.diagonal : 0.0f;
                // The tolerance is relative, as the expected values reach 1e9, where 1e-5 of the
                // value is 1e4. Off the diagonal the expected value is 0, which makes the
                // tolerance 0 and the check exact.
                EXPECT_NEAR(m.Get(row, col), expected, std::fabs(expected) * 1e-5f) << c.name;
            }
        // The translation is the negated position passed through the inverse 3x3 part: a scale of
        // 2 gives (-0.5, -1, -1.5), and the identity fallback still gives (-1, -2, -3).
        ExpectNear(m.GetPosition(), Vector3f(-1, -2, -3) * c.diagonal, std::fabs(c.diagonal) * 1e-5f, c.name);
        EXPECT_EQ(m.GetRow(3), Vector4f(0, 0, 0, 1)) << c.name;
    }
}

TEST(TransformSpatial, WorldScaleIsLossyUnderRotatedNonUniformScales)
{
    TreePtr straight = MakeChain({{Vector3f::zero, Quaternionf::identity, Vector3f(2, 3, 4)},
                                  {Vector3f::zero, Quaternionf::identity, Vector3f(0.5f, -1, 2)}});
    // Without rotations the scales multiply axis by axis and keep their signs: 2 x 0.5, 3 x -1, 4
    // x 2.
    ExpectNear(straight->GetWorldScale(1), Vector3f(1, -3, 8), 1e-6f, "product of scales");

    // A child rotated 45 degrees about z under a father scaled (2, 1, 1) sees a shear; the diagonal drops it.
    TreePtr sheared =
        MakeChain({{Vector3f::zero, Quaternionf::identity, Vector3f(2, 1, 1)},
                   {Vector3f::zero, RotationAbout(Vector3f::zAxis, 0.78539816f), Vector3f::one}});
    // The scale matrix is the inverse world rotation times the world 3x3 part. Here that gives 1.5
    // on the diagonal for x and y, -0.5 at (0, 1) and (1, 0), and 1 for z, so the threshold of 0.1
    // leaves ample room.
    Matrix3x3f s;
    sheared->GetWorldScaleMatrix(1, s);
    EXPECT_GT(std::fabs(s.Get(0, 1)), 0.1f) << "the shear is off the diagonal";
    Vector3f lossy = sheared->GetWorldScale(1);
    // The zero tolerance ties GetWorldScale to exactly the diagonal of this matrix: 1.5 is
    // returned and the -0.5 is lost.
    EXPECT_NEAR(lossy.x, s.Get(0, 0), 0.0f);
    EXPECT_NEAR(lossy.y, s.Get(1, 1), 0.0f);
    EXPECT_NEAR(lossy.z, 1.0f, 1e-6f);
}

TEST(TransformSpatial, NoScaleMatricesUseWorldPositionAndRotation)
{
    TreePtr tree =
        MakeChain({{Vector3f(1, 2, 3), RotationAbout(Vector3f(0, 1, 0), 0.5f), Vector3f(2, 2, 2)},
                   {Vector3f(1, 0, 0), RotationAbout(Vector3f(1, 0, 0), 0.25f), Vector3f(3, 1, 1)}});
    Matrix4x4f noScale, expected, inverse, product;
    tree->GetLocalToWorldMatrixNoScale(1, noScale);
    // Only the axes lose their scale. The world position still includes the father's, so the
    // child's offset of (1, 0, 0) lies 2 units from the father. Multiplying scale-free node
    // matrices along the chain would put it at 1 unit and fail here.
    expected.SetTR(tree->GetWorldPosition(1), tree->GetWorldRotation(1));
    ExpectNear(noScale, expected, 0.0f, "no-scale matrix");
    tree->GetWorldToLocalMatrixNoScale(1, inverse);
    MultiplyMatrices4x4(&inverse, &noScale, &product);
    ExpectNear(product, Matrix4x4f(Matrix4x4f::kIdentity), 1e-5f, "no-scale inverse");
}

// ---------------------------------------------------------------------------------------------
// Setters

TEST(TransformSpatialSetters, StoredValuesAndChangeReports)
{
    // The setters return whether the stored value changed. Small whole numbers and identity
    // rotations make the conversions exact, so writing back a position that was just read can be
    // expected to report no change.
    TreePtr tree = MakeChain({{Vector3f(1, 1, 1), Quaternionf::identity, Vector3f::one},
                              {Vector3f(2, 0, 0), Quaternionf::identity, Vector3f::one}});
    EXPECT_FALSE(tree->SetWorldPosition(0, Vector3f(1, 1, 1))) << "the current position changes nothing";
    EXPECT_FALSE(tree->SetWorldPosition(1, tree->GetWorldPosition(1)));
    EXPECT_TRUE(tree->SetWorldPosition(1, Vector3f(0, 0, 0)));
    // The setter stores a local value: world (0, 0, 0) less the father's (1, 1, 1).
    EXPECT_EQ(tree->m_LocalPoses[1].position, Vector3f(-1, -1, -1));

    // Written straight into the slot so that the next call has a rotation other than identity to
    // replace; otherwise it could not report a change.
    tree->m_LocalPoses[1].rotation = Quaternionf(0, 1, 0, 0);
    EXPECT_TRUE(tree->SetWorldRotation(1, Quaternionf(0, 0, 0, 0)));
    EXPECT_EQ(tree->m_LocalPoses[1].rotation, Quaternionf::identity)
        << "a zero rotation is stored as identity";
    // (0, 0, 0, 5) normalises to identity, which the previous call has just stored. The check
    // depends on that order.
    EXPECT_FALSE(tree->SetWorldRotation(1, Quaternionf(0, 0, 0, 5))) << "normalised before comparing";
}

TEST(TransformSpatialSetters, RotateAroundPolynomial)
{
    Quaternionf quarter = AxisAngleRotationPolynomial(Vector3f(0, 0, 1), 1.5707964f);
    ExpectNear(quarter, Quaternionf(0, 0, std::sin(0.78539816f), std::cos(0.78539816f)), 1e-4f,
               "quarter turn");
    // A zero axis cannot be normalised, and must give exact identity rather than a division by
    // zero.
    EXPECT_EQ(AxisAngleRotationPolynomial(Vector3f::zero, 1.0f), Quaternionf::identity);
    EXPECT_EQ(AxisAngleRotationPolynomial(Vector3f(0, 1, 0), 0.0f), Quaternionf::identity);

    // Across whole and negative turns the polynomial stays within a few 1e-4 of the library functions.
    for (float angle = -12.0f; angle <= 12.0f; angle += 0.37f)
    {
        Vector3f axis(1, -2, 0.5f);
        // The axis is deliberately not of unit length here, so the function has to normalise it
        // itself to match the expected value.
        Quaternionf q = AxisAngleRotationPolynomial(axis * 3.0f, angle);
        Quaternionf expected = AxisAngleToQuaternion(Normalize(axis), angle);
        ExpectNear(q, expected, 1e-3f, "polynomial against sin and cos");
    }
}

TEST(TransformSpatialSetters, WorldPoseKeptUnderANewFather)
{
    RandomPoses random(77u);
    for (int round = 0; round < 100; ++round)
    {
        // Capture the world pose of a slot in one chain whose father scales uniformly (so the world
        // rotation-and-scale has no shear) ...
        Pose oldFather = random.Any(false);
        float k0 = random.Uniform(0.5f, 2.0f);
        // Under a uniform father the world scale matrix stays diagonal up to rounding: with a
        // factor of 2, a child scale of (1, 1.5, 0.5) becomes (2, 3, 1). A non-uniform father
        // would bring in shear, which a local position, rotation and scale cannot generally
        // reproduce.
        oldFather.s = Vector3f(k0, k0, k0);
        TreePtr before = MakeChain({oldFather, random.Any(false)});
        Vector3f position = before->GetWorldPosition(1);
        Quaternionf rotation = before->GetWorldRotation(1);
        Matrix3x3f scaleMatrix;
        before->GetWorldScaleMatrix(1, scaleMatrix);

        // ... and write it back under another such father: the whole world matrix is kept.
        Pose newFather = random.Any(false);
        float k1 = random.Uniform(0.5f, 2.0f);
        newFather.s = Vector3f(k1, k1, k1);
        // The child's random pose is only a starting value that SetWorldPose must replace
        // completely; anything left of it would show in the matrix comparison below.
        TreePtr after = MakeChain({newFather, random.Any(false)});
        EXPECT_TRUE(after->SetWorldPose(1, position, rotation, scaleMatrix));

        ExpectNear(after->GetWorldPosition(1), position, 1e-3f, "position kept");
        EXPECT_TRUE(CompareRotationApproximately(after->GetWorldRotation(1), rotation, 1e-4f)) << round;
        Matrix4x4f a, b;
        before->GetLocalToWorldMatrix(1, a);
        after->GetLocalToWorldMatrix(1, b);
        ExpectNear(b, a, 1e-3f, "world matrix kept");
    }

    // A rotated father keeps the child's non-uniform world scale; the slot's type follows the new scale.
    TreePtr source = MakeChain({{Vector3f(0, 0, 0), Quaternionf::identity, Vector3f(1, 2, 3)}});
    Matrix3x3f scaleMatrix;
    source->GetWorldScaleMatrix(0, scaleMatrix);
    TreePtr target =
        MakeChain({{Vector3f(5, 0, 0), RotationAbout(Vector3f(0, 1, 0), 1.0f), Vector3f(2, 2, 2)},
                   {Vector3f::zero, Quaternionf::identity, Vector3f::one}});
    // To reach world identity the child's rotation has to cancel the father's turn of 1 radian.
    // The father's factor of 2 then leaves a local scale of (0.5, 1, 1.5).
    EXPECT_TRUE(target->SetWorldPose(1, Vector3f(1, 1, 1), Quaternionf::identity, scaleMatrix));
    ExpectNear(target->GetWorldScale(1), Vector3f(1, 2, 3), 1e-5f, "world scale under a rotated father");
    ExpectNear(target->GetWorldPosition(1), Vector3f(1, 1, 1), 1e-5f,
               "world position under a rotated father");
    // The child started with unit scale, so its type has to be updated along with the scale and
    // not only when the tree is built.
    EXPECT_EQ(target->m_TransformTypes[1], kNonUniformScaleTransform);
}

namespace
{
// Bitwise equality: a copied chain must answer to the bit what the tree answers.
void ExpectSameBits(const Vector3f& chain, const Vector3f& tree, const char* what, int round)
{
    // Comparing bit patterns tells 0 from -0, which a float comparison treats as equal.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(chain[i]), std::bit_cast<uint32_t>(tree[i]))
            << what << ", round " << round << ", component " << i;
}
} // namespace

TEST(TransformChain, AnswersEqualTheTreesToTheBit)
{
    RandomPoses random(20261220u);
    // Depths past the chain's inline nodes take its heap storage; degenerate scales take the undivided
    // axes; mirrors take the flips.
    for (int round = 0; round < 240; ++round)
    {
        const bool mirrors = round % 2 == 1;
        // The 240 rounds visit each depth from 1 to 12 twenty times.
        const int depth = 1 + round % 12;
        std::vector<Pose> poses;
        for (int i = 0; i < depth; ++i)
            poses.push_back(random.Any(mirrors));
        // One slot in every fifth round gets a y scale of zero. Even rounds use 0 and odd ones -0,
        // because the sign bit matters to rotations: round 5 has depth 6 and puts -0 in slot 5,
        // round 10 has depth 11 and puts 0 in slot 10.
        if (round % 5 == 0)
            poses[static_cast<size_t>(round % depth)].s.y = round % 10 == 0 ? 0.0f : -0.0f;
        TreePtr tree = MakeChain(poses);
        const int32_t leaf = depth - 1;
        TransformChain chain;
        chain.Capture(*tree, leaf);
        ASSERT_EQ(chain.GetDepth(), static_cast<uint32_t>(depth));
        const Vector3f point = random.Position();
        const Vector3f direction(random.Uniform(-1, 1), random.Uniform(-1, 1), random.Uniform(-1, 1));
        ExpectSameBits(chain.GetPosition(), tree->GetWorldPosition(leaf), "position", round);
        ExpectSameBits(chain.TransformPoint(point), tree->TransformPointAt(leaf, point), "point", round);
        ExpectSameBits(chain.TransformDirection(direction), tree->TransformDirectionAt(leaf, direction),
                       "direction", round);
        ExpectSameBits(chain.InverseTransformPoint(point), tree->InverseTransformPointAt(leaf, point),
                       "inverse point", round);
        ExpectSameBits(chain.InverseTransformDirection(direction),
                       tree->InverseTransformDirectionAt(leaf, direction), "inverse direction", round);
        // A copy answers the same, whichever storage the chain uses.
        TransformChain copy(chain);
        // The original chain is still alive here, so equal answers show that the copy took over
        // all the nodes, not that it outlives its source.
        ExpectSameBits(copy.TransformPoint(point), tree->TransformPointAt(leaf, point), "copied point",
                       round);
    }
}

TEST(TransformChain, AnswersForThePosesAsTheyWereWhenCopied)
{
    TreePtr tree = MakeChain({{Vector3f(1, 0, 0), RotationAbout(Vector3f(0, 0, 1), 0.5f), Vector3f::one},
                              {Vector3f(0, 2, 0), Quaternionf::identity, Vector3f(2, 2, 2)}});
    TransformChain chain;
    chain.Capture(*tree, 1);
    // Taken before the edits below, as these values are what the chain has to keep answering.
    const Vector3f before = tree->TransformPointAt(1, Vector3f(1, 1, 0));
    const Vector3f positionBefore = tree->GetWorldPosition(1);
    tree->m_LocalPoses[0].position = Vector3f(10, 10, 10);
    tree->m_LocalPoses[1].scale = Vector3f(3, 3, 3);
    // Shows that the edits really move the point; without this, the chain's unchanged answer would
    // prove nothing. In the father's space the point goes from (2, 4, 0) to (3, 5, 0), and the
    // father itself moves too.
    EXPECT_NE(tree->TransformPointAt(1, Vector3f(1, 1, 0)), before);
    EXPECT_EQ(chain.TransformPoint(Vector3f(1, 1, 0)), before);
    EXPECT_EQ(chain.GetPosition(), positionBefore);
    // Capturing again follows the tree.
    chain.Capture(*tree, 1);
    EXPECT_EQ(chain.TransformPoint(Vector3f(1, 1, 0)), tree->TransformPointAt(1, Vector3f(1, 1, 0)));
}
