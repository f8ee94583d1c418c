#pragma once
// ShapeModule: where on (or in) an emission shape each new particle is born and in which direction it
// starts to move, and the conservative bounds of the shape. The mesh shapes sample meshes; the analytic
// shapes are sampled here.
#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/PPtr.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/modules/ParticleSystemModule.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class ParticleStore;
struct ParticleSystemSettings;

enum ParticleShapeType : int32_t
{
    kShapeSphereVolume = 0,
    kShapeSphereSurface = 1,
    kShapeHemisphereVolume = 2,
    kShapeHemisphereSurface = 3,
    kShapeConeBase = 4,
    kShapeBoxVolume = 5,
    kShapeFromMesh = 6,
    kShapeConeBaseRim = 7,
    kShapeConeVolume = 8,
    kShapeConeSide = 9,
    kShapeDisc = 10,
    kShapeDiscRim = 11,
    kShapeLineSegment = 12,
    kShapeFromMeshRenderer = 13,
    kShapeFromSkinnedMeshRenderer = 14,
};

enum MeshPlacementMode : int32_t
{
    kPlacementOnVertex = 0,
    kPlacementOnEdge = 1,
    kPlacementOnTriangle = 2,
};

// A unit vector from two draws: u = 1 − 2 r(da), θ = 2π(1 − r(db)).
Vector3f RandomUnitVector(uint32_t da, uint32_t db);

// One triangle of the mesh shapes' cache: its sub-mesh's material colour, its mesh-space area and its
// corners' vertex indices.
struct ShapeTriangle
{
    ColorRGBA32 colour;
    float area = 0.0f;
    uint16_t corners[3] = {0, 0, 0};
};

// The pose of a skinned mesh for one update: the bone matrices relative to the system's world-to-local
// matrix and the skin of the renderer's bones per vertex (BoneInfluence, BoneInfluence2 or int32_t).
struct ShapeSkinSnapshot
{
    int32_t bonesPerVertex = 0;
    const void* influence = nullptr;
    dynamic_array<Matrix4x4f> bones;
};

// What a mesh shape knows of its mesh: the resolved mesh (not owned; dropped when the mesh goes), the
// link in that mesh's user list, the triangle cache and, between Prepare and Release, a reference on the
// mesh's shared data and the skin snapshot. A copy starts empty: it resolves its mesh on its next Prepare.
struct ShapeMeshState
{
    ShapeMeshState() = default;
    ShapeMeshState(const ShapeMeshState&) {}
    ShapeMeshState& operator=(const ShapeMeshState& other);
    ~ShapeMeshState();

    Mesh* mesh = nullptr;
    MeshUserNode user;
    dynamic_array<ShapeTriangle> triangles;
    float totalArea = 0.0f;
    // The vertex count of the data the cache was built from: every corner is below it.
    uint32_t cacheVertexCount = 0;
    SharedMeshData* data = nullptr;
    std::unique_ptr<ShapeSkinSnapshot> skin;
};

class ShapeModule : public ParticleSystemModule
{
public:
    ShapeModule();

    void ResetSeed(const ParticleSystemSettings& settings) { random.SetSeed(settings.randomSeed); }
    // Samples and places the new particles [first, count) of the analytic shapes; emitterScale is the
    // run state's emitter scale.
    void Start(const Vector3f& emitterScale, ParticleStore& store, const Matrix4x4f& emitter, size_t first,
               bool computeAxis);
    // Moves particle i (at the emitter's translation) onto the local point p, turning its velocity into
    // the local direction d.
    void PlaceParticle(const Matrix4x4f& emitter, const Vector3f& emitterScale, ParticleStore& store,
                       size_t i, Vector3f p, Vector3f d, bool randomize, bool computeAxis);
    // Widens the box [min, max] by where particles can be born and travel within [t0, t1].
    void GetBounds(Vector3f& min, Vector3f& max, const Vector3f& emitterScale, float t0, float t1) const;
    void Validate();

