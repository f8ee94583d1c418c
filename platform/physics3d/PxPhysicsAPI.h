#pragma once
// The 3D physics kit: foundation, physics, scenes, rigid actors with shapes, materials, simulation
// tasks and contact reports, cloths over soft bodies, run over Bullet (single precision). Only what
// the engine's physics bridge calls is offered. The character-controller manager, the vehicle library and the visual
// debugger are present as empty services.
#include <cstddef>
#include <cstdint>

namespace physx
{
typedef uint8_t PxU8;
typedef uint16_t PxU16;
typedef int16_t PxI16;
typedef uint32_t PxU32;
typedef int32_t PxI32;
typedef float PxReal;
typedef float PxF32;

// The one version word this kit answers to.
constexpr PxU32 PX_PHYSICS_VERSION = 0x03030100;

struct PxVec3
{
    PxReal x = 0, y = 0, z = 0;
    PxVec3() = default;
    PxVec3(PxReal ax, PxReal ay, PxReal az) : x(ax), y(ay), z(az) {}
    bool isFinite() const;
};

struct PxQuat
{
    PxReal x = 0, y = 0, z = 0, w = 1;
    PxQuat() = default;
    PxQuat(PxReal ax, PxReal ay, PxReal az, PxReal aw) : x(ax), y(ay), z(az), w(aw) {}
    bool isFinite() const;
};

struct PxTransform
{
    PxQuat q;
    PxVec3 p;
    PxTransform() = default;
    explicit PxTransform(const PxVec3& position) : p(position) {}
    PxTransform(const PxVec3& position, const PxQuat& rotation) : q(rotation), p(position) {}
    bool isFinite() const { return p.isFinite() && q.isFinite(); }
};

struct PxTolerancesScale
{
    PxReal length = 1.0f;
    PxReal mass = 1000.0f;
    PxReal speed = 10.0f;
};

struct PxErrorCode
{
    enum Enum
    {
        eNO_ERROR = 0,
        eDEBUG_INFO = 1,
        eDEBUG_WARNING = 2,
        eINVALID_PARAMETER = 4,
        eINVALID_OPERATION = 8,
        eOUT_OF_MEMORY = 16,
        eINTERNAL_ERROR = 32,
        eABORT = 64,
        ePERF_WARNING = 128,
        eMASK_ALL = -1
    };
};

class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() = default;
    // Blocks are 16-byte aligned.
    virtual void* allocate(size_t size, const char* typeName, const char* filename, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() = default;
    virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

class PxFoundation
{
public:
    // Codes outside the mask are not reported.
    virtual void setErrorLevel(PxU32 mask) = 0;
    virtual PxU32 getErrorLevel() const = 0;
    virtual PxErrorCallback& getErrorCallback() = 0;
    virtual void release() = 0;

protected:
    virtual ~PxFoundation() = default;
};

// Null for a version word other than PX_PHYSICS_VERSION, or while a foundation exists.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator,
                                 PxErrorCallback& errorCallback);

// Byte streams for cooking.
class PxOutputStream
{
public:
    virtual ~PxOutputStream() = default;
    virtual PxU32 write(const void* source, PxU32 count) = 0;
};
class PxInputStream
{
public:
    virtual ~PxInputStream() = default;
    virtual PxU32 read(void* destination, PxU32 count) = 0;
};

// ---- tasks ----
class PxTaskManager;
class PxBaseTask
{
public:
    virtual ~PxBaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    // Hands the continuation on; called once run has returned.
    virtual void release() = 0;
    PxTaskManager* getTaskManager() const { return mTm; }

protected:
    PxTaskManager* mTm = nullptr;
};

class PxCpuDispatcher
{
public:
    virtual ~PxCpuDispatcher() = default;
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
};

class PxTaskManager
{
public:
    explicit PxTaskManager(PxCpuDispatcher* dispatcher) : mDispatcher(dispatcher) {}
    PxCpuDispatcher* getCpuDispatcher() const { return mDispatcher; }
    // Runs the task on the dispatcher, or at once on this thread without one.
    void submit(PxBaseTask& task);

private:
    PxCpuDispatcher* mDispatcher;
};

// A task that becomes ready when its reference count drops to zero, then releases its continuation.
class PxLightCpuTask : public PxBaseTask
{
public:
    void setContinuation(PxTaskManager& tm, PxBaseTask* continuation);
    void addReference();
    void removeReference();
    PxI32 getReference() const;
    void release() override;

protected:
    PxBaseTask* mCont = nullptr;
    volatile PxI32 mRefCount = 0;
};

// ---- filtering ----
struct PxFilterData
{
    PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;
    PxFilterData() = default;
    PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
};

typedef PxU32 PxFilterObjectAttributes;
struct PxFilterObjectType
{
    enum Enum
    {
        eRIGID_STATIC = 0,
        eRIGID_DYNAMIC = 1
    };
};
struct PxFilterObjectFlag
{
    enum Enum
    {
        eKINEMATIC = 16,
        eTRIGGER = 32
    };
};
inline bool PxFilterObjectIsTrigger(PxFilterObjectAttributes a)
{
    return (a & PxFilterObjectFlag::eTRIGGER) != 0;
}
inline bool PxFilterObjectIsKinematic(PxFilterObjectAttributes a)
{
    return (a & PxFilterObjectFlag::eKINEMATIC) != 0;
}
inline PxFilterObjectType::Enum PxGetFilterObjectType(PxFilterObjectAttributes a)
{
    return static_cast<PxFilterObjectType::Enum>(a & 15);
}

struct PxFilterFlag
{
    enum Enum
    {
        eKILL = 1,
        eSUPPRESS = 2,
        eCALLBACK = 4,
        eNOTIFY = 12,
        eDEFAULT = 0
    };
};
typedef PxU16 PxFilterFlags;

struct PxPairFlag
{
    enum Enum
    {
        eSOLVE_CONTACT = 1 << 0,
        eMODIFY_CONTACTS = 1 << 1,
        eNOTIFY_TOUCH_FOUND = 1 << 2,
        eNOTIFY_TOUCH_PERSISTS = 1 << 3,
        eNOTIFY_TOUCH_LOST = 1 << 4,
        eNOTIFY_CONTACT_POINTS = 1 << 9,
        eDETECT_DISCRETE_CONTACT = 1 << 10,
        eDETECT_CCD_CONTACT = 1 << 11,
    };
};
typedef PxU16 PxPairFlags;

typedef PxFilterFlags (*PxSimulationFilterShader)(PxFilterObjectAttributes attributes0,
                                                  PxFilterData filterData0,
                                                  PxFilterObjectAttributes attributes1,
                                                  PxFilterData filterData1, PxPairFlags& pairFlags,
                                                  const void* constantBlock, PxU32 constantBlockSize);
// Keeps every pair, solving contacts between non-triggers and reporting touches of triggers.
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                              PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                              PxPairFlags& pairFlags, const void* constantBlock,
                                              PxU32 constantBlockSize);

