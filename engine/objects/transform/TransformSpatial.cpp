// World-space queries and setters of tree slots. Every value is computed along the father chain on
// each call; all arithmetic is single precision.
#include <cmath>

#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/transform/TransformTree.h"

namespace
{
// Column-major 3x3: element (r, c) at r + 3c.
using M3 = TransformChain::Matrix;

// The rotation matrix of q exactly as the math kernel's QuaternionToMatrix writes it (q not normalised).
inline void RotationOf(const Quaternionf& q, M3& out)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    float* m = out.m;
    // For a quarter turn about z, q = (0, 0, h, h) with h * h = 0.5: m[0] = 0, m[1] = 1 and m[3] =
    // -1, so the x axis lands on y. The formula gives a pure rotation only for a unit q; an
    // all-zero q gives the identity.
    m[0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    m[3] = 2.0f * x * y - 2.0f * w * z;
    m[6] = 2.0f * x * z + 2.0f * w * y;
    m[1] = 2.0f * x * y + 2.0f * w * z;
    m[4] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    m[7] = 2.0f * y * z - 2.0f * w * x;
    m[2] = 2.0f * x * z - 2.0f * w * y;
    m[5] = 2.0f * y * z + 2.0f * w * x;
    m[8] = 1.0f - 2.0f * x * x - 2.0f * y * y;
}

inline Vector3f Mul(const M3& a, const Vector3f& v)
{
    return Vector3f(a.m[0] * v.x + a.m[3] * v.y + a.m[6] * v.z, a.m[1] * v.x + a.m[4] * v.y + a.m[7] * v.z,
                    a.m[2] * v.x + a.m[5] * v.y + a.m[8] * v.z);
}

inline Vector3f MulTransposed(const M3& a, const Vector3f& v)
{
    // Takes the dot product of v with each column. For a rotation matrix the transpose is the
    // inverse, so this undoes Mul without a division.
    return Vector3f(a.m[0] * v.x + a.m[1] * v.y + a.m[2] * v.z, a.m[3] * v.x + a.m[4] * v.y + a.m[5] * v.z,
                    a.m[6] * v.x + a.m[7] * v.y + a.m[8] * v.z);
}

// a x b.
inline M3 Mul(const M3& a, const M3& b)
{
    // The product is built in a separate matrix, which lets callers write a = Mul(n, a) without
    // overwriting elements that are still to be read.
    M3 r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.m[row + 3 * c] =
                a.m[row] * b.m[3 * c] + a.m[row + 3] * b.m[1 + 3 * c] + a.m[row + 6] * b.m[2 + 3 * c];
    return r;
}

// a^T x b.
inline M3 MulTransposed(const M3& a, const M3& b)
{
    M3 r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.m[row + 3 * c] = a.m[3 * row] * b.m[3 * c] + a.m[3 * row + 1] * b.m[1 + 3 * c] +
                               a.m[3 * row + 2] * b.m[2 + 3 * c];
    return r;
}

// The node's 3x3 part R(q) x diag(s): column c scaled by s[c].
inline void NodeMatrix(const LocalPose& pose, M3& out)
{
    // Scaling columns rather than rows means a vector is first scaled along the node's own axes
    // and then rotated.
    RotationOf(pose.rotation, out);
    for (int r = 0; r < 3; ++r)
    {
        out.m[r] *= pose.scale.x;
        out.m[r + 3] *= pose.scale.y;
        out.m[r + 6] *= pose.scale.z;
    }
}

// Inverse by cofactors; the identity when |det| < 1e-30.
M3 InvertOrIdentity(const M3& a)
{
    auto at = [&a](int r, int c) { return a.m[r + 3 * c]; };
    float c00 = at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1);
    float c01 = at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0);
    float c02 = at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0);
    // Expansion along row 0; the same three cofactors are used again for column 0 of the inverse.
    float det = at(0, 0) * c00 - at(0, 1) * c01 + at(0, 2) * c02;
    M3 r;
    // A zero scale on one axis makes the determinant 0, and the identity keeps the result finite.
    // The limit applies to the product of the axes: a uniform scale of 1e-11 gives about 1e-33 and
    // counts as singular, while 1e-9 gives about 1e-27 and is inverted.
    if (std::fabs(det) < 1e-30f)
    {
        // Indices 0, 4 and 8 are the diagonal.
        for (int i = 0; i < 9; ++i)
            r.m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
        return r;
    }
    // inverse(r, c) = cofactor(c, r) / det.
    auto set = [&r](int row, int col, float v) { r.m[row + 3 * col] = v; };
    set(0, 0, c00 / det);
    set(1, 0, -c01 / det);
    set(2, 0, c02 / det);
    set(0, 1, -(at(0, 1) * at(2, 2) - at(0, 2) * at(2, 1)) / det);
    set(1, 1, (at(0, 0) * at(2, 2) - at(0, 2) * at(2, 0)) / det);
    set(2, 1, -(at(0, 0) * at(2, 1) - at(0, 1) * at(2, 0)) / det);
    set(0, 2, (at(0, 1) * at(1, 2) - at(0, 2) * at(1, 1)) / det);
    set(1, 2, -(at(0, 0) * at(1, 2) - at(0, 2) * at(1, 0)) / det);
    set(2, 2, (at(0, 0) * at(1, 1) - at(0, 1) * at(1, 0)) / det);
    return r;
}

