/*
 * Finds the light-probe cell around a point, turns the point into corner weights, and blends the
 * harmonics and occlusion stored at those corners. A search walks from cell to cell through
 * neighbour links, starting at a hint the caller keeps, and its result, a cell index with weights,
 * is what the interpolation functions take. Cells with three corners reach outward from the hull
 * and get their weights from a polynomial root instead of a matrix product. The rest stores and
 * loads the probe asset, finds probe sets by hash, and fills contexts that hold pointers into the
 * asset rather than copies. One such context is shared by the whole frame and has to be refreshed
 * before it is read.
 */
#include "engine/camera/LightProbes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
bool IsProbe(const LightProbeData& data, int32_t index)
{
    return index >= 0 && index < data.GetProbeCount();
}

// The corner count of a cell whose corner probes all exist (three for an outer cell), else 0.
int32_t ValidCornerCount(const LightProbeData& data, const Tetrahedron& tet)
{
    // A negative fourth index marks an outer cell, so that index must not be used to look up a
    // probe. Callers loop up to the returned count, which keeps them away from it.
    const int32_t corners = tet.indices[3] < 0 ? 3 : 4;
    for (int32_t i = 0; i < corners; ++i)
        if (!IsProbe(data, tet.indices[i]))
            return 0;
    // hullRays is indexed by probe number, so an outer cell also needs a ray for each of its three
    // corners; CalculateOuterCellWeights reads them without a check of its own.
    if (corners == 3)
        for (int32_t i = 0; i < 3; ++i)
            if (tet.indices[i] >= (int32_t)data.hullRays.size())
                return 0;
    return corners;
}

// Leaves tetIndex alone: each caller sets it next, to -1 for no cell or to an index.
void ClearWeights(LightProbeWeights& out)
{
    for (float& w : out.weights)
        w = 0.0f;
    out.hull = 0.0f;
}

// The real root of t^3 + a t^2 + b t + c = 0.
double SolveCubic(double a, double b, double c)
{
    // Substituting t = x - a/3 removes the square term and leaves x^3 + 3qx + 2r = 0. The sign of
    // d = q^3 + r^2 then tells one real root from three.
    const double third = a / 3.0;
    const double q = b / 3.0 - third * third;
    const double r = third * third * third - third * b / 2.0 + c / 2.0;
    const double d = q * q * q + r * r;
    if (d >= 0.0)
    {
        // Cardano's formula with a single cube root; the second one is -q / w. For t^3 - 8 = 0, q
        // = 0 and r = -4, so d = 16, s = 8, w = 2 and the result is 2.
        const double s = std::sqrt(d) - r;
        const double w = s > 0.0 ? std::cbrt(s) : -std::cbrt(-s);
        return w - third - q / w;
    }
    // With d negative there are three real roots, and q is negative, so the square root is
    // defined. theta / 3 lies between 0 and 60 degrees, where the cosine is at least 0.5, which
    // picks the largest root. For t^3 - 6t^2 + 11t - 6 (roots 1, 2, 3), q = -1/3, r = 0, theta is
    // 90 degrees and the result is 1 + 2 = 3.
    const double radius = std::sqrt(-q * q * q);
    const double theta = std::acos(-r / radius);
    const double m = std::cbrt(radius);
    return (m - q / m) * std::cos(theta / 3.0) - third;
}

// The root of a t^2 + b t + c = 0 the hull uses; 0 without one.
double SolveQuadratic(double a, double b, double c)
{
    // With almost no square term the division by a would blow up, so the equation is solved as a
    // line: b = 2 and c = -4 give 2. If b is tiny as well, the result is 0.
    if (std::fabs(a) < 1e-5)
        return std::fabs(b) > 1e-5 ? -c / b : 0.0;
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0)
        return 0.0;
    // Takes the root with the positive square root: t^2 - 3t + 2 gives (1 + 3) * 0.5 = 2. For a
    // negative a this is the smaller of the two roots.
    return (std::sqrt(disc) - b) * (0.5 / a);
}

// The neighbour across the face opposite the smallest weight; ties go to the later neighbour.
int32_t SmallestWeightFace(const float w[4])
{
    // The comparisons are strict, which is what sends ties onward: weights -0.2, -0.2, 0.7, 0.7
    // fail here and return 1.
    if (w[0] < w[1] && w[0] < w[2] && w[0] < w[3])
        return 0;
    if (w[1] < w[2] && w[1] < w[3])
        return 1;
    if (w[2] < w[3])
        return 2;
    return 3;
}
} // namespace

