#pragma once
// The physics module object behind IPhysics, the kit's start-up and shutdown (the initialisation and
// clean-up functions of the PhysicsManager class entry), and the module's registrar.
#include "engine/physics/IPhysics.h"

class PhysicsModule : public IPhysics
{
public:
    // Started once by the class registry: kit objects, the scene, the player-loop hooks and the
    // scene-unload callback.
    static void InitializePhysics();
    static void CleanupPhysics();

    void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) override;
    void GetRigidbodyState(Rigidbody& body, RigidbodyState& state) override;
    Vector3f GetRigidbodyVelocity(Rigidbody& body) override;
    Vector3f GetGravity() override;
    void SetCapsuleHeight(CapsuleCollider& collider, float height) override;
    ScriptingObject* ConvertCollisionToScript(CollisionReport* report) override;
    int32_t GetColliderMaterialId(Collider& collider) override;
    int32_t GetMeshColliderMeshId(MeshCollider& collider) override;
    physx::PxBase* CreateCollisionMesh(Mesh* mesh, bool convex, const Matrix4x4f* transform,
                                       uint32_t options) override;
    bool CookCollisionMesh(Mesh* mesh, bool convex, const Matrix4x4f* transform,
                           std::vector<uint8_t>& cooked) override;
    void UpdateClothFromSkin(Cloth& cloth, const ClothSkinVertices& skin, bool finish) override;
    void ReleaseKitObject(physx::PxBase* object) override;
    physx::PxHeightField* CreateHeightField(const physx::PxHeightFieldDesc& desc) override;
    void ReleaseTriangleMesh(physx::PxTriangleMesh* mesh) override;
    void ReleaseConvexMesh(physx::PxConvexMesh* mesh) override;
    physx::PxBase* CreateMeshFromCookedData(bool convex, const void* bytes, uint32_t size) override;
    void FreeCookedData(void* data) override;
};

// The module registrar the player's start-up runs (AddEngineModuleRegistrar): at initialisation
// without graphics the module object is made and published through SetPhysicsModule, at the
// graphics initialisation nothing happens, and at clean-up it is freed and the interface cleared.
void RegisterPhysicsModule();