inline float Sign(float f)
{
    return std::signbit(f) ? -1.0f : 1.0f;
}

// The rotation q seen through the reflection by s; the sign bit decides, so -0 counts as negative.
inline Quaternionf Mirror(const Quaternionf& q, const Vector3f& s)
{
    // Each axis component takes the signs of the other two axes. A scale of (-1, 1, 1) keeps q.x
    // and negates q.y and q.z, while three negative signs cancel in pairs and leave q as it was.
    // Applying the same mirror twice gives q back, which InverseTransformRotationAt relies on.
    float sx = Sign(s.x), sy = Sign(s.y), sz = Sign(s.z);
    return Quaternionf(q.x * sy * sz, q.y * sx * sz, q.z * sx * sy, q.w);
}

// Flips each component whose scale is strictly negative (0 and -0 do not flip).
inline Vector3f FlipStrictlyNegative(const Vector3f& d, const Vector3f& s)
{
    // Sizes are ignored, so the length of d is kept, and flipping twice by the same scale restores
    // d.
    return Vector3f(s.x < 0.0f ? -d.x : d.x, s.y < 0.0f ? -d.y : d.y, s.z < 0.0f ? -d.z : d.z);
}

inline bool Differs(const Vector3f& a, const Vector3f& b)
{
    // The comparison is exact, without a tolerance. 0 and -0 count as equal, and a NaN component
    // always counts as different.
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

inline bool Differs(const Quaternionf& a, const Quaternionf& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w;
}

// The slots from slot 0 down to a slot, for the walks that run from the root downwards.
class RootFirstChain
{
public:
    // Father links lead only upwards, so the depth is counted first and the array is then filled
    // from its end. Slot 5 under slot 2 under slot 0 gives {0, 2, 5}. A slot of -1 gives an empty
    // chain.
    RootFirstChain(const TransformTree& tree, int32_t slot) : m_Slots(m_Inline), m_Count(0)
    {
        uint32_t depth = 0;
        for (int32_t s = slot; s != -1; s = tree.m_ParentIndices[s])
            ++depth;
        // Chains of up to 64 slots stay in the inline array; deeper ones take a temporary
        // allocation that the destructor returns.
        if (depth > kInline)
            m_Slots = static_cast<int32_t*>(TORVO_MALLOC(kMemTempAlloc, sizeof(int32_t) * depth));
        m_Count = depth;
        for (int32_t s = slot; s != -1; s = tree.m_ParentIndices[s])
            m_Slots[--depth] = s;
    }
    ~RootFirstChain()
    {
        if (m_Slots != m_Inline)
            TORVO_FREE(kMemTempAlloc, m_Slots);
    }
    // Copying is ruled out because m_Slots points either into this object's own array or at a
    // block it owns: a copy would point into the other object or free the block twice.
    RootFirstChain(const RootFirstChain&) = delete;
    RootFirstChain& operator=(const RootFirstChain&) = delete;

    uint32_t size() const { return m_Count; }
    int32_t operator[](uint32_t i) const { return m_Slots[i]; }

private:
    static constexpr uint32_t kInline = 64;
    int32_t m_Inline[kInline];
    int32_t* m_Slots;
    uint32_t m_Count;
};
} // namespace