// Weights of a, b and c for p, computed from signed areas after dropping one axis, so p need not
// lie exactly in the triangle's plane. A point outside gets at least one negative weight, which
// the cell walk relies on. For a = (0,0,0), b = (1,0,0), c = (0,1,0) and p = (0.25,0.25,0) the
// result is (0.5, 0.25, 0.25).
Vector3f TriangleBarycentric(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p)
{
    const Vector3f n = Cross(b - a, c - a);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // The two kept axes of the projection.
    int32_t u = 1, v = 2;
    // Drops the axis in which the normal is largest, so the projected triangle keeps as much area
    // as possible; dropping another axis could flatten it to a line. The projection may mirror the
    // triangle, but the sign cancels in the divisions by the whole area.
    if (!(ax >= ay && ax >= az))
    {
        if (ay >= az)
            u = 0, v = 2;
        else
            u = 0, v = 1;
    }
    const auto area = [u, v](const Vector3f& p0, const Vector3f& p1, const Vector3f& p2)
    { return (p1[u] - p0[u]) * (p2[v] - p0[v]) - (p2[u] - p0[u]) * (p1[v] - p0[v]); };
    const float whole = area(a, b, c);
    // A triangle without projected area has no usable weights; everything goes to c, and the
    // weights still add up to 1.
    if (whole == 0.0f)
        return Vector3f(0.0f, 0.0f, 1.0f);
    const float wa = area(p, b, c) / whole;
    const float wb = area(p, c, a) / whole;
    // The third weight is the remainder rather than a third area, so the sum stays 1 up to
    // rounding.
    return Vector3f(wa, wb, 1.0f - wa - wb);
}

void CalculateOuterCellWeights(const Vector3f& a, const Vector3f& b, const Vector3f& c,
                               const std::vector<Vector3f>& hullRays, const Vector3f& p,
                               const Tetrahedron& tet, float weights[4], float& hullValue)
{
    // Signed side of the hull face, scaled by twice the triangle's area because the normal is not
    // normalised. A point exactly on the face gives 0 and is handled as outside.
    const float side = Dot(p - a, Cross(c - a, b - a));
    hullValue = side;
    if (side < 0.0f)
    {
        // Inside the hull face: across neighbour 3 into the hull.
        weights[0] = weights[1] = weights[2] = 0.0f;
        // The only negative weight, so SmallestWeightFace returns 3 and the walk crosses neighbour
        // 3.
        weights[3] = -1.0f;
        return;
    }
    // The cell's matrix times (p, 1) gives the polynomial in t whose root moves the hull triangle
    // along its corner rays until its plane passes through p. The terms are summed and solved in
    // double, and only the root is narrowed to float.
    double coefficients[3];
    for (int32_t row = 0; row < 3; ++row)
        coefficients[row] = (double)tet.Get(row, 0) * p.x + (double)tet.Get(row, 1) * p.y +
                            (double)tet.Get(row, 2) * p.z + tet.Get(row, 3);
    // An index of exactly -1 selects the cubic; any other negative value selects the quadratic,
    // whose coefficients are in the order a, b, c rather than a monic cubic's.
    const double t = tet.indices[3] == -1 ? SolveCubic(coefficients[0], coefficients[1], coefficients[2])
                                          : SolveQuadratic(coefficients[0], coefficients[1], coefficients[2]);
    const float tf = (float)t;
    // From here hullValue is the distance parameter along the rays, replacing the side value
    // stored above.
    hullValue = tf;
    const Vector3f movedA = a + hullRays[tet.indices[0]] * tf;
    const Vector3f movedB = b + hullRays[tet.indices[1]] * tf;
    const Vector3f movedC = c + hullRays[tet.indices[2]] * tf;
    const Vector3f bary = TriangleBarycentric(movedA, movedB, movedC, p);
    weights[0] = bary.x;
    weights[1] = bary.y;
    weights[2] = bary.z;
    // Zero passes the walk's test for non-negative weights. The other three add up to 1, so if one
    // of them is negative the walk leaves through that one's face and not back into the hull.
    weights[3] = 0.0f;
}