// ---- objects ----
// What every releasable kit object shares, so a caller can release one without knowing its kind.
class PxBase
{
public:
    virtual void release() = 0;

protected:
    virtual ~PxBase() = default;
};

class PxScene;
class PxRigidActor;
class PxShape;
class PxMaterial;
class PxCloth;
class PxClothFabric;
class PxHeightField;
struct PxHeightFieldDesc;
struct PxClothParticle;
typedef PxU32 PxClothFlags;

struct PxCombineMode
{
    // Of two materials the mode with the higher value wins.
    enum Enum
    {
        eAVERAGE = 0,
        eMIN = 1,
        eMULTIPLY = 2,
        eMAX = 3
    };
};

class PxMaterial : public PxBase
{
public:
    virtual void setStaticFriction(PxReal v) = 0;
    virtual PxReal getStaticFriction() const = 0;
    virtual void setDynamicFriction(PxReal v) = 0;
    virtual PxReal getDynamicFriction() const = 0;
    virtual void setRestitution(PxReal v) = 0;
    virtual PxReal getRestitution() const = 0;
    virtual void setFrictionCombineMode(PxCombineMode::Enum mode) = 0;
    virtual PxCombineMode::Enum getFrictionCombineMode() const = 0;
    virtual void setRestitutionCombineMode(PxCombineMode::Enum mode) = 0;
    virtual PxCombineMode::Enum getRestitutionCombineMode() const = 0;
    virtual void release() = 0;
    void* userData = nullptr;

protected:
    virtual ~PxMaterial() = default;
};

struct PxGeometryType
{
    enum Enum
    {
        eSPHERE,
        ePLANE,
        eCAPSULE,
        eBOX,
        eCONVEXMESH,
        eTRIANGLEMESH,
        eHEIGHTFIELD,
        eINVALID = -1
    };
};

class PxGeometry
{
public:
    PxGeometryType::Enum getType() const { return mType; }

protected:
    explicit PxGeometry(PxGeometryType::Enum type) : mType(type) {}
    PxGeometryType::Enum mType;
};
class PxBoxGeometry : public PxGeometry
{
public:
    PxBoxGeometry() : PxGeometry(PxGeometryType::eBOX) {}
    explicit PxBoxGeometry(const PxVec3& he) : PxGeometry(PxGeometryType::eBOX), halfExtents(he) {}
    PxVec3 halfExtents;
};
class PxSphereGeometry : public PxGeometry
{
public:
    explicit PxSphereGeometry(PxReal r = 0) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
    PxReal radius;
};
// Capsule along the local x axis.
class PxCapsuleGeometry : public PxGeometry
{
public:
    PxCapsuleGeometry(PxReal r = 0, PxReal hh = 0)
        : PxGeometry(PxGeometryType::eCAPSULE), radius(r), halfHeight(hh)
    {
    }
    PxReal radius;
    PxReal halfHeight;
};

class PxConvexMesh;
class PxTriangleMesh;
// A scale of a mesh geometry along the axes of its rotation.
struct PxMeshScale
{
    PxMeshScale() = default;
    PxMeshScale(const PxVec3& s, const PxQuat& r) : scale(s), rotation(r) {}
    PxVec3 scale{1, 1, 1};
    PxQuat rotation;
};
class PxConvexMeshGeometry : public PxGeometry
{
public:
    PxConvexMeshGeometry() : PxGeometry(PxGeometryType::eCONVEXMESH) {}
    explicit PxConvexMeshGeometry(PxConvexMesh* mesh, const PxMeshScale& s = PxMeshScale())
        : PxGeometry(PxGeometryType::eCONVEXMESH), scale(s), convexMesh(mesh)
    {
    }
    PxMeshScale scale;
    PxConvexMesh* convexMesh = nullptr;
};
class PxTriangleMeshGeometry : public PxGeometry
{
public:
    PxTriangleMeshGeometry() : PxGeometry(PxGeometryType::eTRIANGLEMESH) {}
    explicit PxTriangleMeshGeometry(PxTriangleMesh* mesh, const PxMeshScale& s = PxMeshScale(),
                                    PxU8 flags = 0)
        : PxGeometry(PxGeometryType::eTRIANGLEMESH), scale(s), meshFlags(flags), triangleMesh(mesh)
    {
    }
    PxMeshScale scale;
    PxU8 meshFlags = 0;
    PxTriangleMesh* triangleMesh = nullptr;
};

struct PxActorFlag
{
    enum Enum
    {
        eVISUALIZATION = 1 << 0,
        eDISABLE_GRAVITY = 1 << 1,
        eSEND_SLEEP_NOTIFIES = 1 << 2,
        eDISABLE_SIMULATION = 1 << 3
    };
};

// A height field placed with its first sample at the shape's origin: row r, column c lies at
// (r x rowScale, height x heightScale, c x columnScale).
class PxHeightFieldGeometry : public PxGeometry
{
public:
    PxHeightFieldGeometry() : PxGeometry(PxGeometryType::eHEIGHTFIELD) {}
    PxHeightFieldGeometry(PxHeightField* field, PxReal heightScale_, PxReal rowScale_, PxReal columnScale_)
        : PxGeometry(PxGeometryType::eHEIGHTFIELD), heightField(field), heightScale(heightScale_),
          rowScale(rowScale_), columnScale(columnScale_)
    {
    }
    PxHeightField* heightField = nullptr;
    PxReal heightScale = 1;
    PxReal rowScale = 1;
    PxReal columnScale = 1;
};

// One geometry of any primitive kind.
class PxGeometryHolder
{
public:
    PxGeometryHolder() = default;
    explicit PxGeometryHolder(const PxGeometry& geometry) { storeAny(geometry); }
    PxGeometryType::Enum getType() const { return mType; }
    void storeAny(const PxGeometry& geometry);
    const PxGeometry& any() const;
    PxBoxGeometry& box() { return mBox; }
    PxSphereGeometry& sphere() { return mSphere; }
    PxCapsuleGeometry& capsule() { return mCapsule; }
    const PxBoxGeometry& box() const { return mBox; }
    const PxSphereGeometry& sphere() const { return mSphere; }
    const PxCapsuleGeometry& capsule() const { return mCapsule; }
    PxConvexMeshGeometry& convexMesh() { return mConvex; }
    const PxConvexMeshGeometry& convexMesh() const { return mConvex; }
    PxTriangleMeshGeometry& triangleMesh() { return mTriangles; }
    const PxTriangleMeshGeometry& triangleMesh() const { return mTriangles; }
    PxHeightFieldGeometry& heightField() { return mHeightField; }
    const PxHeightFieldGeometry& heightField() const { return mHeightField; }

private:
    PxGeometryType::Enum mType = PxGeometryType::eINVALID;
    PxBoxGeometry mBox;
    PxSphereGeometry mSphere;
    PxCapsuleGeometry mCapsule;
    PxConvexMeshGeometry mConvex;
    PxTriangleMeshGeometry mTriangles;
    PxHeightFieldGeometry mHeightField;
};

struct PxBounds3
{
    PxVec3 minimum, maximum;
};

