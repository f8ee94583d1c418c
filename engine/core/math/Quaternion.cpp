/*
 * Converts rotations between quaternions, matrices and Euler angles, and interpolates between
 * them. Matrix output goes through WriteRotation, while the look and from-to constructors first
 * build a Matrix3x3f and then extract the quaternion with MatrixToQuaternion. EulerToQuaternion
 * and QuaternionToEuler must agree on the meaning of each RotationOrder, so a change to one switch
 * needs the matching change in the other. Angles are in radians, and the matrix and Euler
 * conversions expect unit quaternions.
 */
#include "engine/core/math/Quaternion.h"

#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/Matrix4x4.h"

#include <algorithm>

namespace
{
// Writes the rotation of q into a column-major matrix with the given column stride.
void WriteRotation(const Quaternionf& q, float* m, int stride)
{
    // The formulas hold for a unit q only; another length distorts the result because nothing is
    // normalised here. With z = w = 0.7071, a quarter turn about z, (0, 0) is 0, (1, 0) is 1 and
    // (0, 1) is -1, so the x axis turns onto y.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    auto at = [m, stride](int r, int c) -> float& { return m[r + c * stride]; };
    at(0, 0) = 1.0f - 2.0f * y * y - 2.0f * z * z;
    at(0, 1) = 2.0f * x * y - 2.0f * w * z;
    at(0, 2) = 2.0f * x * z + 2.0f * w * y;
    at(1, 0) = 2.0f * x * y + 2.0f * w * z;
    at(1, 1) = 1.0f - 2.0f * x * x - 2.0f * z * z;
    at(1, 2) = 2.0f * y * z - 2.0f * w * x;
    at(2, 0) = 2.0f * x * z - 2.0f * w * y;
    at(2, 1) = 2.0f * y * z + 2.0f * w * x;
    at(2, 2) = 1.0f - 2.0f * x * x - 2.0f * y * y;
}

// Rounding can push a sine slightly past 1, for which std::asin would give NaN.
float ClampedAsin(float v)
{
    return std::asin(std::clamp(v, -1.0f, 1.0f));
}
} // namespace

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& out)
{
    WriteRotation(q, out.m_Data, 3);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out)
{
    WriteRotation(q, out.m_Data, 4);
    // WriteRotation fills only the upper 3x3, so the bottom row and the translation are set here
    // to complete an affine matrix.
    out.m_Data[3] = 0.0f;
    out.m_Data[7] = 0.0f;
    out.m_Data[11] = 0.0f;
    out.m_Data[12] = 0.0f;
    out.m_Data[13] = 0.0f;
    out.m_Data[14] = 0.0f;
    out.m_Data[15] = 1.0f;
}

Quaternionf MatrixToQuaternion(const Matrix3x3f& m)
{
    float q[4]; // x, y, z, w
    float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    // A positive trace means w is above 0.5, so dividing by it is well conditioned. The identity
    // has trace 3: root is 2, w is 1 and the differences give x = y = z = 0.
    if (trace > 0.0f)
    {
        float root = std::sqrt(trace + 1.0f);
        q[3] = 0.5f * root;
        root = 0.5f / root;
        q[0] = (m.Get(2, 1) - m.Get(1, 2)) * root;
        q[1] = (m.Get(0, 2) - m.Get(2, 0)) * root;
        q[2] = (m.Get(1, 0) - m.Get(0, 1)) * root;
    }
    else
    {
        // Otherwise solve for the component with the largest diagonal element first, which keeps
        // the divisor away from zero. A half turn about x has the diagonal (1, -1, -1): i is 0,
        // root is sqrt(4) = 2, and x becomes 1.
        static const int kNext[3] = {1, 2, 0};
        int i = 0;
        if (m.Get(1, 1) > m.Get(0, 0))
            i = 1;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        int j = kNext[i];
        int k = kNext[j];
        float root = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = 0.5f * root;
        root = 0.5f / root;
        q[3] = (m.Get(k, j) - m.Get(j, k)) * root;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * root;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * root;
    }
    Quaternionf result(q[0], q[1], q[2], q[3]);
    // Removes the length error left by rounding or by a matrix that is not quite orthonormal.
    return result / Magnitude(result);
}