// Walks from the hinted cell towards p, leaving each cell through the face that p lies furthest
// behind by weight. hint is both input and output: passing the same variable for nearby points
// keeps walks short. If the walk meets a cell with missing corners or a neighbour out of range,
// the result is cleared, tetIndex is -1 and the hint returns to 0.
void FindTetrahedronAndWeights(const LightProbeData& data, const Vector3f& p, int32_t& hint,
                               LightProbeWeights& out)
{
    const int32_t count = (int32_t)data.tetrahedra.size();
    ClearWeights(out);
    out.tetIndex = -1;
    if (count == 0)
        return;
    // A hint may come from an earlier, larger set of cells, so it is checked against the present
    // count before use.
    if (hint < 0 || hint >= count)
        hint = 0;
    int32_t current = hint;
    int32_t previous = -1, beforePrevious = -1;
    bool broken = false;
    // The step limit ends walks that circle through three or more cells; the test against
    // beforePrevious only catches a swing between two.
    for (int32_t step = 0; step < count; ++step)
    {
        const Tetrahedron& tet = data.tetrahedra[current];
        const int32_t corners = ValidCornerCount(data, tet);
        if (corners == 0)
        {
            broken = true;
            break;
        }
        float* w = out.weights;
        if (corners == 4)
        {
            // The matrix turns the offset from the fourth corner into the first three weights, and
            // the fourth is the remainder. At the fourth corner itself d is zero and the weights
            // are 0, 0, 0, 1.
            const Vector3f d = p - data.positions[tet.indices[3]];
            for (int32_t row = 0; row < 3; ++row)
                w[row] = tet.Get(row, 0) * d.x + tet.Get(row, 1) * d.y + tet.Get(row, 2) * d.z;
            w[3] = 1.0f - w[0] - w[1] - w[2];
        }
        else
            CalculateOuterCellWeights(data.positions[tet.indices[0]], data.positions[tet.indices[1]],
                                      data.positions[tet.indices[2]], data.hullRays, p, tet, w, out.hull);
        // Set before the exit test, so that a walk that stops early still names the cell its
        // weights belong to.
        out.tetIndex = current;
        // Found, or oscillating between two cells: this cell and its weights as they are.
        if ((w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f && w[3] >= 0.0f) || current == beforePrevious)
        {
            hint = current;
            return;
        }
        // Neighbour i lies across the face opposite corner i. Weights 0.5, -0.3, 0.6, 0.2 lead to
        // neighbors[1].
        const int32_t next = tet.neighbors[SmallestWeightFace(w)];
        if (next < 0 || next >= count)
        {
            broken = true;
            break;
        }
        // The weights stay those of the cell evaluated; the next walk starts where this one would go on.
        hint = next;
        // Shifts the two-step history. On a walk 5, 7, 5 the third step finds current equal to
        // beforePrevious and stops in cell 5, possibly with a negative weight.
        beforePrevious = previous;
        previous = current;
        current = next;
    }
    // Out of steps: the weights of the cell evaluated last, the hint its chosen neighbour.
    if (!broken)
        return;
    ClearWeights(out);
    out.tetIndex = -1;
    hint = 0;
}

// True says only that the search ran, not that it found a cell: a walk that broke off still leaves
// tetIndex at -1. On false the hint stays unchanged.
bool GetLightProbeWeights(const LightProbeContext& context, const Vector3f& p, int32_t& hint,
                          LightProbeWeights& out)
{
    if (context.data == nullptr || !context.HasTetrahedra())
    {
        ClearWeights(out);
        out.tetIndex = -1;
        return false;
    }
    FindTetrahedronAndWeights(*context.data, p, hint, out);
    return true;
}

// Here tetIndex carries a probe number instead of a cell number, and the weights are all 0. Such a
// result belongs with GetProbeCoefficients or GetProbeOcclusion; the interpolating functions would
// read the number as a cell.
void ExplicitProbeWeights(int32_t probe, LightProbeWeights& out)
{
    ClearWeights(out);
    out.tetIndex = probe;
}

// Sum of the baked harmonics and the realtime ones, where only the realtime part is scaled by
// realtimeWeight. A set that is null or too short for this probe adds nothing, so out may come
// back as zero.
void GetProbeCoefficients(const LightProbeContext& context, int32_t probe, SphericalHarmonicsL2& out)
{
    out.SetZero();
    if (probe < 0)
        return;
    if (context.bakedCoefficients != nullptr && probe < (int32_t)context.bakedCoefficients->size())
        out = (*context.bakedCoefficients)[probe];
    if (context.realtimeCoefficients != nullptr && probe < (int32_t)context.realtimeCoefficients->size())
        out.AddWeighted((*context.realtimeCoefficients)[probe], context.realtimeWeight);
}