struct PxShapeFlag
{
    enum Enum
    {
        eSIMULATION_SHAPE = 1 << 0,
        eSCENE_QUERY_SHAPE = 1 << 1,
        eTRIGGER_SHAPE = 1 << 2,
        eVISUALIZATION = 1 << 3,
    };
};

class PxShape : public PxBase
{
public:
    virtual PxGeometryType::Enum getGeometryType() const = 0;
    // Each answers false (out untouched) for a shape of another kind.
    virtual bool getBoxGeometry(PxBoxGeometry& out) const = 0;
    virtual bool getSphereGeometry(PxSphereGeometry& out) const = 0;
    virtual bool getCapsuleGeometry(PxCapsuleGeometry& out) const = 0;
    virtual bool getConvexMeshGeometry(PxConvexMeshGeometry& out) const = 0;
    virtual bool getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const = 0;
    virtual bool getHeightFieldGeometry(PxHeightFieldGeometry& out) const
    {
        (void)out;
        return false;
    }
    virtual PxGeometryHolder getGeometry() const = 0;
    // Refused (kit error 4) for another kind or invalid dimensions.
    virtual void setGeometry(const PxGeometry& geometry) = 0;
    virtual void setRestOffset(PxReal offset) = 0;
    virtual PxReal getRestOffset() const = 0;
    virtual void setSimulationFilterData(const PxFilterData& data) = 0;
    virtual PxFilterData getSimulationFilterData() const = 0;
    virtual void setQueryFilterData(const PxFilterData& data) = 0;
    virtual PxFilterData getQueryFilterData() const = 0;
    virtual void setFlag(PxShapeFlag::Enum flag, bool value) = 0;
    virtual PxU32 getFlags() const = 0;
    virtual void setLocalPose(const PxTransform& pose) = 0;
    virtual PxTransform getLocalPose() const = 0;
    virtual void setContactOffset(PxReal offset) = 0;
    virtual PxReal getContactOffset() const = 0;
    virtual void setMaterials(PxMaterial* const* materials, PxU32 count) = 0;
    virtual PxMaterial* getMaterial() const = 0;
    virtual PxRigidActor* getActor() const = 0;
    virtual void release() = 0;
    void* userData = nullptr;

protected:
    virtual ~PxShape() = default;
};

struct PxActorType
{
    enum Enum
    {
        eRIGID_STATIC,
        eRIGID_DYNAMIC
    };
};

class PxRigidActor : public PxBase
{
public:
    virtual PxActorType::Enum getType() const = 0;
    virtual PxScene* getScene() const = 0;
    virtual PxTransform getGlobalPose() const = 0;
    // Refused (kit error 4, pose kept) when not finite.
    virtual void setGlobalPose(const PxTransform& pose, bool autowake = true) = 0;
    // Null when the geometry is invalid (negative or non-finite extents).
    virtual PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material,
                                 const PxTransform& localPose = PxTransform()) = 0;
    virtual PxU32 getNbShapes() const = 0;
    virtual PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const = 0;
    // Takes the shape off the actor and releases it.
    virtual void detachShape(PxShape& shape, bool wakeOnLostTouch = true) = 0;
    virtual void setActorFlag(PxActorFlag::Enum flag, bool value) = 0;
    virtual PxU32 getActorFlags() const = 0;
    virtual void release() = 0;
    void* userData = nullptr;

protected:
    virtual ~PxRigidActor() = default;
};

class PxRigidStatic : public PxRigidActor
{
};

struct PxRigidBodyFlag
{
    enum Enum
    {
        eKINEMATIC = 1 << 0,
        // Continuous detection: a swept sphere per body. Against static and dynamic actors alike
        // (the reference kit's "against statics only" detection mode acts as the full one here).
        eENABLE_CCD = 1 << 2
    };
};
struct PxForceMode
{
    enum Enum
    {
        eFORCE,
        eIMPULSE,
        eVELOCITY_CHANGE,
        eACCELERATION
    };
};

class PxRigidDynamic : public PxRigidActor
{
public:
    virtual void setMass(PxReal mass) = 0;
    virtual PxReal getMass() const = 0;
    virtual void setMassSpaceInertiaTensor(const PxVec3& inertia) = 0;
    virtual PxVec3 getMassSpaceInertiaTensor() const = 0;
    // The centre of mass in the actor's frame.
    virtual void setCMassLocalPose(const PxTransform& pose) = 0;
    virtual PxTransform getCMassLocalPose() const = 0;
    virtual void setLinearVelocity(const PxVec3& v, bool autowake = true) = 0;
    virtual PxVec3 getLinearVelocity() const = 0;
    virtual void setAngularVelocity(const PxVec3& v, bool autowake = true) = 0;
    virtual PxVec3 getAngularVelocity() const = 0;
    virtual void setLinearDamping(PxReal d) = 0;
    virtual PxReal getLinearDamping() const = 0;
    virtual void setAngularDamping(PxReal d) = 0;
    virtual PxReal getAngularDamping() const = 0;
    virtual void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE,
                          bool autowake = true) = 0;
    // Torque about the centre of mass, world axes; acceleration is applied over the next step.
    // addForce(force, eFORCE, true) for a force the caller knows to be finite, without the check, the
    // mode switch or a virtual call: what the engine sends every step. A kinematic body ignores it.
    void addFiniteForce(const PxVec3& force);
    // A count that moves on whenever the kit may have moved the body (a pose set, a centre of mass
    // moved, a step): two equal readings mean that its pose is as it was.
    uint64_t getPoseVersion() const;
    virtual void addTorque(const PxVec3& torque, PxForceMode::Enum mode = PxForceMode::eFORCE,
                           bool autowake = true) = 0;
    virtual void setRigidDynamicFlag(PxRigidBodyFlag::Enum flag, bool value) = 0;
    virtual PxU32 getRigidDynamicFlags() const = 0;
    virtual void setKinematicTarget(const PxTransform& target) = 0;
    virtual bool getKinematicTarget(PxTransform& target) const = 0;
    // Energy per unit mass below which the body may sleep.
    virtual void setSleepThreshold(PxReal threshold) = 0;
    virtual PxReal getSleepThreshold() const = 0;
    virtual void setSolverIterationCounts(PxU32 position, PxU32 velocity = 1) = 0;
    virtual void getSolverIterationCounts(PxU32& position, PxU32& velocity) const = 0;
    virtual bool isSleeping() const = 0;
    virtual void wakeUp() = 0;
    virtual void putToSleep() = 0;
};

