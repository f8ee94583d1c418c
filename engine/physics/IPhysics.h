#pragma once
// The 3D physics interface other engine modules (meshes, particles, audio, scripting, cloth) call
// without depending on the physics module. GetPhysicsModule (engine/interfaces/ModuleInterfaces.h)
// answers it, or null while the module is not registered.
#include <cstdint>
#include <vector>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"

class Rigidbody;
class Collider;
class CapsuleCollider;
class MeshCollider;
class Mesh;
class Matrix4x4f;
class Cloth;
struct CollisionReport;
struct ScriptingObject;
namespace physx
{
class PxBase;
class PxTriangleMesh;
class PxConvexMesh;
class PxHeightField;
struct PxHeightFieldDesc;
} // namespace physx

struct RigidbodyState
{
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    Vector3f velocity{0, 0, 0};
    Vector3f angularVelocity{0, 0, 0};
};

// Skinned vertices handed to a cloth: one position (and, when not null, one normal) per mesh vertex,
// stride bytes apart; the cloth's read-back writes the simulated vertices into them.
struct ClothSkinVertices
{
    Vector3f* positions = nullptr;
    Vector3f* normals = nullptr;
    uint32_t stride = sizeof(Vector3f);
};

class IPhysics
{
public:
    IPhysics() = default;
    IPhysics(const IPhysics&) = delete;
    IPhysics& operator=(const IPhysics&) = delete;
    virtual ~IPhysics() = default;

    // Position, rotation, velocity and angular velocity, in that order.
    virtual void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) = 0;
    virtual void GetRigidbodyState(Rigidbody& body, RigidbodyState& state) = 0;
    virtual Vector3f GetRigidbodyVelocity(Rigidbody& body) = 0;
    virtual Vector3f GetGravity() = 0;
    virtual void SetCapsuleHeight(CapsuleCollider& collider, float height) = 0;
    // The script Collision of the report's receiving side.
    virtual ScriptingObject* ConvertCollisionToScript(CollisionReport* report) = 0;
    virtual int32_t GetColliderMaterialId(Collider& collider) = 0;
    virtual int32_t GetMeshColliderMeshId(MeshCollider& collider) = 0;
    // A kit triangle or convex mesh cooked in memory from the mesh, or null.
    virtual physx::PxBase* CreateCollisionMesh(Mesh* mesh, bool convex, const Matrix4x4f* transform,
                                               uint32_t options) = 0;
    virtual bool CookCollisionMesh(Mesh* mesh, bool convex, const Matrix4x4f* transform,
                                   std::vector<uint8_t>& cooked) = 0;
    // Feeds the skinned vertices to the cloth and, with finish set, reads its simulation back.
    virtual void UpdateClothFromSkin(Cloth& cloth, const ClothSkinVertices& skin, bool finish) = 0;
    virtual void ReleaseKitObject(physx::PxBase* object) = 0;
    virtual physx::PxHeightField* CreateHeightField(const physx::PxHeightFieldDesc& desc) = 0;
    virtual void ReleaseTriangleMesh(physx::PxTriangleMesh* mesh) = 0;
    virtual void ReleaseConvexMesh(physx::PxConvexMesh* mesh) = 0;
    virtual physx::PxBase* CreateMeshFromCookedData(bool convex, const void* bytes, uint32_t size) = 0;
    virtual void FreeCookedData(void* data) = 0;
};