Quaternionf MatrixToQuaternion(const Matrix4x4f& m)
{
    return MatrixToQuaternion(Matrix3x3f(m));
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    float d = Dot(q1, q2);
    Quaternionf other = q2;
    // q and -q are the same rotation, so negating one operand when the dot product is negative
    // makes the blend take the shorter arc.
    if (d < 0.0f)
    {
        d = -d;
        other = -q2;
    }

    // The sine weights divide by sin(angle), which nears zero as the inputs converge; hence the
    // linear path from 0.95 up, about 18 degrees between the quaternions. For d = 0.8 and t = 0.5
    // both weights are 0.316 / 0.6, about 0.527.
    if (d < 0.95f)
    {
        float angle = std::acos(d);
        float a = std::sin((1.0f - t) * angle);
        float b = std::sin(t * angle);
        float inverseSin = 1.0f / std::sin(angle);
        return (q1 * a + other * b) * inverseSin;
    }

    // Nearly parallel: blend linearly and normalise.
    Quaternionf blended = q1 + (other - q1) * t;
    return blended / Magnitude(blended);
}

Quaternionf EulerToQuaternion(const Vector3f& angles, RotationOrder order)
{
    Quaternionf qx(std::sin(angles.x / 2.0f), 0.0f, 0.0f, std::cos(angles.x / 2.0f));
    Quaternionf qy(0.0f, std::sin(angles.y / 2.0f), 0.0f, std::cos(angles.y / 2.0f));
    Quaternionf qz(0.0f, 0.0f, std::sin(angles.z / 2.0f), std::cos(angles.z / 2.0f));

    // The rightmost factor acts first on a vector.
    switch (order)
    {
    case kRotationOrderXYZ:
        return (qz * qy) * qx;
    case kRotationOrderXZY:
        return (qy * qz) * qx;
    case kRotationOrderYZX:
        return (qx * qz) * qy;
    case kRotationOrderYXZ:
        return (qz * qx) * qy;
    case kRotationOrderZXY:
        return (qy * qx) * qz;
    case kRotationOrderZYX:
        return (qx * qy) * qz;
    default:
        return Quaternionf::identity;
    }
}