struct PxRigidBodyExt
{
    // Mass from the shapes' volumes at the given density, centre of mass and inertia with it.
    static bool updateMassAndInertia(PxRigidDynamic& body, PxReal density);
    static bool setMassAndUpdateInertia(PxRigidDynamic& body, PxReal mass);
    // Centre of mass (the volume-weighted centre of the simulation shapes, or massLocalPose when
    // given) and the principal inertia of uniform density from analytic box, sphere and capsule
    // volumes; trigger shapes never count, other non-simulation shapes only with includeNonSimShapes.
    // Without a counting shape: centre (0, 0, 0) and inertia (1, 1, 1).
    static bool setMassAndUpdateInertia(PxRigidDynamic& body, PxReal mass, const PxVec3* massLocalPose,
                                        bool includeNonSimShapes = false);
    static void addForceAtPos(PxRigidDynamic& body, const PxVec3& force, const PxVec3& pos,
                              PxForceMode::Enum mode = PxForceMode::eFORCE, bool wakeup = true);
    static void addLocalForceAtLocalPos(PxRigidDynamic& body, const PxVec3& force, const PxVec3& pos,
                                        PxForceMode::Enum mode = PxForceMode::eFORCE, bool wakeup = true);
    static PxVec3 getVelocityAtPos(const PxRigidDynamic& body, const PxVec3& pos);
};

// ---- reports ----
struct PxContactPairHeader
{
    PxRigidActor* actors[2] = {nullptr, nullptr};
    PxU16 flags = 0;
    // The two actors' linear velocities at the start of the step that found the contact, before the
    // solver resolved it; zero for a static actor.
    PxVec3 preSolverVelocity[2];
};

struct PxContactPairPoint
{
    PxVec3 position;
    PxReal separation = 0;
    PxVec3 normal;
    PxU32 internalFaceIndex0 = 0;
    PxVec3 impulse;
    PxU32 internalFaceIndex1 = 0;
};

struct PxContactPairFlag
{
    enum Enum
    {
        eREMOVED_SHAPE_0 = 1 << 0,
        eREMOVED_SHAPE_1 = 1 << 1,
    };
};

struct PxContactPair
{
    PxShape* shapes[2] = {nullptr, nullptr};
    PxU32 contactCount = 0;
    PxU16 flags = 0;
    PxPairFlags events = 0;
    // Copies at most bufferSize points; answers the count copied.
    PxU32 extractContacts(PxContactPairPoint* buffer, PxU32 bufferSize) const;
    const PxContactPairPoint* points = nullptr;
};

struct PxTriggerPairFlag
{
    enum Enum
    {
        eREMOVED_SHAPE_TRIGGER = 1 << 0,
        eREMOVED_SHAPE_OTHER = 1 << 1,
    };
};

struct PxTriggerPair
{
    PxShape* triggerShape = nullptr;
    PxRigidActor* triggerActor = nullptr;
    PxShape* otherShape = nullptr;
    PxRigidActor* otherActor = nullptr;
    PxPairFlag::Enum status = PxPairFlag::eNOTIFY_TOUCH_FOUND;
    PxU8 flags = 0;
};

struct PxConstraintInfo
{
    void* constraint = nullptr;
    void* externalReference = nullptr;
    PxU32 type = 0;
};

class PxSimulationEventCallback
{
public:
    virtual ~PxSimulationEventCallback() = default;
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) = 0;
    virtual void onWake(PxRigidActor** actors, PxU32 count) = 0;
    virtual void onSleep(PxRigidActor** actors, PxU32 count) = 0;
    virtual void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 nbPairs) = 0;
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;
};

// ---- scene ----
struct PxSceneFlag
{
    enum Enum
    {
        eENABLE_ACTIVETRANSFORMS = 1 << 1,
        eENABLE_CCD = 1 << 2,
        eADAPTIVE_FORCE = 1 << 6,
    };
};
typedef PxU32 PxSceneFlags;

struct PxPruningStructure
{
    enum Enum
    {
        eNONE,
        eDYNAMIC_AABB_TREE,
        eSTATIC_AABB_TREE
    };
};

class PxSceneDesc
{
public:
    explicit PxSceneDesc(const PxTolerancesScale& scale);
    bool isValid() const;

    PxVec3 gravity;
    PxSimulationEventCallback* simulationEventCallback = nullptr;
    PxSimulationFilterShader filterShader = nullptr;
    const void* filterShaderData = nullptr;
    PxU32 filterShaderDataSize = 0;
    PxCpuDispatcher* cpuDispatcher = nullptr;
    PxSceneFlags flags = 0;
    PxPruningStructure::Enum staticStructure = PxPruningStructure::eSTATIC_AABB_TREE;
    PxPruningStructure::Enum dynamicStructure = PxPruningStructure::eDYNAMIC_AABB_TREE;
    PxU32 nbContactDataBlocks = 0;
    PxU32 maxNbContactDataBlocks = 65536;
    PxU32 contactReportStreamBufferSize = 8192;
    PxU32 ccdMaxPasses = 1;
    PxU32 solverBatchSize = 128;
    PxU32 dynamicTreeRebuildRateHint = 100;
    PxReal bounceThresholdVelocity;
    PxReal frictionOffsetThreshold;
    PxReal meshContactMargin;
    PxReal contactCorrelationDistance;
    PxReal wakeCounterResetValue = 0.4f;
};

struct PxSimulationStatistics
{
    PxU32 nbActiveConstraints = 0;
    PxU32 nbActiveDynamicBodies = 0;
    PxU32 nbActiveKinematicBodies = 0;
    PxU32 nbStaticBodies = 0;
    PxU32 nbDynamicBodies = 0;
};

struct PxActorTypeSelectionFlag
{
    enum Enum
    {
        eRIGID_STATIC = 1 << 0,
        eRIGID_DYNAMIC = 1 << 1,
        eCLOTH = 1 << 2,
    };
};

// ---- queries ----
struct PxQueryFlag
{
    enum Enum
    {
        eSTATIC = 1 << 0,
        eDYNAMIC = 1 << 1,
        ePREFILTER = 1 << 2,
        ePOSTFILTER = 1 << 3,
        eANY_HIT = 1 << 4,
        eNO_BLOCK = 1 << 5,
    };
};
typedef PxU32 PxQueryFlags;
struct PxHitFlag
{
    enum Enum
    {
        ePOSITION = 1 << 0,
        eNORMAL = 1 << 1,
        eDISTANCE = 1 << 2,
        eUV = 1 << 3,
        eMTD = 1 << 9,
    };
};
typedef PxU32 PxHitFlags;
struct PxQueryHitType
{
    enum Enum
    {
        eNONE = 0,
        eTOUCH = 1,
        eBLOCK = 2
    };
};
struct PxQueryFilterData
{
    PxQueryFilterData() = default;
    PxQueryFilterData(const PxFilterData& d, PxQueryFlags f) : data(d), flags(f) {}
    explicit PxQueryFilterData(PxQueryFlags f) : flags(f) {}
    PxFilterData data;
    PxQueryFlags flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
};

struct PxQueryHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    PxU32 faceIndex = 0xFFFFFFFFu;
};
struct PxLocationHit : PxQueryHit
{
    PxHitFlags flags = 0;
    PxVec3 position;
    PxVec3 normal;
    PxReal distance = 0;
};
struct PxRaycastHit : PxLocationHit
{
    PxReal u = 0, v = 0;
};
struct PxSweepHit : PxLocationHit
{
};
struct PxOverlapHit : PxQueryHit
{
};

