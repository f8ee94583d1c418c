// Reads arbitrary bytes as cooked convex and triangle meshes. A mesh that reads goes on a static
// shape in a scene and is hit by a ray. Nothing may crash, leak or read outside the bytes.
#include "platform/physics3d/PxPhysicsAPI.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace physx;

namespace
{
constexpr size_t kMaxInput = 64 * 1024;

// PhysX requires blocks aligned to 16 bytes, and aligned_alloc wants a size that is a multiple of
// the alignment, so sizes are rounded up: 20 becomes 32, while 16 stays 16.
struct Allocator : PxAllocatorCallback
{
    void* allocate(size_t size, const char*, const char*, int) override
    {
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* ptr) override { std::free(ptr); }
};
// Bytes that are not a mesh are the usual case here, so reports are dropped; a failed read shows
// as a null mesh.
struct QuietErrors : PxErrorCallback
{
    void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
};
// Runs a task at once on the submitting thread, so there are no workers to count. The release must
// follow the run, as it signals that the task is done.
struct InlineDispatcher : PxCpuDispatcher
{
    void submitTask(PxBaseTask& task) override
    {
        task.run();
        task.release();
    }
    PxU32 getWorkerCount() const override { return 0; }
};

// Initialisers run in declaration order, so the callbacks come before the foundation, which keeps
// using them, and the foundation before the physics and the material.
struct Kit
{
    Allocator allocator;
    QuietErrors errors;
    InlineDispatcher dispatcher;
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    PxPhysics* physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    PxMaterial* material = physics->createMaterial(0.5f, 0.5f, 0);
    PxScene* scene = nullptr;
    Kit()
    {
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.cpuDispatcher = &dispatcher;
        desc.filterShader = &PxDefaultSimulationFilterShader;
        scene = physics->createScene(desc);
        if (scene == nullptr || material == nullptr)
            std::abort();
    }
};
Kit& kit()
{
    // Never deleted, so no teardown runs at exit; the static pointer keeps it reachable for a leak
    // checker.
    static Kit* k = new Kit();
    return *k;
}

// Stream over the caller's bytes, which it does not own. The position never passes the size, so
// the subtraction in read cannot wrap.
struct Bytes : PxInputStream
{
    const uint8_t* data;
    size_t size, at = 0;
    Bytes(const uint8_t* d, size_t n) : data(d), size(n) {}
    PxU32 read(void* out, PxU32 n) override
    {
        // A read past the end is cut short and returns what was left: with size 10, position 8 and
        // 4 bytes asked for, it copies and returns 2.
        const size_t take = n < size - at ? n : size - at;
        std::memcpy(out, data + at, take);
        at += take;
        return static_cast<PxU32>(take);
    }
};

void Use(const PxGeometry& geometry)
{
    Kit& k = kit();
    PxRigidStatic* actor = k.physics->createRigidStatic(PxTransform());
    if (actor->createShape(geometry, *k.material) != nullptr)
    {
        k.scene->addActor(*actor);
        PxRaycastBuffer hit;
        // The ray starts at height 100 and goes down 200 units, to height -100. The hit is not
        // looked at; the query itself is the test.
        k.scene->raycast(PxVec3(0.25f, 100, 0.25f), PxVec3(0, -1, 0), 200, hit);
    }
    // Runs whether or not the shape was made. It also takes the actor out of the scene, so the
    // next mesh meets an empty one.
    actor->release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    Kit& k = kit();
    {
        Bytes in(data, size);
        if (PxConvexMesh* mesh = k.physics->createConvexMesh(in))
        {
            Use(PxConvexMeshGeometry(mesh));
            // Use has already released the actor and its shape, so this gives up the reference
            // that creating the mesh returned.
            mesh->release();
        }
    }
    {
        // A fresh stream, because the convex read has moved the first one on.
        Bytes in(data, size);
        if (PxTriangleMesh* mesh = k.physics->createTriangleMesh(in))
        {
            Use(PxTriangleMeshGeometry(mesh, PxMeshScale(PxVec3(1, 2, 1), PxQuat())));
            mesh->release();
        }
    }
    return 0;
}
