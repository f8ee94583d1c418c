#pragma once
// ShapeModule: where on (or in) an emission shape each new particle is born and in which direction it
// starts to move, and the conservative bounds of the shape. The mesh shapes sample meshes; the analytic
// shapes are sampled here.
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