// Receives the hits of one query: the block hit (closest, or the first with eANY_HIT) and, while the
// filter answers touch, batches of touches. When the touch buffer is full processTouches gets the
// batch; answering true goes on with an empty buffer.
template <class HitType> struct PxHitCallback
{
    PxHitCallback(HitType* touchBuffer, PxU32 maxTouches) : touches(touchBuffer), maxNbTouches(maxTouches) {}
    virtual ~PxHitCallback() = default;
    virtual bool processTouches(const HitType* buffer, PxU32 nbHits) = 0;
    virtual void finalizeQuery() {}
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }

    HitType block;
    bool hasBlock = false;
    HitType* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;
};
// A callback without touch batches of its own: the block hit, and touches up to the buffer.
template <class HitType> struct PxHitBuffer : PxHitCallback<HitType>
{
    PxHitBuffer(HitType* touchBuffer = nullptr, PxU32 maxTouches = 0)
        : PxHitCallback<HitType>(touchBuffer, maxTouches)
    {
    }
    bool processTouches(const HitType*, PxU32) override { return false; }
};
typedef PxHitCallback<PxRaycastHit> PxRaycastCallback;
typedef PxHitCallback<PxOverlapHit> PxOverlapCallback;
typedef PxHitCallback<PxSweepHit> PxSweepCallback;
typedef PxHitBuffer<PxRaycastHit> PxRaycastBuffer;
typedef PxHitBuffer<PxOverlapHit> PxOverlapBuffer;
typedef PxHitBuffer<PxSweepHit> PxSweepBuffer;

class PxQueryFilterCallback
{
public:
    virtual ~PxQueryFilterCallback() = default;
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape,
                                           const PxRigidActor* actor, PxHitFlags& queryFlags) = 0;
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) = 0;
};

// Queries on single geometries, outside any scene.
struct PxGeometryQuery
{
    // Exact bounds of the posed geometry, grown by the factor inflation about their centre.
    static PxBounds3 getWorldBounds(const PxGeometry& geometry, const PxTransform& pose,
                                    float inflation = 1.01f);
    // Moves geometry0 (a sphere, box or capsule) along unitDir over distance against geometry1. An
    // overlap at the start is, with eMTD, a hit at minus the penetration depth with the normal along which
    // geometry0 moves out, at geometry0's deepest point inside geometry1 (so the way from that point to
    // geometry0's centre is the way out however deep the start lies); without eMTD a hit at distance 0
    // (with eDISTANCE asked for, only when the sweep moves into geometry1).
    static bool sweep(const PxVec3& unitDir, PxReal distance, const PxGeometry& geometry0,
                      const PxTransform& pose0, const PxGeometry& geometry1, const PxTransform& pose1,
                      PxSweepHit& sweepHit,
                      PxHitFlags hitFlags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE,
                      PxReal inflation = 0);
};

class PxScene
{
public:
    virtual void setGravity(const PxVec3& gravity) = 0;
    virtual PxVec3 getGravity() const = 0;
    virtual void setBounceThresholdVelocity(PxReal v) = 0;
    virtual PxReal getBounceThresholdVelocity() const = 0;
    virtual void setSimulationEventCallback(PxSimulationEventCallback* callback) = 0;
    virtual PxSimulationEventCallback* getSimulationEventCallback() const = 0;
    virtual PxSceneFlags getFlags() const = 0;
    virtual void addActor(PxRigidActor& actor) = 0;
    virtual void removeActor(PxRigidActor& actor, bool wakeOnLostTouch = true) = 0;
    // Forgets the filter results of the actor's pairs; the shader decides them anew.
    virtual void resetFiltering(PxRigidActor& actor) = 0;
    // A cloth steps with the scene (after its rigid bodies, which it does not touch); removing it
    // leaves it to its owner. A cloth is in one scene at a time.
    virtual void addActor(PxCloth& cloth) = 0;
    virtual void removeActor(PxCloth& cloth) = 0;
    // The first cloths of the scene, in the order they were added.
    virtual PxU32 getCloths(PxCloth** buffer, PxU32 bufferSize) const = 0;
    virtual PxU32 getNbActors(PxU32 typeSelection) const = 0;
    virtual PxTaskManager* getTaskManager() const = 0;
    virtual void getSimulationStatistics(PxSimulationStatistics& stats) const = 0;
    // Starts one step as a task on the CPU dispatcher; completionTask is released after it.
    virtual void simulate(PxReal elapsedTime, PxBaseTask* completionTask = nullptr, void* scratch = nullptr,
                          PxU32 scratchSize = 0, bool controlSimulation = true) = 0;
    // Waits for the step (when block), then reports contacts and triggers to the event callback on
    // this thread. Answers false when no step has finished.
    virtual bool fetchResults(bool block = false, PxU32* errorState = nullptr) = 0;
    virtual PxCpuDispatcher* getCpuDispatcher() const = 0;
    // Scene queries: only scene-query shapes of the selected actor kinds, each shape at most once;
    // with ePREFILTER the filter decides per shape (none, touch, block), with ePOSTFILTER once more
    // per hit. A block hit ends nothing but is kept only when it is closer than the one kept.
    virtual bool
    raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
            PxHitFlags hitFlags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE,
            const PxQueryFilterData& filterData = PxQueryFilterData(),
            PxQueryFilterCallback* filterCall = nullptr) const = 0;
    virtual bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                         const PxQueryFilterData& filterData = PxQueryFilterData(),
                         PxQueryFilterCallback* filterCall = nullptr) const = 0;
    virtual bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir,
                       PxReal distance, PxSweepCallback& hitCall,
                       PxHitFlags hitFlags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE,
                       const PxQueryFilterData& filterData = PxQueryFilterData(),
                       PxQueryFilterCallback* filterCall = nullptr, const void* cache = nullptr,
                       PxReal inflation = 0) const = 0;
    virtual void release() = 0;
    void* userData = nullptr;

protected:
    virtual ~PxScene() = default;
};

class PxVisualDebuggerConnectionManager;

class PxPhysics
{
public:
    virtual PxScene* createScene(const PxSceneDesc& desc) = 0;
    // The scenes alive.
    virtual PxU32 getNbScenes() const = 0;
    // Null beyond 65535 live materials.
    virtual PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution) = 0;
    virtual PxU32 getNbMaterials() const = 0;
    // The first materials alive, in creation order.
    virtual PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize) const = 0;
    virtual PxRigidStatic* createRigidStatic(const PxTransform& pose) = 0;
    virtual PxRigidDynamic* createRigidDynamic(const PxTransform& pose) = 0;
    virtual const PxTolerancesScale& getTolerancesScale() const = 0;
    virtual PxVisualDebuggerConnectionManager* getPvdConnectionManager() = 0;
    // From cooked bytes (PxCooking's format): null and one kit error (4) for bytes of another
    // version, counts or sizes that do not match the bytes, or indices out of range.
    virtual PxConvexMesh* createConvexMesh(PxInputStream& stream) = 0;
    virtual PxTriangleMesh* createTriangleMesh(PxInputStream& stream) = 0;
    // Null, with a kit error, for fewer than 2 rows or columns, no samples or a stride below a sample.
    virtual PxHeightField* createHeightField(const PxHeightFieldDesc& desc) = 0;
    // A cloth of the fabric's particles (fabric.getNbParticles() of them) in the frame pose; null
    // with a kit error for a non-finite pose. The cloth holds a reference to the fabric.
    virtual PxCloth* createCloth(const PxTransform& globalPose, PxClothFabric& fabric,
                                 const PxClothParticle* particles, PxClothFlags flags) = 0;
    virtual void release() = 0;

