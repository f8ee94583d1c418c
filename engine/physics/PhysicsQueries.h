#pragma once
// The scene queries' shared parts: the filter that decides which shapes count (layer mask, trigger
// policy, bodies that detect no collisions), the manager's reusable hit buffers, and PhysXRaycast, the
// engine's raycaster over the physics manager with the particles' batched sphere casts.
#include <cstdint>
#include <vector>

#include "engine/physics/IRaycast.h"
#include "platform/physics3d/PxPhysicsAPI.h"

class Collider;

class CastFilter : public physx::PxQueryFilterCallback
{
public:
    CastFilter(physx::PxQueryHitType::Enum hitType, uint32_t layerMask, int32_t triggerMode);
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                          const physx::PxRigidActor* actor,
                                          physx::PxHitFlags& flags) override;
    // Hits at distance 0 or less are dropped: a cast that starts inside a shape does not report it.
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData& filterData,
                                           const physx::PxQueryHit& hit) override;
    // The tests of preFilter without the answer.
    bool Accepts(const physx::PxShape* shape, const physx::PxRigidActor* actor) const;

    physx::PxQueryHitType::Enum hitType;
    const physx::PxRigidActor* ignoredActor = nullptr;
    uint32_t layerMask;
    bool hitTriggers;
};

// The hit buffers of the main thread's queries, made once with the manager.
struct PhysicsQueryBuffers
{
    static constexpr uint32_t kBatch = 128;
    PhysicsQueryBuffers()
    {
        overlapResults.reserve(kBatch);
        raycastResults.reserve(kBatch);
    }
    physx::PxRaycastHit raycastTouches[kBatch];
    physx::PxOverlapHit overlapTouches[kBatch];
    std::vector<Collider*> overlapResults;
    std::vector<RaycastHit> raycastResults;
};

class PhysXRaycast : public IRaycast
{
public:
    int32_t BatchSphereCast(const SphereCastQuery* queries, size_t count, SphereCastHit* hits,
                            uint32_t layerMask, bool includeDynamic, int32_t maxCandidates,
                            int32_t triggerMode, bool allowInitialOverlap) override;
    void BatchSphereTouch(SphereTouchQuery* queries, size_t count, Collider* const* colliders,
                          size_t colliderCount) override;
    bool Raycast(const Ray& ray, uint32_t layerMask, int32_t triggerMode, RaycastHit& hit,
                 float maxDistance) override;
    void RaycastAll(const Ray& ray, uint32_t layerMask, int32_t triggerMode, std::vector<RaycastHit>& hits,
                    float maxDistance) override;
    GameObject* GetHitGameObject(const RaycastHit& hit) override;
};