Vector3f TransformTree::GetWorldPosition(int32_t slot) const
{
    // The slot's own rotation and scale play no part in its position. Each ancestor scales,
    // rotates and then offsets the value: a local x of 1 under an unrotated father with scale 2 at
    // x = 10 gives 12.
    Vector3f v = m_LocalPoses[slot].position;
    M3 r;
    for (int32_t a = m_ParentIndices[slot]; a != -1; a = m_ParentIndices[a])
    {
        const LocalPose& pose = m_LocalPoses[a];
        RotationOf(pose.rotation, r);
        v = pose.position + Mul(r, Scale(v, pose.scale));
    }
    return v;
}

Quaternionf TransformTree::GetWorldRotation(int32_t slot) const
{
    Quaternionf q = m_LocalPoses[slot].rotation;
    for (int32_t a = m_ParentIndices[slot]; a != -1; a = m_ParentIndices[a])
    {
        const LocalPose& pose = m_LocalPoses[a];
        // A negative father scale mirrors the rotation collected so far before the father's own
        // rotation is put in front; scale sizes have no effect. The product is not normalised.
        q = pose.rotation * Mirror(q, pose.scale);
    }
    return q;
}

void TransformTree::GetWorldPositionAndRotation(int32_t slot, Vector3f& position, Quaternionf& rotation) const
{
    position = GetWorldPosition(slot);
    rotation = GetWorldRotation(slot);
}

void TransformTree::GetWorldRotationAndScale(int32_t slot, float out[9]) const
{
    M3 a;
    NodeMatrix(m_LocalPoses[slot], a);
    M3 n;
    for (int32_t p = m_ParentIndices[slot]; p != -1; p = m_ParentIndices[p])
    {
        NodeMatrix(m_LocalPoses[p], n);
        // Each father multiplies from the left, so its matrix acts after those below it. A rotated
        // node under a non-uniformly scaled father gives a skewed matrix, which is why the result
        // is kept as nine values rather than as a rotation and a scale.
        a = Mul(n, a);
    }
    for (int i = 0; i < 9; ++i)
        out[i] = a.m[i];
}

void TransformTree::GetWorldScaleMatrix(int32_t slot, Matrix3x3f& out) const
{
    M3 a;
    GetWorldRotationAndScale(slot, a.m);
    M3 r;
    RotationOf(GetWorldRotation(slot), r);
    // Takes the world rotation out of the full matrix: with A = R x S, R^T x A leaves S. Skew from
    // the ancestors shows up in the elements off the diagonal.
    M3 s = MulTransposed(r, a);
    for (int i = 0; i < 9; ++i)
        out.m_Data[i] = s.m[i];
}

Vector3f TransformTree::GetWorldScale(int32_t slot) const
{
    Matrix3x3f m;
    GetWorldScaleMatrix(slot, m);
    // Only the diagonal is returned, so skew is lost here; callers that need it have
    // GetWorldScaleMatrix.
    return Vector3f(m.m_Data[0], m.m_Data[4], m.m_Data[8]);
}

