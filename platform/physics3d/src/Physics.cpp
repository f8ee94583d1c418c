// The physics object that creates everything, the extensions, the vehicle kit and the controller
// manager.
#include "platform/physics3d/src/KitCloth.h"

namespace physx
{
namespace kit
{
namespace
{
class PhysicsImpl;

// The one physics object of the process. PxCreateBasePhysics sets it and refuses a second object
// while it is set, PxGetPhysics hands it out, and release() clears it so that a new object can be
// made afterwards.
PhysicsImpl* s_Physics = nullptr;

class PhysicsImpl final : public PxPhysics
{
public:
    explicit PhysicsImpl(const PxTolerancesScale& scale) : m_Scale(scale) {}
    PxScene* createScene(const PxSceneDesc& desc) override
    {
        // Called counts the call and answers false when a test has asked this operation to fail.
        // It runs before the descriptor is checked, so a call with a bad descriptor still counts
        // and still uses up a requested failure.
        if (!Called(testhooks::kCreateScene))
            return nullptr;
        if (!desc.isValid())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxPhysics::createScene: desc.isValid() is false!");
            return nullptr;
        }
        return new SceneImpl(desc);
    }
    PxU32 getNbScenes() const override { return s_LiveScenes; }
    PxMaterial* createMaterial(PxReal s, PxReal d, PxReal r) override
    {
        if (!Called(testhooks::kCreateMaterial))
            return nullptr;
        // The finite checks come first because a NaN compares false with everything and would slip
        // past the range tests. Friction has no upper bound here, while restitution must lie in 0
        // to 1.
        if (!std::isfinite(s) || !std::isfinite(d) || !std::isfinite(r) || s < 0 || d < 0 || r < 0 || r > 1)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxPhysics::createMaterial: invalid material values");
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(s_MaterialMutex);
        // The lock is held from this count until the new material is in the table, so two threads
        // cannot both take the last free place. At the limit the caller gets null and no error is
        // reported.
        if (s_Materials.size() >= kMaxMaterials)
            return nullptr;
        MaterialImpl* m = new MaterialImpl(s, d, r);
        // The creation number is the key, so getMaterials lists materials in the order they were
        // made, and release() finds its own entry by the same number.
        s_Materials.emplace(m->m_Creation, m);
        s_LiveObjects++;
        return m;
    }
    PxU32 getNbMaterials() const override
    {
        std::lock_guard<std::mutex> lock(s_MaterialMutex);
        return static_cast<PxU32>(s_Materials.size());
    }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 size) const override
    {
        std::lock_guard<std::mutex> lock(s_MaterialMutex);
        PxU32 n = 0;
        for (auto it = s_Materials.begin(); it != s_Materials.end() && n < size; ++it)
            buffer[n++] = it->second;
        return n;
    }
    PxRigidStatic* createRigidStatic(const PxTransform& pose) override
    {
        if (!pose.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxPhysics::createRigidStatic: invalid transform");
            return nullptr;
        }
        return new RigidStaticImpl(pose);
    }
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose) override
    {
        if (!pose.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxPhysics::createRigidDynamic: invalid transform");
            return nullptr;
        }
        // Here the pose is checked before the call is counted, the reverse of createScene: an
        // invalid transform neither counts as a call nor uses up a failure requested by a test.
        if (!Called(testhooks::kCreateRigidDynamic))
            return nullptr;
        return new RigidDynamicImpl(pose);
    }
    const PxTolerancesScale& getTolerancesScale() const override { return m_Scale; }
    PxVisualDebuggerConnectionManager* getPvdConnectionManager() override { return nullptr; }
    PxConvexMesh* createConvexMesh(PxInputStream& stream) override
    {
        std::vector<PxVec3> vertices;
        std::vector<PxU32> triangles;
        if (!ReadCooked(stream, kCookedConvex, vertices, triangles))
        {
            KIT_ERROR(eINVALID_PARAMETER,
                      "PxPhysics::createConvexMesh: the cooked data is not a valid convex mesh");
            return nullptr;
        }
        return new ConvexMeshImpl(std::move(vertices));
    }
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream) override
    {
        std::vector<PxVec3> vertices;
        std::vector<PxU32> triangles;
        if (!ReadCooked(stream, kCookedTriangles, vertices, triangles))
        {
            KIT_ERROR(eINVALID_PARAMETER,
                      "PxPhysics::createTriangleMesh: the cooked data is not a valid triangle mesh");
            return nullptr;
        }
        return new TriangleMeshImpl(std::move(vertices), std::move(triangles));
    }
    PxHeightField* createHeightField(const PxHeightFieldDesc& desc) override
    {
        if (desc.nbRows < 2 || desc.nbColumns < 2 || desc.samples == nullptr ||
            desc.sampleStride < sizeof(PxHeightFieldSample))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxPhysics::createHeightField: invalid height field descriptor");
            return nullptr;
        }
        // The first factor is widened to size_t so the product is formed in the wider type. On a
        // 64-bit build 70000 rows by 70000 columns give 4900000000, which would wrap in 32 bits.
        std::vector<PxI16> heights(size_t(desc.nbRows) * desc.nbColumns);
        for (size_t i = 0; i < heights.size(); ++i)
        {
            PxHeightFieldSample sample;
            // The stride may be larger than a sample and need not keep samples aligned, so each
            // one is copied out by bytes. Sample i starts i * sampleStride bytes into the block,
            // and only its height is kept.
            std::memcpy(&sample, static_cast<const char*>(desc.samples) + i * desc.sampleStride, sizeof sample);
            heights[i] = sample.height;
        }
        return new HeightFieldImpl(desc.nbRows, desc.nbColumns, std::move(heights));
    }
    PxCloth* createCloth(const PxTransform& pose, PxClothFabric& fabric, const PxClothParticle* particles,
                         PxClothFlags) override
    {
        if (!pose.isFinite() || particles == nullptr)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxPhysics::createCloth: invalid pose or particles");
            return nullptr;
        }
        // The fabric is taken by reference and cast to the kit's own type, so it must come from
        // this kit. The new cloth holds a reference on it, and the caller may release the fabric
        // afterwards.
        return new ClothImpl(pose, static_cast<ClothFabricImpl&>(fabric), particles);
    }
    void release() override
    {
        // The global goes first, so PxGetPhysics gives null from here on and PxCreateBasePhysics
        // accepts a new object. Scenes, actors and materials made through this object are not
        // deleted with it.
        s_Physics = nullptr;
        delete this;
    }
    PxTolerancesScale m_Scale;
};