protected:
    virtual ~PxPhysics() = default;
};

PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                           bool trackOutstandingAllocations = false, void* profileZoneManager = nullptr);
PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                               bool trackOutstandingAllocations = false, void* profileZoneManager = nullptr);
PxPhysics* PxGetPhysics();

bool PxInitExtensions(PxPhysics& physics);
void PxCloseExtensions();

// Cooking (below); the vehicle library and the controller manager are present with nothing inside yet.
struct PxCookingParams
{
    explicit PxCookingParams(const PxTolerancesScale& scale);
    PxReal skinWidth;
    PxReal areaTestEpsilon;
    PxReal meshSizePerformanceTradeOff = 0.55f;
    int targetPlatform = 2; // ARM
};
struct PxBoundedData
{
    const void* data = nullptr;
    PxU32 stride = 0;
    PxU32 count = 0;
};
struct PxConvexFlag
{
    enum Enum
    {
        e16_BIT_INDICES = 1 << 0,
        eCOMPUTE_CONVEX = 1 << 1,
    };
};
struct PxConvexMeshDesc
{
    PxBoundedData points;
    PxU32 flags = 0;
    PxU16 vertexLimit = 256;
};
struct PxMeshFlag
{
    enum Enum
    {
        eFLIPNORMALS = 1 << 0,
        e16_BIT_INDICES = 1 << 1,
    };
};
struct PxTriangleMeshDesc
{
    PxBoundedData points;
    PxBoundedData triangles;
    PxU32 flags = 0;
    PxReal convexEdgeThreshold = 0.001f;
};
// Cooking: convex hulls (Bullet's hull computer, then reduced to at most vertexLimit vertices) and
// triangle meshes, written as this kit's own versioned bytes.
class PxCooking
{
public:
    virtual void release() = 0;
    virtual const PxCookingParams& getParams() const = 0;
    virtual void setParams(const PxCookingParams& params) = 0;
    // False (nothing written) for an empty or non-finite point set or fewer than four hull points.
    virtual bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) = 0;
    // False for no triangles, indices out of range or non-finite points.
    virtual bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) = 0;

protected:
    virtual ~PxCooking() = default;
};
PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);
bool PxInitVehicleSDK(PxPhysics& physics);
void PxCloseVehicleSDK();
class PxControllerManager
{
public:
    virtual void release() = 0;

protected:
    virtual ~PxControllerManager() = default;
};
PxControllerManager* PxCreateControllerManager(PxScene& scene);

// ---- meshes, height fields and cloth ----
// Cooked meshes are shared by the shapes that use them: release drops the caller's reference and the
// mesh goes with its last shape.
class PxTriangleMesh : public PxBase
{
public:
    virtual PxU32 getNbVertices() const { return 0; }
    virtual const PxVec3* getVertices() const { return nullptr; }
    virtual PxU32 getNbTriangles() const { return 0; }
    // Three 32-bit indices per triangle.
    virtual const PxU32* getTriangles() const { return nullptr; }
    // The source index of each cooked triangle; null when cooking kept the source order (this kit
    // never reorders, so a face index is the source triangle's index).
    virtual const PxU32* getTrianglesRemap() const { return nullptr; }
};
class PxConvexMesh : public PxBase
{
public:
    virtual PxU32 getNbVertices() const { return 0; }
    virtual const PxVec3* getVertices() const { return nullptr; }
};
// One sample of a height field: the height and the two triangles' material indices.
struct PxHeightFieldSample
{
    PxI16 height = 0;
    PxU8 materialIndex0 = 0;
    PxU8 materialIndex1 = 0;
};
// The heights of a grid of rows x columns samples, kept as the kit read them; a shape of height-field
// geometry collides with the grid's two triangles per cell.
class PxHeightField : public PxBase
{
public:
    virtual PxU32 getNbRows() const { return 0; }
    virtual PxU32 getNbColumns() const { return 0; }
    // The height of the sample at row, column; 0 outside the grid.
    virtual PxReal getHeight(PxU32 row, PxU32 column) const
    {
        (void)row;
        (void)column;
        return 0;
    }
};
// samples: nbRows * nbColumns PxHeightFieldSample records, row by row, sampleStride bytes apart.
struct PxHeightFieldDesc
{
    PxU32 nbRows = 0;
    PxU32 nbColumns = 0;
    const void* samples = nullptr;
    PxU32 sampleStride = 0;
};

struct PxClothFabricPhaseType
{
    enum Enum
    {
        eINVALID,
        eVERTICAL,
        eHORIZONTAL,
        eBENDING,
        eSHEARING,
        eCOUNT
    };
};
struct PxClothStretchConfig
{
    PxReal stiffness = 1;
    PxReal stiffnessMultiplier = 1;
    PxReal compressionLimit = 1;
    PxReal stretchLimit = 1;
};
struct PxClothTetherConfig
{
    explicit PxClothTetherConfig(PxReal s = 1, PxReal limit = 1) : stiffness(s), stretchLimit(limit) {}
    PxReal stiffness;
    PxReal stretchLimit;
};
struct PxClothFlag
{
    enum Enum
    {
        eGPU = 1 << 0,
        eSWEPT_CONTACT = 1 << 1,
        eSCENE_COLLISION = 1 << 2
    };
};

// A cloth particle in the cloth's own frame; inverse weight 0 = the particle does not move by itself.
struct PxClothParticle
{
    PxVec3 pos;
    PxReal invWeight = 0;
    PxClothParticle() = default;
    PxClothParticle(const PxVec3& p, PxReal w) : pos(p), invWeight(w) {}
};
// Keeps a particle within radius of pos (radius 0 or less: at pos).
struct PxClothParticleMotionConstraint
{
    PxVec3 pos;
    PxReal radius = 0;
};
// Keeps a particle outside the sphere of radius about pos.
struct PxClothParticleSeparationConstraint
{
    PxVec3 pos;
    PxReal radius = 0;
};
// A sphere that pushes the particles out of it, in the cloth's frame.
struct PxClothCollisionSphere
{
    PxVec3 pos;
    PxReal radius = 0;
};
// The particles a lock copies out; valid until unlock.
class PxClothParticleData
{
public:
    PxClothParticle* particles = nullptr;
    PxClothParticle* previousParticles = nullptr;
    virtual void unlock() = 0;

protected:
    virtual ~PxClothParticleData() = default;
};
// A fabric's source: the points (their inverse masses from invMasses), and its triangles.
struct PxClothMeshDesc
{
    PxBoundedData points;
    PxBoundedData invMasses;
    PxBoundedData triangles;
    PxU32 flags = 0; // PxMeshFlag::e16_BIT_INDICES for 16-bit indices
};
// The constraints of a cloth mesh: stretch links along its edges, bending links across pairs of
// triangles, and a tether from each free particle to its nearest fixed one.
class PxClothFabric : public PxBase
{
public:
    virtual PxU32 getNbParticles() const = 0;
};
// Null, with a kit error, for a descriptor with no points, no triangles or an index out of range.
// gravityDir: the gravity direction in the cloth's frame (the fabric sorts nothing by it here);
// useGeodesicTether: tether lengths along the mesh's edges instead of straight lines.
PxClothFabric* PxClothFabricCreate(PxPhysics& physics, const PxClothMeshDesc& desc, const PxVec3& gravityDir,
                                   bool useGeodesicTether = true);

