/*
 * Creates, publishes and tears down the single physics module object, and implements its interface
 * as thin hand-offs to the physics components, the mesh cooking functions and PhysX.
 * RegisterPhysicsModule hooks three functions into the engine's init callbacks: one builds the
 * object and publishes it along with the mesh cooker and the script bindings, one is empty, and
 * one undoes the first. Creation and destruction share s_Module, which tells both whether the
 * module exists.
 */
#include "engine/physics/PhysicsModule.h"

#include <cstdint>
#include <new>

#include "engine/core/memory/MemoryLabels.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/meshes/Mesh.h"
#include "engine/physics/Cloth.h"
#include "engine/physics/MeshCooking.h"
#include "engine/physics/PhysXAdapters.h"
#include "engine/physics/PhysicsBindings.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/interfaces/ModuleInterfaces.h"

using namespace physx;

namespace
{
// Null while no module exists. Creation and destruction both test it, so a repeated call of either
// does nothing.
PhysicsModule* s_Module = nullptr;

Vector3f FromKit(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// The meshes' shared physics meshes: cooked from the mesh as it is (no baked transform).
class SharedMeshCooker final : public MeshCollisionCooker
{
public:
    void* CreateSharedCollisionMesh(Mesh& mesh, bool convex) override
    {
        return CreateCollisionMeshFromMesh(mesh, convex, nullptr, 0);
    }
    void ReleaseSharedCollisionMesh(void* kitMesh, bool) override
    {
        // One virtual release serves triangle and convex meshes alike, which is why the bool is
        // ignored. The void pointer is cast straight back to PxBase, so it has to come from a
        // PxBase pointer.
        if (kitMesh != nullptr)
            static_cast<PxBase*>(kitMesh)->release();
    }
    // A stored mesh's baked arrays are the kit's cooked bytes: the kit reads them as they are (bad
    // bytes give no mesh, with the kit's one error, and the mesh cooks its own data when asked).
    void* CreateCollisionMeshFromBakedBytes(const uint8_t* bytes, size_t count, bool convex) override
    {
        // The cooked reader takes a 32-bit size. Without this test a count of 4294967301 would be
        // cut to 5 by the cast and only the first 5 bytes would be read.
        if (count > UINT32_MAX)
            return nullptr;
        return CreateMeshFromCookedBytes(convex, bytes, static_cast<uint32_t>(count));
    }
};
SharedMeshCooker s_SharedMeshCooker;

void CreatePhysicsModuleObject()
{
    if (s_Module != nullptr)
        return;
    void* memory = LabeledAllocate(sizeof(PhysicsModule), 16, kMemPhysics, 0, "", __LINE__);
    // Placement new into labelled memory: the object must be ended by an explicit destructor call
    // and LabeledFree with the same label, never by delete.
    s_Module = new (memory) PhysicsModule();
    SetPhysicsModule(s_Module);
    SetMeshCollisionCooker(&s_SharedMeshCooker);
    InstallScriptPhysicsModule();
}

void PhysicsModuleGraphicsInitialized() {}

void DestroyPhysicsModuleObject()
{
    if (s_Module == nullptr)
        return;
    // The script bindings go first, while the module is still published. Both global pointers are
    // then cleared before the object is destroyed, so nobody can fetch a pointer to a dead module.
    UninstallScriptPhysicsModule();
    SetPhysicsModule(nullptr);
    SetMeshCollisionCooker(nullptr);
    s_Module->~PhysicsModule();
    LabeledFree(s_Module, kMemPhysics);
    s_Module = nullptr;
}
} // namespace

void RegisterPhysicsModule()
{
    EngineInitCallbacks& callbacks = GetEngineInitCallbacks();
    // The three callbacks are registered together, so finding the first one is enough to know that
    // a second call must add nothing.
    if (callbacks.initialize.IsRegistered(&CreatePhysicsModuleObject))
        return;
    callbacks.initialize.Register(&CreatePhysicsModuleObject);
    callbacks.initializeGraphics.Register(&PhysicsModuleGraphicsInitialized);
    callbacks.cleanup.Register(&DestroyPhysicsModuleObject);
}

void PhysicsModule::SetRigidbodyState(Rigidbody& body, const RigidbodyState& state)
{
    body.SetPosition(state.position);
    body.SetRotation(state.rotation);
    body.SetVelocity(state.velocity);
    body.SetAngularVelocity(state.angularVelocity);
}

void PhysicsModule::GetRigidbodyState(Rigidbody& body, RigidbodyState& state)
{
    state.position = body.GetPosition();
    state.rotation = body.GetRotation();
    state.velocity = body.GetVelocity();
    state.angularVelocity = body.GetAngularVelocity();
}

Vector3f PhysicsModule::GetRigidbodyVelocity(Rigidbody& body)
{
    return body.GetVelocity();
}

Vector3f PhysicsModule::GetGravity()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Without a manager the answer is a fixed downward 9.81 rather than zero.
    return manager != nullptr ? FromKit(manager->m_Gravity) : Vector3f(0, -9.81f, 0);
}