namespace
{
// The 3x3 part and translation of the local-to-world matrix of slot.
void LocalToWorldParts(const TransformTree& tree, int32_t slot, M3& a, Vector3f& t)
{
    NodeMatrix(tree.m_LocalPoses[slot], a);
    t = tree.m_LocalPoses[slot].position;
    M3 n;
    for (int32_t p = tree.m_ParentIndices[slot]; p != -1; p = tree.m_ParentIndices[p])
    {
        const LocalPose& pose = tree.m_LocalPoses[p];
        NodeMatrix(pose, n);
        a = Mul(n, a);
        // The matrix n already contains the father's scale, so t needs no separate Scale step as
        // it does in GetWorldPosition.
        t = pose.position + Mul(n, t);
    }
}

void WriteAffine(const M3& a, const Vector3f& t, Matrix4x4f& out)
{
    // The target has four values per column, so element (r, c) moves from r + 3c to r + 4c. The
    // translation fills the last column and the bottom row is 0, 0, 0, 1.
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            out.m_Data[r + 4 * c] = a.m[r + 3 * c];
        out.m_Data[3 + 4 * c] = 0.0f;
    }
    out.m_Data[12] = t.x;
    out.m_Data[13] = t.y;
    out.m_Data[14] = t.z;
    out.m_Data[15] = 1.0f;
}
} // namespace

void TransformTree::GetLocalToWorldMatrix(int32_t slot, Matrix4x4f& out) const
{
    M3 a;
    Vector3f t;
    LocalToWorldParts(*this, slot, a, t);
    WriteAffine(a, t, out);
}

void TransformTree::GetWorldToLocalMatrix(int32_t slot, Matrix4x4f& out) const
{
    M3 a;
    Vector3f t;
    LocalToWorldParts(*this, slot, a, t);
    M3 inverse = InvertOrIdentity(a);
    // The inverse of x -> A x + t is x -> A^-1 x - A^-1 t. When A is singular the identity takes
    // its place, and the result just moves by -t. InverseTransformPointAt differs there: it deals
    // with tiny scales axis by axis at each node.
    WriteAffine(inverse, -Mul(inverse, t), out);
}

void TransformTree::GetLocalToWorldMatrixNoScale(int32_t slot, Matrix4x4f& out) const
{
    Vector3f p;
    Quaternionf q;
    GetWorldPositionAndRotation(slot, p, q);
    // The matrix itself does not scale, but the position in it was still computed with the scales
    // of the ancestors.
    out.SetTR(p, q);
}

void TransformTree::GetWorldToLocalMatrixNoScale(int32_t slot, Matrix4x4f& out) const
{
    Vector3f p;
    Quaternionf q;
    GetWorldPositionAndRotation(slot, p, q);
    M3 r;
    RotationOf(q, r);
    M3 rt;
    // The transpose stands in for the inverse, which holds as long as the world rotation has unit
    // length.
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            rt.m[row + 3 * c] = r.m[c + 3 * row];
    WriteAffine(rt, -Mul(rt, p), out);
}

Vector3f TransformTree::TransformPointAt(int32_t slot, const Vector3f& point) const
{
    Vector3f v = point;
    M3 r;
    // The walk starts at the slot itself, not at its father as in GetWorldPosition, so the point
    // (0, 0, 0) gives the slot's world position.
    for (int32_t n = slot; n != -1; n = m_ParentIndices[n])
    {
        const LocalPose& pose = m_LocalPoses[n];
        RotationOf(pose.rotation, r);
        v = pose.position + Mul(r, Scale(v, pose.scale));
    }
    return v;
}

Vector3f TransformTree::TransformDirectionAt(int32_t slot, const Vector3f& direction) const
{
    Vector3f d = direction;
    M3 r;
    for (int32_t n = slot; n != -1; n = m_ParentIndices[n])
    {
        const LocalPose& pose = m_LocalPoses[n];
        RotationOf(pose.rotation, r);
        // Positions and scale sizes are left out; a negative scale just reverses its axis. With
        // unit rotations a direction therefore keeps its length.
        d = Mul(r, FlipStrictlyNegative(d, pose.scale));
    }
    return d;
}

