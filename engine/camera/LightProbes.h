#pragma once
// Baked light probes: probe positions, a tetrahedral tessellation of them (with open outer cells around
// the hull), spherical-harmonics lighting and baked light occlusion per probe. A renderer finds the cell
// holding its probe position by a walk that starts at last frame's cell, and blends the cell's corner
// probes with the four weights the walk gives.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/camera/RenderNode.h"
#include "engine/core/math/SphericalHarmonicsL2.h"
#include "engine/core/math/Vector3.h"

// One cell. An outer cell has three hull probes in indices[0..2] and a negative indices[3] (-1 the cubic
// solve, other negatives the quadratic one); its neighbors[3] is the inner cell across its hull face.
struct Tetrahedron
{
    int32_t indices[4] = {-1, -1, -1, -1};
    int32_t neighbors[4] = {-1, -1, -1, -1};
    // Rows 0..2, columns 0..3, held column by column (e00 e10 e20 e01 e11 e21 e02 e12 e22 e03 e13 e23).
    // Inner cell: columns 0..2 turn a point's offset from corner 3 into the weights of corners 0..2.
    // Outer cell: row i with column 3 gives the hull polynomial's coefficient i.
    float matrix[12] = {};

    float Get(int32_t row, int32_t column) const { return matrix[column * 3 + row]; }
};

struct LightProbeOcclusion
{
    int32_t bakedLightIndex = -2;
    float occlusion = 1.0f;
};

struct LightProbeData
{
    std::vector<Tetrahedron> tetrahedra;
    // One ray per probe, by probe index: the direction outer cells move their hull probes along.
    std::vector<Vector3f> hullRays;
    std::vector<Vector3f> positions;

    int32_t GetProbeCount() const { return (int32_t)positions.size(); }
};

class LightmapSettings;
class RenderSettings;

// What one frame's probe lookups read; the references are null without probes.
struct LightProbeContext
{
    // From the lightmap settings' probe asset and realtime weight and the render settings' ambient
    // harmonics in use; either may be null (no probes, zero ambient).
    void Init(const LightmapSettings* lightmapSettings, const RenderSettings* renderSettings);

    SphericalHarmonicsL2 ambient{};
    // The weight of the realtime coefficients.
    float realtimeWeight = 1.0f;
    const LightProbeData* data = nullptr;
    const std::vector<SphericalHarmonicsL2>* bakedCoefficients = nullptr;
    const std::vector<LightProbeOcclusion>* bakedOcclusion = nullptr;
    const std::vector<SphericalHarmonicsL2>* realtimeCoefficients = nullptr;
    // Bit 0: probes exist; bit 1: so do tetrahedra.
    uint8_t flags = 0;

    bool HasProbes() const { return (flags & 1) != 0; }
    bool HasTetrahedra() const { return (flags & 2) != 0; }
};

// The barycentric coordinates of `p` in the triangle (a, b, c), in the coordinate plane that drops the
// axis of the triangle normal's largest component.
Vector3f TriangleBarycentric(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p);

// Weights of `p` in the outer cell `tet` whose hull corners are a, b, c; `hullValue` gets the side of
// the hull face first, then the distance t along the hull rays.
void CalculateOuterCellWeights(const Vector3f& a, const Vector3f& b, const Vector3f& c,
                               const std::vector<Vector3f>& hullRays, const Vector3f& p,
                               const Tetrahedron& tet, float weights[4], float& hullValue);

// The walk to the cell holding `p`, from `hint` (out of range: 0). `out` gets the weights and the cell
// they were computed for; `hint` ends as the next walk's start: that cell when the walk found `p` (or
// stopped between two cells), else the neighbour it would have gone on to. A cell whose corners or
// next neighbour lie outside the data ends the walk with cell -1, zero weights and hint 0.
void FindTetrahedronAndWeights(const LightProbeData& data, const Vector3f& p, int32_t& hint,
                               LightProbeWeights& out);

// False (cell -1) without data or tetrahedra; else the walk from `hint`, which it updates.
bool GetLightProbeWeights(const LightProbeContext& context, const Vector3f& p, int32_t& hint,
                          LightProbeWeights& out);