// Blends the corner probes by the weights exactly as given, without clamping or normalising.
// Without data or a valid cell the result is zero; the context's ambient probe is not substituted
// here.
void InterpolateLightProbeCoefficients(const LightProbeContext& context, const LightProbeWeights& weights,
                                       SphericalHarmonicsL2& out)
{
    out.SetZero();
    if (context.data == nullptr || weights.tetIndex < 0 ||
        weights.tetIndex >= (int32_t)context.data->tetrahedra.size())
        return;
    const Tetrahedron& tet = context.data->tetrahedra[weights.tetIndex];
    const int32_t corners = ValidCornerCount(*context.data, tet);
    SphericalHarmonicsL2 probe;
    for (int32_t i = 0; i < corners; ++i)
    {
        GetProbeCoefficients(context, tet.indices[i], probe);
        out.AddWeighted(probe, weights.weights[i]);
    }
}

// The neutral answer is 1, given when there is no occlusion data, no light index or no such probe,
// and also when the probe's stored value belongs to another baked light.
float GetProbeOcclusion(const LightProbeContext& context, int32_t probe, const int32_t* bakedLightIndex)
{
    if (context.bakedOcclusion == nullptr || bakedLightIndex == nullptr || probe < 0 ||
        probe >= (int32_t)context.bakedOcclusion->size())
        return 1.0f;
    const LightProbeOcclusion& occlusion = (*context.bakedOcclusion)[probe];
    return occlusion.bakedLightIndex == *bakedLightIndex ? occlusion.occlusion : 1.0f;
}

// Corners that store another light count as 1 in the blend. With weights 0.5, 0.25, 0.25, 0 and a
// matching value of 0.2 at the first corner only, the result is 0.1 + 0.25 + 0.25 = 0.6.
float InterpolateLightProbeOcclusion(const LightProbeContext& context, const LightProbeWeights& weights,
                                     const int32_t* bakedLightIndex)
{
    if (context.data == nullptr || context.bakedOcclusion == nullptr || context.bakedOcclusion->empty() ||
        weights.tetIndex < 0 || weights.tetIndex >= (int32_t)context.data->tetrahedra.size())
        return 1.0f;
    const Tetrahedron& tet = context.data->tetrahedra[weights.tetIndex];
    const int32_t corners = ValidCornerCount(*context.data, tet);
    float sum = 0.0f;
    for (int32_t i = 0; i < corners; ++i)
        sum += weights.weights[i] * GetProbeOcclusion(context, tet.indices[i], bakedLightIndex);
    return sum;
}

#include "engine/camera/LightingSerializeTraits.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/camera/RenderSettings.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/serialize/MathSerializeTraits.h"

TORVO_IMPLEMENT_CLASS(LightProbes, "LightProbes")

// The stored forms of the asset's element types.
template <> struct SerializeTraits<ProbeSetIndex>
{
    typedef ProbeSetIndex value_type;
    static const char* GetTypeString() { return "ProbeSetIndex"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.hash, "m_Hash");
        transfer.Transfer(data.offset, "m_Offset");
        transfer.Transfer(data.size, "m_Size");
    }
};

template <> struct SerializeTraits<Tetrahedron>
{
    typedef Tetrahedron value_type;
    static const char* GetTypeString() { return "Tetrahedron"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        // The array elements are stored as separate fields with the brackets as part of their
        // names, not as one array, so these strings belong to the stored format.
        static const char* const kIndices[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
        static const char* const kNeighbors[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]",
                                                  "neighbors[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.indices[i], kIndices[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.neighbors[i], kNeighbors[i]);
        // The view points into data.matrix, so reading through it fills the cell directly.
        MatrixView matrix{data.matrix};
        transfer.Transfer(matrix, "matrix");
    }

    // Row by row in the stream, column by column in memory.
    struct MatrixView
    {
        float* values;
        static const char* GetTypeString() { return "Matrix3x4f"; }
        static constexpr bool MightContainPPtr() { return false; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            static const char* const kNames[12] = {"e00", "e01", "e02", "e03", "e10", "e11",
                                                   "e12", "e13", "e20", "e21", "e22", "e23"};
            // Swaps between the two layouts: e12, row 1 and column 2, is the seventh name but
            // lives at values[2 * 3 + 1], which is values[7].
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 4; ++column)
                    transfer.Transfer(values[column * 3 + row], kNames[row * 4 + column]);
        }
    };
};