Vector3f TransformTree::InverseTransformPointAt(int32_t slot, const Vector3f& point) const
{
    // The root was applied last on the way to world space, so it has to be undone first. The
    // father links run the other way, hence the collected chain.
    RootFirstChain chain(*this, slot);
    Vector3f v = point;
    M3 r;
    for (uint32_t i = 0; i < chain.size(); ++i)
    {
        const LocalPose& pose = m_LocalPoses[chain[i]];
        RotationOf(pose.rotation, r);
        // Undoes one node in reverse order: offset, rotation, scale. With no rotation, position 10
        // and scale -2, a value of 12 becomes 2 and then -1.
        v = MulTransposed(r, v - pose.position);
        const Vector3f& s = pose.scale;
        // A scale this close to zero is replaced by 1, so the component passes through unscaled
        // instead of turning into infinity or NaN.
        v.x /= std::fabs(s.x) < 1e-9f ? 1.0f : s.x;
        v.y /= std::fabs(s.y) < 1e-9f ? 1.0f : s.y;
        v.z /= std::fabs(s.z) < 1e-9f ? 1.0f : s.z;
    }
    return v;
}

Vector3f TransformTree::InverseTransformDirectionAt(int32_t slot, const Vector3f& direction) const
{
    RootFirstChain chain(*this, slot);
    Vector3f d = direction;
    M3 r;
    for (uint32_t i = 0; i < chain.size(); ++i)
    {
        const LocalPose& pose = m_LocalPoses[chain[i]];
        RotationOf(pose.rotation, r);
        // The forward step flips and then rotates, so here the rotation is undone first; the same
        // flip then reverses itself.
        d = FlipStrictlyNegative(MulTransposed(r, d), pose.scale);
    }
    return d;
}

Quaternionf TransformTree::InverseTransformRotationAt(int32_t slot, const Quaternionf& rotation) const
{
    RootFirstChain chain(*this, slot);
    Quaternionf q = rotation;
    for (uint32_t i = 0; i < chain.size(); ++i)
    {
        const LocalPose& pose = m_LocalPoses[chain[i]];
        // Reverses the step of GetWorldRotation: the father's rotation is removed from the left,
        // then the mirror is applied again to cancel itself. The conjugate equals the inverse only
        // for a unit rotation.
        q = Mirror(Conjugate(pose.rotation) * q, pose.scale);
    }
    return q;
}

bool TransformTree::SetWorldPosition(int32_t slot, const Vector3f& position)
{
    Vector3f local = position;
    int32_t father = m_ParentIndices[slot];
    // Without a father the world position is already the local one. The conversion uses the
    // father, because a slot's position is expressed in its father's space.
    if (slot != 0 && father != -1)
        local = InverseTransformPointAt(father, position);
    LocalPose& pose = m_LocalPoses[slot];
    // The pose version is marked even when the value turns out equal; the returned flag is what
    // tells the caller whether the position differs.
    MarkPosesChanged();
    bool changed = Differs(local, pose.position);
    pose.position = local;
    return changed;
}

bool TransformTree::SetWorldRotation(int32_t slot, const Quaternionf& rotation)
{
    Quaternionf local = rotation;
    int32_t father = m_ParentIndices[slot];
    if (slot != 0 && father != -1)
        local = InverseTransformRotationAt(father, rotation);
    // Normalising before the comparison means that the stored value is compared with the one about
    // to replace it. A rotation too short to normalise is stored as the identity.
    local = NormalizeStoredRotation(local);
    LocalPose& pose = m_LocalPoses[slot];
    MarkPosesChanged();
    bool changed = Differs(local, pose.rotation);
    pose.rotation = local;
    return changed;
}