// One probe chosen by index: zero weights, hull value 0.
void ExplicitProbeWeights(int32_t probe, LightProbeWeights& out);

// Baked coefficients of `probe` (zero past their count) plus the realtime ones times their weight.
void GetProbeCoefficients(const LightProbeContext& context, int32_t probe, SphericalHarmonicsL2& out);
// The weighted sum of the cell's corner probes (three for an outer cell); zero without a valid cell.
void InterpolateLightProbeCoefficients(const LightProbeContext& context, const LightProbeWeights& weights,
                                       SphericalHarmonicsL2& out);
// The probe's occlusion of the light with baked index `bakedLightIndex` (1 for other lights, without a
// light or without occlusion data).
float GetProbeOcclusion(const LightProbeContext& context, int32_t probe, const int32_t* bakedLightIndex);
float InterpolateLightProbeOcclusion(const LightProbeContext& context, const LightProbeWeights& weights,
                                     const int32_t* bakedLightIndex);

// The baked light-probe asset of a scene.
#include "engine/camera/EnlightenSceneMapping.h"
#include "engine/objects/NamedObject.h"

// A group of probes the realtime global illumination finds by its hash.
using ProbeHash = SceneHash128;
struct ProbeSetIndex
{
    ProbeHash hash;
    int32_t offset = 0;
    int32_t size = 0;
};

class LightProbes : public NamedObject
{
    TORVO_DECLARE_CLASS(LightProbes, NamedObject, 258)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    LightProbes(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode) {}
    ~LightProbes() override {}
    void AfterLoad(int32_t) override {}

    const LightProbeData& GetData() const { return m_Data; }
    LightProbeData& GetData() { return m_Data; }
    std::vector<SphericalHarmonicsL2>& GetBakedCoefficients() { return m_BakedCoefficients; }
    const std::vector<SphericalHarmonicsL2>& GetBakedCoefficients() const { return m_BakedCoefficients; }
    std::vector<LightProbeOcclusion>& GetBakedLightOcclusion() { return m_BakedLightOcclusion; }
    const std::vector<LightProbeOcclusion>& GetBakedLightOcclusion() const { return m_BakedLightOcclusion; }
    std::vector<ProbeSetIndex>& GetProbeSets() { return m_ProbeSets; }
    // Probe sets left out of the tessellation: (hash, index) in the stored order.
    std::vector<std::pair<ProbeHash, int32_t>>& GetNonTetrahedralizedProbeSets()
    {
        return m_NonTetrahedralized;
    }

    // A context over this asset's arrays (none when it holds no probes).
    void FillContext(LightProbeContext& context) const;

    // The probe-set map from the stored sets: one entry per set (duplicates kept), sorted by the hash's
    // first 64-bit word, then its second.
    void RebuildProbeSetMap();
    // The first probe of the set with this hash in the map, or -1.
    int32_t FindProbeSetOffset(const ProbeHash& hash) const;
    // The realtime coefficients (owned by the caller), taken only when there is one per probe, or null
    // when there are no probes; anything else is ignored.
    void SetRealtimeCoefficients(const std::vector<SphericalHarmonicsL2>* coefficients);
    const std::vector<SphericalHarmonicsL2>* GetRealtimeCoefficients() const { return m_Realtime; }

private:
    LightProbeData m_Data;
    std::vector<ProbeSetIndex> m_ProbeSets;
    std::vector<std::pair<ProbeHash, int32_t>> m_NonTetrahedralized;
    std::vector<SphericalHarmonicsL2> m_BakedCoefficients;
    std::vector<LightProbeOcclusion> m_BakedLightOcclusion;
    std::vector<std::pair<ProbeHash, ProbeSetIndex>> m_ProbeSetMap;
    const std::vector<SphericalHarmonicsL2>* m_Realtime = nullptr;
};

// The asset the lightmap settings name, or null without the settings or the asset.
LightProbes* GetLightProbes();

// The context of the frame's render-node fills: refreshed on the main thread before the fill jobs of each
// render-node queue start, read by them.
void UpdateFrameLightProbeContext();
const LightProbeContext& GetFrameLightProbeContext();

void RegisterLightProbesClassCallbacks();
