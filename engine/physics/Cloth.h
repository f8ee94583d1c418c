#pragma once
// A cloth's settings, each kept in its range by its setter and passed to the kit cloth while one
// exists, and its exchange with the skinned vertices of its renderer.
#include <cfloat>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/math/Vector3.h"

class Mesh;
class Transform;
namespace physx
{
class PxCloth;
class PxClothFabric;
struct PxClothCollisionSphere;
} // namespace physx

// The skinned mesh renderer a cloth is driven by: its mesh and its root bone. Skinned mesh renderers
// hold no mesh or bones yet, so whoever drives the cloth hands the two over.
struct ClothRenderer
{
    Mesh* mesh = nullptr;
    Transform* rootBone = nullptr;
};

// Per particle: how far it may move from its skinned position (FLT_MAX: free; 0 or less: fixed),
// and the distance its separation sphere keeps it off the skin along the normal.
struct ClothCoefficient
{
    float maxDistance = FLT_MAX;
    float collisionSphereDistance = FLT_MAX;
};

class Cloth
{
public:
    Cloth() = default;
    Cloth(const Cloth&) = delete;
    Cloth& operator=(const Cloth&) = delete;
    ~Cloth();

    // Out-of-range values are reported as errors (with the source line of each rule) and replaced
    // by the nearest allowed value; the setter then goes on with it.
    void SetBendingStiffness(float value);    // [0, 1]
    void SetStretchingStiffness(float value); // (0, 1]
    void SetUseTethers(bool value);
    void SetUseGravity(bool value);
    void SetDamping(float value); // [0, 1]
    void SetInertiaScale(float value);
    void SetFriction(float value);           // [0, 1]
    void SetCollisionMassScale(float value); // >= 0
    void SetUseContinuousCollision(bool value);
    void SetUseVirtualParticles(bool value);
    void SetSolverFrequency(float value); // >= 1
    void SetSleepThreshold(float value);  // >= 0
    void SetSkinBlend(float value);

    float GetBendingStiffness() const { return m_BendingStiffness; }
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    bool GetUseTethers() const { return m_UseTethers; }
    bool GetUseGravity() const { return m_UseGravity; }
    float GetDamping() const { return m_Damping; }
    float GetInertiaScale() const { return m_InertiaScale; }
    float GetFriction() const { return m_Friction; }
    float GetCollisionMassScale() const { return m_CollisionMassScale; }
    bool GetUseContinuousCollision() const { return m_UseContinuousCollision; }
    bool GetUseVirtualParticles() const { return m_UseVirtualParticles; }
    float GetSolverFrequency() const { return m_SolverFrequency; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    float GetSkinBlend() const { return m_SkinBlend; }

    // Takes ownership of the kit cloth built for this component (with the fabric's triangles and
    // whether some particle is fixed) and applies every setting to it.
    void AttachKitCloth(physx::PxCloth* cloth, std::vector<uint16_t> triangles, bool hasFixedParticles);
    physx::PxCloth* GetKitCloth() const { return m_Cloth; }
    // Runs every setter with its stored value, in the order of the settings.
    void ApplyAllSettings();

    // The renderer the cloth reads its mesh and root bone from; null: the game object has none.
    void SetRenderer(const ClothRenderer* renderer);
    // Per particle of the welded mesh; kept across builds from the same mesh.
    void SetCoefficients(std::vector<ClothCoefficient> coefficients) { m_Coefficients = std::move(coefficients); }
    const std::vector<ClothCoefficient>& GetCoefficients() const { return m_Coefficients; }
    // Sphere colliders by instance ID: a pair of two different ones forms a capsule; capsule colliders
    // add two spheres and a capsule each.
    void SetSphereColliders(std::vector<std::pair<int32_t, int32_t>> pairs) { m_SpherePairs = std::move(pairs); }
    void SetCapsuleColliders(std::vector<int32_t> capsules) { m_Capsules = std::move(capsules); }
    // Builds the kit cloth anew from the renderer's mesh in the physics manager's cloth scene; its
    // failures are reported and leave the cloth without a kit cloth.
    void Initialize();
    uint32_t GetParticleCount() const { return m_ParticleCount; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    // Centre and extents of the kit cloth's world box after the last build or read-back.
    Vector3f GetBoundsCenter() const { return m_BoundsCenter; }
    Vector3f GetBoundsExtents() const { return m_BoundsExtents; }
    // The next update puts the particles on the skin without motion.
    void Teleport() { m_Teleport = true; }

    // The renderer's skinned positions (and normals, when not null), one per mesh vertex, stride
    // bytes apart, in the root bone's space: they drive the cloth's constraints and are kept for the
    // read-back, which writes the simulated vertices into them.
    void UpdateFromSkin(Vector3f* positions, Vector3f* normals, uint32_t stride);
    // Writes the simulated particles back to the vertices of the last update (with a kit cloth only).
    void ReadBackSimulation();

private:
    void ReleaseKitCloth();
    void ComputeParticleNormals();
    // Fills m_Spheres and m_CapsuleIndices from the colliders, in the root bone's space.
    void ComputeCollisionSpheres(Transform& root);

    float m_BendingStiffness = 1;
    float m_StretchingStiffness = 1;
    bool m_UseTethers = false;
    bool m_UseGravity = true;
    float m_Damping = 0;
    float m_InertiaScale = 1;
    float m_Friction = 0.5f;
    float m_CollisionMassScale = 0;
    bool m_UseContinuousCollision = false;
    bool m_UseVirtualParticles = false;
    float m_SolverFrequency = 300;
    float m_SleepThreshold = 0.1f;
    float m_SkinBlend = 1;

    physx::PxCloth* m_Cloth = nullptr;
    physx::PxClothFabric* m_Fabric = nullptr;
    std::vector<uint16_t> m_Triangles;
    bool m_HasFixedParticles = false;
    Vector3f* m_OutputPositions = nullptr;
    Vector3f* m_OutputNormals = nullptr;
    uint32_t m_OutputStride = 0;

    bool m_HasRenderer = false;
    ClothRenderer m_Renderer;
    int32_t m_MeshID = 0;
    uint32_t m_ParticleCount = 0;
    uint32_t m_VertexCount = 0;
    std::vector<ClothCoefficient> m_Coefficients;
    std::vector<std::pair<int32_t, int32_t>> m_SpherePairs;
    std::vector<int32_t> m_Capsules;
    std::vector<Vector3f> m_Positions; // welded
    std::vector<uint16_t> m_Remap;     // vertex to particle
    std::vector<Vector3f> m_Normals;   // per particle
    std::vector<Vector3f> m_SkinPositions; // per particle, of the last update
    std::vector<physx::PxClothCollisionSphere> m_Spheres;
    std::vector<uint32_t> m_CapsuleIndices; // two sphere indices per capsule
    Vector3f m_InitialRootPosition{0, 0, 0};
    Vector3f m_BoundsCenter{0, 0, 0};
    Vector3f m_BoundsExtents{0, 0, 0};
    bool m_Teleport = false;
};