void PhysicsModule::SetCapsuleHeight(CapsuleCollider& collider, float height)
{
    collider.SetHeight(height);
}

ScriptingObject* PhysicsModule::ConvertCollisionToScript(CollisionReport* report)
{
    // The leading :: is needed: inside the class the plain name finds this method and hides the
    // free function.
    return report != nullptr ? ::ConvertCollisionToScript(*report) : nullptr;
}

int32_t PhysicsModule::GetColliderMaterialId(Collider& collider)
{
    return collider.GetMaterial().GetInstanceID();
}

int32_t PhysicsModule::GetMeshColliderMeshId(MeshCollider&)
{
    return 0; // mesh colliders of this build reference no mesh
}

PxBase* PhysicsModule::CreateCollisionMesh(Mesh* mesh, bool convex, const Matrix4x4f* transform, uint32_t options)
{
    return mesh != nullptr ? CreateCollisionMeshFromMesh(*mesh, convex, transform, options) : nullptr;
}

// The cooked bytes of the mesh as it is (no baked transform).
bool PhysicsModule::CookCollisionMesh(Mesh* mesh, bool convex, const Matrix4x4f*, std::vector<uint8_t>& cooked)
{
    // Cleared before the first test, so a failed call leaves an empty array and never the bytes of
    // an earlier mesh.
    cooked.clear();
    if (mesh == nullptr)
        return false;
    MemoryStream stream(nullptr, 0);
    if (!CookMeshToStream(*mesh, convex, nullptr, 0, stream))
        return false;
    // The bytes are copied out because the stream ends with this function.
    cooked.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
    return true;
}

void PhysicsModule::UpdateClothFromSkin(Cloth& cloth, const ClothSkinVertices& skin, bool finish)
{
    cloth.UpdateFromSkin(skin.positions, skin.normals, skin.stride);
    if (finish)
        cloth.ReadBackSimulation();
}

void PhysicsModule::ReleaseKitObject(PxBase* object)
{
    if (object != nullptr)
        object->release();
}

PxHeightField* PhysicsModule::CreateHeightField(const PxHeightFieldDesc& desc)
{
    PxPhysics* physics = GetPxPhysics();
    return physics != nullptr ? physics->createHeightField(desc) : nullptr;
}

void PhysicsModule::ReleaseTriangleMesh(PxTriangleMesh* mesh)
{
    if (mesh != nullptr)
        mesh->release();
}

void PhysicsModule::ReleaseConvexMesh(PxConvexMesh* mesh)
{
    if (mesh != nullptr)
        mesh->release();
}

PxBase* PhysicsModule::CreateMeshFromCookedData(bool convex, const void* bytes, uint32_t size)
{
    return CreateMeshFromCookedBytes(convex, bytes, size);
}

void PhysicsModule::FreeCookedData(void* data)
{
    // Raw delete runs no destructor and fits only memory that came from the global operator new.
    if (data != nullptr)
        ::operator delete(data);
}
