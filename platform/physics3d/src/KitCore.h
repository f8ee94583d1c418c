// The kit's shared base: the test hooks' counters, the foundation with its allocator and error report, the
// conversions between the kit's and Bullet's vectors, quaternions and transforms, pose versions and
// creation numbers, and what a Bullet object's user pointer leads to.
#pragma once

#include "platform/physics3d/PxPhysicsAPI.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkConvexCast.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <BulletSoftBody/btSoftBody.h>
#include <LinearMath/btConvexHullComputer.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace physx
{
// The kit's own types and functions, shared by its source files.
namespace kit
{
inline std::atomic<PxU32> s_CallCounts[testhooks::kOperationCount];
inline std::atomic<PxU32> s_FailCounts[testhooks::kOperationCount];
inline std::atomic<PxU32> s_LiveObjects{0};
inline std::atomic<PxU32> s_LiveScenes{0};
bool Called(testhooks::Operation op);
class FoundationImpl;
inline FoundationImpl* s_Foundation = nullptr;
void ReportKitError(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

class FoundationImpl final : public PxFoundation
{
public:
    FoundationImpl(PxAllocatorCallback& allocator, PxErrorCallback& errors)
        : m_Allocator(allocator), m_Errors(errors)
    {
    }
    void setErrorLevel(PxU32 mask) override { m_Mask = mask; }
    PxU32 getErrorLevel() const override { return m_Mask; }
    PxErrorCallback& getErrorCallback() override { return m_Errors; }
    void release() override
    {
        s_Foundation = nullptr;
        delete this;
    }
    PxAllocatorCallback& m_Allocator;
    PxErrorCallback& m_Errors;
    std::atomic<PxU32> m_Mask{0xFFFFFFFFu};
};

#define KIT_ERROR(code, ...) ReportKitError(PxErrorCode::code, __FILE__, __LINE__, __VA_ARGS__)

inline btVector3 ToBt(const PxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

inline btQuaternion ToBt(const PxQuat& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}

inline btTransform ToBt(const PxTransform& t)
{
    return btTransform(ToBt(t.q), ToBt(t.p));
}

inline PxVec3 ToPx(const btVector3& v)
{
    return PxVec3(v.x(), v.y(), v.z());
}

inline PxQuat ToPx(const btQuaternion& q)
{
    return PxQuat(q.x(), q.y(), q.z(), q.w());
}

inline PxTransform ToPx(const btTransform& t)
{
    return PxTransform(ToPx(t.getOrigin()), ToPx(t.getRotation()));
}

class SceneImpl;
class ActorImpl;
class ShapeImpl;
uint64_t NextPoseVersion();
inline std::atomic<uint64_t> s_CreationCounter{0};
bool AnalyticBounds(const PxGeometry& geometry, const btTransform& pose, btVector3& centre,
                    btVector3& extents);

// What a Bullet object's user pointer leads to.
struct ObjectLink
{
    ActorImpl* actor;
    ShapeImpl* trigger; // set for a trigger shape's own object
};
} // namespace kit
using namespace kit;
} // namespace physx