// A cloth over Bullet's soft bodies, simulated in its own frame (its global pose). A step moves the
// frame to its target pose (inertiaScale of the frame's motion reaches the particles), applies
// gravity (rotated into the frame) and damping, solves the fabric's links solverFrequency times a
// second, then the tethers, the motion constraints, the separation constraints and the collision
// spheres and capsules, in this order. Under the sleep velocity for a few steps the cloth sleeps
// until its particles, pose or constraints are set. Virtual particles (weighted points of the
// triangles) collide with the spheres and capsules as the particles do; with the swept-contact flag a
// particle stops where its path of the step first enters a sphere. The collision mass scale is kept
// but changes nothing in the step.
class PxCloth : public PxBase
{
public:
    void* userData = nullptr;
    virtual PxU32 getNbParticles() const { return 0; }
    // The current and previous particles; null when the cloth has none.
    virtual PxClothParticleData* lockParticleData() { return nullptr; }
    // previous null: the previous particles become the current ones (no velocity).
    virtual void setParticles(const PxClothParticle* current, const PxClothParticle* previous)
    {
        (void)current;
        (void)previous;
    }
    virtual void setGlobalPose(const PxTransform& pose) { (void)pose; }
    virtual PxTransform getGlobalPose() const { return PxTransform(); }
    // The pose the frame moves to over the next step.
    virtual void setTargetPose(const PxTransform& pose) { (void)pose; }
    // Forgets the motion of the frame towards its target (the target becomes the current pose).
    virtual void clearInterpolation() {}
    // One per particle, or null to remove them.
    virtual void setMotionConstraints(const PxClothParticleMotionConstraint* constraints) { (void)constraints; }
    virtual PxU32 getNbMotionConstraints() const { return 0; }
    virtual void setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints)
    {
        (void)constraints;
    }
    virtual PxU32 getNbSeparationConstraints() const { return 0; }
    // Replaces the spheres (and drops the capsules, which name them by index).
    virtual void setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count)
    {
        (void)spheres;
        (void)count;
    }
    virtual PxU32 getNbCollisionSpheres() const { return 0; }
    // A capsule between two spheres (radius going linearly from one to the other).
    virtual void addCollisionCapsule(PxU32 first, PxU32 second)
    {
        (void)first;
        (void)second;
    }
    virtual PxU32 getNbCollisionCapsules() const { return 0; }
    // The world box of the particles, scaled about its centre by inflation.
    virtual PxBounds3 getWorldBounds(PxReal inflation = 1.01f) const
    {
        (void)inflation;
        return PxBounds3();
    }
    virtual bool isSleeping() const { return false; }
    virtual PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const = 0;
    virtual void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config) = 0;
    virtual void setTetherConfig(const PxClothTetherConfig& config) = 0;
    virtual void setActorFlag(PxActorFlag::Enum flag, bool value) = 0;
    virtual void setDampingCoefficient(const PxVec3& damping) = 0;
    virtual void setInertiaScale(PxReal scale) = 0;
    virtual void setFrictionCoefficient(PxReal friction) = 0;
    virtual void setCollisionMassScale(PxReal scale) = 0;
    virtual void setClothFlag(PxClothFlag::Enum flag, bool value) = 0;
    // indices: four per virtual particle (three particle indices and a weight index).
    virtual void setVirtualParticles(PxU32 numParticles, const PxU32* indices, PxU32 numWeights,
                                     const PxVec3* weights) = 0;
    virtual void setSolverFrequency(PxReal frequency) = 0;
    virtual void setSleepLinearVelocity(PxReal velocity) = 0;
};

// ---- joints ----
// Joints of the extensions over Bullet's six-axis spring constraint (fixed, revolute, D6) and a
// one-row constraint of ours (distance). A joint's actors are fixed once it is built: setActors
// rebuilds it with the same frames. The world (a null actor) is Bullet's fixed body. Breaking is
// measured by the kit after each step from the constraint's joint feedback, never by Bullet's
// impulse threshold. Documented deviations from the reference kit: a D6 linear limit is a box of
// half size value on the limited axes, swing limits are Euler angle limits about y and z, there is
// no slerp drive (it acts as the swing and twist drives) and no projection.
struct PxJointActorIndex
{
    enum Enum
    {
        eACTOR0,
        eACTOR1
    };
};
struct PxJointConcreteType
{
    enum Enum
    {
        eSPHERICAL = 256,
        eREVOLUTE = 257,
        ePRISMATIC = 258,
        eFIXED = 259,
        eDISTANCE = 260,
        eD6 = 261
    };
};
struct PxConstraintFlag
{
    enum Enum
    {
        eBROKEN = 1 << 0,
        ePROJECTION = 1 << 1,
        eCOLLISION_ENABLED = 1 << 3,
        eVISUALIZATION = 1 << 5,
        eDISABLE_PREPROCESSING = 1 << 8
    };
};
typedef PxU32 PxConstraintFlags;

// The constraint of a joint: the force the last step applied through it.
class PxConstraint
{
public:
    // Force on actor 0 and torque about the joint's anchor, from the last step that solved it.
    virtual void getForce(PxVec3& linear, PxVec3& angular) const = 0;
    virtual void setMinResponseThreshold(PxReal threshold) = 0;
    virtual PxReal getMinResponseThreshold() const = 0;
    virtual PxConstraintFlags getFlags() const = 0;

protected:
    virtual ~PxConstraint() = default;
};

class PxJoint : public PxBase
{
public:
    virtual PxU32 getConcreteType() const = 0;
    virtual void setActors(PxRigidActor* actor0, PxRigidActor* actor1) = 0;
    virtual void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const = 0;
    // Refused (kit error 4) when not finite.
    virtual void setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& pose) = 0;
    virtual PxTransform getLocalPose(PxJointActorIndex::Enum actor) const = 0;
    // Refused (kit error 4) when negative or NaN.
    virtual void setBreakForce(PxReal force, PxReal torque) = 0;
    virtual void getBreakForce(PxReal& force, PxReal& torque) const = 0;
    virtual void setConstraintFlag(PxConstraintFlag::Enum flag, bool value) = 0;
    virtual PxConstraintFlags getConstraintFlags() const = 0;
    virtual PxConstraint* getConstraint() const = 0;
    virtual void release() = 0;
    void* userData = nullptr;

protected:
    virtual ~PxJoint() = default;
};