namespace
{
// One value stored as a "staticvector" of capacity one: an "Array" of a count and the values. A count of
// 0 leaves the value as it was; past the first, stored values are read and dropped.
template <class T> struct StaticValue
{
    // A reference to the owner's field, so a value read from the stream lands there without a copy
    // back.
    T& value;
    static const char* GetTypeString() { return "staticvector"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        std::vector<T> stored;
        if constexpr (!TransferFunction::IsReading())
            stored.push_back(value);
        transfer.Transfer(stored, "Array");
        if constexpr (TransferFunction::IsReading())
            if (!stored.empty())
                value = stored.front();
    }
};
} // namespace

template <> struct SerializeTraits<LightProbeOcclusion>
{
    typedef LightProbeOcclusion value_type;
    static const char* GetTypeString() { return "LightProbeOcclusion"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        // Both wrappers refer to fields of data and must be transferred while data is alive; in
        // memory each field is a plain single value.
        StaticValue<int32_t> index{data.bakedLightIndex};
        StaticValue<float> occlusion{data.occlusion};
        transfer.Transfer(index, "m_BakedLightIndex");
        transfer.Transfer(occlusion, "m_Occlusion");
    }
};

namespace
{
// Gives the cells and hull rays their own nested node in the stream, although in memory they sit
// directly in LightProbeData.
struct TetrahedralizationView
{
    LightProbeData& data;
    static const char* GetTypeString() { return "ProbeSetTetrahedralization"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data.tetrahedra, "m_Tetrahedra");
        transfer.Transfer(data.hullRays, "m_HullRays");
    }
};

// Joins what the stream keeps under one node but LightProbes keeps in separate members: the probe
// data, the probe sets and the map of sets without tetrahedra. It holds only references, so a read
// goes straight into the asset.
struct DataView
{
    LightProbeData& data;
    std::vector<ProbeSetIndex>& probeSets;
    std::vector<std::pair<ProbeHash, int32_t>>& nonTetrahedralized;
    static const char* GetTypeString() { return "LightProbeData"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TetrahedralizationView tetrahedralization{data};
        transfer.Transfer(tetrahedralization, "m_Tetrahedralization");
        transfer.Transfer(probeSets, "m_ProbeSets");
        transfer.Transfer(data.positions, "m_Positions");
        transfer.Transfer(nonTetrahedralized, "m_NonTetrahedralizedProbeSetIndexMap");
    }
};
} // namespace

template <class TransferFunction> void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A pass that only remaps object references skips this block, as the views in it declare that
    // they contain none.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        DataView data{m_Data, m_ProbeSets, m_NonTetrahedralized};
        transfer.Transfer(data, "m_Data");
        transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
        transfer.Transfer(m_BakedLightOcclusion, "m_BakedLightOcclusion");
    }
    // Whoever keeps state derived from the probes (the proxy volumes) refreshes it.
    GetGlobalCallbacks().lightProbesUpdated.Invoke();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(LightProbes)

void LightProbes::FillContext(LightProbeContext& context) const
{
    // Everything is cleared first, so an asset without probes leaves null pointers and flags 0
    // instead of the context's earlier contents. The ambient probe and realtimeWeight are not
    // touched; Init sets those.
    context.data = nullptr;
    context.bakedCoefficients = nullptr;
    context.bakedOcclusion = nullptr;
    context.realtimeCoefficients = nullptr;
    context.flags = 0;
    if (m_Data.GetProbeCount() == 0)
        return;
    // The context borrows these members, so it must not be used after the asset is destroyed.
    context.data = &m_Data;
    context.bakedCoefficients = &m_BakedCoefficients;
    context.bakedOcclusion = &m_BakedLightOcclusion;
    context.realtimeCoefficients = m_Realtime;
    // Bit 0 says that there are probes and bit 1 that there are also cells to search, giving 1 for
    // probes alone and 3 for both.
    context.flags = m_Data.tetrahedra.empty() ? 1 : 3;
}