    // ---- the mesh shapes (6, 13, 14) ----
    bool IsMeshType() const
    {
        return type == kShapeFromMesh || type == kShapeFromMeshRenderer || type == kShapeFromSkinnedMeshRenderer;
    }
    // Finds the mesh and its bounds, links the module (as `owner`) into the mesh's users, clamps the
    // material index and rebuilds the triangle cache.
    void ResolveMesh(Object* owner);
    void OnMeshDeleted();
    void BuildTriangleCache();
    // Main thread, before an update or an immediate emission: holds the mesh data (resolving the mesh
    // first when there is none) and for type 14 the skin snapshot relative to worldToLocal.
    void Prepare(Object* owner, const Matrix4x4f& worldToLocal);
    void Release();
    // Leaves the mesh's user list (before the owning system goes away).
    void Unlink() { mesh.user.Unlink(); }
    // Writes `count` triangles of a list of indices at cache position `at`; returns the sum of their areas.
    float AddTriangles(size_t at, const StridedPointer& positions, const uint16_t* indices, size_t count,
                       ColorRGBA32 colour);
    const dynamic_array<ShapeTriangle>& GetTriangleCache() const { return mesh.triangles; }
    float GetTotalArea() const { return mesh.totalArea; }
    Mesh* GetResolvedMesh() const { return mesh.mesh; }
    bool HoldsMeshData() const { return mesh.data != nullptr; }

    static const char* GetTypeString() { return "ShapeModule"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    int32_t type = kShapeConeBase;
    float radius = 1.0f;
    float angle = 25.0f;
    float length = 5.0f;
    float boxX = 1.0f;
    float boxY = 1.0f;
    float boxZ = 1.0f;
    float arc = 360.0f;
    int32_t placementMode = kPlacementOnVertex;
    PPtr<Mesh> m_Mesh;
    PPtr<MeshRenderer> m_MeshRenderer;
    PPtr<SkinnedMeshRenderer> m_SkinnedMeshRenderer;
    int32_t m_MeshMaterialIndex = 0;
    float m_MeshNormalOffset = 0.0f;
    // Local bounds of the resolved mesh, used by the mesh shapes' bounds.
    Vector3f meshBoundsCentre{0.0f, 0.0f, 0.0f};
    Vector3f meshBoundsExtents{0.0f, 0.0f, 0.0f};
    Rand random;
    bool randomDirection = false;
    bool m_UseMeshMaterialIndex = false;
    bool m_UseMeshColors = true;
    ShapeMeshState mesh;

private:
    struct MeshStreams;
    void StartMesh(const Vector3f& emitterScale, ParticleStore& store, const Matrix4x4f& emitter, size_t first,
                   bool computeAxis);
    void SampleMeshVertex(const MeshStreams& streams, Vector3f& point, Vector3f& normal, ColorRGBA32& colour);
    void SampleMeshTriangle(const MeshStreams& streams, bool onEdge, Vector3f& point, Vector3f& normal,
                            ColorRGBA32& colour);
    void ReadMeshVertex(const MeshStreams& streams, uint32_t v, Vector3f& point, Vector3f& normal,
                        ColorRGBA32& colour) const;
};

template <class TransferFunction> void ShapeModule::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Mesh, "m_Mesh");
        transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
        transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
    }
    else
    {
        transfer.SetVersion(2);
        TransferModuleBase(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(radius, "radius");
        transfer.Transfer(angle, "angle");
        transfer.Transfer(length, "length");
        transfer.Transfer(boxX, "boxX");
        transfer.Transfer(boxY, "boxY");
        transfer.Transfer(boxZ, "boxZ");
        transfer.Transfer(arc, "arc");
        transfer.Transfer(placementMode, "placementMode");
        transfer.Transfer(m_Mesh, "m_Mesh");
        transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
        transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
        transfer.Transfer(m_MeshMaterialIndex, "m_MeshMaterialIndex");
        transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
        transfer.Transfer(m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
        transfer.Transfer(m_UseMeshColors, "m_UseMeshColors");
        transfer.Transfer(randomDirection, "randomDirection");
        transfer.Align();
        // Version 1 cone bases always started in random directions.
        if (TransferFunction::IsSafeBinaryReader() && transfer.IsVersion(1) && type == kShapeConeBase)
            randomDirection = true;
    }
}