bool TransformTree::SetWorldPose(int32_t slot, const Vector3f& position, const Quaternionf& rotation,
                                 const Matrix3x3f& scaleMatrix)
{
    bool changed = SetWorldPosition(slot, position);
    // The rotation has to be stored before the scale is worked out, because the code below reads
    // the slot's local rotation back to separate it from the scale.
    changed |= SetWorldRotation(slot, rotation);

    // The world rotation-and-scale to keep, taken through the father's inverse.
    M3 r;
    RotationOf(rotation, r);
    M3 s;
    for (int i = 0; i < 9; ++i)
        s.m[i] = scaleMatrix.m_Data[i];
    // The matrix is expected in the form GetWorldScaleMatrix returns, so that rotation x scale
    // rebuilds the world 3x3 part.
    M3 b = Mul(r, s);
    int32_t father = m_ParentIndices[slot];
    if (slot != 0 && father != -1)
    {
        M3 p;
        GetWorldRotationAndScale(father, p.m);
        // Removes the father's part from the left. If the father's matrix is singular, the inverse
        // is the identity and the world value is used as the local one.
        b = Mul(InvertOrIdentity(p), b);
    }

    LocalPose& pose = m_LocalPoses[slot];
    MarkPosesChanged();
    M3 local;
    RotationOf(pose.rotation, local);
    M3 diag = MulTransposed(local, b);
    // With the local rotation removed, the diagonal is the local scale: a world scale of 6 under a
    // father scale of 2, without rotation, gives 3. Skew off the diagonal can't be stored in a
    // pose and is dropped.
    Vector3f scale(diag.m[0], diag.m[4], diag.m[8]);
    if (Differs(scale, pose.scale))
    {
        pose.scale = scale;
        // The transform type is derived from the scale, so it must be refreshed whenever the scale
        // is replaced.
        UpdateTransformType(slot);
        changed = true;
    }
    return changed;
}

Quaternionf AxisAngleRotationPolynomial(const Vector3f& axis, float angle)
{
    float d = Dot(axis, axis);
    // The axis is brought to unit length and multiplied by the angle. A negative angle thus
    // reverses v while u stays positive, and an axis close to zero ends in the identity.
    Vector3f v = d > 1e-30f ? axis / std::sqrt(d) * angle : Vector3f::zero;
    float u = Magnitude(v);
    if (u == 0.0f)
        return Quaternionf::identity;
    float h = u * 0.5f;
    float t = h * 0.15915494f; // the half angle in turns
    // Subtracting the nearest whole turn folds any angle into one period, and c and s end up
    // between -0.25 and 0.25, the range in which f follows sin(2 pi x). For an angle of pi, t is
    // 0.25, so c = 0 and s = 0.25, giving a cosine of 0 and a sine of about 1.
    float c = 0.25f - std::fabs(t - std::round(t));
    float s = 0.25f - std::fabs((t - 0.25f) - std::round(t - 0.25f));
    auto f = [](float x)
    {
        float x2 = x * x;
        float x4 = x2 * x2;
        return x * (6.2831855f - 41.283184f * x2 + 76.03546f * x4);
    };
    float cosH = f(c);
    float sinH = f(s);
    Vector3f n = v / u * sinH;
    return Quaternionf(n.x, n.y, n.z, cosH);
}

// ---------------------------------------------------------------------------------------------------
// Chains

TransformChain::TransformChain(const TransformChain& other)
{
    *this = other;
}

TransformChain& TransformChain::operator=(const TransformChain& other)
{
    if (this == &other)
        return *this;
    // Storage grows and is never shrunk, so a chain that is reused for shorter ones doesn't
    // allocate again. The old nodes need not be saved, since they are all about to be replaced.
    if (other.m_Depth > m_Capacity)
    {
        if (m_Nodes != m_Inline)
            TORVO_FREE(kMemTempAlloc, m_Nodes);
        m_Nodes = static_cast<Node*>(TORVO_MALLOC(kMemTempAlloc, sizeof(Node) * other.m_Depth));
        m_Capacity = other.m_Depth;
    }
    for (uint32_t i = 0; i < other.m_Depth; ++i)
        m_Nodes[i] = other.m_Nodes[i];
    m_Depth = other.m_Depth;
    return *this;
}