struct PxJointLimitParameters
{
    PxReal restitution = 0;
    PxReal bounceThreshold = 0;
    PxReal stiffness = 0;
    PxReal damping = 0;
    PxReal contactDistance = 0;
};
struct PxJointLinearLimit : PxJointLimitParameters
{
    PxReal value = 0;
};
struct PxJointAngularLimitPair : PxJointLimitParameters
{
    PxReal upper = 0;
    PxReal lower = 0;
};
struct PxJointLimitCone : PxJointLimitParameters
{
    PxReal yAngle = 0;
    PxReal zAngle = 0;
};

class PxFixedJoint : public PxJoint
{
};

struct PxRevoluteJointFlag
{
    enum Enum
    {
        eLIMIT_ENABLED = 1 << 0,
        eDRIVE_ENABLED = 1 << 1,
        eDRIVE_FREESPIN = 1 << 2
    };
};
typedef PxU32 PxRevoluteJointFlags;
// Rotation about the x axis of the joint frames. The drive velocity is actor 1's angular velocity
// relative to actor 0's; with free spin the drive never brakes a faster spin the same way.
class PxRevoluteJoint : public PxJoint
{
public:
    virtual void setLimit(const PxJointAngularLimitPair& limit) = 0;
    virtual PxJointAngularLimitPair getLimit() const = 0;
    virtual void setDriveVelocity(PxReal velocity) = 0;
    virtual PxReal getDriveVelocity() const = 0;
    virtual void setDriveForceLimit(PxReal limit) = 0;
    virtual PxReal getDriveForceLimit() const = 0;
    virtual void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) = 0;
    virtual PxRevoluteJointFlags getRevoluteJointFlags() const = 0;
};

struct PxD6Axis
{
    enum Enum
    {
        eX = 0,
        eY = 1,
        eZ = 2,
        eTWIST = 3,
        eSWING1 = 4,
        eSWING2 = 5,
        eCOUNT = 6
    };
};
struct PxD6Motion
{
    enum Enum
    {
        eLOCKED,
        eLIMITED,
        eFREE
    };
};
struct PxD6Drive
{
    enum Enum
    {
        eX = 0,
        eY = 1,
        eZ = 2,
        eSWING = 3,
        eTWIST = 4,
        eSLERP = 5,
        eCOUNT = 6
    };
};
struct PxD6JointDrive
{
    PxD6JointDrive() = default;
    PxD6JointDrive(PxReal s, PxReal d, PxReal limit, PxU32 f = 0)
        : stiffness(s), damping(d), forceLimit(limit), flags(f)
    {
    }
    PxReal stiffness = 0;
    PxReal damping = 0;
    PxReal forceLimit = 3.4028235e38f;
    PxU32 flags = 0;
};
class PxD6Joint : public PxJoint
{
public:
    virtual void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum motion) = 0;
    virtual PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const = 0;
    virtual void setLinearLimit(const PxJointLinearLimit& limit) = 0;
    virtual PxJointLinearLimit getLinearLimit() const = 0;
    virtual void setTwistLimit(const PxJointAngularLimitPair& limit) = 0;
    virtual PxJointAngularLimitPair getTwistLimit() const = 0;
    virtual void setSwingLimit(const PxJointLimitCone& limit) = 0;
    virtual PxJointLimitCone getSwingLimit() const = 0;
    virtual void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& drive) = 0;
    virtual PxD6JointDrive getDrive(PxD6Drive::Enum index) const = 0;
    virtual void setDrivePosition(const PxTransform& pose) = 0;
    virtual PxTransform getDrivePosition() const = 0;
    virtual void setDriveVelocity(const PxVec3& linear, const PxVec3& angular) = 0;
    virtual void getDriveVelocity(PxVec3& linear, PxVec3& angular) const = 0;
    virtual void setProjectionLinearTolerance(PxReal tolerance) = 0;
    virtual void setProjectionAngularTolerance(PxReal tolerance) = 0;
};

struct PxDistanceJointFlag
{
    enum Enum
    {
        eMAX_DISTANCE_ENABLED = 1 << 1,
        eMIN_DISTANCE_ENABLED = 1 << 2,
        eSPRING_ENABLED = 1 << 3
    };
};
typedef PxU32 PxDistanceJointFlags;
// Keeps the distance of the two anchors within [min - tolerance, max + tolerance]; with the spring
// on, the bounds pull back softly.
class PxDistanceJoint : public PxJoint
{
public:
    virtual void setMinDistance(PxReal distance) = 0;
    virtual PxReal getMinDistance() const = 0;
    // Refused (kit error 4) below the minimum distance.
    virtual void setMaxDistance(PxReal distance) = 0;
    virtual PxReal getMaxDistance() const = 0;
    virtual void setTolerance(PxReal tolerance) = 0;
    virtual PxReal getTolerance() const = 0;
    virtual void setStiffness(PxReal stiffness) = 0;
    virtual PxReal getStiffness() const = 0;
    virtual void setDamping(PxReal damping) = 0;
    virtual PxReal getDamping() const = 0;
    virtual void setDistanceJointFlags(PxDistanceJointFlags flags) = 0;
    virtual PxDistanceJointFlags getDistanceJointFlags() const = 0;
};

// Null when both actors are null or one is given twice.
PxFixedJoint* PxFixedJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                 PxRigidActor* actor1, const PxTransform& localFrame1);
PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics& physics, PxRigidActor* actor0,
                                       const PxTransform& localFrame0, PxRigidActor* actor1,
                                       const PxTransform& localFrame1);
PxD6Joint* PxD6JointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                           PxRigidActor* actor1, const PxTransform& localFrame1);
PxDistanceJoint* PxDistanceJointCreate(PxPhysics& physics, PxRigidActor* actor0,
                                       const PxTransform& localFrame0, PxRigidActor* actor1,
                                       const PxTransform& localFrame1);

// ---- test hooks ----
namespace testhooks
{
enum Operation
{
    kCreateFoundation,
    kCreatePhysics,
    kInitExtensions,
    kCreateScene,
    kCreateMaterial,
    kSimulate,
    kFetchResults,
    kAddActor,
    kRemoveActor,
    kResetFiltering,
    kFilterShader,
    kCreateRigidDynamic,
    kCreateJoint, // any of the joint kinds
    kOperationCount
};
// Calls made of an operation since the last reset.
PxU32 callCount(Operation op);
void resetCallCounts();
// The next count calls of the operation fail (creation answers null or false).
void failNext(Operation op, PxU32 count = 1);
// Live objects of the kit (actors, shapes, materials, scenes, joints), for leak checks.
PxU32 liveObjectCount();
// The scene's Bullet world (a btDiscreteDynamicsWorld), for benchmarks that compare with Bullet's own
// queries on the same objects.
void* bulletWorld(PxScene& scene);
// Does now what the scene otherwise does at the start of its next step: rebuilds the bodies' changed
// compound shapes and builds the joints' pending Bullet constraints, for benchmarks that measure a set-up
// whole.
void flushPending(PxScene& scene);
} // namespace testhooks
} // namespace physx