class ControllerManagerImpl final : public PxControllerManager
{
public:
    void release() override { delete this; }
};
} // namespace
} // namespace kit

PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool,
                               void*)
{
    if (!Called(testhooks::kCreatePhysics))
        return nullptr;
    // The address comparison also refuses a foundation that has been released, because releasing
    // it sets s_Foundation to null.
    if (version != PX_PHYSICS_VERSION || &foundation != s_Foundation)
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxCreatePhysics: wrong version or foundation");
        return nullptr;
    }
    // Checked after the version and the foundation, so a call with several faults reports the
    // first of them and leaves the existing object as it is.
    if (s_Physics != nullptr)
    {
        KIT_ERROR(eINVALID_OPERATION, "PxCreatePhysics: a physics object exists already");
        return nullptr;
    }
    s_Physics = new PhysicsImpl(scale);
    return s_Physics;
}

PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                           bool track, void* zones)
{
    return PxCreateBasePhysics(version, foundation, scale, track, zones);
}

PxPhysics* PxGetPhysics()
{
    return s_Physics;
}

bool PxInitExtensions(PxPhysics&)
{
    return Called(testhooks::kInitExtensions);
}

void PxCloseExtensions() {}

bool PxInitVehicleSDK(PxPhysics&)
{
    return true;
}

void PxCloseVehicleSDK() {}

PxControllerManager* PxCreateControllerManager(PxScene&)
{
    return new ControllerManagerImpl();
}
} // namespace physx