TransformChain::~TransformChain()
{
    if (m_Nodes != m_Inline)
        TORVO_FREE(kMemTempAlloc, m_Nodes);
}

// Takes a snapshot with the slot at index 0 and the root last. Rotations are turned into matrices
// once here, so repeated queries are cheaper, and later changes to the tree don't reach the chain
// until it is captured again.
void TransformChain::Capture(const TransformTree& tree, int32_t slot)
{
    uint32_t depth = 0;
    for (int32_t s = slot; s != -1; s = tree.m_ParentIndices[s])
        ++depth;
    if (depth > m_Capacity)
    {
        if (m_Nodes != m_Inline)
            TORVO_FREE(kMemTempAlloc, m_Nodes);
        m_Nodes = static_cast<Node*>(TORVO_MALLOC(kMemTempAlloc, sizeof(Node) * depth));
        m_Capacity = depth;
    }
    m_Depth = 0;
    for (int32_t s = slot; s != -1; s = tree.m_ParentIndices[s])
    {
        const LocalPose& pose = tree.m_LocalPoses[s];
        Node& node = m_Nodes[m_Depth++];
        node.position = pose.position;
        node.scale = pose.scale;
        RotationOf(pose.rotation, node.rotation);
    }
}

Vector3f TransformChain::GetPosition() const
{
    // An empty chain has no node 0 to start from. The other queries need no such test, as their
    // loops then do nothing and return the input.
    if (m_Depth == 0)
        return Vector3f(0, 0, 0);
    Vector3f v = m_Nodes[0].position;
    for (uint32_t i = 1; i < m_Depth; ++i)
    {
        const Node& n = m_Nodes[i];
        v = n.position + Mul(n.rotation, Scale(v, n.scale));
    }
    return v;
}

Vector3f TransformChain::TransformPoint(const Vector3f& point) const
{
    Vector3f v = point;
    for (uint32_t i = 0; i < m_Depth; ++i)
    {
        const Node& n = m_Nodes[i];
        v = n.position + Mul(n.rotation, Scale(v, n.scale));
    }
    return v;
}

Vector3f TransformChain::TransformDirection(const Vector3f& direction) const
{
    Vector3f d = direction;
    for (uint32_t i = 0; i < m_Depth; ++i)
    {
        const Node& n = m_Nodes[i];
        d = Mul(n.rotation, FlipStrictlyNegative(d, n.scale));
    }
    return d;
}

Vector3f TransformChain::InverseTransformPoint(const Vector3f& point) const
{
    Vector3f v = point;
    // Runs from the root down to the slot. The test comes before the decrement, so the unsigned
    // index visits 0 and an empty chain is skipped.
    for (uint32_t i = m_Depth; i-- > 0;)
    {
        const Node& n = m_Nodes[i];
        v = MulTransposed(n.rotation, v - n.position);
        const Vector3f& s = n.scale;
        v.x /= std::fabs(s.x) < 1e-9f ? 1.0f : s.x;
        v.y /= std::fabs(s.y) < 1e-9f ? 1.0f : s.y;
        v.z /= std::fabs(s.z) < 1e-9f ? 1.0f : s.z;
    }
    return v;
}

Vector3f TransformChain::InverseTransformDirection(const Vector3f& direction) const
{
    Vector3f d = direction;
    for (uint32_t i = m_Depth; i-- > 0;)
    {
        const Node& n = m_Nodes[i];
        d = FlipStrictlyNegative(MulTransposed(n.rotation, d), n.scale);
    }
    return d;
}