// Reads the angles from the elements of the equivalent rotation matrix. The middle angle of the
// order comes from an arcsine and so lies within -90 to 90 degrees; a triple outside that range
// returns as a different triple for the same rotation.
Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    const float xy = x * y, xz = x * z, xw = x * w;
    const float yz = y * z, yw = y * w, zw = z * w;
    const float kGimbal = 0.499999f;

    Vector3f r;
    switch (order)
    {
    case kRotationOrderXYZ:
    {
        // s is half the sine of the middle angle, so 0.5 in magnitude means 90 degrees. The
        // kGimbal limit is reached about 0.11 degrees before that, where both atan2 arguments of
        // the regular branch approach zero.
        float s = xz - yw;
        r.y = -ClampedAsin(2.0f * (xz - yw));
        if (std::fabs(s) < kGimbal)
        {
            r.x = std::atan2(2.0f * (yz + xw), ww - xx - yy + zz);
            r.z = std::atan2(2.0f * (xy + zw), ww + xx - yy - zz);
        }
        else
        {
            // Near the pole the first and last axes coincide and only their combined turn is
            // defined. The angle applied first is set to zero and the last one takes the whole
            // turn: x = 10, y = 90, z = 30 degrees comes back as 0, 90, 20. The other orders
            // follow the same scheme.
            float u = yz + xw;
            r.x = 0.0f;
            r.z = std::atan2(s * (xw - yz) + u * (xz + yw), u * (xw - yz) - s * (xz + yw));
        }
        break;
    }
    case kRotationOrderXZY:
    {
        float s = xy + zw;
        r.z = ClampedAsin(2.0f * (xy + zw));
        if (std::fabs(s) < kGimbal)
        {
            r.x = std::atan2(2.0f * (xw - yz), ww - xx + yy - zz);
            r.y = std::atan2(2.0f * (yw - xz), ww + xx - yy - zz);
        }
        else
        {
            float u = xw - yz;
            r.x = 0.0f;
            r.y = std::atan2(s * (yz + xw) + u * (xy - zw), u * (yz + xw) - s * (xy - zw));
        }
        break;
    }
    case kRotationOrderYZX:
    {
        float s = xy - zw;
        r.z = -ClampedAsin(2.0f * (xy - zw));
        if (std::fabs(s) < kGimbal)
        {
            r.x = std::atan2(2.0f * (yz + xw), ww - xx + yy - zz);
            r.y = std::atan2(2.0f * (xz + yw), ww + xx - yy - zz);
        }
        else
        {
            float u = xz + yw;
            r.y = 0.0f;
            r.x = std::atan2(s * (yw - xz) + u * (xy + zw), u * (yw - xz) - s * (xy + zw));
        }
        break;
    }
    case kRotationOrderYXZ:
    {
        float s = yz + xw;
        r.x = ClampedAsin(2.0f * (yz + xw));
        if (std::fabs(s) < kGimbal)
        {
            r.y = std::atan2(2.0f * (yw - xz), ww - xx - yy + zz);
            r.z = std::atan2(2.0f * (zw - xy), ww - xx + yy - zz);
        }
        else
        {
            float u = yw - xz;
            r.y = 0.0f;
            r.z = std::atan2(s * (xz + yw) + u * (yz - xw), u * (xz + yw) - s * (yz - xw));
        }
        break;
    }
    case kRotationOrderZXY:
    {
        // Here the sine has the opposite sign, as in XYZ and YZX, so the arcsine is negated.
        float s = yz - xw;
        r.x = -ClampedAsin(2.0f * (yz - xw));
        if (std::fabs(s) < kGimbal)
        {
            r.y = std::atan2(2.0f * (xz + yw), ww - xx - yy + zz);
            r.z = std::atan2(2.0f * (xy + zw), ww - xx + yy - zz);
        }
        else
        {
            float u = xy + zw;
            r.z = 0.0f;
            r.y = std::atan2(u * (yz + xw) - s * (xy - zw), -s * (yz + xw) - u * (xy - zw));
        }
        break;
    }
    case kRotationOrderZYX:
    {
        float s = xz + yw;
        r.y = ClampedAsin(2.0f * (xz + yw));
        if (std::fabs(s) < kGimbal)
        {
            r.x = std::atan2(2.0f * (xw - yz), ww - xx - yy + zz);
            r.z = std::atan2(2.0f * (zw - xy), ww + xx - yy - zz);
        }
        else
        {
            float u = zw - xy;
            r.z = 0.0f;
            r.x = std::atan2(s * (xy + zw) + u * (xz - yw), u * (xy + zw) - s * (xz - yw));
        }
        break;
    }
    default:
        r = Vector3f(0.0f, 0.0f, 0.0f);
        break;
    }
    return r;
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out)
{
    Matrix3x3f m;
    // On failure *out keeps its previous value.
    if (!m.LookRotationToMatrix(view, up))
        return false;
    *out = MatrixToQuaternion(m);
    return true;
}

// Passes the vectors on as they are; FromToQuaternionSafe is the variant that normalises them.
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.FromToRotationMatrix(from, to);
    return MatrixToQuaternion(m);
}

Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to)
{
    float fromLength = Magnitude(from);
    float toLength = Magnitude(to);
    // Checked before the divisions below, since a vector this short has no dependable direction
    // and a zero one would give NaN.
    if (fromLength < 1e-5f || toLength < 1e-5f)
        return Quaternionf::identity;
    return FromToQuaternion(from / fromLength, to / toLength);
}