namespace
{
// The hash as its two 64-bit words, in byte order.
std::pair<uint64_t, uint64_t> HashWords(const ProbeHash& hash)
{
    // Copying the bytes avoids reading them through a pointer of another type. The resulting order
    // depends on the machine's byte order, which is enough because sorting and searching both use
    // this function.
    uint64_t words[2];
    std::memcpy(words, hash.bytes, sizeof(words));
    return {words[0], words[1]};
}
} // namespace

// Builds a sorted copy of m_ProbeSets for the binary search in FindProbeSetOffset. It has to run
// again whenever the sets change, or lookups answer from the old ones.
void LightProbes::RebuildProbeSetMap()
{
    m_ProbeSetMap.clear();
    for (const ProbeSetIndex& set : m_ProbeSets)
        m_ProbeSetMap.emplace_back(set.hash, set);
    // The stable sort keeps sets with equal hashes in their original order, so a lookup finds the
    // first of them.
    std::stable_sort(m_ProbeSetMap.begin(), m_ProbeSetMap.end(),
                     [](const auto& a, const auto& b) { return HashWords(a.first) < HashWords(b.first); });
}

int32_t LightProbes::FindProbeSetOffset(const ProbeHash& hash) const
{
    const auto key = HashWords(hash);
    // lower_bound returns the first entry not below the key, which may be a different hash or the
    // end; hence the two checks before the offset is used. An unknown hash gives -1.
    const auto at =
        std::lower_bound(m_ProbeSetMap.begin(), m_ProbeSetMap.end(), key,
                         [](const auto& entry, const auto& k) { return HashWords(entry.first) < k; });
    return at != m_ProbeSetMap.end() && HashWords(at->first) == key ? at->second.offset : -1;
}

// Keeps the pointer and not a copy, so the caller must keep the vector alive while it is set. A
// vector whose size differs from the probe count is ignored and the previous set stays; null is
// accepted only when there are no probes.
void LightProbes::SetRealtimeCoefficients(const std::vector<SphericalHarmonicsL2>* coefficients)
{
    const size_t probes = (size_t)m_Data.GetProbeCount();
    if (coefficients != nullptr ? coefficients->size() != probes : probes != 0)
        return;
    // Render jobs read the set through their contexts: they finish before it is swapped.
    if (IsGfxDevice())
        GetGfxDevice().SyncAsyncJobs();
    // The swap comes before the callback so that listeners which resample at once already see the
    // new set.
    m_Realtime = coefficients;
    GetGlobalCallbacks().lightProbesUpdated.Invoke();
}

void LightProbeContext::Init(const LightmapSettings* lightmapSettings, const RenderSettings* renderSettings)
{
    if (renderSettings != nullptr)
        ambient = renderSettings->GetAmbientProbeInUse();
    else
        ambient.SetZero();
    // Scales the realtime harmonics only; without lightmap settings they count in full.
    realtimeWeight =
        lightmapSettings != nullptr ? lightmapSettings->GetGISettings().m_IndirectOutputScale : 1.0f;
    const LightProbes* probes = lightmapSettings != nullptr ? lightmapSettings->GetLightProbes() : nullptr;
    if (probes != nullptr)
        probes->FillContext(*this);
    else
    {
        // A context can be initialised repeatedly, as the frame's is. Without this reset it would
        // keep pointers into probes that are no longer in use.
        data = nullptr;
        bakedCoefficients = nullptr;
        bakedOcclusion = nullptr;
        realtimeCoefficients = nullptr;
        flags = 0;
    }
}

// Null when there are no lightmap settings, and otherwise whatever the settings hold, so callers
// have to check the result.
LightProbes* GetLightProbes()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}

namespace
{
// Refilled in place by UpdateFrameLightProbeContext. It borrows from the current probe asset and
// so has to be updated after that asset is replaced and before the next read.
LightProbeContext s_FrameContext;
} // namespace

void UpdateFrameLightProbeContext()
{
    s_FrameContext.Init(GetLightmapSettingsPtr(), GetRenderSettingsPtr());
}

// Returns the shared object itself: a reference kept across the next update shows the new
// contents. Code that needs a fixed state has to copy it.
const LightProbeContext& GetFrameLightProbeContext()
{
    return s_FrameContext;
}

void RegisterLightProbesClassCallbacks()
{
    RegisterClassCallbacks(LightProbes::kClassID, &LightProbes::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
